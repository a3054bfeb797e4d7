/*
 * Reads token credentials from form-encoded text and writes them back in the same form. Bytes are
 * turned into text, split into decoded pairs, and reduced to one token and secret; formText() goes
 * the other way, so its result can be read again.
 */
#include "platform/cloud/OAuth1Signature.h"

namespace platform::cloud {

namespace oauth1_token_detail {

// "+" is replaced before the escapes are decoded, so "a+b%2Bc" gives "a b+c"; the other order
// would turn the escaped plus into a space too.
std::optional<std::string> formDecoded(std::string_view text)
{
    std::string spaced(text);
    for (char& c : spaced)
        if (c == '+')
            c = ' ';
    return percentDecode(spaced);
}

} // namespace oauth1_token_detail

std::vector<std::pair<std::string, std::string>> oauth1FormPairs(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!text.empty()) {
        const auto amp = text.find('&');
        std::string_view piece = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        const auto equals = piece.find('=');
        // An empty piece, as in "a=1&&b=2", has no "=" and is dropped here as well.
        if (equals == std::string_view::npos || piece.find('=', equals + 1) != std::string_view::npos)
            continue;
        auto name = oauth1_token_detail::formDecoded(piece.substr(0, equals));
        auto value = oauth1_token_detail::formDecoded(piece.substr(equals + 1));
        if (name && value)
            pairs.emplace_back(std::move(*name), std::move(*value));
    }
    return pairs;
}

std::optional<OAuth1Token> OAuth1Token::tokenWithFormText(std::string_view text)
{
    std::string token;
    std::string secret;
    // Later values overwrite earlier ones, even with an empty text: "oauth_token=a&oauth_token="
    // ends with no token.
    for (auto& [name, value] : oauth1FormPairs(text)) {
        if (name == "oauth_token")
            token = std::move(value);
        else if (name == "oauth_token_secret")
            secret = std::move(value);
    }
    if (token.empty() || secret.empty())
        return std::nullopt;
    return OAuth1Token(std::move(token), std::move(secret));
}

std::optional<OAuth1Token> OAuth1Token::tokenWithData(const Data& data)
{
    return tokenWithFormText(stringFromData(data));
}

std::string OAuth1Token::formText() const
{
    std::string text = "oauth_token=";
    // Escaping keeps "&", "=" and "+" inside a value from being read as form syntax. The callback
    // flag is not written, so it is lost on a round trip.
    text += OAuth1Header::encoded(m_token);
    text += "&oauth_token_secret=";
    text += OAuth1Header::encoded(m_secret);
    return text;
}

} // namespace platform::cloud
