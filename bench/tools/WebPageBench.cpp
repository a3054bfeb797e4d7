// A page of the printer's embedded web server, from its row chosen in the
// advanced settings to the page saying its content has loaded: the row
// makes the content-only view, which checks "/AuthChk" over HTTPS
// (certificate pinned to the printer), then loads the page in the WebKit
// engine and waits for the content pane's "loaded" event. The reference,
// in the same run, is the engine alone loading the same address unchecked
// (no check, the certificate the first round accepted) and waiting for
// the same event through the same hook. Both sides take turns on a
// server of ours (the printer simulator over HTTPS, the page's jQuery
// from Debian's libjs-jquery, "loaded" fired every 2 ms once the page is
// up); prints the median and mean of each side and their ratio (goal:
// within 1.5x).
//
// Needs a display: without DISPLAY it starts a private Xvfb through the
// tests' fixture script.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/Stopwatch.h"
#include "bench/support/WebKitBenchDisplay.h"
#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/testing/WebKitTestDisplay.h"
#include "tools/ews/MPAdvanczAdadeerSettingsViewController.h"
#include "tools/testing/EwsWebServer.h"

namespace web_page_bench {

constexpr int kRounds = 40;
constexpr int kWarmUp = 3;
constexpr const char* kPage = "pgHostName";
// What the content-only view binds once the page has finished loading.
constexpr const char* kHookScript = "$('#contentPane').bind('loaded', function() { window.location = 'vqajaxhandler://loaded'; });";

bool turnUntil(const std::function<bool()>& done, double seconds)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && clock::now() < deadline)
        platform::RunLoop::main()->runInMode(platform::kDefaultRunLoopMode, 0.5, true);
    return done();
}

// The settings screen's container: what it is asked to show.
struct Container : platform::ViewController, IMPCompositeContentViewControllerDelegate {
    platform::ViewControllerRef shown;
    void compositeControllerWantsToShowController(platform::ViewController&, const platform::ViewControllerRef& c, bool) override { shown = c; }
    void compositeControllerWantsToPushController(platform::ViewController&, const platform::ViewControllerRef& c, bool) override { shown = c; }
};

// The engine alone: the page loaded as it stands, the hook bound when it
// finishes, the hook's address ends the round.
class EngineAlone : public platform::WebViewDelegate {
public:
    bool shouldStartLoad(platform::WebView&, const platform::WebRequest& request, platform::WebViewNavigationType) override
    {
        if (request.url.rfind("vqajaxhandler:", 0) == 0) {
            loaded = true;
            return false;
        }
        return true;
    }
    void didFinishLoad(platform::WebView& view) override
    {
        finished = true;
        (void)view.stringByEvaluatingJavaScript(kHookScript);
    }
    void didFailLoad(platform::WebView&, const platform::Error&) override { failed = true; }
    bool loaded { false };
    bool finished { false };
    bool failed { false };
};

struct RowRound {
    double seconds { -1 }; // negative: the page never said it loaded
    double checkSeconds { 0 }; // until the page's load began
};

// One round of the row chosen to "loaded".
RowRound throughTheRow(MPAdvanczAdadeerSettingsViewController& screen, Container& container, const platform::IndexPath& row)
{
    container.shown.reset();
    benchsupport::Stopwatch watch;
    screen.onSelectIndexPath(row);
    auto page = std::dynamic_pointer_cast<MPEwsContentOnlyViewController>(container.shown);
    if (!page)
        return {};
    page->view()->setFrame(platform::Rect { 0, 0, 320, 480 });
    page->viewWillAppear(false);
    RowRound round;
    const bool loaded = turnUntil(
                            [&] {
                                if (round.checkSeconds == 0 && page->webView() && page->webView()->isLoading())
                                    round.checkSeconds = watch.elapsed().seconds;
                                return page->isPageLoaded() || page->connectionAlert();
                            },
                            60)
        && page->isPageLoaded();
    const double seconds = watch.elapsed().seconds;
    page->viewWillDisappear(false);
    if (loaded)
        round.seconds = seconds;
    return round;
}

double engineAlone(const std::string& url)
{
    auto view = platform::makeView<platform::WebView>(platform::Rect(0, 0, 320, 480));
    auto loads = std::make_shared<EngineAlone>();
    view->setDelegate(loads);
    benchsupport::Stopwatch watch;
    view->loadRequest(platform::WebRequest(url));
    const bool loaded = turnUntil([&] { return loads->loaded || loads->failed; }, 60) && loads->loaded;
    const double seconds = watch.elapsed().seconds;
    view->setDelegate({});
    view->stopLoading();
    return loaded ? seconds : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double mean(const std::vector<double>& values)
{
    return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

int run()
{
    std::string reason;
    if (!platform::testing::useWebKitTestDisplay(reason)) {
        std::fprintf(stderr, "no display for the web engine: %s\n", reason.c_str());
        return 1;
    }
    const auto root = std::filesystem::temp_directory_path() / ("bench-tools-web-page-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    platform::Container::setRoot(root.string());
    std::filesystem::create_directories(platform::Container::temporaryDirectory());
    platform::WebView::setEngineFactory([] { return platform::makeWebKitWebViewEngine(); });

    toolstest::EwsWebServer server;
    server.setLoadedIntervalMilliseconds(2);
    if (!server.start()) {
        std::fprintf(stderr, "the printer's web server did not start\n");
        return 1;
    }
    MPEwsAuthChecker::setHTTPSPortForTesting(server.port());
    auto device = MPDevice::initWithModelName("Example Inkline 3", "Bench", "SN-BENCH-WEB");
    device->setIPAddresses({ MPIPAddress::addressWithString(server.address(), 0) });
    MPDevicesManager::defaultManager()->setCurrentDevice(device);

    auto screen = std::make_shared<MPAdvanczAdadeerSettingsViewController>(
        std::set<std::string> { "pgNetworkSummary", kPage, "pgDHCP" }, false, true);
    auto container = std::make_shared<Container>();
    screen->setCompositeDelegate(container);
    auto navigation = std::make_shared<platform::NavigationController>(screen);
    screen->view();
    const auto row = screen->dataSource().indexPathOfPage(kPage);
    if (!row) {
        std::fprintf(stderr, "no row for %s\n", kPage);
        return 1;
    }
    const std::string url = server.pageURL(kPage);

    // The first round pins the printer's certificate and hands it to the
    // engine; both sides then find the page's script in the engine's cache.
    for (int i = 0; i < kWarmUp; ++i) {
        if (throughTheRow(*screen, *container, *row).seconds < 0 || engineAlone(url) < 0) {
            std::fprintf(stderr, "a warm-up page never said it loaded\n");
            return 1;
        }
    }
    std::vector<double> ours;
    std::vector<double> checks;
    std::vector<double> reference;
    int failures = 0;
    for (int i = 0; i < kRounds; ++i) {
        const RowRound chosen = throughTheRow(*screen, *container, *row);
        const double alone = engineAlone(url);
        if (chosen.seconds < 0 || alone < 0) {
            ++failures;
            continue;
        }
        ours.push_back(chosen.seconds * 1000);
        checks.push_back(chosen.checkSeconds * 1000);
        reference.push_back(alone * 1000);
    }
    const std::size_t checksSent = [&] {
        std::size_t count = 0;
        for (const auto& request : server.server().requests())
            count += request.path == MPEwsAuthChecker::kAuthCheckPath;
        return count;
    }();
    std::printf("A printer web page from its row chosen to \"loaded\", %d rounds a side taking turns (%d failed)\n", kRounds, failures);
    std::printf("  row chosen (check, pinned certificate, page)  median %7.1f ms  mean %7.1f ms\n", median(ours), mean(ours));
    std::printf("    of which the check, until the page load begins median %7.1f ms  mean %7.1f ms\n", median(checks), mean(checks));
    std::printf("  engine alone, same page unchecked             median %7.1f ms  mean %7.1f ms\n", median(reference), mean(reference));
    std::printf("  authentication checks sent: %zu\n", checksSent);
    std::printf("  time ratio %.2fx (median), %.2fx (mean) (goal: within 1.5x)\n", median(ours) / median(reference),
        mean(ours) / mean(reference));

    MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
    MPEwsAuthChecker::setHTTPSPortForTesting(443);
    navigation.reset();
    screen.reset();
    platform::WebView::setEngineFactory(nullptr);
    server.server().stop();
    platform::Container::setRoot("");
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return failures == 0 ? 0 : 1;
}

} // namespace web_page_bench

int main()
{
    benchsupport::WebKitBenchDisplay display(STEWARD_XVFB_FIXTURE);
    if (display.failed())
        return 1;
    display.exitProgram(web_page_bench::run());
}
