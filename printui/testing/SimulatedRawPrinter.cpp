/*
 * Stands in for a network printer in print tests by pairing a data-model simulator with a raw-port
 * listener on one address. start() has to come first: it brings up both peers and so settles the
 * listener port that registerAsCurrentDevice() builds its service from. Registration then turns
 * that service into a device, lists it with the shared devices manager, waits for its printer and
 * resolves it. The waits spin the main run loop instead of blocking it, so work queued there goes
 * on meanwhile. The destructor undoes the registration, because the manager outlives this object.
 */
#include "printui/testing/SimulatedRawPrinter.h"

#include <algorithm>

#include "devices/MPDevicesManager.h"
#include "devices/MPPrintInterface.h"
#include "core/network/MPIPAddress.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tova/MPTOVARequestProcessor.h"

namespace printui_testing {

namespace simulated_raw_printer_detail {

// Counts failures as well as successes, so a wait on it ends once the services have answered,
// whatever the answer: one resolved and one failed give 2.
class ResolveCount : public MPServiceDelegate {
public:
    void serviceDidResolveAttributes(MPService&) override { ++ended; }
    void serviceDidNotResolve(MPService&, const std::optional<platform::Error>&) override { ++ended; }
    int ended { 0 };
};

} // namespace simulated_raw_printer_detail

DiscoveryInfo simulatedPrinterAnnouncement(const SimulatedModel& model)
{
    return DiscoveryInfo { { "usb_MFG", "VQ" }, { "usb_MDL", model.deviceModel }, { "usb_CMD", model.commandSet },
        { "usb_CLS", "PRINTER" }, { "ty", model.makeAndModelName } };
}

SimulatedRawService::SimulatedRawService(const std::string& address, int port, std::string serialNumber, SimulatedModel model)
    : MPTCPIPRawService({ MPIPAddress::addressWithString(std::string_view(address), unsigned(port)) })
    , m_serialNumber(std::move(serialNumber))
    , m_model(std::move(model))
{
}

SimulatedRawPrinter::SimulatedRawPrinter() : SimulatedRawPrinter(Options {}) { }

// m_options is declared before the two peers, so it is filled first and they can read it; the
// options argument has been moved from by then.
SimulatedRawPrinter::SimulatedRawPrinter(Options options)
    : m_options(std::move(options))
    , m_simulator({ {}, m_options.address, 0, false })
    , m_listener({ m_options.address, m_options.behaviour, m_options.closeAfterBytes })
{
}

SimulatedRawPrinter::~SimulatedRawPrinter()
{
    if (m_device) {
        auto manager = MPDevicesManager::defaultManager();
        // If another device has become current since, that choice is left alone.
        if (manager->currentDevice() == m_device) {
            manager->setCurrentDevice(nullptr);
            manager->resetStatusObserver();
        }
        // Tests the optional and not the number, so a device at index 0 is removed too.
        if (auto index = manager->indexOfDevice(m_device))
            manager->removeDeviceAtIndex(*index);
        m_device.reset();
    }
    // Frees a stalled connection before the listener member is destroyed.
    m_listener.release();
}

bool SimulatedRawPrinter::start()
{
    if (!m_simulator.start()) {
        m_failure = "the printer simulator did not start on " + m_options.address;
        return false;
    }
    // The simulator's port is read after its start, when it is settled.
    MPTOVARequestProcessor::setHTTPPortForTesting(m_simulator.port());
    if (!m_listener.start()) {
        m_failure = "the raw listener did not start on " + m_options.address;
        return false;
    }
    return true;
}

// Each of the two waits gets the full time, so 60 can add up to 120 seconds. After a timeout
// m_device stays set, which lets the destructor take it off the manager.
std::shared_ptr<GBPrinter> SimulatedRawPrinter::registerAsCurrentDevice(double seconds)
{
    auto raw = std::make_shared<SimulatedRawService>(m_options.address, m_listener.port(), kSerialNumber, m_options.model);
    m_device = MPDevice::initWithService(raw);
    if (!m_device) {
        m_failure = "no device for the raw service";
        return nullptr;
    }
    auto manager = MPDevicesManager::defaultManager();
    // Listed and made current without the manager's discovery running.
    manager->addDeviceItemForDevice(m_device);
    manager->setCurrentDevice(m_device);
    // The device finds its interfaces (the print one among them) on its own.
    auto printer = waitForPrinterOfDevice(m_device, seconds);
    if (!printer) {
        m_failure = "the device found no printer with a print service";
        return nullptr;
    }
    if (!resolvePrinter(*printer, seconds)) {
        m_failure = "the printer did not resolve";
        return nullptr;
    }
    return printer;
}

std::shared_ptr<GBPrinter> printerOfDevice(const std::shared_ptr<MPDevice>& device)
{
    if (!device)
        return nullptr;
    auto print = std::dynamic_pointer_cast<MPPrintInterface>(device->interfaceForIdentifier(MPPrintInterface::kIdentifier));
    return print ? print->printer() : nullptr;
}

std::shared_ptr<GBPrinter> waitForPrinterOfDevice(const std::shared_ptr<MPDevice>& device, double seconds)
{
    std::shared_ptr<GBPrinter> printer;
    bool found = platform::testing::spinUntil([&] {
        printer = printerOfDevice(device);
        return printer && !printer->printServices().empty();
    }, seconds);
    // After a timeout the variable may still hold a printer that has no print services, so the
    // flag decides.
    return found ? printer : nullptr;
}

bool resolvePrinter(GBPrinter& printer, double seconds)
{
    auto services = printer.printServices();
    if (services.empty())
        return false;
    auto count = std::make_shared<simulated_raw_printer_detail::ResolveCount>();
    for (const auto& service : services) {
        // Added before resolve(), so an answer given during that call is counted.
        service->addDelegate(count);
        service->resolve();
    }
    if (!platform::testing::spinUntil([&] { return count->ended >= int(services.size()); }, seconds))
        return false;
    // The printer read its papers when the service became current, before
    // it resolved (none then): read them again, for the main tray.
    printer.refreshPaperListWithTrayType(0);
    return true;
}

} // namespace printui_testing
