#pragma once
// The requests of the cloud print service: fixed headers ("Accept" and
// "Content-Type" "application/xml", behind which a typed request names its
// resource's media type; "User-Agent"; the client API version), addresses
// resolved against the service root, and downloads written to a file.
// Thread-safe: functions without shared state; a response is used on one
// thread.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "core/http/GBHTTPRequest.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"

class GBCloudPrintObject;
class GBCloudPrintAction;

namespace GBCPHTTPRequest {
inline constexpr const char* kXML = "application/xml";
inline constexpr const char* kUserAgent = "Torvane";
inline constexpr const char* kAPIVersionHeader = "X-Wendra-Client-API-Version";

// The entry point, without one leading "/", resolved against the root; a
// full URL stays itself. None for an empty entry point or no root.
[[nodiscard]] std::optional<platform::URL> URLWithEntryPoint(const std::optional<std::string>& entryPoint,
    const std::optional<platform::URL>& serverURL);
// A request with the fixed headers; none without a URL or method.
[[nodiscard]] std::shared_ptr<GBHTTPRequest> request(const std::optional<platform::URL>& url, const std::string& method,
    double timeout = kGBHTTPRequestDefaultTimeout);
// "GET" naming the media type.
[[nodiscard]] std::shared_ptr<GBHTTPRequest> requestToRetrieve(const GBCloudPrintObject& prototype,
    const std::optional<platform::URL>& url);
// "POST" or "PUT" with the resource as the root of the body, without its
// link (put back after).
[[nodiscard]] std::shared_ptr<GBHTTPRequest> requestToSend(GBCloudPrintObject& object, const std::string& method,
    const std::optional<platform::URL>& url);
[[nodiscard]] std::shared_ptr<GBHTTPRequest> requestForAction(const GBCloudPrintAction& action,
    const std::optional<platform::URL>& url);
} // namespace GBCPHTTPRequest

// Where a download's body goes: for a status from 200 to 299 into a new
// file in the temporary folder (made even for an empty body), otherwise
// into memory. The file belongs to whoever takes `localPath`.
class GBCPDownloadFileResponse {
public:
    GBCPDownloadFileResponse();
    ~GBCPDownloadFileResponse();
    GBCPDownloadFileResponse(const GBCPDownloadFileResponse&) = delete;
    GBCPDownloadFileResponse& operator=(const GBCPDownloadFileResponse&) = delete;

    void setStatusCode(int status) { m_status = status; }
    // False when the file could not be written.
    [[nodiscard]] bool appendData(const platform::Data& data);
    // Closes the file (making it when no byte came); its path, or none
    // when it could not be made.
    [[nodiscard]] std::optional<std::string> finish();
    [[nodiscard]] const std::string& localPath() const { return m_localPath; }
    [[nodiscard]] const platform::Data& memoryBody() const { return m_memory; }

private:
    [[nodiscard]] bool open();

    int m_status { 0 };
    std::string m_localPath;
    std::FILE* m_file { nullptr };
    bool m_failed { false };
    platform::Data m_memory;
};
