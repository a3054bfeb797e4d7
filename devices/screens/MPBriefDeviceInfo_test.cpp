// The brief printer header: its text and status light for no printer, a
// printer that is fine and one with a warning, the capability header, and
// the header as a button.

#include <gtest/gtest.h>

#include "core/network/MPIPAddress.h"
#include "devices/MPDeviceStateInfo.h"
#include "devices/screens/MPBriefDeviceInfoViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Window.h"
#include "scanning/MPScanInterface.h"
#include "scanning/MPScannersManager.h"
#include "scanning/testing/ScanTestDoubles.h"

namespace brief_device_info_test {

// Each call builds a new device object with the serial number "SN-BRIEF", which the scanner test
// repeats for its fake service. The single address counts: the plain header shows state 1 for this
// device, and falls to 0 once the list is cleared.
std::shared_ptr<MPDevice> printer()
{
    auto device = MPDevice::initWithModelName("Example Laserline 5", "Hall Printer", "SN-BRIEF");
    device->setIPAddresses({ MPIPAddress::addressWithString("127.0.80.1", 9100) });
    return device;
}

// Stands in for a finished retrieval of the alerts. The list is filled before the attribute is
// announced, because the tests read the header's state right after this call. Each call passes one
// alert, so the severity is the only thing that differs between calls.
void postAlerts(MPStatusObserver& observer, std::int32_t severity)
{
    auto alert = std::make_shared<MPAlertInfo>(std::string("alert"), 1);
    alert->setSeverity(severity);
    observer.deviceInfo()->setAlerts({ alert });
    observer.deviceInfo()->postDidRetrieveAttributeWithName(std::string(kMPDeviceStatusInfoAlertsKey));
}

class BriefDeviceInfoTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so no test sees the devices manager of
    // another.
    std::shared_ptr<MPDevicesManager> manager = MPDevicesManager::initWithServiceType(std::nullopt);
};

TEST_F(BriefDeviceInfoTest, WithoutAPrinterItAsksToSearchInRed)
{
    auto header = MPBriefDeviceInfoViewController::create(manager);
    header->view();
    header->updateWithDevice(nullptr);
    // The key is also passed as the fallback text, so the check does not depend on the test bundle
    // holding a translation.
    EXPECT_EQ(header->deviceInfoView().titleLabel()->text(), platform::Bundle::mainBundle()->localizedString("cSearchForPrinter", "cSearchForPrinter"));
    EXPECT_EQ(header->deviceInfoView().state(), 0u);
    EXPECT_STREQ(MPBriefDeviceInfoStatusImageName(header->deviceInfoView().state()), "Status_Red");
}

TEST_F(BriefDeviceInfoTest, FollowsThePrintersStatusAndRedrawsOnlyOnChange)
{
    auto header = MPBriefDeviceInfoViewController::create(manager);
    header->view();
    auto device = printer();
    header->updateWithDevice(device);
    EXPECT_EQ(header->deviceInfoView().titleLabel()->text(), "Hall Printer");
    EXPECT_EQ(header->deviceInfoView().state(), 1u);
    // An assertion and not an expectation, because the lines below dereference the observer.
    ASSERT_TRUE(header->statusObserver());

    // From here the alert severity picks the state: 2 gives state 2, 3 stays at state 2, and 1
    // gives state 3. State 1 was the printer without alerts.
    postAlerts(*header->statusObserver(), 2);
    EXPECT_EQ(header->deviceInfoView().state(), 2u);
    EXPECT_STREQ(MPBriefDeviceInfoStatusImageName(2), "Status_Yellow");
    // Taken once the header has reached state 2, so that any later increase can only come from the
    // severity 3 alert.
    const unsigned redraws = header->updateCount();
    postAlerts(*header->statusObserver(), 3);
    EXPECT_EQ(header->deviceInfoView().state(), 2u) << "severity 3 is still a warning";
    EXPECT_EQ(header->updateCount(), redraws) << "no redraw for an unchanged state";
    postAlerts(*header->statusObserver(), 1);
    EXPECT_EQ(header->deviceInfoView().state(), 3u);

}

TEST_F(BriefDeviceInfoTest, APrinterLostRightAfterItWasShownTurnsRed)
{
    auto header = MPBriefDeviceInfoViewController::create(manager);
    header->view();
    auto device = printer();
    header->updateWithDevice(device);
    // The starting state is pinned to 1 first; otherwise the 0 at the end could be a header that
    // never showed the printer as available.
    ASSERT_EQ(header->deviceInfoView().state(), 1u);
    device->setIPAddresses({});
    device->postDeviceStateDidChange();
    EXPECT_EQ(header->deviceInfoView().state(), 0u) << "no longer available";
}

TEST_F(BriefDeviceInfoTest, TheScanHeaderIsRedWithoutAScanInterface)
{
    auto header = MPBriefInterfaceInfoViewController::initWithInterfaceIdentifiers({ "scan" }, manager);
    header->view();
    // This printer has an address but no interface was added to it. The plain header shows the
    // same kind of device as state 1, so the 0 here comes from the missing "scan" interface.
    header->updateWithDevice(printer());
    EXPECT_EQ(header->deviceInfoView().state(), 0u);
    EXPECT_EQ(header->deviceInfoView().titleLabel()->textColor(), platform::Color::black());
}

TEST_F(BriefDeviceInfoTest, TheScanHeaderFollowsItsScannerThroughTheScannersManager)
{
    auto device = printer();
    auto scan = std::make_shared<MPScanInterface>();
    // The fake service carries the same serial number as printer(), while the second scanner
    // further down uses "SN-ANNEX" and so belongs to another device.
    auto service = scanning_testing::FakeScanService::make("hall-scan", std::string("SN-BRIEF"));
    ASSERT_TRUE(scan->addService(service));
    // The interface already has its service here and joins the device before the header is given
    // it, so the header finds a scanner on its first update.
    device->addInterface(scan);
    auto header = MPBriefInterfaceInfoViewController::initWithInterfaceIdentifiers({ "scan" }, manager);
    header->view();
    header->updateWithDevice(device);
    // Compares pointers: the header must show the very scanner of the interface, since the
    // notifications below are told apart by scanner.
    ASSERT_EQ(header->scanner(), scan->scanner());
    EXPECT_EQ(header->deviceInfoView().state(), 1u);

    // Another device's scanner: no redraw.
    auto other = MPScanner::initWithScanService(scanning_testing::FakeScanService::make("annex-scan", std::string("SN-ANNEX")));
    // Read after the other scanner was made, so the comparison covers the notification alone.
    const unsigned redraws = header->updateCount();
    MPScannersManager::defaultManager()->notifyScanner(other, true);
    EXPECT_EQ(header->updateCount(), redraws);

    // The shown scanner loses its service unannounced by the device: the
    // manager's news alone turns the header red.
    scan->scanner()->resetScanService();
    MPScannersManager::defaultManager()->notifyScanner(scan->scanner(), false);
    EXPECT_EQ(header->deviceInfoView().state(), 0u);
}

TEST_F(BriefDeviceInfoTest, TheButtonFiresOnATapButNotAfterTheApplicationWasLeft)
{
    int taps = 0;
    // The action holds the counter by reference, so it may run only while this test is still on
    // the stack.
    auto header = MPBriefDeviceInfoViewController::createWithAction([&](MPBriefDeviceInfoButtonView&) { ++taps; }, manager);
    auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 60 });
    window->makeKeyAndVisible();
    window->setRootViewController(header);
    header->updateWithDevice(printer());
    // Layout is forced here because the button's frame is read next to find the point to touch.
    window->layoutIfNeeded();
    auto* button = dynamic_cast<MPBriefDeviceInfoButtonView*>(header->deviceInfoViewRef().get());
    ASSERT_TRUE(button);
    // With no target view the rectangle is converted to window coordinates, the ones in which the
    // window takes its touches. A button filling the whole 320 by 60 window would have its centre
    // at 160, 30.
    const auto frame = button->button()->convertRectTo(button->button()->bounds(), nullptr);
    const platform::Point centre { frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 };
    // A button without height would make the touches miss, and the later check for no second tap
    // would then pass for the wrong reason.
    ASSERT_GT(frame.size.height, 0);

    window->tap(centre, 1.0);
    EXPECT_EQ(taps, 1);

    // The touch goes down at 2.0, the application resigns while it is held, and the finger lifts
    // at 2.1 on the same spot. Without the notification this would be a second tap, so the count
    // staying at 1 shows that the pending touch was dropped.
    window->touchDown(centre, 2.0);
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationWillResignActiveNotification);
    window->touchUp(centre, 2.1);
    EXPECT_EQ(taps, 1);
    window->setRootViewController(nullptr);
}

} // namespace brief_device_info_test
