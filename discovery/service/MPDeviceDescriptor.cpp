/*
 * Matches a wanted name or address against a device. Either one fitting is enough, so a descriptor
 * holding both also matches a device that agrees on just one. A part the descriptor lacks matches
 * nothing. Comparing two descriptors is stricter: both parts must be equal, and two missing parts
 * count as equal.
 */
#include "discovery/service/MPDeviceDescriptor.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(MPDeviceDescriptor);

bool MPDeviceDescriptor::isValid() const
{
    if (m_name && !m_name->empty())
        return true;
    return m_IPAddress != nullptr;
}

bool MPDeviceDescriptor::describesDeviceWithName(const std::optional<std::string>& name) const
{
    return name && m_name && *name == *m_name;
}

bool MPDeviceDescriptor::describesDeviceWithIPAddresses(const std::vector<std::shared_ptr<MPIPAddress>>& addresses) const
{
    if (!m_IPAddress)
        return false;
    return std::any_of(addresses.begin(), addresses.end(), [&](const auto& a) { return a && a->isEqual(*m_IPAddress); });
}

bool MPDeviceDescriptor::describes(const std::optional<std::string>& name, const std::vector<std::shared_ptr<MPIPAddress>>& addresses) const
{
    return describesDeviceWithName(name) || describesDeviceWithIPAddresses(addresses);
}

bool MPDeviceDescriptor::isEqual(const MPDeviceDescriptor& other) const
{
    if (this == &other)
        return true;
    if (!other.isKindOfClass(objectClass()))
        return false;
    // Identical pointers, two nulls included, need no further look. Otherwise both must be set and
    // hold the same socket-address bytes.
    if (m_IPAddress != other.m_IPAddress) {
        if (!m_IPAddress || !other.m_IPAddress || m_IPAddress->data() != other.m_IPAddress->data())
            return false;
    }
    return m_name == other.m_name;
}

std::string MPDeviceDescriptor::description() const
{
    return platform::Object::description() + "\n\tName: " + m_name.value_or("(null)") + ",\n\tIP: "
        + (m_IPAddress ? m_IPAddress->addressString() : std::string("(null)"));
}
