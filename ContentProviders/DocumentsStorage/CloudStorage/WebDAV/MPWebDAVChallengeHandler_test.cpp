// The challenge handlers answering real challenges from Apache's mod_dav
// through the URL session, driven by a thin operation of the test's own:
// Basic and Digest logins (a refused one is not sent twice), a login that
// never reaches another server than the repository's, and a self-signed
// server whose identity the user is asked about by an alert, tapped.

#include <algorithm>

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVAuthenticationHandler.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVChallengeHandler.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVServerTrustHandler.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/URLError.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"
#include "platform/net/URLSession.h"
#include "platform/ui/AlertController.h"
#include "tests/support/ApacheDAVServer.h"
#include "ui/testing/UITestStage.h"

namespace {

using namespace platform;
using testsupport::ApacheDAVOptions;
using testsupport::ApacheDAVServer;
using platform::testing::spinUntil;


// One PROPFIND with the challenges answered by the handlers, as an
// operation will: the operation is the credential provider.
class Exchange : public URLSessionDelegate, public MPWebDAVCredentialProvider, public std::enable_shared_from_this<Exchange> {
public:
    Exchange(URL repositoryURL, std::shared_ptr<MPCloudStorageCredential> credential)
        : m_repositoryURL(std::move(repositoryURL))
        , m_credential(std::move(credential))
    {
    }

    // Sends the request and spins the run loop until the task completes. shared_from_this needs
    // the exchange to be owned by a shared_ptr, hence the exchange() helper. An exchange serves
    // one request: completed is not reset, so a second wait would end at once.
    void run(const std::string& url)
    {
        auto request = URLRequest::requestWithURL(URL::parse(url));
        request->setHTTPMethod("PROPFIND");
        request->setValue(std::string("1"), "Depth");
        request->setValue(std::string("StewardTest/1"), "User-Agent");
        auto session = URLSession::create(URLSessionConfiguration::defaultSessionConfiguration(), shared_from_this());
        session->dataTaskWithRequest(request)->resume();
        EXPECT_TRUE(spinUntil([&] { return completed; })) << url;
        session->finishTasksAndInvalidate();
    }

    // Records the challenge, then passes it on with this object as the credential provider. The
    // wrapper around the completion notes the handler's answer before the session acts on it, so
    // answers shows what the handlers decided and not only how the request ended.
    void didReceiveChallenge(URLSession&, URLSessionTask&, const URLAuthenticationChallenge& challenge,
        std::function<void(URLSessionAuthChallengeDisposition, std::shared_ptr<URLCredential>)> completion) override
    {
        challenges.push_back(challenge);
        // The lambda holds a plain this pointer, so the exchange must still be alive when the
        // answer comes.
        MPWebDAVChallengeHandler::handleAuthenticationChallenge(challenge, m_repositoryURL, shared_from_this(),
            [this, completion](URLSessionAuthChallengeDisposition disposition, std::shared_ptr<URLCredential> credential) {
                answers.push_back(disposition);
                completion(disposition, std::move(credential));
            });
    }
    void didReceiveResponse(URLSession&, URLSessionDataTask&, const std::shared_ptr<URLResponse>& response,
        std::function<void(URLSessionResponseDisposition)> completion) override
    {
        // Another kind of response leaves status as it was, 0 if none came before. A later HTTP
        // response overwrites an earlier one, so the tests see the last status delivered.
        if (auto http = std::dynamic_pointer_cast<HTTPURLResponse>(response))
            status = http->statusCode();
        completion(URLSessionResponseDisposition::Allow);
    }
    void didCompleteWithError(URLSession&, URLSessionTask&, const std::optional<Error>& e) override
    {
        // An empty error means the task finished, whatever the HTTP status: a 401 delivered as a
        // response is no error here, while a cancelled challenge is.
        error = e;
        completed = true;
    }
    // Gives the same login for whatever space is asked about. Keeping it from a foreign server is
    // therefore up to the handlers, which is what the redirection test relies on.
    std::shared_ptr<MPCloudStorageCredential> credentialForProtectionSpace(MPWebDAVChallengeHandler&, const MPWebDAVProtectionSpace& space) override
    {
        spacesAsked.push_back(space.host());
        return m_credential;
    }
    void userDidCancelAuthenticationChallenge(MPWebDAVChallengeHandler&, const URLAuthenticationChallenge&) override { cancelledByUser = true; }

    std::vector<URLAuthenticationChallenge> challenges;
    // One entry for each answered challenge, in the order of the answers.
    std::vector<URLSessionAuthChallengeDisposition> answers;
    std::vector<std::string> spacesAsked;
    std::optional<Error> error;
    // 0 until an HTTP response arrives.
    int status { 0 };
    bool completed { false };
    // Set only by the provider callback, so it tells a cancel reported as the user's from other
    // cancelled challenges.
    bool cancelledByUser { false };

private:
    URL m_repositoryURL;
    std::shared_ptr<MPCloudStorageCredential> m_credential;
};

// The repository URL is dereferenced unchecked and must parse. It is separate from the URL later
// given to run, so a test can send a request to one address while the repository is at another.
std::shared_ptr<Exchange> exchange(const std::string& repositoryURL, const std::string& user, const std::string& password)
{
    return std::make_shared<Exchange>(*URL::parse(repositoryURL), std::make_shared<MPCloudStorageCredential>(user, password));
}

TEST(MPWebDAVAuthenticationHandler, BasicAndDigestLoginsAreAnsweredAndARefusedOneIsNotSentTwice)
{
    using Auth = ApacheDAVOptions::Authentication;
    for (Auth auth : { Auth::Basic, Auth::Digest }) {
        const char* name = auth == Auth::Basic ? "Basic" : "Digest";
        ApacheDAVOptions options;
        options.authentication = auth;
        // A server of its own for each scheme, so the access log starts empty and the counts below
        // belong to this scheme alone.
        ApacheDAVServer apache(options);
        ASSERT_TRUE(apache.start()) << apache.reason();

        auto right = exchange(apache.url("/"), "user", "secret");
        right->run(apache.url("/"));
        // The message after << is evaluated only when the expectation fails, that is when error
        // holds a value, so dereferencing it here is sound.
        EXPECT_FALSE(right->error) << name << ": " << *right->error;
        EXPECT_EQ(right->status, 207) << name;
        // An assertion and not an expectation, because the next lines read element 0.
        ASSERT_EQ(right->challenges.size(), 1u) << name;
        EXPECT_EQ(right->challenges[0].protectionSpace.authenticationMethod,
            auth == Auth::Basic ? kURLAuthenticationMethodHTTPBasic : kURLAuthenticationMethodHTTPDigest)
            << name;
        EXPECT_EQ(right->challenges[0].protectionSpace.realm, "Steward WebDAV") << name;
        EXPECT_EQ(right->answers, std::vector { URLSessionAuthChallengeDisposition::UseCredential }) << name;
        // The server's log (written as each request ends): refusals until
        // the login, then the listing.
        EXPECT_TRUE(testsupport::waitUntil([&] {
            auto entries = apache.accessLog();
            return !entries.empty() && entries.back().status == 207;
        }, 30)) << name;
        auto log = apache.accessLog();
        // At least one refusal without a login and the final listing.
        ASSERT_GE(log.size(), 2u) << name;
        // Covers all entries but the last. With a log of 401 and 207 only index 0 is checked;
        // writing i + 1 on the left avoids subtracting from an unsigned size.
        for (std::size_t i = 0; i + 1 < log.size(); ++i)
            EXPECT_EQ(log[i].status, 401) << name;
        EXPECT_EQ(log.back().status, 207) << name;
        EXPECT_EQ(log.back().method, "PROPFIND") << name;
        EXPECT_EQ(log.back().path, "/") << name;
        EXPECT_EQ(log.back().depth, "1") << name;
        EXPECT_EQ(log.back().userAgent, "StewardTest/1") << name;
        EXPECT_EQ(log.back().user, "user") << name;
        // The log goes on growing in the same server, so this is the index of the first entry the
        // wrong login will cause.
        const std::size_t before = log.size();

        // A wrong password: sent once, then the second challenge, which
        // proposes that same login, is cancelled.
        auto wrong = exchange(apache.url("/"), "user", "wrong");
        wrong->run(apache.url("/"));
        ASSERT_TRUE(wrong->error) << name;
        EXPECT_TRUE(wrong->error->is(kURLErrorDomain, kURLErrorCancelled)) << name << ": " << *wrong->error;
        // The first answer offers the login, the second gives up. A handler that offered it again
        // would show a second UseCredential here.
        EXPECT_EQ(wrong->answers,
            (std::vector { URLSessionAuthChallengeDisposition::UseCredential, URLSessionAuthChallengeDisposition::CancelAuthenticationChallenge }))
            << name;
        // Two more lines are due: the refusal of the request without a login and the refusal of
        // the wrong one.
        EXPECT_TRUE(testsupport::waitUntil([&] { return apache.accessLog().size() >= before + 2; }, 30)) << name;
        log = apache.accessLog();
        ASSERT_GE(log.size(), before + 2) << name;
        // Every answer a refusal, and the login (the server logs its user
        // name even when the password is wrong) sent once.
        std::size_t sent = 0;
        for (std::size_t i = before; i < log.size(); ++i) {
            EXPECT_EQ(log[i].status, 401) << name;
            // The comparison adds 1 or 0. If before is 2, entry 2 is the request without a login
            // and adds 0, entry 3 carries the user name and adds 1, which makes the expected total
            // of 1.
            sent += log[i].user == "user";
        }
        EXPECT_EQ(sent, 1u) << name;
    }
}

// The login is given only to the repository's server (scheme, host and
// port): a server a redirection leads to gets no answer, before the login
// or after it, and the request ends with that server's 401.
TEST(MPWebDAVAuthenticationHandler, TheLoginGoesOnlyToTheRepositorysServer)
{
    ApacheDAVOptions options;
    options.authentication = ApacheDAVOptions::Authentication::Basic;
    // Makes the same server answer on a second address too, to which the redirecting paths lead.
    options.redirectToOtherAddress = true;
    ApacheDAVServer apache(options);
    ASSERT_TRUE(apache.start()) << apache.reason();
    const std::string other = apache.otherAddressBase();

    // The expected status is that of the final answer, after any redirection; loginsAnswered
    // counts the challenges that were given the credential.
    struct Case {
        const char* label;
        std::string repository;
        std::string request;
        int status;
        std::size_t loginsAnswered;
    };
    // In the first case the only challenge comes from the foreign address, so no login is given.
    // In the second the repository's own challenge is answered, which makes 1, and the one after
    // the redirection is not. In the third the redirection leads to the repository itself, so its
    // challenge is answered and the listing arrives.
    const Case cases[] = {
        { "redirected before the login", apache.url("/"), apache.url("/redirect/"), 401, 0 },
        { "redirected after the login", apache.url("/"), apache.url("/after-login/"), 401, 1 },
        { "the other address is the repository", other + "/", apache.url("/redirect/"), 207, 1 },
    };
    for (const Case& c : cases) {
        // The cases share one server and one log, so each looks only at entries from this index
        // on.
        const std::size_t before = apache.accessLog().size();
        auto e = exchange(c.repository, "user", "secret");
        e->run(c.request);
        // A challenge left to default handling ends with the server's 401 as an ordinary response.
        // An error here would mean that the challenge was cancelled instead.
        EXPECT_FALSE(e->error) << c.label << ": " << *e->error;
        EXPECT_EQ(e->status, c.status) << c.label;
        // Default-handling answers are in the vector as well, so only UseCredential is counted.
        // The cast turns the signed result of std::count into the unsigned type it is compared
        // with.
        EXPECT_EQ(static_cast<std::size_t>(std::count(e->answers.begin(), e->answers.end(), URLSessionAuthChallengeDisposition::UseCredential)),
            c.loginsAnswered)
            << c.label;
        // The server's own log: who was logged in on which address (the
        // answer's line is written as the request ends).
        EXPECT_TRUE(testsupport::waitUntil([&] {
            // Without the size check the second case could pass at once on the first case's last
            // line, which also shows a 401 on the other address.
            auto entries = apache.accessLog();
            return entries.size() > before && entries.back().localAddress == ApacheDAVServer::kOtherAddress
                && entries.back().status == c.status;
        }, 30)) << c.label;
        auto log = apache.accessLog();
        bool reachedOther = false;
        for (std::size_t i = before; i < log.size(); ++i) {
            if (log[i].localAddress != ApacheDAVServer::kOtherAddress)
                continue;
            reachedOther = true;
            // The log writes "-" for a request without a user. The third case is left out because
            // there the login is meant to reach this address.
            if (c.status == 401)
                EXPECT_EQ(log[i].user, "-") << c.label << ": the login reached " << other << " " << log[i].path;
        }
        // Without this the loop above would pass even if the redirection had never been followed
        // and no entry had been looked at.
        EXPECT_TRUE(reachedOther) << c.label;
        if (c.status == 401) {
            ASSERT_FALSE(e->challenges.empty()) << c.label;
            // The last challenge must be the foreign one, which shows that the 401 came from there
            // and not from the repository.
            EXPECT_EQ(e->challenges.back().protectionSpace.host, ApacheDAVServer::kOtherAddress) << c.label;
        }
    }
}

class ServerTrust : public ::testing::Test {
protected:
    // Certificates held in memory would otherwise carry over between tests. Googletest builds the
    // fixture's members before SetUp and destroys them after TearDown, so both reloads run while
    // the temporary container exists.
    void SetUp() override { MPWebDAVServerTrustHandler::reloadTrustedCertificatesForTesting(); }
    void TearDown() override { MPWebDAVServerTrustHandler::reloadTrustedCertificatesForTesting(); }

    // Runs the exchange; when the alert comes up, checks it and taps the
    // button with that title. Answers whether an alert came.
    bool runAnswering(Exchange& e, const std::string& url, const std::string& button, ui_testing::MainWindowStage& stage,
        const std::string& host)
    {
        // Both the result and a latch: once set, the alert is neither checked nor tapped again.
        bool asked = false;
        auto request = URLRequest::requestWithURL(URL::parse(url));
        request->setHTTPMethod("PROPFIND");
        request->setValue(std::string("0"), "Depth");
        auto session = URLSession::create(URLSessionConfiguration::defaultSessionConfiguration(), e.shared_from_this());
        session->dataTaskWithRequest(request)->resume();
        // The condition does the user's part as well as the waiting. It is called again and again
        // while the run loop turns, so the alert can appear, be tapped and let the request go on,
        // all within this one wait. Exchange::run has no such step, which is why the request is
        // built here.
        EXPECT_TRUE(spinUntil([&] {
            if (e.completed)
                return true;
            auto* alert = dynamic_cast<AlertController*>(stage.window->topViewController());
            // After the tap the alert may still be the top controller for some turns of the loop;
            // asked prevents a second tap.
            if (!alert || asked)
                return false;
            asked = true;
            EXPECT_EQ(alert->title(), "Cannot Verify Server Identity");
            // The message names the server (the strings file's own text).
            EXPECT_NE(alert->message().find("cannot verify the identity of the server " + host + "."), std::string::npos) << alert->message();
            std::vector<std::string> titles;
            for (const auto& action : alert->actions())
                titles.push_back(action->title());
            EXPECT_EQ(titles, (std::vector<std::string> { "Continue", "Cancel" }));
            // Stays null when no action has the wanted title, which the expectation below reports
            // before the tap is skipped.
            std::shared_ptr<View> target;
            for (const auto& action : alert->actions())
                if (action->title() == button)
                    target = alert->buttonForAction(action.get());
            EXPECT_TRUE(target && target->window()) << button << " is not on screen";
            // The tap ends the alert, its actions with it.
            if (target)
                stage.window->tap(target->convertPointTo(target->bounds().center(), nullptr), 1.0);
            // The tap only answers the challenge; the wait goes on until the task itself has
            // completed.
            return false;
        })) << url;
        session->finishTasksAndInvalidate();
        return asked;
    }

    // The DER bytes of a PEM certificate, as the openssl tool writes them.
    static std::string derOf(const std::string& pem)
    {
        testsupport::TemporaryDirectory dir("der");
        // A failed conversion gives an empty string, which does not match a stored certificate's
        // bytes, so the comparison in the test fails.
        if (testsupport::runCommand({ "openssl", "x509", "-in", pem, "-outform", "DER", "-out", dir.file("c.der") }) != 0)
            return {};
        return testsupport::readFile(dir.file("c.der"));
    }
    // The certificate stored for the host in "Certificates.dat", read by
    // the archive's reader.
    static std::optional<std::string> storedCertificate(const std::string& host)
    {
        // A missing file, an unreadable archive, a host without an entry and an entry that is not
        // data all give nullopt, so a test expecting no certificate accepts each of them.
        auto data = FileManager::contentsOfFile(MPWebDAVServerTrustHandler::certificatesFilePath());
        if (!data)
            return std::nullopt;
        auto value = KeyedUnarchiver::unarchiveValueWithData(*data);
        // The order matters: the value must exist and be a dictionary before it is searched, and
        // the host must be in it before at() is called below.
        if (!value || !value->asDictionary() || !value->asDictionary()->count(host))
            return std::nullopt;
        const auto* der = value->asDictionary()->at(host).asData();
        return der ? std::optional<std::string>(stringFromData(*der)) : std::nullopt;
    }

    platform::testing::TemporaryContainer m_container;
};

// The four steps build on each other through the stored certificate and must stay in this order:
// accept, reuse, replace and refuse, accept again.
TEST_F(ServerTrust, ASelfSignedServerAsksOnceContinueIsRememberedCancelFailsAndANewCertificateAsksAgain)
{
    ApacheDAVOptions options;
    options.https = true;
    ApacheDAVServer apache(options);
    ASSERT_TRUE(apache.start()) << apache.reason();
    const std::string url = apache.httpsURL("/");

    {
        ui_testing::MainWindowStage stage({ 320, 568 }, UserInterfaceIdiom::Phone);
        auto first = exchange(url, "user", "secret");
        EXPECT_TRUE(runAnswering(*first, url, "Continue", stage, "127.0.0.1"));
        EXPECT_FALSE(first->error) << *first->error;
        EXPECT_EQ(first->status, 207);
        // The certificate is stored under the bare host name, without the port, and must match the
        // server's own byte for byte.
        EXPECT_EQ(storedCertificate("127.0.0.1"), derOf(apache.certificatePath()));
    }
    {
        // A new run: the remembered certificate is accepted silently.
        MPWebDAVServerTrustHandler::reloadTrustedCertificatesForTesting();
        ui_testing::MainWindowStage stage({ 768, 1024 }, UserInterfaceIdiom::Pad);
        auto again = exchange(url, "user", "secret");
        // False means that no alert came up, so the button title given here is not used.
        EXPECT_FALSE(runAnswering(*again, url, "Continue", stage, "127.0.0.1"));
        EXPECT_FALSE(again->error) << *again->error;
        EXPECT_EQ(again->status, 207);
    }
    ASSERT_TRUE(apache.renewCertificate()) << apache.reason();
    {
        // Another certificate: the stored one is dropped and the user asked.
        ui_testing::MainWindowStage stage({ 768, 1024 }, UserInterfaceIdiom::Pad);
        auto renewed = exchange(url, "user", "secret");
        EXPECT_TRUE(runAnswering(*renewed, url, "Cancel", stage, "127.0.0.1"));
        ASSERT_TRUE(renewed->error);
        EXPECT_TRUE(renewed->error->is(kURLErrorDomain, kURLErrorCancelled)) << *renewed->error;
        EXPECT_EQ(renewed->error->code(), -999);
        EXPECT_TRUE(renewed->cancelledByUser);
        // The refused certificate must not be stored, and the one accepted earlier must be gone
        // too.
        EXPECT_EQ(storedCertificate("127.0.0.1"), std::nullopt);
    }
    {
        // Asked again after the cancel; Continue stores the new one.
        ui_testing::MainWindowStage stage({ 320, 568 }, UserInterfaceIdiom::Phone);
        // The trusted certificates are not reloaded before this step, so it also shows that a
        // cancel is not remembered within the same run.
        auto accepted = exchange(url, "user", "secret");
        EXPECT_TRUE(runAnswering(*accepted, url, "Continue", stage, "127.0.0.1"));
        EXPECT_EQ(accepted->status, 207);
        // The expected bytes are converted afresh, since the server's certificate was renewed
        // after the first comparison.
        EXPECT_EQ(storedCertificate("127.0.0.1"), derOf(apache.certificatePath()));
    }
}

} // namespace

namespace {

// The Apache starter itself, checked with curl and xmllint: the read-only
// folder, the many entries and the access log's fields.
TEST(ApacheDAVServerOptions, ReadOnlyFolderManyEntriesAndTheAccessLog)
{
    testsupport::ApacheDAVOptions options;
    options.authentication = testsupport::ApacheDAVOptions::Authentication::Digest;
    options.readOnlySubfolder = true;
    options.entries = 200;
    testsupport::ApacheDAVServer apache(options);
    ASSERT_TRUE(apache.start()) << apache.reason();
    testsupport::TemporaryDirectory dir("apache-options");
    int calls = 0;
    auto curl = [&](std::vector<std::string> arguments) {
        // Each call gets its own file for the status code: code1, code2 and so on. The body goes
        // to one shared file, which the next call overwrites.
        const std::string code = dir.file("code" + std::to_string(++calls));
        std::vector<std::string> argv { "curl", "-s", "--digest", "-u", "user:secret", "-o", dir.file("body"), "-w", "%{http_code}" };
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        testsupport::runCommand(argv, code);
        // An empty file gives 0, so a curl that never ran fails the comparison with the expected
        // status.
        return std::atoi(testsupport::readFile(code).c_str());
    };
    testsupport::writeFile(dir.file("upload"), "abc");
    EXPECT_EQ(curl({ "-X", "PROPFIND", "-H", "Depth: 1", apache.url("/many/") }), 207);
    // Must run before the next curl call replaces the body. Matching on local-name() finds the
    // response elements whatever prefix the server gives the DAV: namespace.
    testsupport::runCommand({ "xmllint", "--xpath", "count(//*[local-name()='response'])", dir.file("body") }, dir.file("count"));
    EXPECT_EQ(testsupport::readFile(dir.file("count")), "201\n"); // the folder and its entries
    EXPECT_EQ(curl({ apache.url("/readonly/read-me.txt") }), 200);
    // With -T curl sends a PUT. The same upload is refused in this folder and accepted in the root
    // below, so the refusal is due to the folder and not to the request.
    EXPECT_EQ(curl({ "-T", dir.file("upload"), "-H", "Content-Type: text/plain", apache.url("/readonly/new.txt") }), 403);
    EXPECT_EQ(curl({ "-T", dir.file("upload"), "-H", "Content-Type: text/plain", apache.url("/new.txt") }), 201);
    EXPECT_EQ(testsupport::readFile(apache.documents() + "/new.txt"), "abc");
    // With Digest, curl first sends the PUT without a login and gets a 401 for the same path, so
    // the path alone would not mark the finished upload; the 201 does.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        auto log = apache.accessLog();
        return !log.empty() && log.back().path == "/new.txt" && log.back().status == 201;
    }, 30));
    const auto last = apache.accessLog().back();
    EXPECT_EQ(last.method, "PUT");
    EXPECT_EQ(last.contentType, "text/plain");
    // The three bytes of "abc".
    EXPECT_EQ(last.contentLength, "3");
    EXPECT_EQ(last.user, "user");
    EXPECT_EQ(last.localAddress, "127.0.0.1");
    EXPECT_NE(last.userAgent.find("curl/"), std::string::npos);
}

} // namespace
