/*
 * Turns the sign-in's configuration dictionary into endpoint records, leaving a field empty when
 * its entry is missing or not a string.
 */
#include "cloudprint/account/MPOAuthToken.h"

MPOAuthServiceProvider MPOAuthServiceProvider::fromConfiguration(const platform::Value& configuration,
    const std::optional<platform::URL>& base)
{
    MPOAuthServiceProvider provider;
    const auto* entries = configuration.asDictionary();
    if (!entries)
        return provider;
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto found = entries->find(key);
        if (found == entries->end() || !found->second.isString())
            return std::nullopt;
        return found->second.stringValue();
    };
    // Without a base the two endpoints stay unset even when their entries hold a full address;
    // realm and signature method are still read.
    if (base) {
        if (auto path = text("requestTokenURL"))
            provider.requestTokenURL = platform::URL::parse(*path, *base);
        if (auto path = text("accessTokenURL"))
            provider.accessTokenURL = platform::URL::parse(*path, *base);
    }
    if (auto realm = text("realm"))
        provider.realm = platform::URL::parse(*realm);
    provider.signatureMethod = text("signatureMethod").value_or(std::string());
    return provider;
}
