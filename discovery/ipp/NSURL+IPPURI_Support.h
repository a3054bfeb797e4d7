#pragma once
// URIs of an IPP print server in the layout of a CUPS server, and readers of
// the job id and queue name inside such URIs. URLs are absolute texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace NSURL_IPPURI_Support {

inline constexpr int defaultIPPPort() { return 631; }

std::optional<std::string> namedServerResourceURI(std::optional<std::string> server, std::optional<std::string> resource);

std::optional<std::string> localServerURI();
std::optional<std::string> namedServerURI(const std::string& server);
std::optional<std::string> localServerAdminURI();
std::optional<std::string> namedServerAdminURI(const std::string& server);
std::optional<std::string> localServerAdminConfURI();
std::optional<std::string> namedServerAdminConfURI(const std::string& server);
std::optional<std::string> localServerAdminLogURI();
std::optional<std::string> namedServerAdminLogURI(const std::string& server);
std::optional<std::string> localServerClassesURI();
std::optional<std::string> namedServerClassesURI(const std::string& server);
std::optional<std::string> localServerNamedClassURI(const std::string& className);
std::optional<std::string> namedServerNamedClassURI(const std::string& server, const std::string& className);
std::optional<std::string> localServerJobsURI();
std::optional<std::string> namedServerJobsURI(const std::string& server);
std::optional<std::string> localServerJobURI(long long jobId);
std::optional<std::string> namedServerJobURI(const std::string& server, long long jobId);
std::optional<std::string> localServerPrintersURI();
std::optional<std::string> namedServerPrintersURI(const std::string& server);
std::optional<std::string> localServerNamedPrinterURI(const std::string& printer);
std::optional<std::string> namedCUPSServerNamedPrinterURI(const std::string& server, const std::string& printer);
std::optional<std::string> namedIPPServerNamedPrinterURI(const std::string& server, std::optional<std::string> printer);
std::optional<std::string> localServerNamedPrinterPPDURI(const std::string& printer);
std::optional<std::string> namedServerNamedPrinterPPDURI(const std::string& server, const std::string& printer);

bool isIPPURL(std::string_view url);
bool isLocalCUPSServerURL(std::string_view url);
bool isValidJobURI(std::string_view url);
bool isValidPrinterURI(std::string_view url);
std::optional<long long> jobId(std::string_view url);
std::optional<std::string> printQueueName(std::string_view url);
std::optional<std::string> hostURL(std::string_view url);

} // namespace NSURL_IPPURI_Support
