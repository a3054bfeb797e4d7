/*
 * Answers three attributes of a device from one configuration request. A retrieval makes the
 * provider on first need, marks the read as under way and sends the request; the provider's
 * callback stores the values and reports every supported name, or first tries the deprecated
 * resource after a failure. m_loading joins these steps: while it is set further retrievals send
 * nothing, so each path that ends a read must clear it.
 */
#include "cloudprint/tova/MPTOVAWendraDeviceInfo.h"

#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAWendraConfigDyn.h"

PLATFORM_DEFINE_CLASS(MPTOVAWendraDeviceInfo);

namespace tova_wendra_device_info_detail {

constexpr const char* kDeviceID = "deviceID";
constexpr const char* kEmailActivated = "isEmailActivated";
constexpr const char* kBeaconState = "beaconState";

// The constant exists for its initialiser, which registers the factory while the program loads,
// before any caller can ask for a holder.
const bool kRegistered = MPWendraDeviceInfo::registerRealisation(
    [](const std::shared_ptr<MPDevice>& device) -> std::shared_ptr<MPWendraDeviceInfo> {
        return MPTOVAWendraDeviceInfo::create(device);
    });

platform::Value optionalText(const std::optional<std::string>& text)
{
    return text ? platform::Value(*text) : platform::Value();
}

} // namespace tova_wendra_device_info_detail

std::shared_ptr<MPTOVAWendraDeviceInfo> MPTOVAWendraDeviceInfo::create(const std::shared_ptr<MPDevice>& device)
{
    // Set up after construction because shared_from_this, which TOVAProvider uses, works only once
    // a shared_ptr owns the object.
    auto info = std::make_shared<MPTOVAWendraDeviceInfo>();
    if (!info->initWithDevice(device))
        return nullptr;
    info->bind();
    return info;
}

MPTOVAWendraDeviceInfo::~MPTOVAWendraDeviceInfo()
{
    dropProvider();
    m_deviceID.reset();
}

const MPInfo::AttributeNames& MPTOVAWendraDeviceInfo::internalSupportedAttributeNames()
{
    namespace detail = tova_wendra_device_info_detail;
    static const AttributeNames names { detail::kDeviceID, detail::kEmailActivated, detail::kBeaconState };
    return names;
}

std::optional<MPInfo::AttributeNames> MPTOVAWendraDeviceInfo::supportedAttributeNames() const
{
    AttributeNames names = internalSupportedAttributeNames();
    // The base's names are merged into a copy, so the shared static set stays as it is.
    if (auto base = MPWendraDeviceInfo::supportedAttributeNames())
        names.insert(base->begin(), base->end());
    return names;
}

platform::Value MPTOVAWendraDeviceInfo::attributeWithName(const std::optional<std::string>& name) const
{
    namespace detail = tova_wendra_device_info_detail;
    if (name == detail::kDeviceID)
        return detail::optionalText(m_deviceID);
    // Always a value, even when false, so after a successful read this name is reported as
    // retrieved. The two texts are null until known and are then reported as unavailable.
    if (name == detail::kEmailActivated)
        return platform::Value(m_emailActivated);
    if (name == detail::kBeaconState)
        return detail::optionalText(m_beaconState);
    return MPWendraDeviceInfo::attributeWithName(name);
}

const std::shared_ptr<MPTOVAProvider>& MPTOVAWendraDeviceInfo::TOVAProvider()
{
    if (!m_provider && device() && !device()->IPAddresses().empty()) {
        m_provider = MPTOVAProvider::TOVAProviderForDevice(*device());
        if (m_provider)
            m_provider->setDelegate(std::static_pointer_cast<MPTOVAWendraDeviceInfo>(shared_from_this()));
    }
    return m_provider;
}

const std::shared_ptr<MPTOVARequest>& MPTOVAWendraDeviceInfo::WendraCapabilitiesRequest()
{
    if (!m_capabilitiesRequest)
        m_capabilitiesRequest = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAWendraConfigDyn::staticClass());
    return m_capabilitiesRequest;
}

const std::shared_ptr<MPTOVARequest>& MPTOVAWendraDeviceInfo::WendraCapabilitiesDeprecatedRequest()
{
    if (!m_deprecatedCapabilitiesRequest)
        m_deprecatedCapabilitiesRequest = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAWendraDeprecatedConfigDyn::staticClass());
    return m_deprecatedCapabilitiesRequest;
}

void MPTOVAWendraDeviceInfo::scheduleRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    // Names of the print interface, unknown names and a device without an
    // address are answered by the base at once.
    if (!name || !internalSupportedAttributeNames().contains(*name) || !TOVAProvider()) {
        MPWendraDeviceInfo::scheduleRetrievingAttributeWithName(name);
        return;
    }
    if (m_loading)
        return;
    // Fills in what the print interface already knows, so attributeWithName can answer while the
    // request is under way.
    if (!m_emailActivated || !m_deviceID) {
        if (const auto& interface = deviczAdadeInterface()) {
            m_deviceID = interface->WendraerID();
            m_emailActivated = interface->isWendraAvailable();
        }
    }
    // Set before sending, so that an answer arriving during the call is not overwritten
    // afterwards.
    m_loading = true;
    m_provider->scheduleRequest(WendraCapabilitiesRequest());
}

void MPTOVAWendraDeviceInfo::cancelRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    // The names share one request, so cancelling one of them ends the read for all.
    MPWendraDeviceInfo::cancelRetrievingAttributeWithName(name);
    if (m_provider)
        m_provider->cancel();
    m_loading = false;
}

void MPTOVAWendraDeviceInfo::cancelRetrievingAllAttributes()
{
    MPWendraDeviceInfo::cancelRetrievingAllAttributes();
    if (m_provider)
        m_provider->cancel();
    m_loading = false;
}

void MPTOVAWendraDeviceInfo::resetCachedData()
{
    MPWendraDeviceInfo::resetCachedData();
    m_deviceID.reset();
    m_emailActivated = false;
}

void MPTOVAWendraDeviceInfo::dropProvider()
{
    if (!m_provider)
        return;
    m_provider->cancel();
    // Others may still hold the provider; without a delegate it can no longer call back here.
    m_provider->setDelegate({});
    m_provider.reset();
}

void MPTOVAWendraDeviceInfo::deviceStateDidChange(MPDevice& changed)
{
    MPWendraDeviceInfo::deviceStateDidChange(changed);
    if (!changed.IPAddresses().empty())
        return;
    // The printer left the network: its provider points nowhere.
    dropProvider();
    if (!m_loading)
        return;
    // Cleared before posting, so a listener sees no read under way. Only this class's own names
    // are failed, since only they waited for the provider.
    m_loading = false;
    for (const auto& name : internalSupportedAttributeNames())
        postDidFailWithError(attributeUnavailableError(), name);
}

void MPTOVAWendraDeviceInfo::reportEveryAttribute(const std::optional<platform::Error>& failure)
{
    // The override above always returns a set, so it can be dereferenced directly.
    const auto names = supportedAttributeNames();
    for (const auto& name : *names) {
        if (failure)
            postDidFailWithError(failure, name);
        else if (!attributeWithName(name).isNull())
            postDidRetrieveAttributeWithName(name);
        else
            postDidFailWithError(attributeUnavailableError(), name);
    }
}

void MPTOVAWendraDeviceInfo::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    // Cleared before the reports, since a listener that asks again from its callback would
    // otherwise be ignored.
    m_loading = false;
    // A missing object or one of another class leaves the earlier values, and the reports then go
    // by those.
    if (auto config = std::dynamic_pointer_cast<MPTOVAWendraConfigDyn>(response ? response->object() : nullptr)) {
        m_deviceID = config->printerID();
        m_beaconState = config->beaconState();
        m_emailActivated = config->registrationState() == MPTOVAWendraRegistrationStateRegistered;
    }
    reportEveryAttribute(std::nullopt);
}

void MPTOVAWendraDeviceInfo::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>& request)
{
    // Only a failure of the current resource leads to the deprecated one. When that fails too, its
    // class differs and the error is reported, so there is no loop. m_loading stays set in
    // between.
    if (request && request->responseObjectClass() == &MPTOVAWendraConfigDyn::staticClass() && m_provider) {
        m_provider->scheduleRequest(WendraCapabilitiesDeprecatedRequest());
        return;
    }
    m_loading = false;
    reportEveryAttribute(error);
}
