#pragma once
// The description of one printer the user asks for, by name or by address.
// Not thread-safe: used on one thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/Object.h"

class MPDeviceDescriptor : public platform::Object {
    PLATFORM_CLASS(MPDeviceDescriptor, platform::Object)
public:
    MPDeviceDescriptor() = default;
    MPDeviceDescriptor(std::optional<std::string> name, std::shared_ptr<MPIPAddress> address)
        : m_name(std::move(name)), m_IPAddress(std::move(address)) { }

    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> name) { m_name = std::move(name); }
    const std::shared_ptr<MPIPAddress>& IPAddress() const { return m_IPAddress; }
    void setIPAddress(std::shared_ptr<MPIPAddress> address) { m_IPAddress = std::move(address); }

    bool isValid() const;
    // A device is anything with name() and IPAddresses().
    template <class Device>
    bool describesDevice(const Device& device) const
    {
        return describes(device.name(), device.IPAddresses());
    }
    bool describesDeviceWithName(const std::optional<std::string>& name) const;
    bool describesDeviceWithIPAddresses(const std::vector<std::shared_ptr<MPIPAddress>>& addresses) const;

    bool isEqual(const MPDeviceDescriptor& other) const;
    std::string description() const override;

private:
    bool describes(const std::optional<std::string>& name, const std::vector<std::shared_ptr<MPIPAddress>>& addresses) const;

    std::optional<std::string> m_name;
    std::shared_ptr<MPIPAddress> m_IPAddress;
};
