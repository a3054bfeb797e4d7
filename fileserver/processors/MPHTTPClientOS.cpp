/*
 * Derives the client's system and preferred language from plain text searches in two request
 * headers, and maps the system to the name of a help page.
 */
#include "fileserver/processors/MPHTTPClientOS.h"

#include <array>
#include <utility>

MPHTTPClientOS MPHTTPClientOSFromHeaderFields(const platform::HTTPHeaderFields& headerFields)
{
    const auto agent = platform::headerFieldValue(headerFields, "User-Agent");
    if (!agent)
        return MPHTTPClientOSUnknown;
    static const std::array<std::pair<const char*, MPHTTPClientOS>, 6> markers { {
        { "Windows NT 5.1", MPHTTPClientOSWindowsXP },
        { "Windows NT 5.2", MPHTTPClientOSWindowsXP },
        { "Windows NT 6.0", MPHTTPClientOSWindowsVista },
        { "Windows NT 6.1", MPHTTPClientOSWindows7 },
        { "Windows NT 6.2", MPHTTPClientOSWindows8 },
        { "Macintosh", MPHTTPClientOSMac },
    } };
    // The markers are tried in order and the first one found anywhere in the text wins; an agent
    // such as "X11; Linux x86_64" has none and ends as unknown.
    for (const auto& [marker, code] : markers)
        if (agent->find(marker) != std::string::npos)
            return code;
    return MPHTTPClientOSUnknown;
}

std::optional<std::string> MPHTTPClientOSPageResource(MPHTTPClientOS clientOS)
{
    // There is no default case, so a compiler can warn when a new enumerator is left out here.
    switch (clientOS) {
    case MPHTTPClientOSWindowsXP:
        return "sh_winxp.html";
    case MPHTTPClientOSWindowsVista:
    case MPHTTPClientOSWindows7:
        return "sh_vista7.html";
    case MPHTTPClientOSWindows8:
        return "sh_win8.html";
    case MPHTTPClientOSMac:
        return "sh_mac.html";
    case MPHTTPClientOSUnknown:
        break;
    }
    return std::nullopt;
}

std::optional<std::string> MPHTTPPreferredLocaleFromHeaderFields(const platform::HTTPHeaderFields& headerFields)
{
    const auto languages = platform::headerFieldValue(headerFields, "Accept-Language");
    if (!languages)
        return std::nullopt;
    // "de-DE,de;q=0.9" gives "de-DE"; without a separator find_first_of() returns npos and the
    // whole value is taken.
    return languages->substr(0, languages->find_first_of(",;"));
}
