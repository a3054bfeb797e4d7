// Any bytes as the XML body of a PROPFIND, a PROPPATCH and a LOCK. Never a
// crash; every property read has a name; and the refusal a PROPPATCH gets,
// written from the properties it named, is well-formed XML that names
// each of them, whatever namespaces the client chose.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <libxml/parser.h>

#include "fileserver/dav/MPHTTPDAVRequest.h"
#include "fileserver/dav/MPHTTPDAVResponseBuilder.h"

namespace fuzz_fileserver_bodies {

class BodyRequest : public MPHTTPServerRequest {
public:
    std::optional<platform::URL> URL() const override { return platform::URL::parse("http://example.com/a.txt"); }
    std::optional<std::string> method() const override { return std::string("PROPPATCH"); }
    const platform::HTTPHeaderFields& headerFields() const override { return fields; }
    std::optional<std::string> headerField(std::string_view name) const override
    {
        return name == "Host" ? std::optional<std::string>("example.com") : std::nullopt;
    }
    bool isBodyStoredInFile() const override { return false; }
    std::optional<platform::URL> bodyFileURL() const override { return std::nullopt; }
    std::optional<platform::Data> bodyData() const override { return std::nullopt; }
    platform::HTTPHeaderFields fields;
};

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool wellFormed(const std::string& text)
{
    xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        return false;
    xmlFreeDoc(document);
    return true;
}

} // namespace fuzz_fileserver_bodies

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    using fuzz_fileserver_bodies::require;
    const platform::Data body(bytes, bytes + size);

    if (const auto properties = MPHTTPDAVPropfindRequestedProperties(body))
        for (const auto& property : *properties)
            require(!property->name().empty());
    if (const auto info = MPHTTPDAVLockRequestInfo(body))
        for (const auto& [key, value] : *info)
            require(!key.empty() && !value.empty());

    const auto properties = MPHTTPDAVProppatchRequestedProperties(body);
    if (!properties)
        return 0;
    fuzz_fileserver_bodies::BodyRequest request;
    const std::string refusal = MPHTTPDAVProppatchRefusal(request, std::string("/a.txt"), &*properties);
    require(fuzz_fileserver_bodies::wellFormed(refusal));
    for (const auto& property : *properties)
        require(refusal.find(property->name()) != std::string::npos);
    return 0;
}
