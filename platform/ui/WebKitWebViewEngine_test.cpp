// The WebKitGTK engine against real pages from nginx on loopback, on the
// private X server of the CTest fixture. One engine process serves the
// whole program.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/foundation/Base64.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLCredentialStorage.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/testing/WebKitTestDisplay.h"
#include "tests/support/WebServers.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace webkit_engine_test {

using namespace platform;

// Reads a monotonic clock, so a change of the system's time can't shorten or stretch a wait. The
// value counts from an arbitrary start: subtract two readings, don't read one as a time of day.
double secondsNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Counts what the view reports and keeps the last error. It is a plain copyable value, and the
// tests rely on that: assigning a fresh RecordingDelegate() to the object clears counts, asked
// addresses and refused prefix in place, while the view goes on reporting to the same object.
class RecordingDelegate : public WebViewDelegate {
public:
    bool shouldStartLoad(WebView&, const WebRequest& request, WebViewNavigationType) override
    {
        asked.push_back(request.url);
        // rfind with position 0 tests for a prefix. An empty prefix matches at 0 in any address
        // and would refuse every navigation, so the second operand lets all of them through when
        // no prefix is set.
        return request.url.rfind(refusedPrefix, 0) != 0 || refusedPrefix.empty();
    }
    std::vector<std::string> asked;
    std::string refusedPrefix;
    void didStartLoad(WebView&) override { ++starts; }
    void didFinishLoad(WebView&) override { ++finishes; }
    void didFailLoad(WebView&, const Error& error) override
    {
        ++failures;
        lastError = error;
    }
    // True after a finish or a failure, whichever comes first. It stays true until the object is
    // reset, so a wait for a second load without a reset would return at once on the first load's
    // result.
    bool ended() const { return finishes + failures > 0; }
    int starts { 0 };
    int finishes { 0 };
    int failures { 0 };
    std::optional<Error> lastError;
};

// Turns the main run loop until the load ends or `seconds` pass.
bool runUntilLoadEnds(const RecordingDelegate& delegate, double seconds)
{
    // The end time is fixed once and each turn gets what remains of it, so a loop that comes back
    // early and often still can't wait longer in all than `seconds`.
    const double deadline = secondsNow() + seconds;
    while (!delegate.ended() && secondsNow() < deadline)
        RunLoop::main()->runInMode(kDefaultRunLoopMode, deadline - secondsNow(), true);
    return delegate.ended();
}

// What a command prints.
std::string commandOutput(const std::string& command)
{
    // A command that can't be started gives an empty string. Its exit status is not looked at and
    // its error output is not captured, so callers judge the text or the files that it leaves.
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        // Each pass appends the n bytes that were really read, so a short last block adds no stale
        // buffer content and zero bytes in the output are kept.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

struct GreyPage {
    int width { 0 };
    int height { 0 };
    std::string pixels;
    // Row by row from the top left, one byte a pixel. The cast matters where char is signed: white
    // (255) would otherwise read as -1 and pass the test for dark pixels (below 128).
    unsigned char at(int x, int y) const { return static_cast<unsigned char>(pixels[static_cast<std::size_t>(y) * width + x]); }
};

// The first page at 72 dpi in grey, drawn by pdftoppm.
GreyPage firstPageInGrey(const std::string& pdf, const std::string& stem)
{
    // At 72 dpi one pixel is one PDF point, so margins given in points compare directly with pixel
    // counts. With -singlefile the output is named stem.pgm, without a page number, which is the
    // name opened next.
    commandOutput("pdftoppm -gray -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + stem + "'");
    std::ifstream in(stem + ".pgm", std::ios::binary);
    // When the drawing is missing, the reads fail and width and height stay 0. The caller must
    // check the width before it uses the pixels.
    GreyPage page;
    std::string magic;
    int maximum = 0;
    in >> magic >> page.width >> page.height >> maximum;
    // One whitespace byte separates the PGM header from the pixels. Left in the stream, it would
    // become the first pixel and shift the whole picture by one.
    in.get();
    page.pixels.resize(static_cast<std::size_t>(page.width) * page.height);
    in.read(page.pixels.data(), static_cast<std::streamsize>(page.pixels.size()));
    return page;
}

// Display, engine factory, web server and its files are made once for the suite; the view, its
// delegate and the output directory are new for each test. Tests serve their own pages by writing
// into the server's files directory and naming them through url().
class WebKitEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A missing display or server is recorded here and asserted in SetUp, so each test fails
        // with the reason instead of running against nothing. The display comes first, before a
        // factory exists that could make an engine.
        s_displayReady = platform::testing::useWebKitTestDisplay(s_reason);
        if (!s_displayReady)
            return;
        WebView::setEngineFactory([] {
            WebKitEngineOptions options;
            // Short, so that the test of a script that never returns ends soon. Scripts in the
            // other tests must answer within 3 seconds or their text comes back empty; a test that
            // needs longer has to install its own factory.
            options.scriptDeadline = 3;
            return makeWebKitWebViewEngine(options);
        });
        s_server = new testsupport::NginxServer();
        s_serverReady = s_server->start();
        if (!s_serverReady)
            return;
        const std::string files = s_server->files();
        // The unusual size is what the page test looks for: a naturalWidth of 12 shows that this
        // image was fetched and decoded, not merely that its element exists.
        const Data png = Image::blank(12, 7)->pngData();
        testsupport::writeFile(files + "/dot.png", std::string(png.begin(), png.end()));
        testsupport::writeFile(files + "/page.html",
            "<html><head><title>Loopback page</title></head><body><h1>Hello</h1><img id='dot' src='dot.png'></body></html>");
        // The background of the html element spreads over the whole canvas, so although the
        // content is just 50 px high, the printed page is black up to its margins. The print test
        // measures that black area.
        testsupport::writeFile(files + "/black.html",
            "<html style='background:#000'><body style='margin:0'><div style='height:50px'></div></body></html>");
        testsupport::writeFile(files + "/red.html", "<html><body style='margin:0;background:#f00'></body></html>");
    }
    static void TearDownTestSuite()
    {
        // Views made after this suite no longer get its engine. The server pointer may still be
        // null here, when the display never came up, and deleting null does nothing.
        WebView::setEngineFactory(nullptr);
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_displayReady) << s_reason;
        ASSERT_TRUE(s_serverReady) << s_server->reason();
        // Several tests compare against this size: the script's window.innerWidth and innerHeight,
        // and the snapshot's pixel size.
        m_view = makeView<WebView>(Rect(0, 0, 480, 360));
        m_view->setDelegate(m_delegate);
    }

    std::string url(const std::string& name) const { return s_server->url("/files/" + name); }

    // Clears the delegate first, so what is counted belongs to this load alone and the helper can
    // be called repeatedly in one test. It returns void because the ASSERT macros leave the
    // function with a plain return.
    void loadAndWait(const std::string& address)
    {
        *m_delegate = RecordingDelegate();
        m_view->loadRequest(WebRequest(address));
        ASSERT_TRUE(runUntilLoadEnds(*m_delegate, 60)) << address;
        ASSERT_EQ(m_delegate->finishes, 1) << (m_delegate->lastError ? m_delegate->lastError->localizedDescription() : "");
    }

    static inline bool s_displayReady = false;
    static inline bool s_serverReady = false;
    static inline std::string s_reason;
    static inline testsupport::NginxServer* s_server = nullptr;
    std::shared_ptr<WebView> m_view;
    // Shared with the view in SetUp. Reset the object's contents, not this pointer: a new object
    // here would hear nothing until it was also set on the view.
    std::shared_ptr<RecordingDelegate> m_delegate = std::make_shared<RecordingDelegate>();
    testsupport::TemporaryDirectory m_dir { "webkit-engine" };
};

TEST_F(WebKitEngineTest, LoadsAPageWithItsImageAndReportsToTheDelegate)
{
    loadAndWait(url("page.html"));
    EXPECT_EQ(m_delegate->starts, 1);
    EXPECT_FALSE(m_view->isLoading());
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("document.title"), "Loopback page");
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("document.getElementById('dot').naturalWidth"), "12");
    // The viewport is the view's frame.
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("window.innerWidth + 'x' + window.innerHeight"), "480x360");
}

TEST_F(WebKitEngineTest, FailedLoadsReachTheDelegate)
{
    struct Case {
        const char* what;
        std::string address;
        // -1 means that the error comes from the network layer and its domain and code aren't
        // compared here; the refusal of an office document is the engine's own and must match
        // exactly.
        long code;
    };
    int closedPort = testsupport::freeLoopbackPort();
    const Case cases[] = {
        { "nothing listens", "http://127.0.0.1:" + std::to_string(closedPort) + "/", -1 },
        { "an office document", url("report.docx"), WebKitEngineErrorOfficeDocument },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        *m_delegate = RecordingDelegate();
        m_view->loadRequest(WebRequest(c.address));
        ASSERT_TRUE(runUntilLoadEnds(*m_delegate, 60));
        EXPECT_EQ(m_delegate->finishes, 0);
        ASSERT_EQ(m_delegate->failures, 1);
        if (c.code >= 0) {
            EXPECT_EQ(m_delegate->lastError->domain(), kWebKitEngineErrorDomain);
            EXPECT_EQ(m_delegate->lastError->code(), c.code);
        }
    }
}

TEST_F(WebKitEngineTest, ALoadThatNeverEndsStopsAtTheRequestsTimeLimit)
{
    int port = 0;
    // Connections queue in the backlog and are never answered.
    const int stalled = testsupport::listenOnLoopback(8, port);
    ASSERT_GE(stalled, 0);
    WebRequest request("http://127.0.0.1:" + std::to_string(port) + "/never");
    request.timeout = 1.5;
    const double started = secondsNow();
    m_view->loadRequest(request);
    ASSERT_TRUE(runUntilLoadEnds(*m_delegate, 60));
    // Closed after the load has ended. Closing earlier could break the queued connection, and the
    // load would then fail with a network error before its time limit.
    close(stalled);
    // Slightly under the limit of 1.5 s, to allow for timer granularity; a load that failed at
    // once would be caught here.
    EXPECT_GE(secondsNow() - started, 1.4);
    ASSERT_EQ(m_delegate->failures, 1);
    EXPECT_EQ(m_delegate->lastError->domain(), kWebKitEngineErrorDomain);
    EXPECT_EQ(m_delegate->lastError->code(), WebKitEngineErrorTimedOut);
    EXPECT_FALSE(m_view->isLoading());
}

TEST_F(WebKitEngineTest, MainLoopWorkGoesOnWhileAScriptIsAwaited)
{
    loadAndWait(url("page.html"));
    bool fired = false;
    // Nothing else in this test turns the main run loop after this line, so `fired` can become
    // true only if the evaluation below turns it while it waits.
    RunLoop::main()->performAfterDelay(0.05, nullptr, [&fired] { fired = true; });
    // The page keeps its thread busy for 0.5 s; the timer is due long before.
    const std::string answer
        = m_view->stringByEvaluatingJavaScript("(function(){var t=Date.now();while(Date.now()-t<500){};return 'busy done';})()");
    EXPECT_EQ(answer, "busy done");
    EXPECT_TRUE(fired);
}

// A download started before a synchronous evaluation ends while the page's
// script still runs: the page polls (synchronous requests to nginx) for
// the file that the download's completion handler writes, so the script
// can only answer "seen" after the completion was delivered during the
// wait.
TEST_F(WebKitEngineTest, ADownloadEndingDuringAScriptsWaitIsDelivered)
{
    const std::string files = s_server->files();
    // A file left from an earlier run would make the page answer \"seen\" on its first poll,
    // before the download had ended.
    std::filesystem::remove(files + "/delivered.txt");
    testsupport::writeFile(files + "/payload.bin", std::string(256 * 1024, 'p'));
    // A view whose evaluations may wait long enough for a busy machine.
    WebView::setEngineFactory([] {
        WebKitEngineOptions options;
        // Longer than the 30 s that the page's own loop may take, so a download that never arrives
        // gives the answer \"not seen\" and not the empty text of a passed deadline.
        options.scriptDeadline = 60;
        return makeWebKitWebViewEngine(options);
    });
    auto view = makeView<WebView>(Rect(0, 0, 480, 360));
    // The suite's 3 s factory is put back as soon as the view is made, so a failed assertion
    // further down can't leave the long deadline to later tests.
    WebView::setEngineFactory([] {
        WebKitEngineOptions options;
        options.scriptDeadline = 3;
        return makeWebKitWebViewEngine(options);
    });
    auto loads = std::make_shared<RecordingDelegate>();
    view->setDelegate(loads);
    view->loadRequest(WebRequest(url("page.html")));
    ASSERT_TRUE(runUntilLoadEnds(*loads, 60));
    ASSERT_EQ(loads->finishes, 1);

    // Set just before the evaluation and cleared just after it. The completion handler copies its
    // value, which tells a delivery during the wait from one after it.
    bool evaluating = false;
    bool delivered = false;
    bool deliveredWhileEvaluating = false;
    std::uintmax_t downloadedBytes = 0;
    std::optional<Error> downloadError;
    auto task = URLSession::shared()->downloadTaskWithRequest(URLRequest::requestWithURL(URL::parse(url("payload.bin"))),
        [&](const std::optional<URL>& location, std::shared_ptr<URLResponse>, const std::optional<Error>& error) {
            delivered = true;
            deliveredWhileEvaluating = evaluating;
            downloadError = error;
            if (location)
                downloadedBytes = std::filesystem::file_size(location->path());
            // Written last, after the results above are stored: this file is what releases the
            // page's script, so its answer \"seen\" implies that they are already recorded.
            testsupport::writeFile(s_server->files() + "/delivered.txt", "yes");
        });
    task->resume();

    evaluating = true;
    // The changing query keeps a cached 404 from hiding the file once it appears. Synchronous
    // requests and the 20 ms busy loop between them keep the script from returning to its event
    // loop, so the evaluation stays open until the file is there or 30 s have passed.
    const std::string answer = view->stringByEvaluatingJavaScript(
        "(function(){var t=Date.now();while(Date.now()-t<30000){"
        "var x=new XMLHttpRequest();x.open('GET','delivered.txt?'+Date.now(),false);x.send();"
        "if(x.status==200)return 'seen';"
        "var w=Date.now();while(Date.now()-w<20){}}"
        "return 'not seen';})()");
    evaluating = false;

    EXPECT_EQ(answer, "seen");
    ASSERT_TRUE(delivered);
    EXPECT_TRUE(deliveredWhileEvaluating);
    // The message is evaluated only when the check fails, that is when an error is present, so an
    // empty optional is never dereferenced.
    EXPECT_FALSE(downloadError) << downloadError->localizedDescription();
    EXPECT_EQ(downloadedBytes, 256u * 1024u);
}

TEST_F(WebKitEngineTest, AScriptThatNeverReturnsAnswersEmptyAtTheDeadlineAndThePageCanLoadAgain)
{
    loadAndWait(url("page.html"));
    const double started = secondsNow();
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("while(true){}"), "");
    const double waited = secondsNow() - started;
    // The suite's script deadline is 3 s; 2.9 allows for timer granularity. The wide upper bound
    // leaves room on a busy machine for ending the web process.
    EXPECT_GE(waited, 2.9);
    EXPECT_LT(waited, 30);
    // The same view must load and answer scripts again, which shows that the endless script's
    // process doesn't stay in the way of the next page.
    loadAndWait(url("page.html"));
    EXPECT_EQ(m_view->stringByEvaluatingJavaScript("document.title"), "Loopback page");
}

// A view with no page in it (nothing loaded yet, a load that failed
// before any page came, a refused office document) has nothing the engine
// can print: the print ends with the engine's print error.
TEST_F(WebKitEngineTest, AViewWithoutAPageEndsItsPrintWithAnError)
{
    struct Case {
        const char* what;
        std::string address; // "" loads nothing
    };
    const Case cases[] = {
        { "nothing loaded", "" },
        { "nothing listens", "http://127.0.0.1:" + std::to_string(testsupport::freeLoopbackPort()) + "/" },
        { "an office document", url("report.docx") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new view for each case, so no page or error state carries over from the case before.
        auto view = makeView<WebView>(Rect(0, 0, 480, 360));
        auto delegate = std::make_shared<RecordingDelegate>();
        view->setDelegate(delegate);
        if (!c.address.empty()) {
            view->loadRequest(WebRequest(c.address));
            ASSERT_TRUE(runUntilLoadEnds(*delegate, 60));
            ASSERT_EQ(delegate->failures, 1);
        }
        const std::string pdf = m_dir.file("nothing.pdf");
        // Called directly after the failure or with no load at all. The print must come back with
        // an error status and not wait for a page.
        auto status = view->printToPDF(pdf, { 612, 792 }, {});
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().domain(), kWebKitEngineErrorDomain);
        EXPECT_EQ(status.error().code(), WebKitEngineErrorPrint);
    }
}

TEST_F(WebKitEngineTest, PrintsToPDFPagesOfThePaperWithItsMargins)
{
    loadAndWait(url("black.html"));
    struct Case {
        const char* paper;
        Size size;
        EdgeInsets margins;
    };
    // The A4 case has four different margins, so sides that were swapped on the way to the printer
    // show up as a mismatch.
    const Case cases[] = {
        { "A4", { 595.28, 841.89 }, { 36, 18, 54, 27 } },
        { "Letter", { 612, 792 }, { 72, 36, 36, 72 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        const std::string pdf = m_dir.file(std::string(c.paper) + ".pdf");
        // The returned status tests true when it holds an error, so false is the success here; the
        // test above asks the same through ok().
        ASSERT_FALSE(m_view->printToPDF(pdf, c.size, c.margins));
        // pdfinfo reads the boxes.
        const std::string info = commandOutput("pdfinfo -box '" + pdf + "'");
        EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
        // The text must match pdfinfo's columns to the space. For A4, 595.28 and 841.89 round to
        // 595 and 842, so the line ends in \"595.00   842.00\".
        char mediaBox[128];
        // Cairo writes whole points for the page size.
        std::snprintf(mediaBox, sizeof mediaBox, "MediaBox:            0.00     0.00   %6.2f   %6.2f", std::round(c.size.width),
            std::round(c.size.height));
        EXPECT_NE(info.find(mediaBox), std::string::npos) << info;
        // pdftoppm draws the page: the black canvas fills exactly the part
        // inside the margins.
        const GreyPage page = firstPageInGrey(pdf, m_dir.file(c.paper));
        ASSERT_GT(page.width, 0);
        // Starts as an inside-out box that the first dark pixel turns into a real one. If none is
        // found, right stays -1 and the assertion after the loop reports an empty page before the
        // margins are compared.
        int left = page.width, right = -1, top = page.height, bottom = -1;
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x)
                if (page.at(x, y) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0) << "nothing drawn";
        EXPECT_NEAR(left, c.margins.left, 1.5);
        EXPECT_NEAR(top, c.margins.top, 1.5);
        // Counts the light columns to the right of the box: with a width of 612 and the last dark
        // column at 539, 612 - 1 - 539 = 72. The tolerance of 1.5 absorbs the rounded page size
        // and a blended edge pixel.
        EXPECT_NEAR(page.width - 1 - right, c.margins.right, 1.5);
        EXPECT_NEAR(page.height - 1 - bottom, c.margins.bottom, 1.5);
    }
}

TEST_F(WebKitEngineTest, SnapshotsShowThePageAtTheViewsSizeAndScreenshotsGetOne)
{
    loadAndWait(url("red.html"));
    auto image = m_view->snapshot();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 480);
    EXPECT_EQ(image->pixelHeight(), 360);
    // Pixels read as alpha, red, green, blue from the high byte down, so this is opaque red. The
    // centre is sampled here and a point near the corner for the kept picture below.
    EXPECT_EQ(image->pixel(240, 180), 0xFFFF0000u);
    // The finished load also left a picture for screenshots.
    const double deadline = secondsNow() + 30;
    // The picture may arrive some time after the delegate heard of the finish, so the run loop has
    // to turn until it is there; checking straight after loadAndWait would depend on timing.
    while (!m_view->engineSnapshot() && secondsNow() < deadline)
        RunLoop::main()->runInMode(kDefaultRunLoopMode, deadline - secondsNow(), true);
    ASSERT_TRUE(m_view->engineSnapshot());
    EXPECT_EQ(m_view->engineSnapshot()->pixel(10, 10), 0xFFFF0000u);
}

} // namespace webkit_engine_test

namespace webkit_engine_test {

TEST_F(WebKitEngineTest, ServerRedirectsAreAskedOnlyWhenTheViewWantsIt)
{
    // A sign-in form that sends the browser on to an application's callback.
    testsupport::PrinterSimulator server({ "", "127.0.0.49", 0, false });
    ASSERT_TRUE(server.start());
    auto redirect = [] {
        testsupport::PrinterSimulator::ScriptedAnswer answer;
        answer.status = 302;
        answer.contentType = "text/html";
        // No page can come from this address, so the load ends without a finish whether or not the
        // delegate is asked. What tells the two passes apart is whether the address appears in the
        // delegate's list.
        answer.headers.emplace_back("Location", "tp-example-callback://done?authcode=abc");
        return answer;
    };
    const std::string form = server.baseURL() + "/signin";
    for (const bool asks : { false, true }) {
        SCOPED_TRACE(asks ? "asked" : "not asked");
        server.queueAnswers("/signin", { redirect() });
        *m_delegate = RecordingDelegate();
        // Set after the delegate's reset, which clears the prefix. The sign-in address itself
        // doesn't match it and may start.
        m_delegate->refusedPrefix = "tp-example-callback:";
        m_view->setAsksAboutRedirects(asks);
        m_view->loadRequest(WebRequest(form));
        ASSERT_TRUE(runUntilLoadEnds(*m_delegate, 60));
        EXPECT_EQ(m_delegate->finishes, 0);
        const bool heard = std::find(m_delegate->asked.begin(), m_delegate->asked.end(),
                               "tp-example-callback://done?authcode=abc")
            != m_delegate->asked.end();
        EXPECT_EQ(heard, asks);
    }
}

// A printer's page: its own certificate, a password of realm "admin". The
// engine takes the certificate only when the application accepted that
// one for the host, and answers the password question from the session's
// store, once: without the right one the load fails.
TEST_F(WebKitEngineTest, APrintersPageNeedsItsAcceptedCertificateAndTheStoredPassword)
{
    testsupport::PrinterSimulator printer({ "", "127.0.0.49", 0, true });
    // A second server of the same kind with a certificate of its own. It is never loaded from; its
    // certificate is accepted for the first one's host, to show that accepting some certificate
    // isn't enough.
    testsupport::PrinterSimulator impostor({ "", "127.0.0.50", 0, true });
    for (auto* server : { &printer, &impostor })
        server->setRequestHandler([](const testsupport::PrinterSimulator::Request& request, const auto&) {
            testsupport::PrinterSimulator::ScriptedAnswer answer;
            answer.contentType = "text/html";
            auto field = request.headers.find("authorization");
            if (field != request.headers.end() && field->second == "Basic YWRtaW46czNjcmV0") { // admin:s3cret
                answer.body = "<html><head><title>Admin page</title></head><body>in</body></html>";
                return std::optional(answer);
            }
            // The refusal carries a complete page with a title. An engine that showed it would
            // report a finish, so the steps that expect none also prove that a 401 page isn't
            // taken for a loaded one.
            answer.status = 401;
            answer.headers.emplace_back("WWW-Authenticate", "Basic realm=\"admin\"");
            answer.body = "<html><head><title>Refused</title></head><body>out</body></html>";
            return std::optional(answer);
        });
    ASSERT_TRUE(printer.start());
    ASSERT_TRUE(impostor.start());
    // Turns PEM text into the DER bytes that the credential store is given: drops the BEGIN line,
    // cuts at the END line and decodes the Base64 between them.
    auto der = [](const std::string& pem) {
        std::string body = pem.substr(pem.find('\n') + 1);
        body = body.substr(0, body.find("-----END"));
        auto bytes = Base64::decode(body, true).value_or(Data());
        return std::string(bytes.begin(), bytes.end());
    };
    auto& storage = URLCredentialStorage::shared();
    storage.reset();
    // Host, port, protocol and realm describe the printer's password question; the realm is the
    // one its WWW-Authenticate header names. The credential is stored under this space for the
    // engine to find.
    URLProtectionSpace space;
    space.host = "127.0.0.49";
    space.port = static_cast<int>(printer.port());
    space.protocol = "https";
    space.realm = "admin";
    const std::string page = printer.baseURL() + "/?contentOnly=1";
    auto title = [&] { return m_view->stringByEvaluatingJavaScript("document.title"); };
    struct Step {
        const char* label;
        std::string accepted; // DER; empty: none
        const char* password; // nullptr: none stored
        bool loads;
        const char* title;
    } steps[] = {
        { "no certificate accepted", "", "s3cret", false, "" },
        { "another printer's certificate accepted", der(impostor.certificatePEM()), "s3cret", false, "" },
        { "its certificate, no password", der(printer.certificatePEM()), nullptr, false, "" },
        { "its certificate, a wrong password", der(printer.certificatePEM()), "wrong", false, "" },
        { "its certificate and password", der(printer.certificatePEM()), "s3cret", true, "Admin page" },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        // The store is shared by the process. Without this reset, the step with no password would
        // still find the one stored by the step before it, and a certificate accepted earlier
        // would count too.
        storage.reset();
        if (!step.accepted.empty())
            storage.setAcceptedCertificate("127.0.0.49", step.accepted);
        if (step.password)
            storage.setDefaultCredential(URLCredential::withUser("admin", step.password), space);
        *m_delegate = RecordingDelegate();
        m_view->loadRequest(WebRequest(page));
        ASSERT_TRUE(runUntilLoadEnds(*m_delegate, 60));
        EXPECT_EQ(m_delegate->finishes, step.loads ? 1 : 0);
        if (step.loads)
            EXPECT_EQ(title(), step.title);
    }
    // Leaves no accepted certificate or password behind for tests that run later in this process.
    storage.reset();
}

} // namespace webkit_engine_test

namespace webkit_engine_test {

// A loopback port nothing listens on.
unsigned closedPort()
{
    // Starts a server to be given a port, then stops it, so the port was just usable and now has
    // no listener. Gives 0 when the server can't start; callers must check for that.
    testsupport::PrinterSimulator probe({ "", "127.0.0.50", 0, false });
    if (!probe.start())
        return 0;
    const unsigned port = probe.port();
    probe.stop();
    return port;
}

TEST_F(WebKitEngineTest, LoadFailuresReadInTheURLSystemsCodes)
{
    testsupport::PrinterSimulator server({ "", "127.0.0.50", 0, false });
    ASSERT_TRUE(server.start());
    testsupport::PrinterSimulator::ScriptedAnswer callback;
    callback.status = 302;
    callback.contentType = "text/html";
    callback.headers.emplace_back("Location", "steward-test://oauth2/callback?code=abc&state=xyz");
    testsupport::PrinterSimulator::Fault dropped;
    dropped.body = testsupport::PrinterSimulator::BodyFault::DropConnection;
    testsupport::PrinterSimulator::Fault stall;
    // Well past the 1 s limit of the case that asks for this path, so the load's own time-out
    // comes first.
    stall.delaySeconds = 10;
    server.setFault("/dropped", dropped);
    server.setFault("/stall", stall);
    // Taken while `server` is running on the same address, so the probe can't be given the port
    // that `server` holds.
    const unsigned closed = closedPort();
    ASSERT_NE(closed, 0u);

    struct Case {
        const char* name;
        std::string address;
        double timeout;
        const char* domain;
        std::int64_t code;
    };
    // The refused redirect must stay the last case: the delegate is reset on each pass, and the
    // check after the loop looks for the callback address in what the last load asked.
    const std::vector<Case> cases {
        { "nobody listens", "http://127.0.0.50:" + std::to_string(closed) + "/", 60, kURLErrorDomain, kURLErrorCannotConnectToHost },
        { "connection dropped", server.baseURL() + "/dropped", 60, kURLErrorDomain, kURLErrorNetworkConnectionLost },
        { "no answer in time", server.baseURL() + "/stall", 1, kURLErrorDomain, kURLErrorTimedOut },
        { "redirect refused", server.baseURL() + "/signin", 60, kWebKitErrorDomain, kWebKitErrorFrameLoadInterrupted },
    };
    // Without this the redirect to the callback would not be put to the delegate, and its refusal,
    // which the last case expects as an interrupted load, could not happen.
    m_view->setAsksAboutRedirects(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.queueAnswers("/signin", { callback });
        *m_delegate = RecordingDelegate();
        m_delegate->refusedPrefix = "steward-test:";
        WebRequest request(c.address);
        request.timeout = c.timeout;
        m_view->loadRequest(request);
        ASSERT_TRUE(runUntilLoadEnds(*m_delegate, 60));
        EXPECT_EQ(m_delegate->finishes, 0);
        ASSERT_TRUE(m_delegate->lastError);
        // The delegate receives the engine's own error; the translation is a separate call on it.
        // Both the new codes and the kept original can therefore be compared with lastError.
        const Error mapped = webLoadErrorInURLCodes(*m_delegate->lastError);
        EXPECT_EQ(mapped.domain(), c.domain) << *m_delegate->lastError;
        EXPECT_EQ(mapped.code(), c.code) << *m_delegate->lastError;
        // What the engine said stays underneath.
        ASSERT_NE(mapped.underlyingError(), nullptr);
        EXPECT_EQ(mapped.underlyingError()->domain(), m_delegate->lastError->domain());
    }
    // The caught redirect was asked about and not followed.
    EXPECT_NE(std::find(m_delegate->asked.begin(), m_delegate->asked.end(), "steward-test://oauth2/callback?code=abc&state=xyz"),
        m_delegate->asked.end());
    // Errors already in the URL system's codes stay as they are.
    const Error offline(kURLErrorDomain, kURLErrorNotConnectedToInternet);
    EXPECT_EQ(webLoadErrorInURLCodes(offline).code(), kURLErrorNotConnectedToInternet);
    // No underlying error shows that the error came back as it was, not wrapped in a second one
    // with the same code.
    EXPECT_EQ(webLoadErrorInURLCodes(offline).underlyingError(), nullptr);
}

} // namespace webkit_engine_test
