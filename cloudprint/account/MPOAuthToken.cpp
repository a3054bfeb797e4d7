#include "cloudprint/account/MPOAuthToken.h"

#include "core/values/NSString+MPExtension.h"

namespace oauth_token {

std::optional<std::string> formDecoded(std::string_view text)
{
    std::string spaced(text);
    for (char& c : spaced)
        if (c == '+')
            c = ' ';
    return platform::percentDecode(spaced);
}

} // namespace oauth_token

std::vector<std::pair<std::string, std::string>> MPOAuthFormPairs(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!text.empty()) {
        const auto amp = text.find('&');
        std::string_view piece = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        const auto equals = piece.find('=');
        if (equals == std::string_view::npos || piece.find('=', equals + 1) != std::string_view::npos)
            continue;
        auto name = oauth_token::formDecoded(piece.substr(0, equals));
        auto value = oauth_token::formDecoded(piece.substr(equals + 1));
        if (name && value)
            pairs.emplace_back(std::move(*name), std::move(*value));
    }
    return pairs;
}

std::optional<MPOAuthToken> MPOAuthToken::tokenWithFormText(std::string_view text)
{
    std::string token;
    std::string secret;
    for (auto& [name, value] : MPOAuthFormPairs(text)) {
        if (name == "oauth_token")
            token = std::move(value);
        else if (name == "oauth_token_secret")
            secret = std::move(value);
    }
    if (token.empty() || secret.empty())
        return std::nullopt;
    return MPOAuthToken(std::move(token), std::move(secret));
}

std::optional<MPOAuthToken> MPOAuthToken::tokenWithData(const platform::Data& data)
{
    return tokenWithFormText(platform::stringFromData(data));
}

std::string MPOAuthToken::formText() const
{
    return "oauth_token=" + NSString_MPExtension::persentEncodedString(m_token)
        + "&oauth_token_secret=" + NSString_MPExtension::persentEncodedString(m_secret);
}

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
