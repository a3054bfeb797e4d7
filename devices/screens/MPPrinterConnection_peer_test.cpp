// The available-printers screen meeting a printer announced over DNS-SD (a
// real avahi-daemon in the test's private network namespace) whose data
// model is the printer simulator on the namespace's own address: the
// search problem view covers the empty list, the found printer's row
// replaces it, and a tap on the row makes the printer current.

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "devices/screens/MPDeviceListCell.h"
#include "devices/screens/MPPrinterConnectionViewController.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"
#include "platform/ui/Window.h"
#include "tests/support/ServiceDiscoveryFixture.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"
#include "tova/MPTOVARequestProcessor.h"
#include "tova/MPTOVARequestScheduler.h"

namespace printer_connection_peer_test {

using testsupport::kNamespaceAddress;

// Only the finish report is counted; this test makes no use of the other choices.
struct Home : IMPPrinterConnectionViewControllerDelegate {
    void printerConnectionControllerRequestsToConnectDevice(MPPrinterConnectionViewController&) override { }
    void printerConnectionControllerWantsToShowConnection(MPPrinterConnectionViewController&) override { }
    void printerConnectionControllerWantsNewPrinterSetup(MPPrinterConnectionViewController&) override { }
    void printerConnectionControllerDidFinish(MPPrinterConnectionViewController&) override { ++finished; }
    int finished { 0 };
};


TEST(PrinterConnectionPeer, AFoundPrinterReplacesTheSearchViewAndATapMakesItCurrent)
{
    // Checked before any override is installed, so a skipped run leaves nothing to restore.
    if (auto reason = testsupport::serviceDiscoveryUnavailableReason())
        GTEST_SKIP() << *reason;
    platform::testing::TemporaryContainer container;
    // These overrides outlast the objects of this test, so they are taken back at the end, after
    // the request thread has finished.
    platform::NetworkFacts::setConnectivityOverrideForTesting(testsupport::namespaceWiFi());
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    {
        // The inner scope ends the life of the simulator, manager, window and screen before the
        // request scheduler is reset below.
        testsupport::PrinterSimulator printer({ {}, kNamespaceAddress, 0, false });
        ASSERT_TRUE(printer.start());
        // The port is read once the simulator has started, and set before the manager starts, so
        // that data model requests go to the simulator.
        MPTOVARequestProcessor::setHTTPPortForTesting(printer.port());

        // Created but not started until later, so the first expectations see a manager that knows
        // no printer.
        auto manager = MPDevicesManager::initWithServiceType(std::nullopt);
        auto window = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
        window->makeKeyAndVisible();
        auto screen = MPPrinterConnectionViewController::create(manager);
        auto home = std::make_shared<Home>();
        screen->setDelegate(home);
        window->setRootViewController(screen);
        EXPECT_TRUE(screen->searchProblemController()) << "nothing known yet";
        EXPECT_TRUE(screen->showPrinterConnectionButton()->isHidden());

        // The announced port 9100 is for raw print data; the data model is reached over the HTTP
        // port set above. The "ty" entry carries the model name that the row is expected to show.
        testsupport::PublishedService announced("Office Printer", "_pdl-datastream._tcp", 9100, { "ty=Steward Demo Printer 100 series" });
        ASSERT_TRUE(announced.publish());
        manager->start();
        auto list = screen->devicesListViewController()->tableViewController();
        // Discovery and the requests that follow take time, so the run loop is kept turning until
        // the list holds exactly one printer or the limit runs out.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return list->deviceHolders().size() == 1; }, 120));
        EXPECT_FALSE(screen->searchProblemController());
        EXPECT_FALSE(screen->showPrinterConnectionButton()->isHidden());
        auto device = list->deviceHolders().front()->device();
        // The announcement carries no serial number, so this value shows that the printer's own
        // data was fetched from the simulator and not just its name from the network.
        EXPECT_EQ(device->serialNumber(), "Virtual_EXAMPLE0000001");

        // Lays the table out with its new row, so that the cell exists and the row's rectangle is
        // right for the tap.
        window->layoutIfNeeded();
        auto table = list->tableView();
        auto cell = std::dynamic_pointer_cast<MPDeviceListCell>(table->cellForRow(platform::IndexPath::forRow(0, 0)));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->modelNameLabel()->text(), "Steward Demo Printer 100 series");
        const auto row = table->convertRectTo(table->rectForRow(platform::IndexPath::forRow(0, 0)), nullptr);
        window->tap({ row.origin.x + row.size.width / 2, row.origin.y + row.size.height / 2 }, 1.0);
        EXPECT_EQ(manager->currentDevice(), device);
        EXPECT_EQ(home->finished, 1);

        // The screen leaves the window before the manager stops, while everything it refers to
        // still exists.
        window->setRootViewController(nullptr);
        manager->stop();
    }
    // The thread is taken from the scheduler first, because after the reset the default scheduler
    // is no longer the one that owns it. Waiting for it keeps its last requests from running on
    // while the overrides are withdrawn.
    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
}

} // namespace printer_connection_peer_test
