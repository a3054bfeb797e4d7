// The Box client against the Box simulator over HTTPS on loopback: the
// sign-in's tokens, the user, listings in pages, a file's record, search,
// downloads (an answer of 300 or more never becomes the file, and a file
// already there stays as it was), multipart uploads and the name conflict,
// a refused token signing out, bad answers, and cancellation.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/box/BoxErrors.h"
#include "platform/cloud/box/BoxServiceClient.h"
#include "platform/foundation/DateFormatting.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "tests/support/cloud/box/BoxSimulator.h"

namespace box_service_client_peer_test {

namespace box = platform::box;
using testsupport::PrinterSimulator;
using testsupport::cloud::BoxSimulator;

// A missing file reads as an empty string, so a comparison with expected text fails rather than
// throws.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Truncates, so whatever was in the file before is gone; the download test relies on this to reset
// its file in each round.
void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Each test gets its own simulator, keychain file and client, so tokens and recorded requests do
// not carry over from one test to the next. The helpers hide the asynchronous side: they perform a
// request, spin the run loop until the completion has run, and return the outcome as a plain
// value.
class BoxServiceClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulator must run before its certificate and addresses are used, and the settings
        // must point at it before the client is made, because the client's constructor reads its
        // OAuth configuration from them.
        ASSERT_TRUE(simulator.start());
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(simulator.core().certificatePEM());
        keychain = platform::Keychain::fileStore(m_container.path() + "/keychain");
        platform::cloud::CloudSecrets::setKeychain(keychain.get());
        keys = simulator.pointSettings();
        client = box::ServiceClient::create();
    }
    void TearDown() override
    {
        // Undone in reverse: the client goes first, while the keychain and the settings it uses
        // are still there. `CloudSecrets` was given a raw pointer, so it is reset before the
        // fixture destroys the keychain.
        client.reset();
        testsupport::cloud::clearSettings(keys);
        platform::cloud::CloudSecrets::setKeychain(nullptr);
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        simulator.stop();
    }
    // Signs in as the form's buttons would.
    void signIn()
    {
        // Drives the OAuth client directly, without a sign-in screen: take the page's address, let
        // the simulator approve it, then trade the callback for tokens. A failed ASSERT in here
        // leaves only this helper, not the test that called it.
        const std::string page = client->oauth()->beginAuthorization();
        auto callback = simulator.core().approve(page);
        ASSERT_TRUE(callback);
        bool done = false;
        client->oauth()->finishAuthorization(*callback, [&](const platform::Result<platform::cloud::OAuth2Tokens>& tokens) {
            EXPECT_TRUE(tokens.ok());
            done = true;
        });
        ASSERT_TRUE(platform::testing::spinUntil([&] { return done; }));
        ASSERT_TRUE(client->refreshToken());
    }
    struct Items {
        bool done { false };
        std::optional<std::vector<box::Item>> items;
        std::optional<platform::Error> error;
    };
    // `answer` has to be the same object that the request's completion fills, because the loop
    // waits on its `done` flag.
    Items run(const box::RequestRef& request, Items& answer)
    {
        request->perform();
        EXPECT_TRUE(platform::testing::spinUntil([&] { return answer.done; }));
        return answer;
    }
    Items list(const std::string& folderId, bool allFields = true)
    {
        // The completion writes to this local by reference, which works because `run` does not
        // return before the answer is in or the wait has failed.
        Items answer;
        auto request = client->folderItemsRequest(folderId, allFields, [&](auto items, auto error) {
            answer.items = std::move(items);
            answer.error = std::move(error);
            answer.done = true;
        });
        return run(request, answer);
    }
    std::optional<platform::Error> download(const std::string& fileId, const std::string& path)
    {
        bool done = false;
        std::optional<platform::Error> outcome;
        auto request = client->fileDownloadRequest(fileId, path, [&](auto error) {
            outcome = std::move(error);
            done = true;
        });
        request->perform();
        EXPECT_TRUE(platform::testing::spinUntil([&] { return done; }));
        return outcome;
    }
    // Uploads go to folder "0", the one the tests use as the top of the tree.
    std::pair<std::optional<box::Item>, std::optional<platform::Error>> upload(const std::string& path, const std::string& name)
    {
        bool done = false;
        std::pair<std::optional<box::Item>, std::optional<platform::Error>> outcome;
        auto request = client->fileUploadRequest("0", path, name, [&](auto item, auto error) {
            outcome = { std::move(item), std::move(error) };
            done = true;
        });
        request->perform();
        EXPECT_TRUE(platform::testing::spinUntil([&] { return done; }));
        return outcome;
    }
    // Gives "METHOD path?query" for API and upload requests in the order they are recorded; other
    // paths are left out, so sign-in traffic does not disturb the comparisons.
    std::vector<std::string> requestLines()
    {
        std::vector<std::string> lines;
        for (const auto& request : simulator.core().requests())
            if (request.path.starts_with(BoxSimulator::kAPIPath) || request.path.starts_with(BoxSimulator::kUploadPath))
                lines.push_back(request.method + " " + request.path + (request.query.empty() ? "" : "?" + request.query));
        return lines;
    }

    // Declared first and therefore destroyed last, since the keychain's file lies inside the
    // container.
    platform::testing::TemporaryContainer m_container;
    BoxSimulator simulator;
    std::unique_ptr<platform::Keychain> keychain;
    std::vector<std::string> keys;
    std::shared_ptr<box::ServiceClient> client;
};

TEST_F(BoxServiceClient, ListingsComeInPagesOfAThousand)
{
    signIn();
    const std::string docs = simulator.addFolder("0", "Docs");
    // 2345 is more than two full pages and not a multiple of 1000, so the listing needs two full
    // pages and a short one of 345.
    for (int i = 0; i < 2345; ++i)
        simulator.addFile(docs, "f" + std::to_string(i) + ".pdf", "x");
    auto answer = list(docs);
    ASSERT_FALSE(answer.error) << *answer.error;
    ASSERT_TRUE(answer.items);
    ASSERT_EQ(answer.items->size(), 2345u);
    // The first and last names show that the pages were joined in order; the size is 1 because
    // each file's content is "x".
    EXPECT_EQ(answer.items->front().name, "f0.pdf");
    EXPECT_EQ(answer.items->back().name, "f2344.pdf");
    EXPECT_EQ(answer.items->back().size, 1);
    const std::string path = "/2.0/folders/" + docs + "/items";
    const std::string fields = "&fields=type,id,name,modified_at,size";
    // The exact list also proves that there is no fourth request: the offset reaches 2345, the
    // announced total, after the third page.
    EXPECT_EQ(requestLines(), (std::vector<std::string> { "GET " + path + "?limit=1000&offset=0" + fields,
                                  "GET " + path + "?limit=1000&offset=1000" + fields, "GET " + path + "?limit=1000&offset=2000" + fields }));
    // Every request carried the bearer token.
    for (const auto& request : simulator.core().requests())
        if (request.path.starts_with("/2.0"))
            EXPECT_TRUE(request.headers.at("authorization").starts_with("Bearer "));
}

TEST_F(BoxServiceClient, DownloadsBecomeTheFileOnlyWhenTheAnswerIsTheFile)
{
    signIn();
    const std::string id = simulator.addFile("0", "a.pdf", "%PDF-1.4 the file\n");
    const std::string path = m_container.path() + "/a.pdf";
    // No error is the success case here, so the returned optional must be empty.
    EXPECT_FALSE(download(id, path));
    EXPECT_EQ(readFile(path), "%PDF-1.4 the file\n");

    struct Case {
        int status;
        const char* location;
    };
    // Covers more than the plain error statuses: 300, 302 and 304 are not errors in the 4xx or 5xx
    // sense, yet their bodies must not be saved as the file either.
    const Case cases[] = { { 404, nullptr }, { 500, nullptr }, { 302, "/nowhere" }, { 304, nullptr }, { 300, nullptr } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        testsupport::cloud::Reply refusal;
        refusal.status = c.status;
        refusal.body = "<html>not the file</html>";
        if (c.location)
            refusal.headers.emplace_back("Location", c.location);
        const std::string route = "/2.0/files/" + id + "/content";
        // Queues one answer for one download, which is why it is queued again before the second
        // download of the round.
        simulator.core().server().queueAnswers(route, { refusal });
        // Nothing there: nothing appears.
        const std::string fresh = m_container.path() + "/fresh-" + std::to_string(c.status) + ".pdf";
        auto error = download(id, fresh);
        ASSERT_TRUE(error);
        EXPECT_FALSE(std::filesystem::exists(fresh));
        // A file there stays as it was.
        writeFile(path, "kept");
        simulator.core().server().queueAnswers(route, { refusal });
        EXPECT_TRUE(download(id, path));
        EXPECT_EQ(readFile(path), "kept");
    }
}

TEST_F(BoxServiceClient, UploadsAreMultipartAndATakenNameIs409)
{
    signIn();
    const std::string local = m_container.path() + "/local.pdf";
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The 20 bytes also include a line end followed by two dashes, which looks like the start of a
    // multipart boundary.
    writeFile(local, std::string("%PDF-1.4\n\0\r\n--binary", 20));
    auto [made, error] = upload(local, "report \"final\".pdf");
    ASSERT_FALSE(error) << *error;
    ASSERT_TRUE(made);
    // The quotes survive because the name comes from the JSON attributes; the file part's header
    // carries underscores in their place.
    EXPECT_EQ(made->name, "report \"final\".pdf");
    auto stored = simulator.entry(made->id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->content, std::string("%PDF-1.4\n\0\r\n--binary", 20));
    EXPECT_EQ(stored->parentId, "0");

    // The same name in the same folder: the simulator refuses it, and the client must report its
    // own conflict code while keeping Box's code in the error's user info.
    auto [again, conflict] = upload(local, "report \"final\".pdf");
    EXPECT_FALSE(again);
    ASSERT_TRUE(conflict);
    EXPECT_TRUE(conflict->is(box::kErrorDomain, box::kErrorNameConflict)) << *conflict;
    EXPECT_EQ(*conflict->userInfo()[box::kBoxCodeKey].asString(), "item_name_in_use");

    // A local file that is not there fails without a request.
    auto [none, missing] = upload(m_container.path() + "/missing.pdf", "x.pdf");
    // The upload stops while its body is being written, since the source cannot be opened. The
    // check below looks only at bodies written within the last minute, so older leftovers in the
    // shared temporary folder do not fail the test.
    EXPECT_TRUE(missing);
    // No temporary bodies left behind.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("steward-box-upload-") && std::filesystem::last_write_time(entry) > std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
}

TEST_F(BoxServiceClient, InformationSearchAndTheUser)
{
    signIn();
    const std::string docs = simulator.addFolder("0", "Docs");
    const std::string other = simulator.addFolder("0", "Other");
    const std::string a = simulator.addFile(docs, "report a.pdf", "aa", "2026-11-30T08:00:00Z");
    simulator.addFile(other, "report b.pdf", "bbb");

    bool done = false;
    std::optional<box::Item> info;
    auto request = client->fileInfoRequest(a, [&](auto item, auto) {
        info = item;
        done = true;
    });
    request->perform();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return done; }));
    ASSERT_TRUE(info);
    // The content "aa" is two bytes long.
    EXPECT_EQ(info->size, 2);
    EXPECT_EQ(info->modifiedAt, platform::DateFormatting::parseISO8601("2026-11-30T08:00:00Z"));

    Items found;
    // The ampersand and the space are there to test the encoding. Neither file has such a name, so
    // the answer is an empty list and not an error.
    auto search = client->searchRequest("report a&b", 0, 1000, { docs }, [&](auto items, auto error) {
        found.items = std::move(items);
        found.error = std::move(error);
        found.done = true;
    });
    run(search, found);
    ASSERT_TRUE(found.items);
    EXPECT_TRUE(found.items->empty());
    EXPECT_EQ(requestLines().back(), "GET /2.0/search?query=report%20a%26b&offset=0&limit=1000&fields=type,id,name,modified_at,size&ancestor_folder_ids=" + docs);
    Items below;
    // "report" occurs in both file names, but only one file lies under Docs, so the single hit
    // shows that the folder limit took effect. The request may be a temporary because it lives
    // until `run` has returned.
    run(client->searchRequest("report", 0, 1000, { docs }, [&](auto items, auto error) {
        below.items = std::move(items);
        below.error = std::move(error);
        below.done = true;
    }), below);
    ASSERT_TRUE(below.items);
    ASSERT_EQ(below.items->size(), 1u);
    EXPECT_EQ(below.items->front().name, "report a.pdf");
}

TEST_F(BoxServiceClient, RefusedTokensAndBadAnswers)
{
    signIn();
    // Expired access: refreshed once, and the listing goes through.
    simulator.core().expireAccessTokens();
    auto answer = list("0");
    EXPECT_FALSE(answer.error);
    // Exactly one refresh: the expired token is renewed and the listing repeated without the
    // caller noticing.
    EXPECT_EQ(simulator.core().refreshes(), 1);
    // Revoked: the refresh is refused, the tokens are gone.
    simulator.core().revokeAll();
    answer = list("0");
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->domain(), box::kErrorDomain);
    // Either code is accepted, as both tell the caller to sign in again.
    EXPECT_TRUE(answer.error->code() == box::kErrorAccessTokenExpired || answer.error->code() == box::kErrorNotSignedIn) << *answer.error;
    EXPECT_FALSE(client->refreshToken());

    // The refused refresh removed the tokens, so the cases below need a new sign-in.
    signIn();
    struct Case {
        std::string body;
    };
    // In turn: text that is no JSON, an array where an object belongs, entries that are not a
    // list, and a total that is not a number. All are sent with status 200, so the body alone must
    // cause the failure.
    const Case cases[] = { { "not json" }, { "[]" }, { "{\"entries\":7}" }, { "{\"entries\":[],\"total_count\":\"x\"}" } };
    for (const auto& c : cases) {
        simulator.core().server().queueAnswers("/2.0/folders/0/items", { testsupport::cloud::CloudServiceSimulator::jsonReply(200, c.body) });
        auto bad = list("0");
        ASSERT_TRUE(bad.error) << c.body;
        EXPECT_EQ(bad.error->code(), box::kErrorBadAnswer) << c.body;
    }
    // Ids that would leave the path are refused before any request.
    const auto before = requestLines().size();
    // Placed in the address, this id would climb out of "/folders/" and point at a file. The
    // unchanged count shows that nothing was sent.
    auto refused = list("../files/1");
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(requestLines().size(), before);
}

TEST_F(BoxServiceClient, CancelAnswersLaterWithTheCancellation)
{
    signIn();
    PrinterSimulator::Fault stall;
    // Long enough that the answer cannot arrive first, so the cancel finds the request still under
    // way.
    stall.delaySeconds = 30;
    simulator.core().server().setFault("/2.0/folders/0/items", stall);
    Items answer;
    bool insideCancel = false;
    auto request = client->folderItemsRequest("0", true, [&](auto items, auto error) {
        // The flag is true only during the call to `cancel`, so a completion called from inside it
        // would fail here.
        EXPECT_FALSE(insideCancel);
        answer.items = std::move(items);
        answer.error = std::move(error);
        answer.done = true;
    });
    request->perform();
    // Waits until the request has reached the server, so that the cancel has a real network task
    // to stop.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return simulator.core().requestCount("/2.0/folders/0/items") == 1; }));
    insideCancel = true;
    request->cancel();
    insideCancel = false;
    EXPECT_FALSE(answer.done);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return answer.done; }));
    ASSERT_TRUE(answer.error);
    EXPECT_TRUE(answer.error->is(platform::kURLErrorDomain, platform::kURLErrorCancelled));
    EXPECT_TRUE(request->isCancelled());
    // The request leaves the client's set just after its completion has run, so the count drops to
    // zero without further calls.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return client->runningRequestCount() == 0; }));
    // Logging out cancels what runs and forgets the tokens.
    Items second;
    auto another = client->folderItemsRequest("0", true, [&](auto items, auto error) {
        second.error = std::move(error);
        second.done = true;
    });
    another->perform();
    // No turn of the run loop lies between the perform and the logout, so this request is
    // cancelled before its starter has run. It must still answer, and with the same cancellation
    // error as the one stopped in mid-flight.
    client->logOut();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return second.done; }));
    EXPECT_TRUE(second.error->is(platform::kURLErrorDomain, platform::kURLErrorCancelled));
    EXPECT_FALSE(client->refreshToken());
}

} // namespace box_service_client_peer_test
