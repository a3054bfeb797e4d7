#pragma once
// A request whose answer's body goes to a file (GBDownloadFileResponse)
// instead of memory. Not thread-safe: one thread at a time.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "core/http/GBHTTPRequest.h"
#include "core/http/GBHTTPResponse.h"

class GBDownloadFileRequest : public GBHTTPRequest {
    PLATFORM_CLASS(GBDownloadFileRequest, GBHTTPRequest)
public:
    // "GET" with the given time-out; nothing without a URL.
    [[nodiscard]] static std::shared_ptr<GBDownloadFileRequest> requestWithURL(const platform::URL& url, double timeout);
    std::shared_ptr<platform::URLRequest> copy() const override;
    const platform::ClassObject& prefferedResponseClass() const override;
};

// Writes each piece of the body to `localPath` (created empty, replacing
// any file there, when the first piece comes); without a path the body is
// dropped. The file is closed when the response goes away. Lives on the
// thread its task delivers on.
class GBDownloadFileResponse : public GBHTTPResponse {
    PLATFORM_CLASS(GBDownloadFileResponse, GBHTTPResponse)
public:
    GBDownloadFileResponse() = default;
    ~GBDownloadFileResponse() override;
    const std::string& localPath() const { return m_localPath; }
    void setLocalPath(std::string path);
    void appendData(const std::optional<platform::Data>& chunk) override;
    // Closes the file now, so that it is complete on disk.
    void closeFile();
    // A write to the file failed.
    [[nodiscard]] bool writeFailed() const { return m_writeFailed; }

private:
    std::string m_localPath;
    std::FILE* m_fileHandle { nullptr };
    bool m_opened { false };
    bool m_writeFailed { false };
};
