/*
 * Reads the subscription state and the offer status from the printer's XML, and writes the offer
 * status back. Both decoders return true even when their element is absent, so success does not
 * mean that a value was found.
 */
#include "tova/resources/MPTOVAConsumableSubscription.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/MPTOVANamespaces.h"

PLATFORM_DEFINE_CLASS(MPTOVAConsumableSubscription);
PLATFORM_DEFINE_CLASS(MPTOVAConsumableSubscriptionUnSecureConfig);

namespace consumable_subscription_detail {

constexpr std::string_view kDictionaryNamespace = "/schemas/imaging/con/dictionaries/1.0/";
constexpr std::string_view kSubscriptionNamespace = "/schemas/imaging/con/tova/consumablesubscription/2012/06/18";

// Changes ASCII letters only and ignores the locale: OptIn becomes optin, and bytes outside A to Z
// are kept.
std::string lowercased(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

} // namespace consumable_subscription_detail

bool MPTOVAConsumableSubscription::initWithXMLCoder(MPXMLCoder& coder)
{
    m_subscriptionState = coder.decodeStringForKey("Status");
    return true;
}

bool MPTOVAConsumableSubscriptionUnSecureConfig::initWithXMLCoder(MPXMLCoder& coder)
{
    auto status = coder.decodeStringForKey("TindleOfferStatus");
    if (status)
        m_tindleOfferStatus = consumable_subscription_detail::lowercased(*status);
    return true;
}

void MPTOVAConsumableSubscriptionUnSecureConfig::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    namespace detail = consumable_subscription_detail;
    // The same string is bound to the cs prefix and starts the schemaLocation pair; the two have
    // to agree for the schema to apply to the cs elements.
    const std::string subscription = MPTOVANamespace(detail::kSubscriptionNamespace);
    coder.encodeAttribute(MPTOVANamespace(detail::kDictionaryNamespace), "xmlns:dd");
    coder.encodeAttribute(subscription, "xmlns:cs");
    coder.encodeAttribute(kMPXMLSchemaInstanceNamespace, "xmlns:xsi");
    coder.encodeAttribute(subscription + " ../../schemas/consumableSubscription/ConsumableSubscription.xsd",
        "xsi:schemaLocation");
    coder.encodeString(m_tindleOfferStatus, "cs:TindleOfferStatus");
}
