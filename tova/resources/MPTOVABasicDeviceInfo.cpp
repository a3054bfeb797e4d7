/*
 * Fills a device's basic attributes from two data-model objects, the product's configuration and
 * its capabilities, and writes language and region back. A read looks up which object holds the
 * attribute, and all names waiting for the same object share one request. When the answer comes,
 * the attributes are set first and the waiting names are notified after that. A write changes the
 * configuration last read, so a read must come before it; it resolves the object's path if needed,
 * sends a PUT and then reads the written attributes again. Losing the device's addresses drops the
 * provider and clears the attributes.
 */
#include "tova/resources/MPTOVABasicDeviceInfo.h"

#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAProductConfigCap.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"

PLATFORM_DEFINE_CLASS(MPTOVABasicDeviceInfo);

namespace tova_basic_device_info_detail {

// Applies to attribute reads only; the path and PUT requests are sent without setting a timeout.
constexpr double kAttributeRequestTimeout = 30;
// These texts must equal the runtime class names. They are used to find the class for a request,
// and later to match the class name of the answer with the names that wait for it.
constexpr const char* kConfigDynClass = "MPTOVAProductConfigDyn";
constexpr const char* kConfigCapClass = "MPTOVAProductConfigCap";

// The constant exists for its side effect: initialising it registers this class with
// MPBasicDeviceInfo, which can then create it without naming it.
const bool kRegistered = MPBasicDeviceInfo::registerRealisation(
    [](const std::shared_ptr<MPDevice>& device) -> std::shared_ptr<MPBasicDeviceInfo> {
        return MPTOVABasicDeviceInfo::create(device);
    });

template <class Info>
std::vector<std::shared_ptr<Info>> localesForCodes(const std::vector<std::string>& codes)
{
    std::vector<std::shared_ptr<Info>> locales;
    // A code that gives no locale is left out, so the result can be shorter than the list of
    // codes.
    for (const auto& code : codes)
        if (auto locale = Info::initWithDeviceLocaleRep(code))
            locales.push_back(std::move(locale));
    return locales;
}

} // namespace tova_basic_device_info_detail

std::shared_ptr<MPTOVABasicDeviceInfo> MPTOVABasicDeviceInfo::create(const std::shared_ptr<MPDevice>& device)
{
    auto holder = std::make_shared<MPTOVABasicDeviceInfo>();
    // The holder becomes a delegate of the device only after it has been initialised, so a failed
    // one is never registered.
    if (!holder->initWithDevice(device))
        return nullptr;
    device->addDelegate(holder);
    return holder;
}

MPTOVABasicDeviceInfo::~MPTOVABasicDeviceInfo()
{
    if (device())
        device()->removeDelegate(this);
    m_scheduledAttributeNamesPerClassMap.clear();
    m_requestPerClassMap.clear();
    if (m_provider) {
        m_provider->cancel();
        m_provider->setDelegate({});
    }
}

const std::map<std::string, std::string, std::less<>>& MPTOVABasicDeviceInfo::classNamePerAttributeNameMap()
{
    namespace detail = tova_basic_device_info_detail;
    // The table decides which names are supported, which object is requested for a name and what
    // is cleared when the address is lost. A name added here also needs a branch in
    // resetAttributeValueWithName, which compares the names one by one.
    static const std::map<std::string, std::string, std::less<>> map {
        { "serialNumber", detail::kConfigDynClass },
        { "makeAndModel", detail::kConfigDynClass },
        { "name", detail::kConfigDynClass },
        { "productNumber", detail::kConfigDynClass },
        { "serviceID", detail::kConfigDynClass },
        { "fwVersion", detail::kConfigDynClass },
        { "language", detail::kConfigDynClass },
        { "region", detail::kConfigDynClass },
        { "supportedLanguages", detail::kConfigCapClass },
        { "countriesAndRegions", detail::kConfigCapClass },
    };
    return map;
}

std::optional<MPInfo::AttributeNames> MPTOVABasicDeviceInfo::supportedAttributeNames() const
{
    AttributeNames names;
    for (const auto& [name, cls] : classNamePerAttributeNameMap())
        names.insert(name);
    if (auto base = MPBasicDeviceInfo::supportedAttributeNames())
        names.insert(base->begin(), base->end());
    return names;
}

const std::shared_ptr<MPTOVAProvider>& MPTOVABasicDeviceInfo::provider()
{
    // Until there is a provider, each call tries again, so a device that gains an address later is
    // served from then on. The delegate is taken from shared_from_this(), so a shared pointer must
    // own this object.
    if (!m_provider && device()) {
        m_provider = MPTOVAProvider::TOVAProviderForDevice(*device());
        if (m_provider)
            m_provider->setDelegate(std::dynamic_pointer_cast<MPTOVAProviderDelegate>(shared_from_this()));
    }
    return m_provider;
}

// Gives nothing for a name outside the table or a class that is not registered; the caller then
// leaves the name to the base class.
std::shared_ptr<MPTOVARequest> MPTOVABasicDeviceInfo::requestPerAttributeName(const std::string& name) const
{
    auto found = classNamePerAttributeNameMap().find(name);
    if (found == classNamePerAttributeNameMap().end())
        return nullptr;
    const auto* cls = platform::ClassObject::named(found->second);
    return cls ? MPTOVARequest::requestToRetrieveObjectOfClass(*cls) : nullptr;
}

void MPTOVABasicDeviceInfo::scheduleRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    scheduleRetrievingAttributeWithName(name, false);
}

void MPTOVABasicDeviceInfo::scheduleRetrievingAttributeWithName(const std::optional<std::string>& name, bool bypassCache)
{
    auto request = name ? requestPerAttributeName(*name) : nullptr;
    if (!request || !provider()) {
        MPBasicDeviceInfo::scheduleRetrievingAttributeWithName(name);
        return;
    }
    request->setShouldBypassObjectCache(bypassCache);
    request->setTimeout(tova_basic_device_info_detail::kAttributeRequestTimeout);
    // The lookup cannot miss, because a request was made only for a name found in the table.
    const std::string& className = classNamePerAttributeNameMap().find(*name)->second;
    // One request serves all names of a class. If "serialNumber" is asked for and then "fwVersion"
    // before the answer, the second call finds the entry, adds its name and returns; the request
    // it built is dropped, along with its own cache setting.
    auto [waiting, isNew] = m_scheduledAttributeNamesPerClassMap.try_emplace(className);
    waiting->second.insert(*name);
    if (!isNew)
        return;
    // The request is recorded before it is sent, so both maps are complete by the time an answer
    // can arrive.
    m_requestPerClassMap[className] = request;
    m_provider->scheduleRequest(request);
}

void MPTOVABasicDeviceInfo::cancelRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    MPBasicDeviceInfo::cancelRetrievingAttributeWithName(name);
    if (!name)
        return;
    auto cls = classNamePerAttributeNameMap().find(*name);
    if (cls == classNamePerAttributeNameMap().end())
        return;
    auto waiting = m_scheduledAttributeNamesPerClassMap.find(cls->second);
    if (waiting == m_scheduledAttributeNamesPerClassMap.end())
        return;
    // The shared request lives as long as one name still needs it. With "serialNumber" and
    // "fwVersion" waiting, cancelling the first only removes its name, and cancelling the second
    // also cancels the request.
    waiting->second.erase(*name);
    if (!waiting->second.empty())
        return;
    // The empty entry has to go: if it stayed, the next read of this class would take it for a
    // request under way and send nothing.
    m_scheduledAttributeNamesPerClassMap.erase(waiting);
    if (auto request = m_requestPerClassMap.find(cls->second); request != m_requestPerClassMap.end()) {
        if (m_provider)
            m_provider->cancelRequest(request->second);
        m_requestPerClassMap.erase(request);
    }
}

void MPTOVABasicDeviceInfo::cancelRetrievingAllAttributes()
{
    MPBasicDeviceInfo::cancelRetrievingAllAttributes();
    // With the maps emptied first, a failure reported for a cancelled read finds no waiting names
    // and notifies nobody.
    m_scheduledAttributeNamesPerClassMap.clear();
    m_requestPerClassMap.clear();
    if (m_provider)
        m_provider->cancel();
}

bool MPTOVABasicDeviceInfo::isLoading() const
{
    // Only attribute reads count as loading; resolving the path or writing settings does not.
    for (const auto& [cls, names] : m_scheduledAttributeNamesPerClassMap)
        if (!names.empty())
            return true;
    return false;
}

bool MPTOVABasicDeviceInfo::isAttributeSelective(const std::string& name) const
{
    // Nothing can be selected until the capabilities have been read. After that the language
    // always can, and the region only if the printer declares it writable.
    if (!m_productConfigCap)
        return false;
    if (name == "language")
        return true;
    if (name == "region")
        return m_productConfigCap->isRegionWritable();
    return false;
}

platform::Status MPTOVABasicDeviceInfo::putProductSettings(const platform::Value& settings)
{
    // The PUT sends the configuration object that was read earlier, so without one there is
    // nothing to change and send.
    if (!m_productConfigDyn || !m_productConfigDyn->productSettings() || !settings.isDictionary())
        return platform::Error(kMPInfoDomain, 0,
            platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey,
                "The product settings must be read before they are written." } }));
    // Kept for two later steps: to continue the write once the path is known, and to know which
    // attributes to read again after the PUT.
    m_putedProductSettings = settings;
    const auto& productSettings = m_productConfigDyn->productSettings();
    // A key that is absent leaves its setting alone, while a key whose value is not a string
    // clears it.
    if (settings.contains("language"))
        productSettings->setLanguage(settings["language"].asString() ? std::optional<std::string>(*settings["language"].asString()) : std::nullopt);
    if (settings.contains("region"))
        productSettings->setRegion(settings["region"].asString() ? std::optional<std::string>(*settings["region"].asString()) : std::nullopt);
    synchroniseProductConfig();
    // An empty status does not mean that the printer accepted the settings; a refusal arrives
    // later as a failure without an attribute name.
    return {};
}

void MPTOVABasicDeviceInfo::synchroniseProductConfig()
{
    if (!provider())
        return;
    // The first write passes here twice. This pass only asks for the path, and the answer to that
    // request calls the method again; later writes find the path stored and go straight to the
    // PUT.
    if (!m_productConfigDynPath) {
        m_provider->scheduleRequest(MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVAProductConfigDyn::staticClass()));
        return;
    }
    auto request = MPTOVARequest::requestToUpdateObject(m_productConfigDyn, *m_productConfigDynPath, nullptr);
    request->setShouldBypassObjectCache(true);
    // The printer's own addresses only, and only until this write is answered.
    std::vector<std::string> hosts;
    for (const auto& address : device()->IPAddresses())
        if (address)
            hosts.push_back(address->hostString());
    // The exemption is in place before the request is sent. It is held in a member because it must
    // outlast this call, and it is reset when the PUT is answered or fails, or when the device
    // loses its addresses.
    m_certificateExemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation(hosts);
    m_provider->scheduleRequest(request);
}

void MPTOVABasicDeviceInfo::setupAttributesWithResponseObject(const std::shared_ptr<platform::Object>& object)
{
    namespace detail = tova_basic_device_info_detail;
    if (auto config = std::dynamic_pointer_cast<MPTOVAProductConfigDyn>(object)) {
        // Kept beyond this call because putProductSettings edits this very object.
        m_productConfigDyn = config;
        const auto& info = config->productInformation();
        // When the answer lacks the product information, these attributes become nothing instead
        // of keeping values from an earlier read.
        setSerialNumber(info ? info->serialNumber() : std::nullopt);
        setMakeAndModel(info ? info->makeAndModel() : std::nullopt);
        setProductNumber(info ? info->productNumber() : std::nullopt);
        setServiceID(info ? info->serviceID() : std::nullopt);
        setFwVersion(info ? info->fwVersion() : std::nullopt);
        const auto& settings = config->productSettings();
        setLanguage(settings ? MPDeviceLanguageInfo::initWithDeviceLocaleRep(settings->language()) : nullptr);
        setRegion(settings ? MPDeviceRegionInfo::initWithDeviceLocaleRep(settings->region()) : nullptr);
    } else if (auto cap = std::dynamic_pointer_cast<MPTOVAProductConfigCap>(object)) {
        m_productConfigCap = cap;
        setSupportedLanguages(detail::localesForCodes<MPDeviceLanguageInfo>(cap->languageSupport()));
        // A missing list of countries is treated as an empty one.
        setCountriesAndRegions(detail::localesForCodes<MPDeviceRegionInfo>(
            cap->countryAndRegionNameSupport().value_or(std::vector<std::string> {})));
    }
}

// Lists are reset to empty and the other attributes to nothing; a name that is not listed here is
// ignored.
void MPTOVABasicDeviceInfo::resetAttributeValueWithName(const std::string& name)
{
    if (name == "serialNumber")
        setSerialNumber(std::nullopt);
    else if (name == "makeAndModel")
        setMakeAndModel(std::nullopt);
    else if (name == "name")
        setName(std::nullopt);
    else if (name == "productNumber")
        setProductNumber(std::nullopt);
    else if (name == "serviceID")
        setServiceID(std::nullopt);
    else if (name == "fwVersion")
        setFwVersion(std::nullopt);
    else if (name == "language")
        setLanguage(nullptr);
    else if (name == "region")
        setRegion(nullptr);
    else if (name == "supportedLanguages")
        setSupportedLanguages({});
    else if (name == "countriesAndRegions")
        setCountriesAndRegions({});
}

void MPTOVABasicDeviceInfo::dropProvider()
{
    if (!m_provider)
        return;
    m_provider->cancel();
    m_provider->setDelegate({});
    // With the pointer empty, provider() builds a new provider on next use, from the addresses the
    // device has then.
    m_provider.reset();
}

void MPTOVABasicDeviceInfo::deviceStateDidChange(MPDevice& changed)
{
    // Only the loss of every address matters here; other state changes leave the attributes and
    // pending reads alone.
    if (!changed.IPAddresses().empty())
        return;
    dropProvider();
    m_certificateExemption.reset();
    // The names are moved out before anyone is notified, because an observer may ask for an
    // attribute again from within the notification and so change the map during the loop.
    auto waiting = std::move(m_scheduledAttributeNamesPerClassMap);
    m_scheduledAttributeNamesPerClassMap.clear();
    m_requestPerClassMap.clear();
    for (const auto& [cls, names] : waiting)
        for (const auto& name : names)
            postDidFailWithError(attributeUnavailableError(), name);
    // This clears every attribute in the table, including those that nobody was waiting for.
    for (const auto& [name, cls] : classNamePerAttributeNameMap())
        resetAttributeValueWithName(name);
}

void MPTOVABasicDeviceInfo::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>& request)
{
    if (!response || !request)
        return;
    if (request->shouldResolve()) {
        m_productConfigDynPath = response->resolvedPath();
        // Settings that are still stored mean that a write was waiting for this path, so it goes
        // on from here.
        if (!m_putedProductSettings.isNull() && m_productConfigDynPath)
            synchroniseProductConfig();
        return;
    }
    if (request->method() == "PUT") {
        m_certificateExemption.reset();
        if (m_putedProductSettings.isDictionary()) {
            // The stored settings are taken out first, so that a later path answer does not start
            // the same write again.
            auto settings = std::move(m_putedProductSettings);
            m_putedProductSettings = platform::Value();
            for (const auto& [name, value] : *settings.asDictionary())
                scheduleRetrievingAttributeWithName(name, true);
        }
        return;
    }
    const auto& object = response->object();
    if (!object)
        return;
    // The values are set before any notification, so an observer that reads the attribute sees the
    // new one. They are set even if all waiting names have been cancelled meanwhile.
    setupAttributesWithResponseObject(object);
    const std::string className = object->objectClass().name();
    auto waiting = m_scheduledAttributeNamesPerClassMap.find(className);
    if (waiting == m_scheduledAttributeNamesPerClassMap.end())
        return;
    AttributeNames names = std::move(waiting->second);
    // The entry is removed before the notifications, so an observer that asks again gets a new
    // request and does not join the finished one.
    m_scheduledAttributeNamesPerClassMap.erase(waiting);
    m_requestPerClassMap.erase(className);
    for (const auto& name : names)
        postDidRetrieveAttributeWithName(name);
}

void MPTOVABasicDeviceInfo::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>& request)
{
    if (!request)
        return;
    if (request->method() == "PUT") {
        m_certificateExemption.reset();
        postDidFailWithError(error, std::nullopt);
        return;
    }
    if (request->shouldResolve() || !request->responseObjectClass()) {
        // A path request serves no single attribute, so its failure is posted without a name.
        postDidFailWithError(error, std::nullopt);
        return;
    }
    const std::string className = request->responseObjectClass()->name();
    auto waiting = m_scheduledAttributeNamesPerClassMap.find(className);
    if (waiting == m_scheduledAttributeNamesPerClassMap.end())
        return;
    AttributeNames names = std::move(waiting->second);
    m_scheduledAttributeNamesPerClassMap.erase(waiting);
    m_requestPerClassMap.erase(className);
    // One failed request fails every name that shared it. Each value is cleared before its error
    // is posted, so observers do not find an outdated value beside the error.
    for (const auto& name : names) {
        resetAttributeValueWithName(name);
        postDidFailWithError(error, name);
    }
}
