// A Bonjour rename end to end against a real avahi-daemon (a private
// network namespace, tests/support/netns-avahi.sh): the printer simulator,
// announced over DNS-SD, is renamed from the tablet's connections screen;
// the printer then announces itself again under the new name, as a printer
// does after such a write. The devices manager must keep it as the same
// device (same serial, same object, still current) under the new name, and
// the screens that show it (the printer information and the connections
// screen, read again) follow.

#include <algorithm>
#include <gtest/gtest.h>

#include "devices/MPDevicesManager.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"
#include "tests/support/ServiceDiscoveryFixture.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tools/MPPrinterConnectionsViewController.h"
#include "tools/settings/MPPrinterInfoTableViewController.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"
#include "ui/MPDynamicStyleTableViewCell.h"
#include "ui/MPNavigationController.h"

namespace printer_rename_peer_test {

using platform::testing::spinUntil;

using testsupport::kNamespaceAddress;
// Both announcements use this type and the same model text, so the service name is the one thing
// that differs between them.
constexpr const char* kServiceType = "_pdl-datastream._tcp";
constexpr const char* kModelTXT = "ty=Steward Demo Printer 100 series";

// Writes each notice down as a word and a serial number, so the test can count how often one
// printer was found, removed or made current over the whole run.
class Recorder : public MPDevicesManagerDelegate {
public:
    void devicesManagerDidFindDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>& device) override
    {
        events.push_back("found:" + device->serialNumber().value_or(""));
    }
    void devicesManagerDidRemoveDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>& device) override
    {
        events.push_back("removed:" + device->serialNumber().value_or(""));
    }
    void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) override
    {
        events.push_back("current:" + (manager.currentDevice() ? manager.currentDevice()->serialNumber().value_or("") : "none"));
    }
    long count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }
    std::vector<std::string> events;
};


// Asks the screen for the cell directly, so no window is needed. A cell of another kind or without
// a detail label gives an empty string, which lets a waiting loop simply try again.
std::string detail(MPPrinterInfoTableViewController& screen, int section, int row)
{
    auto table = screen.tableView();
    auto cell = std::dynamic_pointer_cast<MPDynamicStyleTableViewCell>(screen.cellForRow(*table, platform::IndexPath::forRow(row, section)));
    return cell && cell->detailTextLabel() ? cell->detailTextLabel()->text() : std::string();
}

// The names the device's services were announced under.
std::vector<std::string> announcedNames(const MPDevice& device)
{
    std::vector<std::string> names;
    for (const auto& service : device.services())
        if (auto name = service->name())
            names.push_back(*name);
    // Sorted so that a comparison does not depend on the order of the services. Repeated names are
    // kept, so equality with a list of one name means exactly one named service.
    std::sort(names.begin(), names.end());
    return names;
}

// The tablet's connections screen, shown, its retrieval done.
struct ConnectionsScreen {
    // The view calls are made by hand in the order a shown screen would get them. If the progress
    // does not end within the limit, ready stays false and the test stops at its own check.
    ConnectionsScreen()
    {
        screen = std::make_shared<MPConnectionDetailedViewController>();
        navigation = std::make_shared<MPNavigationController>(screen);
        screen->view();
        screen->viewWillAppear(false);
        ready = spinUntil([&] { return !screen->showsProgress(); }, 60);
    }
    // Tells the screen that it is going away when the scope ends, so each block below closes its
    // screen before the test goes on.
    ~ConnectionsScreen()
    {
        screen->viewWillDisappear(false);
        screen->viewDidDisappear(false);
    }
    // Any missing link on the way gives an empty optional, so the comparison in the test fails
    // with a message instead of following a null pointer.
    std::optional<std::string> bonjourName() const
    {
        auto network = screen->wirelessNetworkViewController();
        if (!network || !network->networkInfo() || !network->networkInfo()->bonjourName())
            return std::nullopt;
        return network->networkInfo()->bonjourName()->value();
    }
    std::shared_ptr<MPConnectionDetailedViewController> screen;
    std::shared_ptr<MPNavigationController> navigation;
    bool ready { false };
};

TEST(PrinterRenamePeer, ARenamedPrinterAnnouncedAgainStaysTheSameCurrentDeviceAndTheScreensFollow)
{
    if (auto reason = testsupport::serviceDiscoveryUnavailableReason())
        GTEST_SKIP() << *reason;
    platform::testing::TemporaryContainer container;
    // The screen under test is the tablet's, so the device is made to report a tablet. This and
    // the two network overrides hold for the whole process and are undone at the end.
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
    platform::NetworkFacts::setConnectivityOverrideForTesting(testsupport::namespaceWiFi());
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));

    testsupport::PrinterSimulator printer({ {}, kNamespaceAddress, 0, false });
    ASSERT_TRUE(printer.start());
    // The simulator has its port once it has started, so this follows start(); it also comes
    // before the manager starts, so that the first requests already go to the right port.
    MPTOVARequestProcessor::setHTTPPortForTesting(printer.port());
    // The simulator's own Bonjour name (its network-applications configuration).
    const std::string oldName = "Steward Demo Printer";
    const std::string newName = "Hall Printer";
    // Held by pointer because the announcement is withdrawn and replaced by another halfway
    // through the test.
    auto announced = std::make_unique<testsupport::PublishedService>(oldName, kServiceType, 9100, std::vector<std::string> { kModelTXT });
    ASSERT_TRUE(announced->publish());

    auto recorder = std::make_shared<Recorder>();
    auto manager = MPDevicesManager::defaultManager();
    // Added before the manager starts, otherwise the first found notice could be missed and the
    // count of 1 at the end would mean nothing.
    manager->addDelegate(recorder);
    manager->start();
    // The announcement made above carries a name and a model but no serial number, so this notice
    // also shows that the printer itself has been read.
    ASSERT_TRUE(spinUntil([&] { return recorder->count("current:Virtual_EXAMPLE0000001") > 0; }, 120));
    // The pointer is kept to the end: the later checks compare it with the manager's device, so an
    // equal copy would not pass.
    const auto device = manager->currentDevice();
    ASSERT_TRUE(device);
    EXPECT_EQ(announcedNames(*device), (std::vector<std::string> { oldName }));

    auto information = std::make_shared<MPPrinterInfoTableViewController>();
    auto informationNavigation = std::make_shared<platform::NavigationController>(information);
    information->view();
    information->viewWillAppear(false);
    // Row 4 of the first section shows the serial number and row 0 the name. Once the serial
    // number is there, the screen has its data and the name can be compared.
    ASSERT_TRUE(spinUntil([&] { return detail(*information, 0, 4) == "Virtual_EXAMPLE0000001"; }, 60));
    EXPECT_EQ(detail(*information, 0, 0), device->name().value_or(""));

    {
        // The rename, as the user makes it: the Bonjour row of the network pane.
        ConnectionsScreen connections;
        ASSERT_TRUE(connections.ready);
        ASSERT_FALSE(connections.screen->showsError());
        EXPECT_EQ(connections.bonjourName(), oldName);
        auto network = connections.screen->wirelessNetworkViewController();
        // Selecting the Bonjour row pushes the editor on the pane's own navigation, which is why
        // the editor is taken from the top of that stack.
        network->didSelectRow(*network->tableView(), platform::IndexPath { 0, 1 });
        auto editor = std::dynamic_pointer_cast<MPBonjourNameViewController>(connections.screen->networkNavigation()->viewControllers().back());
        ASSERT_TRUE(editor);
        // The editor has to be loaded, shown and put into editing before its text field is filled
        // and saved, as when a user types the name.
        editor->view();
        editor->viewWillAppear(false);
        editor->edit();
        editor->textField()->setText(newName);
        editor->save();
        // The wait ends on success or on an alert, so a refused write fails at the next line
        // without using up the whole limit.
        ASSERT_TRUE(spinUntil([&] { return editor->isModified() || editor->failureAlert(); }, 60));
        ASSERT_TRUE(editor->isModified());
        EXPECT_EQ(device->name(), newName) << "the device takes the new name at once";
        auto written = printer.document("/DevMgmt/NetAppsDyn.xml");
        ASSERT_TRUE(written);
        // The angle brackets make the new name the complete text of an element; a longer name that
        // merely contains it would not match.
        EXPECT_NE(written->find(">" + newName + "<"), std::string::npos) << *written;
        connections.screen->networkNavigation()->popViewController(false);
    }

    // The printer announces itself again under its new name.
    announced->withdraw();
    // The old announcement is withdrawn first, so from here the new name is the only one on the
    // network, with the same type, port and model text.
    announced = std::make_unique<testsupport::PublishedService>(newName, kServiceType, 9100, std::vector<std::string> { kModelTXT });
    ASSERT_TRUE(announced->publish());
    // The list must be exactly the new name, so the wait covers both halves: the new service has
    // joined this device and the old one has left it.
    ASSERT_TRUE(spinUntil([&] { return announcedNames(*device) == std::vector<std::string> { newName }; }, 120))
        << "the announcement under the new name joins the same device and the old one leaves it";

    ASSERT_EQ(manager->devices().size(), 1u) << "no second device for the new announcement";
    EXPECT_EQ(manager->devices().front(), device);
    EXPECT_EQ(manager->currentDevice(), device);
    // The recorder has listened since before the start, so a count of 1 covers the whole rename. A
    // device removed and found again would give 2 here and 1 below.
    EXPECT_EQ(recorder->count("found:Virtual_EXAMPLE0000001"), 1) << "the same printer is not found twice";
    EXPECT_EQ(recorder->count("removed:Virtual_EXAMPLE0000001"), 0);
    EXPECT_EQ(device->name(), newName);
    EXPECT_TRUE(device->isAvailable());
    // This screen has been open since before the rename and the test does not reload it, so its
    // name row has to change by itself.
    ASSERT_TRUE(spinUntil([&] { return detail(*information, 0, 0) == newName; }, 30)) << detail(*information, 0, 0);

    {
        // Opened again, the connections screen reads the new name from the printer.
        ConnectionsScreen connections;
        ASSERT_TRUE(connections.ready);
        ASSERT_FALSE(connections.screen->showsError());
        // The block makes a new screen, so the name comes from a new retrieval and not from what
        // the first screen held.
        EXPECT_EQ(connections.bonjourName(), newName);
    }

    // Taken down from the outside in: the screen goes first, then the recorder, then the manager,
    // so none of them is told about the stop and the cleared device that follow.
    information->viewWillDisappear(false);
    information->viewDidDisappear(false);
    information.reset();
    manager->removeDelegate(recorder.get());
    manager->stop();
    manager->setCurrentDevice(nullptr);
    // The thread is fetched before the reset, because afterwards the default scheduler would no
    // longer be the one that ran these requests. Waiting for it keeps requests from running on
    // while the simulator is destroyed at the end of the test.
    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

} // namespace printer_rename_peer_test
