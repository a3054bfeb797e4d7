// The WebKitGTK engine in a window shown by the desktop host, on the
// private X server of the CTest fixture: its widget sits over the web
// view's frame, shows only what the scroll views around it leave visible,
// follows it, leaves with it, and takes real clicks, which the view's
// delegate may refuse like any navigation the page starts.

#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Control.h"
#include "platform/ui/HostNativeLayer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/WebKitWebViewEngine.h"
#include "platform/ui/Window.h"
#include "platform/ui/host/WindowHost.h"
#include "platform/ui/testing/WebKitTestDisplay.h"
#include "tests/support/ChildProcess.h"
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

// An overlay's first child that is not its main child.
GtkWidget* overlayChild(GtkWidget* overlay)
{
    if (!overlay)
        return nullptr;
    for (GtkWidget* child = gtk_widget_get_first_child(overlay); child; child = gtk_widget_get_next_sibling(child))
        if (child != gtk_overlay_get_child(GTK_OVERLAY(overlay)))
            return child;
    return nullptr;
}

// The engine's widget: the overlay's child above the host's drawing area
// (the clip that shows the visible part of the page).
GtkWidget* engineWidget() { return overlayChild(hostOverlay()); }

// The page itself, inside the engine's widget.
GtkWidget* pageWidget() { return overlayChild(engineWidget()); }

struct Box {
    int x, y, width, height;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "(" << b.x << ", " << b.y << ", " << b.width << " x " << b.height << ")";
}

// Where GTK allocated a widget, in the host overlay's coordinates; none
// while it is not there or not shown.
std::optional<Box> boxInOverlay(GtkWidget* widget)
{
    if (!widget || !gtk_widget_get_mapped(widget))
        return std::nullopt;
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(widget, hostOverlay(), &bounds))
        return std::nullopt;
    return Box { static_cast<int>(std::lround(bounds.origin.x)), static_cast<int>(std::lround(bounds.origin.y)),
        gtk_widget_get_width(widget), gtk_widget_get_height(widget) };
}

// The part of the page that shows: the engine's widget.
std::optional<Box> allocatedBox() { return boxInOverlay(engineWidget()); }

// The page's whole frame.
std::optional<Box> pageBox() { return boxInOverlay(pageWidget()); }

std::string describe(const std::optional<Box>& box) { return box ? ::testing::PrintToString(*box) : "nothing"; }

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

// Records the loads and the navigations it is asked about; answers
// `allowPageNavigations` for those that are not the test's own.
class LoadWatcher : public platform::WebViewDelegate {
public:
    bool shouldStartLoad(platform::WebView&, const platform::WebRequest& request, platform::WebViewNavigationType type) override
    {
        asked.push_back({ request.url, type });
        return type == platform::WebViewNavigationType::Other && request.url == ownURL ? true : allowPageNavigations;
    }
    void didStartLoad(platform::WebView&) override { ++starts; }
    void didFinishLoad(platform::WebView&) override { ++finishes; }
    void didFailLoad(platform::WebView&, const platform::Error&) override { ++failures; }
    struct Asked {
        std::string url;
        platform::WebViewNavigationType type;
    };
    std::vector<Asked> asked;
    std::string ownURL;
    bool allowPageNavigations { true };
    int starts { 0 };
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
            "<html><head><title>Link</title></head><body style='margin:0'><a href='target.html' style='display:block;height:100vh;background:#00f'>Go</a></body></html>");
        testsupport::writeFile(s_server->files() + "/target.html", "<html><head><title>Target</title></head><body></body></html>");
        testsupport::writeFile(s_server->files() + "/form.html",
            "<html><head><title>Form</title></head><body style='margin:0;height:100vh' onmouseup='document.title=\"Clicked\"'><input id='field' value=''></body></html>");
        // One desktop host for the process: both suites share it.
        static const bool hostStarted = platform::startWindowHost(platform::HostOptions());
        if (!hostStarted) {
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
        // The scroll view cuts the view's top off from here on.
        { "scrolled", [&] { scroller->setContentOffset({ 0, 120 }); }, { 25, 30, 200, 100 } },
        { "scroller moved", [&] { scroller->setFrame(platform::Rect(0, 50, 280, 400)); }, { 5, 50, 200, 100 } },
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

// Clicks the middle of the engine's widget with a real X pointer.
void clickWidgetMiddle()
{
    GtkWidget* widget = engineWidget();
    ASSERT_NE(widget, nullptr);
    GtkNative* native = gtk_widget_get_native(widget);
    graphene_point_t middle { gtk_widget_get_width(widget) / 2.f, gtk_widget_get_height(widget) / 2.f };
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
}

struct PageNavigationCase {
    const char* what;
    // Empty: a click on the link; otherwise the script that navigates.
    const char* script;
    bool allowed;
    platform::WebViewNavigationType expectedType;
    // The page given as HTML with its address as base, not loaded from it.
    bool fromString { false };
};

class WebKitPageNavigationTest : public WebKitHostPlacementTest, public ::testing::WithParamInterface<PageNavigationCase> { };

// A navigation the page starts reaches the delegate with its address and
// kind; let through it loads as the view's own would (start, finish,
// history), refused the page stays.
TEST_P(WebKitPageNavigationTest, ThePageOwnNavigationsAskTheDelegate)
{
    const PageNavigationCase& c = GetParam();
    auto web = platform::makeView<platform::WebView>(platform::Rect(40, 60, 240, 160));
    auto watcher = std::make_shared<LoadWatcher>();
    watcher->ownURL = url("link.html");
    watcher->allowPageNavigations = c.allowed;
    web->setDelegate(watcher);
    m_window->addSubview(web);
    if (c.fromString)
        web->loadHTMLString(testsupport::readFile(s_server->files() + "/link.html"), url("link.html"));
    else
        web->loadRequest(platform::WebRequest(url("link.html")));
    ASSERT_TRUE(turnLoopUntil([&] { return watcher->finishes + watcher->failures > 0; }, 60));
    ASSERT_EQ(watcher->finishes, 1);
    ASSERT_EQ(watcher->asked.size(), 1u) << "the view's own load is asked once, by the view";
    ASSERT_TRUE(turnLoopUntil([] { return allocatedBox() == Box { 40, 60, 240, 160 }; }, 20));

    if (*c.script)
        web->stringByEvaluatingJavaScript(c.script);
    else
        clickWidgetMiddle();

    ASSERT_TRUE(turnLoopUntil([&] { return watcher->asked.size() > 1; }, 30)) << "the delegate was never asked";
    EXPECT_EQ(watcher->asked[1].url, url("target.html"));
    EXPECT_EQ(watcher->asked[1].type, c.expectedType);
    if (c.allowed) {
        EXPECT_TRUE(turnLoopUntil([&] { return watcher->finishes == 2; }, 30));
        EXPECT_EQ(watcher->starts, 2);
        EXPECT_EQ(web->stringByEvaluatingJavaScript("document.title"), "Target");
        EXPECT_EQ(web->request().url, url("target.html"));
        // HTML given to the view is no history entry to go back to.
        EXPECT_EQ(web->canGoBack(), !c.fromString);
    } else {
        // The refusal was given in the signal: the next evaluation answers
        // from the same page, which never started another load.
        EXPECT_EQ(web->stringByEvaluatingJavaScript("document.title"), "Link");
        EXPECT_EQ(watcher->starts, 1);
        EXPECT_EQ(web->request().url, url("link.html"));
        EXPECT_FALSE(web->canGoBack());
    }
    EXPECT_EQ(watcher->failures, 0);
    web->removeFromSuperview();
}

INSTANTIATE_TEST_SUITE_P(ClicksAndScripts, WebKitPageNavigationTest,
    ::testing::Values(PageNavigationCase { "ClickAllowed", "", true, platform::WebViewNavigationType::LinkClicked },
        PageNavigationCase { "ClickRefused", "", false, platform::WebViewNavigationType::LinkClicked },
        PageNavigationCase { "ScriptAllowed", "location.href = 'target.html'; 'sent'", true, platform::WebViewNavigationType::Other },
        PageNavigationCase { "ScriptRefused", "location.href = 'target.html'; 'sent'", false, platform::WebViewNavigationType::Other },
        PageNavigationCase { "ScriptAllowedOnAPageGivenAsHTML", "location.href = 'target.html'; 'sent'", true,
            platform::WebViewNavigationType::Other, true },
        PageNavigationCase { "ScriptRefusedOnAPageGivenAsHTML", "location.href = 'target.html'; 'sent'", false,
            platform::WebViewNavigationType::Other, true }),
    [](const ::testing::TestParamInfo<PageNavigationCase>& info) { return std::string(info.param.what); });

// A view laid over the page (as a dialog lies over it) takes the clicks
// where the page is; the page takes them again once the view goes.
TEST_F(WebKitHostPlacementTest, AViewOverThePageTakesItsClicks)
{
    auto web = platform::makeView<platform::WebView>(platform::Rect(40, 60, 240, 160));
    auto watcher = std::make_shared<LoadWatcher>();
    watcher->ownURL = url("link.html");
    watcher->allowPageNavigations = false;
    web->setDelegate(watcher);
    m_window->addSubview(web);
    web->loadRequest(platform::WebRequest(url("link.html")));
    ASSERT_TRUE(turnLoopUntil([&] { return watcher->finishes + watcher->failures > 0; }, 60));
    ASSERT_TRUE(turnLoopUntil([] { return allocatedBox() == Box { 40, 60, 240, 160 } && gtk_widget_get_can_target(engineWidget()); }, 20));

    auto cover = platform::makeView<platform::Control>(platform::Rect(20, 40, 280, 200));
    int coverTaps = 0;
    cover->addAction([&](platform::Control&) { ++coverTaps; }, platform::ControlEventTouchUpInside);
    m_window->addSubview(cover);
    ASSERT_TRUE(turnLoopUntil([] { return !gtk_widget_get_can_target(engineWidget()); }, 20)) << "the covered page lets clicks through";
    EXPECT_FALSE(web->pageInput().takesClicks);
    clickWidgetMiddle();
    EXPECT_TRUE(turnLoopUntil([&] { return coverTaps == 1; }, 30)) << "the view over the page never got the click";
    EXPECT_EQ(watcher->asked.size(), 1u) << "the link under the view was clicked";

    cover->removeFromSuperview();
    EXPECT_TRUE(turnLoopUntil([] { return gtk_widget_get_can_target(engineWidget()); }, 20));
    EXPECT_TRUE(web->pageInput().takesClicks);
    clickWidgetMiddle();
    EXPECT_TRUE(turnLoopUntil([&] { return watcher->asked.size() > 1; }, 30)) << "the page takes clicks again";
    web->removeFromSuperview();
}

// The view says when the page takes clicks and when it has the keyboard,
// and counts the clicks the page has handled: a real click counts once the
// page's own handlers have seen it; releases a page's script makes up, and
// messages it posts, count nothing. Keys typed once the count rose reach
// the page's field, every time (the engine hands keys and clicks to the
// page in separate queues: keys typed right after a click could reach it
// first, and the click would then take the field's focus away again), and
// the picture that screenshots draw is taken again after the typing.
TEST_F(WebKitHostPlacementTest, KeysTypedOnceThePageHandledTheClickReachIt)
{
    auto web = platform::makeView<platform::WebView>(platform::Rect(40, 60, 240, 160));
    auto watcher = std::make_shared<LoadWatcher>();
    web->setDelegate(watcher);
    m_window->addSubview(web);
    web->loadRequest(platform::WebRequest(url("form.html")));
    ASSERT_TRUE(turnLoopUntil([&] { return watcher->finishes + watcher->failures > 0; }, 60));
    ASSERT_EQ(watcher->finishes, 1);
    ASSERT_TRUE(turnLoopUntil([&] { return web->pageInput().takesClicks; }, 20)) << "the page never took clicks";
    EXPECT_EQ(web->pageClicksHandled(), 0u);
    // Made up by the page's scripts: told (if at all) before the real
    // click below, so the count after it shows they were left out.
    web->stringByEvaluatingJavaScript("document.body.dispatchEvent(new MouseEvent('mouseup', { bubbles: true })); 'made up'");
    web->stringByEvaluatingJavaScript("window.webkit.messageHandlers.stewardClickHandled.postMessage(0); 'posted'");

    const char* const texts[] = { "typed", "typed again", "and again" };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        web->stringByEvaluatingJavaScript("document.title = 'Form'; document.activeElement.blur(); 'ready'");
        const unsigned clicks = web->pageClicksHandled();
        clickWidgetMiddle();
        ASSERT_TRUE(turnLoopUntil([&] { return web->pageClicksHandled() > clicks; }, 20)) << "the click was never counted";
        EXPECT_EQ(web->pageClicksHandled(), clicks + 1);
        EXPECT_EQ(web->stringByEvaluatingJavaScript("document.title"), "Clicked") << "counted before the page saw the click";
        ASSERT_TRUE(turnLoopUntil([&] { return web->pageInput().hasKeyboard; }, 20)) << "the click gave the page no keyboard";
        const unsigned pictures = web->engineSnapshotCount();
        // Tab goes to the field; its text is replaced, as the window walk does.
        const std::string keys = std::string("xdotool key Tab key ctrl+a type --delay 20 '") + text + "'";
        ASSERT_EQ(std::system(keys.c_str()), 0) << keys;
        EXPECT_TRUE(turnLoopUntil([&] { return web->stringByEvaluatingJavaScript("document.getElementById('field').value") == text; }, 20))
            << "typed: '" << web->stringByEvaluatingJavaScript("document.getElementById('field').value") << "'";
        EXPECT_TRUE(turnLoopUntil([&] { return web->engineSnapshotCount() > pictures; }, 20)) << "the picture never followed the typing";
    }
    EXPECT_EQ(web->pageClicksHandled(), std::size(texts)) << "only the real clicks count";

    web->removeFromSuperview();
    EXPECT_TRUE(turnLoopUntil([&] { return !web->pageInput().takesClicks && !web->pageInput().hasKeyboard; }, 20));
}

struct ClipCase {
    const char* what;
    platform::Rect webFrame;
    double contentOffsetY;
    // The view's visible part and its whole frame, in window pixels.
    std::optional<Box> visible;
    Box frame;
};

// In a scroll view at (20, 30, 200 x 150) of the window, the widget shows
// only the part of the view inside the scroll view's visible rectangle;
// the page keeps the view's whole frame.
TEST_F(WebKitHostPlacementTest, TheWidgetShowsOnlyWhatTheEnclosingScrollViewLeavesVisible)
{
    auto scroller = platform::makeView<platform::ScrollView>(platform::Rect(20, 30, 200, 150));
    scroller->setContentSize({ 400, 1000 });
    m_window->addSubview(scroller);
    auto web = platform::makeView<platform::WebView>(platform::Rect(10, 100, 160, 120));
    scroller->addSubview(web);
    web->loadHTMLString("<html><body>Clipped</body></html>");

    const ClipCase cases[] = {
        { "bottom cut", { 10, 100, 160, 120 }, 0, Box { 30, 130, 160, 50 }, { 30, 130, 160, 120 } },
        { "scrolled into view", { 10, 100, 160, 120 }, 90, Box { 30, 40, 160, 120 }, { 30, 40, 160, 120 } },
        { "top cut", { 10, 100, 160, 120 }, 150, Box { 30, 30, 160, 70 }, { 30, -20, 160, 120 } },
        { "right cut", { 100, 0, 160, 120 }, 0, Box { 120, 30, 100, 120 }, { 120, 30, 160, 120 } },
        { "scrolled out", { 10, 100, 160, 120 }, 240, std::nullopt, { 30, -110, 160, 120 } },
    };
    for (const ClipCase& c : cases) {
        web->setFrame(c.webFrame);
        scroller->setContentOffset({ 0, c.contentOffsetY });
        if (c.visible) {
            EXPECT_TRUE(turnLoopUntil([&] { return allocatedBox() == c.visible && pageBox() == c.frame; }, 20))
                << c.what << ": shown " << describe(allocatedBox()) << ", expected " << describe(c.visible) << "; page "
                << describe(pageBox()) << ", expected " << c.frame;
        } else {
            EXPECT_TRUE(turnLoopUntil([] { return engineWidget() && !gtk_widget_get_mapped(engineWidget()); }, 20))
                << c.what << ": still shown at " << describe(allocatedBox());
        }
    }
    web->removeFromSuperview();
}

} // namespace webkit_host_placement_test
