/*
 * Looks up the account portal's hosts and client credentials in the standard user defaults.
 * Nothing is cached, so a changed setting shows at the next call.
 */
#include "setup/zizur/MPMOOBEStackProvider.h"

#include "platform/foundation/UserDefaults.h"

namespace moobe_stack_provider {
std::string setting(const char* key)
{
    // A missing key and a stored empty text give the same result, so callers cannot tell them
    // apart.
    return platform::UserDefaults::standardUserDefaults()->stringForKey(key).value_or(std::string());
}
} // namespace moobe_stack_provider

std::string MPMOOBEStackProvider::OAuth2Host()
{
    return moobe_stack_provider::setting(kOAuth2HostKey);
}

std::string MPMOOBEStackProvider::PAMHost()
{
    return moobe_stack_provider::setting(kPAMHostKey);
}

std::string MPMOOBEStackProvider::OAuth2ClientID()
{
    return moobe_stack_provider::setting(kOAuth2ClientIDKey);
}

std::string MPMOOBEStackProvider::OAuth2ClientSecret()
{
    return moobe_stack_provider::setting(kOAuth2ClientSecretKey);
}

std::string MPMOOBEStackProvider::PEZHost()
{
    return PAMHost();
}

std::optional<std::string> MPMOOBEStackProvider::tindleHost()
{
    return std::nullopt;
}
