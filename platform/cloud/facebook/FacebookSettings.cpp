/*
 * Looks its values up afresh at each call and keeps nothing between calls.
 */
#include "platform/cloud/facebook/FacebookSettings.h"

#include "platform/cloud/CloudServiceSettings.h"
#include "platform/foundation/UserDefaults.h"

namespace platform::facebook {

std::optional<URL> graphBaseURL()
{
    const auto text = cloud::CloudServiceSettings::forService(cloud::CloudService::Facebook).apiBaseURL;
    auto url = URL::parse(text);
    if (!url || (url->scheme() != "https" && url->scheme() != "http") || !url->host())
        return std::nullopt;
    return url;
}

std::string deviceAccountState()
{
    return UserDefaults::standardUserDefaults()->stringForKey("MPFacebookDeviceAccountState").value_or("none");
}

} // namespace platform::facebook
