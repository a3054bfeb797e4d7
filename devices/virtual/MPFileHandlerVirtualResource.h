#pragma once
// File answers whose file is chosen per request: by a data source, or in
// turn from a list. Like every virtual resource, one request at a time
// under the resource's monitor.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/virtual/MPVirtualResource.h"

class MPFileHandlerVirtualResource;

// Both operations optional; the resource asks only those implemented.
class MPFileHandlerVirtualResourceDataSource {
public:
    virtual ~MPFileHandlerVirtualResourceDataSource() = default;
    virtual bool implementsResourceDataPath() const { return false; }
    virtual std::optional<std::string> resourceHandler(MPFileHandlerVirtualResource& resource, const platform::URLRequest& request)
    {
        return std::nullopt;
    }
    virtual bool implementsHeaderFields() const { return false; }
    virtual platform::Value headerFieldsForRequest(const platform::URLRequest& request) { return {}; }
};

class MPFileHandlerVirtualResource : public MPFileVirtualResource {
    PLATFORM_CLASS(MPFileHandlerVirtualResource, MPFileVirtualResource)
public:
    using MPFileVirtualResource::MPFileVirtualResource;

    // The data source's path becomes the answer's file first.
    std::shared_ptr<platform::HTTPURLResponse> handleRequest(const platform::URLRequest& request) override;
    // The data source's header fields over the file answer's.
    platform::Value responseHeaderFieldsForRequest(const platform::URLRequest& request) override;

    std::shared_ptr<MPFileHandlerVirtualResourceDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<MPFileHandlerVirtualResourceDataSource>& source) { m_dataSource = source; }

private:
    std::weak_ptr<MPFileHandlerVirtualResourceDataSource> m_dataSource;
};

// A list of paths handed out in turn by url(); answers like a file resource.
class MPFileSequenceVirtualResource : public MPFileVirtualResource {
    PLATFORM_CLASS(MPFileSequenceVirtualResource, MPFileVirtualResource)
public:
    MPFileSequenceVirtualResource() = default;
    MPFileSequenceVirtualResource(std::string method, std::string key, std::vector<std::string> sequence)
        : MPFileVirtualResource(std::move(method), std::move(key), std::nullopt)
        , m_sequence(std::move(sequence))
    {
    }

    // The current path, then the next one becomes current (after the last, the first).
    [[nodiscard]] std::optional<std::string> url();
    std::size_t activeIndex() const { return m_activeIndex; }
    void setActiveIndex(std::size_t index) { m_activeIndex = index < m_sequence.size() ? index : 0; }

private:
    std::vector<std::string> m_sequence;
    std::size_t m_activeIndex { 0 };
};
