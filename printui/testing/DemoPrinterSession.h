#pragma once
// The built-in demo printer as the current device of the default devices
// manager for the length of a test: its virtual host moved to a loopback
// address, started, waited for until available, and stopped again at the
// end with the data-model client's thread.
// Lives on the main thread (the test's).

#include <memory>

#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "devices/MPDevicesManager.h"

namespace printui_testing {

class DemoPrinterSession {
public:
    // Waits up to `seconds` for the demo device to become current and available.
    explicit DemoPrinterSession(double seconds = 60);
    ~DemoPrinterSession();
    DemoPrinterSession(const DemoPrinterSession&) = delete;
    DemoPrinterSession& operator=(const DemoPrinterSession&) = delete;

    bool isStarted() const { return m_started; }
    const std::shared_ptr<MPDevicesManager>& manager() const { return m_manager; }
    // The current device's printer, resolved; null when it has none or it
    // did not resolve within `seconds`.
    [[nodiscard]] std::shared_ptr<GBPrinter> printer(double seconds = 60);

private:
    std::shared_ptr<MPDevicesManager> m_manager;
    bool m_started { false };
};

// Ends the data-model client's thread, so the next test starts afresh.
void resetDataModelClient();

} // namespace printui_testing
