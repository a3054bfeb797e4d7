#include "discovery/ipp/NSURL+IPPURI_Support.h"

#include <charconv>

#include "platform/foundation/URL.h"


namespace NSURL_IPPURI_Support {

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
    if (!isIPPURL(url))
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
    auto parsed = platform::URL::parse(url);
    if (!parsed || parsed->absoluteString().size() >= 1024)
        return false;
    return parsed->scheme() == "ipp" || parsed->scheme() == "http";
}

bool isLocalCUPSServerURL(std::string_view url)
{
    auto parsed = platform::URL::parse(url);
    if (!parsed || parsed->port() != 631)
        return false;
    const auto host = parsed->host();
    return host == "localhost" || host == "127.0.0.1";
}

bool isValidJobURI(std::string_view url)
{
    if (!isIPPURL(url))
        return false;
    const auto components = platform::URL::parse(url)->pathComponents();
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
    for (const auto& c : platform::URL::parse(url)->pathComponents()) {
        if (c == "printers")
            return true;
    }
    return false;
}

std::optional<long long> jobId(std::string_view url)
{
    if (!isValidJobURI(url))
        return std::nullopt;
    const auto components = platform::URL::parse(url)->pathComponents();
    if (components.empty())
        return std::nullopt;
    return positiveInteger(components.back());
}

std::optional<std::string> printQueueName(std::string_view url)
{
    if (!isValidPrinterURI(url))
        return std::nullopt;
    return platform::URL::parse(url)->pathComponents().back();
}

std::optional<std::string> hostURL(std::string_view url)
{
    auto parsed = platform::URL::parse(url);
    if (!parsed || !parsed->host())
        return std::nullopt;
    std::string host = *parsed->host();
    if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    if (parsed->port())
        return parsed->scheme() + "://" + host + ":" + std::to_string(*parsed->port()) + "/";
    return parsed->scheme() + "://" + host + "/";
}

} // namespace NSURL_IPPURI_Support
