#pragma once
// On/off fields of the data model read as "enabled" or anything else.

#include <optional>
#include <string>
#include <string_view>

namespace NSString_TOVAExtension {

// True exactly for "enabled".
inline bool isEnabled(std::string_view text)
{
    return text == "enabled";
}
inline bool isEnabled(const std::optional<std::string>& text)
{
    return text && isEnabled(std::string_view(*text));
}

} // namespace NSString_TOVAExtension
