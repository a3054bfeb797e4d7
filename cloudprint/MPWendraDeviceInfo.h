#pragma once
// The e-mail printing state of one device as an information holder: whether
// the printer is registered for e-mail printing ("isWendraActivated") and
// its printer e-mail address ("email"), both read from the device's print
// interface and answered at once. It follows the device: when a print
// interface appears or e-mail printing stops being available, the cached
// address is refreshed or dropped.
//
// The printer's data-model attributes (cloud identifier, registration and
// beacon state) belong to the data-model realisation
// (MPTOVAWendraDeviceInfo, library cloudprint_tova), which registers its
// factory at load (registerRealisation); WendraDeviceInfoForDevice gives
// it, and this holder only while none is registered.
//
// Lives on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "devices/MPDevice.h"
#include "devices/MPInfo.h"
#include "devices/MPPrintInterface.h"

class MPWendraDeviceInfo : public MPInfo, public MPDeviceDelegate, public MPInterfaceDelegate {
    PLATFORM_CLASS(MPWendraDeviceInfo, MPInfo)
public:
    // Makes the realisation's holder for a device (never called without one).
    using Factory = std::function<std::shared_ptr<MPWendraDeviceInfo>(const std::shared_ptr<MPDevice>&)>;
    // Installs (or, with null, removes) the realisation; true, so a static
    // initialiser can call it.
    static bool registerRealisation(Factory factory);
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
    bool isBeaconingFeatureSupported() const;
    std::optional<std::string> emailInPrintInterface() const;
    // Given by the data-model realisation; none here.
    virtual std::optional<std::string> beaconState() const { return std::nullopt; }
    virtual std::optional<std::string> deviceID() const { return std::nullopt; }
    virtual void resetCachedData() { m_email.reset(); }
    const std::shared_ptr<MPPrintInterface>& deviczAdadeInterface() const { return m_deviceInterface; }

    // MPDeviceDelegate, MPInterfaceDelegate.
    void deviceStateDidChange(MPDevice& device) override;
    void interfaceDidBecomeAvailable(MPInterface& interface, bool available) override;

protected:
    // Listens to the device and takes its print interface; once, after
    // initWithDevice, by whoever makes the holder.
    void bind();

private:
    void takePrintInterface();

    std::optional<std::string> m_email;
    std::shared_ptr<MPPrintInterface> m_deviceInterface;
};
