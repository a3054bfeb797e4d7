/*
 * Makes the one process-wide scanners manager, passes scanner news to its delegates, and finds the
 * current scanner by asking the devices manager on each call, so it keeps no scanner of its own
 * that could go stale.
 */
#include "scanning/MPScannersManager.h"

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "scanning/MPScanner.h"

std::shared_ptr<MPScannersManager> MPScannersManager::defaultManager()
{
    static std::shared_ptr<MPScannersManager> manager = std::make_shared<MPBridgeToDeviceScannersManager>();
    return manager;
}

void MPScannersManager::notifyScanner(const std::shared_ptr<MPScanner>& scanner, bool available)
{
    m_delegatesHolder.makeDelegatesPerform(
        [&](MPScannersManagerDelegate& delegate) { delegate.scannersManagerScannerIsAvailable(*this, scanner, available); });
}

std::shared_ptr<MPScanner> MPBridgeToDeviceScannersManager::currentScanner() const
{
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    // A missing device, a device without a "scan" interface and an interface whose object is not
    // an MPScanner all end as null, since dynamic_pointer_cast gives null on a type mismatch.
    auto interface = device ? device->interfaceForIdentifier("scan") : nullptr;
    return interface ? std::dynamic_pointer_cast<MPScanner>(interface->object()) : nullptr;
}

bool MPBridgeToDeviceScannersManager::isStarted() const
{
    return MPDevicesManager::defaultManager()->isStarted();
}

void MPBridgeToDeviceScannersManager::didChangeCurrentScanner(const std::shared_ptr<MPScanner>& scanner)
{
    m_delegatesHolder.makeDelegatesPerform(
        [&](MPScannersManagerDelegate& delegate) { delegate.scannersManagerCurrentScannerDidChange(*this, scanner, 0); });
}
