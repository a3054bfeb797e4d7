/*
 * Short-circuits from the null check onward, since the later checks dereference the device; one
 * failed check means no.
 */
#include "tools/MPPrinterWriteGate.h"

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"

bool MPPrinterMayBeWritten(const std::shared_ptr<MPDevice>& device)
{
    return device && !device->IPAddresses().empty() && !device->isOnlyWendraActivated()
        && MPDevicesManager::defaultManager()->currentDevice() == device && device->isAvailable();
}
