// The home screen's printer panel: which child it shows for no printer, a
// cloud-only printer and a network printer, and the basic panel's status
// light, name and view modes.

#include <gtest/gtest.h>

#include "core/network/MPIPAddress.h"
#include "devices/MPDeviceStateInfo.h"
#include "devices/screens/MPDeviceInfoViewController.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/ui/Window.h"

namespace home_device_panel_test {

// The serial number is derived from the name, "SN-Hall" for "Hall", so printers with different
// names stay distinct. The address is what makes it a network printer for the panel.
std::shared_ptr<MPDevice> networkPrinter(const std::string& name)
{
    auto device = MPDevice::initWithModelName("Example Laserline 5", name, "SN-" + name);
    device->setIPAddresses({ MPIPAddress::addressWithString("127.0.90.1", 9100) });
    return device;
}

// Replaces the whole alert list with a single alert, then posts the retrieval by hand, because no
// real printer answers here. The post is what makes a screen look at the new list.
void postAlerts(MPStatusObserver& observer, std::int32_t severity)
{
    auto alert = std::make_shared<MPAlertInfo>(std::string("alert"), 1);
    alert->setSeverity(severity);
    observer.deviceInfo()->setAlerts({ alert });
    observer.deviceInfo()->postDidRetrieveAttributeWithName(std::string(kMPDeviceStatusInfoAlertsKey));
}

class HomeDevicePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Container paths lead to a temporary folder while a test runs; `TearDown` resets them.
        platform::Container::setRoot(root.path());
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        // Takes the tested screen off the window before the container root is reset.
        window->setRootViewController(nullptr);
        platform::Container::setRoot("");
    }
    platform::testing::TemporaryFolder root;
    // Each test gets a manager of its own, so a current device set in one test is not seen by the
    // next.
    std::shared_ptr<MPDevicesManager> manager = MPDevicesManager::initWithServiceType(std::nullopt);
    std::shared_ptr<platform::Window> window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 120 });
};

TEST_F(HomeDevicePanelTest, ShowsTheChildForTheCurrentPrinter)
{
    auto panel = MPDeviceInfoViewController::create(manager);
    // The window is already visible, so the panel loads its view and installs its first child
    // here, before any device is set.
    window->setRootViewController(panel);
    EXPECT_EQ(panel->infoController(), panel->noDevicesController());
    EXPECT_EQ(panel->childInset(), 5);

    // Declared before `cloud`, and therefore destroyed after it.
    devices_testing::PrintServiceRegistration registration;
    auto cloud = MPDevice::initWithService(devices_testing::FakePrintService::on(devices_testing::FakeRawService::make("SN-CLOUD", "Cloud", {}), 2));
    ASSERT_TRUE(cloud);
    // Checks the premise: were this false, the panel would rightly choose the local child and the
    // next expectation would mislead.
    ASSERT_TRUE(cloud->isOnlyWendraActivated());
    manager->setCurrentDevice(cloud);
    EXPECT_EQ(panel->infoController(), panel->eDeviceInfoController());
    EXPECT_EQ(panel->childInset(), 5);

    auto printer = networkPrinter("Hall");
    manager->setCurrentDevice(printer);
    EXPECT_EQ(panel->infoController(), panel->localDeviceInfoController());
    EXPECT_EQ(panel->childInset(), 10);
    // The child must also have been given the device, not just installed.
    EXPECT_EQ(panel->localDeviceInfoController()->modelName()->text(), "Hall");
    EXPECT_EQ(panel->localDeviceInfoController()->IPAddress()->text(), printer->humanReadableAddressString().value_or(""));
    // Going back to no printer must bring back the same no-printers panel that was shown at the
    // start, as it is kept.
    manager->setCurrentDevice(nullptr);
    EXPECT_EQ(panel->infoController(), panel->noDevicesController());
}

TEST_F(HomeDevicePanelTest, TheStatusLightFollowsTheTopAlert)
{
    auto basic = MPBasicInfoViewController::initWithViewMode(0, manager);
    window->setRootViewController(basic);
    basic->updateWithDevice(networkPrinter("Hall"));
    // With no alerts reported yet the light is green.
    EXPECT_EQ(basic->stateImageName(), "icon-status-home-green");
    ASSERT_TRUE(basic->statusObserver());
    postAlerts(*basic->statusObserver(), 2);
    EXPECT_EQ(basic->stateImageName(), "icon-status-home-yellow");
    // The lower number is the graver one: severity 2 gave yellow, 1 gives red.
    postAlerts(*basic->statusObserver(), 1);
    EXPECT_EQ(basic->stateImageName(), "icon-status-home-red");
}

TEST_F(HomeDevicePanelTest, NameOnlyModeNeitherPollsNorShowsTheAddress)
{
    auto basic = MPBasicInfoViewController::initWithViewMode(1, manager);
    window->setRootViewController(basic);
    auto device = networkPrinter("Hall");
    basic->updateWithDevice(device);
    // In view mode 1 no observer is made, so nothing asks the printer for its status.
    EXPECT_FALSE(basic->statusObserver());
    // The address label exists in this mode too, but is not placed in any view.
    EXPECT_FALSE(basic->IPAddress()->superview());

    // The name still follows the device without an observer: the posted state change is enough to
    // refresh it.
    device->setName("Hall (renamed)");
    device->postDeviceStateDidChange();
    EXPECT_EQ(basic->modelName()->text(), "Hall (renamed)");
}

} // namespace home_device_panel_test
