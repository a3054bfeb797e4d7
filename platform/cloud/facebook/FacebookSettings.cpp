#include "platform/cloud/facebook/FacebookSettings.h"

#include "platform/foundation/UserDefaults.h"

namespace platform::facebook {

std::optional<URL> graphBaseURL()
{
    auto text = UserDefaults::standardUserDefaults()->stringForKey("MPFacebookAPIBaseURL");
    auto url = text ? URL::parse(*text) : std::nullopt;
    if (!url || (url->scheme() != "https" && url->scheme() != "http") || !url->host())
        return std::nullopt;
    return url;
}

std::string deviceAccountState()
{
    return UserDefaults::standardUserDefaults()->stringForKey("MPFacebookDeviceAccountState").value_or("none");
}

} // namespace platform::facebook
