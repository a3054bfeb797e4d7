#pragma once
// The onboarding client's settings: keys of resources/Defaults.plist,
// which user defaults override. The service root, the client credentials
// issued for the onboarding service, and the six external hosts the
// set-up page links to. Thread-safe.

#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace ULMSettings {
inline constexpr const char* kServiceRootURL = "ULMServiceRootURL";
inline constexpr const char* kClientIdentifier = "ULMClientIdentifier";
inline constexpr const char* kClientSecret = "ULMClientSecret";
inline constexpr const char* kExternalHosts = "ULMExternalHosts";

// The user default, else the application's default, else null.
platform::Value value(const char* key);
std::string text(const char* key);
std::vector<std::string> externalHosts();
} // namespace ULMSettings
