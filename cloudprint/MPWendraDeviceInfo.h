#pragma once
// The e-mail printing state of one device as an information holder: whether
// the printer is registered for e-mail printing ("isWendraActivated") and
// its printer e-mail address ("email"), both read from the device's print
// interface and answered at once. It follows the device: when a print
// interface appears or e-mail printing stops being available, the cached
// address is refreshed or dropped.
//
// The printer's data-model attributes (cloud identifier, registration and
// beacon state) belong to a data-model realisation that is not built yet;
// WendraDeviceInfoForDevice gives this holder.
//
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "devices/MPDevice.h"
#include "devices/MPInfo.h"
#include "devices/MPPrintInterface.h"

class MPWendraDeviceInfo : public MPInfo, public MPDeviceDelegate, public MPInterfaceDelegate {
    PLATFORM_CLASS(MPWendraDeviceInfo, MPInfo)
public:
    // Null for no device.
    static std::shared_ptr<MPWendraDeviceInfo> WendraDeviceInfoForDevice(const std::shared_ptr<MPDevice>& device);
    // For the devices manager's current device; null without one.
    static std::shared_ptr<MPWendraDeviceInfo> WendraDeviceInfoForCurrentDevice();

    MPWendraDeviceInfo() = default;
    ~MPWendraDeviceInfo() override;

    std::optional<AttributeNames> supportedAttributeNames() const override;
    // Supported names are answered at once; "email" is read from the print
    // interface first. Others fail through the base.
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    platform::Value attributeWithName(const std::optional<std::string>& name) const override;

    const std::optional<std::string>& email() const { return m_email; }
    bool isWendraActivated() const;
    bool isWendraCapable() const;
    // The print interface has an e-mail address.
    bool isWendraAvailable() const;
    std::optional<std::string> emailInPrintInterface() const;
    virtual void resetCachedData() { m_email.reset(); }

    // MPDeviceDelegate, MPInterfaceDelegate.
    void deviceStateDidChange(MPDevice& device) override;
    void interfaceDidBecomeAvailable(MPInterface& interface, bool available) override;

private:
    void bind();
    void takePrintInterface();

    std::optional<std::string> m_email;
    std::shared_ptr<MPPrintInterface> m_deviceInterface;
};
