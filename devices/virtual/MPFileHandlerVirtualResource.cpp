/*
 * Serves files picked anew for a request, either by asking a data source for the path and extra
 * headers or by stepping through a list of paths.
 */
#include "devices/virtual/MPFileHandlerVirtualResource.h"

PLATFORM_DEFINE_CLASS(MPFileHandlerVirtualResource);
PLATFORM_DEFINE_CLASS(MPFileSequenceVirtualResource);

std::shared_ptr<platform::HTTPURLResponse> MPFileHandlerVirtualResource::handleRequest(const platform::URLRequest& request)
{
    // The path must be set before the base builds its answer from it. Without a living data source
    // the path set last stays in use.
    if (auto source = dataSource(); source && source->implementsResourceDataPath())
        setPath(source->resourceHandler(*this, request));
    return MPFileVirtualResource::handleRequest(request);
}

platform::Value MPFileHandlerVirtualResource::responseHeaderFieldsForRequest(const platform::URLRequest& request)
{
    platform::Value fields = MPFileVirtualResource::responseHeaderFieldsForRequest(request);
    if (auto source = dataSource(); source && source->implementsHeaderFields()) {
        platform::Value extra = source->headerFieldsForRequest(request);
        if (const auto* entries = extra.asDictionary())
            for (const auto& [name, value] : *entries)
                fields.set(name, value);
    }
    return fields;
}

std::optional<std::string> MPFileSequenceVirtualResource::url()
{
    if (m_sequence.empty())
        return std::nullopt;
    std::string current = m_sequence[m_activeIndex];
    // Past the end the setter falls back to 0: with two paths the index runs 0, 1, 0.
    setActiveIndex(m_activeIndex + 1);
    return current;
}
