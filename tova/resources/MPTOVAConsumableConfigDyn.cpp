/*
 * Decodes the printer's consumable configuration into a tree of infos, life states, actions and
 * supported consumables, and encodes a much smaller tree to send back. Decoding starts at
 * MPTOVAConsumableConfigDyn, which has each nested type read its own element. Encoding follows the
 * same path but writes only the label code, the consumable state and the selected action, under
 * prefixes the root declares. The label code ties these together: an info without one is refused,
 * and the lookup by marker color compares it.
 */
#include "tova/resources/MPTOVAConsumableConfigDyn.h"

#include "core/values/NSString+MPComparison.h"
#include "core/xml/MPXMLCoder.h"
#include "tova/MPTOVANamespaces.h"
#include "tova/resources/IMPMarkerColor.h"
#include "tova/resources/MPTOVAMarkerColor.h"

PLATFORM_DEFINE_CLASS(MPTOVAConsumableLifeState);
PLATFORM_DEFINE_CLASS(MPTOVAConsumableStateAvailableActions);
PLATFORM_DEFINE_CLASS(MPTOVAConsumableInfo);
PLATFORM_DEFINE_CLASS(MPTOVASupportedConsumableInfo);
PLATFORM_DEFINE_CLASS(MPTOVASupportedConsumable);
PLATFORM_DEFINE_CLASS(MPTOVASupportedConsumables);
PLATFORM_DEFINE_CLASS(MPTOVAConsumableConfigDyn);

namespace consumable_config_detail {

constexpr std::string_view kDictionaryNamespace = "/schemas/imaging/con/dictionaries/1.0/";
constexpr std::string_view kDictionary2Namespace = "/schemas/imaging/con/dictionaries/2008/10/10";
constexpr std::string_view kConsumableConfigDynNamespace = "/schemas/imaging/con/tova/consumableconfigdyn/2007/11/19";

// "true" in any letter case or "1" reads yes; other text no; none nothing.
std::optional<bool> booleanFromText(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::string lower;
    // Only ASCII letters are folded, so the result does not hang on the locale.
    for (char c : *text)
        lower.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
    // Text such as "yes" is a plain no, not a missing answer.
    return lower == "true" || lower == "1";
}

bool isMissingOrEmpty(const std::optional<std::string>& text)
{
    return !text || text->empty();
}

} // namespace consumable_config_detail

bool MPTOVAConsumableLifeState::initWithXMLCoder(MPXMLCoder& coder)
{
    m_brand = coder.decodeStringForKey("Brand");
    m_measuredQuantityState = coder.decodeStringForKey("MeasuredQuantityState");
    m_consumableState = coder.decodeStringForKey("ConsumableState");
    // Three outcomes are kept: an absent element stays unset, so a printer that says nothing
    // differs from one that says false.
    m_trial = consumable_config_detail::booleanFromText(coder.decodeStringForKey("IsTrial"));
    m_isSetup = consumable_config_detail::booleanFromText(coder.decodeStringForKey("IsSETUP"));
    return true;
}

std::shared_ptr<MPTOVAConsumableStateAvailableActions> MPTOVAConsumableStateAvailableActions::initWithSelectedAction(
    const std::optional<std::string>& action)
{
    // An empty action is turned away like a missing one, so a null return must be checked before
    // use.
    if (consumable_config_detail::isMissingOrEmpty(action))
        return nullptr;
    auto actions = std::make_shared<MPTOVAConsumableStateAvailableActions>();
    actions->m_selectedAction = action;
    return actions;
}

bool MPTOVAConsumableStateAvailableActions::initWithXMLCoder(MPXMLCoder& coder)
{
    m_defaultAction = coder.decodeStringForKey("DefaultAction");
    m_consumableState = coder.decodeStringForKey("ConsumableState");
    // The path steps into SupportedActions and gathers each ConsumableStateAction text beneath it.
    m_availableActions = coder.decodeArrayOfStringsforKey("SupportedActions/ConsumableStateAction");
    return true;
}

void MPTOVAConsumableStateAvailableActions::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // The default and supported actions are what the printer offers, so they are not sent back; an
    // object fresh from initWithSelectedAction carries no consumable state.
    coder.encodeString(m_consumableState, "dd:ConsumableState");
    coder.encodeString(m_selectedAction, "dd:SelectedAction");
}

std::shared_ptr<MPTOVAConsumableInfo> MPTOVAConsumableInfo::initWithLabelCode(const std::optional<std::string>& labelCode)
{
    if (consumable_config_detail::isMissingOrEmpty(labelCode))
        return nullptr;
    auto info = std::make_shared<MPTOVAConsumableInfo>();
    info->m_labelCode = labelCode;
    return info;
}

bool MPTOVAConsumableInfo::initWithXMLCoder(MPXMLCoder& coder)
{
    m_labelCode = coder.decodeStringForKey("ConsumableLabelCode");
    // Checked before the other fields because the label code is what consumableInfoForMarkerColor
    // matches on; a missing or empty one fails the whole element.
    if (consumable_config_detail::isMissingOrEmpty(m_labelCode))
        return false;
    m_type = coder.decodeStringForKey("ConsumableTypeEnum");
    m_selectibilityNumber = coder.decodeStringForKey("ConsumableSelectibilityNumber");
    m_productNumber = coder.decodeStringForKey("ProductNumber");
    m_percentageLevelRemaining = coder.decodeNumberForKey("ConsumablePercentageLevelRemaining");
    m_consumableLifeState = coder.decodeObject<MPTOVAConsumableLifeState>("ConsumableLifeState");
    m_availableActions = coder.decodeObject<MPTOVAConsumableStateAvailableActions>("ConsumableStateAvailableActions");
    return true;
}

void MPTOVAConsumableInfo::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // Level, product number, type and life state are not written in this direction: a decoded info
    // encoded again loses them.
    coder.encodeString(m_labelCode, "dd:ConsumableLabelCode");
    coder.encodeObject(m_availableActions, "dd:ConsumableStateAvailableActions");
}

bool MPTOVASupportedConsumableInfo::initWithXMLCoder(MPXMLCoder& coder)
{
    m_selectibilityNumber = coder.decodeStringForKey("ConsumableSelectibilityNumber");
    return true;
}

bool MPTOVASupportedConsumable::initWithXMLCoder(MPXMLCoder& coder)
{
    m_type = coder.decodeStringForKey("ConsumableTypeEnum");
    m_labelCode = coder.decodeStringForKey("ConsumableLabelCode");
    // A missing list becomes an empty one, so callers can loop without a check.
    m_supportedConsumableInfo = coder.decodeArrayOfObjects<MPTOVASupportedConsumableInfo>("SupportedConsumableInfo")
                                    .value_or(std::vector<std::shared_ptr<MPTOVASupportedConsumableInfo>> {});
    return true;
}

bool MPTOVASupportedConsumables::initWithXMLCoder(MPXMLCoder& coder)
{
    m_supportedConsumables = coder.decodeArrayOfObjects<MPTOVASupportedConsumable>("SupportedConsumable")
                                 .value_or(std::vector<std::shared_ptr<MPTOVASupportedConsumable>> {});
    return true;
}

bool MPTOVAConsumableConfigDyn::initWithXMLCoder(MPXMLCoder& coder)
{
    m_consumableInfos = coder.decodeArrayOfObjects<MPTOVAConsumableInfo>("ConsumableInfo")
                            .value_or(std::vector<std::shared_ptr<MPTOVAConsumableInfo>> {});
    m_supportedConsumables = coder.decodeObject<MPTOVASupportedConsumables>("ProductConsumableInfo/SupportedConsumables");
    m_alignmentMode = coder.decodeStringForKey("ProductConsumableInfo/AlignmentMode");
    return true;
}

void MPTOVAConsumableConfigDyn::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    namespace detail = consumable_config_detail;
    // Kept as strings because the schema location below repeats both.
    const std::string dictionary = MPTOVANamespace(detail::kDictionaryNamespace);
    const std::string consumables = MPTOVANamespace(detail::kConsumableConfigDynNamespace);
    // Nested encoders write names such as dd:ConsumableLabelCode without declaring the prefix, so
    // dd and ccdyn must be bound here on the root.
    coder.encodeAttribute(dictionary, "xmlns:dd");
    coder.encodeAttribute(MPTOVANamespace(detail::kDictionary2Namespace), "xmlns:dd2");
    coder.encodeAttribute(consumables, "xmlns:ccdyn");
    coder.encodeAttribute(kMPXMLSchemaInstanceNamespace, "xmlns:xsi");
    // Two pairs of namespace and schema path in one space-separated list; the order inside each
    // pair matters.
    coder.encodeAttribute(consumables + " ../schemas/ConsumableConfigDyn.xsd " + dictionary
            + " ../schemas/dd/DataDictionaryMasterTOVA.xsd",
        "xsi:schemaLocation");
    coder.encodeArrayOfObjects(m_consumableInfos, "ccdyn:ConsumableInfo");
}

std::shared_ptr<MPTOVAConsumableInfo> MPTOVAConsumableConfigDyn::consumableInfoForMarkerColor(
    const IMPMarkerColor* color) const
{
    // A null color and a color without a name both end in no result, as does a name with no label
    // code.
    if (!color || !color->name())
        return nullptr;
    auto code = MPTOVAMarkerColor::labelCodeForName(*color->name());
    if (!code)
        return nullptr;
    std::shared_ptr<MPTOVAConsumableInfo> found;
    // No break on a match, so the last one wins: of two infos labelled "c" and "C", the second is
    // returned.
    for (const auto& info : m_consumableInfos)
        if (info->labelCode() && NSString_MPComparison::isEqualIgnoringCaseAndDiacritics(*info->labelCode(), *code))
            found = info;
    return found;
}
