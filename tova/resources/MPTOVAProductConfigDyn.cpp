/*
 * Decodes a product configuration document into an information record and a settings record, and
 * encodes the settings back as an update body. Decoding goes down from the root:
 * MPTOVAProductConfigDyn has the coder build its two child records, and the settings have it build
 * their language record. The setters compare the new value with the held one and raise a change
 * flag. Encoding writes only the flagged settings, so a flag must be up before the encode for
 * anything to be sent. Identity data is read but not written.
 */
#include "tova/resources/MPTOVAProductConfigDyn.h"

#include <array>

#include "core/xml/MPXMLCoder.h"
#include "tova/MPTOVANamespaces.h"
#include "tova/NSString+TOVAExtension.h"

PLATFORM_DEFINE_CLASS(MPTOVAProductInformationCap);
PLATFORM_DEFINE_CLASS(MPTOVAProductLanguage);
PLATFORM_DEFINE_CLASS(MPTOVAProductSettings);
PLATFORM_DEFINE_CLASS(MPTOVAProductConfigDyn);

namespace {

constexpr std::string_view kDictionaryNamespace = "/schemas/imaging/con/dictionaries/1.0/";
constexpr std::string_view kProductConfigDyn2Namespace = "/schemas/imaging/con/tova/productconfigdyn/2009/03/16";
constexpr std::string_view kProductConfigDynNamespace = "/schemas/imaging/con/tova/productconfigdyn/2007/11/05";

// The position in names is the enum value, so the list must keep the order of
// MPTOVAControlPanelAccess: "restricted" is found at index 3 and gives
// kMPTOVAControlPanelAccessRestricted. The match is exact and minds case; absent or unlisted text
// falls through to open.
MPTOVAControlPanelAccess controlPanelAccessFromText(const std::optional<std::string>& text)
{
    static constexpr std::array<std::string_view, 5> names {
        "open", "mostlyOpen", "mostlyRestricted", "restricted", "storedJobsOnly"
    };
    for (std::size_t i = 0; text && i < names.size(); ++i)
        if (*text == names[i])
            return MPTOVAControlPanelAccess(i);
    return kMPTOVAControlPanelAccessOpen;
}

} // namespace

bool MPTOVAProductInformationCap::initWithXMLCoder(MPXMLCoder& coder)
{
    m_serialNumber = coder.decodeStringForKey("SerialNumber");
    m_makeAndModel = coder.decodeStringForKey("MakeAndModel");
    m_makeAndModelBase = coder.decodeStringForKey("MakeAndModelBase");
    m_productNumber = coder.decodeStringForKey("ProductNumber");
    m_serviceID = coder.decodeStringForKey("ServiceID");
    m_SKUIdentifier = coder.decodeStringForKey("SKUIdentifier");
    // An absent optional compares unequal to "set", so a missing element reads as false, just as
    // "notSet" does.
    m_passwordStateSet = coder.decodeStringForKey("PasswordStatus") == "set";
    m_fwVersion = coder.decodeStringForKey("Version/Revision");
    if (!m_fwVersion)
        m_fwVersion = coder.decodeStringForKey("Version/Date");
    return true;
}

std::string MPTOVAProductInformationCap::description() const
{
    return platform::Object::description() + " {\n serialNumber: " + m_serialNumber.value_or("(null)")
        + "\n, makeAndModel: " + m_makeAndModel.value_or("(null)") + "\n makeAndModelBase "
        + m_makeAndModelBase.value_or("(null)") + "\n}";
}

bool MPTOVAProductLanguage::initWithXMLCoder(MPXMLCoder& coder)
{
    m_deviceLanguage = coder.decodeStringForKey("DeviceLanguage");
    return true;
}

void MPTOVAProductLanguage::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeString(m_deviceLanguage, "dd:DeviceLanguage");
}

bool MPTOVAProductSettings::initWithXMLCoder(MPXMLCoder& coder)
{
    m_duplexerInstalled = NSString_TOVAExtension::isEnabled(coder.decodeStringForKey("Duplex"));
    m_region = coder.decodeStringForKey("CountryAndRegionName");
    m_productLanguage = coder.decodeObject<MPTOVAProductLanguage>("ProductLanguage");
    m_display = coder.decodeStringForKey("ControlPanel/Display");
    m_controlPanelAccess = controlPanelAccessFromText(coder.decodeStringForKey("ControlPanelAccess"));
    m_oobePhase = coder.decodeStringForKey("OobePhase");
    return true;
}

// The flags stay raised after encoding, so a second encode of the same object writes the same
// elements again.
void MPTOVAProductSettings::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    if (m_languageChanged)
        coder.encodeObject(m_productLanguage, "prdcfgdyn:ProductLanguage");
    if (m_regionChanged)
        coder.encodeString(m_region, "prdcfgdyn:CountryAndRegionName");
}

std::optional<std::string> MPTOVAProductSettings::language() const
{
    return m_productLanguage ? m_productLanguage->deviceLanguage() : std::nullopt;
}

void MPTOVAProductSettings::setLanguage(std::optional<std::string> language)
{
    // The comparison has to come before the record is updated; afterwards old and new would be
    // equal and the change would go unmarked. Setting nullopt when there is no record marks
    // nothing, though an empty record is still made.
    if (language != this->language())
        m_languageChanged = true;
    if (!m_productLanguage)
        m_productLanguage = std::make_shared<MPTOVAProductLanguage>();
    m_productLanguage->setDeviceLanguage(std::move(language));
}

void MPTOVAProductSettings::setRegion(std::optional<std::string> region)
{
    // Putting the old value back does not lower the mark: "unitedStates" to "germany" and back
    // still writes "unitedStates".
    if (region != m_region)
        m_regionChanged = true;
    m_region = std::move(region);
}

bool MPTOVAProductConfigDyn::initWithXMLCoder(MPXMLCoder& coder)
{
    m_productInformation = coder.decodeObject<MPTOVAProductInformationCap>("ProductInformation");
    m_productSettings = coder.decodeObject<MPTOVAProductSettings>("ProductSettings");
    // The result is true whatever the two decodes gave, so callers must test both pointers before
    // using them.
    return true;
}

void MPTOVAProductConfigDyn::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    const std::string dyn2 = MPTOVANamespace(kProductConfigDyn2Namespace);
    const std::string dyn = MPTOVANamespace(kProductConfigDynNamespace);
    const std::string dictionary = MPTOVANamespace(kDictionaryNamespace);
    // The prefixes declared here have to match those in the element names: prdcfgdyn2 for the root
    // and the settings, prdcfgdyn for their children and dd for the language text.
    coder.encodeAttribute(kMPXMLSchemaInstanceNamespace, "xmlns:xsi");
    coder.encodeAttribute(dictionary, "xmlns:dd");
    coder.encodeAttribute(dyn2, "xmlns:prdcfgdyn2");
    coder.encodeAttribute(dyn, "xmlns:prdcfgdyn");
    // The value is a list of pairs, each a namespace followed by its schema file, with single
    // spaces between all parts.
    coder.encodeAttribute(dyn2 + " ../schemas/tova2/ProductConfigDyn.xsd " + dyn + " ../schemas/ProductConfigDyn.xsd "
            + dictionary + " ../schemas/dd/DataDictionaryMasterTOVA.xsd",
        "xsi:schemaLocation");
    coder.encodeObject(m_productSettings, "prdcfgdyn2:ProductSettings");
}
