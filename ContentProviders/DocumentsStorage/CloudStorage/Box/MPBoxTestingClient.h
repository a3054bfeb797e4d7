/*
 * Replaces the Box content client with one that sends nothing and leaves every answer to the test.
 * Each request method builds its request through make(), stores the caller's completion in the
 * slot for its kind, adds a closure that answers with the cancellation, and hands the request
 * back. The test takes it from `requests` or last() and answers or fails it, which runs the
 * completion at once, inside that call. Only cancel() defers its answer, so the main run loop must
 * turn before it arrives. Sign-in works alike: the completion waits in `signIn` until the test
 * calls it.
 */
#pragma once
// Test equipment of the Box storage tests: a content client whose requests
// the test answers by hand. Every request made is kept with what it was
// asked ("list 0 all", "info 12", "download 12", "search a 0 1000 0",
// "upload 0 a.pdf") and how it ended; cancelling one answers it on the
// next turn of the main run loop with the URL-loading cancellation, as the
// real client does.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/box/BoxAuthorizationViewController.h"
#include "platform/cloud/box/BoxContentClient.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"

namespace box_testing {

namespace box = platform::box;

// Has to be owned by a shared pointer, as make() sees to, because cancel() calls
// shared_from_this(). The client fills just one of `items`, `item` and `done`, and the answer must
// match it: calling an empty std::function throws.
class ScriptedRequest : public box::Request, public std::enable_shared_from_this<ScriptedRequest> {
public:
    explicit ScriptedRequest(std::string what) : what(std::move(what)) { }
    void perform() override { performed = true; }
    void cancel() override
    {
        // A second cancel, or one after an answer, does nothing, so it queues no further call of
        // the completion.
        if (cancelled || answered)
            return;
        cancelled = true;
        // The completion still runs, later, with the cancellation.
        platform::RunLoop::main()->perform([this, keep = shared_from_this()] {
            // `keep` holds the request until this has run, even if the caller has dropped it. The
            // check covers a request built without the client, which has no such closure.
            if (answerCancelled)
                answerCancelled();
            cancelAnswered = true;
        });
    }
    bool isCancelled() const override { return cancelled; }

    std::string what;
    bool performed { false };
    bool cancelled { false };
    bool answered { false };
    // The cancellation's late answer has run.
    bool cancelAnswered { false };
    // The client's closures capture the request as a raw pointer. A shared one would make the
    // request own itself and never be freed.
    std::function<void()> answerCancelled;
    box::ItemsCompletion items;
    box::ItemCompletion item;
    box::DoneCompletion done;

    void answerItems(std::vector<box::Item> list)
    {
        // Set before the completion runs, so that a cancel() made from inside it is ignored. The
        // other answers keep the same order.
        answered = true;
        items(std::move(list), std::nullopt);
    }
    void answerItem(box::Item value)
    {
        answered = true;
        item(std::move(value), std::nullopt);
    }
    void answerDone()
    {
        answered = true;
        done(std::nullopt);
    }
    void fail(const platform::Error& error)
    {
        answered = true;
        // Finds the completion by which slot is filled, so a test can fail a request without
        // knowing its kind.
        if (items)
            items(std::nullopt, error);
        else if (item)
            item(std::nullopt, error);
        else if (done)
            done(error);
    }
};

class ScriptedClient : public box::ContentClient {
public:
    void logOut() override
    {
        ++logOuts;
        refresh.reset();
    }
    void setCredentialPersistenceEnabled(bool enabled) override { persistence = enabled; }
    std::optional<std::string> refreshToken() const override { return refresh; }
    platform::URL authorizeURL() const override { return *platform::URL::parse("https://account.box.example.com/api/oauth2/authorize"); }
    void authenticateInApp(box::AuthorizationScreenFactory makeScreen, box::UserCompletion completion) override
    {
        // The screen gets an empty completion and so cannot end the sign-in by itself. Without a
        // presenter it is still created and kept, just not shown.
        screen = makeScreen(nullptr, {});
        signIn = std::move(completion);
        if (auto presenter = loginPresenter())
            presenter->presentConnectController(screen, true, {});
    }
    box::RequestRef folderItemsRequest(const std::string& folderId, bool allFields, box::ItemsCompletion completion) override
    {
        // Folder "0" gives "list 0 all" with all fields and "list 0" without.
        auto request = make("list " + folderId + (allFields ? " all" : ""));
        request->items = std::move(completion);
        request->answerCancelled = [r = request.get()] { r->items(std::nullopt, cancelled()); };
        return request;
    }
    box::RequestRef fileInfoRequest(const std::string& fileId, box::ItemCompletion completion) override
    {
        auto request = make("info " + fileId);
        request->item = std::move(completion);
        request->answerCancelled = [r = request.get()] { r->item(std::nullopt, cancelled()); };
        return request;
    }
    box::RequestRef fileDownloadRequest(const std::string& fileId, const std::string& localPath, box::DoneCompletion completion) override
    {
        auto request = make("download " + fileId);
        request->done = std::move(completion);
        request->answerCancelled = [r = request.get()] { r->done(cancelled()); };
        // No file is written here; a test that needs the downloaded content has to put it at this
        // path itself before answering.
        paths.push_back(localPath);
        return request;
    }
    box::RequestRef searchRequest(const std::string& query, int offset, int length, const std::vector<std::string>& ancestors,
        box::ItemsCompletion completion) override
    {
        std::string what = "search " + query + " " + std::to_string(offset) + " " + std::to_string(length);
        // Ancestors follow the length, each after a blank: query "a", offset 0, length 1000 and
        // ancestor "0" give "search a 0 1000 0".
        for (const auto& id : ancestors)
            what += " " + id;
        auto request = make(what);
        request->items = std::move(completion);
        request->answerCancelled = [r = request.get()] { r->items(std::nullopt, cancelled()); };
        return request;
    }
    box::RequestRef fileUploadRequest(const std::string& folderId, const std::string& localPath, const std::string& fileName,
        box::ItemCompletion completion) override
    {
        auto request = make("upload " + folderId + " " + fileName);
        // An upload ends with the item it created, so it is answered with answerItem and not
        // answerDone.
        request->item = std::move(completion);
        request->answerCancelled = [r = request.get()] { r->item(std::nullopt, cancelled()); };
        paths.push_back(localPath);
        return request;
    }

    static platform::Error cancelled() { return platform::Error(platform::kURLErrorDomain, platform::kURLErrorCancelled); }
    // What the requests asked, in order.
    std::vector<std::string> asked() const
    {
        std::vector<std::string> list;
        for (const auto& request : requests)
            list.push_back(request->what);
        return list;
    }
    // Needs at least one request. The reference points into the vector and may dangle once another
    // request is made, so copy the pointer to keep it.
    const std::shared_ptr<ScriptedRequest>& last() const { return requests.back(); }

    int logOuts { 0 };
    bool persistence { false };
    std::optional<std::string> refresh;
    std::shared_ptr<box::AuthorizationViewController> screen;
    box::UserCompletion signIn;
    std::vector<std::shared_ptr<ScriptedRequest>> requests;
    // Local paths of downloads and uploads together, in the order of the calls.
    std::vector<std::string> paths;

private:
    // The only place that adds to `requests`, so their order is that of creation, whether or not
    // they were performed.
    std::shared_ptr<ScriptedRequest> make(std::string what)
    {
        auto request = std::make_shared<ScriptedRequest>(std::move(what));
        requests.push_back(request);
        return request;
    }
};

inline box::Item file(std::string id, std::optional<std::string> name, double date = 0, std::int64_t size = 0)
{
    box::Item item;
    item.kind = box::Item::Kind::File;
    item.id = std::move(id);
    item.name = std::move(name);
    item.modifiedAt = platform::Date(date);
    item.size = size;
    return item;
}

// Leaves the size at the item's default, since only file() takes one.
inline box::Item folder(std::string id, std::optional<std::string> name, double date = 0)
{
    box::Item item;
    item.kind = box::Item::Kind::Folder;
    item.id = std::move(id);
    item.name = std::move(name);
    item.modifiedAt = platform::Date(date);
    return item;
}

} // namespace box_testing
