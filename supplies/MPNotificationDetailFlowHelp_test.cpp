// More help from the modal detail flow: the feature-disabled alert when
// the printer withholds help, the no-internet alert (gone once the
// internet is back), the help page through the application's seam, the
// alert of a failed request, and no dialog left waiting when no request
// can be made. An interruption puts the flow and its alert away.

#include <gtest/gtest.h>

#include <algorithm>

#include "core/network/MPIPAddress.h"
#include "core/network/MPReachability.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"
#include "supplies/MPNotificationDetailFlowController.h"
#include "platform/ui/NavigationController.h"
#include "printui/settings/testing/HitRecorder.h"
#include "supplies/MPNotificationHelpSeam.h"
#include "supplies/MPNotificationMoreHelpViewController.h"
#include "ui/testing/UITestStage.h"

namespace notification_detail_flow_help_test {

// Asks for help on an ink alert and checks what the modal flow puts on screen, with the network
// state and the page request both replaced. The fixture goes online before it creates the flow; a
// test may then go offline, install its own page fetcher, call askForHelp() and inspect the alert,
// the progress dialog or the presented help screen. Both replacements live outside the fixture and
// would leak into later tests, so TearDown() has to clear them.
platform::NetworkConnectivity online(bool connected)
{
    if (!connected)
        return {};
    // Online means one interface that is up, with an address and a netmask; offline is the
    // default-constructed value returned above.
    platform::InterfaceAddress entry;
    entry.interfaceName = "wlan0";
    entry.address = MPIPAddress::addressWithString(std::string_view("192.168.1.20"), 0)->data();
    entry.netmask = MPIPAddress::addressWithString(std::string_view("255.255.255.0"), 0)->data();
    entry.isUp = true;
    return platform::NetworkConnectivity { { entry }, true };
}

// Members are destroyed in reverse order, so the flow goes before the alert, the stage and the
// container it was used with.
class FlowHelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the flow exists, so that the flow starts out online whatever the machine's
        // real network is.
        platform::NetworkFacts::setConnectivityOverrideForTesting(online(true));
        alert = std::make_shared<MPAlertInfo>(std::string("inkLow"), 65536);
        alert->setTitle(std::string("cCartridges"));
        alert->setOnlineHelpAvailable(true);
        flow = std::dynamic_pointer_cast<MPNotificationDetailFlowModalController>(
            MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(alert, 0));
    }
    void TearDown() override
    {
        // The fetchers installed by the tests capture locals of the test body by reference. Those
        // locals are gone by now, so the fetcher must not stay callable.
        MPNotificationHelpSeam::fetchPage() = nullptr;
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    }
    // Calls the flow directly as the details controller's delegate would. The item "inkLow" comes
    // back later as the fetcher's reference and as the help screen's item.
    void askForHelp() { flow->notificationDetailsControllerMoreHelpItem(*flow->detailsController(), "inkLow"); }
    // The help screen over the details, if one is up: its address, and it
    // is the alert's help screen.
    std::vector<std::string> shownPages()
    {
        // Casting a null pointer gives null, so this one check covers both nothing presented and a
        // presented controller that isn't a navigation.
        auto* navigation = dynamic_cast<platform::NavigationController*>(flow->detailsController()->presentedViewController());
        if (!navigation || navigation->viewControllers().empty())
            return {};
        auto screen = std::dynamic_pointer_cast<MPNotificationMoreHelpViewController>(navigation->viewControllers().front());
        // A wrong screen returns a marker instead of an empty list; otherwise it would pass for no
        // page shown.
        if (!screen)
            return { "not the help screen" };
        EXPECT_EQ(screen->helpItem(), "inkLow");
        EXPECT_EQ(screen->navigationItem().title(), "Help");
        return { screen->url() };
    }

    platform::testing::TemporaryContainer container;
    ui_testing::MainWindowStage stage;
    std::shared_ptr<MPAlertInfo> alert;
    std::shared_ptr<MPNotificationDetailFlowModalController> flow;
};

TEST_F(FlowHelpTest, HelpWithheldByThePrinterShowsTheFeatureDisabledAlert)
{
    flow->onlineHelpAvailability = false;
    bool asked = false;
    // The assignment both records the call and returns true, the answer for a request that was
    // made.
    MPNotificationHelpSeam::fetchPage() = [&](auto&&...) { return asked = true; };
    askForHelp();
    ASSERT_TRUE(flow->featuresManager());
    ASSERT_TRUE(flow->featuresManager()->featureDisabledAlert());
    EXPECT_TRUE(flow->featuresManager()->featureDisabledAlert()->isVisible());
    // The printer's refusal is decided before any request goes out.
    EXPECT_FALSE(asked);
}

TEST_F(FlowHelpTest, WithoutInternetTheAlertShowsAndGoesWhenItIsBack)
{
    platform::NetworkFacts::setConnectivityOverrideForTesting(online(false));
    bool asked = false;
    MPNotificationHelpSeam::fetchPage() = [&](auto&&...) { return asked = true; };
    askForHelp();
    EXPECT_FALSE(asked);
    ASSERT_TRUE(flow->alertView());
    EXPECT_TRUE(flow->alertView()->isVisible());

    platform::NetworkFacts::setConnectivityOverrideForTesting(online(true));
    // Tells the shared reachability object to announce the change set above, so that the flow
    // hears of it.
    MPReachability::sharedReachabilityForInternetConnection()->notifyReachabilityChanged();
    // The flow keeps its alert object after the alert has left the screen, which is why it can
    // still be asked here.
    EXPECT_TRUE(platform::testing::spinUntil([&] { return !flow->alertView()->isVisible(); }));
}

TEST_F(FlowHelpTest, TheHelpPageOrTheAlertOfAFailedRequestAndNeverADialogLeftWaiting)
{
    // requestMade is what the fetcher returns. A page without a value makes the answer an error,
    // or goes unused when no request is made.
    struct Case {
        const char* name;
        bool requestMade;
        std::optional<std::string> page;
        bool pageShown;
    };
    const Case cases[] = {
        { "the page arrives", true, "file:///nonexistent/steward-help/inkLow.html", true },
        { "the request fails", true, std::nullopt, false },
        // An empty reference: no request, so no answer will ever come.
        { "no request can be made", false, std::nullopt, false },
    };
    // Declared outside the loop, so it gathers the hits of all three cases for the count at the
    // end.
    printui_settings_testing::HitRecorder hits;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MPNotificationHelpSeam::PageCompletion pending;
        MPNotificationHelpSeam::fetchPage() = [&](const std::shared_ptr<MPDevice>&, const std::string& reference,
                                                  MPNotificationHelpSeam::PageCompletion completion) {
            EXPECT_EQ(reference, "inkLow");
            // The completion is kept, not called, so the test decides when the answer arrives and
            // can look at the waiting dialog first.
            if (c.requestMade)
                pending = std::move(completion);
            return c.requestMade;
        };
        askForHelp();
        if (c.requestMade) {
            ASSERT_TRUE(flow->progressController()) << "the dialog waits for the answer";
            ASSERT_TRUE(pending);
            // An answer carries either an address or an error, never both.
            if (c.page)
                pending(platform::URL::parse(*c.page), std::nullopt);
            else
                pending(std::nullopt, platform::Error("test", 1));
            EXPECT_TRUE(platform::testing::spinUntil([&] { return !flow->progressController(); }));
        }
        // When no request was made there has been no spinning, so the dialog must already be gone
        // when askForHelp() returns.
        EXPECT_FALSE(flow->progressController()) << "no dialog is left up";
        EXPECT_EQ(shownPages(), c.pageShown ? std::vector<std::string>({ *c.page }) : std::vector<std::string>());
        const bool alertUp = flow->alertView() && flow->alertView()->isVisible();
        EXPECT_EQ(alertUp, !c.pageShown) << "a failed request shows the alert";
        // One flow serves all cases. An alert or help screen left up here would be taken for the
        // result of the next one.
        if (flow->alertView() && flow->alertView()->isVisible())
            flow->alertView()->dismissWithClickedButtonIndex(flow->alertView()->cancelButtonIndex(), false);
        if (flow->detailsController()->presentedViewController())
            flow->detailsController()->dismissViewController(false, {});
    }
    // Only the page shown counts, with the user identifier as dimension 1.
    const auto screens = hits.screens();
    // Help is asked for three times but shown once, so the count is 1.
    EXPECT_EQ(std::count(screens.begin(), screens.end(), "/notifications/detail/help?error=inkLow"), 1);
    EXPECT_TRUE(hits.allCarryTheUserIdentifier());
}

TEST_F(FlowHelpTest, AnInterruptionPutsTheFlowAndItsAlertAway)
{
    // Being offline is the simplest way to get an alert over the flow: askForHelp() then shows it
    // without any request.
    platform::NetworkFacts::setConnectivityOverrideForTesting(online(false));
    bool shownFlow = false;
    flow->showAnimated(false, [&] { shownFlow = true; });
    EXPECT_TRUE(platform::testing::spinUntil([&] { return shownFlow; }));
    EXPECT_TRUE(flow->hasModalActivity());
    askForHelp();
    ASSERT_TRUE(flow->alertView() && flow->alertView()->isVisible());
    EXPECT_TRUE(flow->canInterruptModalActivity());
    flow->interruptModalActivity();
    // No spinning here: the interruption must have taken effect by the time the call returns.
    EXPECT_FALSE(flow->hasModalActivity());
    EXPECT_FALSE(flow->alertView()->isVisible());
}

} // namespace notification_detail_flow_help_test
