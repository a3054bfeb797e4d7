// The phone's connection screen shows the current printer's links as the
// printer reports them: one section per link that opens the link's detail
// table. (The tablet's is tested against the printer simulator.)

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "tools/MPPrinterConnectionsViewController.h"

namespace printer_connections_test {

// Name and address are optional so that a test can leave one unreported; both records below have
// no name.
std::shared_ptr<MPNetworkInfo> adapter(MPNetworkType type, bool connected, std::optional<std::string> name, std::optional<std::string> address)
{
    auto record = std::make_shared<MPNetworkInfo>();
    record->setNetworkType(type);
    record->setConnected(connected);
    record->setName(std::move(name));
    record->setIPAddress(std::move(address));
    return record;
}

// Stands in for a printer by handing out whatever list the test put in; everything else is the
// base class's behaviour.
class FakeNetworkInfo final : public MPDeviceNetworkInfo {
public:
    NetworkInfoList networkInfoList() const override { return list; }
    NetworkInfoList list;
};

TEST(MPPrinterConnectionsViewController, ThePhoneShowsOneSectionPerLinkWirelessDirectFirst)
{
    platform::testing::TemporaryContainer container;
    auto wired = adapter(MPNetworkTypeWired, true, std::nullopt, std::string("192.0.2.10"));
    auto direct = adapter(MPNetworkTypeWirelessDirect, true, std::nullopt, std::string("192.168.223.1"));
    direct->setHumanReadableSSID(std::string("DIRECT-Example"));
    // Static, so the factory below can use it without a capture. Each new info object copies the
    // list as it is at that moment, which lets the test change the adapters for a later screen.
    static FakeNetworkInfo::NetworkInfoList list;
    // Wired comes first here on purpose of the check below: the screen has to put wireless direct
    // first itself, not just keep the printer's order.
    list = { wired, direct };
    MPDeviceNetworkInfo::registerRealisation([](const std::shared_ptr<MPDevice>&) {
        auto info = std::make_shared<FakeNetworkInfo>();
        info->list = list;
        return info;
    });
    auto manager = MPDevicesManager::defaultManager();
    auto device = MPDevice::initWithService(devices_testing::FakeRawService::make("SN-PHONE", "Office", { "127.0.0.1" }));
    device->setIsVirtual(true); // the demo printer needs no local Wi-Fi
    manager->setCurrentDevice(device);

    auto screen = std::make_shared<MPiPhonzAdadeerConnectionsViewController>();
    // The navigation stack must exist before a row is selected, because the test reads the pushed
    // table from it.
    auto navigation = std::make_shared<platform::NavigationController>(screen);
    screen->view();
    // The test drives the appearance by hand. The fake's data is expected to be on screen when
    // this call returns, hence no progress dialog right after it.
    screen->viewWillAppear(false);
    EXPECT_EQ(screen->title(), "Printer Connections");
    EXPECT_FALSE(screen->showsProgress());
    EXPECT_FALSE(screen->showsError());
    const auto& sections = screen->sections();
    ASSERT_EQ(sections.size(), 2u);
    auto& table = *screen->networkInfoTableView();
    ASSERT_EQ(table.numberOfSections(), 2);
    // The expected order is the reverse of the list's: section 0 is wireless direct and section 1
    // wired.
    const std::pair<std::string, std::string> titles[] { { "Wireless Direct", "Direct connections to the printer." },
        { "Wired (Ethernet)", "Connections to a wired or wireless network." } };
    for (int section = 0; section < 2; ++section) {
        auto cell = screen->cellForRow(table, platform::IndexPath { section, 0 });
        EXPECT_EQ(std::make_pair(cell->textLabel().text(), cell->detailTextLabel()->text()), titles[section]);
    }
    // Compares pointers, so the detail tables must hold the very records the printer reported, not
    // equal copies.
    EXPECT_EQ(sections[0].controller->networkInfo(), direct);
    EXPECT_EQ(sections[1].controller->networkInfo(), wired);
    EXPECT_NE(sections[0].footerTitle.find("to the printer"), std::string::npos);

    // A row pushes its link's detail table; back from it nothing is retrieved again.
    screen->didSelectRow(table, platform::IndexPath { 1, 0 });
    // Row 0 of section 1 has to push that section's own controller, the wired one.
    EXPECT_EQ(navigation->viewControllers().back(), sections[1].controller);
    navigation->popViewController(false);
    // Repeats the appearance that follows a return from the detail table; the two sections must
    // still be there with no dialog over them.
    screen->viewWillAppear(false);
    EXPECT_FALSE(screen->showsProgress());
    EXPECT_EQ(screen->sections().size(), 2u);

    // The wireless direct editor's request to look the printer up again: back here, with the error view.
    screen->didSelectRow(table, platform::IndexPath { 0, 0 });
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    // The editor passed in is a temporary that lives until the end of this statement, which is
    // enough for a call that uses it only as the sender.
    sections[0].controller->controllerRequestToUpdatePrinterConnectionInformation(*std::make_shared<MPWirelessDirectNameViewController>());
    // The stack drops from two controllers to one, so the detail table has been popped; the error
    // view is checked after the next appearance.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    screen->viewWillAppear(false);
    EXPECT_TRUE(screen->showsError());

    // Only a connected wired adapter: one section.
    list = { wired };
    // A new screen is used because the first one is now showing its error. Its info object is made
    // after the list changed, so it sees the wired adapter alone.
    auto wiredOnly = std::make_shared<MPiPhonzAdadeerConnectionsViewController>();
    wiredOnly->view();
    wiredOnly->viewWillAppear(false);
    ASSERT_EQ(wiredOnly->sections().size(), 1u);
    EXPECT_FALSE(wiredOnly->sections()[0].wirelessDirect);

    // The current device and the registered factory outlast this test, so both are put back to
    // nothing for the tests that run after it in the same process.
    manager->setCurrentDevice(nullptr);
    MPDeviceNetworkInfo::registerRealisation([](const std::shared_ptr<MPDevice>&) { return nullptr; });
}

} // namespace printer_connections_test
