#pragma once
// The print framework's printers manager as the application uses it: its
// current printer is the printer behind the devices manager's current
// device's print interface. The device model installs it as
// GBPrintersManager::defaultManager at load time.
// Lives on the main thread.

#include <memory>

#include "PrintKit/PrintService/Printer/GBPrintersManager.h"

class MPDevicesManager;

class GBBridgeToDeviczAdadeerManager : public GBPrintersManager {
    PLATFORM_CLASS(GBBridgeToDeviczAdadeerManager, GBPrintersManager)
public:
    GBBridgeToDeviczAdadeerManager() = default;
    // Over a manager of its own (tests).
    explicit GBBridgeToDeviczAdadeerManager(std::shared_ptr<MPDevicesManager> manager) : m_manager(std::move(manager)) { }

    std::shared_ptr<GBPrinter> currentPrinter() const override;
    bool isStarted() const override;

private:
    std::shared_ptr<MPDevicesManager> manager() const;

    std::shared_ptr<MPDevicesManager> m_manager;
};
