#pragma once
// What the WebDAV client reports to its owner (the WebDAV storage). Every
// operation is optional; each report names the client that sends it.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

class MPWebDAVClient;
class MPWebDAVOMMultistatus;

class MPWebDAVClientDelegate {
public:
    virtual ~MPWebDAVClientDelegate() = default;

    // A listing (a log-in's included) ended: its multistatus, or the error.
    virtual void DAVClientLoadedMultistatus(MPWebDAVClient& client, const std::shared_ptr<MPWebDAVOMMultistatus>& multistatus) { }
    virtual void DAVClientLoadMultistatusFailedWithError(MPWebDAVClient& client, const platform::Error& error) { }
    // A download ended: the local output file (the content type is never
    // known), or the error.
    virtual void DAVClientDownloadedFileContentType(MPWebDAVClient& client, const platform::URL& fileURL,
        const std::optional<std::string>& contentType) { }
    virtual void DAVClientDownloadFileFailedWithError(MPWebDAVClient& client, const platform::Error& error) { }
    // An upload ended: the requested target URL and the local input file,
    // or the error.
    virtual void DAVClientUploadedFileFrom(MPWebDAVClient& client, const platform::URL& fileURL, const platform::URL& fromURL) { }
    virtual void DAVClientUploadFileFailedWithError(MPWebDAVClient& client, const platform::Error& error) { }
    // A file's metadata reload ended: its multistatus and the file URL, or
    // the file URL and the error.
    virtual void DAVClientDidUpdatedMetadataForUrl(MPWebDAVClient& client, const std::shared_ptr<MPWebDAVOMMultistatus>& multistatus,
        const platform::URL& url) { }
    virtual void DAVClientDidFailUpdatingMetadataForUrlWithError(MPWebDAVClient& client, const platform::URL& url,
        const platform::Error& error) { }
    // The repository URL became its normalised form (explicit port, "/" at
    // the end) after the first accepted log-in.
    virtual void DAVClientDidUpdateStorageURL(MPWebDAVClient& client, const platform::URL& url) { }
};
