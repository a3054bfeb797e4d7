/*
 * Builds the head and body of a canned answer from bytes in memory, a file, or the current file of
 * a sequence. The registry calls handleRequest, error, data and clear in that order while holding
 * the resource's monitor. Building the head already reads the file to learn its length, so a
 * missing file is recorded as an error before the body is asked for. Linked resources tie answers
 * together: they receive a request's body first and are reset once the answer is over.
 */
#include "devices/virtual/MPVirtualResource.h"

#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "devices/virtual/MPVirtualResourcesCoder.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/foundation/FileManager.h"
#include "platform/net/URLError.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPBaseVirtualResource);
PLATFORM_DEFINE_CLASS(MPFileVirtualResource);
PLATFORM_DEFINE_CLASS(MPMutableFileVirtualResource);
PLATFORM_DEFINE_CLASS(MPSequenceVirtualResource);

platform::Error MPVirtualResourceNotFoundError()
{
    return platform::Error(platform::kURLErrorDomain, 404);
}

// Works on the coder's current entry, so it must run while decodeResources is walking the table;
// overrides call this version first to get the method and key.
void MPBaseVirtualResource::initWithVirtualResourcesCoder(MPVirtualResourcesCoder& coder)
{
    m_method = coder.decodeObjectForKey("Method").stringValue();
    m_key = coder.decodeObjectForKey("Key").stringValue();
    m_linkedResources = coder.decodeObjectForKey("Linked Resources");
}

// Resets the linked resources, not this one. A POST linked to a GET sequence thus sends that
// sequence back to its first file once the POST is answered.
void MPBaseVirtualResource::clear()
{
    const auto* linked = m_linkedResources.asArray();
    if (!linked)
        return;
    auto& manager = MPVirtualResourcesManager::defaultManager();
    for (const auto& entry : *linked)
        if (auto resource = manager.resourceForMethod(entry["Method"].stringValue(), entry["Key"].stringValue()))
            resource->reset();
}

MPFileVirtualResource::MPFileVirtualResource(std::string method, std::string key, std::optional<std::string> dataPath)
    : MPBaseVirtualResource(std::move(method), std::move(key))
    , m_path(std::move(dataPath))
{
}

MPFileVirtualResource::MPFileVirtualResource(std::string method, std::string key, platform::Data data)
    : MPBaseVirtualResource(std::move(method), std::move(key))
    , m_rawData(std::move(data))
{
}

void MPFileVirtualResource::initWithVirtualResourcesCoder(MPVirtualResourcesCoder& coder)
{
    MPBaseVirtualResource::initWithVirtualResourcesCoder(coder);
    m_path = coder.decodePathForKey("Relative Path");
    platform::Value location = coder.decodeObjectForKey("Location");
    if (const std::string* text = location.asString())
        m_location = *text;
    // A resource may answer with another status (a locked page: 403).
    platform::Value status = coder.decodeObjectForKey("Status Code");
    if (status.isNumber())
        setStatusCode(static_cast<int>(status.integerValue()));
}

std::optional<platform::Data> MPFileVirtualResource::loadData()
{
    if (m_rawData)
        return m_rawData;
    auto filePath = path();
    // A recorded error blocks further reads, so a file that failed once is not tried again until
    // the error is cleared, for example by reset.
    if (!filePath || m_error)
        return std::nullopt;
    auto contents = platform::FileManager::contentsOfFile(*filePath);
    if (!contents) {
        m_error = MPVirtualResourceNotFoundError();
        return std::nullopt;
    }
    return *contents;
}

std::shared_ptr<platform::HTTPURLResponse> MPFileVirtualResource::handleRequest(const platform::URLRequest& request)
{
    if (request.httpBody() && !request.httpBody()->empty()) {
        if (const auto* linked = linkedResources().asArray()) {
            auto& manager = MPVirtualResourcesManager::defaultManager();
            for (const auto& entry : *linked) {
                auto resource = manager.resourceForMethod(entry["Method"].stringValue(), entry["Key"].stringValue());
                if (!resource)
                    continue;
                std::lock_guard lock(resource->monitor());
                auto dropped = resource->handleRequest(request);
                (void)dropped; // a linked resource only takes the body
            }
        }
    }
    return std::make_shared<platform::HTTPURLResponse>(request.url(), statusCode(), "HTTP/1.1", responseHeaderFieldsForRequest(request));
}

platform::Value MPFileVirtualResource::responseHeaderFieldsForRequest(const platform::URLRequest& request)
{
    platform::Value fields = platform::Value::dictionary();
    std::optional<std::string> location = m_location;
    if (!location && request.url())
        location = request.url()->path();
    if (location) {
        fields.set("Content-Location", *location);
        fields.set("Location", *location);
    }
    std::optional<std::string> type = m_contentType;
    if (!type && location)
        type = NSString_MPMIMETypeStringExtension::MIMETypeFromPathExtension(*location);
    fields.set("Content-Type", type.value_or("application/octet-stream"));
    // Uses loadData rather than data, which would move a sequence on and leave the length
    // describing one file and the body another.
    auto bytes = loadData();
    if (bytes && !bytes->empty())
        fields.set("Content-Length", std::to_string(bytes->size()));
    fields.set("Server", "Virtual Service");
    return fields;
}

platform::Value MPMutableFileVirtualResource::responseHeaderFieldsForRequest(const platform::URLRequest& request)
{
    platform::Value fields = MPFileVirtualResource::responseHeaderFieldsForRequest(request);
    // Set last, so an extra field replaces a standard one of the same name.
    if (const auto* extra = m_headerFields.asDictionary())
        for (const auto& [name, value] : *extra)
            fields.set(name, value);
    return fields;
}

const std::optional<platform::Data>& MPMutableFileVirtualResource::mutableData()
{
    // A failed load stores nothing, and setting the data to none makes the next call load again.
    if (!m_mutableData)
        m_mutableData = loadData();
    return m_mutableData;
}

MPSequenceVirtualResource::MPSequenceVirtualResource(std::string method, std::string key, std::vector<std::string> sequence)
    : MPFileVirtualResource(std::move(method), std::move(key), std::nullopt)
    , m_sequence(std::move(sequence))
{
}

void MPSequenceVirtualResource::initWithVirtualResourcesCoder(MPVirtualResourcesCoder& coder)
{
    MPFileVirtualResource::initWithVirtualResourcesCoder(coder);
    m_sequence = coder.decodeSequenceForKey("Sequence");
    m_activeIndex = 0;
}

std::optional<std::string> MPSequenceVirtualResource::path() const
{
    // With no files even index 0 is out of range, so this check must come before the lookup.
    if (m_sequence.empty())
        return std::nullopt;
    return m_sequence[m_activeIndex];
}

std::optional<platform::Data> MPSequenceVirtualResource::data()
{
    auto bytes = loadData();
    // Moves on after the read, whether or not it succeeded. With three files, index 2 becomes 3,
    // which setActiveIndex turns into 0.
    setActiveIndex(m_activeIndex + 1);
    return bytes;
}

void MPSequenceVirtualResource::reset()
{
    setActiveIndex(0);
    MPFileVirtualResource::reset();
}

void MPSequenceVirtualResource::clear()
{
    // Drops the error after each answer, so that one missing file does not block the next in the
    // sequence.
    m_error.reset();
    MPFileVirtualResource::clear();
}
