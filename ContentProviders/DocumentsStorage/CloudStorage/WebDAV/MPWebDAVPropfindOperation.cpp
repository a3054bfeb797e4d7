/*
 * Runs one PROPFIND exchange. prepareRequest builds and serializes the request, hands it to the
 * base class and lets the base carry on. When the answer has loaded, onSessionDidFinishLoading
 * accepts only status 207, decodes the body on a global queue and returns to the main queue to
 * store the result and report. The decoding step is a static function that touches no member, so
 * the worker needs only the class and the bytes.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVPropfindOperation.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPPropfindHTTPRequest.h"
#include "core/xml/MPXMLCoder.h"
#include "platform/foundation/DispatchQueue.h"

MPWebDAVPropfindOperation::MPWebDAVPropfindOperation(platform::URL resourceURL, platform::URL repositoryURL,
    std::vector<std::string> propertyNames, std::string depth)
    : MPWebDAVOperation(std::move(resourceURL), std::move(repositoryURL))
    , m_propertyNames(std::move(propertyNames))
    , m_depth(std::move(depth))
{
}

std::shared_ptr<platform::Object> MPWebDAVPropfindOperation::deserializedResponseObjectForClass(const platform::ClassObject* objectClass,
    const platform::Data& XMLData)
{
    if (!objectClass)
        return nullptr;
    auto coder = MPXMLCoder::initWithXMLData(XMLData);
    if (!coder.ok())
        return nullptr;
    return (*coder)->deserializeRootObjectOfClass(*objectClass);
}

void MPWebDAVPropfindOperation::prepareRequest()
{
    auto request = MPPropfindHTTPRequest::create(resourceURL());
    if (!request) {
        setRunning(false);
        return;
    }
    for (const auto& name : m_propertyNames)
        request->addDAVPropertyNamed(name);
    request->addValue("*/*", "Accept");
    request->addValue(m_depth, "Depth");
    if (auto failure = request->serializeWithError()) {
        notifyOperationDidFailWithError(failure.error());
        setRunning(false);
        return;
    }
    // The request is installed only after serialization succeeded, and before the base's
    // prepareRequest runs.
    setHTTPRequest(std::move(request));
    MPWebDAVOperation::prepareRequest();
}

void MPWebDAVPropfindOperation::onSessionDidFinishLoading()
{
    const int status = responseStatusCode();
    // The decoding holds the bytes; the operation lets go of them now.
    auto body = takeResponseData();
    if (status != 207) {
        setRunning(false);
        notifyOperationDidFailWithError(platform::Error(kMPWebDAVErrorDomain, status));
        return;
    }
    // Without a request the class is null, so decoding yields null and the operation fails with
    // code 207.
    const platform::ClassObject* answerClass = HTTPRequest() ? HTTPRequest()->multistatusResponseObjectClass() : nullptr;
    // Only a weak pointer crosses to the worker. It is locked on the main queue alone, so the
    // worker never holds the last reference to the operation.
    std::weak_ptr<MPWebDAVOperation> weakSelf = weak_from_this();
    platform::DispatchQueue::global()->async([weakSelf, answerClass, body = std::move(body)]() mutable {
        // An object of another class casts to null and ends in the same failure as a body that
        // does not decode.
        auto decoded = std::dynamic_pointer_cast<MPWebDAVOMMultistatus>(
            deserializedResponseObjectForClass(answerClass, body ? *body : platform::Data()));
        body.reset();
        platform::DispatchQueue::main()->async([weakSelf, decoded = std::move(decoded)]() mutable {
            auto self = std::static_pointer_cast<MPWebDAVPropfindOperation>(weakSelf.lock());
            // Cancelled meanwhile: it has ended and reports nothing.
            if (!self || !self->isRunning())
                return;
            // Stored before the notification, so whoever is told of the finish can already read
            // multistatus().
            self->m_multistatus = std::move(decoded);
            if (self->m_multistatus)
                self->notifyOperationDidFinish();
            else
                self->notifyOperationDidFailWithError(platform::Error(kMPWebDAVErrorDomain, 207));
            self->setRunning(false);
        });
    });
}
