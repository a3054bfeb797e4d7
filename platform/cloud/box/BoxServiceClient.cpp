/*
 * Turns Box calls into request objects that run on the main run loop and answer through
 * completions. Each request is built with a starter closure; `perform` registers it with the
 * client and runs the starter on a later turn, which checks ids, builds the address and hands the
 * work to the client's shared `CloudRequests`. The outcome comes back through `finish`, which
 * settles the request once, delivers on another turn and then unregisters it. Sign-in takes a
 * separate path: a screen obtains the tokens, then the user's record is loaded with them. Both
 * paths share one `OAuth2Client`, so logging out cancels the registered requests before it forgets
 * the tokens.
 */
#include "platform/cloud/box/BoxServiceClient.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudServiceSettings.h"
#include "platform/cloud/box/BoxErrors.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UUID.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"

namespace platform::box {

namespace {

// The fields asked of Box for full items; a listing made with `allFields` false uses the shorter
// set below and so gets no size or modification date.
constexpr const char* kAllFields = "type,id,name,modified_at,size";
constexpr const char* kNameFields = "type,id,name";
// Listings stop after this many pages whatever the counts say.
constexpr int kMostPages = 10000;

// Every address here already carries its query, so callers must encode free text before they pass
// it in. JSON is the expected answer unless the caller clears the Accept header, as the download
// does.
URLRequest requestFor(const std::string& address, const char* method = "GET")
{
    URLRequest request(URL::parse(address));
    request.setHTTPMethod(method);
    request.setValue(std::string("application/json"), "Accept");
    return request;
}

// Joins with commas and no trailing one: "12" and "34" become "12,34", and an empty list gives an
// empty string. Nothing is encoded here, so the ids must have passed `isValidId` first.
std::string joinedIds(const std::vector<std::string>& ids)
{
    std::string joined;
    for (const auto& id : ids) {
        if (!joined.empty())
            joined += ',';
        joined += id;
    }
    return joined;
}

// A refused id carries the same code as an unreadable answer, so callers handle both alike.
Error badId() { return makeError(kErrorBadAnswer, "Not a Box id"); }

} // namespace

// One request of the client: performed once, answered once on a later turn
// of the main run loop; a cancel answers kURLErrorCancelled.
class ServiceRequest : public Request, public std::enable_shared_from_this<ServiceRequest> {
public:
    using Starter = std::function<void(const std::shared_ptr<ServiceRequest>& self)>;
    // The starter receives the request as an argument and does not capture it, because the request
    // stores the starter and a captured pointer to itself would keep it alive.
    ServiceRequest(std::weak_ptr<ServiceClient> client, Starter starter) : m_client(std::move(client)), m_starter(std::move(starter)) { }

    void perform() override
    {
        // A second perform does nothing, and neither does one after a cancel, since the cancel has
        // already settled the request.
        if (m_performed || m_finished)
            return;
        m_performed = true;
        // The client's set and the posted closure both hold the request, so the caller may drop
        // its own reference right after performing.
        auto self = shared_from_this();
        if (auto client = m_client.lock())
            client->requestStarted(self);
        // Started on the next turn: never inside the caller's own call.
        RunLoop::main()->perform([self] {
            // A cancel between `perform` and this turn has set `m_finished`, so the starter is
            // skipped and no network task is made.
            if (!self->m_finished && self->m_starter)
                self->m_starter(self);
        });
    }
    void cancel() override
    {
        if (m_finished || m_cancelled)
            return;
        m_cancelled = true;
        // The task is moved out of the member first, so `m_task` is already empty if cancelling it
        // leads back into this object.
        if (auto task = std::move(m_task))
            task->cancel();
        // Capturing the bare `this` works because `finish` posts a closure that also holds a
        // shared pointer to the request, and `m_fail` is cleared only after this has run.
        finish([this] { m_fail(Error(kURLErrorDomain, kURLErrorCancelled)); });
    }
    [[nodiscard]] bool isCancelled() const override { return m_cancelled; }
    [[nodiscard]] bool isFinished() const { return m_finished; }

    void setTask(std::shared_ptr<cloud::CloudRequestTask> task) { m_task = std::move(task); }
    // Kept until the request has answered.
    void retain(std::shared_ptr<void> object) { m_retained = std::move(object); }
    // How the request fails (kept for the cancel).
    void setFailure(std::function<void(const Error&)> fail) { m_fail = std::move(fail); }
    // Runs `deliver` once, on a later turn of the main run loop.
    void finish(std::function<void()> deliver)
    {
        // The first outcome wins. An answer that arrives after a cancel, or a cancel after an
        // answer, ends here, so the completion is called once.
        if (m_finished)
            return;
        // Set when the outcome is settled, not when it is delivered, so `isFinished` can be true a
        // turn before the completion runs.
        m_finished = true;
        m_task.reset();
        auto self = shared_from_this();
        RunLoop::main()->perform([self, deliver = std::move(deliver)] {
            deliver();
            // The completion runs before the request leaves the client's set, so a count read
            // inside the completion still includes this request.
            if (auto client = self->m_client.lock())
                client->requestEnded(self);
            // These closures hold the completion, and the retained object may hold this request.
            // Clearing them breaks the ownership cycles; for a listing, the cycle runs from
            // request to asker and back.
            self->m_starter = nullptr;
            self->m_fail = nullptr;
            self->m_retained.reset();
        });
    }

    // Answers `done` (a completion taking a value and an error) with what
    // `decode` makes of a JSON answer, or with the answer's error.
    template <typename Completion, typename Decode>
    void finishWithAnswer(const std::shared_ptr<Completion>& done, const Result<Value>& answer, Decode decode)
    {
        if (!answer) {
            finish([done, error = errorFromCloudError(answer.error())] { (*done)(std::nullopt, error); });
            return;
        }
        // Decoding happens at once, and only its result waits for the later turn. A decode failure
        // reaches the completion as an error just as a network failure does.
        auto value = decode(*answer);
        if (!value) {
            finish([done, error = value.error()] { (*done)(std::nullopt, error); });
            return;
        }
        finish([done, value = std::move(*value)] { (*done)(value, std::nullopt); });
    }

private:
    // Weak because the client holds its running requests strongly; a strong pointer back would
    // form a cycle.
    std::weak_ptr<ServiceClient> m_client;
    Starter m_starter;
    std::function<void(const Error&)> m_fail;
    std::shared_ptr<cloud::CloudRequestTask> m_task;
    std::shared_ptr<void> m_retained;
    bool m_performed { false };
    bool m_cancelled { false };
    bool m_finished { false };
};

// ---- The client

std::shared_ptr<ContentClient> makeDefaultContentClient() { return ServiceClient::create(); }

std::shared_ptr<ServiceClient> ServiceClient::create()
{
    // The constructor is private, which `std::make_shared` cannot reach, hence the plain `new`.
    return std::shared_ptr<ServiceClient>(new ServiceClient());
}

ServiceClient::ServiceClient()
{
    auto configuration = cloud::OAuth2Configuration::fromSettings(cloud::CloudService::Box);
    // Installed credentials replace both the id and the secret from the settings, so the two are
    // not mixed from different sources. This must come before the configuration is moved into the
    // OAuth client.
    if (auto installed = ContentClient::credentials()) {
        configuration.clientId = installed->clientId;
        configuration.clientSecret = installed->clientSecret;
    }
    // Box takes the client's id and secret in the token request's form.
    configuration.clientAuthentication = cloud::OAuth2Configuration::ClientAuthentication::Form;
    m_oauth = cloud::OAuth2Client::create(std::move(configuration));
    m_oauth->setCurrentAccount(std::string(cloud::kDefaultAccount));
    // The requests use the same OAuth client as the sign-in, so tokens stored by the one serve the
    // other.
    m_requests = std::make_unique<cloud::CloudRequests>("Box", m_oauth);
}

ServiceClient::~ServiceClient() = default;

// Reads the settings on each call, so a changed base applies from the next request. Trailing
// slashes are dropped because `path` brings its own: a base ending in "/2.0/" with "/users/me"
// gives "/2.0/users/me".
std::string ServiceClient::apiURL(const std::string& path) const
{
    std::string base = cloud::CloudServiceSettings::forService(cloud::CloudService::Box).apiBaseURL;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + path;
}

std::string ServiceClient::contentURL(const std::string& path) const
{
    auto settings = cloud::CloudServiceSettings::forService(cloud::CloudService::Box);
    // Without a separate content base, uploads go to the API base.
    std::string base = settings.contentBaseURL.empty() ? settings.apiBaseURL : settings.contentBaseURL;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + path;
}

void ServiceClient::logOut()
{
    m_thread.check();
    // A copy is walked, so the client's set may change while requests are being cancelled without
    // upsetting the loop.
    auto running = m_running;
    for (const auto& request : running)
        request->cancel();
    // The cancelled completions run on later turns, so by then the tokens are already forgotten.
    m_oauth->forget(cloud::kDefaultAccount);
}

std::optional<std::string> ServiceClient::refreshToken() const
{
    auto tokens = m_oauth->tokens(cloud::kDefaultAccount);
    if (!tokens)
        return std::nullopt;
    return tokens->refreshToken;
}

URL ServiceClient::authorizeURL() const
{
    const auto address = cloud::CloudServiceSettings::forService(cloud::CloudService::Box).authorizeURL;
    if (auto url = URL::parse(address))
        return *url;
    // The result is not optional, so a settings address that does not parse yields this
    // placeholder under the reserved "invalid" name.
    return *URL::parse("https://invalid.example/");
}

void ServiceClient::authenticateInApp(AuthorizationScreenFactory makeScreen, UserCompletion completion)
{
    m_thread.check();
    // The client keeps the screen in `m_screen`, so the screen's callback holds the client only
    // weakly.
    std::weak_ptr<ServiceClient> weak = shared_from_this();
    auto finished = std::make_shared<UserCompletion>(std::move(completion));
    auto screen = makeScreen(m_oauth, [weak, finished](const Result<cloud::OAuth2Tokens>& outcome) {
        auto self = weak.lock();
        if (!self || !*finished)
            return;
        // Empties the member but keeps the screen alive to the end of this callback, which the
        // screen itself may be running.
        auto screen = std::move(self->m_screen);
        if (!outcome) {
            auto done = std::move(*finished);
            const Error& error = outcome.error();
            // The user closing the sign-in gets its own Box error code, so that callers can tell
            // it from a real failure.
            if (error.is(kURLErrorDomain, kURLErrorCancelled))
                done(std::nullopt, makeError(kErrorUserCancelledSignIn));
            else
                done(std::nullopt, errorFromCloudError(error));
            return;
        }
        self->loadUser(screen, std::move(*finished));
    });
    m_screen = screen;
    if (auto presenter = loginPresenter())
        presenter->presentConnectController(screen, true, {});
}

// Runs once tokens exist and completes the sign-in with the user's record. The completion is
// called even if the client has gone in the meantime.
void ServiceClient::loadUser(std::shared_ptr<AuthorizationViewController> screen, UserCompletion completion)
{
    auto request = requestFor(apiURL("/users/me?fields=id,name,login"));
    std::weak_ptr<ServiceClient> weak = shared_from_this();
    (void)m_requests->sendJSON(std::move(request), [weak, completion = std::move(completion)](const Result<Value>& answer, const auto&) {
        if (!answer) {
            completion(std::nullopt, errorFromCloudError(answer.error()));
            return;
        }
        auto user = userFromAnswer(*answer);
        if (!user) {
            // A record that cannot be read undoes the sign-in: the new tokens are forgotten, so
            // the client is not left signed in without a known user.
            if (auto self = weak.lock())
                self->m_oauth->forget(cloud::kDefaultAccount);
            completion(std::nullopt, user.error());
            return;
        }
        completion(std::move(*user), std::nullopt);
    });
}

// ---- Requests

RequestRef ServiceClient::folderItemsRequest(const std::string& folderId, bool allFields, ItemsCompletion completion)
{
    m_thread.check();
    std::weak_ptr<ServiceClient> weak = shared_from_this();
    auto done = std::make_shared<ItemsCompletion>(std::move(completion));
    // The id is checked inside the starter rather than up front, so that a bad one is reported
    // through the completion on a later turn, like other failures.
    auto request = std::make_shared<ServiceRequest>(weak, [weak, folderId, allFields, done](const std::shared_ptr<ServiceRequest>& self) {
        struct Listing {
            std::vector<Item> items;
            std::int64_t offset { 0 };
            int pages { 0 };
        };
        auto listing = std::make_shared<Listing>();
        auto askNext = std::make_shared<std::function<void()>>();
        // The asker calls itself for the next page, and a strong pointer to itself would keep it
        // alive for good.
        std::weak_ptr<std::function<void()>> weakAsk = askNext;
        *askNext = [weak, folderId, allFields, done, self, listing, weakAsk] {
            auto client = weak.lock();
            if (!client || self->isFinished())
                return;
            if (!isValidId(folderId)) {
                self->finish([done] { (*done)(std::nullopt, badId()); });
                return;
            }
            std::string path = "/folders/" + folderId + "/items?limit=" + std::to_string(kPageLength) + "&offset="
                + std::to_string(listing->offset) + "&fields=" + (allFields ? kAllFields : kNameFields);
            self->setTask(client->requests().sendJSON(requestFor(client->apiURL(path)),
                [done, self, listing, weakAsk](const Result<Value>& answer, const auto&) {
                    // After a cancel, a late page is dropped here and no further page is asked
                    // for.
                    if (self->isFinished())
                        return;
                    if (!answer) {
                        self->finish([done, error = errorFromCloudError(answer.error())] { (*done)(std::nullopt, error); });
                        return;
                    }
                    auto page = itemPageFromAnswer(*answer);
                    if (!page) {
                        self->finish([done, error = page.error()] { (*done)(std::nullopt, error); });
                        return;
                    }
                    const auto count = static_cast<std::int64_t>(page->entries.size());
                    // With 2345 entries and pages of 1000, the offsets asked are 0, 1000 and 2000.
                    // The last page brings 345, the offset reaches the total of 2345 and the
                    // listing stops. An empty page also stops it, since the offset would not move
                    // and the same page would be asked again.
                    listing->offset += count;
                    ++listing->pages;
                    for (auto& item : page->entries)
                        listing->items.push_back(std::move(item));
                    // Skipped entries count too: the offset moves by what came.
                    const bool more = count > 0 && listing->offset < page->totalCount && listing->pages < kMostPages;
                    if (auto next = weakAsk.lock(); more && next) {
                        (*next)();
                        return;
                    }
                    // The items may be moved out because `finish` runs this closure at most once.
                    self->finish([done, listing] { (*done)(std::move(listing->items), std::nullopt); });
                }));
        };
        // The listing keeps its own asker alive until it ends.
        self->retain(askNext);
        (*askNext)();
    });
    // Starter and failure share one completion through `done`; `m_finished` decides which of them
    // gets to call it.
    request->setFailure([done](const Error& error) { (*done)(std::nullopt, error); });
    return request;
}

RequestRef ServiceClient::fileInfoRequest(const std::string& fileId, ItemCompletion completion)
{
    m_thread.check();
    std::weak_ptr<ServiceClient> weak = shared_from_this();
    auto done = std::make_shared<ItemCompletion>(std::move(completion));
    auto request = std::make_shared<ServiceRequest>(weak, [weak, fileId, done](const std::shared_ptr<ServiceRequest>& self) {
        auto client = weak.lock();
        if (!client)
            return;
        if (!isValidId(fileId)) {
            self->finish([done] { (*done)(std::nullopt, badId()); });
            return;
        }
        self->setTask(client->requests().sendJSON(requestFor(client->apiURL("/files/" + fileId + "?fields=" + kAllFields)),
            [done, self](const Result<Value>& answer, const auto&) { self->finishWithAnswer(done, answer, itemFromAnswer); }));
    });
    request->setFailure([done](const Error& error) { (*done)(std::nullopt, error); });
    return request;
}

// The completion takes only an error, and none means that the file is in place at `localPath`.
RequestRef ServiceClient::fileDownloadRequest(const std::string& fileId, const std::string& localPath, DoneCompletion completion)
{
    m_thread.check();
    std::weak_ptr<ServiceClient> weak = shared_from_this();
    auto done = std::make_shared<DoneCompletion>(std::move(completion));
    auto request = std::make_shared<ServiceRequest>(weak, [weak, fileId, localPath, done](const std::shared_ptr<ServiceRequest>& self) {
        auto client = weak.lock();
        if (!client)
            return;
        if (!isValidId(fileId)) {
            self->finish([done] { (*done)(badId()); });
            return;
        }
        auto request = requestFor(client->apiURL("/files/" + fileId + "/content"));
        // The answer is the file itself, so the JSON Accept header is removed.
        request.setValue(std::nullopt, "Accept");
        // The shared download writes beside the destination and moves the
        // file into place only for an answer below 300.
        self->setTask(client->requests().download(std::move(request), localPath, [done, self](const Status& outcome, const auto&) {
            if (!outcome.ok()) {
                self->finish([done, error = errorFromCloudError(outcome.error())] { (*done)(error); });
                return;
            }
            self->finish([done] { (*done)(std::nullopt); });
        }));
    });
    request->setFailure([done](const Error& error) { (*done)(error); });
    return request;
}

// Asks for one page only: the caller chooses offset and length and pages on itself, unlike a
// folder listing.
RequestRef ServiceClient::searchRequest(const std::string& query, int offset, int length, const std::vector<std::string>& ancestorFolderIds,
    ItemsCompletion completion)
{
    m_thread.check();
    std::weak_ptr<ServiceClient> weak = shared_from_this();
    auto done = std::make_shared<ItemsCompletion>(std::move(completion));
    auto request = std::make_shared<ServiceRequest>(weak, [weak, query, offset, length, ancestorFolderIds, done](const std::shared_ptr<ServiceRequest>& self) {
        auto client = weak.lock();
        if (!client)
            return;
        // One bad id refuses the whole search, because the ids go into the address unencoded.
        for (const auto& id : ancestorFolderIds)
            if (!isValidId(id)) {
                self->finish([done] { (*done)(std::nullopt, badId()); });
                return;
            }
        // The query is free text and must be encoded: "report a&b" goes out as "report%20a%26b",
        // where a bare ampersand would end the parameter.
        std::string path = "/search?query=" + cloud::formEncoded(query) + "&offset=" + std::to_string(offset) + "&limit="
            + std::to_string(length) + "&fields=" + kAllFields;
        // Left out when no folders are given, so the search is then not limited by folder.
        if (!ancestorFolderIds.empty())
            path += "&ancestor_folder_ids=" + joinedIds(ancestorFolderIds);
        self->setTask(client->requests().sendJSON(requestFor(client->apiURL(path)), [done, self](const Result<Value>& answer, const auto&) {
            self->finishWithAnswer(done, answer, [](const Value& value) -> Result<std::vector<Item>> {
                auto page = itemPageFromAnswer(value);
                if (!page)
                    return page.error();
                return std::move(page->entries);
            });
        }));
    });
    request->setFailure([done](const Error& error) { (*done)(std::nullopt, error); });
    return request;
}

namespace {

// The multipart body of an upload in a temporary file: the attributes
// part, then the file's bytes. None when the file cannot be read.
Result<std::string> writeMultipartBody(const std::string& boundary, const std::string& attributes, const std::string& fileName,
    const std::string& localPath)
{
    std::ifstream source(localPath, std::ios::binary);
    if (!source)
        return Error(kCocoaErrorDomain, 260); // no such file
    // A fresh UUID in the name keeps uploads that run at the same time from writing into each
    // other's body.
    const std::string bodyPath = (std::filesystem::temp_directory_path() / ("steward-box-upload-" + UUID().string())).string();
    std::ofstream body(bodyPath, std::ios::binary | std::ios::trunc);
    if (!body)
        return Error(kCocoaErrorDomain, 642); // cannot write
    // Only the header's copy of the name is changed: `report "final".pdf` becomes `report
    // _final_.pdf` here, while the JSON attributes keep the real name.
    std::string quotedName;
    for (char c : fileName) {
        // A quoted-string in the part's header: no quotes, backslashes or line ends.
        if (c == '"' || c == '\\' || c == '\r' || c == '\n')
            quotedName += '_';
        else
            quotedName += c;
    }
    body << "--" << boundary << "\r\n"
         << "Content-Disposition: form-data; name=\"attributes\"\r\n"
         << "Content-Type: application/json\r\n\r\n"
         << attributes << "\r\n"
         << "--" << boundary << "\r\n"
         << "Content-Disposition: form-data; name=\"file\"; filename=\"" << quotedName << "\"\r\n"
         << "Content-Type: application/octet-stream\r\n\r\n";
    body << source.rdbuf();
    body << "\r\n--" << boundary << "--\r\n";
    // Closing flushes the last buffered bytes, so a write that fails only then still shows in the
    // check below.
    body.close();
    if (!body) {
        std::filesystem::remove(bodyPath);
        return Error(kCocoaErrorDomain, 642);
    }
    // The caller now owns the file and has to remove it after the upload.
    return bodyPath;
}

} // namespace

RequestRef ServiceClient::fileUploadRequest(const std::string& folderId, const std::string& localPath, const std::string& fileName,
    ItemCompletion completion)
{
    m_thread.check();
    std::weak_ptr<ServiceClient> weak = shared_from_this();
    auto done = std::make_shared<ItemCompletion>(std::move(completion));
    auto request = std::make_shared<ServiceRequest>(weak, [weak, folderId, localPath, fileName, done](const std::shared_ptr<ServiceRequest>& self) {
        auto client = weak.lock();
        if (!client)
            return;
        if (!isValidId(folderId)) {
            self->finish([done] { (*done)(std::nullopt, badId()); });
            return;
        }
        // Serializing through `JSON` escapes quotes and other special characters in the name.
        Value attributes = Value::dictionary({ { "name", Value(fileName) }, { "parent", Value::dictionary({ { "id", Value(folderId) } }) } });
        auto attributesText = JSON::serialize(attributes);
        if (!attributesText) {
            self->finish([done, error = attributesText.error()] { (*done)(std::nullopt, error); });
            return;
        }
        // The same boundary must appear in the body and in the Content-Type header, or the parts
        // cannot be told apart. A new UUID for each upload makes a clash with the file's own bytes
        // very unlikely.
        const std::string boundary = "steward-box-" + UUID().string();
        auto bodyPath = writeMultipartBody(boundary, *attributesText, fileName, localPath);
        if (!bodyPath) {
            self->finish([done, error = bodyPath.error()] { (*done)(std::nullopt, error); });
            return;
        }
        auto request = requestFor(client->contentURL("/files/content"), "POST");
        request.setValue("multipart/form-data; boundary=" + boundary, "Content-Type");
        self->setTask(client->requests().uploadFile(std::move(request), *bodyPath,
            [done, self, path = *bodyPath](const Result<Value>& answer, const auto&) {
                std::error_code ignored;
                // Removed before the answer is looked at, so for a success and an error alike. The
                // `error_code` form does not throw if the file is already gone.
                std::filesystem::remove(path, ignored);
                self->finishWithAnswer(done, answer, uploadedFileFromAnswer);
            }));
    });
    request->setFailure([done](const Error& error) { (*done)(std::nullopt, error); });
    return request;
}

} // namespace platform::box
