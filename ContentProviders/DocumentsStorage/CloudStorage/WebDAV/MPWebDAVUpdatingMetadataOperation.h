#pragma once
// Reloads one file's metadata: PROPFIND with Depth "0" asking for
// "getlastmodified", "displayname" and "getcontentlength". The delegate
// reads the answer from multistatus(). Reports to an
// MPWebDAVOperationDelegate first, then to an
// MPWebDAVUpdatingMetadataOperationDelegate when the delegate is one.
//
// Not thread-safe: lives on the main thread (MPWebDAVOperation).

#include <memory>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVPropfindOperation.h"

class MPWebDAVUpdatingMetadataOperation;

class MPWebDAVUpdatingMetadataOperationDelegate : public virtual MPWebDAVOperationDelegate {
public:
    virtual void updatingMetadataOperationDidFinish(MPWebDAVUpdatingMetadataOperation& operation) { }
    virtual void updatingMetadataOperationDidFailWithError(MPWebDAVUpdatingMetadataOperation& operation,
        const platform::Error& error) { }
};

class MPWebDAVUpdatingMetadataOperation : public MPWebDAVPropfindOperation {
public:
    // The metadata of the file at `resourceURL`.
    [[nodiscard]] static std::shared_ptr<MPWebDAVUpdatingMetadataOperation> create(platform::URL resourceURL,
        platform::URL repositoryURL);

protected:
    MPWebDAVUpdatingMetadataOperation(platform::URL resourceURL, platform::URL repositoryURL);
    void notifyOperationDidFinish() override;
    void notifyOperationDidFailWithError(const platform::Error& error) override;
};
