/*
 * Builds the XML body that subscribes a client to printer events: which categories it wants and at
 * which address and port it listens. The subscription's factory builds the nested parts through
 * their own factories, which return null when an input they need is absent. Encoding follows the
 * same nesting, each object writing its own elements and handing its children to the coder.
 */
#include "tova/resources/MPTOVAEventSubscription.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/MPTOVANamespaces.h"

PLATFORM_DEFINE_CLASS(MPTOVANetworkInterface);
PLATFORM_DEFINE_CLASS(MPTOVAClientAccessData);
PLATFORM_DEFINE_CLASS(MPTOVAEventList);
PLATFORM_DEFINE_CLASS(MPTOVASubscription);
PLATFORM_DEFINE_CLASS(MPTOVAEventMgmtManifest);
PLATFORM_DEFINE_CLASS(MPTOVARootSubscriptionList);

namespace event_subscription_detail {

constexpr std::string_view kEventsNamespace = "/schemas/imaging/con/tova/events/2007/09/16";
constexpr std::string_view kDictionaryNamespace = "/schemas/imaging/con/dictionaries/1.0/";
// How long the printer keeps trying to deliver, as the subscription states it.
constexpr const char* kRetryDurationInSeconds = "24600";

} // namespace event_subscription_detail

std::shared_ptr<MPTOVANetworkInterface> MPTOVANetworkInterface::TOVANetworkInterfaceWithPort(
    std::optional<std::uint32_t> port, std::optional<std::string> IPAddress)
{
    // Only an absent value is refused; port 0 and an empty address pass.
    if (!port || !IPAddress)
        return nullptr;
    auto made = std::make_shared<MPTOVANetworkInterface>();
    made->m_port = *port;
    made->m_IPAddress = std::move(*IPAddress);
    return made;
}

void MPTOVANetworkInterface::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    // The port is written as decimal text, so 8080 becomes "8080".
    coder.encodeString(std::to_string(m_port), "dd:ClientPort");
    coder.encodeString(m_IPAddress, "dd:IPAddress");
    coder.encodeString("/", "dd:ClientRelativeURL");
}

std::shared_ptr<MPTOVAClientAccessData> MPTOVAClientAccessData::TOVAClientAccessDataWithPort(
    std::optional<std::uint32_t> port, std::optional<std::string> IPAddress)
{
    // The interface's factory does the checking, so a null from it means the port or the address
    // was absent.
    auto networkInterface = MPTOVANetworkInterface::TOVANetworkInterfaceWithPort(port, std::move(IPAddress));
    if (!networkInterface)
        return nullptr;
    auto made = std::make_shared<MPTOVAClientAccessData>();
    made->m_networkInterface = std::move(networkInterface);
    return made;
}

void MPTOVAClientAccessData::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeString(protocolType(), "ev:ProtocolType");
    coder.encodeObject(m_networkInterface, "ev:NetworkInterface");
}

std::shared_ptr<MPTOVAEventList> MPTOVAEventList::TOVAEventListWithCategories(std::vector<std::string> categories)
{
    // An empty list gives no object rather than an empty element.
    if (categories.empty())
        return nullptr;
    auto made = std::make_shared<MPTOVAEventList>();
    made->m_eventCategories = std::move(categories);
    return made;
}

void MPTOVAEventList::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    coder.encodeArrayOfStrings(m_eventCategories, "dd:UnqualifiedEventCategory");
}

std::shared_ptr<MPTOVASubscription> MPTOVASubscription::TOVASubscriptionWithIPAddress(
    std::optional<std::string> IPAddress, std::uint32_t port, std::vector<std::string> eventCategories)
{
    if (!IPAddress)
        return nullptr;
    auto made = std::make_shared<MPTOVASubscription>();
    // With no categories the event list stays null, yet the subscription is still made. The access
    // data cannot be null here, because the address was tested above and the port is a plain
    // number.
    made->m_eventList = MPTOVAEventList::TOVAEventListWithCategories(std::move(eventCategories));
    made->m_clientAccessData = MPTOVAClientAccessData::TOVAClientAccessDataWithPort(port, std::move(IPAddress));
    return made;
}

void MPTOVASubscription::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    namespace detail = event_subscription_detail;
    // The nested objects use the ev and dd prefixes without declaring them, so both must be
    // declared on this enclosing element.
    coder.encodeAttribute(MPTOVANamespace(detail::kEventsNamespace), "xmlns:ev");
    coder.encodeAttribute(MPTOVANamespace(detail::kDictionaryNamespace), "xmlns:dd");
    coder.encodeString(detail::kRetryDurationInSeconds, "dd:RetryDurationInSeconds");
    coder.encodeObject(m_eventList, "ev:EventList");
    coder.encodeObject(m_clientAccessData, "ev:ClientAccessData");
}
