// The no-printers panel: its texts on and off Wi-Fi, with and without a
// current printer, and its search button's waiting time and caption.

#include <gtest/gtest.h>

#include "core/testing/InterfaceAddresses.h"
#include "devices/screens/MPNoDevicesViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/net/NetworkFacts.h"
#include "platform/ui/Window.h"
#include "ui/UIColor+KELColors.h"

namespace no_devices_panel_test {

std::string localized(const char* key)
{
    return platform::Bundle::mainBundle()->localizedString(key, key);
}

// The override replaces what the network code reports until it is cleared: one Wi-Fi interface
// with an address, or no interface at all.
void setOnWiFi(bool onWiFi)
{
    if (onWiFi)
        platform::NetworkFacts::setConnectivityOverrideForTesting(platform::NetworkConnectivity { { interface("wlan0", "10.213.9.20") }, true });
    else
        platform::NetworkFacts::setConnectivityOverrideForTesting(platform::NetworkConnectivity {});
}

// Starts each test on Wi-Fi with a key window 320 by 300. TearDown() clears the connectivity
// override, which would otherwise carry over into later tests in the same process.
class NoDevicesPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setOnWiFi(true);
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        window->setRootViewController(nullptr);
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    }
    void reachabilityChanged(MPNoDevicesViewController& panel)
    {
        // Calls the delegate method directly, so a test need not wait for a reachability notice.
        panel.reachabilityDidChange(*MPReachability::sharedReachabilityForLocalWiFiConnection());
    }

    // Handed to create(), so the result does not depend on the current device of the default
    // manager.
    std::shared_ptr<MPDevicesManager> manager = MPDevicesManager::initWithServiceType(std::nullopt);
    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 300 });
};

// Goes through the three cases of update(): no current device on Wi-Fi, then off Wi-Fi, then a
// current device on Wi-Fi.
TEST_F(NoDevicesPanelTest, SaysWhyThereIsNoPrinterAndFollowsWiFi)
{
    auto panel = MPNoDevicesViewController::create(manager);
    window->setRootViewController(panel);
    EXPECT_EQ(panel->titleLabel()->text(), localized("cNoPrinterFound"));
    EXPECT_EQ(panel->messageLabel()->text(), localized("cMakeSureThzAdadeerIs_Message74"));
    EXPECT_FALSE(panel->linkLabel()->isHidden());

    setOnWiFi(false);
    reachabilityChanged(*panel);
    EXPECT_EQ(panel->titleLabel()->text(), localized("cUnableToSearchForPrinters"));
    EXPECT_TRUE(panel->linkLabel()->isHidden());

    // The panel does not listen to the manager, so the new device shows only after the
    // reachability call below runs update().
    manager->setCurrentDevice(MPDevice::initWithModelName("Example Laserline 5", "Hall", "SN-NODEV"));
    setOnWiFi(true);
    reachabilityChanged(*panel);
    EXPECT_EQ(panel->titleLabel()->text(), localized("cPrinterIsNotAvailable"));
    EXPECT_EQ(panel->messageLabel()->text(), localized("cMakeSureThzAdadeerIs_Message"));
    EXPECT_TRUE(panel->linkLabel()->isHidden());
    manager->setCurrentDevice(nullptr);
}

TEST_F(NoDevicesPanelTest, TheSearchButtonWaitsAfterEachAppearance)
{
    int searches = 0;
    auto panel = MPNoDevicesViewController::create(manager);
    panel->setSearchAction([&] { ++searches; });
    window->setRootViewController(panel);
    // The button needs its final frame before the tap point is worked out from it.
    window->layoutIfNeeded();
    EXPECT_FALSE(panel->searchButton()->isEnabled());
    ASSERT_TRUE(panel->searchTimer());
    EXPECT_EQ(panel->searchTimer()->timeInterval(), 2.5);
    EXPECT_EQ(panel->searchLabel()->textColor(), UIColor_KELColors::controlBlueColorForState(platform::ControlStateDisabled));

    // A null target view converts to window coordinates, which the touch calls take. With the
    // panel filling the window the button spans 15 to 305 across and 241 to 285 down, so the
    // centre is (160, 263).
    const auto frame = panel->searchButton()->convertRectTo(panel->searchButton()->bounds(), nullptr);
    const platform::Point centre { frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 };
    window->tap(centre, 1.0);
    EXPECT_EQ(searches, 0) << "not usable yet";

    // Waits for the real timer on the run loop. The limit of 30 seconds leaves ample room over the
    // delay of 2.5.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return panel->searchButton()->isEnabled(); }, 30));
    EXPECT_EQ(panel->searchLabel()->textColor(), UIColor_KELColors::controlBlueColorForState(platform::ControlStateNormal));
    window->touchDown(centre, 2.0);
    EXPECT_EQ(panel->searchLabel()->textColor(), UIColor_KELColors::controlBlueColorForState(platform::ControlStateHighlighted));
    // Lifting inside the button fires both actions: one runs the search, the other recolours the
    // caption.
    window->touchUp(centre, 2.1);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(panel->searchLabel()->textColor(), UIColor_KELColors::controlBlueColorForState(platform::ControlStateNormal));

    // Appearing again waits again.
    panel->beginAppearanceTransition(false, false);
    panel->endAppearanceTransition();
    // Drives viewWillAppear() without touching the window. The button is disabled there at once,
    // so the check needs no wait.
    panel->beginAppearanceTransition(true, false);
    panel->endAppearanceTransition();
    EXPECT_FALSE(panel->searchButton()->isEnabled());
}

} // namespace no_devices_panel_test
