#pragma once
// A network printer for end-to-end print tests, all on one address of the
// test's own (a loopback address, or the address of a network namespace
// the test made): the printer simulator answers the data model (status,
// alerts, the job list) and a raw listener of our own takes the print data
// on the raw port. The printer's raw service becomes a device of the
// default devices manager, made current, and its printer is resolved
// ready to print.
// Lives on the main thread (the test's); the listener and the simulator
// serve on threads of their own.

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "devices/MPDevice.h"
#include "discovery/service/MPTCPIPRawService.h"
#include "printui/testing/RawJobListener.h"
#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace printui_testing {

// Who the simulated printer says it is: its make and model, and the model
// and command set of its IEEE-1284 identity. The default is the demo model.
struct SimulatedModel {
    std::string makeAndModelName { "Steward Demo Printer 100 series" };
    std::string deviceModel { "Workline Pro 8000" };
    std::string commandSet { "PCL3GUI,PCL3,PJL,URF,DW-PCL" };
};

// The model's IEEE-1284 identity, as a printer would announce it.
DiscoveryInfo simulatedPrinterAnnouncement(const SimulatedModel& model = {});

// A typed-address raw service that knows its printer's announcement and
// serial number without asking the network for them.
class SimulatedRawService : public MPTCPIPRawService {
public:
    SimulatedRawService(const std::string& address, int port, std::string serialNumber, SimulatedModel model = {});
    std::optional<std::string> name() const override { return std::string("Simulated Printer"); }
    std::optional<std::string> makeAndModelName() const override { return m_model.makeAndModelName; }
    std::optional<DiscoveryInfo> discoveryInfo() const override { return simulatedPrinterAnnouncement(m_model); }
    std::optional<std::string> serialNumber() const override { return m_serialNumber; }

private:
    std::string m_serialNumber;
    SimulatedModel m_model;
};

class SimulatedRawPrinter {
public:
    struct Options {
        std::string address { "127.0.0.1" };
        RawJobListener::Behaviour behaviour { RawJobListener::Behaviour::Keep };
        std::size_t closeAfterBytes { 4096 };
        SimulatedModel model {};
    };

    SimulatedRawPrinter();
    explicit SimulatedRawPrinter(Options options);
    // Drops the device from the devices manager and stops both peers.
    ~SimulatedRawPrinter();
    SimulatedRawPrinter(const SimulatedRawPrinter&) = delete;
    SimulatedRawPrinter& operator=(const SimulatedRawPrinter&) = delete;

    // Starts the simulator (the data-model client is pointed at its port)
    // and the listener; false with a reason in `failure()`.
    [[nodiscard]] bool start();
    // Makes the raw service a device of the default devices manager, its
    // current device, and waits until its printer has resolved (up to
    // `seconds`). Null with a reason in `failure()`.
    [[nodiscard]] std::shared_ptr<GBPrinter> registerAsCurrentDevice(double seconds = 60);

    testsupport::PrinterSimulator& simulator() { return m_simulator; }
    RawJobListener& listener() { return m_listener; }
    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    const std::string& failure() const { return m_failure; }

    // The serial number the simulator's data model reports.
    static constexpr const char* kSerialNumber = "Virtual_EXAMPLE0000001";

private:
    Options m_options;
    testsupport::PrinterSimulator m_simulator;
    RawJobListener m_listener;
    std::shared_ptr<MPDevice> m_device;
    std::string m_failure;
};

// The printer of a device's print interface, or null.
std::shared_ptr<GBPrinter> printerOfDevice(const std::shared_ptr<MPDevice>& device);
// Waits (running the main run loop) until the device has found its print
// interface and that has a print service; null after `seconds`.
[[nodiscard]] std::shared_ptr<GBPrinter> waitForPrinterOfDevice(const std::shared_ptr<MPDevice>& device, double seconds);
// Resolves every print service of the printer and waits (running the main
// run loop) until none is resolving; false after `seconds`.
[[nodiscard]] bool resolvePrinter(GBPrinter& printer, double seconds);

} // namespace printui_testing
