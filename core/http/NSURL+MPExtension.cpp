/*
 * Builds URLs from text and takes their queries apart again. Text put together here goes through
 * platform::URL::parse, which decides whether it is valid, so a bad part shows up as an empty
 * result. Both query readers cut with split() before anything is decoded, so an escaped "&" or "="
 * inside a value is not mistaken for a separator.
 */
#include "core/http/NSURL+MPExtension.h"

namespace NSURL_MPExtension {

namespace {

// "?", "#" and "%" are left out, so they are escaped and cannot start a query or fragment. Text
// that is already escaped is escaped again: "%20" becomes "%2520".
constexpr std::string_view kLegalURLCharacters = "!$&'()*+,;=:@/";

// Keeps empty pieces: "a&&b" gives "a", "" and "b", "a=" gives "a" and "", and empty text gives
// one empty piece, so the result has at least one element.
std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

} // namespace

std::optional<platform::URL> URLWithScheme(std::string_view scheme, std::string_view host, std::optional<int> port,
    std::string_view path, bool appendingSlashForPath)
{
    if (scheme.empty() || host.empty())
        return std::nullopt;
    std::string escapedHost = platform::percentEncode(host, kLegalURLCharacters);
    while (!escapedHost.empty() && escapedHost.back() == '/')
        escapedHost.pop_back();
    std::string text(scheme);
    text.append("://").append(escapedHost);
    if (port)
        text.append(":").append(std::to_string(*port));
    text.append("/");

    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    // Tested for emptiness again because a path of just "/" was used up by the step before.
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    std::string escapedPath = platform::percentEncode(path, kLegalURLCharacters);
    // An empty path needs no slash of its own, since the text already ends in the "/" put after
    // the host.
    if (appendingSlashForPath && !escapedPath.empty())
        escapedPath += "/";
    return platform::URL::parse(text + escapedPath);
}

std::optional<platform::URL> URLByAppendingQueryWithParameters(const platform::URL& url,
    const std::vector<std::pair<std::string, std::string>>& parameters)
{
    if (parameters.empty())
        return url;
    // Pairs go in as they stand: callers escape what needs escaping, and
    // signed requests depend on the query being exactly the text they signed.
    std::string query(1, '?');
    for (const auto& [name, value] : parameters) {
        if (query.size() > 1)
            query += "&";
        query.append(name).append("=").append(value);
    }
    // Resolved as a relative reference against `url`: a reference that is only a query keeps
    // scheme, host and path, and replaces the old query and drops the fragment.
    return platform::URL::parse(query, url);
}

std::vector<std::vector<std::string>> allQueryParameters(const platform::URL& url)
{
    std::vector<std::vector<std::string>> result;
    const auto& query = url.query();
    if (!query)
        return result;
    for (const auto& part : split(*query, '&')) {
        std::vector<std::string> pieces;
        // Decoding comes last: "x=a%26b" is cut into "x" and "a%26b", and only then does the
        // second piece become "a&b".
        for (auto& piece : split(part, '='))
            pieces.push_back(platform::percentDecode(piece).value_or(piece));
        result.push_back(std::move(pieces));
    }
    return result;
}

std::optional<std::string> valueOfQueryParameter(const platform::URL& url, std::string_view name)
{
    const auto& query = url.query();
    if (!query)
        return std::nullopt;
    for (const auto& part : split(*query, '&')) {
        auto pieces = split(part, '=');
        // "flag" gives one piece and "k=1=2" gives three, so both are passed over and the search
        // goes on. `name` is compared with the undecoded text, so it must be given in the form the
        // URL uses.
        if (pieces.size() == 2 && pieces[0] == name)
            return pieces[1];
    }
    return std::nullopt;
}

} // namespace NSURL_MPExtension
