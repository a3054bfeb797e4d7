#include "tova/MPTOVARequest.h"

#include <cstdint>
#include <random>

#include "tova/MPTOVADiscoveryTree.h"

PLATFORM_DEFINE_CLASS(MPTOVARequest);

namespace {

// A fresh random UUID (version 4) in upper-case text, as the provider keys
// its completions by it. Every request gets one, so the bits come from a
// generator of the thread's own, seeded once from the system, rather than
// from a generator shared under a lock.
std::string freshIdentifier()
{
    thread_local std::mt19937_64 t_generator = [] {
        std::random_device device;
        std::seed_seq seed { device(), device(), device(), device() };
        return std::mt19937_64(seed);
    }();
    std::mt19937_64& generator = t_generator;
    const std::uint64_t high = generator();
    const std::uint64_t low = generator();
    std::uint8_t bytes[16];
    for (int i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(high >> (8 * i));
        bytes[8 + i] = static_cast<std::uint8_t>(low >> (8 * i));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[36];
    char* out = text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *out++ = '-';
        *out++ = kDigits[bytes[i] >> 4];
        *out++ = kDigits[bytes[i] & 0x0F];
    }
    return std::string(text, sizeof text);
}

} // namespace

MPTOVARequest::MPTOVARequest(std::optional<std::string> path, std::string method)
    : m_resourcePath(std::move(path))
    , m_method(std::move(method))
    , m_identifier(freshIdentifier())
{
}

std::shared_ptr<MPTOVARequest> MPTOVARequest::initWithPath(std::optional<std::string> path, std::string method)
{
    return std::make_shared<MPTOVARequest>(std::move(path), std::move(method));
}

std::shared_ptr<MPTOVARequest> MPTOVARequest::requestToRetrieveObjectOfClass(const platform::ClassObject& cls)
{
    return requestToRetrieveObjectOfClass(cls, std::nullopt);
}

std::shared_ptr<MPTOVARequest> MPTOVARequest::requestToRetrieveObjectOfClass(const platform::ClassObject& cls,
    std::optional<std::string> path)
{
    auto request = initWithPath(std::move(path), "GET");
    if (&cls != &MPTOVADiscoveryTree::staticClass())
        request->setResponseObjectClass(&cls);
    return request;
}

std::shared_ptr<MPTOVARequest> MPTOVARequest::requestToResolvePathForObjectOfClass(const platform::ClassObject& cls)
{
    auto request = initWithPath(std::nullopt, "GET");
    request->setResponseObjectClass(&cls);
    request->setShouldResolve(true);
    return request;
}

std::shared_ptr<MPTOVARequest> MPTOVARequest::requestToCreateObject(std::shared_ptr<platform::Object> object,
    std::string path, bool skipResponseBody)
{
    auto request = initWithPath(std::move(path), "POST");
    request->setRequestObject(std::move(object));
    request->setSkipsPostRequestResponseBody(skipResponseBody);
    return request;
}

std::shared_ptr<MPTOVARequest> MPTOVARequest::requestToUpdateObject(std::shared_ptr<platform::Object> object,
    std::string path, const platform::ClassObject* cls)
{
    auto request = initWithPath(std::move(path), "PUT");
    request->setRequestObject(std::move(object));
    request->setResponseObjectClass(cls);
    return request;
}

std::shared_ptr<MPTOVARequest> MPTOVARequest::requestToDeleteObjectAtPath(std::string path)
{
    return initWithPath(std::move(path), "DELETE");
}

std::string MPTOVARequest::description() const
{
    std::string text = platform::Object::description();
    text += " IPAddress:";
    text += m_host ? m_host->hostString() : std::string("(null)");
    text += " requestObject:";
    text += m_requestObject ? m_requestObject->description() : std::string("(null)");
    text += " method:";
    text += m_method;
    text += " responseObjectClass:";
    text += m_responseObjectClass ? m_responseObjectClass->name() : std::string("(null)");
    return text;
}
