/*
 * Drives CloudRequests end to end against simulated HTTP servers and checks what its completions
 * deliver. The fixture starts one service, whose "/answer" route returns whatever reply a test has
 * put in m_next and records the request in m_seen. A test therefore sets the reply or a fault
 * first, sends, turns the run loop until the completion has stored an outcome, and only then
 * compares. The cases cover reading and refusing answers, transport failures and cancelling,
 * downloads, uploads, and what happens to the authorization header across a redirection.
 */
#include "platform/cloud/CloudRequests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/cloud/CloudError.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "tests/support/cloud/BearerAuthorizer.h"
#include "tests/support/cloud/CloudServiceSimulator.h"

namespace cloud_requests_test {

using namespace platform;
using namespace platform::cloud;
using testsupport::PrinterSimulator;
using testsupport::cloud::CloudServiceSimulator;
using testsupport::cloud::Reply;
using testsupport::cloud::Request;


// Shared ground of the tests: a running service, the next reply, the requests seen, and helpers
// that turn the completion-based calls into blocking ones.
class CloudRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_service.start());
        // Comes after start(), and before any request, since the requests go to this service over
        // HTTPS with its own certificate.
        URLSession::setAdditionalTrustedCertificatesForTesting(m_service.certificatePEM());
        // The handler reads m_next when a request arrives, not when the route is added, so a test
        // can change the answer between requests without touching the route.
        m_service.addOpenRoute("", "/answer", [this](const Request& request) {
            m_seen.push_back(request);
            return m_next;
        });
    }
    // The certificates are a static setting of URLSession, so they would otherwise carry over into
    // tests that run later in the same process.
    void TearDown() override { URLSession::setAdditionalTrustedCertificatesForTesting({}); }

    URLRequest request(const std::string& path, double timeout = 60) const
    {
        return URLRequest(URL::parse(m_service.baseURL() + path), URLRequestCachePolicy::UseProtocolCachePolicy, timeout);
    }

    // Sends one request and waits for its completion, which can only come while this thread's run
    // loop turns. A wait of 60 seconds without an outcome gives an error of domain "test", which
    // none of the domain checks in these tests accepts.
    Result<Value> sendJSON(CloudRequests& requests, URLRequest request, CloudRequestOptions options = {})
    {
        std::optional<Result<Value>> outcome;
        requests.sendJSON(std::move(request), [&](const Result<Value>& answer, const std::shared_ptr<HTTPURLResponse>&) { outcome = answer; },
            options);
        if (!platform::testing::spinUntil([&] { return outcome.has_value(); }, 60))
            return Error("test", 1);
        return *outcome;
    }

    // The same wait for a download to the "/answer" route. A Status is true when it holds an
    // error, so a timeout also reads as a failure here.
    Status download(CloudRequests& requests, const std::string& destination)
    {
        std::optional<Status> outcome;
        requests.download(request("/answer"), destination, [&](const Status& status, const std::shared_ptr<HTTPURLResponse>&) { outcome = status; });
        if (!platform::testing::spinUntil([&] { return outcome.has_value(); }, 60))
            return Status(Error("test", 1));
        return *outcome;
    }

    CloudServiceSimulator m_service;
    Reply m_next;
    // Requests in order of arrival. It grows through a whole test unless cleared, so tests that
    // look at an index or at the last entry clear it for each case.
    std::vector<Request> m_seen;
};

TEST_F(CloudRequestsTest, AnswersAreReadOrRefusedInOneErrorShape)
{
    CloudRequests requests("Example", std::make_shared<testsupport::cloud::BearerAuthorizer>("fixed"));
    // A thousand arrays inside one another with all brackets closed: the syntax is right, so only
    // the depth can have it refused.
    const std::string deep = std::string(1000, '[') + std::string(1000, ']');
    // Inside brackets this makes 2002 bytes of valid JSON, an empty array, against the bound of
    // 1000 set below. Only the length can fail that case.
    const std::string large(2000, ' ');
    struct Case {
        const char* name;
        Reply reply;
        CloudRequestOptions options;
        // Expected: a value (as JSON text), else the error's domain and code.
        std::optional<std::string> value;
        // Looked at only when no value is expected.
        std::int64_t code { 0 };
        // Left empty for answers of status 200 whose body is refused: those errors must carry no
        // HTTP status at all.
        std::optional<int> status {};
        std::string bodyEntry {}; // an entry of the service's error body
    };
    CloudRequestOptions fragments;
    fragments.allowFragments = true;
    CloudRequestOptions small;
    small.maximumAnswerBytes = 1000;
    const std::vector<Case> cases {
        { "object", CloudServiceSimulator::jsonReply(200, R"({"entries":[1,2]})"), {}, R"({"entries":[1,2]})" },
        { "array", CloudServiceSimulator::jsonReply(200, "[true,null]"), {}, "[true,null]" },
        { "empty 204", CloudServiceSimulator::jsonReply(204, ""), {}, "null" },
        { "not JSON", CloudServiceSimulator::jsonReply(200, "<html>maintenance</html>"), {}, std::nullopt, kCloudServiceErrorBadAnswer },
        { "fragment refused", CloudServiceSimulator::jsonReply(200, "\"text\""), {}, std::nullopt, kCloudServiceErrorBadAnswer },
        { "fragment allowed", CloudServiceSimulator::jsonReply(200, "\"text\""), fragments, "\"text\"" },
        { "deep nesting", CloudServiceSimulator::jsonReply(200, deep), {}, std::nullopt, kCloudServiceErrorBadAnswer },
        { "huge number", CloudServiceSimulator::jsonReply(200, "[1e999]"), {}, std::nullopt, kCloudServiceErrorBadAnswer },
        { "bad UTF-8", CloudServiceSimulator::jsonReply(200, "[\"\xc3\x28\"]"), {}, std::nullopt, kCloudServiceErrorBadAnswer },
        { "past the bound", CloudServiceSimulator::jsonReply(200, "[" + large + "]"), small, std::nullopt, kCloudServiceErrorAnswerTooLarge },
        { "error with JSON body", CloudServiceSimulator::jsonReply(409, R"({"code":"item_name_in_use"})"), {}, std::nullopt,
            kCloudServiceErrorHTTPStatus, 409, "code" },
        { "error with text body", CloudServiceSimulator::htmlReply(503, "busy"), {}, std::nullopt, kCloudServiceErrorHTTPStatus, 503 },
        { "redirect not followed to JSON", [] {
             // 304 is not below 300, so even with an empty body it is a status error, unlike the
             // empty 204 above, which reads as null.
             Reply r = CloudServiceSimulator::jsonReply(304, "");
             return r;
         }(),
            {}, std::nullopt, kCloudServiceErrorHTTPStatus, 304 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_next = c.reply;
        auto answer = sendJSON(requests, request("/answer"), c.options);
        // Both sides are compared as parsed values, so spacing in the text does not matter.
        // Fragments are allowed when parsing the expected text because "null" and a bare string
        // are among the expected values.
        if (c.value) {
            ASSERT_TRUE(answer.ok()) << answer.error();
            auto expected = JSON::parse(*c.value, { .allowFragments = true });
            ASSERT_TRUE(expected.ok());
            EXPECT_EQ(*answer, *expected);
            continue;
        }
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().domain(), kCloudServiceErrorDomain);
        EXPECT_EQ(answer.error().code(), c.code) << answer.error();
        // Compares two optionals, so a status that appears where none is expected fails as well.
        EXPECT_EQ(httpStatusOfError(answer.error()), c.status);
        if (c.status)
            EXPECT_EQ(answer.error().userInfo()[kCloudErrorServiceKey].stringValue(), "Example");
        if (!c.bodyEntry.empty())
            EXPECT_TRUE(serviceBodyOfError(answer.error())[c.bodyEntry].isString());
    }
    // Every request carried the authorizer's token.
    ASSERT_EQ(m_seen.size(), cases.size());
    // Together with the size check before it, this shows one signed request for each case: 13
    // cases, 13 requests, none of them sent twice.
    for (const auto& seen : m_seen)
        EXPECT_EQ(seen.headers.at("authorization"), "Bearer fixed");
}

TEST_F(CloudRequestsTest, TransportFailuresStayTheURLSystemsErrors)
{
    // Without an authorizer nothing is signed and nothing is refreshed, so an error seen here
    // comes from the transport alone.
    CloudRequests requests("Example", nullptr);
    m_next = CloudServiceSimulator::jsonReply(200, R"({"a":1})");
    struct Case {
        const char* name;
        PrinterSimulator::Fault fault;
        double timeout;
        std::int64_t code;
    };
    // The answer is held back 5 seconds while its case allows the request 1, so the timeout comes
    // first. The other two cases keep 60 seconds and must fail through the lost connection
    // instead.
    PrinterSimulator::Fault stall;
    stall.delaySeconds = 5;
    stall.count = 1;
    PrinterSimulator::Fault cut;
    cut.body = PrinterSimulator::BodyFault::Truncated;
    cut.count = 1;
    PrinterSimulator::Fault dropped;
    dropped.body = PrinterSimulator::BodyFault::DropConnection;
    dropped.count = 1;
    for (const Case& c : { Case { "stall", stall, 1, kURLErrorTimedOut }, Case { "cut body", cut, 60, kURLErrorNetworkConnectionLost },
             Case { "dropped", dropped, 60, kURLErrorNetworkConnectionLost } }) {
        SCOPED_TRACE(c.name);
        m_service.server().setFault("/answer", c.fault);
        auto answer = sendJSON(requests, request("/answer", c.timeout));
        ASSERT_FALSE(answer.ok());
        EXPECT_EQ(answer.error().domain(), kURLErrorDomain) << answer.error();
        EXPECT_EQ(answer.error().code(), c.code) << answer.error();
        // Keeps a fault from one case from reaching the next one's request.
        m_service.server().clearFaults();
    }
    // Cancelled by the caller.
    m_service.server().setFault("/answer", stall);
    std::optional<Result<Value>> outcome;
    // This request has the default timeout of 60 seconds and a stalled answer, so neither a
    // timeout nor a reply should get in before the cancel that follows at once.
    auto task = requests.sendJSON(request("/answer"), [&](const Result<Value>& answer, const std::shared_ptr<HTTPURLResponse>&) { outcome = answer; });
    task->cancel();
    // Waits rather than reading the outcome straight after cancel(), so the test does not depend
    // on whether the completion runs inside that call or later from the run loop.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return outcome.has_value(); }, 60));
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().code(), kURLErrorCancelled);
    EXPECT_TRUE(task->isFinished());
}

TEST_F(CloudRequestsTest, ADownloadAnswered300OrMoreNeverBecomesTheFile)
{
    CloudRequests requests("Example", nullptr);
    platform::testing::TemporaryFolder folder;
    const std::string destination = folder.file("report.pdf");
    const std::string content(300000, 'x');
    // Gives no value when the file cannot be opened, which keeps a missing file apart from an
    // empty one.
    auto contents = [&]() -> std::optional<std::string> {
        std::ifstream file(destination, std::ios::binary);
        if (!file)
            return std::nullopt;
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    struct Case {
        const char* name;
        int status;
        bool cut;
        bool ok;
    };
    // 300 is the lowest status that must fail. The cut case has status 200 but loses part of its
    // body, so a good status alone must not move the file into place.
    for (const Case& c : { Case { "ok", 200, false, true }, Case { "not found", 404, false, false }, Case { "moved", 300, false, false },
             Case { "server error", 500, false, false }, Case { "cut short", 200, true, false } }) {
        SCOPED_TRACE(c.name);
        // What was there before stays unless the download succeeds.
        {
            // The stream is a temporary, closed at the end of the statement, so the text is
            // written out before the download starts. It is rewritten for each case because the
            // successful one replaces it.
            std::ofstream(destination, std::ios::binary) << "before";
        }
        m_next.status = c.status;
        m_next.contentType = "application/pdf";
        m_next.body = c.status < 300 ? content : std::string("{\"error\":\"not_found\"}");
        if (c.cut) {
            PrinterSimulator::Fault cut;
            cut.body = PrinterSimulator::BodyFault::Truncated;
            cut.count = 1;
            m_service.server().setFault("/answer", cut);
        }
        // Holds the latest count reported; after a success it must have reached all 300000 bytes.
        std::int64_t progressed = 0;
        std::optional<Status> outcome;
        requests.download(request("/answer"), destination,
            [&](const Status& status, const std::shared_ptr<HTTPURLResponse>&) { outcome = status; },
            [&](std::int64_t done, std::int64_t) { progressed = done; });
        ASSERT_TRUE(platform::testing::spinUntil([&] { return outcome.has_value(); }, 60));
        EXPECT_EQ(outcome->ok(), c.ok) << (outcome->ok() ? std::string() : outcome->error().localizedDescription());
        if (c.ok) {
            EXPECT_EQ(contents(), content);
            EXPECT_EQ(progressed, static_cast<std::int64_t>(content.size()));
        } else {
            EXPECT_EQ(contents(), "before");
            // The cut download had status 200, so there is no status error to look for in it.
            if (!c.cut)
                EXPECT_EQ(httpStatusOfError(outcome->error()), c.status);
        }
        // No partial file is left beside it.
        std::size_t files = 0;
        // The destination is the one entry expected; a temporary file left over would make it two.
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 1u);
        m_service.server().clearFaults();
    }
    // A destination that cannot be written fails the download.
    m_next.status = 200;
    m_next.body = content;
    // The folder "missing" is never made, and the reply is a good one, so the failure can only
    // come from writing. The check after this passes when the Status holds an error.
    auto missingFolder = download(requests, folder.file("missing/report.pdf"));
    ASSERT_TRUE(missingFolder);
    EXPECT_TRUE(isCloudError(missingFolder.error(), kCloudServiceErrorCannotWriteFile));
}

TEST_F(CloudRequestsTest, UploadsSendTheBodyAndReadTheAnswer)
{
    CloudRequests requests("Example", nullptr);
    platform::testing::TemporaryFolder folder;
    const std::string source = folder.file("photo.jpg");
    const std::string bytes(200000, 'p');
    {
        std::ofstream(source, std::ios::binary) << bytes;
    }
    // 201 is below 300, so it counts as success and its body is read as JSON.
    m_next = CloudServiceSimulator::jsonReply(201, R"({"id":"f1"})");
    for (const bool fromFile : { true, false }) {
        SCOPED_TRACE(fromFile ? "file" : "bytes");
        // Makes m_seen[0] the request of this round, and the count of 1 proof that the body was
        // sent once.
        m_seen.clear();
        URLRequest upload = request("/answer");
        upload.setHTTPMethod("POST");
        std::optional<Result<Value>> outcome;
        std::int64_t sent = 0;
        auto done = [&](const Result<Value>& answer, const std::shared_ptr<HTTPURLResponse>&) { outcome = answer; };
        // The first argument is the number of bytes moved so far and the second the whole, so sent
        // ends at 200000 when the upload has reported everything.
        auto progress = [&](std::int64_t total, std::int64_t) { sent = total; };
        if (fromFile)
            requests.uploadFile(upload, source, done, progress);
        else
            requests.uploadData(upload, Data(bytes.begin(), bytes.end()), done, progress);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return outcome.has_value(); }, 60));
        ASSERT_TRUE(outcome->ok()) << outcome->error();
        // The first star opens the optional, the second the Result inside it.
        EXPECT_EQ((**outcome)["id"].stringValue(), "f1");
        ASSERT_EQ(m_seen.size(), 1u);
        EXPECT_EQ(m_seen[0].body, bytes);
        EXPECT_EQ(sent, static_cast<std::int64_t>(bytes.size()));
    }
}

TEST_F(CloudRequestsTest, RedirectionsElsewhereLeaveTheCredentialsBehind)
{
    // Two more servers, each on a host address different from the service's, so a redirection to
    // them leaves the original server. The second one is reached over plain HTTP.
    PrinterSimulator other({ "", "127.0.0.62", 0, true });
    PrinterSimulator plain({ "", "127.0.0.63", 0, false });
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(plain.start());
    // Both certificates go into one text, because a followed redirection talks to the service
    // first and then to the other server.
    URLSession::setAdditionalTrustedCertificatesForTesting(m_service.certificatePEM() + other.certificatePEM());
    PrinterSimulator::ScriptedAnswer file;
    file.status = 200;
    file.contentType = "application/json";
    file.body = "[1]";
    CloudRequests requests("Example", std::make_shared<testsupport::cloud::BearerAuthorizer>("fixed"));
    auto redirectTo = [](const std::string& location) {
        Reply r = CloudServiceSimulator::jsonReply(303, "");
        r.headers.emplace_back("Location", location);
        return r;
    };
    struct Case {
        const char* name;
        std::string location;
        bool followed;
        // Whether the request that reaches the new location still carries the token; checked only
        // when the redirection is followed.
        bool authorized;
    };
    const std::vector<Case> cases {
        { "same server", m_service.baseURL() + "/content", true, true },
        { "another server", other.baseURL() + "/content", true, false },
        { "down to plain HTTP", plain.baseURL() + "/content", false, false },
    };
    // Records into m_seen like "/answer" does, so a redirection within the service leaves two
    // entries there, "/answer" and then "/content".
    m_service.addOpenRoute("GET", "/content", [&](const Request& request) {
        m_seen.push_back(request);
        return file;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three logs start empty in each round, so a request from an earlier case cannot be
        // taken for the redirected one.
        m_seen.clear();
        other.resetLog();
        plain.resetLog();
        other.queueAnswers("/content", { file });
        plain.queueAnswers("/content", { file });
        m_next = redirectTo(c.location);
        auto answer = sendJSON(requests, request("/answer"));
        EXPECT_EQ(answer.ok(), c.followed);
        // A redirection that is refused leaves the 303 itself as the answer, which fails as a
        // status of 300 or more. The zero count shows that the plain server got no request, signed
        // or not.
        if (!c.followed) {
            EXPECT_EQ(httpStatusOfError(answer.error()), 303);
            EXPECT_EQ(plain.requestCount(), 0u);
            continue;
        }
        // Puts the redirected request last in both followed cases: on the same server m_seen
        // already ends with "/content", and for another server its log is appended after the
        // "/answer" entry.
        std::vector<Request> arrived = m_seen;
        for (const auto& request : other.requests())
            arrived.push_back(request);
        ASSERT_FALSE(arrived.empty());
        const auto& last = arrived.back();
        EXPECT_EQ(last.path, "/content");
        EXPECT_EQ(last.headers.count("authorization") == 1, c.authorized);
    }
}

} // namespace cloud_requests_test
