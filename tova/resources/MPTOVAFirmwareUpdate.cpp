/*
 * Translates the printer's firmware update settings and state between XML elements and plain flags
 * and numbers, and looks up nodes in the firmware update manifest. Enumerated words pass through
 * constant tables, searched by text when decoding and by number when encoding. Both encoders build
 * their namespace attributes from the same two helpers. The state is asymmetric: decoding fills
 * the status and type, while encoding writes the action alone.
 */
#include "tova/resources/MPTOVAFirmwareUpdate.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/MPTOVANamespaces.h"
#include "tova/NSString+TOVAExtension.h"

PLATFORM_DEFINE_CLASS(MPTOVAFirmwareUpdateConfig);
PLATFORM_DEFINE_CLASS(MPTOVAFirmwareUpdateState);
PLATFORM_DEFINE_CLASS(MPTOVAFirmwareUpdateManifest);

namespace firmware_update_detail {

constexpr std::string_view kFirmwareUpdateNamespace = "/schemas/imaging/con/tova/firmwareupdatedyn/2010/12/12";

// Unknown (0) has no row here, so it can stand for unrecognised text when decoding and has no
// description. The text "checking" reads as 9, and 9 gives back "checking".
constexpr MPTOVAEnumeratedTextRow kStatuses[] = {
    { "idle", MPTOVAFirmwareUpdateStatusIdle },
    { "notAvailable", MPTOVAFirmwareUpdateStatusNotAvailable },
    { "checkFailed", MPTOVAFirmwareUpdateStatusCheckFailed },
    { "downloadFailed", MPTOVAFirmwareUpdateStatusDownloadFailed },
    { "installFailed", MPTOVAFirmwareUpdateStatusInstallFailed },
    { "installSuccess", MPTOVAFirmwareUpdateStatusInstallSuccess },
    { "available", MPTOVAFirmwareUpdateStatusAvailable },
    { "cancelling", MPTOVAFirmwareUpdateStatusCancelling },
    { "checking", MPTOVAFirmwareUpdateStatusChecking },
    { "downloading", MPTOVAFirmwareUpdateStatusDownloading },
    { "installPreparation", MPTOVAFirmwareUpdateStatusInstallPreparation },
    { "installReady", MPTOVAFirmwareUpdateStatusInstallReady },
};

constexpr MPTOVAEnumeratedTextRow kTypes[] = {
    { "optional", MPTOVAFirmwareUpdateTypeOptional },
    { "mandatory", MPTOVAFirmwareUpdateTypeMandatory },
    { "recommended", MPTOVAFirmwareUpdateTypeRecommended },
};

// The empty text for None is a real row. It lets the encoder tell "no action", which is still
// written, from a number outside the table, which is not.
constexpr MPTOVAEnumeratedTextRow kActions[] = {
    { "", MPTOVAFirmwareUpdateActionNone },
    { "check", MPTOVAFirmwareUpdateActionCheck },
    { "cancel", MPTOVAFirmwareUpdateActionCancel },
    { "start", MPTOVAFirmwareUpdateActionStart },
    { "reset", MPTOVAFirmwareUpdateActionReset },
};

// xsi:schemaLocation takes pairs of namespace and document separated by white space, so the space
// at the start of the literal must stay.
std::string schemaLocation()
{
    return MPTOVANamespace(kFirmwareUpdateNamespace) + " FirmwareUpdateDyn.xsd";
}

const char* enabledText(bool on)
{
    return on ? "enabled" : "disabled";
}

} // namespace firmware_update_detail

bool MPTOVAFirmwareUpdateConfig::initWithXMLCoder(MPXMLCoder& coder)
{
    m_automaticUpdate = NSString_TOVAExtension::isEnabled(coder.decodeStringForKey("AutomaticUpdate"));
    m_automaticCheck = m_automaticUpdate;
    m_automaticCheck = NSString_TOVAExtension::isEnabled(coder.decodeStringForKey("AutomaticCheck"));
    return true;
}

// The attributes declare the fwudyn prefix that both child elements use. Both flags are written
// each time, so writing one setting also sends the current value of the other.
void MPTOVAFirmwareUpdateConfig::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    namespace detail = firmware_update_detail;
    coder.encodeAttribute(kMPXMLSchemaInstanceNamespace, "xmlns:xsi");
    coder.encodeAttribute(MPTOVANamespace(detail::kFirmwareUpdateNamespace), "xmlns:fwudyn");
    coder.encodeAttribute(detail::schemaLocation(), "xsi:schemaLocation");
    coder.encodeString(detail::enabledText(m_automaticUpdate), "fwudyn:AutomaticUpdate");
    coder.encodeString(detail::enabledText(m_automaticCheck), "fwudyn:AutomaticCheck");
}

std::span<const MPTOVAEnumeratedTextRow> MPTOVAFirmwareUpdateState::stateMap()
{
    return firmware_update_detail::kStatuses;
}

// The table's text is copied into a string the caller owns.
std::optional<std::string> MPTOVAFirmwareUpdateState::descriptionWithStatus(int status)
{
    auto text = MPTOVAEnumeratedText::textForValue(stateMap(), status);
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

bool MPTOVAFirmwareUpdateState::initWithXMLCoder(MPXMLCoder& coder)
{
    // Text that matches no row becomes Unknown instead of failing the decode, so a printer with a
    // newer status word still yields a usable state.
    m_status = int(MPTOVAEnumeratedText::valueForText(stateMap(), coder.decodeStringForKey("Status"),
        MPTOVAFirmwareUpdateStatusUnknown));
    m_type = int(MPTOVAEnumeratedText::valueForText(firmware_update_detail::kTypes, coder.decodeStringForKey("Type"),
        MPTOVAFirmwareUpdateTypeUnknown));
    return true;
}

void MPTOVAFirmwareUpdateState::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    namespace detail = firmware_update_detail;
    coder.encodeAttribute(detail::schemaLocation(), "xsi:schemaLocation");
    coder.encodeAttribute(MPTOVANamespace(detail::kFirmwareUpdateNamespace), "xmlns:fwudyn");
    coder.encodeAttribute(kMPXMLSchemaInstanceNamespace, "xmlns:xsi");
    // Action 1 writes "check", 0 finds the empty text and writes an element without a value, and 7
    // finds no row, so the element is left out.
    if (auto action = MPTOVAEnumeratedText::textForValue(detail::kActions, m_updateAction)) {
        if (action->empty())
            coder.encodeKeyWithoutValue("fwudyn:UpdateAction");
        else
            coder.encodeString(*action, "fwudyn:UpdateAction");
    }
}

// Gives null when the manifest has no map or no type is asked for. Order matters with duplicates:
// a match nested under the first node wins over a direct match at the second, because each node's
// nested map is searched before the loop moves on.
std::shared_ptr<MPTOVAResourceNode> MPTOVAFirmwareUpdateManifest::resourceNodeWithType(
    std::optional<std::string_view> type) const
{
    const auto& map = resourceMap();
    if (!map || !type)
        return nullptr;
    for (const auto& node : map->resourceNodes()) {
        if (node->resourceType() && *node->resourceType() == *type)
            return node;
        if (const auto& nested = node->resourceMap())
            if (auto found = nested->resourceNodeWithType(type))
                return found;
    }
    return nullptr;
}
