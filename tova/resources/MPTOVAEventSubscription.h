#pragma once
// A printer event subscription: asks the printer to send notifications of
// chosen event categories to the phone over UDP. Also names the event
// management manifest and the subscription list in which subscriptions
// live. The subscription records are only written.
// Made and sent on their caller's thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVAManifest.h"
#include "tova/MPTOVATree.h"

class MPTOVANetworkInterface : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVANetworkInterface, platform::Object)
public:
    // Nothing unless both port and address are given.
    static std::shared_ptr<MPTOVANetworkInterface> TOVANetworkInterfaceWithPort(std::optional<std::uint32_t> port,
        std::optional<std::string> IPAddress);

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    std::uint32_t port() const { return m_port; }
    const std::string& IPAddress() const { return m_IPAddress; }

private:
    std::uint32_t m_port { 0 };
    std::string m_IPAddress;
};

class MPTOVAClientAccessData : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAClientAccessData, platform::Object)
public:
    // Nothing when no network interface can be made.
    static std::shared_ptr<MPTOVAClientAccessData> TOVAClientAccessDataWithPort(std::optional<std::uint32_t> port,
        std::optional<std::string> IPAddress);

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    // Always "UDP".
    std::string protocolType() const { return "UDP"; }
    const std::shared_ptr<MPTOVANetworkInterface>& networkInterface() const { return m_networkInterface; }

private:
    std::shared_ptr<MPTOVANetworkInterface> m_networkInterface;
};

class MPTOVAEventList : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAEventList, platform::Object)
public:
    // Nothing without categories.
    static std::shared_ptr<MPTOVAEventList> TOVAEventListWithCategories(std::vector<std::string> categories);

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
    const std::vector<std::string>& eventCategories() const { return m_eventCategories; }

private:
    std::vector<std::string> m_eventCategories;
};

class MPTOVASubscription : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVASubscription, platform::Object)
public:
    // Nothing without an address. Without categories the subscription is
    // written without an event list.
    static std::shared_ptr<MPTOVASubscription> TOVASubscriptionWithIPAddress(std::optional<std::string> IPAddress,
        std::uint32_t port, std::vector<std::string> eventCategories);

    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return std::nullopt; }
    std::optional<std::string> name() const override { return "ev:Subscription"; }

    const std::shared_ptr<MPTOVAEventList>& eventList() const { return m_eventList; }
    const std::shared_ptr<MPTOVAClientAccessData>& clientAccessData() const { return m_clientAccessData; }

private:
    std::shared_ptr<MPTOVAEventList> m_eventList;
    std::shared_ptr<MPTOVAClientAccessData> m_clientAccessData;
};

class MPTOVAEventMgmtManifest : public MPTOVAManifest {
    PLATFORM_CLASS(MPTOVAEventMgmtManifest, MPTOVAManifest)
public:
    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaEventMgmtManifest"; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaEventMgmtManifest"; }
    std::optional<std::string> name() const override { return "Manifest"; }
};

// Where subscriptions live; names the resource only.
class MPTOVARootSubscriptionList : public platform::Object, public MPTOVATree {
    PLATFORM_CLASS(MPTOVARootSubscriptionList, platform::Object)
public:
    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaSubscriptionList"; }
    std::optional<std::string> name() const override { return "ev:SubscriptionList"; }
};
