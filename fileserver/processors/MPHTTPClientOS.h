#pragma once
// Which operating system a browser runs on (by its "User-Agent") and which
// language it prefers, for the folder page that tells how to connect.

#include <optional>
#include <string>

#include "platform/net/HTTPMessage.h"

enum MPHTTPClientOS : int {
    MPHTTPClientOSUnknown = 0,
    MPHTTPClientOSWindowsXP = 1,
    MPHTTPClientOSWindowsVista = 2,
    MPHTTPClientOSWindows7 = 3,
    MPHTTPClientOSWindows8 = 4,
    MPHTTPClientOSMac = 5,
};

[[nodiscard]] MPHTTPClientOS MPHTTPClientOSFromHeaderFields(const platform::HTTPHeaderFields& headerFields);
// The page resource for the client, none for an unknown one.
[[nodiscard]] std::optional<std::string> MPHTTPClientOSPageResource(MPHTTPClientOS clientOS);
// The first piece of "Accept-Language" (split at "," and ";"), as it stands.
[[nodiscard]] std::optional<std::string> MPHTTPPreferredLocaleFromHeaderFields(const platform::HTTPHeaderFields& headerFields);
