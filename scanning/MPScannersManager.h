#pragma once
// The shared scanners manager: which scanner is current and who listens to
// scanner availability. The one concrete manager is the bridge to the
// device model (MPBridgeToDeviceScannersManager.h), made on first use of
// defaultManager and kept for the process.
// Lives on the main thread.

#include <memory>
#include <vector>

#include "core/delegates/GBDelegateMultiplexer.h"

class MPScanner;
class MPScannersManager;

// Every operation optional.
class MPScannersManagerDelegate {
public:
    virtual ~MPScannersManagerDelegate() = default;
    virtual void scannersManagerDidStart(MPScannersManager& manager) { }
    virtual void scannersManagerDidStop(MPScannersManager& manager) { }
    virtual void scannersManagerScannerIsAvailable(MPScannersManager& manager, const std::shared_ptr<MPScanner>& scanner, bool available) { }
    virtual void scannersManagerCurrentScannerDidChange(MPScannersManager& manager, const std::shared_ptr<MPScanner>& scanner, int reason) { }
};

class MPScannersManager {
public:
    virtual ~MPScannersManager() = default;

    static std::shared_ptr<MPScannersManager> defaultManager();

    void addDelegate(const std::shared_ptr<MPScannersManagerDelegate>& delegate) { m_delegatesHolder.addDelegate(delegate); }
    void removeDelegate(const MPScannersManagerDelegate* delegate) { m_delegatesHolder.removeDelegate(delegate); }
    void notifyScanner(const std::shared_ptr<MPScanner>& scanner, bool available);

    virtual std::shared_ptr<MPScanner> currentScanner() const = 0;
    virtual bool isStarted() const = 0;
    virtual void reResolve() { }

protected:
    GBDelegateMultiplexer<MPScannersManagerDelegate> m_delegatesHolder;
};

// The current scanner is the "scan" interface's scanner of the devices
// manager's current device.
class MPBridgeToDeviceScannersManager : public MPScannersManager {
public:
    std::shared_ptr<MPScanner> currentScanner() const override;
    bool isStarted() const override;
    // Tells the listeners, reason 0.
    void didChangeCurrentScanner(const std::shared_ptr<MPScanner>& scanner);
};
