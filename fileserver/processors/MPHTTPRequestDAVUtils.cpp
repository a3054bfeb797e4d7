/*
 * Reads the WebDAV request fields for lock tokens, "If" conditions, timeouts and paths, and judges
 * them against a resource. parseIfHeader() turns the "If" field into lists; submittedLockTokens()
 * collects the tokens from them, and evaluateRequestConditions() also tests their conditions. A
 * tag's path goes through pathNames() and joinedPath() to become decoded names joined by "/", the
 * form in which resource paths are passed in. Nothing here keeps state between calls.
 */
#include "fileserver/processors/MPHTTPRequestDAVUtils.h"

#include <algorithm>
#include <charconv>

#include "platform/foundation/URL.h"

namespace dav_utils_detail {

constexpr std::string_view kLockTokenScheme = "opaquelocktoken";

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Space and `extra` characters are stripped in any mix from both ends, so "< abc >" with "<>"
// gives "abc".
std::string_view trimmed(std::string_view text, std::string_view extra)
{
    auto drop = [&](char c) { return isSpace(c) || extra.find(c) != std::string_view::npos; };
    while (!text.empty() && drop(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && drop(text.back()))
        text.remove_suffix(1);
    return text;
}

void skipSpace(std::string_view text, std::size_t& at)
{
    while (at < text.size() && isSpace(text[at]))
        ++at;
}

// Reads "<…>" at `at`; none when unterminated.
std::optional<std::string_view> angleBracketed(std::string_view text, std::size_t& at)
{
    if (at >= text.size() || text[at] != '<')
        return std::nullopt;
    const auto end = text.find('>', at + 1);
    if (end == std::string_view::npos)
        return std::nullopt;
    std::string_view inside = text.substr(at + 1, end - at - 1);
    at = end + 1;
    return inside;
}

// The decoded path of a tag ("http://host/path" or "/path"), without
// leading or trailing "/"; none when it is no usable path.
std::optional<std::string> taggedPath(std::string_view tag)
{
    auto url = platform::URL::parse(tag, *platform::URL::parse("http://localhost/"));
    if (!url)
        return std::nullopt;
    auto names = MPHTTPRequestDAVUtils::pathNames(url->percentEncodedPath());
    if (!names)
        return std::nullopt;
    return MPHTTPRequestDAVUtils::joinedPath(*names);
}

bool isAtOrAbove(std::string_view tagPath, std::string_view resourcePath)
{
    if (tagPath.empty() || tagPath == resourcePath)
        return true;
    // The "/" after the prefix keeps "a" from covering "ab/c" while it covers "a/b"; the size test
    // comes first so that the index stays in range.
    return resourcePath.size() > tagPath.size() && resourcePath.substr(0, tagPath.size()) == tagPath
        && resourcePath[tagPath.size()] == '/';
}

} // namespace dav_utils_detail

namespace MPHTTPRequestDAVUtils {

// Gives the part behind the scheme: "<opaquelocktoken:1234>" with "<>" to trim becomes "1234". The
// scheme is compared with exact case, and a second colon or an empty rest refuses the value.
std::optional<std::string> lockTokenFromHeaderValue(std::string_view value, std::string_view charactersToTrim)
{
    const std::string_view rest = dav_utils_detail::trimmed(value, charactersToTrim);
    if (rest.empty())
        return std::nullopt;
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos || rest.substr(0, colon) != dav_utils_detail::kLockTokenScheme)
        return std::nullopt;
    const std::string_view token = rest.substr(colon + 1);
    if (token.empty() || token.find(':') != std::string_view::npos)
        return std::nullopt;
    return std::string(token);
}

std::optional<std::string> requestLockToken(const MPHTTPServerRequest& request)
{
    const auto field = request.headerField("Lock-Token");
    if (!field)
        return std::nullopt;
    return lockTokenFromHeaderValue(*field, "<>");
}

// None stands for a blank or malformed field; one bad part spoils the whole of it. For example
// "</a> (<opaquelocktoken:T1>) (Not <opaquelocktoken:T2>)" gives two lists, both with the path
// "a": the first has one condition and the token T1, the second one negated condition and no
// token.
std::optional<std::vector<IfList>> parseIfHeader(std::string_view value)
{
    using namespace dav_utils_detail;
    std::vector<IfList> lists;
    std::optional<std::string> currentTag;
    bool currentTagUsable = true;
    std::size_t at = 0;
    skipSpace(value, at);
    if (at == value.size())
        return std::nullopt;
    while (at < value.size()) {
        if (value[at] == '<') {
            // A resource tag: it holds for the lists after it.
            auto tag = angleBracketed(value, at);
            if (!tag)
                return std::nullopt;
            currentTag = taggedPath(*tag);
            currentTagUsable = currentTag.has_value();
        } else if (value[at] == '(') {
            ++at;
            IfList list;
            // Stays unset while no tag has been read; evaluateRequestConditions() then judges the
            // list only for the request's target.
            list.resourcePath = currentTag;
            bool any = false;
            for (;;) {
                skipSpace(value, at);
                if (at >= value.size())
                    return std::nullopt;
                if (value[at] == ')') {
                    ++at;
                    break;
                }
                IfCondition condition;
                if (value.substr(at, 3) == "Not" || value.substr(at, 3) == "not") {
                    condition.negated = true;
                    at += 3;
                    skipSpace(value, at);
                }
                if (at < value.size() && value[at] == '<') {
                    auto token = angleBracketed(value, at);
                    if (!token)
                        return std::nullopt;
                    if (auto uuid = lockTokenFromHeaderValue(*token, "")) {
                        condition.kind = IfCondition::Kind::LockToken;
                        condition.value = *uuid;
                        // A token under "Not" is only tested; it does not count as one the client
                        // submits.
                        if (!condition.negated)
                            list.lockTokens.push_back(*uuid);
                    } else {
                        condition.value = std::string(*token);
                    }
                } else if (at < value.size() && value[at] == '[') {
                    const auto end = value.find(']', at + 1);
                    if (end == std::string_view::npos)
                        return std::nullopt;
                    condition.kind = IfCondition::Kind::EntityTag;
                    condition.value = std::string(value.substr(at + 1, end - at - 1));
                    at = end + 1;
                } else {
                    return std::nullopt;
                }
                list.conditions.push_back(std::move(condition));
                any = true;
            }
            if (!any)
                return std::nullopt;
            // A list tagged with something that is no path of ours applies to nothing.
            if (currentTagUsable)
                lists.push_back(std::move(list));
        } else {
            return std::nullopt;
        }
        // Needed for space at the end too, which the loop would otherwise refuse as an unknown
        // character.
        skipSpace(value, at);
    }
    return lists;
}

std::vector<std::string> submittedLockTokens(const MPHTTPServerRequest& request, std::string_view resourcePath)
{
    std::vector<std::string> tokens;
    const auto field = request.headerField("If");
    if (!field)
        return tokens;
    const auto lists = parseIfHeader(*field);
    if (!lists)
        return tokens;
    // Tokens count here even when the conditions of their list don't hold. An untagged list counts
    // for each path, a tagged one for its path and what lies below.
    for (const auto& list : *lists) {
        if (list.resourcePath && !dav_utils_detail::isAtOrAbove(*list.resourcePath, resourcePath))
            continue;
        tokens.insert(tokens.end(), list.lockTokens.begin(), list.lockTokens.end());
    }
    return tokens;
}

// The conditions of a list must all hold, and one list that holds is enough. The lists are judged
// before the lock, so PreconditionFailed wins over Locked when both would fit.
ConditionResult evaluateRequestConditions(const MPHTTPServerRequest& request,
    const std::optional<std::string>& heldToken, std::string_view resourcePath, bool isRequestTarget)
{
    std::optional<std::vector<IfList>> lists;
    // A field that doesn't parse leaves no lists, and then only the lock check remains.
    if (const auto field = request.headerField("If"))
        lists = parseIfHeader(*field);
    std::vector<std::string> submitted;
    bool anyApplies = false;
    bool anyHolds = false;
    for (const auto& list : lists.value_or(std::vector<IfList> {})) {
        if (list.resourcePath && !dav_utils_detail::isAtOrAbove(*list.resourcePath, resourcePath))
            continue;
        // Taken before the target test below: for another item, such as a destination, an untagged
        // list still brings its tokens though its conditions are not judged.
        submitted.insert(submitted.end(), list.lockTokens.begin(), list.lockTokens.end());
        if (!list.resourcePath && !isRequestTarget)
            continue;
        anyApplies = true;
        bool holds = true;
        for (const auto& condition : list.conditions) {
            // Entity tags neither fulfil nor break a list, with or without "Not".
            if (condition.kind == IfCondition::Kind::EntityTag)
                continue;
            const bool met = condition.kind == IfCondition::Kind::LockToken && heldToken && condition.value == *heldToken;
            // `met` must differ from `negated`: with T1 held, naming T1 gives true against false
            // and holds, while "Not" before T1 gives true against true and fails.
            holds = holds && (met != condition.negated);
        }
        anyHolds = anyHolds || holds;
    }
    if (anyApplies && !anyHolds)
        return ConditionResult::PreconditionFailed;
    // A list may hold without naming the held token: with T1 held, "(Not <opaquelocktoken:T2>)"
    // holds but submits nothing, so the answer is Locked.
    if (heldToken && std::find(submitted.begin(), submitted.end(), *heldToken) == submitted.end())
        return ConditionResult::Locked;
    return ConditionResult::Passed;
}

// The first usable entry decides: in "Infinite, Second-600" the first is skipped and the second
// gives 600, or the maximum if that is smaller.
std::uint32_t lockTimeoutSeconds(const std::optional<std::string>& timeoutField)
{
    if (!timeoutField)
        return kDefaultLockTimeoutSeconds;
    std::string_view rest(*timeoutField);
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string_view entry = dav_utils_detail::trimmed(rest.substr(0, comma), "");
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        constexpr std::string_view prefix = "Second-";
        // The "<=" also drops a bare "Second-", so `digits` is never empty.
        if (entry.size() <= prefix.size() || entry.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view digits = entry.substr(prefix.size());
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::uint64_t seconds = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
        // A number too large for 64 bits asks for a very long time, so it gets the maximum instead
        // of being skipped.
        if (error == std::errc::result_out_of_range)
            return kMaximumLockTimeoutSeconds;
        if (error != std::errc() || end != digits.data() + digits.size() || seconds == 0)
            continue;
        // Capped before the cast; a plain cast would wrap 4294967297 to 1.
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(seconds, kMaximumLockTimeoutSeconds));
    }
    return kDefaultLockTimeoutSeconds;
}

// "/a//b%20c/" gives {"a", "b c"}, as empty pieces are dropped; "/" gives an empty list, not none.
std::optional<std::vector<std::string>> pathNames(std::string_view percentEncodedPath)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= percentEncodedPath.size()) {
        auto end = percentEncodedPath.find('/', start);
        if (end == std::string_view::npos)
            end = percentEncodedPath.size();
        const std::string_view raw = percentEncodedPath.substr(start, end - start);
        start = end + 1;
        if (raw.empty())
            continue;
        // Split first and decoded after, so the checks see the real characters: "%2e%2e" is caught
        // as ".." and "%2F" as a "/" inside a name.
        auto name = platform::percentDecode(raw);
        if (!name || *name == "." || *name == ".." || name->find('/') != std::string::npos
            || name->find('\0') != std::string::npos)
            return std::nullopt;
        names.push_back(std::move(*name));
    }
    return names;
}

std::string joinedPath(const std::vector<std::string>& names)
{
    std::string path;
    for (const auto& name : names) {
        if (!path.empty())
            path += '/';
        path += name;
    }
    return path;
}

std::optional<std::string> destinationPath(const std::optional<std::string>& field)
{
    if (!field)
        return std::nullopt;
    const std::string_view value = dav_utils_detail::trimmed(*field, "");
    if (value.empty())
        return std::nullopt;
    // An absolute path stays a path, even one that starts with "//".
    auto url = value.starts_with('/') ? platform::URL::parse("http://localhost" + std::string(value))
                                      : platform::URL::parse(value, *platform::URL::parse("http://localhost/"));
    if (!url)
        return std::nullopt;
    return url->percentEncodedPath();
}

} // namespace MPHTTPRequestDAVUtils
