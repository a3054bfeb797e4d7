#include "discovery/ipp/NSURL+IPPURI_Support.h"

#include <cctype>
#include <charconv>

namespace discovery {

std::vector<std::string> IPPURLParts::pathComponents() const
{
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start < path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            components.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return components;
}

std::optional<IPPURLParts> parseIPPURL(std::string_view url)
{
    IPPURLParts parts;
    const auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7F)
            return std::nullopt;
    }
    parts.scheme = std::string(url.substr(0, colon));
    for (auto& c : parts.scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        auto end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view {} : rest.substr(end);
        if (auto at = authority.rfind('@'); at != std::string_view::npos)
            authority.remove_prefix(at + 1);
        std::string_view portText;
        if (!authority.empty() && authority.front() == '[') {
            auto close = authority.find(']');
            if (close == std::string_view::npos)
                return std::nullopt;
            parts.host = std::string(authority.substr(1, close - 1));
            parts.hostIsIPv6Literal = true;
            auto after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':')
                    return std::nullopt;
                portText = after.substr(1);
            }
        } else {
            auto portColon = authority.rfind(':');
            parts.host = std::string(authority.substr(0, portColon));
            if (portColon != std::string_view::npos)
                portText = authority.substr(portColon + 1);
        }
        if (!portText.empty()) {
            int port = 0;
            auto [ptr, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
            if (ec != std::errc() || ptr != portText.data() + portText.size() || port < 0 || port > 65535)
                return std::nullopt;
            parts.port = port;
        }
    }
    auto end = rest.find_first_of("?#");
    parts.path = std::string(rest.substr(0, end));
    return parts;
}

} // namespace discovery

namespace NSURL_IPPURI_Support {

using discovery::parseIPPURL;

namespace {

constexpr const char* kLocalServer = "localhost:631";
constexpr const char* kLocalHost = "localhost";

std::optional<long long> positiveInteger(std::string_view text)
{
    long long value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr == text.data() || value == 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<std::string> namedServerResourceURI(std::optional<std::string> server, std::optional<std::string> resource)
{
    if (!server || !resource)
        return std::nullopt;
    std::string url = "ipp://" + *server + "/" + *resource;
    if (!parseIPPURL(url) || !isIPPURL(url))
        return std::nullopt;
    return url;
}

std::optional<std::string> localServerURI() { return namedServerURI(kLocalServer); }
std::optional<std::string> namedServerURI(const std::string& s) { return namedServerResourceURI(s, ""); }
std::optional<std::string> localServerAdminURI() { return namedServerAdminURI(kLocalServer); }
std::optional<std::string> namedServerAdminURI(const std::string& s) { return namedServerResourceURI(s, "admin"); }
std::optional<std::string> localServerAdminConfURI() { return namedServerAdminConfURI(kLocalServer); }
std::optional<std::string> namedServerAdminConfURI(const std::string& s) { return namedServerResourceURI(s, "admin/conf"); }
std::optional<std::string> localServerAdminLogURI() { return namedServerAdminLogURI(kLocalServer); }
std::optional<std::string> namedServerAdminLogURI(const std::string& s) { return namedServerResourceURI(s, "admin/log"); }
std::optional<std::string> localServerClassesURI() { return namedServerClassesURI(kLocalServer); }
std::optional<std::string> namedServerClassesURI(const std::string& s) { return namedServerResourceURI(s, "classes"); }
std::optional<std::string> localServerNamedClassURI(const std::string& c) { return namedServerNamedClassURI(kLocalServer, c); }
std::optional<std::string> namedServerNamedClassURI(const std::string& s, const std::string& c) { return namedServerResourceURI(s, c); }
std::optional<std::string> localServerJobsURI() { return namedServerJobsURI(kLocalServer); }
std::optional<std::string> namedServerJobsURI(const std::string& s) { return namedServerResourceURI(s, "jobs"); }
std::optional<std::string> localServerJobURI(long long id) { return namedServerJobURI(kLocalServer, id); }
std::optional<std::string> namedServerJobURI(const std::string& s, long long id) { return namedServerResourceURI(s, std::to_string(id)); }
std::optional<std::string> localServerPrintersURI() { return namedServerPrintersURI(kLocalServer); }
std::optional<std::string> namedServerPrintersURI(const std::string& s) { return namedServerResourceURI(s, "printers"); }
std::optional<std::string> localServerNamedPrinterURI(const std::string& p) { return namedCUPSServerNamedPrinterURI(kLocalServer, p); }
std::optional<std::string> namedCUPSServerNamedPrinterURI(const std::string& s, const std::string& p)
{
    return namedServerResourceURI(s, "printers/" + p);
}
std::optional<std::string> namedIPPServerNamedPrinterURI(const std::string& s, std::optional<std::string> p)
{
    if (!p)
        return std::nullopt;
    return namedServerResourceURI(s, *p);
}
std::optional<std::string> localServerNamedPrinterPPDURI(const std::string& p) { return namedServerNamedPrinterPPDURI(kLocalHost, p); }
std::optional<std::string> namedServerNamedPrinterPPDURI(const std::string& s, const std::string& p)
{
    return namedServerResourceURI(s, "printers/" + p + ".ppd");
}

bool isIPPURL(std::string_view url)
{
    auto parts = parseIPPURL(url);
    if (!parts || url.size() >= 1024)
        return false;
    const std::string_view scheme(url.data(), url.find(':'));
    return scheme == "ipp" || scheme == "http";
}

bool isLocalCUPSServerURL(std::string_view url)
{
    auto parts = parseIPPURL(url);
    return parts && parts->port == 631 && (parts->host == "localhost" || parts->host == "127.0.0.1");
}

bool isValidJobURI(std::string_view url)
{
    if (!isIPPURL(url))
        return false;
    const auto components = parseIPPURL(url)->pathComponents();
    for (const auto& c : components) {
        if (c == "jobs")
            return true;
    }
    return !components.empty() && positiveInteger(components.back());
}

bool isValidPrinterURI(std::string_view url)
{
    if (!isIPPURL(url))
        return false;
    for (const auto& c : parseIPPURL(url)->pathComponents()) {
        if (c == "printers")
            return true;
    }
    return false;
}

std::optional<long long> jobId(std::string_view url)
{
    if (!isValidJobURI(url))
        return std::nullopt;
    const auto components = parseIPPURL(url)->pathComponents();
    if (components.empty())
        return std::nullopt;
    return positiveInteger(components.back());
}

std::optional<std::string> printQueueName(std::string_view url)
{
    if (!isValidPrinterURI(url))
        return std::nullopt;
    return parseIPPURL(url)->pathComponents().back();
}

std::optional<std::string> hostURL(std::string_view url)
{
    auto parts = parseIPPURL(url);
    if (!parts)
        return std::nullopt;
    const std::string host = parts->hostIsIPv6Literal ? "[" + parts->host + "]" : parts->host;
    if (parts->port)
        return parts->scheme + "://" + host + ":" + std::to_string(*parts->port) + "/";
    return parts->scheme + "://" + host + "/";
}

} // namespace NSURL_IPPURI_Support
