/*
 * Converts the usage data collection resource between XML text and numbers through one fixed table
 * per enumerated field. Reading turns each text into its row's number and keeps the employee
 * bounds unchecked. Writing goes back through the same tables, then wraps the purpose and the
 * bounds in two short-lived element objects, where the bounds are checked at last.
 */
#include "tova/resources/MPTOVAWendraUsageDataCollectionSetting.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/resources/MPTOVAWendraNamespaces.h"

PLATFORM_DEFINE_CLASS(MPTOVAWendraUDCNumberOfEmplyees);
PLATFORM_DEFINE_CLASS(MPTOVAWendraUDCUserLocation);
PLATFORM_DEFINE_CLASS(MPTOVAWendraUsageDataCollectionSetting);

namespace wendra_usage_data_detail {

// The numbers are what the getters and setters carry. Row 0 is also each field's initial value, so
// an untouched setting is written as "enabled".
constexpr MPTOVAEnumeratedTextRow kAdminSettings[] = { { "enabled", 0 }, { "disabled", 1 }, { "removed", 2 } };
constexpr MPTOVAEnumeratedTextRow kUserConsents[] = { { "neverOffered", 0 }, { "optedIn", 1 }, { "optedOut", 2 } };
constexpr MPTOVAEnumeratedTextRow kUserConsentSources[] = {
    { "printerUI", 0 }, { "EWS", 1 }, { "software", 2 }, { "inOSDriver", 3 }, { "mobileApp", 4 }
};
constexpr MPTOVAEnumeratedTextRow kCollectedBy[] = { { "cloud", 0 }, { "software", 1 } };
constexpr MPTOVAEnumeratedTextRow kDevicePurposes[] = {
    { "undefined", 0 }, { "homePersonal", 1 }, { "homeBusiness", 2 }, { "business", 3 }
};

// The 0 is the value for text without a row, so unknown text can't be told apart from the table's
// first entry afterwards.
unsigned read(const MPXMLCoder& coder, std::span<const MPTOVAEnumeratedTextRow> table, const char* key)
{
    return unsigned(MPTOVAEnumeratedText::valueForText(table, coder.decodeStringForKey(key), 0));
}

// Gives no text for a number without a row, and the element is then left out: 7 for CollectedBy
// writes nothing.
std::optional<std::string_view> text(std::span<const MPTOVAEnumeratedTextRow> table, unsigned value)
{
    return MPTOVAEnumeratedText::textForValue(table, value);
}

} // namespace wendra_usage_data_detail

std::shared_ptr<MPTOVAWendraUDCNumberOfEmplyees> MPTOVAWendraUDCNumberOfEmplyees::initWithMinNumber(
    const platform::Value& min, const platform::Value& max)
{
    // The type checks come first because an unset Value has no number to compare. 10 and 50 pass;
    // 10 and 10 give null.
    if (!min.isNumber() || !max.isNumber() || min.integerValue() >= max.integerValue())
        return nullptr;
    auto made = std::make_shared<MPTOVAWendraUDCNumberOfEmplyees>();
    made->m_min = min;
    made->m_max = max;
    return made;
}

void MPTOVAWendraUDCNumberOfEmplyees::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeNumber(m_min, "dd:Min");
    coder.encodeNumber(m_max, "dd:Max");
}

void MPTOVAWendraUDCUserLocation::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // Either part may be missing: no purpose text or a null range leaves out just that child,
    // while the enclosing element is still written.
    coder.encodeString(m_devicePurpose, "ep:DevicePurpose");
    coder.encodeObject(m_numberOfEmployees, "ep:NumberOfEmployees");
}

std::span<const MPTOVAEnumeratedTextRow> MPTOVAWendraUsageDataCollectionSetting::adminSettingMap()
{
    return wendra_usage_data_detail::kAdminSettings;
}
std::span<const MPTOVAEnumeratedTextRow> MPTOVAWendraUsageDataCollectionSetting::userConsentMap()
{
    return wendra_usage_data_detail::kUserConsents;
}
std::span<const MPTOVAEnumeratedTextRow> MPTOVAWendraUsageDataCollectionSetting::userConsentSourceMap()
{
    return wendra_usage_data_detail::kUserConsentSources;
}
std::span<const MPTOVAEnumeratedTextRow> MPTOVAWendraUsageDataCollectionSetting::collectedByMap()
{
    return wendra_usage_data_detail::kCollectedBy;
}
std::span<const MPTOVAEnumeratedTextRow> MPTOVAWendraUsageDataCollectionSetting::devicePurposeMap()
{
    return wendra_usage_data_detail::kDevicePurposes;
}

bool MPTOVAWendraUsageDataCollectionSetting::initWithXMLCoder(MPXMLCoder& coder)
{
    namespace detail = wendra_usage_data_detail;
    // Reading keys carry no prefix, unlike the "ep:" names used for writing; a slash steps into a
    // child element.
    m_adminSetting = detail::read(coder, adminSettingMap(), "AdminSetting");
    m_userConsent = detail::read(coder, userConsentMap(), "UserConsent");
    m_userConsentSource = detail::read(coder, userConsentSourceMap(), "UserConsentSource");
    m_collectedBy = detail::read(coder, collectedByMap(), "CollectedBy");
    m_devicePurpose = detail::read(coder, devicePurposeMap(), "UserLocation/DevicePurpose");
    // Stored as they come, even if min is not below max; such a pair is dropped only when written.
    m_numberOfEmployeesMin = coder.decodeNumberForKey("UserLocation/NumberOfEmployees/Min");
    m_numberOfEmployeesMax = coder.decodeNumberForKey("UserLocation/NumberOfEmployees/Max");
    return true;
}

void MPTOVAWendraUsageDataCollectionSetting::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    namespace detail = wendra_usage_data_detail;
    // Must come before the children, since attributes belong to the element's start tag.
    MPTOVAEncodeWendraAttributes(coder, "../../schemas/wendra/wendra.xsd");
    coder.encodeString(detail::text(adminSettingMap(), m_adminSetting), "ep:AdminSetting");
    coder.encodeString(detail::text(userConsentMap(), m_userConsent), "ep:UserConsent");
    coder.encodeString(detail::text(userConsentSourceMap(), m_userConsentSource), "ep:UserConsentSource");
    coder.encodeString(detail::text(collectedByMap(), m_collectedBy), "ep:CollectedBy");
    auto purpose = detail::text(devicePurposeMap(), m_devicePurpose);
    // The purpose is copied into an owned string because the element object stores one, not a
    // view. With purpose 3, min 10 and max 50 this writes "business" and the range.
    MPTOVAWendraUDCUserLocation location(purpose ? std::optional<std::string>(std::string(*purpose)) : std::nullopt,
        MPTOVAWendraUDCNumberOfEmplyees::initWithMinNumber(m_numberOfEmployeesMin, m_numberOfEmployeesMax));
    coder.encodeObject(&location, "ep:UserLocation");
}
