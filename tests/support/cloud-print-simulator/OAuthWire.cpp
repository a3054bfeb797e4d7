/*
 * Turns text into percent-encoded form and back, and splits query strings and OAuth headers into
 * name and value maps. Both parsers rest on percentDecoded(), but treat a bad escape differently:
 * queryItems() drops that one pair, while oauthParameters() gives up the whole header. The
 * functions share no state.
 */
#include "tests/support/cloud-print-simulator/OAuthWire.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace testsupport::oauth_wire {

// RFC 3986 unreserved characters stay, everything else is escaped.
std::string percentEncoded(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for "%", two digits and the closing zero. The loop's unsigned char keeps byte
            // 0xE9 as "%E9", with no sign extension.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            out += escape;
        }
    }
    return out;
}

std::optional<std::string> percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two characters must follow: "%4" has size 2, so 0 + 2 >= 2 fails it. The digit checks
        // matter because strtol() would also accept a sign or a space.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            || !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
        i += 2;
    }
    return out;
}

std::map<std::string, std::string> queryItems(const std::string& query, bool plusIsSpace)
{
    std::map<std::string, std::string> items;
    std::stringstream stream(query);
    std::string piece;
    while (std::getline(stream, piece, '&')) {
        // Done before decoding, so an escaped plus, "%2B", still comes out as "+".
        if (plusIsSpace)
            std::replace(piece.begin(), piece.end(), '+', ' ');
        auto equals = piece.find('=');
        if (equals == std::string::npos || piece.find('=', equals + 1) != std::string::npos)
            continue;
        // Names are not percent-decoded, and a repeated name keeps its last good value.
        if (auto value = percentDecoded(piece.substr(equals + 1)))
            items[piece.substr(0, equals)] = *value;
    }
    return items;
}

// OAuth parameters of an "OAuth" header, decoded.
std::optional<std::map<std::string, std::string>> oauthParameters(const std::string& header)
{
    if (header.rfind("OAuth ", 0) != 0)
        return std::nullopt;
    std::map<std::string, std::string> parameters;
    std::size_t at = 6;
    while (at < header.size()) {
        while (at < header.size() && (header[at] == ',' || header[at] == ' '))
            ++at;
        auto equals = header.find("=\"", at);
        if (equals == std::string::npos)
            break;
        auto close = header.find('"', equals + 2);
        if (close == std::string::npos)
            return std::nullopt;
        std::string name = header.substr(at, equals - at);
        std::string raw = header.substr(equals + 2, close - equals - 2);
        // The realm is a plain quoted string, not a percent-encoded one, so a "%" in it stays as
        // it is.
        auto value = name == "realm" ? std::optional<std::string>(raw) : percentDecoded(raw);
        if (!value)
            return std::nullopt;
        parameters[name] = *value;
        at = close + 1;
    }
    return parameters;
}

} // namespace testsupport::oauth_wire
