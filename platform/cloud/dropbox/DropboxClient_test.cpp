// The Dropbox client library against the Dropbox simulator on loopback:
// signing a user in through the redirect (forged callbacks refused, the
// cancel callback, a refused sign-in), account information, listings,
// search, downloads and uploads as docs/cloud-services.md fixes them, and
// the faults the library must not have: cancelling the metadata load of
// "/A" leaves "/AB" and "/A/B" running, a download answered 300 or more
// never becomes the file, answers that are no JSON fail cleanly, and a
// 401 tells the session's delegate.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/cloud/OAuth2Client.h"
#include "platform/cloud/dropbox/DropboxRESTClient.h"
#include "platform/cloud/dropbox/DropboxSession.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/URLError.h"
#include "tests/support/cloud/dropbox/DropboxTestEnvironment.h"

namespace dropbox_client_test {

using namespace platform::dropbox;
using testsupport::cloud::DropboxSimulator;
using testsupport::cloud::DropboxTestEnvironment;
using platform::testing::spinUntil;

// Keeps what the session reports so that tests can count it; it never acts on a call. The fixture
// holds it for the whole test.
struct SessionListener : DropboxSessionDelegate {
    // One entry for each finished authorization, holding the error the session passed or nothing.
    std::vector<std::optional<platform::Error>> finished;
    int cancelled = 0;
    int unauthorized = 0;
    void sessionDidFinishAuthorization(DropboxSession&, const std::optional<platform::Error>& error) override { finished.push_back(error); }
    void sessionDidCancelLinking(DropboxSession&) override { ++cancelled; }
    void sessionDidReceiveAuthorizationFailure(DropboxSession&, const std::optional<std::string>&) override { ++unauthorized; }
};

// Every answer as one line.
struct Recorder : DropboxRESTClientDelegate {
    // Each handler stores its payload first and appends its line last, so a test that spins on the
    // number of lines finds the matching fields already filled.
    std::vector<std::string> lines;
    std::vector<platform::Error> errors;
    std::optional<DropboxAccountInfo> info;
    // The latest metadata only: a listing and a finished upload both overwrite it.
    std::optional<DropboxMetadata> metadata;
    std::vector<DropboxMetadata> results;
    std::optional<std::string> contentType;
    void restClientLoadedAccountInfo(DropboxRESTClient&, const DropboxAccountInfo& loaded) override
    {
        info = loaded;
        lines.push_back("account " + loaded.userId);
    }
    void restClientLoadAccountInfoFailedWithError(DropboxRESTClient&, const platform::Error& error) override { fail("account", error); }
    void restClientLoadedMetadata(DropboxRESTClient&, const DropboxMetadata& loaded) override
    {
        metadata = loaded;
        lines.push_back("metadata " + loaded.path);
    }
    void restClientLoadMetadataFailedWithError(DropboxRESTClient&, const platform::Error& error) override { fail("metadata", error); }
    // The destination is left out of the line, so a test with several downloads must clear the
    // lines between them to tell them apart.
    void restClientLoadedFile(DropboxRESTClient&, const std::string&, const std::optional<std::string>& type) override
    {
        contentType = type;
        lines.push_back("file");
    }
    void restClientLoadFileFailedWithError(DropboxRESTClient&, const platform::Error& error) override { fail("file", error); }
    void restClientLoadedSearchResults(DropboxRESTClient&, const std::vector<DropboxMetadata>& found, const std::string& path, const std::string& keyword) override
    {
        results = found;
        lines.push_back("search " + path + " " + keyword);
    }
    void restClientSearchFailedWithError(DropboxRESTClient&, const platform::Error& error) override { fail("search", error); }
    void restClientUploadedFile(DropboxRESTClient&, const std::string& destination, const std::string&, const DropboxMetadata& made) override
    {
        metadata = made;
        lines.push_back("uploaded " + destination + " as " + made.path);
    }
    void restClientUploadFileFailedWithError(DropboxRESTClient&, const platform::Error& error) override { fail("upload", error); }
    // All five failure callbacks end here. A listing of "/Missing" answered 404 gives the line
    // "metadata failed 404 /Missing", the path being read from the error's user info and not from
    // the request.
    void fail(const std::string& what, const platform::Error& error)
    {
        errors.push_back(error);
        lines.push_back(what + " failed " + std::to_string(error.code()) + " " + error.userInfo()[kErrorPathKey].stringValue());
    }
};

class DropboxClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(environment.started());
        auto& simulator = environment.simulator();
        simulator.addFile("/Report.pdf", "%PDF-1.4 report", 1797413400);
        // The three folders share their first characters: "/A" is a string prefix of "/AB" and the
        // parent of "/A/B". Comparing paths by prefix would therefore hit all of them, which the
        // cancel test relies on.
        simulator.addFile("/A/one.pdf", "one");
        simulator.addFile("/AB/two.pdf", "two");
        simulator.addFile("/A/B/three.txt", "three");
        session = DropboxSession::create(DropboxSimulator::kAppKey, DropboxSimulator::kAppSecret, kDropboxRootDropbox);
        session->setDelegate(listener);
    }

    // The user approves on the sign-in page; the page's redirect reaches the session.
    void signIn()
    {
        const std::string page = session->oauthClient()->beginAuthorization();
        const auto redirect = environment.simulator().service().approve(page);
        ASSERT_TRUE(redirect);
        session->webSignInReachedRedirect(*redirect);
        // The code from the redirect is exchanged over the network, so the user is linked only
        // after the run loop has turned.
        ASSERT_TRUE(spinUntil([&] { return session->isLinked(); }));
        ASSERT_EQ(session->currentUserId(), DropboxSimulator::kUserId);
    }

    std::shared_ptr<DropboxRESTClient> client()
    {
        // Each call makes a new client for the user that signIn() links, so tests sign in first.
        // All clients report to the one recorder.
        auto made = DropboxRESTClient::create(session, std::string(DropboxSimulator::kUserId));
        made->setDelegate(recorder);
        return made;
    }

    // Declared first, so it is destroyed last: members go in reverse order, and the simulator must
    // outlive the session that talks to it.
    DropboxTestEnvironment environment;
    std::shared_ptr<DropboxSession> session;
    std::shared_ptr<SessionListener> listener = std::make_shared<SessionListener>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// The result of handleOpenURL tells whether a URL is addressed to the session, not whether it was
// accepted: the forged and the repeated callback both return true and are still refused. The count
// of code exchanges shows the refusal, 0 after the forged one and still 1 after the repeated one.
TEST_F(DropboxClient, ASignInThroughTheRedirectLinksTheUserAndForgedCallbacksAreRefused)
{
    EXPECT_FALSE(session->isLinked());
    const std::string page = session->oauthClient()->beginAuthorization();
    const auto redirect = environment.simulator().service().approve(page);
    ASSERT_TRUE(redirect);
    // Another state, and a URL of another scheme: refused, the sign-in goes on.
    const std::string scheme = session->callbackScheme();
    EXPECT_FALSE(session->handleOpenURL(*platform::URL::parse("other-scheme://2/token?code=x&state=y")));
    EXPECT_TRUE(session->handleOpenURL(*platform::URL::parse(scheme + "://2/token?code=forged&state=forged")));
    // A forged state must be stopped before its code goes to the server, and the sign-in under way
    // must survive it, or a stray URL could end it.
    EXPECT_TRUE(environment.simulator().service().codeExchanges() == 0);
    EXPECT_TRUE(session->oauthClient()->isAuthorizing());
    // The real one links the user.
    EXPECT_TRUE(session->handleOpenURL(*platform::URL::parse(*redirect)));
    ASSERT_TRUE(spinUntil([&] { return session->isLinked(); }));
    EXPECT_EQ(session->userIds(), (std::vector<std::string> { DropboxSimulator::kUserId }));
    // A second use of the same callback belongs to no sign-in.
    EXPECT_TRUE(session->handleOpenURL(*platform::URL::parse(*redirect)));
    EXPECT_EQ(environment.simulator().service().codeExchanges(), 1);

    // Unlinking takes effect within the call, so nothing is waited for.
    session->unlinkUserId(DropboxSimulator::kUserId);
    EXPECT_FALSE(session->isLinked());
}

TEST_F(DropboxClient, TheCancelCallbackEndsTheSignInAsCancelled)
{
    // With the application installed, linking goes through the URL opener and not through a web
    // screen, which is why no controller is needed below.
    environment.setApplicationInstalled(true);
    std::vector<std::string> opened;
    // Stands in for the system's opener: it records the URL and returns true, as if the
    // application had opened.
    platform::Application::sharedApplication()->setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    session->linkFromController(nullptr, {}, {});
    ASSERT_EQ(opened.size(), 1u);
    // rfind from position 0 can match only at the start, so 0 means that the URL begins with this
    // prefix.
    EXPECT_EQ(opened[0].rfind(std::string(kDropboxApplicationScheme) + "://authorize?url=", 0), 0u) << opened[0];
    EXPECT_TRUE(session->handleOpenURL(*platform::URL::parse(session->cancelURL())));
    // The cancel is handled inside handleOpenURL, so the listener is checked without spinning. It
    // arrives as a finished authorization that carries an error.
    ASSERT_EQ(listener->finished.size(), 1u);
    ASSERT_TRUE(listener->finished[0]);
    EXPECT_TRUE(listener->finished[0]->is(kDropboxErrorDomain, kCancelledLinkErrorCode));
    EXPECT_FALSE(session->isLinking());
    // The shared application outlives this test, and the opener refers to the local list of URLs,
    // so it is taken out before that list goes away.
    platform::Application::sharedApplication()->setURLOpener({});
}

TEST_F(DropboxClient, AccountInformationListingAndMissingPaths)
{
    signIn();
    auto rest = client();
    rest->loadAccountInfo();
    rest->loadMetadata("/");
    rest->loadMetadata("/Missing");
    // Two answers and one failure make three lines, in whatever order they arrive.
    ASSERT_TRUE(spinUntil([&] { return recorder->lines.size() == 3; }));
    ASSERT_TRUE(recorder->info);
    EXPECT_EQ(recorder->info->displayName, DropboxSimulator::kDisplayName);
    ASSERT_TRUE(recorder->metadata);
    ASSERT_TRUE(recorder->metadata->contents);
    std::vector<std::string> names;
    // A folder gets a trailing "/" to tell it from a file. Only direct children are expected:
    // "/A/B/three.txt" shows up as "/A/" alone.
    for (const auto& entry : *recorder->metadata->contents)
        names.push_back(entry.path + (entry.isDirectory ? "/" : ""));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "/A/", "/AB/", "/Report.pdf" }));
    ASSERT_EQ(recorder->errors.size(), 1u);
    EXPECT_EQ(recorder->errors[0].domain(), kDropboxErrorDomain);
    EXPECT_EQ(recorder->errors[0].code(), 404);
    EXPECT_EQ(recorder->errors[0].userInfo()[kErrorPathKey], platform::Value("/Missing"));
    auto asked = environment.simulator().requestedPaths("/metadata/");
    // The loads run side by side, so the order of the requests is not fixed. The root is asked for
    // with its trailing "/", and the account request falls outside the "/metadata/" prefix.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string> { "/metadata/dropbox/", "/metadata/dropbox/Missing" }));
}

TEST_F(DropboxClient, CancellingAPathsMetadataLoadLeavesLongerPathsRunning)
{
    signIn();
    auto& server = environment.simulator().server();
    // "/A" would answer first were it not cancelled.
    server.setFault("/metadata/dropbox/A", { .delaySeconds = 0.3 });
    // The delays keep all three loads running while the cancel is made. An uncancelled "/A" would
    // answer after 0.3 s, well before these two at 0.6 s, and its line would break the comparison
    // below.
    server.setFault("/metadata/dropbox/AB", { .delaySeconds = 0.6 });
    server.setFault("/metadata/dropbox/A/B", { .delaySeconds = 0.6 });
    auto rest = client();
    rest->loadMetadata("/A");
    rest->loadMetadata("/AB");
    rest->loadMetadata("/A/B");
    EXPECT_EQ(rest->runningRequestCount(), 3u);
    rest->cancelMetadataLoad("/A");
    // The count falls from 3 to 2 within the cancel call, before the run loop turns.
    EXPECT_EQ(rest->runningRequestCount(), 2u);
    ASSERT_TRUE(spinUntil([&] { return recorder->lines.size() == 2; }));
    // Both remaining answers are due at the same time, so they are sorted; "/" comes before "B",
    // which puts "/A/B" ahead of "/AB".
    std::sort(recorder->lines.begin(), recorder->lines.end());
    EXPECT_EQ(recorder->lines, (std::vector<std::string> { "metadata /A/B", "metadata /AB" }));

    // A search cancel matches the path the same way, a trailing "/" aside.
    recorder->lines.clear();
    rest->searchPath("/A", "o");
    rest->searchPath("/AB", "o");
    rest->cancelSearchOfPath("/A/");
    ASSERT_TRUE(spinUntil([&] { return recorder->lines.size() == 1; }));
    EXPECT_EQ(recorder->lines, (std::vector<std::string> { "search /AB o" }));
    // Neither the cancelled search nor the answered one may stay in the count.
    EXPECT_EQ(rest->runningRequestCount(), 0u);
}

TEST_F(DropboxClient, SearchFindsNamesBelowThePathInAnyCase)
{
    signIn();
    auto rest = client();
    // The match lies two levels down, in "/A/B", and differs in case; the keyword is reported back
    // as it was asked.
    rest->searchPath("/A", "THREE");
    ASSERT_TRUE(spinUntil([&] { return !recorder->lines.empty(); }));
    EXPECT_EQ(recorder->lines, (std::vector<std::string> { "search /A THREE" }));
    ASSERT_EQ(recorder->results.size(), 1u);
    EXPECT_EQ(recorder->results[0].path, "/A/B/three.txt");
}

TEST_F(DropboxClient, ADownloadBecomesTheFileOnlyWhenItSucceeds)
{
    signIn();
    auto rest = client();
    const std::string destination = environment.folder().file("report.pdf");
    rest->loadFile("/Report.pdf", destination);
    ASSERT_TRUE(spinUntil([&] { return !recorder->lines.empty(); }));
    EXPECT_EQ(recorder->lines, (std::vector<std::string> { "file" }));
    EXPECT_EQ(recorder->contentType, "application/pdf");
    std::ifstream in(destination);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), "%PDF-1.4 report");

    // Answers of 300 and more fail and leave what was there.
    struct Case {
        // 300 is the lowest status that must fail. The bodies are HTML, JSON, plain text and
        // nothing, so the failure cannot hang on what the body holds.
        int status;
        const char* body;
    } cases[] = { { 300, "<html>choose</html>" }, { 404, "{\"error\": \"not found\"}" }, { 500, "oops" }, { 503, "" } };
    for (const auto& c : cases) {
        recorder->lines.clear();
        recorder->errors.clear();
        // The queued answer takes the place of the stored file for this one request, so each round
        // queues its own.
        environment.simulator().server().queueAnswers("/files/dropbox/Report.pdf", { { .status = c.status, .body = c.body, .contentType = "text/html" } });
        // The destination still holds the first download, so writing an error body straight into
        // it would show in the comparison below.
        rest->loadFile("/Report.pdf", destination);
        ASSERT_TRUE(spinUntil([&] { return !recorder->lines.empty(); }));
        ASSERT_EQ(recorder->errors.size(), 1u) << c.status;
        EXPECT_EQ(recorder->errors[0].domain(), kDropboxErrorDomain);
        // The HTTP status itself is the error's code.
        EXPECT_EQ(recorder->errors[0].code(), c.status);
        std::ifstream again(destination);
        std::stringstream kept;
        kept << again.rdbuf();
        EXPECT_EQ(kept.str(), "%PDF-1.4 report") << c.status;
    }
    // A failed first download leaves no file.
    recorder->lines.clear();
    const std::string missing = environment.folder().file("missing.pdf");
    rest->loadFile("/Missing.pdf", missing);
    ASSERT_TRUE(spinUntil([&] { return !recorder->lines.empty(); }));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(DropboxClient, AnUploadNeverOverwrites)
{
    signIn();
    auto rest = client();
    const std::string source = environment.folder().file("local.pdf");
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the upload reads it.
    std::ofstream(source) << "%PDF-1.4 new";
    rest->uploadFile("Report.pdf", "/", std::nullopt, source);
    ASSERT_TRUE(spinUntil([&] { return !recorder->lines.empty(); }));
    // The folder "/" and the name join to "/Report.pdf" without a double slash. That name is
    // taken, so the server stores the upload under another, and the callback gives both.
    EXPECT_EQ(recorder->lines, (std::vector<std::string> { "uploaded /Report.pdf as /Report (1).pdf" }));
    EXPECT_EQ(environment.simulator().contents("/Report.pdf"), "%PDF-1.4 report");
    EXPECT_EQ(environment.simulator().contents("/Report (1).pdf"), "%PDF-1.4 new");
    const auto puts = environment.simulator().service().requests();
    // The list holds other requests too, so the upload is looked up by its method.
    const auto put = std::find_if(puts.begin(), puts.end(), [](const auto& request) { return request.method == "PUT"; });
    ASSERT_NE(put, puts.end());
    EXPECT_EQ(put->path, "/files_put/dropbox/Report.pdf");
    EXPECT_EQ(put->query, "overwrite=false");
}

TEST_F(DropboxClient, AnswersThatCannotBeReadFailCleanly)
{
    signIn();
    auto rest = client();
    // 3000 brackets that are never closed: no valid JSON, and nested deeply enough to strain a
    // parser that recurses.
    std::string deep(3000, '[');
    // Bodies that are no JSON, JSON that is no object, a path that climbs with "..", and a path
    // that is a number. All come with status 200, so only reading the body can make them fail.
    const std::string cases[] = { "not json", "[1, 2]", "\"fragment\"", "{\"path\": \"/../etc\"}", "{\"path\": 12}", deep };
    for (const auto& body : cases) {
        recorder->lines.clear();
        recorder->errors.clear();
        environment.simulator().server().queueAnswers("/metadata/dropbox/A", { { .status = 200, .body = body, .contentType = "application/json" } });
        rest->loadMetadata("/A");
        ASSERT_TRUE(spinUntil([&] { return !recorder->lines.empty(); })) << body.substr(0, 20);
        ASSERT_EQ(recorder->errors.size(), 1u) << body.substr(0, 20);
        EXPECT_EQ(recorder->errors[0].domain(), kDropboxErrorDomain);
        EXPECT_EQ(recorder->errors[0].code(), kBadAnswerErrorCode);
        // The path is the one asked for, not one taken from the answer, as the "/../etc" case
        // shows.
        EXPECT_EQ(recorder->errors[0].userInfo()[kErrorPathKey], platform::Value("/A"));
    }
}

TEST_F(DropboxClient, ARevokedAccessFailsWith401AndTellsTheSession)
{
    signIn();
    // Access is revoked on the server only; the session still counts as linked, so the client
    // learns of it from the answer.
    environment.simulator().service().revokeAll();
    auto rest = client();
    rest->loadMetadata("/");
    ASSERT_TRUE(spinUntil([&] { return !recorder->lines.empty(); }));
    ASSERT_EQ(recorder->errors.size(), 1u);
    EXPECT_EQ(recorder->errors[0].code(), 401);
    // Checked without more spinning: the session's delegate must have been told, once, by the time
    // the failure is recorded.
    EXPECT_EQ(listener->unauthorized, 1);
}

} // namespace dropbox_client_test
