/*
 * Derives the locale identifier, language and user name for IPP requests from the environment and
 * the password database. Each lookup ends in a fixed fallback, so callers never get an empty
 * string.
 */
#include "discovery/ipp/IPPLocale.h"
#include "platform/foundation/Environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace {

std::string localeSetting()
{
    return platform::environment::messagesLocale();
}

// "en_US.UTF-8@euro" -> "en_US"; "C" and "POSIX" -> "".
std::string localeIdentifier(std::string setting)
{
    setting = setting.substr(0, setting.find_first_of(".@"));
    if (setting == "C" || setting == "POSIX")
        return {};
    return setting;
}

} // namespace

std::string ippCurrentLocaleIdentifier()
{
    auto id = localeIdentifier(localeSetting());
    return id.empty() ? "en" : id;
}

std::string ippPreferredLanguage()
{
    std::string id;
    if (const std::optional<std::string> languages = platform::environment::firstNonEmpty({ "LANGUAGE" })) {
        const std::string& first = *languages;
        // Only the first entry of the list counts: "pt_BR.UTF-8:en" gives "pt_BR" and in the end
        // "pt-br". With "C:de" the identifier is empty, and the locale setting is tried next, not
        // "de".
        id = localeIdentifier(first.substr(0, first.find(':')));
    }
    if (id.empty())
        id = localeIdentifier(localeSetting());
    if (id.empty())
        return "en";
    std::string out;
    for (char c : id)
        out.push_back(c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

std::string ippCurrentUserName()
{
    // Goes by the effective user id; a missing entry or an empty name falls through to USER.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return pw->pw_name;
    if (auto user = platform::environment::firstNonEmpty({ "USER" }))
        return *user;
    return "anonymous";
}
