#pragma once
// The printer's usage data collection setting (UsageDataCollectionSetting,
// in the e-mail printing manifest): the administrator's setting, the user's
// consent and where it was given, who collects, and what the printer is
// used for. Every field is written, those never set with their first
// value.
// Decoded on the data-model thread and handed whole to the sender's
// thread; the one written is made and sent on its caller's thread.

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "tova/MPTOVATree.h"
#include "tova/resources/MPTOVAEnumeratedText.h"

// The NumberOfEmployees element; only for writing.
class MPTOVAWendraUDCNumberOfEmplyees : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAWendraUDCNumberOfEmplyees, platform::Object)
public:
    MPTOVAWendraUDCNumberOfEmplyees() = default;
    // Nothing unless both are given and min is strictly below max.
    static std::shared_ptr<MPTOVAWendraUDCNumberOfEmplyees> initWithMinNumber(const platform::Value& min,
        const platform::Value& max);

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    const platform::Value& min() const { return m_min; }
    const platform::Value& max() const { return m_max; }

private:
    platform::Value m_min;
    platform::Value m_max;
};

// The UserLocation element; only for writing.
class MPTOVAWendraUDCUserLocation : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAWendraUDCUserLocation, platform::Object)
public:
    MPTOVAWendraUDCUserLocation() = default;
    MPTOVAWendraUDCUserLocation(std::optional<std::string> devicePurpose,
        std::shared_ptr<MPTOVAWendraUDCNumberOfEmplyees> numberOfEmployees)
        : m_devicePurpose(std::move(devicePurpose)), m_numberOfEmployees(std::move(numberOfEmployees))
    {
    }

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

private:
    std::optional<std::string> m_devicePurpose;
    std::shared_ptr<MPTOVAWendraUDCNumberOfEmplyees> m_numberOfEmployees;
};

class MPTOVAWendraUsageDataCollectionSetting : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAWendraUsageDataCollectionSetting, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return "tova:vqWendraManifest"; }
    std::optional<std::string> resourceType() const override { return "UsageDataCollectionSetting"; }
    std::optional<std::string> name() const override { return "ep:UsageDataCollectionSetting"; }

    unsigned adminSetting() const { return m_adminSetting; }
    void setAdminSetting(unsigned value) { m_adminSetting = value; }
    unsigned userConsent() const { return m_userConsent; }
    void setUserConsent(unsigned value) { m_userConsent = value; }
    unsigned userConsentSource() const { return m_userConsentSource; }
    void setUserConsentSource(unsigned value) { m_userConsentSource = value; }
    unsigned collectedBy() const { return m_collectedBy; }
    void setCollectedBy(unsigned value) { m_collectedBy = value; }
    unsigned devicePurpose() const { return m_devicePurpose; }
    void setDevicePurpose(unsigned value) { m_devicePurpose = value; }
    const platform::Value& numberOfEmployeesMin() const { return m_numberOfEmployeesMin; }
    void setNumberOfEmployeesMin(platform::Value value) { m_numberOfEmployeesMin = std::move(value); }
    const platform::Value& numberOfEmployeesMax() const { return m_numberOfEmployeesMax; }
    void setNumberOfEmployeesMax(platform::Value value) { m_numberOfEmployeesMax = std::move(value); }

    // "enabled" 0, "disabled" 1, "removed" 2.
    static std::span<const MPTOVAEnumeratedTextRow> adminSettingMap();
    // "neverOffered" 0, "optedIn" 1, "optedOut" 2.
    static std::span<const MPTOVAEnumeratedTextRow> userConsentMap();
    // "printerUI" 0, "EWS" 1, "software" 2, "inOSDriver" 3, "mobileApp" 4.
    static std::span<const MPTOVAEnumeratedTextRow> userConsentSourceMap();
    // "cloud" 0, "software" 1.
    static std::span<const MPTOVAEnumeratedTextRow> collectedByMap();
    // "undefined" 0, "homePersonal" 1, "homeBusiness" 2, "business" 3.
    static std::span<const MPTOVAEnumeratedTextRow> devicePurposeMap();

private:
    unsigned m_adminSetting { 0 };
    unsigned m_userConsent { 0 };
    unsigned m_userConsentSource { 0 };
    unsigned m_collectedBy { 0 };
    unsigned m_devicePurpose { 0 };
    platform::Value m_numberOfEmployeesMin;
    platform::Value m_numberOfEmployeesMax;
};
