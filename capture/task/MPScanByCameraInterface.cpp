/*
 * Decides whether this device can capture documents and offers the answer as one shared interface
 * object. Availability needs both a camera source and a machine name whose digits, joined into one
 * number, pass the limit for its family. The interface enters the registry during static
 * initialization.
 */
#include "capture/task/MPScanByCameraInterface.h"

#include <cstdint>
#include <limits>

#include "devices/MPInterfaceRegistry.h"
#include "platform/foundation/Device.h"
#include "platform/ui/ImagePickerController.h"

PLATFORM_DEFINE_CLASS(MPScanByCameraInterface);

namespace scan_by_camera_interface_detail {

MPInterfaceClassDescriptor descriptor()
{
    auto descriptor = MPInterfaceRegistry::descriptorFor<MPScanByCameraInterface>();
    // Set by hand so that the registry, too, gets the shared instance and not a new object per
    // serial number.
    descriptor.initWithSerialNumber = [](const std::optional<std::string>& serialNumber) {
        return MPScanByCameraInterface::initWithSerialNumber(serialNumber);
    };
    return descriptor;
}

const bool kRegistered = MPInterfaceRegistry::registerInterface(descriptor());

// The name's decimal digits read as one number; a name of many digits
// saturates rather than wraps.
std::uint64_t digitsOf(std::string_view machine)
{
    std::uint64_t number = 0;
    for (char c : machine) {
        if (c < '0' || c > '9')
            continue;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap and a long name could
        // come back as a small number. number * 10 + digit fits exactly when number is at most
        // (max - digit) / 10.
        if (number > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return std::numeric_limits<std::uint64_t>::max();
        number = number * 10 + digit;
    }
    return number;
}

} // namespace scan_by_camera_interface_detail

std::shared_ptr<MPScanByCameraInterface> MPScanByCameraInterface::sharedInterface()
{
    static const auto shared = std::make_shared<MPScanByCameraInterface>();
    return shared;
}

std::shared_ptr<MPInterface> MPScanByCameraInterface::initWithSerialNumber(const std::optional<std::string>&)
{
    return sharedInterface();
}

bool MPScanByCameraInterface::isCameraAvailable()
{
    return platform::ImagePickerController::isSourceTypeAvailable(platform::ImagePickerSourceType::Camera)
        && isCurrentDeviceHaveEnoughCameraResolution();
}

bool MPScanByCameraInterface::isCurrentDeviceHaveEnoughCameraResolution()
{
    return isMachineNameWithEnoughCameraResolution(platform::Device::currentDevice()->machine());
}

bool MPScanByCameraInterface::isMachineNameWithEnoughCameraResolution(std::string_view machine)
{
    const auto number = scan_by_camera_interface_detail::digitsOf(machine);
    // The comma drops out: "iPhone3,1" reads as 31 and passes, "iPhone2,1" as 21 and fails;
    // "iPad2,4" reads as 24 and fails, "iPad2,5" as 25 and passes.
    if (machine.starts_with("iPhone"))
        return number > 30;
    if (machine.starts_with("iPad"))
        return number > 24;
    if (machine.starts_with("iPod"))
        return number > 50;
    return false;
}
