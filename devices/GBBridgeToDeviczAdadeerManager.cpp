/*
 * Answers the print framework by forwarding to a devices manager that is looked up afresh on each
 * call, so nothing about the current device is cached here.
 */
#include "devices/GBBridgeToDeviczAdadeerManager.h"

#include "devices/MPDevicesManager.h"
#include "devices/MPPrintInterface.h"

PLATFORM_DEFINE_CLASS(GBBridgeToDeviczAdadeerManager);

namespace bridge_to_devices_manager_detail {

// Initializing this constant is what registers the factory; the stored value itself carries no
// information.
const bool kInstalled = [] {
    GBPrintersManager::setDefaultManagerFactory([] { return std::make_shared<GBBridgeToDeviczAdadeerManager>(); });
    return true;
}();

} // namespace bridge_to_devices_manager_detail

std::shared_ptr<MPDevicesManager> GBBridgeToDeviczAdadeerManager::manager() const
{
    return m_manager ? m_manager : MPDevicesManager::defaultManager();
}

std::shared_ptr<GBPrinter> GBBridgeToDeviczAdadeerManager::currentPrinter() const
{
    auto device = manager()->currentDevice();
    auto interface = device ? device->interfaceForIdentifier(MPPrintInterface::kIdentifier) : nullptr;
    // A missing device, a missing interface and an object that is not a GBPrinter all give null.
    return interface ? std::dynamic_pointer_cast<GBPrinter>(interface->object()) : nullptr;
}

bool GBBridgeToDeviczAdadeerManager::isStarted() const
{
    return manager()->isStarted();
}
