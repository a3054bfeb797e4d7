// The WebDAV operations against Apache's mod_dav on loopback (and a tiny
// responder of ours for answers Apache does not give): what goes on the
// wire (the access log, the PROPFIND body read by xmllint, the uploaded
// bytes compared with cmp), what the delegate hears and in which order
// against the assignments of "running", where the login goes and what the
// credential storage keeps.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVCredentialStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVDownloadOperation.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVListOperation.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOperationsResponder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVTestingStores.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVUpdatingMetadataOperation.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVUploadOperation.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/XPath.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLError.h"
#include "tests/support/ApacheDAVServer.h"
#include "tests/support/ChildProcess.h"

namespace webdav_operations_test {

using platform::URL;
using platform::testing::spinUntil;
using testsupport::ApacheDAVOptions;
using testsupport::ApacheDAVServer;
using webdav_operations_testing::Responder;

// Every report and every assignment of "running", in order.
class Recorder : public MPWebDAVListOperationDelegate,
                 public MPWebDAVUpdatingMetadataOperationDelegate,
                 public MPWebDAVDownloadOperationDelegate,
                 public MPWebDAVUploadOperationDelegate {
public:
    // The delegate hears an end twice, first through the base operation's method and then through
    // the method of its own kind. Both write into the one list, so a test can compare the order of
    // the pair as well as its place relative to the running assignments.
    void operationDidFinishSuccessfully(MPWebDAVOperation&) override { events.push_back("finished"); }
    // Keeps the error here and not in the kind's own failure methods, so one failure adds two
    // events but a single error. The tests rely on this when they check that errors holds exactly
    // one entry.
    void operationDidFailWithError(MPWebDAVOperation&, const platform::Error& error) override
    {
        events.push_back("failed");
        errors.push_back(error);
    }
    void listOperationDidFinishSuccessfully(MPWebDAVListOperation&) override { events.push_back("list finished"); }
    void listOperationDidFailWithError(MPWebDAVListOperation&, const platform::Error&) override { events.push_back("list failed"); }
    void updatingMetadataOperationDidFinish(MPWebDAVUpdatingMetadataOperation&) override { events.push_back("metadata finished"); }
    void updatingMetadataOperationDidFailWithError(MPWebDAVUpdatingMetadataOperation&, const platform::Error&) override
    {
        events.push_back("metadata failed");
    }
    void downloadOperationDidFinishSuccessfully(MPWebDAVDownloadOperation&) override { events.push_back("download finished"); }
    void downloadOperationDidFailWithError(MPWebDAVDownloadOperation&, const platform::Error&) override
    {
        events.push_back("download failed");
    }
    void uploadOperationDidFinishSuccessfully(MPWebDAVUploadOperation&) override { events.push_back("upload finished"); }
    void uploadOperationDidFailWithError(MPWebDAVUploadOperation&, const platform::Error&) override { events.push_back("upload failed"); }

    // Observes the operation's "running" into the same list.
    void observe(MPWebDAVOperation& operation)
    {
        (void)operation.addRunningObserver([this](MPWebDAVOperation&, bool running) {
            // The observer captures the recorder by plain pointer and its token is dropped, so it
            // stays registered. The recorder therefore has to outlive the last change of running
            // that the operation can still make.
            events.push_back(running ? "running YES" : "running NO");
            // Follows the latest assignment and does not latch. An upload cancelled after its PUT
            // goes YES, NO, YES, NO, so this becomes false, true, false and true again.
            ended = !running;
        });
    }

    // Reports and running assignments share this one list because their relative order is what the
    // tests compare. Separate lists would lose it.
    std::vector<std::string> events;
    std::vector<platform::Error> errors;
    // True while the last assignment heard was NO. It starts false, so waiting on it before the
    // start does not end at once.
    bool ended { false };
};

// A fresh container, keychain and credential storage for each test.
class Operations : public ::testing::Test {
protected:

    // Sets the operation up as the client does, starts it and waits for
    // its end (the assignment of NO and the reports that go with it).
    template <class Operation>
    std::shared_ptr<Recorder> run(const std::shared_ptr<Operation>& operation, const char* user = "user",
        const char* password = "secret")
    {
        // The delegate, the credential and the observer are in place before start(), because
        // start() can assign YES before it returns. An observer added afterwards would miss the
        // first event.
        auto recorder = std::make_shared<Recorder>();
        operation->setDelegate(std::shared_ptr<MPWebDAVOperationDelegate>(recorder));
        operation->setupCredential(std::make_shared<MPCloudStorageCredential>(user, password));
        recorder->observe(*operation);
        operation->start();
        // An EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one. After a timeout the caller still gets the recorder, and its
        // comparison shows which events arrived. For a 403 the flag turns true at the second of
        // four events, with both failure reports still to come.
        EXPECT_TRUE(spinUntil([&] { return recorder->ended; }, 60));
        // Reports that follow NO come in the same turn.
        return recorder;
    }

    static std::shared_ptr<MPWebDAVListOperation> listing(const std::string& url, const std::string& repository)
    {
        // Both strings must be valid URLs, since the parse results are dereferenced without a
        // check.
        return MPWebDAVListOperation::create(*URL::parse(url), *URL::parse(repository));
    }

    // GoogleTest builds a new fixture object for each test, which renews the stores between tests.
    // Cases looped over inside one test share them, so a loop that needs empty storage must reset
    // it itself.
    webdav_client_testing::FreshCredentialStores m_stores;
};

// A path as Apache's log writes it: bytes past ASCII as "\xhh".
std::string asLogged(const std::string& path)
{
    // The escape is written out as four visible characters. The two bytes of an accented e, c3 and
    // a9, become eight characters in the result, while ASCII, including spaces and parentheses,
    // passes unchanged.
    std::string out;
    // The loop variable has to be unsigned. With a signed char a byte such as c3 would be
    // negative, pass the test for ASCII and be copied raw.
    for (unsigned char c : path) {
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        // An escape needs five bytes, a backslash, an x, two digits and the terminator, so eight
        // are enough.
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        out += escaped;
    }
    return out;
}

std::string expectedUserAgent()
{
    // Reads the value from the bundle at run time, so a changed version string needs no change
    // here. The fallback is the dash that Apache's log puts where a request has no such header.
    auto value = platform::Bundle::mainBundle()->infoDictionary()["CFBundleGetInfoString"];
    return value.isString() ? value.stringValue() : std::string("-");
}

// ---- the base operation ------------------------------------------------------------

TEST_F(Operations, TheHostURLHasAnExplicitPortAndTheRepositorysPathWithOneSlash)
{
    // The expected host URL combines the repository's path with the scheme's port. In the first
    // case the resource's sub folder is dropped, port 80 is filled in and /dav gains its closing
    // slash. In the third the given port 9 is kept and /a becomes /a/.
    struct Case {
        const char* resource;
        const char* repository;
        const char* hostURL;
        const char* protocol;
    };
    // Nothing listens on these ports of loopback: the exchange fails, the
    // space is set up before it.
    const Case cases[] = {
        { "http://127.0.0.1/dav/sub/", "http://127.0.0.1/dav", "http://127.0.0.1:80/dav/", "http" },
        { "https://127.0.0.1/dav/x.pdf", "https://127.0.0.1/dav/", "https://127.0.0.1:443/dav/", "https" },
        { "http://127.0.0.1:9/a/b/c/", "http://127.0.0.1:9/a", "http://127.0.0.1:9/a/", "http" },
    };
    for (const Case& c : cases) {
        auto operation = listing(c.resource, c.repository);
        operation->setupCredential(std::make_shared<MPCloudStorageCredential>("user", "secret"));
        operation->start();
        // Read straight after start() without turning the run loop, so the protection space has to
        // be set up synchronously, before an answer or a connection error can arrive.
        auto space = operation->protectionSpace();
        ASSERT_TRUE(space) << c.resource;
        ASSERT_TRUE(space->hostURL()) << c.resource;
        EXPECT_EQ(space->hostURL()->absoluteString(), c.hostURL) << c.resource;
        EXPECT_EQ(space->protocol(), c.protocol) << c.resource;
        // No challenge has been received at this point, so the realm is the default, the bare host
        // without its port, and the method is Basic.
        EXPECT_EQ(space->realm(), "127.0.0.1") << c.resource;
        EXPECT_EQ(space->authenticationMethod(), "Basic") << c.resource;
        // Ends the exchange before the next case starts, so that a late connection error does not
        // arrive during another case.
        operation->cancel();
    }
}

TEST_F(Operations, TheFirstSuccessStoresTheCredentialUnderTheDefaultOrTheChallengesSpace)
{
    using Auth = ApacheDAVOptions::Authentication;
    // The realm and method are those of the space under which the login is expected to be stored.
    // Without authentication no challenge comes, so the defaults hold, the host as realm and
    // Basic. Otherwise both come from the server's challenge.
    struct Case {
        Auth auth;
        const char* realm;
        const char* method;
    };
    const Case cases[] = {
        { Auth::None, "127.0.0.1", "Basic" },
        { Auth::Basic, "Steward WebDAV", "Basic" },
        { Auth::Digest, "Steward WebDAV", "Digest" },
    };
    for (const Case& c : cases) {
        // The fixture's stores last for the whole test, so the shared storage is reset before each
        // case. Otherwise a credential kept by an earlier case could satisfy the lookup below and
        // hide that this case stored nothing.
        MPWebDAVCredentialStorage::resetSharedCredentialStorageForTesting();
        ApacheDAVOptions options;
        options.authentication = c.auth;
        ApacheDAVServer apache(options);
        ASSERT_TRUE(apache.start()) << apache.reason();
        const std::string repository = apache.url("/");
        auto operation = listing(apache.url("/"), repository);
        auto recorder = run(operation);
        // On a decoded listing the reports come before NO, so a delegate that hears of the success
        // still finds the operation running. Several of the failures tested below have the
        // opposite order.
        EXPECT_EQ(recorder->events, (std::vector<std::string> { "running YES", "finished", "list finished", "running NO" })) << c.realm;
        auto hostURL = URL::parse(apache.url("/"));
        std::shared_ptr<MPWebDAVProtectionSpace> space;
        // The lookup goes by host URL alone and hands back the space it matched through the second
        // argument. The checks on that space show under which realm, method and path the first
        // success filed the login.
        auto credential = MPWebDAVCredentialStorage::sharedCredentialStorage().credentialForHostURL(*hostURL, &space);
        ASSERT_TRUE(credential) << c.realm;
        EXPECT_EQ(credential->username(), "user") << c.realm;
        ASSERT_TRUE(space) << c.realm;
        EXPECT_EQ(space->realm(), c.realm);
        EXPECT_EQ(space->authenticationMethod(), c.method);
        EXPECT_EQ(space->path(), "/");
        EXPECT_EQ(operation->session(), nullptr) << "the session ends with the exchange";
    }
}

TEST_F(Operations, FailingAnswersMapToTheirStatusOnceAndEndTheOperation)
{
    // An empty description means that the error carries no localized text, which is checked as
    // strictly as a text that must be there. The code is the HTTP status itself, except for the
    // oversized answers, which have a code of their own.
    struct Case {
        int status;
        std::string body;
        bool endless;
        std::int64_t code;
        std::vector<std::string> events;
        std::optional<std::string> description;
    };
    // Equal to the next list in content but named for a different moment. Here the status is
    // judged after the whole body was read, there as soon as the header arrives.
    const std::vector<std::string> afterBody { "running YES", "running NO", "failed", "list failed" };
    const std::vector<std::string> atHeader { "running YES", "running NO", "failed", "list failed" };
    // When the body outgrows its bound the failure is reported while the operation still runs, and
    // NO follows. The order is thus the reverse of a refused status, and a 207 and a 200 behave
    // alike because the bound is met before the status is judged.
    const std::vector<std::string> cut { "running YES", "failed", "list failed", "running NO" };
    const Case cases[] = {
        // At the header: NO first, then the failure, without description.
        { 403, "<html>forbidden</html>", false, 403, atHeader, std::nullopt },
        // A listing wants 207 exactly.
        { 200, "<D:multistatus xmlns:D=\"DAV:\"/>", false, 200, afterBody, std::nullopt },
        { 207, "this is no XML", false, 207, { "running YES", "failed", "list failed", "running NO" }, std::nullopt },
        { 207, "<html><body>207</body></html>", false, 207, { "running YES", "failed", "list failed", "running NO" }, std::nullopt },
        // A body that never ends stops at the buffer's bound.
        { 207, "", true, kMPWebDAVErrorResponseTooLarge, cut, std::string("The server's answer is too large.") },
        { 200, "", true, kMPWebDAVErrorResponseTooLarge, cut, std::string("The server's answer is too large.") },
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.status) + (c.endless ? " endless" : " " + c.body);
        // A new responder for each case, because a responder gives the same answer to whatever it
        // is asked. It is destroyed at the end of the pass, which stops its thread and closes its
        // listener.
        Responder responder(c.status, c.body, c.endless);
        ASSERT_TRUE(responder.ok());
        auto operation = listing(responder.url("/dav/"), responder.url("/dav/"));
        auto recorder = run(operation);
        EXPECT_EQ(recorder->events, c.events) << label;
        // Exactly one error shows that the failure was reported once, although the answer can go
        // wrong at the header, in the body and again when the exchange ends.
        ASSERT_EQ(recorder->errors.size(), 1u) << label;
        EXPECT_EQ(recorder->errors[0].domain(), kMPWebDAVErrorDomain) << label;
        EXPECT_EQ(recorder->errors[0].code(), c.code) << label;
        auto description = recorder->errors[0].userInfo()[platform::Error::kLocalizedDescriptionKey];
        // A missing key and a value that is not a string both count as no description, so the
        // comparison tells an absent text from an empty one.
        EXPECT_EQ(description.isString() ? std::optional(description.stringValue()) : std::nullopt, c.description) << label;
        EXPECT_EQ(operation->session(), nullptr) << label;
        // Neither half-read nor undecodable answers may leave a result behind, so a caller can
        // take a non-null multistatus as a decoded one.
        EXPECT_EQ(operation->multistatus(), nullptr) << label;
        // The responder counts a chunk of 1 MiB once it has handed it to the socket, so the count
        // includes bytes waiting in socket buffers that the client did not read. The limit of 1
        // GiB is therefore loose and only tells a stopped client from one that reads on.
        if (c.endless)
            EXPECT_LT(responder.endlessBytesSent(), std::size_t(1) << 30) << "the client stopped reading";
        // Nothing more arrives later.
        const auto events = recorder->events;
        // The condition is never true, so this simply turns the run loop for the given time. A
        // callback still queued after the end would run here and add a second report to the list.
        spinUntil([] { return false; }, 0.3);
        EXPECT_EQ(recorder->events, events) << label;
    }
}

TEST_F(Operations, ARefusedPasswordFailsWith401AndItsTextAndTheRedirectedServerGetsNoPassword)
{
    // Both cases use one server, and it is set to redirect to a second address. The access log can
    // then show which of the two addresses received a login.
    ApacheDAVOptions options;
    options.authentication = ApacheDAVOptions::Authentication::Basic;
    options.redirectToOtherAddress = true;
    ApacheDAVServer apache(options);
    ASSERT_TRUE(apache.start()) << apache.reason();

    // Both cases end in a 401 but by different paths. With the wrong password the client has
    // answered a challenge and refuses the second, which gives the error its text. After the
    // redirect it offers no login, so the 401 is an ordinary failing status, without text and with
    // NO first.
    struct Case {
        std::string resource;
        const char* password;
        std::optional<std::string> description;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        // The second challenge is refused: the task ends cancelled after
        // the 401, which is reported with its text.
        { apache.url("/"), "wrong", std::string("unauthorized"), { "running YES", "failed", "list failed", "running NO" } },
        // The other server gets no login: its 401 arrives as the answer.
        { apache.url("/redirect/"), "secret", std::nullopt, { "running YES", "running NO", "failed", "list failed" } },
    };
    for (const Case& c : cases) {
        auto recorder = run(listing(c.resource, apache.url("/")), "user", c.password);
        EXPECT_EQ(recorder->events, c.events) << c.resource;
        ASSERT_EQ(recorder->errors.size(), 1u) << c.resource;
        EXPECT_TRUE(recorder->errors[0].is(kMPWebDAVErrorDomain, 401)) << c.resource << ": " << recorder->errors[0];
        auto description = recorder->errors[0].userInfo()[platform::Error::kLocalizedDescriptionKey];
        EXPECT_EQ(description.isString() ? std::optional(description.stringValue()) : std::nullopt, c.description) << c.resource;
    }
    // The server may write its log a little after the client has its answer, so the test waits for
    // entries first. On an empty log the loop below would check nothing and pass.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !apache.accessLog().empty(); }, 30));
    for (const auto& entry : apache.accessLog())
        if (entry.localAddress == ApacheDAVServer::kOtherAddress)
            EXPECT_EQ(entry.user, "-") << "the other server got a login for " << entry.path;
    // Nothing was stored for a refused login.
    std::shared_ptr<MPWebDAVProtectionSpace> space;
    // Neither case succeeded, and a login is stored on success, so the lookup must come back empty
    // for the right password as well as for the wrong one.
    EXPECT_FALSE(MPWebDAVCredentialStorage::sharedCredentialStorage().credentialForHostURL(*URL::parse(apache.url("/")), &space));
}

TEST_F(Operations, RunningObserversHearEveryAssignmentAndMayLeaveWhileCalled)
{
    // Without a request the operation ends at once, without a report.
    auto operation = MPWebDAVOperation::create(*URL::parse("http://127.0.0.1:9/dav/"), *URL::parse("http://127.0.0.1:9/dav/"));
    auto recorder = std::make_shared<Recorder>();
    operation->setDelegate(std::shared_ptr<MPWebDAVOperationDelegate>(recorder));
    // One observer removes itself during its first call and the other stays. Comparing the two
    // lists shows that the removal took effect and that it did not make the other miss an
    // assignment.
    std::vector<std::string> leaving, staying;
    // Declared ahead of the lambda, which captures it by reference and reads it when called. That
    // happens in start(), after addRunningObserver has returned and the token has its value.
    MPWebDAVOperation::RunningObserverToken token = 0;
    token = operation->addRunningObserver([&](MPWebDAVOperation& op, bool running) {
        leaving.push_back(running ? "YES" : "NO");
        // Removes the observer while the operation is in the middle of calling its observers. The
        // notification has to survive a list that changes under it, and the staying observer must
        // still hear the same YES.
        op.removeRunningObserver(token);
    });
    (void)operation->addRunningObserver([&](MPWebDAVOperation&, bool running) { staying.push_back(running ? "YES" : "NO"); });
    operation->start();
    EXPECT_EQ(leaving, (std::vector<std::string> { "YES" }));
    // Read without turning the run loop, so both assignments were made inside start(). An
    // operation without a request has nothing to wait for.
    EXPECT_EQ(staying, (std::vector<std::string> { "YES", "NO" }));
    EXPECT_FALSE(operation->isRunning());
    // This recorder is set as the delegate but does not observe running, so an empty list means
    // that no success and no failure was reported.
    EXPECT_TRUE(recorder->events.empty());
    // An ended operation is not cancelled again.
    operation->cancel();
    EXPECT_EQ(staying, (std::vector<std::string> { "YES", "NO" }));
}

TEST_F(Operations, CancellingARunningOperationReportsNothingAndEndsAtOnce)
{
    // The endless body keeps the exchange open, so the cancel below meets a running operation and
    // does not race with its natural end.
    Responder responder(207, "", true);
    ASSERT_TRUE(responder.ok());
    auto operation = listing(responder.url("/dav/"), responder.url("/dav/"));
    auto recorder = std::make_shared<Recorder>();
    operation->setDelegate(std::shared_ptr<MPWebDAVOperationDelegate>(recorder));
    recorder->observe(*operation);
    operation->start();
    // Response data appears once an answer has begun to arrive, so from here on the cancel
    // interrupts the reading of a body and not just a connection attempt.
    ASSERT_TRUE(spinUntil([&] { return operation->responseData().has_value(); }));
    operation->cancel();
    // Checked before the run loop turns again, so cancel() itself has to assign NO and let the
    // session go, without leaving either to a later callback.
    EXPECT_FALSE(operation->isRunning());
    EXPECT_EQ(operation->session(), nullptr);
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "running YES", "running NO" }));
    // The aborted exchange may still deliver its end through the run loop. The time given here
    // lets it do so, and the list must stay as it was, without a failure report for the cancel.
    spinUntil([] { return false; }, 0.5);
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "running YES", "running NO" }));
}

// ---- listing and metadata --------------------------------------------------------------

TEST_F(Operations, ListingAndMetadataSendTheirPropfindAndDecodeTheAnswer)
{
    ApacheDAVOptions options;
    options.authentication = ApacheDAVOptions::Authentication::Basic;
    ApacheDAVServer apache(options);
    // Laid out before the start, like the folders of the upload test. With depth 1 the listing of
    // /folder/ has three responses, the folder itself, sub and a.txt. With depth 0 the file
    // answers for itself alone.
    std::filesystem::create_directories(apache.documents() + "/folder/sub");
    testsupport::writeFile(apache.documents() + "/folder/a.txt", "alpha");
    ASSERT_TRUE(apache.start()) << apache.reason();

    // Holds both kinds through their common PROPFIND base, so one loop can run them and read their
    // multistatus. The kinds differ in depth and in the second of the two success reports.
    struct Case {
        std::shared_ptr<MPWebDAVPropfindOperation> operation;
        const char* path;
        const char* depth;
        std::size_t responses;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        { MPWebDAVListOperation::create(*URL::parse(apache.url("/folder/")), *URL::parse(apache.url("/"))), "/folder/", "1", 3,
            { "running YES", "finished", "list finished", "running NO" } },
        { MPWebDAVUpdatingMetadataOperation::create(*URL::parse(apache.url("/folder/a.txt")), *URL::parse(apache.url("/"))),
            "/folder/a.txt", "0", 1, { "running YES", "finished", "metadata finished", "running NO" } },
    };
    for (const Case& c : cases) {
        auto recorder = run(c.operation);
        EXPECT_EQ(recorder->events, c.events) << c.path;
        ASSERT_TRUE(c.operation->multistatus()) << c.path;
        ASSERT_TRUE(c.operation->multistatus()->responses()) << c.path;
        EXPECT_EQ(c.operation->multistatus()->responses()->size(), c.responses) << c.path;
        // The raw bytes are released once they are decoded, so after the end the multistatus is
        // the one result left to read.
        EXPECT_FALSE(c.operation->responseData()) << c.path;
        // With Basic authentication the same path can be logged first with a 401 for the request
        // without a login. Waiting for a last entry with 207 makes sure that the checks below read
        // the request that carried it.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            auto log = apache.accessLog();
            return !log.empty() && log.back().path == c.path && log.back().status == 207;
        }, 30)) << c.path;
        const auto entry = apache.accessLog().back();
        EXPECT_EQ(entry.method, "PROPFIND");
        EXPECT_EQ(entry.depth, c.depth);
        EXPECT_EQ(entry.userAgent, expectedUserAgent());
        // The request sets no Content-Type (the wire gets the HTTP layer's
        // default for a body).
        EXPECT_FALSE(c.operation->HTTPRequest()->valueForHTTPHeaderField("Content-Type")) << c.path;
        EXPECT_EQ(entry.user, "user");
    }
}

TEST_F(Operations, ThePropfindBodyAsksForTheNamesInTheDAVNamespace)
{
    // A minimal valid answer with the folder as its one response. It lets both kinds finish
    // normally, since this test is about the request and not the answer.
    const std::string answer = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/dav/</D:href>"
                               "<D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop>"
                               "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>";
    struct Case {
        std::shared_ptr<MPWebDAVPropfindOperation> operation;
        const char* depth;
        const char* names;
    };
    Responder responder(207, answer);
    ASSERT_TRUE(responder.ok());
    const URL folder = *URL::parse(responder.url("/dav/"));
    const Case cases[] = {
        { MPWebDAVListOperation::create(folder, folder), "1", "creationdate displayname getcontentlength getlastmodified resourcetype" },
        { MPWebDAVUpdatingMetadataOperation::create(folder, folder), "0", "displayname getcontentlength getlastmodified" },
    };
    // The responder keeps its requests across both cases, so the expected size is 1 after the
    // first and 2 after the second. A repeated or an extra request would break the count.
    std::size_t seen = 0;
    for (const Case& c : cases) {
        auto recorder = run(c.operation);
        EXPECT_EQ(recorder->events.back(), "running NO");
        auto requests = responder.requests();
        ASSERT_EQ(requests.size(), ++seen);
        const auto& request = requests.back();
        // Searching backwards from position 0 can match at the very start alone, so this is a test
        // for the prefix. The request line has to be the first thing sent.
        EXPECT_EQ(request.head.rfind("PROPFIND /dav/ HTTP/1.1\r\n", 0), 0u) << request.head;
        // The line break in front ties the match to the start of a field, so a longer header name
        // ending in Depth does not count. The one behind is found even for the last field, because
        // the recorded head keeps its final line break.
        EXPECT_NE(request.head.find("\r\nDepth: " + std::string(c.depth) + "\r\n"), std::string::npos) << request.head;
        EXPECT_NE(request.head.find("\r\nAccept: */*\r\n"), std::string::npos) << request.head;
        // The names, as xmllint reads them with namespaces, sorted.
        const std::string names = platform::testing::xpath(request.body,
            "/*[local-name()='propfind' and namespace-uri()='DAV:']/*[local-name()='prop' and namespace-uri()='DAV:']"
            "/*[namespace-uri()='DAV:']");
        std::vector<std::string> found;
        // Cuts the names out of the printed elements. A name runs from the bracket to the next
        // space, slash or closing bracket, and its prefix is dropped, so D:displayname becomes
        // displayname. An end tag yields an empty name, because its slash follows the bracket at
        // once.
        for (auto at = names.find('<'); at != std::string::npos; at = names.find('<', at + 1)) {
            auto end = names.find_first_of(" />", at);
            std::string name = names.substr(at + 1, end - at - 1);
            if (auto colon = name.find(':'); colon != std::string::npos)
                name = name.substr(colon + 1);
            found.push_back(name);
        }
        // Sorting makes the order of the names in the request irrelevant. Empty names from end
        // tags come first and add nothing to the joined string, so both spellings of an empty
        // element compare equal.
        std::sort(found.begin(), found.end());
        std::string joined;
        for (const auto& name : found)
            joined += (joined.empty() ? "" : " ") + name;
        EXPECT_EQ(joined, c.names) << names;
    }
}

// ---- download ------------------------------------------------------------------------------

TEST_F(Operations, ADownloadReplacesTheOutputFileOnlyWithASuccessfulAnswer)
{
    ApacheDAVServer apache;
    // The file is 300003 bytes long. Its distinct ending shows a truncated download, which a run
    // of equal letters would show by length alone.
    testsupport::writeFile(apache.documents() + "/report.pdf", std::string(300000, 'r') + "end");
    ASSERT_TRUE(apache.start()) << apache.reason();
    testsupport::TemporaryDirectory local("dav-download");

    // An empty old output means that no file is there beforehand, and an empty expected output
    // means that none may be there afterwards. The four cases combine an answer of 200 or 404 with
    // a file present or absent.
    struct Case {
        const char* path;
        std::optional<std::string> oldOutput;
        std::vector<std::string> events;
        std::optional<std::int64_t> code;
        std::optional<std::string> expectedOutput;
    };
    const std::string served = std::string(300000, 'r') + "end";
    const Case cases[] = {
        { "/report.pdf", std::nullopt, { "running YES", "running NO", "finished", "download finished" }, std::nullopt, served },
        { "/report.pdf", std::string("old"), { "running YES", "running NO", "finished", "download finished" }, std::nullopt, served },
        // An error page is no download: the old file stays, none is made.
        { "/missing.pdf", std::string("old"), { "running YES", "running NO", "failed", "download failed" }, 404, std::string("old") },
        { "/missing.pdf", std::nullopt, { "running YES", "running NO", "failed", "download failed" }, 404, std::nullopt },
    };
    int index = 0;
    for (const Case& c : cases) {
        // A fresh name for each case, so that a file written by an earlier download cannot pass
        // for the result of a later one.
        const std::string output = local.file("out" + std::to_string(index++) + ".pdf");
        if (c.oldOutput)
            testsupport::writeFile(output, *c.oldOutput);
        auto operation = MPWebDAVDownloadOperation::create(*URL::parse(apache.url(c.path)), *URL::parse(apache.url("/")),
            URL::fileURLWithPath(output));
        auto recorder = run(operation);
        // A download assigns NO before it reports, for a success as well as for a failure. In this
        // it differs from a listing, whose success is reported while it still runs.
        EXPECT_EQ(recorder->events, c.events) << c.path;
        if (c.code) {
            ASSERT_EQ(recorder->errors.size(), 1u);
            EXPECT_EQ(recorder->errors[0].domain(), kMPWebDAVErrorDomain);
            EXPECT_EQ(recorder->errors[0].code(), *c.code);
        }
        if (c.expectedOutput)
            EXPECT_EQ(testsupport::readFile(output), *c.expectedOutput) << c.path;
        else
            EXPECT_FALSE(std::filesystem::exists(output)) << c.path;
        // Holds for the successes as well as the failures, so a caller cannot count on a content
        // type being known after a download.
        EXPECT_EQ(operation->outputFileContentType(), std::nullopt);
    }
}

// ---- upload ----------------------------------------------------------------------------------

TEST_F(Operations, AnUploadGoesToAFreeNameAndSendsTheFileByteForByte)
{
    // The number in the name grows until it is free. With a.pdf and a (1).pdf present the upload
    // goes to a (2).pdf. It is put before the extension, or at the end when there is none, as in
    // notes (1).
    struct Case {
        std::vector<std::string> present; // "/" ending: a folder
        const char* name;
        const char* expectedPath;
        int status; // of the PUT
    };
    // Paths as the access log writes them: decoded. A folder of the same
    // name is no match, so the PUT goes to its name, which Apache refuses
    // (409): nothing is overwritten.
    const Case cases[] = {
        { {}, "a.pdf", "/up/a.pdf", 201 },
        { { "a.pdf" }, "a.pdf", "/up/a (1).pdf", 201 },
        { { "a.pdf", "a (1).pdf" }, "a.pdf", "/up/a (2).pdf", 201 },
        { { "a.pdf/" }, "a.pdf", "/up/a.pdf", 409 },
        { { "notes" }, "notes", "/up/notes (1)", 201 },
        { { "caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9.pdf" }, "caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9.pdf",
            "/up/caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9 (1).pdf", 201 },
    };
    testsupport::TemporaryDirectory local("dav-upload");
    const std::string input = local.file("input.pdf");
    // Steps of 7 run through all 256 byte values before they repeat, since 7 and 256 have no
    // common factor. The file starts with 3, 10 and 17 and also holds zero bytes and line breaks,
    // so a conversion on the way would change it.
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += char(i * 7 + 3);
    testsupport::writeFile(input, bytes);

    for (const Case& c : cases) {
        // A server for each case gives each its own documents and its own log. The check for
        // exactly two log entries depends on that.
        ApacheDAVServer apache;
        // Filled before the start, which hands the folder to the server.
        std::filesystem::create_directories(apache.documents() + "/up");
        for (const auto& name : c.present) {
            if (name.back() == '/')
                std::filesystem::create_directories(apache.documents() + "/up/" + name);
            else
                testsupport::writeFile(apache.documents() + "/up/" + name, "present");
        }
        ASSERT_TRUE(apache.start()) << apache.reason();
        // The names are given as raw bytes with spaces and accents, and appending them as a path
        // component leaves the escaping to the URL class.
        auto target = URL::parse(apache.url("/up/"))->appendingPathComponent(c.name);
        auto operation = MPWebDAVUploadOperation::create(target, *URL::parse(apache.url("/")), URL::fileURLWithPath(input));
        auto recorder = run(operation);
        if (c.status == 201) {
            EXPECT_EQ(recorder->events, (std::vector<std::string> { "running YES", "finished", "upload finished", "running NO" }))
                << c.expectedPath;
        } else {
            // A refused PUT assigns NO before it reports, whereas a successful one reports first.
            // The refusal comes back with its HTTP status as the code.
            EXPECT_EQ(recorder->events, (std::vector<std::string> { "running YES", "running NO", "failed", "upload failed" }))
                << c.expectedPath;
            ASSERT_EQ(recorder->errors.size(), 1u);
            EXPECT_TRUE(recorder->errors[0].is(kMPWebDAVErrorDomain, c.status)) << recorder->errors[0];
        }
        // The free name is used for the PUT alone. When a.pdf was taken and the file went to a
        // (1).pdf, the operation's resource URL still names a.pdf, so a caller cannot learn the
        // stored name from it.
        EXPECT_EQ(operation->resourceURL(), target) << "the requested target stays";
        ASSERT_TRUE(testsupport::waitUntil([&] {
            auto log = apache.accessLog();
            return !log.empty() && log.back().method == "PUT";
        }, 30)) << c.expectedPath;
        const auto log = apache.accessLog();
        // One PROPFIND and one PUT, nothing else. This server runs with default options and no
        // login is demanded, so there is no 401 entry to allow for.
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0].method, "PROPFIND");
        // The listing asks for the parent folder at depth 1, because the choice of a free name
        // needs the names beside the target and not the target itself.
        EXPECT_EQ(log[0].path, "/up/");
        EXPECT_EQ(log[0].depth, "1");
        EXPECT_EQ(log[1].path, asLogged(c.expectedPath));
        EXPECT_EQ(log[1].status, c.status) << apache.errorLog();
        EXPECT_EQ(log[1].userAgent, expectedUserAgent());
        EXPECT_EQ(log[1].contentLength, std::to_string(bytes.size()));
        // The type by the name's extension; without one the request sets
        // none (what goes on the wire then is the HTTP layer's default).
        if (std::string(c.name).ends_with(".pdf"))
            EXPECT_EQ(log[1].contentType, "application/pdf") << c.expectedPath;
        else
            EXPECT_FALSE(operation->HTTPRequest()->valueForHTTPHeaderField("Content-Type")) << c.expectedPath;
        if (c.status == 201) {
            // cmp on the file the server stored.
            const std::string stored = apache.documents() + c.expectedPath;
            // The expected path starts with a slash and holds raw bytes, so it can be appended to
            // the documents folder as it is. The log comparison above needs the escaped spelling
            // instead. An exit status of 0 from cmp means that the files are identical.
            EXPECT_EQ(testsupport::runCommand({ "cmp", input, stored }), 0) << stored;
        }
        // Names already there are untouched.
        for (const auto& present : c.present)
            if (present.back() != '/')
                EXPECT_EQ(testsupport::readFile(apache.documents() + "/up/" + present), "present");
        EXPECT_TRUE(operation->tempFileURL());
        // A cancel after the end takes nothing back.
        operation->cancel();
        EXPECT_FALSE(operation->isRunning());
        spinUntil([] { return false; }, 0.3);
        // A DELETE would show as a third entry. An upload that has ended must not be undone by a
        // late cancel, or the file just stored would be lost.
        EXPECT_EQ(apache.accessLog().size(), 2u) << "no DELETE after the upload ended";
        if (c.status == 201)
            EXPECT_TRUE(std::filesystem::exists(apache.documents() + c.expectedPath));
    }
}

TEST_F(Operations, AnExistingFileSpelledWithOtherEscapesIsMatchedByItsDecodedName)
{
    // Hrefs as a server may spell them; the resource as the client does.
    auto document = [](const std::vector<std::string>& hrefs) {
        // Builds the answer from the hrefs exactly as spelled, without escaping them again, since
        // their spelling is what is tested. An href must not be empty, because its last character
        // decides between folder and file.
        std::string xml = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">";
        for (const auto& href : hrefs) {
            const bool folder = href.back() == '/';
            xml += "<D:response><D:href>" + href + "</D:href><D:propstat><D:prop>";
            // A folder gets a length of 0 so that it passes the filter and reaches the matching.
            // Leaving the length out would test the filter and not the rule that a folder is no
            // match.
            xml += folder ? "<D:resourcetype><D:collection/></D:resourcetype><D:getcontentlength>0</D:getcontentlength>"
                          : "<D:resourcetype/><D:getcontentlength>7</D:getcontentlength>";
            xml += "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
        }
        return xml + "</D:multistatus>";
    };
    // The decision is made on decoded names, while the result is spelled as a URL again. In the
    // second case both accented names are taken whatever the case of their escapes, so the number
    // becomes 2, with the space written as %20 and the parentheses left plain.
    struct Case {
        std::vector<std::string> hrefs;
        const char* resource;
        const char* expected;
    };
    const Case cases[] = {
        // "e" escaped as %65 is still report.pdf.
        { { "/dav/up/", "/dav/up/r%65port.pdf" }, "http://dav.example.com/dav/up/report.pdf",
            "http://dav.example.com/dav/up/report%20(1).pdf" },
        // Lower-case escapes against upper-case ones.
        { { "/dav/up/", "/dav/up/caf%c3%a9.pdf", "/dav/up/caf%C3%A9%20(1).pdf" }, "http://dav.example.com/dav/up/caf%C3%A9.pdf",
            "http://dav.example.com/dav/up/caf%C3%A9%20(2).pdf" },
        // Absolute hrefs, an escaped space and an unescaped parenthesis.
        { { "http://dav.example.com/dav/up/a%20b.pdf", "http://dav.example.com/dav/up/a%20b%20%281%29.pdf" },
            "http://dav.example.com/dav/up/a%20b.pdf", "http://dav.example.com/dav/up/a%20b%20(2).pdf" },
        // A folder of that name (our own server reports length 0 for
        // folders, so the filter keeps it) never matches.
        { { "/dav/up/", "/dav/up/a.pdf/" }, "http://dav.example.com/dav/up/a.pdf", "http://dav.example.com/dav/up/a.pdf" },
        { { "/dav/up/", "/dav/up/b.pdf" }, "http://dav.example.com/dav/up/a.pdf", "http://dav.example.com/dav/up/a.pdf" },
    };
    for (const Case& c : cases) {
        auto multistatus = MPWebDAVOMMultistatus::multistatusWithXMLData(platform::dataFromString(document(c.hrefs)));
        ASSERT_TRUE(multistatus && multistatus->responses());
        // The operation is created but not started, so no server is contacted and the input path
        // need not exist. Its resource URL is what the name is derived from.
        auto operation = MPWebDAVUploadOperation::create(*URL::parse(c.resource), *URL::parse("http://dav.example.com/dav/"),
            URL::fileURLWithPath("/nonexistent"));
        // Filtering and naming are two steps, and they are called here in the order the naming
        // needs, since it works on filtered responses.
        auto filtered = MPWebDAVUploadOperation::filteredResponsesWithResponses(*multistatus->responses());
        EXPECT_EQ(operation->uniqueResourceURLInResponses(filtered).absoluteString(), c.expected) << c.resource;
    }
}

TEST_F(Operations, CancellingAnUploadDuringItsListingSendsNothingAndAfterItsPutSendsADelete)
{
    testsupport::TemporaryDirectory local("dav-upload-cancel");
    const std::string input = local.file("big.bin");
    // The file is 64 MiB, 67108864 bytes, so that the PUT takes long enough for the second part to
    // cancel it on its way.
    testsupport::writeFile(input, std::string(64 << 20, 'b'));

    // During the listing.
    {
        Responder responder(207, "", true);
        ASSERT_TRUE(responder.ok());
        auto operation = MPWebDAVUploadOperation::create(*URL::parse(responder.url("/dav/big.bin")), *URL::parse(responder.url("/dav/")),
            URL::fileURLWithPath(input));
        auto recorder = std::make_shared<Recorder>();
        operation->setDelegate(std::shared_ptr<MPWebDAVOperationDelegate>(recorder));
        recorder->observe(*operation);
        operation->start();
        // The upload starts a listing of its own and waits for it. That listing has to exist as
        // soon as start() returns, because the wait below dereferences it.
        ASSERT_TRUE(operation->dependedOperation());
        // Data in the inner listing shows that the PROPFIND is being answered. The endless body
        // keeps the upload in this phase, so the cancel cannot fall after the choice of a name.
        ASSERT_TRUE(spinUntil([&] { return operation->dependedOperation()->responseData().has_value(); }));
        operation->cancel();
        EXPECT_FALSE(operation->isRunning());
        // Cancelling the upload also has to let go of its listing. If that went on, its end could
        // start the PUT of an upload already cancelled.
        EXPECT_EQ(operation->dependedOperation(), nullptr);
        spinUntil([] { return false; }, 0.5);
        EXPECT_EQ(recorder->events, (std::vector<std::string> { "running YES", "running NO" }));
        auto requests = responder.requests();
        // After the wait there is still the one PROPFIND. No PUT was sent, and no DELETE either,
        // since nothing had been written that would have to be taken back.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].head.rfind("PROPFIND ", 0), 0u);
    }
    // After the PUT was prepared.
    {
        ApacheDAVOptions options;
        options.authentication = ApacheDAVOptions::Authentication::Basic;
        options.unlimitedRequestBody = true;
        ApacheDAVServer apache(options);
        std::filesystem::create_directories(apache.documents() + "/up");
        testsupport::writeFile(apache.documents() + "/up/keep.txt", "keep");
        ASSERT_TRUE(apache.start()) << apache.reason();
        auto operation = MPWebDAVUploadOperation::create(*URL::parse(apache.url("/up/big.bin")), *URL::parse(apache.url("/")),
            URL::fileURLWithPath(input));
        auto recorder = std::make_shared<Recorder>();
        operation->setDelegate(std::shared_ptr<MPWebDAVOperationDelegate>(recorder));
        operation->setupCredential(std::make_shared<MPCloudStorageCredential>("user", "secret"));
        recorder->observe(*operation);
        operation->start();
        // The HTTP request first belongs to nothing or to another step, so the method is checked
        // together with the session. Once both hold the PUT has been set up, and from then on a
        // cancel has to remove what may have reached the server.
        ASSERT_TRUE(spinUntil([&] {
            return operation->HTTPRequest() && operation->HTTPRequest()->httpMethod() == "PUT" && operation->session();
        }, 60));
        EXPECT_TRUE(operation->tempFileURL());
        // The upload reads from its temporary file and not from the input path, so the source of
        // the PUT is the copy.
        EXPECT_EQ(operation->sourceUrl(), operation->tempFileURL());
        operation->cancel();
        // The DELETE runs on its own; the owner lets the operation go.
        std::weak_ptr<MPWebDAVUploadOperation> weak = operation;
        // Gives up the strong reference held here, so the operation has to keep itself alive until
        // its DELETE has ended, and then let go. The weak pointer shows both: an operation that
        // held on to itself for good would never expire.
        operation.reset();
        ASSERT_TRUE(spinUntil([&] { return weak.expired(); }, 60)) << "the DELETE exchange ends";
        // The DELETE may be logged first with a 401 and then again with the login. Waiting for
        // another status picks the entry of the request that was let through, which the check of
        // the user below needs.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            auto log = apache.accessLog();
            return !log.empty() && log.back().method == "DELETE" && log.back().status != 401;
        }, 30));
        const auto entry = apache.accessLog().back();
        EXPECT_EQ(entry.path, "/up/big.bin");
        EXPECT_EQ(entry.user, "user");
        // The file has to be gone whether the PUT was cut short or had just been completed. The
        // neighbouring keep.txt shows that the DELETE named the uploaded file and not its folder.
        EXPECT_FALSE(std::filesystem::exists(apache.documents() + "/up/big.bin"));
        EXPECT_EQ(testsupport::readFile(apache.documents() + "/up/keep.txt"), "keep");
        // The second YES and NO belong to the DELETE, which runs as an exchange of the same
        // operation. Neither the cancel nor the DELETE is reported as finished or failed, so a
        // client that watches running must expect it to rise once more after a cancel.
        EXPECT_EQ(recorder->events, (std::vector<std::string> { "running YES", "running NO", "running YES", "running NO" }));
    }
}

} // namespace webdav_operations_test
