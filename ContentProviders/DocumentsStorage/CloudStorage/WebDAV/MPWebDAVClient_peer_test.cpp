// The WebDAV client against real servers on loopback: Apache's mod_dav
// (Basic and Digest logins) and the program's own WebDAV server. Log-in
// with a wrong and a right password, the normalised repository URL, the
// reports of every operation, and cancelling waiting and running ones,
// judged by the client's reports, the served folder and Apache's access log.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVClient.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMProperty.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOperation.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVTestingStores.h"
#include "fileserver/server/WebDAVServerTesting.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/ApacheDAVServer.h"
#include "tests/support/ChildProcess.h"

namespace {

using webdav_client_testing::FreshCredentialStores;

// The servers are set up with this pair and the log-ins use it, so both sides change together.
constexpr const char* kUser = "user";
constexpr const char* kPassword = "secret";

// One report of the client.
struct Report {
    // A short name for the delegate method that was called; tests compare the names in order of
    // arrival.
    std::string slot;
    // The meaning depends on the slot: the local output file of a download, the requested target
    // of an upload, the file of a metadata reload, or the new storage URL. Listings, and failed
    // downloads and uploads, leave it empty.
    std::optional<platform::URL> url;
    std::optional<platform::URL> from;
    // Shared ownership lets a test examine the result after the operation that produced it has
    // gone.
    std::shared_ptr<MPWebDAVOMMultistatus> multistatus;
    // Set in the four slots whose names end in "Failed", empty in the others.
    std::optional<platform::Error> error;
    std::optional<std::string> contentType;
};

// Appends one Report per call, keeping the order in which the client speaks. The initialisers
// follow the field order of Report: slot, url, from, multistatus, error, contentType. An empty
// pair of braces leaves that field unset, so a new field in the middle of the struct would shift
// them.
class RecordingDelegate : public MPWebDAVClientDelegate {
public:
    void DAVClientLoadedMultistatus(MPWebDAVClient&, const std::shared_ptr<MPWebDAVOMMultistatus>& multistatus) override
    {
        reports.push_back({ "loadedMultistatus", {}, {}, multistatus, {}, {} });
    }
    void DAVClientLoadMultistatusFailedWithError(MPWebDAVClient&, const platform::Error& error) override
    {
        reports.push_back({ "loadMultistatusFailed", {}, {}, {}, error, {} });
    }
    void DAVClientDownloadedFileContentType(MPWebDAVClient&, const platform::URL& url, const std::optional<std::string>& type) override
    {
        reports.push_back({ "downloadedFile", url, {}, {}, {}, type });
    }
    void DAVClientDownloadFileFailedWithError(MPWebDAVClient&, const platform::Error& error) override
    {
        reports.push_back({ "downloadFileFailed", {}, {}, {}, error, {} });
    }
    void DAVClientUploadedFileFrom(MPWebDAVClient&, const platform::URL& url, const platform::URL& from) override
    {
        reports.push_back({ "uploadedFile", url, from, {}, {}, {} });
    }
    void DAVClientUploadFileFailedWithError(MPWebDAVClient&, const platform::Error& error) override
    {
        reports.push_back({ "uploadFileFailed", {}, {}, {}, error, {} });
    }
    void DAVClientDidUpdatedMetadataForUrl(MPWebDAVClient&, const std::shared_ptr<MPWebDAVOMMultistatus>& multistatus,
        const platform::URL& url) override
    {
        reports.push_back({ "updatedMetadata", url, {}, multistatus, {}, {} });
    }
    void DAVClientDidFailUpdatingMetadataForUrlWithError(MPWebDAVClient&, const platform::URL& url, const platform::Error& error) override
    {
        reports.push_back({ "updatingMetadataFailed", url, {}, {}, error, {} });
    }
    // Recorded in the same list as the operations' reports, which is what lets a test check that
    // it comes before the listing.
    void DAVClientDidUpdateStorageURL(MPWebDAVClient&, const platform::URL& url) override
    {
        reports.push_back({ "didUpdateStorageURL", url, {}, {}, {}, {} });
    }

    std::vector<std::string> slots() const
    {
        std::vector<std::string> names;
        for (const auto& report : reports)
            names.push_back(report.slot);
        return names;
    }
    // Runs the main run loop until `count` reports arrived.
    bool waitForReports(std::size_t count) const
    {
        // Returns true as soon as there are at least `count` reports, and false if the wait gives
        // up first. More may have arrived than asked for, so callers compare slots() with the
        // exact list afterwards.
        return platform::testing::spinUntil([&] { return reports.size() >= count; }, 120);
    }

    std::vector<Report> reports;
};

// Uses EXPECT because the fatal ASSERT macros need a function returning void. A text that does not
// parse marks the test as failed and yields a placeholder URL, so the caller never dereferences an
// empty optional.
platform::URL parse(const std::string& text)
{
    auto url = platform::URL::parse(text);
    EXPECT_TRUE(url) << text;
    return url ? *url : *platform::URL::parse("http://invalid.example/");
}

// The server a test talks to.
enum class PeerKind { ApacheBasic, ApacheDigest, Ours };

// Supplies the suffix of each test's name; googletest accepts only letters, digits and underscores
// there.
std::string peerName(const ::testing::TestParamInfo<PeerKind>& info)
{
    switch (info.param) {
    case PeerKind::ApacheBasic:
        return "ApacheBasic";
    case PeerKind::ApacheDigest:
        return "ApacheDigest";
    case PeerKind::Ours:
        return "Ours";
    }
    // Reached only for a value outside the enumeration; it gives that path a return value too.
    return "unknown";
}

// Runs each test against one server kind. SetUp fills exactly one of m_ours and m_apache, and
// base() and local() hide which, so test bodies need not know. The delegate belongs to the
// fixture, because a client refers to it only weakly.
class WebDAVClientPeers : public ::testing::TestWithParam<PeerKind> {
protected:
    // The order matters: the server object comes first since it provides the documents folder,
    // then the credential stores, then the served files, and the server starts last, with its
    // folder already filled.
    void SetUp() override
    {
        if (GetParam() == PeerKind::Ours) {
            m_ours.emplace();
            m_documents = m_ours->documents();
        } else {
            testsupport::ApacheDAVOptions options;
            // The two Apache kinds differ only in this option, so the same expectations cover
            // Basic and Digest.
            options.authentication = GetParam() == PeerKind::ApacheBasic ? testsupport::ApacheDAVOptions::Authentication::Basic
                                                                          : testsupport::ApacheDAVOptions::Authentication::Digest;
            options.user = kUser;
            options.password = kPassword;
            m_apache.emplace(options);
            m_documents = m_apache->documents();
        }
        // After the server's own container, which the stores then share.
        m_stores.emplace(GetParam() != PeerKind::Ours);
        fill();
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs against a
        // server that did not start.
        if (m_ours)
            ASSERT_TRUE(m_ours->start(std::string(kUser), std::string(kPassword)));
        else
            ASSERT_TRUE(m_apache->start()) << m_apache->reason() << m_apache->errorLog();
    }
    void TearDown() override
    {
        // The client goes first, cancelling what it still runs while the credential stores exist.
        m_client.reset();
        m_stores.reset();
    }

    // Tests depend on these contents: "/folder/" lists as four responses counting itself, a.txt
    // has five bytes, and report.pdf has 70001 bytes of 'r', by which an overwritten or incomplete
    // copy would show.
    void fill()
    {
        std::filesystem::create_directories(m_documents + "/folder/sub");
        testsupport::writeFile(m_documents + "/folder/a.txt", "alpha");
        testsupport::writeFile(m_documents + "/folder/report.pdf", std::string(70001, 'r'));
        testsupport::writeFile(m_documents + "/folder/sub/inner.txt", "inner");
    }

    std::string base() const { return m_ours ? m_ours->base : m_apache->base(); }
    platform::URL url(const std::string& path) const { return parse(base() + path); }
    std::string local(const std::string& path) const { return m_documents + path; }

    // A client for `repository`, reporting to delegate().
    MPWebDAVClient& makeClient(const platform::URL& repository)
    {
        // Assigning discards an earlier client of the fixture, and with it the operations that
        // client had queued.
        m_client = MPWebDAVClient::create(repository);
        m_client->setDelegate(m_delegate);
        return *m_client;
    }
    // A client logged in to "/folder/" (its first report consumed).
    MPWebDAVClient& loggedIn()
    {
        // The URL already ends in "/" and names its port, so the log-in changes no storage URL and
        // gives one report; from "/folder" there would be two.
        auto& client = makeClient(url("/folder/"));
        client.loginWithUsername(kUser, kPassword);
        EXPECT_TRUE(m_delegate->waitForReports(1));
        EXPECT_EQ(m_delegate->slots(), std::vector<std::string> { "loadedMultistatus" });
        EXPECT_TRUE(client.session()->isLinked());
        // Tests that start from here count their own reports from zero.
        m_delegate->reports.clear();
        return client;
    }

    // Apache's requests of a method for a path ("-" entries for Ours: it
    // keeps no log; the caller then relies on the other evidence).
    std::vector<std::string> requests(const std::string& method) const
    {
        // Stays empty for the program's own server. A test that expects no requests then passes
        // this check trivially and rests on the files and reports instead.
        std::vector<std::string> paths;
        if (m_apache)
            for (const auto& entry : m_apache->accessLog())
                if (entry.method == method)
                    paths.push_back(entry.path);
        return paths;
    }
    bool hasLog() const { return m_apache.has_value(); }

    std::optional<webdav_server_testing::SharedFolderServer> m_ours;
    std::optional<testsupport::ApacheDAVServer> m_apache;
    std::optional<FreshCredentialStores> m_stores;
    std::string m_documents;
    // One recorder serves successive clients of a test, so a test that replaces its client clears
    // the reports itself.
    std::shared_ptr<RecordingDelegate> m_delegate { std::make_shared<RecordingDelegate>() };
    std::shared_ptr<MPWebDAVClient> m_client;
    testsupport::TemporaryDirectory m_work { "webdav-client" };
};

TEST_P(WebDAVClientPeers, ALoginWithAWrongPasswordFailsAndStoresNothing)
{
    auto& client = makeClient(url("/folder/"));
    client.loginWithUsername(kUser, "wrong");
    ASSERT_TRUE(m_delegate->waitForReports(1));
    ASSERT_EQ(m_delegate->slots(), std::vector<std::string> { "loadMultistatusFailed" });
    const auto& error = *m_delegate->reports[0].error;
    EXPECT_EQ(error.domain(), "MPWebDAVErrorDomain");
    EXPECT_EQ(error.code(), 401);
    // A failed operation never reaches the client's success handling, so the session stays
    // unlinked and the repository URL is the one given to create().
    EXPECT_FALSE(client.session()->isLinked());
    EXPECT_EQ(client.repositoryURL(), url("/folder/"));
    // Looked at as a new run would see them, so credentials kept only in memory by the old run do
    // not count.
    auto& storage = FreshCredentialStores::restarted();
    EXPECT_TRUE(storage.credentialsByHostURL().empty());
    EXPECT_TRUE(storage.protectionSpacesByHostURL().empty());
    EXPECT_TRUE(m_stores->internetPasswords().empty());
}

// Follows one account from the first log-in through a simulated restart to unlinking; each part
// builds on the stores left by the one before.
TEST_P(WebDAVClientPeers, AFirstLoginReportsTheNormalisedURLBeforeTheListingAndIsLinkedInANewRun)
{
    // No "/" at the end: the accepted login makes it the host URL's form.
    auto& client = makeClient(url("/folder"));
    client.loginWithUsername(kUser, kPassword);
    // Two reports come from one log-in: the storage URL, then the listing that was asked for.
    ASSERT_TRUE(m_delegate->waitForReports(2));
    ASSERT_EQ(m_delegate->slots(), (std::vector<std::string> { "didUpdateStorageURL", "loadedMultistatus" }));
    EXPECT_EQ(m_delegate->reports[0].url, url("/folder/"));
    EXPECT_EQ(client.repositoryURL(), url("/folder/"));
    EXPECT_TRUE(client.session()->isLinked());
    // The session is a new one made for the normalised URL, not the one the client began with.
    EXPECT_EQ(client.session()->repositoryURL(), url("/folder/"));
    const auto& multistatus = m_delegate->reports[1].multistatus;
    ASSERT_TRUE(multistatus && multistatus->responses());
    // The folder, a.txt, report.pdf and sub.
    EXPECT_EQ(multistatus->responses()->size(), 4u);
    EXPECT_EQ(m_stores->internetPasswords().size(), 1u);

    // Once linked, a successful operation changes nothing more.
    m_delegate->reports.clear();
    // The client is linked now, so its success handling returns early and no second storage URL
    // report may appear.
    client.loadMultistatus(url("/folder/sub/"));
    ASSERT_TRUE(m_delegate->waitForReports(1));
    EXPECT_EQ(m_delegate->slots(), std::vector<std::string> { "loadedMultistatus" });

    // A new run: a new client of the stored URL is linked at once, the
    // password from the keychain, and lists without a log-in.
    m_client.reset();
    // The old client was released first, so its session in memory cannot be what makes the next
    // client linked.
    FreshCredentialStores::restarted();
    m_delegate->reports.clear();
    auto& again = makeClient(url("/folder/"));
    EXPECT_TRUE(again.session()->isLinked());
    // Nobody gave this client a password; it can only have come from the stored one.
    EXPECT_EQ(again.session()->credential()->password(), std::optional<std::string>(kPassword));
    again.loadMultistatus(url("/folder/"));
    ASSERT_TRUE(m_delegate->waitForReports(1));
    EXPECT_EQ(m_delegate->slots(), std::vector<std::string> { "loadedMultistatus" });

    // Unlinking forgets it.
    again.session()->unlink();
    EXPECT_TRUE(m_stores->internetPasswords().empty());
    // A further client shows that unlinking reached the stores, not merely the session it was
    // called on.
    EXPECT_FALSE(MPWebDAVClient::create(url("/folder/"))->session()->isLinked());
}

// Takes each kind of request through success and, for all of them, through a server error. The
// steps run in order and share files, so they cannot be reordered freely: the failed download
// checks the output of the first one, and the upload must find report.pdf already there.
TEST_P(WebDAVClientPeers, OperationsReachTheirSlots)
{
    auto& client = loggedIn();
    const std::string output = m_work.file("out.pdf");
    const std::string input = m_work.file("in.pdf");
    // The size and letter differ from those of report.pdf, so a comparison tells which file ended
    // up under which name.
    testsupport::writeFile(input, std::string(123457, 'i'));
    const auto inputURL = platform::URL::fileURLWithPath(input);

    // `ask` makes one request, `slot` names the single report it must cause, and `check` examines
    // that report and the files.
    struct Step {
        const char* name;
        std::function<void()> ask;
        const char* slot;
        std::function<void(const Report&)> check;
    };
    // The lambdas refer to the paths and the client above by reference, which holds because the
    // table is used up within this function.
    const std::vector<Step> steps = {
        { "download", [&] { client.downloadFile(url("/folder/report.pdf"), platform::URL::fileURLWithPath(output)); }, "downloadedFile",
            [&](const Report& report) {
                // A finished download reports the local file it wrote, not the remote URL.
                EXPECT_EQ(report.url, platform::URL::fileURLWithPath(output));
                EXPECT_FALSE(report.contentType);
                EXPECT_EQ(testsupport::readFile(output), testsupport::readFile(local("/folder/report.pdf")));
            } },
        { "download of a missing file", [&] { client.downloadFile(url("/folder/missing.pdf"), platform::URL::fileURLWithPath(output)); },
            "downloadFileFailed",
            [&](const Report& report) {
                EXPECT_EQ(report.error->code(), 404);
                // The earlier download stays as it was.
                EXPECT_EQ(testsupport::readFile(output), testsupport::readFile(local("/folder/report.pdf")));
            } },
        { "upload onto an existing name", [&] { client.uploadFile("report.pdf", url("/folder/"), inputURL); }, "uploadedFile",
            [&](const Report& report) {
                // The requested target is reported; the file went to a new name.
                EXPECT_EQ(report.url, url("/folder/report.pdf"));
                EXPECT_EQ(report.from, inputURL);
                // "report.pdf" was taken, so the upload went to "report (1).pdf"; the next line
                // checks that the original kept its 70001 bytes.
                EXPECT_EQ(testsupport::readFile(local("/folder/report (1).pdf")), testsupport::readFile(input));
                EXPECT_EQ(testsupport::readFile(local("/folder/report.pdf")), std::string(70001, 'r'));
            } },
        { "upload into a missing folder", [&] { client.uploadFile("x.pdf", url("/folder/none/"), inputURL); }, "uploadFileFailed",
            [&](const Report& report) { EXPECT_EQ(report.error->code(), 404); } },
        { "metadata", [&] { client.updateMultistatusForUrl(url("/folder/a.txt")); }, "updatedMetadata",
            [&](const Report& report) {
                EXPECT_EQ(report.url, url("/folder/a.txt"));
                ASSERT_TRUE(report.multistatus && report.multistatus->responses());
                // A reload asks about the file alone, so there is one response, unlike the four of
                // the folder's listing.
                ASSERT_EQ(report.multistatus->responses()->size(), 1u);
                const auto& propstat = report.multistatus->responses()->front()->propstat();
                ASSERT_TRUE(propstat && !propstat->empty());
                // The five bytes of "alpha".
                EXPECT_EQ(propstat->front()->property()->contentLength(), std::optional<std::uint64_t>(5));
            } },
        { "metadata of a missing file", [&] { client.updateMultistatusForUrl(url("/folder/missing.txt")); }, "updatingMetadataFailed",
            [&](const Report& report) {
                EXPECT_EQ(report.url, url("/folder/missing.txt"));
                EXPECT_EQ(report.error->code(), 404);
            } },
        { "listing of a missing folder", [&] { client.loadMultistatus(url("/folder/none/")); }, "loadMultistatusFailed",
            [&](const Report& report) { EXPECT_EQ(report.error->code(), 404); } },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Cleared for each step, so waiting for one report means one from this step.
        m_delegate->reports.clear();
        step.ask();
        ASSERT_TRUE(m_delegate->waitForReports(1));
        // Compares the whole list, so an extra report fails the step as well as a wrong one.
        ASSERT_EQ(m_delegate->slots(), std::vector<std::string> { step.slot });
        const Report& report = m_delegate->reports[0];
        if (report.error)
            EXPECT_EQ(report.error->domain(), "MPWebDAVErrorDomain");
        // A fatal failure inside a check leaves only that lambda; the loop goes on with the next
        // step.
        step.check(report);
    }
    // Finished operations, failed ones included, must leave the queue.
    EXPECT_TRUE(client.operationScheduler().operationQueue().empty());
}

// The listing occupies the scheduler while the two transfers wait, so cancelling them tests
// operations that have not begun.
TEST_P(WebDAVClientPeers, ADownloadOrUploadCancelledWhileWaitingBehindAListingNeverStarts)
{
    auto& client = loggedIn();
    const std::string output = m_work.file("never.pdf");
    const std::string input = m_work.file("in.pdf");
    testsupport::writeFile(input, "never sent");
    // A baseline, so that only requests made from here on count.
    const auto getsBefore = requests("GET").size();
    client.loadMultistatus(url("/folder/"));
    client.downloadFile(url("/folder/report.pdf"), platform::URL::fileURLWithPath(output));
    client.uploadFile("never.pdf", url("/folder/"), platform::URL::fileURLWithPath(input));
    // The run loop has not turned since the three calls, so the listing cannot have finished: one
    // operation runs and two wait.
    ASSERT_EQ(client.operationScheduler().operationQueue().size(), 3u);
    client.cancelFileDownload(url("/folder/report.pdf"));
    client.cancelFileUpload(platform::URL::fileURLWithPath(input));
    // Each cancel took out just its own operation: 3 - 1 - 1 = 1, the listing.
    EXPECT_EQ(client.operationScheduler().operationQueue().size(), 1u);

    // The listing goes on; a later listing runs after it, and nothing else.
    client.loadMultistatus(url("/folder/sub/"));
    ASSERT_TRUE(m_delegate->waitForReports(2));
    EXPECT_EQ(m_delegate->slots(), (std::vector<std::string> { "loadedMultistatus", "loadedMultistatus" }));
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_FALSE(std::filesystem::exists(local("/folder/never.pdf")));
    EXPECT_EQ(requests("GET").size(), getsBefore);
    EXPECT_TRUE(requests("PUT").empty());
    EXPECT_TRUE(client.operationScheduler().operationQueue().empty());
}

// The upload is alone in the queue, so it is the running operation when the cancel comes, unlike
// the waiting ones of the previous test.
TEST_P(WebDAVClientPeers, ACancelledRunningUploadReportsNothing)
{
    auto& client = loggedIn();
    const std::string input = m_work.file("in.pdf");
    testsupport::writeFile(input, std::string(4096, 'u'));
    client.uploadFile("taken back.pdf", url("/folder/"), platform::URL::fileURLWithPath(input));
    ASSERT_EQ(client.operationScheduler().operationQueueSize(), 1u);
    // Named by the local file, as cancelFileUpload matches the source and not the remote target.
    client.cancelFileUpload(platform::URL::fileURLWithPath(input));
    EXPECT_TRUE(client.operationScheduler().operationQueue().empty());

    // A listing after it is reported alone, and the upload's file is not
    // in the folder.
    client.loadMultistatus(url("/folder/"));
    // The recorder was empty after the log-in, so a report from the upload would appear beside the
    // listing and fail the comparison.
    ASSERT_TRUE(m_delegate->waitForReports(1));
    EXPECT_EQ(m_delegate->slots(), std::vector<std::string> { "loadedMultistatus" });
    EXPECT_FALSE(std::filesystem::exists(local("/folder/taken back.pdf")));
}

// Queues four operations: a running listing of "/folder/sub/", a metadata reload and a listing of
// a.txt, and a reload of report.pdf.
TEST_P(WebDAVClientPeers, CancelMultistatusLoadCancelsTheListingsAndMetadataReloadsOfThatURL)
{
    auto& client = loggedIn();
    const auto file = url("/folder/a.txt");
    client.loadMultistatus(url("/folder/sub/")); // runs
    client.updateMultistatusForUrl(file);
    // A listing of a file's URL, so that both kinds of operation are queued for the same URL.
    client.loadMultistatus(file);
    client.updateMultistatusForUrl(url("/folder/report.pdf"));
    client.cancelMultistatusLoad(file);
    // Both operations for a.txt are gone, leaving the running listing and the reload of
    // report.pdf.
    ASSERT_EQ(client.operationScheduler().operationQueue().size(), 2u);

    // The running listing too: it reports nothing.
    client.cancelMultistatusLoad(url("/folder/sub/"));
    // Cancelling the running listing must let the queue move on; otherwise the reload behind it
    // would never report.
    ASSERT_TRUE(m_delegate->waitForReports(1));
    ASSERT_EQ(m_delegate->slots(), std::vector<std::string> { "updatedMetadata" });
    EXPECT_EQ(m_delegate->reports[0].url, url("/folder/report.pdf"));
    EXPECT_TRUE(client.operationScheduler().operationQueue().empty());
    // No request for a.txt may have reached Apache. For the program's own server the list is empty
    // and the loop checks nothing.
    for (const auto& path : requests("PROPFIND"))
        EXPECT_EQ(path.find("a.txt"), std::string::npos) << path;

    // Nothing late arrives from the cancelled ones.
    client.loadMultistatus(url("/folder/"));
    // The reports were not cleared, so two means the earlier metadata report and this listing.
    ASSERT_TRUE(m_delegate->waitForReports(2));
    EXPECT_EQ(m_delegate->slots(), (std::vector<std::string> { "updatedMetadata", "loadedMultistatus" }));
}

// Discards a client with one operation running and one waiting, and then uses a second client to
// give any late activity time to show.
TEST_P(WebDAVClientPeers, DiscardingTheClientCancelsItsRunningOperationAndTheWaitingNeverStart)
{
    auto& client = loggedIn();
    const std::string output = m_work.file("never.pdf");
    const auto getsBefore = requests("GET").size();
    client.loadMultistatus(url("/folder/"));
    client.downloadFile(url("/folder/report.pdf"), platform::URL::fileURLWithPath(output));
    // Destroys the client, so the reference `client` must not be used from here on.
    m_client.reset();

    // Another client's exchange runs to its end meanwhile.
    auto other = std::make_shared<RecordingDelegate>();
    // Needs no log-in: the first client's accepted credential is stored, so this session starts
    // linked.
    auto second = MPWebDAVClient::create(url("/folder/"));
    second->setDelegate(other);
    second->loadMultistatus(url("/folder/"));
    ASSERT_TRUE(other->waitForReports(1));
    EXPECT_EQ(other->slots(), std::vector<std::string> { "loadedMultistatus" });
    // The first recorder is still alive, so an operation that outlived its client could have left
    // a report in it.
    EXPECT_TRUE(m_delegate->reports.empty());
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(requests("GET").size(), getsBefore);
}

// Each test above runs once per server kind, with the name from peerName at its end.
INSTANTIATE_TEST_SUITE_P(Servers, WebDAVClientPeers, ::testing::Values(PeerKind::ApacheBasic, PeerKind::ApacheDigest, PeerKind::Ours),
    peerName);

// Whether this process may listen on 127.0.0.1:80 and nothing does yet.
bool loopbackPort80IsFree()
{
    // Tries to bind the port and gives it back. A failure covers both reasons for skipping the
    // test: the process lacks the permission for a low port, or another socket is listening there.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // Old connections still in TIME_WAIT would otherwise make the port look taken.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // Port and address go into the structure in network byte order.
    address.sin_port = htons(80);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    // The socket is closed by now, leaving the port for the forwarder to take.
    return bound;
}

// Port 80 is HTTP's default, so only a server there can be reached by a URL without a port. Apache
// listens on a port of its own, and a forwarder makes it appear on 80.
TEST(WebDAVClientDefaultPort, AFirstLoginWithoutPortOrSlashReportsTheURLWithBoth)
{
    // Asked before any server is started, so a skipped run leaves nothing to stop.
    if (!loopbackPort80IsFree())
        GTEST_SKIP() << "127.0.0.1:80 cannot be listened on here";
    testsupport::ApacheDAVOptions options;
    options.authentication = testsupport::ApacheDAVOptions::Authentication::Basic;
    options.user = kUser;
    options.password = kPassword;
    testsupport::ApacheDAVServer apache(options);
    std::filesystem::create_directories(apache.documents() + "/folder");
    testsupport::writeFile(apache.documents() + "/folder/a.txt", "alpha");
    ASSERT_TRUE(apache.start()) << apache.reason() << apache.errorLog();
    // Port 80 of loopback passed on to Apache.
    testsupport::ChildProcess forwarder;
    // "fork" makes socat serve each connection in a child of its own and go on listening, so the
    // client may open more than one.
    ASSERT_TRUE(forwarder.start({ "socat", "TCP-LISTEN:80,bind=127.0.0.1,reuseaddr,fork",
        "TCP:127.0.0.1:" + std::to_string(apache.port()) }));
    // The client must not connect before the forwarder listens, or its log-in would fail for want
    // of a connection.
    ASSERT_TRUE(forwarder.waitForPort(80, 30));

    // Declared before the client and so destroyed after it.
    FreshCredentialStores stores;
    // This variable keeps the recorder alive; the client holds it only weakly.
    auto delegate = std::make_shared<RecordingDelegate>();
    auto client = MPWebDAVClient::create(parse("http://127.0.0.1/folder"));
    client->setDelegate(delegate);
    client->loginWithUsername(kUser, kPassword);
    ASSERT_TRUE(delegate->waitForReports(2));
    ASSERT_EQ(delegate->slots(), (std::vector<std::string> { "didUpdateStorageURL", "loadedMultistatus" }));
    // Given as "/folder" without a port, the URL gains both the ":80" and the final "/". The text
    // is compared because it shows the port written out.
    EXPECT_EQ(delegate->reports[0].url->absoluteString(), "http://127.0.0.1:80/folder/");
    EXPECT_EQ(client->repositoryURL().absoluteString(), "http://127.0.0.1:80/folder/");
    EXPECT_TRUE(client->session()->isLinked());
}

} // namespace
