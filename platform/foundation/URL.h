#pragma once
// URLs: parsing (absolute, relative references, and relative to a base),
// building from parts, percent-encoding and query items. Parsing and
// joining go through GLib's URI support; text that is not a well-formed URL
// (spaces, characters outside URLs, bad percent escapes, bad ports) gives
// no URL rather than a guess.
//
// Accessors follow the object model: scheme in lower case; host, user,
// password and path percent-decoded; query and fragment as written
// (percent-encoded). A URL is an immutable value.
//
// Being immutable, a URL may be shared between threads.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Characters left as they are when encoding one part of a URL (ASCII
// letters, digits and "-._~" always are).
enum class URLCharacters {
    Unreserved,
    QueryAllowed,     // !$&'()*+,;=:@/?
    QueryValueAllowed, // a query item's name or value: !$'()*,;:@/?
    PathAllowed,      // !$&'()*+,;=:@/
    PathComponentAllowed, // !$&'()*+,;=:@
    HostAllowed,      // !$&'()*+,;=:[]
    FragmentAllowed,  // !$&'()*+,;=:@/?
    UserAllowed,      // !$&'()*+,;=
    PasswordAllowed,  // !$&'()*+,;=
};

std::string percentEncode(std::string_view text, URLCharacters allowed);
// Unreserved characters plus `extraAllowed` stay as they are.
std::string percentEncode(std::string_view text, std::string_view extraAllowed);
// The text with %XX escapes decoded; none when an escape is malformed or
// the result is not UTF-8.
std::optional<std::string> percentDecode(std::string_view text);

struct QueryItem {
    std::string name;
    std::optional<std::string> value; // none for "name" without '='
    bool operator==(const QueryItem&) const = default;
};

class URL;

// A URL built from decoded parts; each is percent-encoded on the way in.
struct URLComponents {
    std::optional<std::string> scheme;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> host;
    std::optional<int> port;
    std::string path;
    // Takes precedence over `percentEncodedQuery` when set.
    std::optional<std::vector<QueryItem>> queryItems;
    std::optional<std::string> percentEncodedQuery;
    std::optional<std::string> fragment;

    static URLComponents fromURL(const URL& url);
    // None when the parts do not make a URL (for example a port without a host).
    std::optional<URL> url() const;
};

class URL {
public:
    static std::optional<URL> parse(std::string_view text);
    // `text` resolved against `base` (a relative reference such as
    // "../a?b", or an absolute URL that replaces it).
    static std::optional<URL> parse(std::string_view text, const URL& base);
    // "file://" and the absolute, percent-encoded path; a relative path is
    // taken from the current folder. A directory URL ends in '/'.
    static URL fileURLWithPath(std::string_view path, bool isDirectory = false);
    // The local path that the "file:" URL in `text` names, escapes decoded
    // (GLib's reading of file URIs). None for another scheme, a relative
    // reference, a fragment, a host other than "localhost", or an escape
    // that would put a "/" or a NUL into a name.
    static std::optional<std::string> localPathOfFileURL(std::string_view text);

    const std::string& absoluteString() const { return m_parts->string; }
    const std::string& scheme() const { return m_parts->scheme; }
    std::optional<std::string> host() const;
    std::optional<int> port() const { return m_parts->port; }
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;
    // Decoded, without a trailing '/' (except for the root path "/").
    std::string path() const;
    const std::string& percentEncodedPath() const { return m_parts->path; }
    const std::optional<std::string>& query() const { return m_parts->query; }
    const std::optional<std::string>& fragment() const { return m_parts->fragment; }
    // The query split at '&' and then at the first '=', each part decoded
    // (a part that does not decode stays as written).
    std::vector<QueryItem> queryItems() const;

    bool isFileURL() const { return m_parts->scheme == "file"; }
    bool hasDirectoryPath() const { return !m_parts->path.empty() && m_parts->path.back() == '/'; }
    std::string lastPathComponent() const;
    std::string pathExtension() const;
    std::vector<std::string> pathComponents() const;
    URL appendingPathComponent(std::string_view component, bool isDirectory = false) const;
    URL deletingLastPathComponent() const;
    URL appendingPathExtension(std::string_view extension) const;

    bool operator==(const URL& other) const { return m_parts->string == other.m_parts->string; }
    bool operator!=(const URL& other) const { return m_parts->string != other.m_parts->string; }

    // Copies share the parsed parts (they never change), so passing a URL
    // along costs a count instead of nine strings; a moved-from URL keeps
    // its parts.
    URL(const URL&) = default;
    URL(URL&& other) noexcept : m_parts(other.m_parts) { }
    URL& operator=(const URL&) = default;
    URL& operator=(URL&& other) noexcept
    {
        m_parts = other.m_parts;
        return *this;
    }

private:
    friend struct URLComponents;
    struct Parts {
        std::string string;
        std::string scheme;
        std::optional<std::string> user;     // percent-encoded
        std::optional<std::string> password; // percent-encoded
        std::optional<std::string> host;     // percent-encoded, IPv6 without brackets
        std::optional<int> port;
        std::string path;
        std::optional<std::string> query;
        std::optional<std::string> fragment;
    };
    explicit URL(Parts parts) : m_parts(std::make_shared<const Parts>(std::move(parts))) { }
    URL withPercentEncodedPath(std::string path) const;

    std::shared_ptr<const Parts> m_parts; // never null
};

} // namespace platform
