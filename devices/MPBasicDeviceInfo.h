#pragma once
// The holder of a printer's basic facts: serial number, make and model,
// names, firmware, language and region with the supported lists, the IP
// address (answered at once from the device) and the top-priority status
// (through its own status holder). basicDeviceInfoForDevice returns the
// data-model realisation registered with registerRealisation; without one,
// this base holder, which supports only "IPAddress" and "status".
// Lives on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPDeviceLocaleInfo.h"
#include "devices/MPDeviceStatusInfo.h"
#include "devices/MPInfo.h"
#include "platform/foundation/Status.h"

class MPBasicDeviceInfo : public MPInfo, public MPInfoDelegate {
    PLATFORM_CLASS(MPBasicDeviceInfo, MPInfo)
public:
    using Factory = std::function<std::shared_ptr<MPBasicDeviceInfo>(const std::shared_ptr<MPDevice>& device)>;
    using LanguageList = std::vector<std::shared_ptr<MPDeviceLanguageInfo>>;
    using RegionList = std::vector<std::shared_ptr<MPDeviceRegionInfo>>;

    // The realisation a data-model library installs at load time. Returns
    // true, so a static bool can hold the call.
    static bool registerRealisation(Factory factory);
    // Null for no device.
    static std::shared_ptr<MPBasicDeviceInfo> basicDeviceInfoForDevice(const std::shared_ptr<MPDevice>& device);
    // For the devices manager's current device; null without one.
    static std::shared_ptr<MPBasicDeviceInfo> basicDeviceInfoForCurrentDevice();

    MPBasicDeviceInfo() = default;
    ~MPBasicDeviceInfo() override;

    std::optional<AttributeNames> supportedAttributeNames() const override;
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    platform::Value attributeWithName(const std::optional<std::string>& name) const override;
    // Writes settings (attribute name to the printer's code) to the
    // printer: only a realisation can; the base writes nothing and fails.
    [[nodiscard]] virtual platform::Status putProductSettings(const platform::Value& settings);
    virtual bool isAttributeSelective(const std::string& name) const { return false; }
    std::string description() const override;

    // The holder's own values; serialNumber and makeAndModel fall back to the device's.
    std::optional<std::string> serialNumber() const;
    void setSerialNumber(std::optional<std::string> value) { m_serialNumber = std::move(value); }
    std::optional<std::string> makeAndModel() const;
    void setMakeAndModel(std::optional<std::string> value) { m_makeAndModel = std::move(value); }
    const std::shared_ptr<MPDeviceStateInfo>& status() const { return m_status; }
    void setStatus(std::shared_ptr<MPDeviceStateInfo> value) { m_status = std::move(value); }
    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> value) { m_name = std::move(value); }
    const std::optional<std::string>& productNumber() const { return m_productNumber; }
    void setProductNumber(std::optional<std::string> value) { m_productNumber = std::move(value); }
    const std::optional<std::string>& serviceID() const { return m_serviceID; }
    void setServiceID(std::optional<std::string> value) { m_serviceID = std::move(value); }
    const std::optional<std::string>& fwVersion() const { return m_fwVersion; }
    void setFwVersion(std::optional<std::string> value) { m_fwVersion = std::move(value); }
    const std::shared_ptr<MPDeviceLanguageInfo>& language() const { return m_language; }
    void setLanguage(std::shared_ptr<MPDeviceLanguageInfo> value) { m_language = std::move(value); }
    const std::shared_ptr<MPDeviceRegionInfo>& region() const { return m_region; }
    void setRegion(std::shared_ptr<MPDeviceRegionInfo> value) { m_region = std::move(value); }
    const LanguageList& supportedLanguages() const { return m_supportedLanguages; }
    void setSupportedLanguages(LanguageList value) { m_supportedLanguages = std::move(value); }
    const RegionList& countriesAndRegions() const { return m_countriesAndRegions; }
    void setCountriesAndRegions(RegionList value) { m_countriesAndRegions = std::move(value); }
    const std::shared_ptr<MPDeviceStatusInfo>& statusInfo() const { return m_statusInfo; }
    // The host text of the device's first address; none without addresses.
    std::optional<std::string> IPAddress() const;

    // MPInfoDelegate (the holder's own status holder).
    void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) override;
    void infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override;

protected:
    // The value of the holder's property of that name; null when it has none or it is empty.
    virtual platform::Value propertyValueForName(const std::string& name) const;

private:
    std::optional<std::string> m_serialNumber;
    std::optional<std::string> m_makeAndModel;
    std::shared_ptr<MPDeviceStateInfo> m_status;
    std::optional<std::string> m_name;
    std::optional<std::string> m_productNumber;
    std::optional<std::string> m_serviceID;
    std::optional<std::string> m_fwVersion;
    std::shared_ptr<MPDeviceLanguageInfo> m_language;
    std::shared_ptr<MPDeviceRegionInfo> m_region;
    LanguageList m_supportedLanguages;
    RegionList m_countriesAndRegions;
    std::shared_ptr<MPDeviceStatusInfo> m_statusInfo;
};
