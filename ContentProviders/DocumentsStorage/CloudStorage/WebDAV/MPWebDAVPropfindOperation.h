#pragma once
// The common part of the listing and the metadata operation: a PROPFIND on
// the resource asking for the given "DAV:" property names with the given
// depth, whose 207 answer is decoded off the main thread into
// multistatus(). Any other status, and a 207 body that is no multistatus,
// fail with MPWebDAVErrorDomain and that status.
//
// Not thread-safe: lives on the main thread (MPWebDAVOperation).

#include <memory>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOperation.h"
#include "platform/foundation/ClassObject.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Object.h"

class MPWebDAVPropfindOperation : public MPWebDAVOperation {
public:
    // The answer of a successful exchange.
    [[nodiscard]] const std::shared_ptr<MPWebDAVOMMultistatus>& multistatus() const { return m_multistatus; }

    // An object of `objectClass` decoded from `XMLData`; null when no class
    // is given, its instances do not decode from XML, or the bytes do not
    // make one. Safe on any thread.
    [[nodiscard]] static std::shared_ptr<platform::Object> deserializedResponseObjectForClass(
        const platform::ClassObject* objectClass, const platform::Data& XMLData);

protected:
    MPWebDAVPropfindOperation(platform::URL resourceURL, platform::URL repositoryURL, std::vector<std::string> propertyNames,
        std::string depth);

    void prepareRequest() override;
    void onSessionDidFinishLoading() override;

private:
    std::vector<std::string> m_propertyNames;
    std::string m_depth;
    std::shared_ptr<MPWebDAVOMMultistatus> m_multistatus;
};
