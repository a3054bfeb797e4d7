/*
 * Turns the general PROPFIND operation into a folder listing by fixing its property names and its
 * depth. Sending the request and decoding the answer stay with the base class, and only the two
 * outcomes are extended here.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVListOperation.h"

MPWebDAVListOperation::MPWebDAVListOperation(platform::URL resourceURL, platform::URL repositoryURL)
    : MPWebDAVPropfindOperation(std::move(resourceURL), std::move(repositoryURL),
        { "creationdate", "displayname", "getlastmodified", "getcontentlength", "resourcetype" }, "1")
{
}

std::shared_ptr<MPWebDAVListOperation> MPWebDAVListOperation::create(platform::URL resourceURL, platform::URL repositoryURL)
{
    return std::shared_ptr<MPWebDAVListOperation>(new MPWebDAVListOperation(std::move(resourceURL), std::move(repositoryURL)));
}

void MPWebDAVListOperation::notifyOperationDidFinish()
{
    // The base class reports first. The cast then gives null for a delegate that is not a list
    // delegate, which gets only the general callback.
    MPWebDAVPropfindOperation::notifyOperationDidFinish();
    if (auto delegate = std::dynamic_pointer_cast<MPWebDAVListOperationDelegate>(this->delegate()))
        delegate->listOperationDidFinishSuccessfully(*this);
}

void MPWebDAVListOperation::notifyOperationDidFailWithError(const platform::Error& error)
{
    MPWebDAVPropfindOperation::notifyOperationDidFailWithError(error);
    if (auto delegate = std::dynamic_pointer_cast<MPWebDAVListOperationDelegate>(this->delegate()))
        delegate->listOperationDidFailWithError(*this, error);
}
