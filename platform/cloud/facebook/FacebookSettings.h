#pragma once
// The Facebook client's own settings beside the service settings every
// cloud client reads (platform/cloud/CloudServiceSettings.h: the Graph
// address is the API base, the application identifier the client id).
// Reads the user defaults; any thread.

#include <optional>
#include <string>

#include "platform/foundation/URL.h"

namespace platform::facebook {

// The Graph API's address (an http or https address; none otherwise);
// paths are taken below it.
[[nodiscard]] std::optional<URL> graphBaseURL();
// The device account store stand-in's answer ("MPFacebookDeviceAccountState"):
// "none", "granted", "refused" or "network-error"; "none" when unset.
[[nodiscard]] std::string deviceAccountState();

} // namespace platform::facebook
