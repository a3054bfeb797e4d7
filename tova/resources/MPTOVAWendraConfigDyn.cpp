/*
 * Decodes the printer's registration with the e-mail printing service and the services its owner
 * allows, and encodes the registration state alone. State texts pass through one table in both
 * directions, and the allowed services are decoded as a nested object with its own flags. Decoding
 * returns true even when elements are absent, so readers must check the optional members.
 */
#include "tova/resources/MPTOVAWendraConfigDyn.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/NSString+TOVAExtension.h"
#include "tova/resources/MPTOVAWendraNamespaces.h"

PLATFORM_DEFINE_CLASS(MPTOVAWendraAllowedServices);
PLATFORM_DEFINE_CLASS(MPTOVAWendraConfigDyn);
PLATFORM_DEFINE_CLASS(MPTOVAWendraDeprecatedConfigDyn);

namespace wendra_config_detail {

// Unknown (0) has no row: it is the fallback for decoding and has no text to encode.
constexpr MPTOVAEnumeratedTextRow kRegistrationStates[] = {
    { "error", MPTOVAWendraRegistrationStateError },
    { "registered", MPTOVAWendraRegistrationStateRegistered },
    { "registering", MPTOVAWendraRegistrationStateRegistering },
    { "unregistered", MPTOVAWendraRegistrationStateUnregistered },
};

// Absent: on; present: on only for "enabled".
bool allowedFlag(const MPXMLCoder& coder, const char* key)
{
    auto text = coder.decodeStringForKey(key);
    // Absence is tested first, because isEnabled is meant to judge only text that is there.
    return !text || NSString_TOVAExtension::isEnabled(text);
}

} // namespace wendra_config_detail

bool MPTOVAWendraAllowedServices::initWithXMLCoder(MPXMLCoder& coder)
{
    m_consumableSubscription = wendra_config_detail::allowedFlag(coder, "ConsumableSubscription");
    m_emailService = wendra_config_detail::allowedFlag(coder, "EmailService");
    m_optIn = wendra_config_detail::allowedFlag(coder, "OptIn");
    return true;
}

std::span<const MPTOVAEnumeratedTextRow> MPTOVAWendraConfigDyn::registrationStateMap()
{
    return wendra_config_detail::kRegistrationStates;
}

std::optional<std::string> MPTOVAWendraConfigDyn::descriptionWithRegistrationState(int state)
{
    auto text = MPTOVAEnumeratedText::textForValue(registrationStateMap(), state);
    // Copies the text into a string the caller owns. State 2 gives "registered"; 0 and 5 give
    // nothing.
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

bool MPTOVAWendraConfigDyn::initWithXMLCoder(MPXMLCoder& coder)
{
    m_printerID = coder.decodeStringForKey("PrinterID");
    // A state text missing from the table becomes Unknown, while the reason and the connection and
    // beacon states are kept as the printer sent them.
    m_registrationState = int(MPTOVAEnumeratedText::valueForText(registrationStateMap(),
        coder.decodeStringForKey("RegistrationState"), MPTOVAWendraRegistrationStateUnknown));
    m_registrationStateReason = coder.decodeStringForKey("RegistrationStateReason");
    m_XMPPConnectionState = coder.decodeStringForKey("XMPPConnectionState");
    m_beaconState = coder.decodeStringForKey("BeaconState");
    m_allowedServices = coder.decodeObject<MPTOVAWendraAllowedServices>("AllowedServices");
    return true;
}

void MPTOVAWendraConfigDyn::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    MPTOVAEncodeWendraAttributes(coder, "../../schemas/WendraConfigDyn.xsd");
    // Set a state from 1 to 4 before encoding; a fresh object holds 0, for which there is no text
    // to pass.
    coder.encodeString(descriptionWithRegistrationState(m_registrationState), "ep:RegistrationState");
}
