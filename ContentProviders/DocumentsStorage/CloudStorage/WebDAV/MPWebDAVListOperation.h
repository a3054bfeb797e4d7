#pragma once
// Lists a folder: PROPFIND with Depth "1" asking for "creationdate",
// "displayname", "getlastmodified", "getcontentlength" and "resourcetype".
// The delegate reads the answer from multistatus(). Reports to an
// MPWebDAVOperationDelegate first, then to an MPWebDAVListOperationDelegate
// when the delegate is one.
//
// Not thread-safe: lives on the main thread (MPWebDAVOperation).

#include <memory>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVPropfindOperation.h"

class MPWebDAVListOperation;

class MPWebDAVListOperationDelegate : public virtual MPWebDAVOperationDelegate {
public:
    virtual void listOperationDidFinishSuccessfully(MPWebDAVListOperation& operation) { }
    virtual void listOperationDidFailWithError(MPWebDAVListOperation& operation, const platform::Error& error) { }
};

class MPWebDAVListOperation : public MPWebDAVPropfindOperation {
public:
    // A listing of the folder at `resourceURL`.
    [[nodiscard]] static std::shared_ptr<MPWebDAVListOperation> create(platform::URL resourceURL, platform::URL repositoryURL);

protected:
    MPWebDAVListOperation(platform::URL resourceURL, platform::URL repositoryURL);
    void notifyOperationDidFinish() override;
    void notifyOperationDidFailWithError(const platform::Error& error) override;
};
