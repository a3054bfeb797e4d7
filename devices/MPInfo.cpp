/*
 * Keeps the device and passes results on to the listeners, leaving the fetching to subclasses. A
 * retrieval ends in one of the two post methods, which hand the outcome to every delegate through
 * the multiplexer; the base's own scheduling goes straight to the failing one.
 */
#include "devices/MPInfo.h"

#include "devices/MPDevice.h"

PLATFORM_DEFINE_CLASS(MPInfo);

bool MPInfo::initWithDevice(std::shared_ptr<MPDevice> device)
{
    if (!device)
        return false;
    m_device = std::move(device);
    return true;
}

void MPInfo::scheduleRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    postDidFailWithError(unsupportedAttributeError(name), name);
}

void MPInfo::postDidRetrieveAttributeWithName(const std::optional<std::string>& name)
{
    // Read once, before the listeners are called, so all get the same value. A subclass must
    // therefore have stored the attribute before it posts.
    platform::Value value = attributeWithName(name);
    m_delegateMultiplexer.makeDelegatesPerform([&](MPInfoDelegate& delegate) { delegate.infoDidRetrieveAttribute(*this, value, name); });
}

void MPInfo::postDidFailWithError(const std::optional<platform::Error>& error, const std::optional<std::string>& name)
{
    m_delegateMultiplexer.makeDelegatesPerform([&](MPInfoDelegate& delegate) { delegate.infoDidFailWithError(*this, error, name); });
}

platform::Error MPInfo::unsupportedAttributeError(const std::optional<std::string>& name)
{
    std::string description = name ? "Attribute name \"" + *name + "\" is not supported." : "Attribute name is nil.";
    return platform::Error(kMPInfoDomain, 0, platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey, description } }));
}

platform::Error MPInfo::attributeUnavailableError()
{
    return platform::Error(kMPInfoDomain, kMPInfoAttributeUnavailableErrorCode);
}
