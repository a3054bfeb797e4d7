/*
 * Asks the current device anew at each call, except for the application identifier, which is fixed
 * at its first use.
 */
#include "core/system/UIDevice+MPExtension.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"

namespace UIDevice_MPExtension {

bool iPadInterface()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

std::string modelType()
{
    // The idiom takes precedence: on the tablet interface the model name is not looked at.
    if (iPadInterface())
        return "iPad";
    std::string model = platform::Device::currentDevice()->model();
    if (model.find("iPod") != std::string::npos)
        return "iPod";
    if (model.find("iPhone") != std::string::npos)
        return "iPhone";
    return "UnknownDeviceModelType";
}

std::string uniqueApplicationIdentifier()
{
    // A static local is initialised once even when several threads arrive together; later changes
    // to either part are not seen.
    static const std::string identifier = platform::Device::currentDevice()->identifierForVendor() + "-"
        + platform::Bundle::mainBundle()->bundleIdentifier();
    return identifier;
}

} // namespace UIDevice_MPExtension
