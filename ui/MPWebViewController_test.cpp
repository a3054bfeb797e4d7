/*
 * Drives the page screen from presentation to dismissal with loads that end on command. HeldEngine
 * keeps each load in a static list; present() shows the screen without animation, so its load is
 * listed on return, and finish() removes the entry and reports the end. Tests then read the
 * spinner, bar items, alert and list. The list outlives a test, so SetUp and TearDown clear it.
 * notifyDidFail leaves the entry in place, which is why some tests clear the list before reporting
 * a failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/net/URLError.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "ui/MPBackButton.h"
#include "ui/MPBarItemButton.h"
#include "ui/MPNavigationController.h"
#include "ui/MPWebViewController.h"
#include "ui/testing/UITestStage.h"

namespace web_view_controller_test {

using namespace platform;

// An engine whose loads stay open until the test ends them.
class HeldEngine : public WebViewEngine {
public:
    // Pairs the asking web view with the address, in the order asked. The pointer is only
    // compared, never followed.
    static std::vector<std::pair<WebView*, std::string>>& pending()
    {
        static std::vector<std::pair<WebView*, std::string>> loads;
        return loads;
    }
    void load(WebView& view, const WebRequest& request) override { pending().emplace_back(&view, request.url); }
    void loadContent(WebView& view, const Data&, const std::string&, const std::string&) override { pending().emplace_back(&view, "about:blank"); }
    void stop(WebView& view) override
    {
        // Removes every open load of this view and leaves those of other views alone.
        std::erase_if(pending(), [&](const auto& load) { return load.first == &view; });
    }
};

class WebScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the stage is built, so that web views made from here on get the held engine.
        WebView::setEngineFactory([] { return std::make_unique<HeldEngine>(); });
        HeldEngine::pending().clear();
        stage.emplace();
    }
    void TearDown() override
    {
        // Taking the stage down can still stop loads and so touch the list, which is why the list
        // is cleared afterwards.
        stage.reset();
        WebView::setEngineFactory({});
        HeldEngine::pending().clear();
        // The device is shared by the process, so the idiom chosen by the orientation test must
        // not reach the next one.
        Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    std::shared_ptr<MPWebViewController> present(std::shared_ptr<MPWebViewController> screen)
    {
        // Kept in the fixture so that tests can push onto it and compare it with what the root
        // presents.
        nav = std::make_shared<MPNavigationController>(screen);
        stage->root->presentViewController(nav, false);
        return screen;
    }
    static void finish(const MPWebViewController& screen)
    {
        auto& loads = HeldEngine::pending();
        auto it = std::find_if(loads.begin(), loads.end(), [&](const auto& l) { return l.first == screen.webView().get(); });
        ASSERT_NE(it, loads.end());
        // The entry goes before the report, so a load started from within the callback is not
        // mixed up with the one that ended. If none is open, the assertion above leaves only this
        // helper, not the calling test.
        loads.erase(it);
        screen.webView()->notifyDidFinish();
    }
    // The link on the page leads to another page.
    static void followLink(const MPWebViewController& screen, const std::string& url)
    {
        // The engine has no real page to click in, so a second request on the same web view stands
        // for the link and adds a step to its history.
        screen.webView()->loadRequest(WebRequest(url));
        finish(screen);
    }
    void tapAlertButton(const AlertView& alert, int index)
    {
        auto controller = alert.controller();
        // Goes from button index to action to the button on screen, then taps its centre in window
        // coordinates, so the touch takes the same way as a user's. The index must be a valid,
        // non-negative one.
        auto button = controller->buttonForAction(controller->actions()[static_cast<std::size_t>(index)].get());
        stage->window->tap(button->convertPointTo(button->bounds().center(), nullptr), 1.0);
    }
    std::size_t loadsOf(const MPWebViewController& screen) const
    {
        return static_cast<std::size_t>(std::count_if(HeldEngine::pending().begin(), HeldEngine::pending().end(),
            [&](const auto& l) { return l.first == screen.webView().get(); }));
    }

    std::optional<ui_testing::MainWindowStage> stage;
    std::shared_ptr<MPNavigationController> nav;
};

TEST_F(WebScreen, LoadsTheAddressWithTheSpinnerTurningUntilTheLoadEnds)
{
    auto screen = present(MPWebViewController::create("http://127.0.0.1:8080/terms.html"));
    // One appearance asks for exactly one load.
    ASSERT_EQ(HeldEngine::pending().size(), 1u);
    EXPECT_EQ(HeldEngine::pending()[0].second, "http://127.0.0.1:8080/terms.html");
    EXPECT_TRUE(screen->webView()->isLoading());
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());
    EXPECT_EQ(screen->activityIndicator()->style(), MPActivityIndicatorView::Medium);

    finish(*screen);
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    EXPECT_FALSE(screen->alert());
}

TEST_F(WebScreen, WebViewFillsTheScreenAndTheSpinnerSitsInItsCentre)
{
    auto screen = present(MPWebViewController::create("about:blank"));
    // Frames come from constraints, so they are right only after a layout pass.
    stage->window->layoutIfNeeded();
    auto content = screen->view();
    EXPECT_EQ(screen->webView()->superview(), content.get());
    EXPECT_EQ(screen->webView()->frame(), content->bounds());
    EXPECT_EQ(screen->activityIndicator()->center(), content->bounds().center());
    EXPECT_TRUE(screen->webView()->scalesPageToFit());
    EXPECT_EQ(content->backgroundColor(), Color::whiteColor());
}

TEST_F(WebScreen, CloseButtonStopsTheLoadAndDismissesTheScreen)
{
    auto screen = present(MPWebViewController::create("http://127.0.0.1:8080/"));
    auto item = screen->navigationItem().rightBarButtonItem();
    ASSERT_TRUE(item);
    auto close = std::dynamic_pointer_cast<MPBarItemButton>(item->customView());
    ASSERT_TRUE(close);
    EXPECT_EQ(close->titleColorType(), 1u);
    EXPECT_EQ(close->titleForState(ControlStateNormal), localized("cClose"));
    close->sendActionsForControlEvents(ControlEventTouchUpInside);
    // closeView stops the web view, and the engine's stop erases its open load.
    EXPECT_EQ(loadsOf(*screen), 0u);
    // The dismissal is animated, yet the root must already report nothing presented.
    EXPECT_EQ(stage->root->presentedViewController(), nullptr);
}

TEST_F(WebScreen, WithoutTrackingNoBackButtonShowsWhateverTheHistory)
{
    auto screen = present(MPWebViewController::create("http://127.0.0.1:8080/a"));
    finish(*screen);
    followLink(*screen, "http://127.0.0.1:8080/b");
    // Makes sure there is a history to go back to; otherwise the missing back button would prove
    // nothing about tracking.
    ASSERT_TRUE(screen->webView()->canGoBack());
    EXPECT_EQ(screen->navigationItem().leftBarButtonItem(), screen->leftBarButtonItem());
    EXPECT_FALSE(screen->navigationItem().leftBarButtonItem());
}

TEST_F(WebScreen, WithTrackingTheBackButtonFollowsThePageHistory)
{
    auto screen = present(MPWebViewController::create("http://127.0.0.1:8080/a", true));
    finish(*screen);
    // The first page has no earlier one, so even with tracking on the left side keeps its
    // original, empty state.
    EXPECT_FALSE(screen->navigationItem().leftBarButtonItem());

    followLink(*screen, "http://127.0.0.1:8080/b");
    auto back = screen->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(back);
    EXPECT_EQ(back, screen->backBarButtonItem());
    auto arrow = std::dynamic_pointer_cast<MPBackButton>(back->customView());
    ASSERT_TRUE(arrow);

    arrow->sendActionsForControlEvents(ControlEventTouchUpInside); // the page's own back
    // The loads of a and b were removed as they finished, so the one entry left is the return to
    // a.
    ASSERT_EQ(HeldEngine::pending().size(), 1u);
    EXPECT_EQ(HeldEngine::pending()[0].second, "http://127.0.0.1:8080/a");
    finish(*screen);
    EXPECT_FALSE(screen->webView()->canGoBack());
    EXPECT_EQ(screen->navigationItem().leftBarButtonItem(), screen->leftBarButtonItem());
}

TEST_F(WebScreen, FailedLoadShowsTheConnectionAlertButACancelledOneDoesNot)
{
    auto screen = present(MPWebViewController::create("http://127.0.0.1:8080/"));
    HeldEngine::pending().clear();
    screen->webView()->notifyDidFail(Error(kURLErrorDomain, kURLErrorCancelled));
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    EXPECT_FALSE(screen->alert());

    // The cancelled load has stopped the spinner, so it is started by hand to show that the real
    // failure stops it too.
    screen->activityIndicator()->startAnimating();
    screen->webView()->notifyDidFail(Error(kURLErrorDomain, kURLErrorCannotConnectToHost));
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    auto alert = screen->alert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->title(), localized("cConnectionError"));
    EXPECT_EQ(alert->message(), localized("cRepead_Message"));
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), localized("cCancel"));
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->firstOtherButtonIndex()), localized("cOk"));
}

TEST_F(WebScreen, AnUnreachablePageWithTheBuiltInEngineShowsTheAlert)
{
    // An empty factory brings back the built-in engine. It must be set before create(), whose
    // constructor makes the web view.
    WebView::setEngineFactory({});
    auto screen = present(MPWebViewController::create("http://127.0.0.1:1/missing.html"));
    // No run loop is turned, so the failure has to be reported while the screen is being
    // presented.
    ASSERT_TRUE(screen->alert());
    EXPECT_TRUE(screen->alert()->isVisible());
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
}

TEST_F(WebScreen, AlertOkLoadsAgainAndCancelClosesTheScreen)
{
    auto screen = present(MPWebViewController::create("http://127.0.0.1:8080/"));
    // Empties the list so that the count of 1 after the tap can only be the retry.
    HeldEngine::pending().clear();
    screen->webView()->notifyDidFail(Error(kURLErrorDomain, kURLErrorTimedOut));
    auto first = screen->alert();
    ASSERT_TRUE(first);
    tapAlertButton(*first, first->firstOtherButtonIndex());
    EXPECT_EQ(loadsOf(*screen), 1u);
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());
    // OK only loads again; the screen stays presented.
    EXPECT_EQ(stage->root->presentedViewController(), nav.get());

    HeldEngine::pending().clear();
    screen->webView()->notifyDidFail(Error(kURLErrorDomain, kURLErrorTimedOut));
    auto second = screen->alert();
    ASSERT_TRUE(second);
    // The cancel index takes the other way through clickedButtonAtIndex, to closeView and the
    // dismissal.
    tapAlertButton(*second, second->cancelButtonIndex());
    EXPECT_EQ(stage->root->presentedViewController(), nullptr);
}

TEST_F(WebScreen, LeavingTheScreenDismissesTheOpenAlertAndStopsTheLoad)
{
    auto screen = present(MPWebViewController::create("http://127.0.0.1:8080/"));
    screen->webView()->notifyDidFail(Error(kURLErrorDomain, kURLErrorTimedOut));
    auto alert = screen->alert();
    ASSERT_TRUE(alert && alert->isVisible());
    // Called directly to test this step alone, without a dismissal that might close the alert in
    // another way.
    screen->viewWillDisappear(false);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(screen->webView()->delegate());
    EXPECT_FALSE(screen->webView()->isLoading());
}

TEST_F(WebScreen, ThePageLoadsAgainEachTimeTheScreenAppears)
{
    auto screen = present(MPWebViewController::create("http://127.0.0.1:8080/help"));
    finish(*screen);
    auto over = std::make_shared<ViewController>();
    // Covering the screen makes it disappear and uncovering it makes it appear again, so the open
    // loads go from 0 to 1 across the push and pop.
    nav->pushViewController(over, false);
    EXPECT_EQ(loadsOf(*screen), 0u);
    (void)nav->popViewController(false);
    ASSERT_EQ(loadsOf(*screen), 1u);
    EXPECT_EQ(HeldEngine::pending()[0].second, "http://127.0.0.1:8080/help");
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());
    finish(*screen);
    EXPECT_FALSE(screen->webView()->canGoBack()); // the same page again is no history step
}

// One idiom and the orientation mask expected for it; an empty idiom leaves the device without an
// override.
struct OrientationCase {
    std::optional<UserInterfaceIdiom> idiom;
    unsigned mask;
};

TEST_F(WebScreen, OrientationsAreLandscapeOnTabletAndPortraitOnPhone)
{
    // Landscape is two bits, 8 + 16 = 24, and portrait is one bit, 2. Without an override the
    // phone's mask is expected.
    const OrientationCase cases[] = { { UserInterfaceIdiom::Pad, 24u }, { UserInterfaceIdiom::Phone, 2u }, { std::nullopt, 2u } };
    // One screen serves all three cases because the mask is worked out from the current idiom at
    // each call, not stored.
    auto screen = MPWebViewController::create("about:blank");
    for (const auto& c : cases) {
        Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        EXPECT_EQ(screen->supportedInterfaceOrientations(), c.mask);
    }
}

TEST_F(WebScreen, EmptyAddressAndZeroSizeStillBuild)
{
    // The window has no area before the screen is presented, so both its building and its layout
    // run at zero size, with a request for an empty address.
    stage->window->setFrame(Rect { 0, 0, 0, 0 });
    auto screen = present(MPWebViewController::create(""));
    stage->window->layoutIfNeeded();
    EXPECT_TRUE(screen->webView()->superview());
    EXPECT_EQ(screen->url(), "");
}

} // namespace web_view_controller_test
