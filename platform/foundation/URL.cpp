#include "platform/foundation/URL.h"

#include <cstring>
#include <filesystem>
#include <memory>

#include <glib.h>

#include "platform/foundation/FileManager.h"

namespace platform {

namespace {

constexpr GUriFlags kFlags = static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_HAS_PASSWORD);

std::optional<std::string> takeUriText(char* text)
{
    if (!text)
        return std::nullopt;
    std::string result(text);
    g_free(text);
    return result;
}

const char* reservedAllowed(URLCharacters allowed)
{
    switch (allowed) {
    case URLCharacters::Unreserved: return "";
    case URLCharacters::QueryAllowed: return "!$&'()*+,;=:@/?";
    case URLCharacters::QueryValueAllowed: return "!$'()*,;:@/?";
    case URLCharacters::PathAllowed: return "!$&'()*+,;=:@/";
    case URLCharacters::PathComponentAllowed: return "!$&'()*+,;=:@";
    case URLCharacters::HostAllowed: return "!$&'()*+,;=:[]";
    case URLCharacters::FragmentAllowed: return "!$&'()*+,;=:@/?";
    case URLCharacters::UserAllowed:
    case URLCharacters::PasswordAllowed: return "!$&'()*+,;=";
    }
    return "";
}

// Characters that may stand in a URL: printable ASCII but for a few.
struct URLCharacterTable {
    bool allowed[256] {};
    constexpr URLCharacterTable()
    {
        for (int c = 0x21; c < 0x7F; ++c)
            allowed[c] = true;
        for (char c : std::string_view("\"<>\\^`{|}"))
            allowed[static_cast<unsigned char>(c)] = false;
    }
};
constexpr URLCharacterTable kURLCharacters;

// Only characters that may stand in a URL, and only well-formed escapes.
bool isWellFormedText(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (!kURLCharacters.allowed[c])
            return false;
        if (c == '%') {
            if (i + 2 >= text.size() || !g_ascii_isxdigit(text[i + 1]) || !g_ascii_isxdigit(text[i + 2]))
                return false;
        }
    }
    return true;
}

bool isSchemeCharacter(char c, bool first)
{
    return g_ascii_isalpha(c) || (!first && (g_ascii_isdigit(c) || c == '+' || c == '-' || c == '.'));
}

// The common plain form "scheme://host[:port][/path][?query][#fragment]",
// its host only letters, digits, dots and hyphens and no escape anywhere,
// split without GLib: GLib's split gives the same parts for it (the URL
// tests compare the two), at a fraction of the cost. Anything else
// (escapes, user info, IP literals, an empty host or port) is left to
// GLib. `text` has passed isWellFormedText.
bool splitPlainURL(std::string_view text, std::string_view& scheme, std::string_view& host, int& port, std::string_view& path,
    std::optional<std::string_view>& query, std::optional<std::string_view>& fragment)
{
    if (text.find('%') != std::string_view::npos)
        return false;
    std::size_t i = 0;
    while (i < text.size() && isSchemeCharacter(text[i], i == 0))
        ++i;
    if (i == 0 || text.substr(i, 3) != "://")
        return false;
    scheme = text.substr(0, i);
    const std::size_t hostStart = i + 3;
    // One pass each, without a search of the delimiter set per character.
    const auto isAny = [](char c, char a, char b, char d) { return c == a || c == b || c == d; };
    std::size_t end = hostStart;
    while (end < text.size() && !isAny(text[end], '/', '?', '#'))
        ++end;
    std::size_t hostEnd = hostStart;
    while (hostEnd < end && (g_ascii_isalnum(text[hostEnd]) || text[hostEnd] == '.' || text[hostEnd] == '-'))
        ++hostEnd;
    if (hostEnd == hostStart)
        return false;
    host = text.substr(hostStart, hostEnd - hostStart);
    port = -1;
    if (hostEnd < end) {
        if (text[hostEnd] != ':' || end - hostEnd - 1 == 0 || end - hostEnd - 1 > 5)
            return false;
        int value = 0;
        for (std::size_t d = hostEnd + 1; d < end; ++d) {
            if (!g_ascii_isdigit(text[d]))
                return false;
            value = value * 10 + (text[d] - '0');
        }
        if (value > 65535)
            return false;
        port = value;
    }
    std::size_t queryAt = end;
    while (queryAt < text.size() && !isAny(text[queryAt], '?', '#', '#'))
        ++queryAt;
    if (queryAt == text.size())
        queryAt = std::string_view::npos;
    std::size_t fragmentAt = text.find('#', end);
    path = text.substr(end, (queryAt == std::string_view::npos ? text.size() : queryAt) - end);
    query.reset();
    fragment.reset();
    if (queryAt != std::string_view::npos && text[queryAt] == '?')
        query = text.substr(queryAt + 1, (fragmentAt == std::string_view::npos ? text.size() : fragmentAt) - queryAt - 1);
    if (fragmentAt != std::string_view::npos)
        fragment = text.substr(fragmentAt + 1);
    return true;
}

std::string decodedOrRaw(std::string_view text)
{
    // Without an escape the decoding would give the text back.
    if (text.find('%') == std::string_view::npos)
        return std::string(text);
    auto decoded = percentDecode(text);
    return decoded ? *decoded : std::string(text);
}

} // namespace

std::string percentEncode(std::string_view text, URLCharacters allowed)
{
    return percentEncode(text, reservedAllowed(allowed));
}

std::string percentEncode(std::string_view text, std::string_view extraAllowed)
{
    // GLib lets a NUL byte through unescaped (its allowed-set lookup finds
    // the terminator), which would cut the result short: escape NULs here.
    std::string extra(extraAllowed);
    std::string result;
    for (;;) {
        std::size_t nul = text.find('\0');
        std::string_view piece = text.substr(0, nul);
        if (!piece.empty())
            result += *takeUriText(g_uri_escape_bytes(reinterpret_cast<const guint8*>(piece.data()), piece.size(), extra.c_str()));
        if (nul == std::string_view::npos)
            return result;
        result += "%00";
        text.remove_prefix(nul + 1);
    }
}

std::optional<std::string> percentDecode(std::string_view text)
{
    std::string input(text);
    GBytes* bytes = g_uri_unescape_bytes(input.c_str(), static_cast<gssize>(input.size()), nullptr, nullptr);
    if (!bytes)
        return std::nullopt;
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string result(data ? data : "", size);
    g_bytes_unref(bytes);
    if (!g_utf8_validate(result.data(), static_cast<gssize>(result.size()), nullptr) || result.find('\0') != std::string::npos)
        return std::nullopt;
    return result;
}

std::optional<URL> URL::parse(std::string_view text)
{
    if (text.empty() || !isWellFormedText(text))
        return std::nullopt;
    {
        std::string_view scheme, host, path;
        std::optional<std::string_view> query, fragment;
        int port = -1;
        if (splitPlainURL(text, scheme, host, port, path, query, fragment)) {
            Parts parts;
            parts.string = std::string(text);
            parts.scheme = std::string(scheme);
            for (char& c : parts.scheme)
                c = g_ascii_tolower(c);
            parts.host = std::string(host);
            if (port >= 0)
                parts.port = port;
            parts.path = std::string(path);
            if (query)
                parts.query = std::string(*query);
            if (fragment)
                parts.fragment = std::string(*fragment);
            return URL(std::move(parts));
        }
    }
    std::string input(text);
    char *scheme = nullptr, *user = nullptr, *password = nullptr, *host = nullptr, *path = nullptr, *query = nullptr,
         *fragment = nullptr;
    int port = -1;
    GError* error = nullptr;
    if (!g_uri_split_with_user(input.c_str(), kFlags, &scheme, &user, &password, nullptr, &host, &port, &path, &query,
            &fragment, &error)) {
        g_clear_error(&error);
        // GLib may have filled some parts before it gave up.
        for (char* part : { scheme, user, password, host, path, query, fragment })
            g_free(part);
        return std::nullopt;
    }
    Parts parts;
    parts.string = std::move(input);
    parts.scheme = takeUriText(scheme).value_or("");
    for (char& c : parts.scheme)
        c = g_ascii_tolower(c);
    parts.user = takeUriText(user);
    parts.password = takeUriText(password);
    parts.host = takeUriText(host);
    if (port >= 0)
        parts.port = port;
    parts.path = takeUriText(path).value_or("");
    parts.query = takeUriText(query);
    parts.fragment = takeUriText(fragment);
    return URL(std::move(parts));
}

std::optional<URL> URL::parse(std::string_view text, const URL& base)
{
    if (!isWellFormedText(text) || base.m_parts->scheme.empty())
        return text.empty() ? std::optional<URL>(base) : parse(text);
    std::string input(text);
    GError* error = nullptr;
    auto resolved = takeUriText(g_uri_resolve_relative(base.m_parts->string.c_str(), input.c_str(), kFlags, &error));
    g_clear_error(&error);
    return resolved ? parse(*resolved) : std::nullopt;
}

URL URL::fileURLWithPath(std::string_view path, bool isDirectory)
{
    std::filesystem::path absolute(path);
    if (absolute.is_relative()) {
        std::error_code ec;
        absolute = std::filesystem::current_path(ec) / absolute;
    }
    std::string text = absolute.lexically_normal().string();
    if (isDirectory && (text.empty() || text.back() != '/'))
        text += '/';
    URLComponents parts;
    parts.scheme = "file";
    parts.host = "";
    parts.path = text;
    return *parts.url();
}

std::optional<std::string> URL::localPathOfFileURL(std::string_view text)
{
    const std::string input(text);
    if (input.find('\0') != std::string::npos)
        return std::nullopt;
    char* hostname = nullptr;
    GError* error = nullptr;
    auto path = takeUriText(g_filename_from_uri(input.c_str(), &hostname, &error));
    g_clear_error(&error);
    auto host = takeUriText(hostname);
    if (!path || (host && !host->empty() && g_ascii_strcasecmp(host->c_str(), "localhost") != 0))
        return std::nullopt;
    return path;
}

std::optional<std::string> URL::host() const
{
    if (!m_parts->host)
        return std::nullopt;
    return decodedOrRaw(*m_parts->host);
}

std::optional<std::string> URL::user() const
{
    if (!m_parts->user)
        return std::nullopt;
    return decodedOrRaw(*m_parts->user);
}

std::optional<std::string> URL::password() const
{
    if (!m_parts->password)
        return std::nullopt;
    return decodedOrRaw(*m_parts->password);
}

std::string URL::path() const
{
    std::string decoded = decodedOrRaw(m_parts->path);
    while (decoded.size() > 1 && decoded.back() == '/')
        decoded.pop_back();
    return decoded;
}

std::vector<QueryItem> URL::queryItems() const
{
    std::vector<QueryItem> items;
    if (!m_parts->query)
        return items;
    std::string_view rest(*m_parts->query);
    for (;;) {
        auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        auto eq = pair.find('=');
        QueryItem item;
        item.name = decodedOrRaw(pair.substr(0, eq));
        if (eq != std::string_view::npos)
            item.value = decodedOrRaw(pair.substr(eq + 1));
        items.push_back(std::move(item));
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    return items;
}

std::vector<std::string> URL::pathComponents() const
{
    std::vector<std::string> components;
    std::string decoded = decodedOrRaw(m_parts->path);
    if (!decoded.empty() && decoded.front() == '/')
        components.push_back("/");
    std::string_view rest(decoded);
    while (!rest.empty()) {
        auto slash = rest.find('/');
        if (slash != 0)
            components.emplace_back(rest.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return components;
}

std::string URL::lastPathComponent() const
{
    auto components = pathComponents();
    return components.empty() ? std::string() : components.back();
}

std::string URL::pathExtension() const
{
    return FileManager::pathExtension(lastPathComponent());
}

URL URL::withPercentEncodedPath(std::string path) const
{
    Parts copy = *m_parts;
    copy.path = std::move(path);
    copy.string = takeUriText(g_uri_join_with_user(kFlags, copy.scheme.empty() ? nullptr : copy.scheme.c_str(),
        copy.user ? copy.user->c_str() : nullptr, copy.password ? copy.password->c_str() : nullptr, nullptr,
        copy.host ? copy.host->c_str() : nullptr, copy.port.value_or(-1), copy.path.c_str(),
        copy.query ? copy.query->c_str() : nullptr, copy.fragment ? copy.fragment->c_str() : nullptr))
                      .value_or(std::string());
    return URL(std::move(copy));
}

URL URL::appendingPathComponent(std::string_view component, bool isDirectory) const
{
    std::string path = m_parts->path;
    if (path.empty() || path.back() != '/')
        path += '/';
    while (!component.empty() && component.front() == '/')
        component.remove_prefix(1);
    path += percentEncode(component, URLCharacters::PathAllowed);
    if (isDirectory && path.back() != '/')
        path += '/';
    return withPercentEncodedPath(std::move(path));
}

URL URL::deletingLastPathComponent() const
{
    std::string path = m_parts->path;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return withPercentEncodedPath("./");
    return withPercentEncodedPath(path.substr(0, slash + 1));
}

URL URL::appendingPathExtension(std::string_view extension) const
{
    std::string path = m_parts->path;
    bool directory = path.size() > 1 && path.back() == '/';
    if (directory)
        path.pop_back();
    path += '.';
    path += percentEncode(extension, URLCharacters::PathComponentAllowed);
    if (directory)
        path += '/';
    return withPercentEncodedPath(std::move(path));
}

URLComponents URLComponents::fromURL(const URL& url)
{
    URLComponents parts;
    if (!url.scheme().empty())
        parts.scheme = url.scheme();
    parts.user = url.user();
    parts.password = url.password();
    parts.host = url.host();
    parts.port = url.port();
    parts.path = decodedOrRaw(url.percentEncodedPath());
    parts.percentEncodedQuery = url.query();
    parts.fragment = url.fragment() ? std::optional<std::string>(decodedOrRaw(*url.fragment())) : std::nullopt;
    return parts;
}

std::optional<URL> URLComponents::url() const
{
    if (port && (!host || *port < 0 || *port > 65535))
        return std::nullopt;
    if ((user || password) && !host)
        return std::nullopt;
    std::string encodedPath = percentEncode(path, URLCharacters::PathAllowed);
    if (host && !encodedPath.empty() && encodedPath.front() != '/')
        return std::nullopt; // a path after an authority must be absolute
    std::optional<std::string> query = percentEncodedQuery;
    if (queryItems) {
        std::string text;
        for (const QueryItem& item : *queryItems) {
            if (!text.empty())
                text += '&';
            text += percentEncode(item.name, URLCharacters::QueryValueAllowed);
            if (item.value) {
                text += '=';
                text += percentEncode(*item.value, URLCharacters::QueryValueAllowed);
            }
        }
        query = text;
    }
    std::optional<std::string> encodedHost;
    if (host) {
        // An IPv6 literal keeps its colons; GLib adds the brackets.
        bool ipv6 = host->find(':') != std::string::npos;
        encodedHost = ipv6 ? *host : percentEncode(*host, URLCharacters::HostAllowed);
    }
    auto encode = [](const std::optional<std::string>& part, URLCharacters allowed) {
        return part ? std::optional<std::string>(percentEncode(*part, allowed)) : std::nullopt;
    };
    auto encodedUser = encode(user, URLCharacters::UserAllowed);
    auto encodedPassword = encode(password, URLCharacters::PasswordAllowed);
    auto encodedFragment = encode(fragment, URLCharacters::FragmentAllowed);
    auto text = takeUriText(g_uri_join_with_user(kFlags, scheme ? scheme->c_str() : nullptr,
        encodedUser ? encodedUser->c_str() : nullptr, encodedPassword ? encodedPassword->c_str() : nullptr, nullptr,
        encodedHost ? encodedHost->c_str() : nullptr, port.value_or(-1), encodedPath.c_str(),
        query ? query->c_str() : nullptr, encodedFragment ? encodedFragment->c_str() : nullptr));
    if (!text)
        return std::nullopt;
    return URL::parse(*text);
}

} // namespace platform
