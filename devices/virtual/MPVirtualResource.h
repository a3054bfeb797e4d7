#pragma once
// The canned HTTP resources of the virtual demo printer: what the registry
// (MPVirtualResourcesManager) asks of each, and the resource classes that
// answer with a file, a block of bytes or a rotating sequence of files.
// Each resource serialises its requests with its own monitor (the URL
// loading system's threads call it); setting it up happens before it is
// registered.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLResponse.h"

class MPVirtualResourcesCoder;

// "NSURLErrorDomain" 404: no resource, or no answer.
platform::Error MPVirtualResourceNotFoundError();

class MPBaseVirtualResource : public platform::Object {
    PLATFORM_CLASS(MPBaseVirtualResource, platform::Object)
public:
    MPBaseVirtualResource() = default;
    MPBaseVirtualResource(std::string method, std::string key) : m_method(std::move(method)), m_key(std::move(key)) { }
    // Reads "Method", "Key" and "Linked Resources" of the coder's current entry.
    virtual void initWithVirtualResourcesCoder(MPVirtualResourcesCoder& coder);

    // The answer's head, or none.
    virtual std::shared_ptr<platform::HTTPURLResponse> handleRequest(const platform::URLRequest& request) = 0;
    virtual void reset() { m_error.reset(); }
    // After every answer: resets the linked resources.
    virtual void clear();
    virtual std::optional<platform::Data> data() { return std::nullopt; }
    virtual std::optional<platform::Error> error() const { return m_error; }

    const std::string& method() const { return m_method; }
    const std::string& key() const { return m_key; }
    int statusCode() const { return m_statusCode; }
    void setStatusCode(int code) { m_statusCode = code; }
    void setError(std::optional<platform::Error> error) { m_error = std::move(error); }
    // Dictionaries of "Method" and "Key".
    const platform::Value& linkedResources() const { return m_linkedResources; }
    void setLinkedResources(platform::Value resources) { m_linkedResources = std::move(resources); }
    std::recursive_mutex& monitor() { return m_monitor; }

protected:
    std::optional<platform::Error> m_error;

private:
    std::string m_method;
    std::string m_key;
    platform::Value m_linkedResources;
    int m_statusCode { 200 };
    std::recursive_mutex m_monitor;
};

class MPFileVirtualResource : public MPBaseVirtualResource {
    PLATFORM_CLASS(MPFileVirtualResource, MPBaseVirtualResource)
public:
    MPFileVirtualResource() = default;
    MPFileVirtualResource(std::string method, std::string key, std::optional<std::string> dataPath);
    MPFileVirtualResource(std::string method, std::string key, platform::Data data);
    // Also "Relative Path", "Location" and "Status Code".
    void initWithVirtualResourcesCoder(MPVirtualResourcesCoder& coder) override;

    // Passes a request with a body on to the linked resources, then answers
    // with statusCode, "HTTP/1.1" and the header fields below.
    std::shared_ptr<platform::HTTPURLResponse> handleRequest(const platform::URLRequest& request) override;
    virtual platform::Value responseHeaderFieldsForRequest(const platform::URLRequest& request);
    std::optional<platform::Data> data() override { return loadData(); }
    // The raw bytes, else the file at path (a failed read records the not-found error).
    std::optional<platform::Data> loadData();

    virtual std::optional<std::string> path() const { return m_path; }
    void setPath(std::optional<std::string> path) { m_path = std::move(path); }
    const std::optional<std::string>& location() const { return m_location; }
    void setLocation(std::optional<std::string> location) { m_location = std::move(location); }
    const std::optional<std::string>& contentType() const { return m_contentType; }
    void setContentType(std::optional<std::string> type) { m_contentType = std::move(type); }
    void setRawData(std::optional<platform::Data> data) { m_rawData = std::move(data); }

private:
    std::optional<std::string> m_path;
    std::optional<std::string> m_location;
    std::optional<std::string> m_contentType;
    std::optional<platform::Data> m_rawData;
};

class MPMutableFileVirtualResource : public MPFileVirtualResource {
    PLATFORM_CLASS(MPMutableFileVirtualResource, MPFileVirtualResource)
public:
    using MPFileVirtualResource::MPFileVirtualResource;
    platform::Value responseHeaderFieldsForRequest(const platform::URLRequest& request) override;
    // The changeable bytes; made from the file's bytes on first use.
    std::optional<platform::Data> data() override { return mutableData(); }
    const std::optional<platform::Data>& mutableData();
    void setMutableData(std::optional<platform::Data> data) { m_mutableData = std::move(data); }
    void setHeaderFields(platform::Value fields) { m_headerFields = std::move(fields); }

private:
    std::optional<platform::Data> m_mutableData;
    platform::Value m_headerFields;
};

// Answers with its files in turn, starting again after the last.
class MPSequenceVirtualResource : public MPFileVirtualResource {
    PLATFORM_CLASS(MPSequenceVirtualResource, MPFileVirtualResource)
public:
    MPSequenceVirtualResource() = default;
    MPSequenceVirtualResource(std::string method, std::string key, std::vector<std::string> sequence);
    // Also "Sequence".
    void initWithVirtualResourcesCoder(MPVirtualResourcesCoder& coder) override;

    std::optional<std::string> path() const override;
    // The current file, then the next one becomes current.
    std::optional<platform::Data> data() override;
    void reset() override;
    void clear() override;

    const std::vector<std::string>& sequence() const { return m_sequence; }
    std::size_t activeIndex() const { return m_activeIndex; }
    // Beyond the sequence: 0.
    void setActiveIndex(std::size_t index) { m_activeIndex = index < m_sequence.size() ? index : 0; }

private:
    std::vector<std::string> m_sequence;
    std::size_t m_activeIndex { 0 };
};
