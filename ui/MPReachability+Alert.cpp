/*
 * Looks up the localised texts, fills the device's model name into the message and leaves showing
 * the alert to the caller.
 */
#include "ui/MPReachability+Alert.h"

#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"

namespace MPReachability_Alert {

std::shared_ptr<platform::AlertView> unavailableInternetConnectionAlert()
{
    std::string message = platform::localized("cYour%@IsCurrentlyNotConnected_Message");
    // Replaces only the first "%@"; a text without one is used as it stands.
    if (auto at = message.find("%@"); at != std::string::npos)
        message.replace(at, 2, platform::Device::currentDevice()->localizedModel());
    return std::make_shared<platform::AlertView>(platform::localized("cInternetConnectionUnavailable"), message,
        std::weak_ptr<platform::AlertViewDelegate>(), platform::localized("cOk"));
}

} // namespace MPReachability_Alert
