/*
 * Supplies the property names and depth "0" to the PROPFIND base class and adds reports typed for
 * this operation, cast from the same delegate the base class uses.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVUpdatingMetadataOperation.h"

MPWebDAVUpdatingMetadataOperation::MPWebDAVUpdatingMetadataOperation(platform::URL resourceURL, platform::URL repositoryURL)
    : MPWebDAVPropfindOperation(std::move(resourceURL), std::move(repositoryURL),
        { "getlastmodified", "displayname", "getcontentlength" }, "0")
{
}

std::shared_ptr<MPWebDAVUpdatingMetadataOperation> MPWebDAVUpdatingMetadataOperation::create(platform::URL resourceURL,
    platform::URL repositoryURL)
{
    // The constructor is protected, so std::make_shared could not call it; the object is built
    // with new here.
    return std::shared_ptr<MPWebDAVUpdatingMetadataOperation>(
        new MPWebDAVUpdatingMetadataOperation(std::move(resourceURL), std::move(repositoryURL)));
}

void MPWebDAVUpdatingMetadataOperation::notifyOperationDidFinish()
{
    MPWebDAVPropfindOperation::notifyOperationDidFinish();
    // The cast gives null for no delegate or one of another kind, which then gets no more than the
    // base class's report.
    if (auto delegate = std::dynamic_pointer_cast<MPWebDAVUpdatingMetadataOperationDelegate>(this->delegate()))
        delegate->updatingMetadataOperationDidFinish(*this);
}

void MPWebDAVUpdatingMetadataOperation::notifyOperationDidFailWithError(const platform::Error& error)
{
    MPWebDAVPropfindOperation::notifyOperationDidFailWithError(error);
    if (auto delegate = std::dynamic_pointer_cast<MPWebDAVUpdatingMetadataOperationDelegate>(this->delegate()))
        delegate->updatingMetadataOperationDidFailWithError(*this, error);
}
