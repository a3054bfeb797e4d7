/*
 * Turns the XML body of a multistatus answer into records and decides which of the resources it
 * names may be used. multistatusWithXMLData sets a coder on the bytes and decodes the root, from
 * where decoding descends through the responses to their property sets. Decoding checks only the
 * root's name; an href is merely trimmed and stored. The href is judged later, when a caller gives
 * resourceURLForRequestURL the URL it had asked, so callers should take resources from there and
 * not from the raw href.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"

#include <algorithm>
#include <cctype>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMProperty.h"
#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPWebDAVOMPropertyStat);
PLATFORM_DEFINE_CLASS(MPWebDAVOMResponse);
PLATFORM_DEFINE_CLASS(MPWebDAVOMMultistatus);

namespace webdav_om_multistatus {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The second white-space-separated word of a status line as a status.
unsigned statusOfLine(std::string_view line)
{
    // Without trimming, white space in front would count as the end of an empty first word, and
    // "HTTP/1.1" would be taken for the second.
    line = trimmed(line);
    const auto firstEnd = std::find_if(line.begin(), line.end(), isSpace);
    const auto secondBegin = std::find_if_not(firstEnd, line.end(), isSpace);
    const auto secondEnd = std::find_if(secondBegin, line.end(), isSpace);
    // A line of one word leaves both ends at the line's end, so the length is 0. The limit of
    // three digits also keeps the sum below from overflowing.
    const auto length = static_cast<std::size_t>(secondEnd - secondBegin);
    if (length == 0 || length > 3)
        return 0;
    unsigned status = 0;
    for (auto c = secondBegin; c != secondEnd; ++c) {
        if (*c < '0' || *c > '9')
            return 0;
        status = status * 10 + static_cast<unsigned>(*c - '0');
    }
    return status;
}

// The path part of an href as written: after the authority of an absolute
// or network-path reference, before any query or fragment.
std::string_view pathOfReference(std::string_view href)
{
    std::size_t start = 0;
    if (const auto scheme = href.find("://"); scheme != std::string_view::npos
        && std::all_of(href.begin(), href.begin() + static_cast<std::ptrdiff_t>(scheme),
            [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }))
        start = href.find('/', scheme + 3);
    else if (href.substr(0, 2) == "//")
        start = href.find('/', 2);
    // An authority with no slash after it has no path, and an empty path passes the segment check.
    if (start == std::string_view::npos)
        return {};
    const std::string_view rest = href.substr(start);
    return rest.substr(0, rest.find_first_of("?#"));
}

// Whether every segment of a written path decodes to a plain name.
bool hasOnlyPlainSegments(std::string_view path)
{
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view segment = path.substr(0, slash);
        // Empty segments are accepted, since a leading slash, a trailing slash and a doubled slash
        // all produce them.
        if (!segment.empty()) {
            // Each segment is decoded after the split. "a%2Fb" is thus one segment that decodes to
            // "a/b" and is refused; decoded before the split, it would pass as two plain names.
            // "%2E%2E" is caught as ".." in the same way. The length 2 is needed because a
            // literal's length would otherwise end at its NUL.
            const auto decoded = platform::percentDecode(segment);
            if (!decoded || *decoded == "." || *decoded == ".."
                || decoded->find_first_of(std::string_view("/\0", 2)) != std::string::npos)
                return false;
        }
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return true;
}

int effectivePort(const platform::URL& url)
{
    // Lets a URL that spells out its default port match one that leaves it out: https with 443
    // equals https with none.
    if (url.port())
        return *url.port();
    return url.scheme() == "https" ? 443 : 80;
}

std::string lowercased(std::string text)
{
    // The unsigned char parameter matters, as tolower is undefined for negative values other than
    // EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace webdav_om_multistatus

bool MPWebDAVOMPropertyStat::initWithXMLCoder(MPXMLCoder& coder)
{
    m_property = coder.decodeObject<MPWebDAVOMProperty>("prop");
    const auto line = coder.decodeStringForKey("status");
    // A missing status line and an unreadable one both end as 0, so callers cannot tell them
    // apart.
    m_status = line ? webdav_om_multistatus::statusOfLine(*line) : 0;
    return true;
}

bool MPWebDAVOMResponse::initWithXMLCoder(MPXMLCoder& coder)
{
    if (auto href = coder.decodeStringForKey("href"))
        m_href = std::string(webdav_om_multistatus::trimmed(*href));
    m_propstat = coder.decodeArrayOfObjects<MPWebDAVOMPropertyStat>("propstat");
    return true;
}

std::optional<platform::URL> MPWebDAVOMResponse::resourceURLForRequestURL(const platform::URL& requestURL) const
{
    using namespace webdav_om_multistatus;
    if (!m_href || m_href->empty())
        return std::nullopt;
    // Dots are judged as written: resolving would fold them away.
    if (!hasOnlyPlainSegments(pathOfReference(*m_href)))
        return std::nullopt;
    auto resolved = platform::URL::parse(*m_href, requestURL);
    if (!resolved)
        return std::nullopt;
    // Host names compare without regard to case. A missing host counts as an empty one and matches
    // only another missing or empty host.
    if (resolved->scheme() != requestURL.scheme() || effectivePort(*resolved) != effectivePort(requestURL)
        || lowercased(resolved->host().value_or(std::string())) != lowercased(requestURL.host().value_or(std::string())))
        return std::nullopt;
    // The first check saw only the href's own text. A relative href also takes segments from the
    // request URL, so the joined path is checked again.
    if (!hasOnlyPlainSegments(resolved->percentEncodedPath()))
        return std::nullopt;
    const std::string path = resolved->path();
    const std::string folder = requestURL.path();
    // The slash test keeps siblings out: for the folder "/a", "/a/b" passes but "/ab" does not, as
    // its character at index 2 is "b". The size test comes first so that this index is in range.
    // "/" needs its own case, because in "/b" the character after the folder is no slash.
    const bool within = path == folder || folder == "/" || folder.empty()
        || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
    if (!within)
        return std::nullopt;
    return resolved;
}

bool MPWebDAVOMMultistatus::initWithXMLCoder(MPXMLCoder& coder)
{
    // The only decoder here that can refuse its element; this is how a document of another kind
    // ends as no multistatus.
    if (coder.localName() != "multistatus")
        return false;
    m_responses = coder.decodeArrayOfObjects<MPWebDAVOMResponse>("response");
    return true;
}

std::shared_ptr<MPWebDAVOMMultistatus> MPWebDAVOMMultistatus::multistatusWithXMLData(const platform::Data& data)
{
    auto coder = MPXMLCoder::initWithXMLData(data);
    if (!coder.ok())
        return nullptr;
    return (*coder)->deserializeRootObject<MPWebDAVOMMultistatus>();
}
