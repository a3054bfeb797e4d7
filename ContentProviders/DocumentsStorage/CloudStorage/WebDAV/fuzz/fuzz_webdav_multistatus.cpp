// Any bytes as a PROPFIND answer: no crash, no hang; what decodes reads
// whole, statuses are at most three digits, and an href a client would
// follow stays on the request's server, at or below its folder, without
// dot segments.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMLock.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMProperty.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMPropfind.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMResourceType.h"

namespace {

void readProperty(MPWebDAVOMProperty& property)
{
    (void)property.creationDate();
    (void)property.lastModifiedDate();
    (void)property.contentLength();
    (void)property.displayName();
    if (auto type = property.resourceType())
        (void)type->isCollection();
    if (auto discovery = property.lockDiscovery())
        if (auto lock = discovery->activeLock()) {
            (void)lock->scope()->exclusive();
            (void)lock->type()->write();
            (void)lock->owner()->href();
            (void)lock->token()->href();
        }
    // What was read writes out again as a propfind.
    MPWebDAVOMPropfind propfind;
    propfind.setProperty(std::make_shared<MPWebDAVOMProperty>(property));
    if (!propfind.XMLData())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    static const platform::URL request = *platform::URL::parse("http://127.0.0.1:8080/dav/docs/");
    auto multistatus = MPWebDAVOMMultistatus::multistatusWithXMLData(platform::Data(bytes, bytes + size));
    if (!multistatus || !multistatus->responses())
        return 0;
    for (const auto& response : *multistatus->responses()) {
        if (auto url = response->resourceURLForRequestURL(request)) {
            const std::string path = url->path();
            if (url->host() != request.host() || url->port() != request.port() || url->scheme() != request.scheme()
                || path.rfind("/dav/docs", 0) != 0 || path.find("/../") != std::string::npos
                || path.find("/./") != std::string::npos || path.find('\0') != std::string::npos)
                std::abort();
        }
        if (!response->propstat())
            continue;
        for (const auto& propstat : *response->propstat()) {
            if (propstat->status() > 999)
                std::abort();
            if (propstat->property())
                readProperty(*propstat->property());
        }
    }
    return 0;
}
