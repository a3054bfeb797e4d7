#pragma once
// A WebDAV client's PUT: the content is streamed from a local file.
// Serialising sets "Content-Type" from the target's name extension (the
// document-type table; none for an extension it lacks) and
// "Content-Length" to the file's size, each replacing an earlier value so
// that serialising again (an upload started over) sends them once.
// Not thread-safe: one thread at a time; hand another thread a copy().

#include <memory>
#include <optional>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPBaseHTTPRequest.h"

class MPPutHTTPRequest : public MPBaseHTTPRequest {
    PLATFORM_CLASS(MPPutHTTPRequest, MPBaseHTTPRequest)
public:
    [[nodiscard]] static std::string_view HTTPMethod() { return "PUT"; }
    MP_WEBDAV_HTTP_REQUEST_FACTORIES(MPPutHTTPRequest)
    // A PUT of the file at `inputFileURL` to `url`.
    [[nodiscard]] static std::shared_ptr<MPPutHTTPRequest> create(const std::optional<platform::URL>& url,
        const platform::URL& inputFileURL);

    [[nodiscard]] const std::optional<platform::URL>& inputFileURL() const { return m_inputFileURL; }
    void setInputFileURL(std::optional<platform::URL> url) { m_inputFileURL = std::move(url); }

    // Fails with the file system's error when the input file is missing,
    // no regular file or not a local file URL.
    [[nodiscard]] platform::Status serializeWithError() override;

private:
    std::optional<platform::URL> m_inputFileURL;
};
