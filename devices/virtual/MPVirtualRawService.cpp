/*
 * Presents a host address, a URL protocol class and null streams as a raw print service.
 * Constructing a service lists the protocol class with the resources manager, and destroying it
 * takes the class off again. The host comes from a locked, process-wide override or the built-in
 * default, and both the constructor and the protocol read it.
 */
#include "devices/virtual/MPVirtualRawService.h"

#include <mutex>

#include "devices/virtual/MPVirtualDeviceURLProtocol.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/Stream.h"

PLATFORM_DEFINE_CLASS(MPVirtualRawService);

namespace virtual_raw_service_detail {

std::mutex& hostLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<std::string>& hostOverride()
{
    static std::optional<std::string> host;
    return host;
}

} // namespace virtual_raw_service_detail

std::string MPVirtualRawService::virtualHost()
{
    std::lock_guard lock(virtual_raw_service_detail::hostLock());
    return virtual_raw_service_detail::hostOverride().value_or(kMPVirtualPrinterHost);
}

void MPVirtualRawService::setVirtualHostForTesting(std::optional<std::string> host)
{
    std::lock_guard lock(virtual_raw_service_detail::hostLock());
    virtual_raw_service_detail::hostOverride() = std::move(host);
}

// The address is fixed here, while the protocol looks up the host each time it is asked, so a test
// must set its host before it creates the service.
MPVirtualRawService::MPVirtualRawService()
    : MPRawService({ MPIPAddress::addressWithString(virtualHost(), 0) })
{
    MPVirtualResourcesManager::addAdditionalUrlProtocolClass(platform::URLProtocolClass::of<MPVirtualDeviceURLProtocol>());
}

MPVirtualRawService::~MPVirtualRawService()
{
    MPVirtualResourcesManager::removeAdditionalUrlProtocolClass(platform::URLProtocolClass::of<MPVirtualDeviceURLProtocol>());
}

std::optional<std::string> MPVirtualRawService::name() const
{
    return platform::Bundle::mainBundle()->localizedString("cMyVQVirtualPrinter", "");
}

std::optional<DiscoveryInfo> MPVirtualRawService::discoveryInfo() const
{
    DiscoveryInfo info;
    info["model"] = "Virtual";
    return info;
}

bool MPVirtualRawService::isEqual(const MPService& other) const
{
    return other.isKindOfClass(staticClass()) && other.name() == name();
}

// Built from the name alone, since equal services share a name and so must share a hash.
std::size_t MPVirtualRawService::hash() const
{
    return std::hash<std::string>()(name().value_or(""));
}

bool MPVirtualRawService::getInputStream(std::shared_ptr<platform::InputStream>* input, std::shared_ptr<platform::OutputStream>* output)
{
    // A null pointer means that stream is not wanted, so asking for neither returns true.
    bool made = true;
    if (input) {
        *input = platform::InputStream::withFileAtPath("/dev/null");
        made = made && *input;
    }
    if (output) {
        *output = platform::OutputStream::toFileAtPath("/dev/null", false);
        made = made && *output;
    }
    return made;
}
