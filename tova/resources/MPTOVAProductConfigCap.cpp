/*
 * Decodes the languages a printer offers and, if its region can be changed, the countries and
 * regions it accepts.
 */
#include "tova/resources/MPTOVAProductConfigCap.h"

#include "core/xml/GBXMLNode.h"
#include "core/xml/MPXMLCoder.h"

PLATFORM_DEFINE_CLASS(MPTOVAProductConfigCap);

bool MPTOVAProductConfigCap::initWithXMLCoder(MPXMLCoder& coder)
{
    m_languageSupport = coder.decodeArrayOfStringsforKey("ProductSettingsCap/LanguageSupport/Language");
    // A missing node, or one that is not the access attribute, counts as not writable.
    auto access = coder.decodeElementForKey("ProductSettingsCap/CountryAndRegionName/");
    m_regionWritable = access && access->kind() == GBXMLNode::kAttribute && access->localName() == "access"
        && access->text() != "readOnly";
    // Otherwise the list stays unset, which differs from an empty one.
    if (m_regionWritable)
        m_countryAndRegionNameSupport
            = coder.decodeArrayOfStringsforKey("ProductSettingsCap/CountryAndRegionNameSupport/CountryAndRegionName");
    return true;
}
