// The Drive client against the Drive simulator on loopback HTTPS: every
// page of a long listing merged in order, the query texts as the service
// reads them (a quote in a search escaped; sent raw it breaks the query),
// one entry's fields, the download address of a stored file from the 303
// (a document refused, an answer without redirection an error), exports,
// fetches (an answer of 300 or more never becomes the file), uploads (a
// document that will not open fails at once and asks nothing), cancelled
// tickets that never complete, and answers that go round in circles.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/cloud/CloudError.h"
#include "platform/cloud/google/DriveQuery.h"
#include "platform/cloud/google/DriveService.h"
#include "platform/foundation/DateFormatting.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSession.h"
#include "tests/support/cloud/BearerAuthorizer.h"
#include "tests/support/cloud/google/DriveSimulator.h"

namespace drive_service_test {

using namespace platform::google;
using testsupport::cloud::DriveSimulator;

using Bearer = testsupport::cloud::BearerAuthorizer;

// Builds a canned answer for the simulator's server to give in place of its own. The fields not
// set here keep their defaults.
testsupport::PrinterSimulator::ScriptedAnswer reply(int status, std::string body, std::string type)
{
    testsupport::PrinterSimulator::ScriptedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.contentType = std::move(type);
    return answer;
}

// Reads in binary mode so that stored bytes compare exactly. A path that cannot be opened yields
// an empty string, the same as an empty file, so a test that a file is absent has to ask
// FileManager::fileExists instead.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// googletest builds a new fixture for each test, so files, request logs and queued answers do not
// carry over. Members are destroyed in reverse order: the service goes before the simulator it
// talks to.
class DriveServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(simulator.start());
        // The simulator speaks HTTPS with its own certificate, so the sessions have to trust it
        // before the first request. The setting is static, shared beyond this fixture, and
        // TearDown has to undo it.
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(simulator.core().certificatePEM());
        // The upload and content addresses stay empty and so fall back to the API host. The one
        // simulator thus serves listings, uploads and stored bytes, and its "/content/" addresses
        // count as the service's own.
        DriveEndpoints endpoints;
        // A path in the configured address is not used.
        endpoints.apiBaseURL = simulator.baseURL() + "/drive/v2";
        // The token is issued by the simulator itself, so it belongs to the account whose Drive
        // the tests fill.
        service = DriveService::create(endpoints, std::make_shared<Bearer>(simulator.core().issueTokens().accessToken));
        folder = simulator.addFolder("Reports");
    }
    // An empty value takes the extra certificate away again, so tests that run later in the same
    // process do not trust it.
    void TearDown() override { platform::URLSession::setAdditionalTrustedCertificatesForTesting({}); }

    // Turns the run loop until the completion has filled the outcome. Completions come on the main
    // thread, where the test itself runs, so blocking here would keep them from being delivered.
    // False means the time ran out.
    template <class T>
    static bool wait(const std::optional<T>& outcome) { return platform::testing::spinUntil([&] { return outcome.has_value(); }, 60); }

    // Runs one listing to its end and hands back the merged answer. A pageSize of nullopt sets no
    // size in the query. If no answer comes, the test is marked failed and a placeholder error is
    // returned, so callers can look at the result without meeting an empty optional.
    platform::Result<DriveFileList> list(const std::string& query, std::optional<int> pageSize = 1000)
    {
        std::optional<platform::Result<DriveFileList>> outcome;
        DriveListQuery request { pageSize, query, listFields(kDriveFileFields) };
        auto ticket = service->listFiles(request, [&](const platform::Result<DriveFileList>& answer) { outcome.emplace(answer); });
        EXPECT_TRUE(wait(outcome));
        return outcome ? *outcome : platform::Result<DriveFileList>(platform::Error("test", -1));
    }

    platform::testing::TemporaryContainer container;
    DriveSimulator simulator;
    std::shared_ptr<DriveService> service;
    std::string folder;
};

TEST_F(DriveServiceTest, ListingsMergeEveryPageInOrder)
{
    // With the default page size of 1000, the 2500 files come as pages of 1000, 1000 and 500,
    // which means two page tokens and three requests.
    for (int i = 0; i < 2500; ++i)
        simulator.addFile("file-" + std::to_string(i) + ".pdf", "application/pdf", "x", folder);
    // This file is not in the folder. If the parent condition were lost, the count below would be
    // 2501.
    simulator.addFile("elsewhere.pdf", "application/pdf", "x");
    auto answer = list(childrenQuery(folder));
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_EQ(answer->files.size(), 2500u);
    // Comparing by position also catches pages merged in the wrong order or a page added twice,
    // which the count alone could miss.
    for (int i = 0; i < 2500; ++i)
        ASSERT_EQ(answer->files[i].name, "file-" + std::to_string(i) + ".pdf");
    EXPECT_TRUE(answer->files.front().webContentLink);
    EXPECT_EQ(answer->files.front().kind, std::optional<std::string>("drive#file"));
    // Three pages, each asking the same query with the next page's token.
    const std::string expected = "'" + folder + "' in parents and trashed = false";
    EXPECT_EQ(simulator.listQueries(), (std::vector<std::string> { expected, expected, expected }));
    std::vector<std::string> tokens;
    for (const auto& request : simulator.server().requests())
        if (request.path == "/drive/v3/files") {
            // Follow-up pages have to be signed as well as the first.
            EXPECT_EQ(request.headers.count("authorization"), 1u);
            // "-" marks a request without a token. The text is taken from "pageToken=" to the end
            // of the query, so the comparison below also requires the token to be the last
            // parameter.
            tokens.push_back(request.query.find("pageToken=") == std::string::npos ? "-" : request.query.substr(request.query.find("pageToken=")));
        }
    EXPECT_EQ(tokens, (std::vector<std::string> { "-", "pageToken=o1000", "pageToken=o2000" }));
}

TEST_F(DriveServiceTest, SearchTextsReachTheServiceAsTyped)
{
    simulator.addFile("it's plan.pdf", "application/pdf", "x", folder);
    simulator.addFile("back\\slash.txt", "text/plain", "x");
    simulator.addFile("other.pdf", "application/pdf", "x", folder);
    struct Case {
        const char* text;
        std::optional<std::string> parent;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        { "it's", folder, { "it's plan.pdf" } },
        { "back\\", std::nullopt, { "back\\slash.txt" } },
        { "PLAN", std::nullopt, { "it's plan.pdf" } },
        { "'", std::nullopt, { "it's plan.pdf" } },
        { "nothing", folder, {} },
    };
    for (const auto& c : cases) {
        auto answer = list(searchQuery(c.text, c.parent), std::nullopt);
        ASSERT_TRUE(answer) << c.text << ": " << answer.error();
        std::vector<std::string> names;
        for (const auto& file : answer->files)
            names.push_back(file.name);
        EXPECT_EQ(names, c.names) << c.text;
    }
    // The same text put in raw makes a query the service refuses.
    auto raw = list("name contains 'it's' and trashed = false", std::nullopt);
    // The quote inside it's ends the text after "it" and leaves "s'" behind, which is no valid
    // query.
    ASSERT_FALSE(raw);
    EXPECT_EQ(platform::cloud::httpStatusOfError(raw.error()), std::optional<int>(400));
}

TEST_F(DriveServiceTest, OneEntry)
{
    const std::string id = simulator.addFile("a.txt", "text/plain", "hello", folder);
    // The time is set with milliseconds and compared below with one written without them. Both
    // have to parse to the same instant.
    simulator.setModifiedTime(id, "2026-12-10T08:00:00.000Z");
    std::optional<platform::Result<DriveFile>> outcome;
    auto ticket = service->getFile(id, kDriveFileFields, [&](const platform::Result<DriveFile>& answer) { outcome.emplace(answer); });
    ASSERT_TRUE(wait(outcome));
    ASSERT_TRUE(*outcome) << outcome->error();
    EXPECT_EQ((*outcome)->identifier, id);
    EXPECT_EQ((*outcome)->name, "a.txt");
    EXPECT_EQ((*outcome)->modifiedTime, platform::DateFormatting::parseISO8601("2026-12-10T08:00:00Z"));
    // quotaBytesUsed is not among the requested fields, so the answer lacks it and the member has
    // to stay empty rather than take a made-up value.
    EXPECT_FALSE((*outcome)->quotaBytesUsed);
    const auto last = simulator.server().requests().back();
    EXPECT_EQ(last.path, "/drive/v3/files/" + id);
    EXPECT_EQ(last.query, "fields=mimeType,id,kind,name,webContentLink,modifiedTime");
}

TEST_F(DriveServiceTest, DownloadAddressesAndFetches)
{
    const std::string stored = simulator.addFile("scan.pdf", "application/pdf", "%PDF-1.4 stored bytes", folder);
    const std::string document = simulator.addDocument("Plan", folder);
    struct Case {
        const char* what;
        std::string id;
        std::optional<std::string> address;
        std::optional<int> status;
    };
    const Case cases[] = {
        { "a stored file: the 303's Location", stored, simulator.baseURL() + "/content/" + stored, std::nullopt },
        { "a document cannot be downloaded", document, std::nullopt, 403 },
        { "no such file", "missing", std::nullopt, 404 },
    };
    for (const auto& c : cases) {
        std::optional<platform::Result<platform::URL>> outcome;
        auto ticket = service->downloadAddress(c.id, [&](const platform::Result<platform::URL>& answer) { outcome.emplace(answer); });
        ASSERT_TRUE(wait(outcome)) << c.what;
        if (c.address) {
            ASSERT_TRUE(*outcome) << c.what << ": " << outcome->error();
            // The completion gets the Location itself, not the bytes behind it.
            EXPECT_EQ((*outcome)->absoluteString(), *c.address) << c.what;
        } else {
            ASSERT_FALSE(*outcome) << c.what;
            EXPECT_EQ(platform::cloud::httpStatusOfError(outcome->error()), c.status) << c.what;
        }
    }
    // The last request logged is the one for the missing file, so a 404 leads to no further
    // request of another kind.
    EXPECT_EQ(simulator.server().requests().back().query, "alt=media");

    // An answer without the redirection.
    simulator.server().queueAnswers("/drive/v3/files/" + stored, { reply(200, "{}", "application/json") });
    std::optional<platform::Result<platform::URL>> plain;
    auto ticket = service->downloadAddress(stored, [&](const platform::Result<platform::URL>& answer) { plain.emplace(answer); });
    ASSERT_TRUE(wait(plain));
    ASSERT_FALSE(*plain);
    // A status of 200 is not enough for success here: without a redirection there is no address to
    // hand over.
    EXPECT_TRUE(plain->error().is(kDriveServiceErrorDomain, kDriveServiceNoRedirectionError));

    // Fetches: the stored bytes, the export as PDF, failures that leave no file.
    const std::string into = container.path() + "/fetched";
    // A Status is true when it holds an error, the reverse of a Result. EXPECT_FALSE(fetch(...))
    // therefore means the fetch succeeded.
    auto fetch = [&](const platform::URL& address) {
        std::optional<platform::Status> outcome;
        auto running = service->fetchToFile(address, into, [&](const platform::Status& status) { outcome.emplace(status); });
        EXPECT_TRUE(wait(outcome));
        return outcome.value_or(platform::Status(platform::Error("test", -1)));
    };
    auto stored303 = platform::URL::parse(simulator.baseURL() + "/content/" + stored);
    EXPECT_FALSE(fetch(*stored303));
    EXPECT_EQ(readFile(into), "%PDF-1.4 stored bytes");
    // Every fetch writes to the same path. Removing the file makes sure that what is read next
    // came from the next fetch, and that the fileExists checks further down do not find an old
    // one.
    ASSERT_TRUE(platform::FileManager::removeItem(into).ok());
    auto exported = service->exportAddress(document, kDriveExportMIMEType);
    ASSERT_TRUE(exported);
    EXPECT_EQ(exported->absoluteString(), simulator.baseURL() + "/drive/v3/files/" + document + "/export?mimeType=application/pdf");
    EXPECT_FALSE(fetch(*exported));
    EXPECT_EQ(readFile(into), DriveSimulator::exportedPDF("Plan"));
    ASSERT_TRUE(platform::FileManager::removeItem(into).ok());
    // 300 is the lowest status that counts as a failure, so it tests the boundary itself. Each
    // round queues one answer, which the fetch uses up.
    for (int status : { 300, 404, 500 }) {
        simulator.server().queueAnswers("/content/" + stored, { reply(status, "<html>no</html>", "text/html") });
        auto failed = fetch(*stored303);
        ASSERT_TRUE(failed) << status;
        EXPECT_EQ(platform::cloud::httpStatusOfError(failed.error()), std::optional<int>(status));
        EXPECT_FALSE(platform::FileManager::fileExists(into)) << status;
    }
}

TEST_F(DriveServiceTest, Uploads)
{
    const std::string document = container.path() + "/Letter.pdf";
    {
        // The inner block closes the stream, so the bytes are flushed to disk before createFile
        // opens the document.
        std::ofstream out(document, std::ios::binary);
        out << "%PDF-1.4 letter";
    }
    std::optional<platform::Result<DriveFile>> outcome;
    auto ticket = service->createFile("Letter.pdf", document, "application/pdf", [&](const platform::Result<DriveFile>& answer) { outcome.emplace(answer); });
    ASSERT_TRUE(wait(outcome));
    ASSERT_TRUE(*outcome) << outcome->error();
    auto uploads = simulator.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].name, "Letter.pdf");
    EXPECT_EQ(uploads[0].mimeType, "application/pdf");
    // createFile takes no parent, so the new entry has to land at the top of the Drive.
    EXPECT_EQ(uploads[0].parent, "root");
    EXPECT_EQ(uploads[0].content, "%PDF-1.4 letter");
    EXPECT_EQ((*outcome)->identifier, uploads[0].id);

    // A document that will not open as a file fails at once; nothing is asked.
    const auto asked = simulator.server().requests().size();
    // The second path is a directory: it exists, but it must be refused just like the missing
    // file.
    for (const std::string& path : { container.path() + "/missing.pdf", container.path() }) {
        std::optional<platform::Result<DriveFile>> unreadable;
        auto none = service->createFile("Gone.pdf", path, "application/pdf", [&](const platform::Result<DriveFile>& answer) { unreadable.emplace(answer); });
        // There is no wait here on purpose: the completion has to have run before createFile
        // returns.
        ASSERT_TRUE(unreadable) << path;
        ASSERT_FALSE(*unreadable) << path;
        EXPECT_TRUE(unreadable->error().is(kDriveServiceErrorDomain, kDriveServiceUnreadableFileError)) << path;
    }
    EXPECT_EQ(simulator.server().requests().size(), asked);
}

TEST_F(DriveServiceTest, CancelledTicketsNeverComplete)
{
    testsupport::PrinterSimulator::Fault stall;
    // The delay holds the answer back long enough for the ticket to be cancelled while its request
    // is still open.
    stall.delaySeconds = 30;
    simulator.server().setFault("/drive/v3/files", stall);
    bool completed = false;
    // The service is called directly because the list() helper would wait for a completion that
    // must not come.
    auto ticket = service->listFiles({ 1000, childrenQuery(folder), listFields(kDriveFileFields) },
        [&](const platform::Result<DriveFileList>&) { completed = true; });
    // The request goes out as the run loop turns.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return simulator.server().requestCount("/drive/v3/files") > 0; }, 60));
    // The server has already received the request at this point, so this cancels work under way,
    // not work still waiting to start.
    ticket->cancel();
    EXPECT_TRUE(ticket->isCancelled());
    // The connection goes; the completion still does not come.
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        auto log = simulator.server().requests();
        return !log.empty() && log.back().abandoned;
    }, 60));
    bool settled = false;
    // Gives the main run loop a further turn after the connection has gone, so that a completion
    // arriving late would show up before the final check.
    platform::RunLoop::main()->perform([&] { settled = true; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return settled; }));
    EXPECT_FALSE(completed);
}

TEST_F(DriveServiceTest, DamagedListAnswers)
{
    struct Case {
        const char* what;
        std::vector<testsupport::PrinterSimulator::ScriptedAnswer> answers;
    };
    // In the first case the page fetched with token o1 names o1 again. Following it would ask for
    // the same page without end, so the listing has to fail. The third case is valid JSON with a
    // string where the array of files belongs.
    const Case cases[] = {
        { "a page token given twice", { reply(200, R"({"nextPageToken":"o1","files":[]})", "application/json"), reply(200, R"({"nextPageToken":"o1","files":[]})", "application/json") } },
        { "no JSON", { reply(200, "<html></html>", "text/html") } },
        { "files of the wrong type", { reply(200, R"({"files":"none"})", "application/json") } },
        { "a server failure", { reply(503, R"({"error":{"code":503}})", "application/json") } },
    };
    for (const auto& c : cases) {
        simulator.server().queueAnswers("/drive/v3/files", c.answers);
        auto answer = list(childrenQuery(folder));
        EXPECT_FALSE(answer) << c.what;
        // Drops answers the listing did not use, which would otherwise be given to the next case.
        simulator.server().clearScriptedAnswers("/drive/v3/files");
    }
}

} // namespace drive_service_test
