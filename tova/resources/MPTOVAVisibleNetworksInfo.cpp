/*
 * Fetches the Wi-Fi networks a printer sees through chained provider requests, each later one sent
 * from the callback that handles the answer before it. The discovery tree leads to the IO
 * manifest, that to the capabilities, and those to the networks of the first Wi-Fi adapter.
 * Manifest and capabilities are kept in members because later steps need them: the first to find
 * the networks URL, the second to build the strings in the records. Delegates are told after the
 * records are stored.
 */
#include "tova/resources/MPTOVAVisibleNetworksInfo.h"

#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "devices/MPDevice.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPStringValue.h"
#include "tova/resources/MPTOVAIOManamegentManifest.h"
#include "tova/resources/MPTOVAIOWifiNetworks.h"
#include "tova/resources/MPTOVAIoMgmtCap.h"
#include "tova/resources/MPTOVANetworkText.h"

PLATFORM_DEFINE_CLASS(MPTOVAVisibleNetworksInfo);

std::shared_ptr<MPTOVAVisibleNetworksInfo> MPTOVAVisibleNetworksInfo::create(const std::shared_ptr<MPDevice>& device)
{
    // The holder must be owned by a shared_ptr from the start, because TOVAProvider() and the
    // callbacks call shared_from_this().
    auto holder = std::make_shared<MPTOVAVisibleNetworksInfo>();
    if (!holder->initWithDevice(device))
        return nullptr;
    return holder;
}

MPTOVAVisibleNetworksInfo::~MPTOVAVisibleNetworksInfo()
{
    // Tests the member, not TOVAProvider(): the accessor could make a provider here, and
    // shared_from_this() throws once destruction has begun.
    if (m_TOVAProvider) {
        m_TOVAProvider->cancel();
        m_TOVAProvider->setDelegate({});
    }
}

const std::shared_ptr<MPTOVAProvider>& MPTOVAVisibleNetworksInfo::TOVAProvider()
{
    // Without a device, or when none can be made for it, the result is null and the next call
    // tries again, so callers must check it.
    if (!m_TOVAProvider && device()) {
        m_TOVAProvider = MPTOVAProvider::TOVAProviderForDevice(*device());
        if (m_TOVAProvider) {
            // The aliasing constructor gives a pointer to the delegate base that shares the
            // holder's own reference count instead of starting a second one, which would delete
            // the holder twice.
            m_TOVAProvider->setDelegate(std::shared_ptr<MPTOVAProviderDelegate>(shared_from_this(), this));
            std::vector<std::string> hosts;
            for (const auto& host : m_TOVAProvider->hosts())
                if (host)
                    hosts.push_back(host->addressString());
            // The returned token has to be kept in the member, as dropping it would end the
            // exemption while requests are still to come.
            m_certificateExemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation(hosts);
        }
    }
    return m_TOVAProvider;
}

std::optional<MPInfo::AttributeNames> MPTOVAVisibleNetworksInfo::supportedAttributeNames() const
{
    return AttributeNames { kVisibleWifiNetworksListAttributeName };
}

void MPTOVAVisibleNetworksInfo::scheduleRetrievingAllAttributes()
{
    // Both flags are set before the request goes out, so a tree reported during the call itself
    // would still be accepted.
    m_loading = true;
    m_awaitingDiscoveryTree = true;
    if (const auto& provider = TOVAProvider())
        provider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass()));
}

void MPTOVAVisibleNetworksInfo::cancelRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    // An absent name compares unequal, so it cancels nothing, just like the name of another
    // attribute.
    if (name == kVisibleWifiNetworksListAttributeName)
        cancelRetrievingAllAttributes();
}

void MPTOVAVisibleNetworksInfo::cancelRetrievingAllAttributes()
{
    // Once the networks have arrived m_loading is false, so a late cancel keeps the finished list.
    if (!m_loading)
        return;
    if (m_TOVAProvider)
        m_TOVAProvider->cancel();
    m_wifiNetworks.clear();
    m_loading = false;
    m_awaitingDiscoveryTree = false;
}

void MPTOVAVisibleNetworksInfo::TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider*, const std::shared_ptr<MPTOVADiscoveryTree>& tree)
{
    // The tree may be told more than once for one request; the first counts.
    if (!m_awaitingDiscoveryTree)
        return;
    // Cleared before the manifest is requested, so a repeated tree cannot start a second chain
    // beside the first.
    m_awaitingDiscoveryTree = false;
    if (!tree || !tree->interfaceForResourceType(std::string_view("tova:vqTovaIoMgmt")))
        return;
    if (m_TOVAProvider)
        m_TOVAProvider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAIOManamegentManifest::staticClass()));
}

void MPTOVAVisibleNetworksInfo::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    auto object = response ? response->object() : nullptr;
    if (!object || !m_TOVAProvider)
        return;
    // A delegate told below may drop the last outside reference to this holder; keep holds it
    // alive until the method returns.
    auto keep = shared_from_this();
    // The class of the decoded object tells which step of the chain was answered; an object of
    // another class is ignored.
    if (auto manifest = std::dynamic_pointer_cast<MPTOVAIOManamegentManifest>(object)) {
        m_ioManifest = manifest;
        m_TOVAProvider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAIoMgmtCap::staticClass()));
    } else if (auto cap = std::dynamic_pointer_cast<MPTOVAIoMgmtCap>(object)) {
        m_ioMgmtCap = cap;
        // The networks URL can only be looked up in the manifest, so capabilities that come
        // without one lead to no further request.
        if (!m_ioManifest)
            return;
        for (const auto& [url, node] : m_ioManifest->adapterURLs()) {
            if (node->resourceType() != "WifiAdapter")
                continue;
            if (auto networks = m_ioManifest->wifiNetworksURLForAdapterURL(node->resourceURL()))
                m_TOVAProvider->scheduleRequest(
                    MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAIOWifiNetworks::staticClass(), MPTOVAPathOfURL(*networks)));
            // Ends the search at the first "WifiAdapter" node, so at most one networks request is
            // sent and one list posted.
            break;
        }
    } else if (auto networks = std::dynamic_pointer_cast<MPTOVAIOWifiNetworks>(object)) {
        // State and list are updated before the post, so a delegate that calls isLoading() or
        // wifiNetworks() in its handler sees the finished result.
        m_loading = false;
        m_wifiNetworks = recordsForNetworks(*networks);
        postDidRetrieveAttributeWithName(kVisibleWifiNetworksListAttributeName);
    }
}

void MPTOVAVisibleNetworksInfo::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>&)
{
    // Loading ends before delegates hear of the error, whichever request of the chain failed. The
    // list from an earlier retrieval is left in place.
    m_loading = false;
    auto keep = shared_from_this();
    postDidFailWithError(error, kVisibleWifiNetworksListAttributeName);
}

std::optional<std::string> MPTOVAVisibleNetworksInfo::derivedAuthenticationMode(const std::optional<std::string>& encryption,
    const std::optional<std::string>& communicationMode)
{
    // For example, "WEP" with "infrastructure" gives "openThenShared", while "WEP" with another
    // mode or none gives "open". The communication mode matters for WEP only. Absent or unlisted
    // encryption gives no mode, not a guessed one.
    if (encryption == "WEP")
        return communicationMode == "infrastructure" ? "openThenShared" : "open";
    if (encryption == "none")
        return "open";
    if (encryption == "WPA_PSK")
        return "WPA_PSK";
    return std::nullopt;
}

MPDeviceNetworkInfo::NetworkInfoList MPTOVAVisibleNetworksInfo::recordsForNetworks(const MPTOVAIOWifiNetworks& networks) const
{
    NetworkInfoList records;
    for (const auto& network : networks.networks()) {
        auto record = std::make_shared<MPNetworkInfo>();
        // The capability may be null if none was received; the value is then made without one.
        auto ssid = MPStringValue::initWithValue(network->SSID(), m_ioMgmtCap ? m_ioMgmtCap->wifiSSIDCap() : nullptr);
        record->setSSID(ssid);
        if (ssid && ssid->value())
            record->setHumanReadableSSID(MPTOVANetworkText::displayTextFromHexadecimal(*ssid->value()));
        const auto& signal = network->signalInfo();
        // Absent, zero and negative strengths all become 0. The test must come before the cast,
        // since -1 cast to 32 unsigned bits would read as 4294967295, the strongest signal of all.
        record->setSignalStrength(signal && signal->signalStrength() && *signal->signalStrength() > 0
                ? static_cast<std::uint32_t>(*signal->signalStrength())
                : 0);
        const auto encryption = MPNetworkInfo::encryptionTypeFromString(network->encryptionType());
        record->setEncryptionType(encryption);
        // WEP keys and WPA pass phrases have separate capabilities, so the encryption type picks
        // which one the user's entry is tied to. Other types get no pass phrase object here.
        if (encryption == MPEncryptionTypeWEP)
            record->setPassPhrase(MPStringValue::initWithValue(std::string(), m_ioMgmtCap ? m_ioMgmtCap->wepKeyCap() : nullptr));
        else if (encryption == MPEncryptionTypeWPAPSK || encryption == MPEncryptionTypeWPA2)
            record->setPassPhrase(MPStringValue::initWithValue(std::string(), m_ioMgmtCap ? m_ioMgmtCap->wpaPassPhraseCap() : nullptr));
        // A mode the printer states wins; the derived one only fills the gap.
        record->setAuthenticationMode(network->authenticationMode()
                ? network->authenticationMode()
                : derivedAuthenticationMode(network->encryptionType(), network->communicationMode()));
        records.push_back(record);
    }
    return records;
}
