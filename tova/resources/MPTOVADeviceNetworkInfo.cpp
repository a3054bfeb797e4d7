/*
 * Collects the printer's network state into one MPNetworkInfo record per adapter, kept in
 * m_networkInfos under the adapter's name. A retrieval starts with the discovery tree, which
 * selects either the IO management route (capabilities, manifest, adapters, then protocols and
 * profiles) or the plain IO configuration route. Answers fill the records and may schedule further
 * requests, while m_requests counts those still open. When it falls to zero,
 * TOVAResponsePostProcessing fills gaps and reports success; an error, the time-out or a cancel
 * ends the retrieval earlier. m_loading is true only in between and makes late answers harmless.
 */
#include "tova/resources/MPTOVADeviceNetworkInfo.h"

#include <algorithm>

#include "devices/MPDevice.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPStringValue.h"
#include "tova/resources/MPTOVAIOAdapters.h"
#include "tova/resources/MPTOVAIOConfig.h"
#include "tova/resources/MPTOVAIOManamegentManifest.h"
#include "tova/resources/MPTOVAIOProfile.h"
#include "tova/resources/MPTOVAIOProtocols.h"
#include "tova/resources/MPTOVAIoMgmtCap.h"
#include "tova/resources/MPTOVANetApps.h"
#include "tova/resources/MPTOVANetAppsCap.h"
#include "tova/resources/MPTOVANetworkText.h"

PLATFORM_DEFINE_CLASS(MPTOVADeviceNetworkInfo);

namespace tova_device_network_info_detail {

// Resource types looked up in the discovery tree. The first selects the management route; the
// second is the alternative to it, and also a fallback within it for values the manifest's
// resources do not give.
constexpr const char* kIoMgmtInterface = "tova:vqTovaIoMgmt";
constexpr const char* kIoConfigDynTree = "tova:vqTovaIoConfigDyn";

const bool kRegistered = MPDeviceNetworkInfo::registerRealisation(
    [](const std::shared_ptr<MPDevice>& device) -> std::shared_ptr<MPDeviceNetworkInfo> { return MPTOVADeviceNetworkInfo::create(device); });

// Changes only the bytes A to Z, so the result does not depend on the locale and multi-byte text
// passes unchanged: "WiFi" becomes "wifi".
std::string asciiLowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// Compares the address of the class object, so a request for a subclass does not match.
bool isClass(const MPTOVARequest& request, const platform::ClassObject& cls)
{
    return request.responseObjectClass() == &cls;
}

} // namespace tova_device_network_info_detail

// The provider is fetched only after make_shared has finished, because setting the delegate calls
// shared_from_this, which needs an owner. Null when the base initialisation refuses the device.
std::shared_ptr<MPTOVADeviceNetworkInfo> MPTOVADeviceNetworkInfo::create(const std::shared_ptr<MPDevice>& device)
{
    auto holder = std::make_shared<MPTOVADeviceNetworkInfo>();
    if (!holder->initWithDevice(device))
        return nullptr;
    holder->TOVAProvider();
    return holder;
}

MPTOVADeviceNetworkInfo::~MPTOVADeviceNetworkInfo()
{
    platform::RunLoop::current()->cancelPerforms(this);
    // Cleared before the provider is cancelled: a callback arriving from cancel then returns
    // before it reaches shared_from_this, which cannot succeed inside a destructor.
    m_loading = false;
    if (m_TOVAProvider) {
        m_TOVAProvider->cancel();
        m_TOVAProvider->setDelegate({});
    }
}

// The match is exact and case-sensitive. A missing type equals none of the strings and so ends as
// unknown, as does a type not listed here.
std::uint32_t MPTOVADeviceNetworkInfo::typeOfAdapterFromString(const std::optional<std::string>& type)
{
    if (type == "EthernetAdapter")
        return MPNetworkTypeWired;
    if (type == "WifiAdapter")
        return MPNetworkTypeWireless;
    if (type == "AccessPointAdapter")
        return MPNetworkTypeWirelessDirect;
    return MPNetworkTypeUnknown;
}

// A missing or unlisted name counts as no encryption, and processTOVAIOProfile then looks for no
// key.
std::int32_t MPTOVADeviceNetworkInfo::typeOfEncryptionFromString(const std::optional<std::string>& type)
{
    if (type == "WEP")
        return MPEncryptionTypeWEP;
    if (type == "WPA_PSK")
        return MPEncryptionTypeWPAPSK;
    if (type == "WPA2")
        return MPEncryptionTypeWPA2;
    return MPEncryptionTypeNone;
}

// Created on first use and tried again on later calls while there is none, so callers must allow
// for null.
const std::shared_ptr<MPTOVAProvider>& MPTOVADeviceNetworkInfo::TOVAProvider()
{
    if (!m_TOVAProvider && device()) {
        m_TOVAProvider = MPTOVAProvider::TOVAProviderForDevice(*device());
        // The aliasing constructor shares ownership with the whole object while pointing at its
        // delegate base.
        if (m_TOVAProvider)
            m_TOVAProvider->setDelegate(std::shared_ptr<MPTOVAProviderDelegate>(shared_from_this(), this));
    }
    return m_TOVAProvider;
}

MPDeviceNetworkInfo::NetworkInfoList MPTOVADeviceNetworkInfo::networkInfoList() const
{
    NetworkInfoList list;
    for (const auto& [name, record] : m_networkInfos)
        list.push_back(record);
    return list;
}

// Requests made here must be counted, since each answer takes one off in
// TOVAProviderDidReceiveResponse. Counting comes before scheduling so the total cannot touch zero
// while a request is being handed over.
void MPTOVADeviceNetworkInfo::schedule(const platform::ClassObject& cls, std::optional<std::string> url)
{
    auto request = url ? MPTOVARequest::requestToRetrieveObjectOfClass(cls, MPTOVAPathOfURL(*url))
                       : MPTOVARequest::requestToRetrieveObjectOfClass(cls);
    ++m_requests;
    if (const auto& provider = TOVAProvider())
        provider->scheduleRequest(request);
}

// Prefers the path the manifest lists for the class; without a manifest or an entry the request
// names the class alone.
void MPTOVADeviceNetworkInfo::scheduleListed(const platform::ClassObject& cls)
{
    schedule(cls, m_ioManifest ? m_ioManifest->locatedPathForObjectOfClass(cls) : std::nullopt);
}

// Ignored during a retrieval, so that one retrieval does not mix two manifests. Null never clears
// a manifest already held.
void MPTOVADeviceNetworkInfo::setIOManagementManifest(std::shared_ptr<MPTOVAIOManamegentManifest> manifest)
{
    if (!m_loading && manifest)
        m_ioManifest = std::move(manifest);
}

// The name only decides whether to start: one retrieval fetches everything, and its end is
// reported for every supported name. A call made while one is running is therefore dropped, and
// the caller hears from the running one.
void MPTOVADeviceNetworkInfo::scheduleRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    auto supported = supportedAttributeNames();
    if (!name || !supported || !supported->count(*name) || m_loading)
        return;
    if (!TOVAProvider()) {
        postDidFailWithError(std::nullopt, name);
        return;
    }
    // The timer holds the object weakly so that a pending time-out does not keep it alive.
    // Registering it under this lets cancelPerforms remove it from every place that ends a
    // retrieval.
    std::weak_ptr<platform::Object> weak = weak_from_this();
    platform::RunLoop::current()->performAfterDelay(kRetrievalTimeout, this, [weak] {
        if (auto self = std::static_pointer_cast<MPTOVADeviceNetworkInfo>(weak.lock()))
            self->timeoutDidExpire();
    });
    m_finishedAllRequests = false;
    m_loading = true;
    m_requests = 0;
    // Lets one tree through per retrieval; a tree delivered at another time is ignored.
    m_awaitingDiscoveryTree = true;
    // The tree itself: a request without a response class.
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass());
    // The tree request bypasses schedule, so it is counted by hand.
    // TOVAProviderDidObtainDiscoveryTree takes it off again.
    m_requests = 1;
    m_TOVAProvider->scheduleRequest(request);
}

// All attributes share one retrieval, so cancelling one supported name cancels them all.
void MPTOVADeviceNetworkInfo::cancelRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    auto supported = supportedAttributeNames();
    if (name && supported && supported->count(*name))
        cancelRetrievingAllAttributes();
}

// Ends the retrieval without posting success or failure. The flags drop before the provider is
// cancelled, so callbacks from that cancel are ignored; records gathered so far stay.
void MPTOVADeviceNetworkInfo::cancelRetrievingAllAttributes()
{
    platform::RunLoop::current()->cancelPerforms(this);
    m_loading = false;
    m_awaitingDiscoveryTree = false;
    m_finishedAllRequests = true;
    if (m_TOVAProvider)
        m_TOVAProvider->cancel();
}

void MPTOVADeviceNetworkInfo::timeoutDidExpire()
{
    if (m_TOVAProvider)
        m_TOVAProvider->cancel();
    m_loading = false;
    m_awaitingDiscoveryTree = false;
    // An observer told of the failure may release the last outside reference, so the object holds
    // itself until the loop is done.
    auto keep = shared_from_this();
    if (auto supported = supportedAttributeNames())
        for (const auto& name : *supported)
            postDidFailWithError(std::nullopt, name);
}

// One failed request ends the whole retrieval, even if others would have succeeded; their answers
// then find m_loading false.
void MPTOVADeviceNetworkInfo::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>&)
{
    if (!m_loading)
        return; // a late answer of an ended retrieval: reported already
    m_loading = false;
    m_awaitingDiscoveryTree = false;
    // Without this the timer would report the same retrieval as failed a second time.
    platform::RunLoop::current()->cancelPerforms(this);
    auto keep = shared_from_this();
    if (auto supported = supportedAttributeNames())
        for (const auto& name : *supported)
            postDidFailWithError(error, name);
}

bool MPTOVADeviceNetworkInfo::treeHasIOConfigDyn() const
{
    return m_discoveryTree && m_discoveryTree->treeForResourceType(tova_device_network_info_detail::kIoConfigDynTree);
}

void MPTOVADeviceNetworkInfo::TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider*, const std::shared_ptr<MPTOVADiscoveryTree>& tree)
{
    if (!m_awaitingDiscoveryTree)
        return;
    m_awaitingDiscoveryTree = false;
    --m_requests;
    m_discoveryTree = tree;
    // As with a tree that offers neither route, nothing is scheduled and the time-out ends the
    // retrieval.
    if (!tree)
        return;
    if (tree->interfaceForResourceType(std::string_view(tova_device_network_info_detail::kIoMgmtInterface))) {
        // A later retrieval reuses the capabilities and manifest an earlier
        // one decoded, as it already does the application-service-name
        // capability: they describe the printer's resources, which do not
        // change while the holder lives, and the processor would only
        // answer them from its cache and decode them again.
        if (!m_ioMgmtCap) {
            // The capabilities come before the manifest because processTOVAIOProfile needs them to
            // pair the SSID and the key with their rules. The manifest is asked for when they
            // arrive, unless one was handed over.
            scheduleListed(MPTOVAIoMgmtCap::staticClass());
        } else if (!m_ioManifest) {
            // There is no manifest to look a path up in, so this goes by class alone.
            schedule(MPTOVAIOManamegentManifest::staticClass());
        } else {
            auto keep = shared_from_this();
            didObtainIOManagementManifest();
            // The usual check for zero sits in TOVAProviderDidReceiveResponse, which is not
            // running here. A kept manifest with no adapters and no configuration, together with a
            // kept name capability, schedules nothing: the count went from 1 to 0 with the tree
            // and stays there.
            if (m_requests == 0 && m_loading)
                TOVAResponsePostProcessing(); // nothing left to ask
        }
    } else if (treeHasIOConfigDyn())
        schedule(MPTOVAIOConfigCap::staticClass());
    // Otherwise nothing more is asked: the retrieval ends by its time-out.
}

void MPTOVADeviceNetworkInfo::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>& request)
{
    using tova_device_network_info_detail::isClass;
    if (!m_loading || !request)
        return;
    // Post-processing notifies observers, which may let go of the object while this method is
    // still running.
    auto keep = shared_from_this();
    // Taken off before the branches add their follow-ups. With one request open, an adapters
    // answer brings the count to 0, then a protocols and a profile request raise it to 2, so the
    // check at the end does not finish too early.
    --m_requests;
    auto object = response ? response->object() : nullptr;
    if (isClass(*request, MPTOVAIOManamegentManifest::staticClass())) {
        m_ioManifest = std::dynamic_pointer_cast<MPTOVAIOManamegentManifest>(object);
        didObtainIOManagementManifest();
    } else if (isClass(*request, MPTOVANetAppsCap::staticClass())) {
        auto cap = std::dynamic_pointer_cast<MPTOVANetAppsCap>(object);
        // The first name capability is kept. The value is requested only after it, because the two
        // are joined in one MPStringValue.
        if (!m_appServiceNameCap && cap && cap->appServiceName()) {
            m_appServiceNameCap = cap->appServiceName();
            schedule(MPTOVANetAppsDyn::staticClass());
        }
    } else if (isClass(*request, MPTOVANetAppsDyn::staticClass())) {
        auto dyn = std::dynamic_pointer_cast<MPTOVANetAppsDyn>(object);
        auto name = dyn ? std::as_const(*dyn).DNSSDConfig() : nullptr;
        m_appServiceNameValue = MPStringValue::initWithValue(name ? name->applicationServiceName() : std::nullopt, m_appServiceNameCap);
    } else if (isClass(*request, MPTOVAIoMgmtCap::staticClass())) {
        m_ioMgmtCap = std::dynamic_pointer_cast<MPTOVAIoMgmtCap>(object);
        if (m_ioManifest)
            didObtainIOManagementManifest(); // handed over or kept
        else
            schedule(MPTOVAIOManamegentManifest::staticClass());
    } else if (isClass(*request, MPTOVAIOConfigCap::staticClass())) {
        // Unlike the branch for MPTOVANetAppsCap, this replaces the kept capability, with null if
        // the answer has none, and asks for the values in either case.
        auto cap = std::dynamic_pointer_cast<MPTOVAIOConfigCap>(object);
        m_appServiceNameCap = cap ? cap->appServiceName() : nullptr;
        schedule(MPTOVAIOConfigDyn::staticClass());
    } else if (isClass(*request, MPTOVAIOConfigDyn::staticClass())) {
        if (auto config = std::dynamic_pointer_cast<MPTOVAIOConfigDyn>(object))
            processTOVAIOConfigDyn(*config);
    } else if (isClass(*request, MPTOVAIOAdapters::staticClass())) {
        if (auto adapters = std::dynamic_pointer_cast<MPTOVAIOAdapters>(object))
            processTOVAIOAdapters(*adapters);
    } else if (isClass(*request, MPTOVAIOConfig::staticClass())) {
        auto config = std::dynamic_pointer_cast<MPTOVAIOConfig>(object);
        // The host name belongs to the printer and not to one adapter, so all records get it; an
        // answer without one clears it.
        auto hostName = config && config->deviceConfig() ? config->deviceConfig()->hostname() : std::nullopt;
        for (auto& [name, record] : m_networkInfos)
            record->setHostName(hostName);
    } else if (isClass(*request, MPTOVAIOProtocols::staticClass())) {
        // The answer does not say which adapter it describes, so the adapter is worked out from
        // the path that was requested. The profile branch does the same.
        if (auto protocols = std::dynamic_pointer_cast<MPTOVAIOProtocols>(object))
            processTOVAIOProtocols(*protocols, adapterNameForRequestPath(request->resourcePath()));
    } else if (isClass(*request, MPTOVAIOProfile::staticClass())) {
        if (auto profile = std::dynamic_pointer_cast<MPTOVAIOProfile>(object))
            processTOVAIOProfile(*profile, adapterNameForRequestPath(request->resourcePath()));
    }
    if (m_requests == 0 && m_loading)
        TOVAResponsePostProcessing();
}

// Reached with a fresh manifest, with a held one once the capabilities arrive, or with both kept
// from before. The fresh one can be null if decoding gave another type; then only the name
// capability is asked for.
void MPTOVADeviceNetworkInfo::didObtainIOManagementManifest()
{
    processTOVAIOManagementManifest();
    // The capability's answer is used only while no name capability is
    // kept (see TOVAProviderDidReceiveResponse).
    if (!m_appServiceNameCap)
        schedule(MPTOVANetAppsCap::staticClass());
}

std::shared_ptr<MPNetworkInfo> MPTOVADeviceNetworkInfo::recordNamed(const std::optional<std::string>& name) const
{
    if (!name)
        return nullptr;
    auto it = m_networkInfos.find(*name);
    return it == m_networkInfos.end() ? nullptr : it->second;
}

// Finds the manifest adapter whose path begins the request path: a request for /io/wlan0/protocols
// under an adapter at /io/wlan0 gives wlan0. That is the key processTOVAIOManagementManifest
// stored the record under. Nothing is returned without a path, a manifest or a match.
std::optional<std::string> MPTOVADeviceNetworkInfo::adapterNameForRequestPath(const std::optional<std::string>& path) const
{
    if (!path || !m_ioManifest)
        return std::nullopt;
    const std::string_view requestPath = MPTOVAPathViewOfURL(*path);
    for (const auto& [url, node] : m_ioManifest->adapterURLs()) {
        if (requestPath.starts_with(MPTOVAPathViewOfURL(url)))
            return MPTOVALastPathComponent(url);
    }
    return std::nullopt;
}

void MPTOVADeviceNetworkInfo::processTOVAIOManagementManifest()
{
    if (!m_ioManifest)
        return;
    const auto& adapters = m_ioManifest->adapterURLs();
    for (const auto& [url, node] : adapters) {
        // A new record replaces any earlier one of the same name, so a repeated retrieval does not
        // carry old addresses over into the checks that fill only empty fields.
        auto record = std::make_shared<MPNetworkInfo>();
        record->setNetworkType(typeOfAdapterFromString(node->resourceType()));
        record->setName(MPTOVALastPathComponent(url));
        m_networkInfos[*record->name()] = record;
    }
    if (!adapters.empty())
        scheduleListed(MPTOVAIOAdapters::staticClass());
    // The host name comes from the IO configuration if the manifest lists it, otherwise from the
    // dynamic configuration, whose capability is fetched first.
    if (m_ioManifest->isIOConfig())
        scheduleListed(MPTOVAIOConfig::staticClass());
    else if (treeHasIOConfigDyn())
        schedule(MPTOVAIOConfigCap::staticClass());
}

void MPTOVADeviceNetworkInfo::processTOVAIOAdapters(const MPTOVAIOAdapters& adapters)
{
    for (const auto& adapter : adapters.adapters()) {
        const auto& node = adapter->resourceNode();
        const auto nodeType = node ? node->resourceType() : std::nullopt;
        // USB adapters are not network connections and get no record from this answer.
        if (nodeType == "USBAdapter")
            continue;
        const auto& config = adapter->hardwareConfig();
        std::optional<std::string> name;
        bool requestedProtocols = false;
        if (auto url = node ? node->resourceURL() : std::nullopt) {
            // The last path component is the same key the manifest step used, so the lookup below
            // finds that record. The name in the hardware configuration serves only adapters
            // without a URL.
            name = MPTOVALastPathComponent(*url);
            if (m_ioManifest) {
                if (auto protocols = m_ioManifest->protocolsURLForAdapterURL(url)) {
                    schedule(MPTOVAIOProtocols::staticClass(), protocols);
                    // Remembered for the wired fallback at the end of the loop: protocols will
                    // deliver the addresses, so the dynamic configuration need not be asked here.
                    requestedProtocols = true;
                }
                if (auto profile = m_ioManifest->activeProfileURLForAdapterURL(url))
                    schedule(MPTOVAIOProfile::staticClass(), profile);
            }
        } else if (config) {
            name = config->name();
        }
        auto record = recordNamed(name);
        const auto portType = config ? config->deviceConnectivityPortType() : std::nullopt;
        // An adapter the manifest did not list gets a record only if it has a name and something
        // to tell its type from. This also guarantees that portType is set where it is
        // dereferenced below.
        if (!record && name && (portType || nodeType)) {
            record = std::make_shared<MPNetworkInfo>();
            record->setName(name);
            if (nodeType) {
                record->setNetworkType(typeOfAdapterFromString(nodeType));
            } else {
                const std::string port = tova_device_network_info_detail::asciiLowercased(*portType);
                // Wireless is matched by prefix and wired by the whole word: "WifiEmbedded" is
                // lowercased and counts as wireless, while "ethernet2" stays unknown.
                record->setNetworkType(port.rfind("wifi", 0) == 0 ? MPNetworkTypeWireless
                        : port == "ethernet"                     ? MPNetworkTypeWired
                                                                 : MPNetworkTypeUnknown);
            }
            m_networkInfos[*name] = record;
        }
        if (!record)
            continue;
        const auto power = config && config->power() ? std::optional<std::string>(tova_device_network_info_detail::asciiLowercased(*config->power()))
                                                     : std::nullopt;
        const bool isConnected = config && config->connected().value_or(false);
        // An access point counts as connected once its power is on, even if the printer does not
        // report a connection. Other types need the reported flag, and a missing flag means not
        // connected.
        if (record->networkType() == MPNetworkTypeWirelessDirect)
            record->setConnected(isConnected || power == "on");
        else
            record->setConnected(isConnected);
        record->setPowerOn(power == "on");
        record->setHardwareAddress(config ? config->macAddress() : std::nullopt);
        // Negative strengths are raised to 0 before the cast, since -1 would otherwise turn into
        // 4294967295 as an unsigned value.
        if ((record->networkType() == MPNetworkTypeWireless || record->networkType() == MPNetworkTypeWirelessDirect) && config
            && config->wifiNetwork() && config->wifiNetwork()->signalInfo() && config->wifiNetwork()->signalInfo()->signalStrength())
            record->setSignalStrength(static_cast<std::uint32_t>(std::max<std::int64_t>(0, *config->wifiNetwork()->signalInfo()->signalStrength())));
        if (!requestedProtocols && record->networkType() == MPNetworkTypeWired && treeHasIOConfigDyn())
            schedule(MPTOVAIOConfigDyn::staticClass());
    }
}

void MPTOVADeviceNetworkInfo::processTOVAIOProtocols(const MPTOVAIOProtocols& protocols, const std::optional<std::string>& adapterName)
{
    for (const auto& protocol : protocols.protocols()) {
        // Entries for other or unstated IP versions are skipped.
        if (protocol->IPVersionSupport() != "ipv4" && protocol->IPVersionSupport() != "ipv6")
            continue;
        auto record = recordNamed(adapterName);
        if (!record)
            continue;
        const auto& addresses = protocol->addresses();
        // When several addresses are listed the last one is used, for IPv4 and IPv6 alike.
        // Link-local IPv6 addresses are left out because they work only on the local link.
        if (addresses && addresses->IPv4Addresses() && !addresses->IPv4Addresses()->addresses().empty())
            if (auto address = addresses->IPv4Addresses()->addresses().back()->address())
                record->setIPAddress(address);
        if (addresses && addresses->IPv6Addresses())
            if (auto global = addresses->IPv6Addresses()->notLinkLocalAddresses())
                if (auto address = global->back()->address())
                    record->setIPv6Address(address);
        // A wired record still lacking an IP or hardware address is completed from the dynamic
        // configuration, which fills only fields that are empty.
        if (record->networkType() == MPNetworkTypeWired && (!record->IPAddress() || !record->hardwareAddress()) && treeHasIOConfigDyn())
            schedule(MPTOVAIOConfigDyn::staticClass());
    }
}

// Stores the SSID and key twice: as a value joined with its capability, and as readable text. An
// adapter without a record is skipped, so the record must exist before its profile arrives.
void MPTOVADeviceNetworkInfo::processTOVAIOProfile(const MPTOVAIOProfile& profile, const std::optional<std::string>& adapterName)
{
    auto record = recordNamed(adapterName);
    if (!record)
        return;
    auto wireless = profile.adapterProfile() ? profile.adapterProfile()->wirelessProfile() : nullptr;
    std::optional<std::string> rawSSID = wireless ? wireless->SSID() : std::nullopt;

    std::optional<std::string> readable;
    // A virtual printer shows a fixed localised name, whatever SSID it reports.
    if (device() && device()->isVirtual())
        readable = platform::localized("cMyVirtualNetwork");
    else if (rawSSID)
        readable = MPTOVANetworkText::displayTextFromHexadecimal(*rawSSID);
    // Compared in lower case after decoding, so any capitalisation of the word is replaced by the
    // localised text.
    if (readable && tova_device_network_info_detail::asciiLowercased(*readable) == "unconfigured")
        readable = platform::localized("cUnconfigured");
    record->setHumanReadableSSID(readable);

    std::shared_ptr<IMPStringCapability> ssidCap;
    // Wired adapters have no SSID capability. Wireless direct has its own, separate from that of
    // ordinary Wi-Fi.
    if (record->networkType() != MPNetworkTypeWired && m_ioMgmtCap)
        ssidCap = record->networkType() == MPNetworkTypeWirelessDirect ? m_ioMgmtCap->directSSIDCap() : m_ioMgmtCap->wifiSSIDCap();
    // The stripping applies only when the capability declares hexadecimal data, and it comes after
    // the readable name was made from the unstripped text.
    if (ssidCap && ssidCap->type() == MPCapabilityTypeHexBinary && rawSSID)
        rawSSID = NSString_MPExtension::hexdecimalStringByStripHexdecimalString(*rawSSID);
    record->setSSID(MPStringValue::initWithValue(rawSSID, ssidCap));

    const std::int32_t encryption = typeOfEncryptionFromString(wireless ? wireless->encryptionType() : std::nullopt);
    record->setEncryptionType(encryption);
    const auto& keyInfo = wireless ? wireless->keyInfo() : nullptr;
    std::optional<std::string> key;
    std::shared_ptr<IMPStringCapability> keyCap;
    // The encryption type decides where the key is read from and which capability goes with it.
    // With no encryption both stay null, and the record's pass phrase is cleared below.
    if (encryption == MPEncryptionTypeWPAPSK || encryption == MPEncryptionTypeWPA2) {
        key = keyInfo && keyInfo->wpaPassPhraseInfo() ? keyInfo->wpaPassPhraseInfo()->passPhrase() : std::nullopt;
        keyCap = m_ioMgmtCap ? m_ioMgmtCap->wpaPassPhraseCap() : nullptr;
    } else if (encryption == MPEncryptionTypeWEP) {
        key = keyInfo && keyInfo->ioWepKeys() && keyInfo->ioWepKeys()->ioWepKey() ? keyInfo->ioWepKeys()->ioWepKey()->wepKey() : std::nullopt;
        keyCap = m_ioMgmtCap ? m_ioMgmtCap->wepKeyCap() : nullptr;
    }
    // A known capability is enough to build the value even when the printer returned no key.
    if (key || keyCap) {
        auto passPhrase = MPStringValue::initWithValue(key, keyCap);
        record->setPassPhrase(passPhrase);
        record->setHumanReadablePassPhrase(passPhrase && passPhrase->value()
                ? std::optional<std::string>(MPTOVANetworkText::displayTextFromHexadecimal(*passPhrase->value()))
                : std::nullopt);
    } else {
        record->setPassPhrase(nullptr);
        record->setHumanReadablePassPhrase(std::nullopt);
    }
}

void MPTOVADeviceNetworkInfo::processTOVAIOConfigDyn(const MPTOVAIOConfigDyn& config)
{
    for (const auto& adaptor : config.adaptorConfigs()) {
        if (adaptor->deviceConnectivityPortType() != "ethernet")
            continue;
        const auto& network = adaptor->networkAdaptorConfig();
        const auto hostName = network ? network->currentHostName() : std::nullopt;
        std::shared_ptr<MPNetworkInfo> wired;
        // One pass does two jobs: it gives every record the host name and finds the wired record
        // to complete.
        for (auto& [name, record] : m_networkInfos) {
            record->setHostName(hostName);
            if (record->networkType() == MPNetworkTypeWired)
                wired = record;
        }
        // On the route without a manifest nothing may have created a wired record yet. The port
        // type was checked above, so the new record is named "ethernet".
        if (!wired) {
            wired = std::make_shared<MPNetworkInfo>();
            wired->setName(adaptor->deviceConnectivityPortType());
            wired->setNetworkType(MPNetworkTypeWired);
            wired->setHostName(hostName);
            m_networkInfos[*wired->name()] = wired;
        }
        // Values already found through adapters and protocols take precedence; the dynamic
        // configuration only fills what is empty.
        if (!wired->hardwareAddress() && network)
            wired->setHardwareAddress(network->hardwareAddress());
        if (!wired->IPAddress() && network)
            for (const auto& version : network->IPVersionConfigs())
                if (version->IPVersionSupport() == "ipv4" && version->IPConfig())
                    wired->setIPAddress(version->IPConfig()->IPAddress());
        if (adaptor->appConfigs()) {
            for (const auto& app : *adaptor->appConfigs()) {
                if (app->supportName() == "Bonjour") {
                    // Joined with the capability held at this moment, which is why the
                    // configuration route asks for the capability before the values.
                    m_appServiceNameValue = MPStringValue::initWithValue(app->appServiceName(), m_appServiceNameCap);
                    break;
                }
            }
        }
    }
}

void MPTOVADeviceNetworkInfo::TOVAResponsePostProcessing()
{
    // A lone record is taken as the connection in use, whatever it reported. This must come first,
    // as the last loop overwrites the IP address of unconnected records.
    if (m_networkInfos.size() == 1 && !m_networkInfos.begin()->second->isConnected())
        m_networkInfos.begin()->second->setConnected(true);
    std::shared_ptr<MPNetworkInfo> wired, wireless, direct;
    for (auto& [name, record] : m_networkInfos) {
        switch (record->networkType()) {
        case MPNetworkTypeWired:
            record->setBonjourName(m_appServiceNameValue);
            wired = record;
            break;
        case MPNetworkTypeWireless:
            // Wired and wireless share the one service name; wireless direct is given none.
            record->setBonjourName(m_appServiceNameValue);
            wireless = record;
            break;
        case MPNetworkTypeWirelessDirect:
            direct = record;
            break;
        default:
            break;
        }
    }
    // A wireless record without an address borrows the wired one. It keeps it only if it is
    // connected, since the loop below replaces it otherwise.
    if (wired && wired->IPAddress() && wireless && (!wireless->IPAddress() || wireless->IPAddress()->empty()))
        wireless->setIPAddress(wired->IPAddress());
    // A connected access point should not show zero strength: it takes the wireless value if that
    // is not zero, say 3, and otherwise 5.
    if (direct && direct->isConnected() && direct->signalStrength() == 0)
        direct->setSignalStrength(wireless && wireless->signalStrength() != 0 ? wireless->signalStrength() : 5);
    std::optional<std::string> notApplicable;
    for (auto& [name, record] : m_networkInfos) {
        if (record->isConnected())
            continue;
        // The text is looked up at the first unconnected record and reused, so a fully connected
        // printer needs no lookup.
        if (!notApplicable)
            notApplicable = platform::localized("cNotApplicable");
        record->setIPAddress(notApplicable);
    }
    // The timer is removed and the flags are set before anyone is notified. An observer may then
    // start a new retrieval from its callback without being refused or losing the new timer.
    platform::RunLoop::current()->cancelPerforms(this);
    m_finishedAllRequests = true;
    m_loading = false;
    if (auto supported = supportedAttributeNames())
        for (const auto& name : *supported)
            postDidRetrieveAttributeWithName(name);
}
