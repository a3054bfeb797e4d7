// The change-Wi-Fi-network screens and the set-up pages they lead to, in a
// window: the screen's three states (help, then exit) with the one
// "cannot find your network" view, the error help of the first screen,
// the bar items before and after the help opens, the tooltip buttons'
// places after their labels' last characters, the tooltips of both
// screens with their views; the how-to's play-once animation under a held
// clock; the welcome page's button and the manual-connect page's numbered
// instructions and their gap kept after the first layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/analytics/MPGANEnvironment.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "discovery/screens/MPSelectionTestSupport.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "setup/wireless/screens/MPWSOWChangeWiFiNetworkVariants.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "setup/wireless/testing/AnalyticsHits.h"
#include "setup/zizur/MPMOOBEConnectViewController.h"
#include "setup/zizur/MPMOOBEShowMeHowViewController.h"
#include "setup/zizur/MPMOOBEWelcomeViewController.h"

namespace wsow_change_wifi_test {

using wsow_testing::Hits;

// Looks texts up through selection_screens, while the screens under test read through
// wsow_screens; the text checks below count on both giving the same string for a key.
std::string L(const char* key)
{
    return selection_screens::localized(key);
}

// The presenting stage as the screens see it.
class Owner : public IMPMOOBEWelcomeViewControllerDelegate {
public:
    void ZIZURContentViewControllerDidFinish(platform::ViewController&) override { calls.push_back("finish"); }
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool) override { calls.push_back("dismiss"); }
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return logo; }
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    bool implementsCanContentViewControllerNavigateBack() const override { return true; }
    bool canContentViewControllerNavigateBack(platform::ViewController&) override { return allowsBack; }
    bool implementsZIZURContentViewControllerWantsNavigateBack() const override { return true; }
    void ZIZURContentViewControllerWantsNavigateBack(platform::ViewController&) override { calls.push_back("back"); }
    void welcomeControllerWantsSetup(platform::ViewController&) override { calls.push_back("setup"); }

    bool allowsBack { true };
    std::vector<std::string> calls;
    // One item for the owner's lifetime: the tests recognise it by pointer, not by its title.
    platform::BarButtonItemRef logo = std::make_shared<platform::BarButtonItem>("logo", platform::BarButtonItemStyle::Plain);
};

// The screen in a navigation controller in a phone window, laid out.
template <class Screen>
struct Shown {
    // The member initialisers below have run by now. The delegate and its answer about going back
    // are set before the window gets the screen, so that a bar item asked for while the view loads
    // already follows them.
    explicit Shown(bool allowsBack = true)
    {
        owner->allowsBack = allowsBack;
        screen->setDelegate(owner);
        window->setRootViewController(std::make_shared<platform::NavigationController>(screen));
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    void layout()
    {
        screen->view()->setNeedsLayout();
        window->layoutIfNeeded();
    }
    // Released in reverse order, so the window goes first, then the screen, then the owner it
    // reports to.
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<Screen> screen = std::make_shared<Screen>();
    std::shared_ptr<platform::Window> window = selection_testing::makeWindow(false);
};

TEST(WSOWChangeWiFiNetworkScreen, HelpThenExitAndOneCannotFindView)
{
    const std::string cannotFind = "view /zizur/connect/cannot-find-your-network";
    struct Step {
        const char* call; // "more", "more-all" or "error"
        bool help;
        bool exit;
        int cannotFindViews; // so far
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Asking for more opens the help, then the exit button, and the view is sent only by the step
    // that goes from open help to exit. Opening everything at once, by force or by an error on a
    // fresh screen, sends none. The repeated last steps check that it is sent once for a screen
    // and not again for a further call.
    const Case cases[] {
        { "three times more", { { "more", true, false, 0 }, { "more", true, true, 1 }, { "more", true, true, 1 } } },
        { "more, forced", { { "more-all", true, true, 0 } } },
        { "error on a fresh screen", { { "error", true, true, 0 } } },
        { "error with the help open", { { "more", true, false, 0 }, { "error", true, true, 1 }, { "error", true, true, 1 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made before the screen, so that the view sent when it appears is collected. Each case
        // gets a new screen, since help and exit stay open once shown.
        Hits hits;
        Shown<MPWSOWConnectToPrinterViewController> shown;
        auto& screen = *shown.screen;
        EXPECT_FALSE(screen.isHelpShown());
        EXPECT_FALSE(screen.isExitShown());
        for (const auto& step : c.steps) {
            SCOPED_TRACE(step.call);
            // A string, because == on two char pointers compares addresses and not text.
            const std::string call = step.call;
            if (call == "error")
                screen.showError();
            else
                screen.showMoreDetailsForceAll(call == "more-all");
            shown.layout();
            EXPECT_EQ(screen.isHelpShown(), step.help);
            EXPECT_EQ(screen.isExitShown(), step.exit);
            (void)hits.waitFor({ "view /zizur/connect" });
            // Counted in the list, since waitFor answers with a set, which cannot tell one sending
            // from two.
            const auto seen = hits.list();
            EXPECT_EQ(std::count(seen.begin(), seen.end(), cannotFind), step.cannotFindViews);
        }
    }
}

TEST(WSOWChangeWiFiNetworkScreen, TheErrorHelpOfTheConnectToPrinterScreen)
{
    Shown<MPWSOWConnectToPrinterViewController> shown;
    auto& screen = *shown.screen;
    // These texts come from viewDidLoad, before any help is opened; the message's button is the
    // one in use until an error moves the tooltip to the title.
    EXPECT_EQ(screen.additionalHelpTitleLabel->text(), L("cWSOWConnectToPrinterHelpTitle"));
    EXPECT_EQ(screen.additionalHelpSecondMessageLabel->text(), L("cWSOWConnectToPrinterHelpSecondMessage"));
    EXPECT_TRUE(screen.additinalHelpTitleTooltipButton->isHidden());
    EXPECT_FALSE(screen.additionalHelpTooltipButton->isHidden());
    screen.showError();
    EXPECT_EQ(screen.additionalHelpTitleLabel->text(), L("cWSOWConnectionNotDetected"));
    EXPECT_EQ(screen.additionalHelpMessageLabel->text(), L("cWSOWConnectionNotDetectedMessage"));
    // showError passes an empty second message, so the text of the ordinary help must not linger
    // under the error.
    EXPECT_EQ(screen.additionalHelpSecondMessageLabel->text(), "");
    EXPECT_FALSE(screen.additinalHelpTitleTooltipButton->isHidden());
    EXPECT_TRUE(screen.additionalHelpTooltipButton->isHidden());
}

TEST(WSOWChangeWiFiNetworkScreen, BackOnlyWhileTheHelpIsClosedAndTheStageAllowsIt)
{
    for (bool allows : { true, false }) {
        SCOPED_TRACE(allows ? "allowed" : "not allowed");
        Shown<MPWSOWConnectToPrinterViewController> shown(allows);
        auto& screen = *shown.screen;
        auto left = screen.navigationItem().leftBarButtonItem();
        ASSERT_TRUE(left);
        // One check for both passes: the stage's logo stands at the left exactly when going back
        // is refused.
        EXPECT_EQ(left == shown.owner->logo, !allows);
        if (allows) {
            screen.back();
            EXPECT_EQ(shown.owner->calls, std::vector<std::string> { "back" });
        }
        screen.showMoreDetailsForceAll(false);
        EXPECT_EQ(screen.navigationItem().leftBarButtonItem(), shown.owner->logo) << "the stage's item once the help is open";
        screen.showExitSetupButton();
        shown.layout();
        selection_testing::tapView(*shown.window, *screen.exitSetupButton);
        // Only the last entry is compared, because the allowed pass has already recorded "back":
        // the list is back, dismiss there and dismiss alone in the other pass.
        EXPECT_EQ(shown.owner->calls.back(), "dismiss");
    }
}

TEST(WSOWChangeWiFiNetworkScreen, TooltipButtonsFollowTheLastCharacterOfTheirTexts)
{
    Shown<MPWSOWConnectToPrinterViewController> shown;
    auto& screen = *shown.screen;
    screen.showMoreDetailsForceAll(false);
    // Both passes use the same screen, so the second one also shows that the places are worked out
    // anew after showError has changed the title and message.
    for (bool afterError : { false, true }) {
        SCOPED_TRACE(afterError ? "after the error" : "help");
        if (afterError)
            screen.showError();
        shown.layout();
        // A last character ending at x = 120 puts the button's leading edge at 113. The label is
        // measured again here, so no position is fixed in the test.
        EXPECT_DOUBLE_EQ(screen.stepOneTooltipButtonLeading(), wsow_screens::lastCharacterMaxX(*screen.firstStepDescriptionLabel) - 7);
        EXPECT_DOUBLE_EQ(screen.additionalHelpTitleTooltipButtonLeading(),
            wsow_screens::lastCharacterMaxX(*screen.additionalHelpTitleLabel) - 7);
        EXPECT_DOUBLE_EQ(screen.additionalHelpTooltipButtonLeading(), wsow_screens::lastCharacterMaxX(*screen.additionalHelpMessageLabel) - 7);
        EXPECT_GT(screen.stepOneTooltipButtonLeading(), 0);
    }
}

// Opens each tooltip of a screen by its button, checks the overlay's title
// and the view sent, and closes it with "cClose".
template <class Screen>
void checkTooltips(bool error, const std::vector<std::tuple<const char*, std::string, std::string>>& tooltips)
{
    // A failed ASSERT in this function leaves only the function, and the calling test goes on with
    // its next screen.
    Hits hits;
    Shown<Screen> shown;
    auto& screen = *shown.screen;
    if (error)
        screen.showError();
    else
        screen.showMoreDetailsForceAll(false);
    shown.layout();
    for (const auto& [button, title, view] : tooltips) {
        SCOPED_TRACE(button);
        const std::string which = button;
        // Names other than the first two fall through to the help message's button, so a misspelt
        // name would tap that one.
        auto& tapped = which == "first step" ? *screen.stepOneTooltipButton
            : which == "help title"          ? *screen.additinalHelpTitleTooltipButton
                                             : *screen.additionalHelpTooltipButton;
        ASSERT_FALSE(tapped.isHidden());
        // Scrolled so that the button is in sight, as the user would.
        const auto place = screen.scrollView->convertRectFrom(tapped.frame(), tapped.superview());
        // With the button's bottom at 700 in the content and 568 points in sight, the offset is
        // 700 + 20 - 568 = 152, which leaves 20 points below it. A bottom at 300 gives a negative
        // number, held at 0, the top.
        screen.scrollView->setContentOffset({ 0, std::max(0.0, place.maxY() + 20 - screen.scrollView->frame().height()) });
        shown.window->layoutIfNeeded();
        selection_testing::tapView(*shown.window, tapped);
        ASSERT_TRUE(screen.messageController());
        EXPECT_EQ(screen.messageController()->titleText(), title);
        EXPECT_EQ(screen.messageController()->leftButtonTitle(), L("cClose"));
        EXPECT_TRUE(screen.overlayController());
        EXPECT_TRUE(hits.waitFor({ view }).count(view));
        // The left button's action is called directly. Both controllers must be gone afterwards,
        // or the next tooltip's checks could be looking at this one's overlay.
        screen.messageAndButtonsViewControllerLeftButtonTouched(*screen.messageController());
        EXPECT_FALSE(screen.messageController());
        EXPECT_FALSE(screen.overlayController());
    }
}

TEST(WSOWChangeWiFiNetworkScreen, TheTooltipsOfBothScreens)
{
    // The title's button is left out here, because it is hidden until an error; the call after
    // this covers it with showError.
    checkTooltips<MPWSOWConnectToPrinterViewController>(false,
        { { "first step", L("cWSOWConnectToPrinter"), "view /zizur/connect/connect-to-printer-info" },
            { "help message", L("cFindPrinter"), "view /zizur/connect/find-printer-info" } });
    checkTooltips<MPWSOWConnectToPrinterViewController>(true,
        { { "help title", L("cPrinterNotConnected"), "view /zizur/connect/error-print-not-connect" } });
    // The first-step tooltip sends the same view on both screens, so only the title tells them
    // apart.
    checkTooltips<MPWSOWReconnectToYourNetworkViewController>(false,
        { { "first step", L("cWSOWReconnectToYourWiFiNetwork"), "view /zizur/connect/connect-to-printer-info" },
            { "help message", L("cFindWiFiNetwork"), "view /zizur/connect/find-wifi-info" } });
}

TEST(WSOWChangeWiFiNetworkScreen, TheTwoScreensTextsAndLinks)
{
    const std::string model = platform::Device::currentDevice()->localizedModel();
    // Outlives both blocks, so the views of the two screens and of the how-to gather in one place
    // for the check at the end.
    Hits hits;
    {
        Shown<MPWSOWConnectToPrinterViewController> shown;
        auto& screen = *shown.screen;
        EXPECT_EQ(screen.titleLabel->text(), L("cWSOWConnectToPrinter"));
        EXPECT_NE(screen.firstStepDescriptionLabel->text().find(model), std::string::npos);
        EXPECT_EQ(screen.stillNeedHelpLabel->text(), L("cStillNeedHelp"));
        EXPECT_EQ(screen.stillNeedHelpLabel->links().size(), 1u);
        EXPECT_TRUE(screen.secondStepImageView->image());
        // The link opens the how-to; its Done closes it.
        screen.linkLabel(*screen.stillNeedHelpLabel, *selection_screens::tapOnlyLinkURL());
        ASSERT_TRUE(screen.presentedController());
        screen.showMeHowController()->close();
        // Closing may take some turns of the run loop, so the test spins until the page is gone or
        // the limit of 10 runs out.
        EXPECT_TRUE(platform::testing::spinUntil([&] { return !screen.presentedController(); }, 10));
    }
    {
        Shown<MPWSOWReconnectToYourNetworkViewController> shown;
        auto& screen = *shown.screen;
        EXPECT_EQ(screen.titleLabel->text(), selection_screens::localizedWithModel("cWSOWVerifyWiFiNetwork"));
        EXPECT_EQ(screen.secondStepDescriptionLabel->text(), selection_screens::localizedWithModel("cWSOWVerifyWiFiNetworkThirdStepMessage"));
        // The reconnect screen's viewDidLoad does not set this text, so it offers no way to the
        // how-to.
        EXPECT_EQ(screen.stillNeedHelpLabel->text(), "");
        EXPECT_TRUE(screen.stillNeedHelpLabel->links().empty()) << "nothing to tap";
        EXPECT_EQ(screen.additionalHelpSecondMessageLabel->text(), "");
    }
    // The how-to sends its own view and event when it plays.
    const std::set<std::string> views { "view /zizur/connect", "view /zizur/connect/reconnect-iphone-network",
        "view /zizur/connect-printer-video", "event Zizur-connect-printer/Video-started/" };
    EXPECT_EQ(hits.waitFor(views), views);
}

TEST(WSOWShowMeHowPage, PlaysOnceThenOffersToPlayAgain)
{
    // With the clock held, delayed work runs when the test calls runNextDelayedPerform, so the end
    // of the animation comes on demand. The clock spans both passes and is not set back, which is
    // why each pass reads its own start.
    platform::testing::ManualClock clock(platform::Date(1000), platform::testing::ManualClock::Mode::Held);
    for (bool analytics : { true, false }) {
        SCOPED_TRACE(analytics ? "analytics on" : "analytics off");
        // Filled in the first pass only; in the second the page must act the same with no hits
        // collected here.
        std::optional<Hits> hits;
        if (analytics)
            hits.emplace(std::vector<std::string> { "Zizur" });
        auto owner = std::make_shared<Owner>();
        // Built by hand instead of with Shown, which can only default-construct its screen.
        auto page = std::make_shared<MPMOOBEShowMeHowViewController>(MPMOOBEShowMeHowViewController::defaultShowMeHowGIFURL());
        ASSERT_TRUE(page->URL());
        page->setDelegate(owner);
        auto window = selection_testing::makeWindow(false);
        window->setRootViewController(std::make_shared<platform::NavigationController>(page));
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        const double duration = page->GIFImageView->animationDuration();
        ASSERT_GT(duration, 0) << "the animation resource decodes";
        EXPECT_EQ(page->GIFImageView->animationRepeatCount(), 1);
        EXPECT_TRUE(page->playButton->isHidden());
        EXPECT_TRUE(page->hasTimer());

        // The play button comes back after exactly one run.
        const auto start = platform::Clock::now();
        ASSERT_TRUE(clock.runNextDelayedPerform());
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !page->playButton->isHidden(); }, 10));
        // The clock has to have advanced by the animation's own length, neither a fixed delay nor
        // several runs.
        EXPECT_DOUBLE_EQ(platform::Clock::now().timeIntervalSince(start), duration);

        // Played again, then the application resigns active: the button at once.
        selection_testing::tapView(*window, *page->playButton);
        EXPECT_TRUE(page->playButton->isHidden());
        EXPECT_TRUE(page->hasTimer());
        // Resigning active must do at once what the timer would have led to later: the timer is
        // dropped, the images stop and the button is offered.
        platform::NotificationCenter::defaultCenter().post(platform::kApplicationWillResignActiveNotification);
        EXPECT_FALSE(page->playButton->isHidden());
        EXPECT_FALSE(page->hasTimer());
        EXPECT_FALSE(page->GIFImageView->isAnimating());

        selection_testing::tapView(*window, *page->doneButton);
        EXPECT_EQ(owner->calls, std::vector<std::string> { "finish" });
        if (hits) {
            const std::set<std::string> expected { "view /zizur/connect-printer-video", "event Zizur-connect-printer/Video-started/" };
            EXPECT_EQ(hits->waitFor(expected), expected);
            const auto seen = hits->list();
            // Twice: the run on appearing and the replay. The set above is satisfied by a single
            // event, so the list is counted as well.
            EXPECT_EQ(std::count(seen.begin(), seen.end(), "event Zizur-connect-printer/Video-started/"), 2);
        }
        window->setRootViewController(nullptr);
        // Runs what is still pending on the shared clock; left there, it could be the first
        // perform the next pass runs, in place of its own animation's end.
        while (clock.runNextDelayedPerform()) { }
    }
}

TEST(WSOWWelcomeAndManualConnectPages, ButtonsTextsAndTheKeptGap)
{
    {
        Shown<MPMOOBEWelcomeViewController> shown;
        EXPECT_EQ(shown.screen->titleLabel->text(), L("cWelcome"));
        EXPECT_EQ(shown.screen->messageLabel->text(), L("cWelcomeMessage"));
        EXPECT_EQ(shown.screen->navigationItem().leftBarButtonItem(), shown.owner->logo);
        selection_testing::tapView(*shown.window, *shown.screen->getStartedButton);
        EXPECT_EQ(shown.owner->calls, std::vector<std::string> { "setup" });
    }
    Shown<MPMOOBEConnectViewController> shown;
    auto& page = *shown.screen;
    const char* keys[] { "cTapTheWirelessIconOnHomescreen", "cTapTheSettingsIcon", "cSelectWirelessSettings",
        "cSelectWirelessSetupWizard_Message", "cWhenConnectedTapNext" };
    // Each label is a number followed by its text: for i = 0 the prefix is "1) ", three
    // characters. The first attribute run must cover exactly that prefix, so the number is styled
    // apart from the text.
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& text = page.instructionLabels[i]->attributedText();
        const std::string number = std::to_string(i + 1) + ") ";
        EXPECT_EQ(text.string(), number + L(keys[i]));
        ASSERT_FALSE(text.runs().empty());
        EXPECT_EQ(text.runs().front().length, number.size());
        EXPECT_EQ(text.runs().front().attributes.font->pointSize(), 15) << "phone size";
    }
    ASSERT_TRUE(page.instructionGap());
    // Copied as a value before the resize, so the later comparison is with the old gap and not
    // with the live one.
    const double gap = *page.instructionGap();
    // A narrower view (the texts wrap differently) keeps the first gap.
    shown.window->setFrame({ { 0, 0 }, { 240, 568 } });
    shown.layout();
    EXPECT_EQ(page.instructionGap(), gap);
    const auto& first = page.instructionLabels[0]->frame();
    // The kept number must also show in the frames: with a first label ending at 100 and a gap of
    // 12, the second starts at 112.
    EXPECT_DOUBLE_EQ(page.instructionLabels[1]->frame().minY() - first.maxY(), gap);
    selection_testing::tapView(*shown.window, *page.continueButton);
    EXPECT_EQ(shown.owner->calls, std::vector<std::string> { "finish" });
}

} // namespace wsow_change_wifi_test
