// The WebKitGTK engine in a window shown by the desktop host, on the
// private X server of the CTest fixture: its widget sits over the web
// view's frame, follows it, leaves with it, and takes real clicks.

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/HostNativeLayer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/Window.h"
#include "platform/ui/host/WindowHost.h"
#include "platform/ui/testing/WebKitTestDisplay.h"
#include "tests/support/WebServers.h"

namespace webkit_host_placement_test {

double secondsNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Turns the main run loop until `done` holds or `seconds` pass.
bool turnLoopUntil(const std::function<bool()>& done, double seconds)
{
    const double deadline = secondsNow() + seconds;
    while (!done()) {
        if (secondsNow() >= deadline)
            return false;
        platform::RunLoop::main()->runInMode(platform::kDefaultRunLoopMode, std::min(0.05, deadline - secondsNow()), true);
    }
    return true;
}

GtkWidget* hostOverlay() { return static_cast<GtkWidget*>(platform::hostNativeLayer().container); }

// The engine's widget: the overlay's child above the host's drawing area.
GtkWidget* engineWidget()
{
    GtkWidget* overlay = hostOverlay();
    if (!overlay)
        return nullptr;
    for (GtkWidget* child = gtk_widget_get_first_child(overlay); child; child = gtk_widget_get_next_sibling(child))
        if (child != gtk_overlay_get_child(GTK_OVERLAY(overlay)))
            return child;
    return nullptr;
}

struct Box {
    int x, y, width, height;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.x << ", " << b.y << ", " << b.width << " x " << b.height << ")";
}

// Where GTK allocated the engine's widget in the host's overlay; none while
// it is not there or not shown.
std::optional<Box> allocatedBox()
{
    GtkWidget* widget = engineWidget();
    if (!widget || !gtk_widget_get_mapped(widget))
        return std::nullopt;
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(widget, hostOverlay(), &bounds))
        return std::nullopt;
    return Box { static_cast<int>(std::lround(bounds.origin.x)), static_cast<int>(std::lround(bounds.origin.y)),
        gtk_widget_get_width(widget), gtk_widget_get_height(widget) };
}

// What a command prints, trimmed; empty when it fails.
std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        if (pclose(pipe) != 0)
            return {};
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

class LoadWatcher : public platform::WebViewDelegate {
public:
    void didFinishLoad(platform::WebView&) override { ++finishes; }
    void didFailLoad(platform::WebView&, const platform::Error&) override { ++failures; }
    int finishes { 0 };
    int failures { 0 };
};

class WebKitHostPlacementTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_ready = platform::testing::useWebKitTestDisplay(s_reason);
        if (!s_ready)
            return;
        platform::WebView::setEngineFactory([] { return platform::makeWebKitWebViewEngine(); });
        s_server = new testsupport::NginxServer();
        if (!s_server->start()) {
            s_ready = false;
            s_reason = s_server->reason();
            return;
        }
        testsupport::writeFile(s_server->files() + "/link.html",
            "<html><body style='margin:0'><a href='target.html' style='display:block;height:100vh;background:#00f'>Go</a></body></html>");
        testsupport::writeFile(s_server->files() + "/target.html", "<html><head><title>Target</title></head><body></body></html>");
        platform::HostOptions options;
        if (!platform::startWindowHost(options)) {
            s_ready = false;
            s_reason = "the desktop host opened no window";
        }
    }
    static void TearDownTestSuite()
    {
        platform::WebView::setEngineFactory(nullptr);
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_ready) << s_reason;
        m_window = platform::makeView<platform::Window>();
        m_window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        if (m_window)
            m_window->setHidden(true);
    }

    std::string url(const std::string& name) const { return s_server->url("/files/" + name); }

    static inline bool s_ready = false;
    static inline std::string s_reason;
    static inline testsupport::NginxServer* s_server = nullptr;
    std::shared_ptr<platform::Window> m_window;
};

TEST_F(WebKitHostPlacementTest, TheWidgetSitsOverTheViewsWindowFrameAndFollowsFrameAndScrolling)
{
    auto scroller = platform::makeView<platform::ScrollView>(platform::Rect(20, 30, 280, 400));
    scroller->setContentSize({ 280, 2000 });
    m_window->addSubview(scroller);
    auto web = platform::makeView<platform::WebView>(platform::Rect(10, 40, 240, 160));
    scroller->addSubview(web);
    web->loadHTMLString("<html><body>Placed</body></html>");

    struct Step {
        const char* what;
        std::function<void()> change;
        Box expected;
    };
    const Step steps[] = {
        { "added", [] {}, { 30, 70, 240, 160 } },
        { "frame changed", [&] { web->setFrame(platform::Rect(5, 100, 200, 120)); }, { 25, 130, 200, 120 } },
        { "scrolled", [&] { scroller->setContentOffset({ 0, 120 }); }, { 25, 10, 200, 120 } },
        { "scroller moved", [&] { scroller->setFrame(platform::Rect(0, 50, 280, 400)); }, { 5, 30, 200, 120 } },
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_TRUE(turnLoopUntil([&] { return allocatedBox() == step.expected; }, 20))
            << step.what << ": allocated " << (allocatedBox() ? ::testing::PrintToString(*allocatedBox()) : "nothing") << ", expected " << step.expected;
    }
    web->removeFromSuperview();
}

TEST_F(WebKitHostPlacementTest, TheWidgetGoesWhenTheViewIsHiddenOrLeavesTheWindow)
{
    auto web = platform::makeView<platform::WebView>(platform::Rect(40, 60, 200, 100));
    m_window->addSubview(web);
    ASSERT_TRUE(turnLoopUntil([] { return allocatedBox() == Box { 40, 60, 200, 100 }; }, 20));

    web->setHidden(true);
    EXPECT_TRUE(turnLoopUntil([] { return engineWidget() && !gtk_widget_get_mapped(engineWidget()); }, 20));
    web->setHidden(false);
    EXPECT_TRUE(turnLoopUntil([] { return allocatedBox() == Box { 40, 60, 200, 100 }; }, 20));

    web->removeFromSuperview();
    EXPECT_TRUE(turnLoopUntil([] { return engineWidget() == nullptr; }, 20));
    // Off screen again the page keeps the view's size as its viewport.
    web->setFrame(platform::Rect(0, 0, 150, 90));
    EXPECT_EQ(web->stringByEvaluatingJavaScript("window.innerWidth + 'x' + window.innerHeight"), "150x90");
}

TEST_F(WebKitHostPlacementTest, AClickOnALinkAtTheWidgetsPlaceNavigates)
{
    auto web = platform::makeView<platform::WebView>(platform::Rect(40, 60, 240, 160));
    auto watcher = std::make_shared<LoadWatcher>();
    web->setDelegate(watcher);
    m_window->addSubview(web);
    web->loadRequest(platform::WebRequest(url("link.html")));
    ASSERT_TRUE(turnLoopUntil([&] { return watcher->finishes + watcher->failures > 0; }, 60));
    ASSERT_EQ(watcher->finishes, 1);
    ASSERT_TRUE(turnLoopUntil([] { return allocatedBox() == Box { 40, 60, 240, 160 }; }, 20));

    // The widget's middle in the coordinates of the window's X surface.
    GtkWidget* widget = engineWidget();
    GtkNative* native = gtk_widget_get_native(widget);
    graphene_point_t middle = GRAPHENE_POINT_INIT(120.f, 80.f);
    graphene_point_t inNative;
    ASSERT_TRUE(gtk_widget_compute_point(widget, GTK_WIDGET(native), &middle, &inNative));
    double surfaceX = 0, surfaceY = 0;
    gtk_native_get_surface_transform(native, &surfaceX, &surfaceY);
    // The host's window, found by this process's id and the host's title.
    const std::string window = commandOutput("xdotool search --all --onlyvisible --pid " + std::to_string(getpid()) + " --name '^Steward$' | head -n1");
    ASSERT_FALSE(window.empty());
    const std::string click = "xdotool mousemove --window " + window + " " + std::to_string(std::lround(inNative.x + surfaceX)) + " "
        + std::to_string(std::lround(inNative.y + surfaceY)) + " click 1";
    ASSERT_EQ(std::system(click.c_str()), 0) << click;

    EXPECT_TRUE(turnLoopUntil([&] { return web->stringByEvaluatingJavaScript("document.title") == "Target"; }, 30));
    web->removeFromSuperview();
}

} // namespace webkit_host_placement_test
