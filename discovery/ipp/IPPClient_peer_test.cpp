// The IPP client against CUPS's ippeveprinter on a loopback port, compared
// with what ipptool reads from the same printer. ippeveprinter needs a
// DNS-SD daemon: the test runs next to the private one of tests/support.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <optional>
#include <thread>
#include <set>
#include <sstream>
#include <string_view>

#include <gtest/gtest.h>

#include "discovery/ipp/IPPMessageStream.h"
#include "discovery/ipp/IPPRequest.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ServiceDiscoveryFixture.h"
#include "tests/support/WebServers.h"


namespace {

// An attribute line of ipptool's verbose output: blanks, then
// "name (syntax) = value".
struct IpptoolAttribute {
    std::string name, syntax, value;
};

// Splits one line of ipptool's output by position and gives nullopt unless the whole shape fits.
// For example "        printer-location (textWithoutLanguage) = Second floor" yields name
// "printer-location", syntax "textWithoutLanguage" and value "Second floor". Names may hold
// lower-case letters, digits and hyphens, so headings in capitals drop out.
std::optional<IpptoolAttribute> ipptoolAttribute(std::string_view line)
{
    std::size_t name = 0;
    // The cast matters: std::isspace is undefined for a negative char, which a UTF-8 byte can be.
    while (name < line.size() && std::isspace(static_cast<unsigned char>(line[name])))
        ++name;
    auto nameEnd = name;
    while (nameEnd < line.size() && ((line[nameEnd] >= 'a' && line[nameEnd] <= 'z') || std::isdigit(static_cast<unsigned char>(line[nameEnd])) || line[nameEnd] == '-'))
        ++nameEnd;
    // name == 0 means the line has no indentation (or is empty), so it cannot be an attribute
    // line.
    if (name == 0 || nameEnd == name || line.substr(nameEnd, 2) != " (")
        return std::nullopt;
    const auto syntax = nameEnd + 2;
    const auto close = line.find(')', syntax);
    // The npos test has to come first, because substr throws when its start lies past the end of
    // the line. An empty syntax "()" is refused as well.
    if (close == std::string_view::npos || close == syntax || line.substr(close, 4) != ") = ")
        return std::nullopt;
    auto value = line.substr(close + 4);
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return std::nullopt;
    return IpptoolAttribute { std::string(line.substr(name, nameEnd - name)), std::string(line.substr(syntax, close - syntax)), std::string(value) };
}

// What one exchange produced. response and error can both be set: a printer that refuses an
// operation still sends a decodable IPP answer.
struct Answer {
    std::shared_ptr<IPPResponse> response;
    std::optional<platform::Error> error;
    // Tells a callback that ran from a wait that reached its time limit.
    bool arrived = false;
};

// Makes the asynchronous client look synchronous by running this thread's run loop until the
// callback has fired or `seconds` have passed.
Answer send(const std::shared_ptr<IPPRequest>& request, const std::string& target, double seconds = 60)
{
    Answer answer;
    request->setCurrentUserName("steward");
    request->sendTo(target, [&](IPPRequest&, const std::shared_ptr<IPPResponse>& response, const std::optional<platform::Error>& error) {
        answer.response = response;
        answer.error = error;
        answer.arrived = true;
    });
    const auto limit = platform::Date::now().addingTimeInterval(seconds);
    // Short slices of 0.05 s let the loop look at `arrived` and the time limit again. Merely
    // sleeping here would keep run loop events from being delivered.
    while (!answer.arrived && platform::Date::now() < limit)
        platform::RunLoop::current()->runInMode(platform::kDefaultRunLoopMode, 0.05);
    // The callback writes to the local `answer` by reference, so after a time-out the exchange has
    // to be ended before this function returns.
    request->cancel();
    return answer;
}

// Supplies the document that follows the IPP message in a print request. Each call opens a new
// stream over the same bytes, so a body that has to be sent again starts from its first byte.
struct Document : IPPRequestDelegate {
    std::shared_ptr<platform::InputStream> dataStreamForRequest(IPPRequest&) override
    {
        const std::string pdf = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
        return platform::InputStream::withData(platform::Data(pdf.begin(), pdf.end()));
    }
};

class IPPPeerTest : public ::testing::Test {
protected:
    // Starts a printer of its own for each test, so jobs of one test do not show up in another.
    // The tests need `port` and `target`, which are set only when nothing was skipped and no
    // assertion failed.
    void SetUp() override
    {
        if (auto reason = testsupport::serviceDiscoveryUnavailableReason())
            GTEST_SKIP() << *reason;
        port = testsupport::freeLoopbackPort();
        // The tests rely on these values: "VQ" and "Rowlite Pro T77dn" come back joined as
        // printer-make-and-model, "Second floor" as printer-location, and the -f list decides
        // which document formats are accepted.
        ASSERT_TRUE(printer.start({ "ippeveprinter", "-p", std::to_string(port), "-n", "localhost", "-M", "VQ", "-m",
                                      "Rowlite Pro T77dn", "-l", "Second floor", "-f", "application/pdf,image/urf",
                                      "-d", dir.path(), "-k", "VQ Rowlite" },
            dir.file("printer.log")));
        // The process has started but may not listen yet; requests sent before the port answers
        // would be refused. The log is printed on failure because the directory goes away with the
        // fixture.
        ASSERT_TRUE(printer.waitForPort(port, 60)) << testsupport::readFile(dir.file("printer.log"));
        target = "ipp://localhost:" + std::to_string(port) + "/ipp/print";
    }

    // Declared before `printer` and therefore destroyed after it, so the directory given as the
    // printer's spool outlives the ChildProcess object.
    testsupport::TemporaryDirectory dir { "ippeve" };
    testsupport::ChildProcess printer;
    int port = 0;
    std::string target;
};

} // namespace

TEST_F(IPPPeerTest, GetPrinterAttributesMatchesIpptool)
{
    auto request = IPPRequest::printerAttributesRequest(target);
    // media-col-database has to be named explicitly, since "all" does not bring it. Without it the
    // comparison of name counts at the end would not match ipptool's.
    request->setRequestedAttributes({ "all", "media-col-database" }); // as ipptool's test asks
    auto answer = send(request, target);
    ASSERT_TRUE(answer.arrived);
    ASSERT_TRUE(answer.response) << (answer.error ? answer.error->localizedDescription() : "");
    EXPECT_FALSE(answer.error);
    EXPECT_TRUE(answer.response->successfulOk());
    EXPECT_EQ(answer.response->requestId(), 1);
    auto attributes = answer.response->printerAttributes();
    ASSERT_TRUE(attributes);
    EXPECT_EQ((*attributes)["printer-make-and-model"], platform::Value("VQ Rowlite Pro T77dn"));
    EXPECT_EQ((*attributes)["printer-location"], platform::Value("Second floor"));
    // 3 is the IPP enum value for an idle printer.
    EXPECT_EQ(answer.response->printerState(), platform::Value(3));
    EXPECT_TRUE(answer.response->isAcceptingJobs());

    // ipptool reads the same attribute names, and the same values for the
    // single-valued texts, keywords and numbers.
    const std::string log = dir.file("ipptool.txt");
    ASSERT_EQ(testsupport::runCommand({ "ipptool", "-tv", target, "get-printer-attributes.test" }, log), 0);
    std::istringstream lines(testsupport::readFile(log));
    std::set<std::string> theirs;
    std::string line;
    int compared = 0;
    bool received = false;
    while (std::getline(lines, line)) {
        // The verbose output lists the attributes sent as well as those received. Skipping
        // everything before "RECEIVED:" keeps names that occur only in the request out of
        // `theirs`.
        received = received || line.find("RECEIVED:") != std::string::npos;
        if (!received)
            continue;
        auto attribute = ipptoolAttribute(line);
        if (!attribute)
            continue;
        const auto& [name, syntax, value] = *attribute;
        // A set, because a name may turn up more than once while the comparison is about distinct
        // names.
        theirs.insert(name);
        auto ours = answer.response->attributeForKey(name);
        ASSERT_TRUE(ours) << name;
        // The printer is read twice, moments apart, so a value such as printer-up-time may differ.
        // The match is on the substring "time", which also exempts constant values with such a
        // name; their presence is still checked.
        const bool changesOverTime = name.find("time") != std::string::npos;
        // Enums are left out because ipptool prints their keyword where the client holds the
        // number, for example "idle" against 3. Values the client holds as arrays are skipped too,
        // as ipptool writes them all on one line.
        if (!changesOverTime && (syntax == "keyword" || syntax == "integer" || syntax == "textWithoutLanguage" || syntax == "nameWithoutLanguage"
                || syntax == "uri" || syntax == "mimeMediaType")
            && !ours->value()->arrayValue()) {
            EXPECT_EQ(ours->value()->stringValue(), value) << name;
            ++compared;
        }
    }
    // Keeps the test from passing emptily: if no line were parsed, the loop above would compare
    // nothing and still succeed.
    EXPECT_GT(compared, 20);
    std::set<std::string> ourNames;
    for (const auto& group : answer.response->groups())
        for (const auto& attribute : group->attributes())
            ourNames.insert(*attribute->name());
    // Every name of theirs being in ours, together with equal sizes below, makes the two sets
    // equal. The loop comes first so that a missing name is printed.
    for (const auto& name : theirs)
        EXPECT_TRUE(ourNames.contains(name)) << name;
    EXPECT_EQ(ourNames.size(), theirs.size());
}

// Walks jobs through create, cancel, print, list and validate against one printer. Later steps use
// the job URIs returned by earlier ones, hence the ASSERTs before each optional is dereferenced.
TEST_F(IPPPeerTest, JobsThroughTheClient)
{
    // A job created without documents waits, and can be cancelled.
    auto created = send(IPPRequest::jobCreateRequest(target), target);
    ASSERT_TRUE(created.response);
    EXPECT_FALSE(created.error) << created.response->description();
    ASSERT_TRUE(created.response->jobURI());
    auto cancelled = send(IPPRequest::jobCancelRequest(*created.response->jobURI()), target);
    ASSERT_TRUE(cancelled.response);
    EXPECT_FALSE(cancelled.error) << cancelled.response->description();
    auto afterCancel = send(IPPRequest::jobAttributesRequest(*created.response->jobURI()), target);
    ASSERT_TRUE(afterCancel.response);
    EXPECT_EQ(afterCancel.response->jobState(), platform::Value(7)); // canceled

    auto document = std::make_shared<Document>();
    auto print = IPPRequest::jobPrintRequest(target);
    print->setDelegate(document);
    // One of the two formats the fixture passes with -f; the validation further down uses a type
    // outside that list to be refused.
    print->addOperationValue(IPPValue::MIMEMediaType("application/pdf"), "document-format");
    print->addOperationValue(IPPValue::nameWithoutLanguage("steward test"), "job-name");
    auto printed = send(print, target);
    ASSERT_TRUE(printed.response) << (printed.error ? printed.error->localizedDescription() : "");
    EXPECT_FALSE(printed.error);
    auto jobURI = printed.response->jobURI();
    ASSERT_TRUE(jobURI);
    EXPECT_TRUE(printed.response->jobId());

    auto attributes = send(IPPRequest::jobAttributesRequest(*jobURI), target);
    ASSERT_TRUE(attributes.response);
    // The name given as an operation attribute when printing comes back as an attribute of the
    // job, which shows that it was encoded and decoded unchanged.
    EXPECT_EQ(attributes.response->jobName(), platform::Value("steward test"));

    auto jobs = send(IPPRequest::printerJobsRequest(target), target);
    ASSERT_TRUE(jobs.response);
    EXPECT_TRUE(jobs.response->successfulOk());

    auto validate = IPPRequest::validateJobRequest(target);
    validate->addOperationValue(IPPValue::MIMEMediaType("application/x-unknown"), "document-format");
    auto refused = send(validate, target);
    ASSERT_TRUE(refused.response);
    // The refusal travels inside a decoded IPP answer, so the handler reports the response and an
    // error together, and the error's code is the response's own status.
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->domain(), "IPPErrorDomain");
    EXPECT_EQ(refused.error->code(), refused.response->statusCode());
    EXPECT_TRUE(refused.response->clientError());

    // An operation the printer does not offer is answered with an error status.
    auto unsupported = send(IPPRequest::serverAvailablePrintersRequest(), target);
    ASSERT_TRUE(unsupported.error);
    EXPECT_EQ(unsupported.error->domain(), "IPPErrorDomain");
}

TEST_F(IPPPeerTest, TransportFailures)
{
    // Nothing is expected to listen on a port that was just found free, so the connection fails
    // before any HTTP answer exists.
    const std::string nobody = "ipp://127.0.0.1:" + std::to_string(testsupport::freeLoopbackPort()) + "/ipp/print";
    auto refused = send(IPPRequest::printerAttributesRequest(nobody), nobody);
    ASSERT_TRUE(refused.arrived);
    EXPECT_FALSE(refused.response);
    ASSERT_TRUE(refused.error);
    // The code for transport errors without a mapping of their own; the URL loading error that
    // caused it is kept as the underlying error.
    EXPECT_EQ(refused.error->code(), 0x0502);
    EXPECT_TRUE(refused.error->underlyingError());

    const std::string wrongPath = "ipp://localhost:" + std::to_string(port) + "/no/such/queue";
    auto notFound = send(IPPRequest::printerAttributesRequest(wrongPath), wrongPath);
    ASSERT_TRUE(notFound.error);
    // Only the domain is checked, so the test holds whether the printer refuses the path with an
    // HTTP status or with an IPP one.
    EXPECT_EQ(notFound.error->domain(), "IPPErrorDomain");

    // A request is sent once; after cancel it can be sent again.
    auto request = IPPRequest::printerAttributesRequest(target);
    request->sendTo(target);
    EXPECT_TRUE(request->isInProgress());
    auto handler = request->requestHandler();
    request->sendTo(target);
    // The same handler object after the second sendTo shows that no second exchange replaced the
    // running one.
    EXPECT_EQ(request->requestHandler(), handler);
    request->cancel();
    EXPECT_FALSE(request->isInProgress());
}

namespace {

// Counts challenges and answers each with default handling and no credential, so the request ends
// with the server's 401 instead of waiting for a login.
struct ChallengeWatcher : IPPRequestDelegate {
    int challenges = 0;
    bool implementsRequestDidReceiveAuthenticationChallenge() const override { return true; }
    void requestDidReceiveAuthenticationChallenge(IPPRequest&, const platform::URLAuthenticationChallenge&,
        IIPPConnectionHandlerDelegate::ChallengeCompletion completion) override
    {
        ++challenges;
        completion(platform::URLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
    }
};

} // namespace

// HTTP answers that are not IPP answers, from nginx on loopback.
TEST(IPPConnectionHandlerHTTP, StatusesRedirectionsAndChallenges)
{
    // These cases need only an HTTP server, so they do without the printer fixture and are skipped
    // where nginx cannot be started.
    testsupport::NginxServer nginx;
    if (!nginx.start())
        GTEST_SKIP() << nginx.reason();
    const std::string base = "ipp://127.0.0.1:" + std::to_string(nginx.port());

    auto redirected = send(IPPRequest::printerAttributesRequest(base + "/redirect"), base + "/redirect");
    ASSERT_TRUE(redirected.error);
    EXPECT_EQ(redirected.error->code(), 0x0502);
    ASSERT_TRUE(redirected.error->underlyingError());
    // The redirection is not followed: 302 becomes the final status, has no IPP mapping, and so
    // arrives as 0x0502 with the HTTP status underneath.
    EXPECT_TRUE(redirected.error->underlyingError()->is("IPPHTTPErrorDomain", 302));

    auto missing = send(IPPRequest::printerAttributesRequest(base + "/status/404"), base + "/status/404");
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code(), 0x0406);

    auto request = IPPRequest::printerAttributesRequest(base + "/basic/x");
    auto watcher = std::make_shared<ChallengeWatcher>();
    request->setDelegate(watcher);
    auto unauthorized = send(request, base + "/basic/x");
    ASSERT_TRUE(unauthorized.error);
    EXPECT_EQ(unauthorized.error->code(), 0x0403);
    // At least one, since how often the session asks before giving up is not what is tested.
    EXPECT_GE(watcher->challenges, 1);

    // A 200 answer whose body is not an IPP answer.
    auto notIPP = send(IPPRequest::printerAttributesRequest(base + "/files/"), base + "/files/");
    ASSERT_TRUE(notIPP.error);
    EXPECT_FALSE(notIPP.response);
}

// A server that keeps answering 426 makes the handler try encryption once,
// not for ever.
TEST(IPPConnectionHandlerHTTP, UpgradeRequiredRestartsOnceWithEncryption)
{
    // The server thread counts connections and answers each with the same 426. Every answer closes
    // its connection, so the count equals the number of attempts made by the client.
    int port = 0;
    int server = testsupport::listenOnLoopback(8, port);
    ASSERT_GE(server, 0);
    std::atomic<int> connections { 0 };
    std::atomic<bool> stop { false };
    std::thread serving([&] {
        while (!stop) {
            // Waiting at most 50 ms at a time lets the thread notice `stop`; a blocking accept()
            // would make the join below hang once the client is done.
            pollfd p { server, POLLIN, 0 };
            if (poll(&p, 1, 50) <= 0)
                continue;
            int client = accept(server, nullptr, nullptr);
            if (client < 0)
                continue;
            ++connections;
            char buffer[4096];
            (void)recv(client, buffer, sizeof buffer, 0);
            // An array rather than a pointer, so that sizeof gives the length; the 1 subtracted
            // when sending is the terminating NUL.
            const char answer[] = "HTTP/1.1 426 Upgrade Required\r\nUpgrade: TLS/1.2, HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
            (void)send(client, answer, sizeof answer - 1, MSG_NOSIGNAL);
            close(client);
        }
    });
    const std::string target = "ipp://127.0.0.1:" + std::to_string(port) + "/ipp/print";
    auto answer = send(IPPRequest::printerAttributesRequest(target), target);
    // The thread is joined before the socket it polls is closed, and before any ASSERT can return:
    // destroying a joinable std::thread ends the process.
    stop = true;
    serving.join();
    close(server);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->domain(), "IPPErrorDomain");
    // One plain attempt and one encrypted attempt to the same port. The second gets plain text in
    // place of a TLS handshake, so it ends as a transport error and no third attempt follows.
    EXPECT_EQ(connections.load(), 2);
}
