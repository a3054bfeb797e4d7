/*
 * Works out which settings pages a printer supports by combining two sources: flags in the model's
 * entry, read at once, and objects read from the device through a provider. resolve() takes the
 * flags first, then asks for the discovery tree, now or when the device becomes available. The
 * tree's arrival schedules the follow-up reads. m_requests counts the reads in flight, and the
 * delegate is told only when an answer or failure brings it to zero.
 */
#include "tools/ews/MPEwsSupportedItemsChecker.h"

#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAIoMgmtCap.h"
#include "tova/resources/MPTOVAProductConfigDyn.h"

PLATFORM_DEFINE_CLASS(MPEwsSupportedItemsChecker);

namespace ews_items_checker {

// A capability of the device's model entry that answers a boolean.
std::optional<bool> modelCapability(const MPDevice& device, const char* key)
{
    // An unknown model, or an entry without a numeric value for the key, gives nullopt instead of
    // false, so each caller can choose its own default.
    auto info = GBModelInfoManager::defaultManager().modelInfoForName(device.modelName());
    if (!info)
        return std::nullopt;
    const platform::Value& value = info->deviceCapabilities()[key];
    if (!value.isNumber())
        return std::nullopt;
    return value.boolValue(false);
}

// Bits of the port type mask: a value of 3 means the printer has both ports.
constexpr std::uint32_t kEthernetPort = 1;
constexpr std::uint32_t kWiFiPort = 2;

} // namespace ews_items_checker

std::shared_ptr<MPEwsSupportedItemsChecker> MPEwsSupportedItemsChecker::ewsSupportedItemsCheckerForDevice(const std::shared_ptr<MPDevice>& device)
{
    return std::make_shared<MPEwsSupportedItemsChecker>(device);
}

MPEwsSupportedItemsChecker::MPEwsSupportedItemsChecker(std::shared_ptr<MPDevice> device)
    : m_device(std::move(device))
{
}

MPEwsSupportedItemsChecker::~MPEwsSupportedItemsChecker()
{
    if (m_TOVAProvider) {
        m_TOVAProvider->cancel();
        m_TOVAProvider->setDelegate({});
    }
    // Uses the raw pointer, as shared_from_this() no longer works during destruction.
    if (m_device)
        m_device->removeDelegate(this);
}

const std::shared_ptr<MPTOVAProvider>& MPEwsSupportedItemsChecker::TOVAProvider()
{
    // Made on first use and not in the constructor, because shared_from_this() needs the object to
    // be owned by a shared_ptr already.
    if (!m_TOVAProvider && m_device) {
        m_TOVAProvider = MPTOVAProvider::TOVAProviderForDevice(*m_device);
        if (m_TOVAProvider)
            m_TOVAProvider->setDelegate(std::dynamic_pointer_cast<MPTOVAProviderDelegate>(shared_from_this()));
    }
    return m_TOVAProvider;
}

void MPEwsSupportedItemsChecker::setupInternalCapabilities()
{
    if (!m_device)
        return;
    using ews_items_checker::modelCapability;
    // The defaults differ when the model says nothing: advanced network settings count as
    // supported, energy saving does not.
    m_advancedNetworkSupported = modelCapability(*m_device, "WebMobileAdvancedNetworkSettings").value_or(true);
    m_energySaveSettingsSupported = modelCapability(*m_device, "WebMobileEnergySaveSettings").value_or(false);
    // Keeps an earlier true, which may have come from the discovery tree of a previous resolve().
    m_autoOffSupported = m_autoOffSupported || modelCapability(*m_device, "WebMobileAutoOffSettings").value_or(false);
    // This flag is a negative: true turns contrast off, while false or a missing flag leaves it on
    // until the display type is read.
    auto nonContrast = modelCapability(*m_device, "WebMobileNonContrastSettings");
    m_screenContrastSupported = nonContrast ? !*nonContrast : true;
}

void MPEwsSupportedItemsChecker::resolve()
{
    m_threadAffinity.check();
    // Registers once, however often resolve() is called.
    if (!m_registered && m_device) {
        m_registered = true;
        m_device->addDelegate(std::dynamic_pointer_cast<MPDeviceDelegate>(shared_from_this()));
    }
    // Must come before startResolving(): the contrast value set here decides whether the product
    // configuration is read at all.
    setupInternalCapabilities();
    if (m_device && m_device->isAvailable())
        startResolving();
    else
        m_shouldResolve = true;
}

void MPEwsSupportedItemsChecker::deviceStateDidChange(MPDevice& device)
{
    m_threadAffinity.check();
    // startResolving() clears m_shouldResolve, so later state changes don't start the reads again.
    if (m_shouldResolve && device.isAvailable())
        startResolving();
}

void MPEwsSupportedItemsChecker::schedule(const std::shared_ptr<MPTOVARequest>& request)
{
    if (!TOVAProvider())
        return;
    // Counted only when there is a provider to answer, and before scheduling, so the count already
    // includes the request when its answer comes.
    ++m_requests;
    m_TOVAProvider->scheduleRequest(request);
}

void MPEwsSupportedItemsChecker::startResolving()
{
    m_shouldResolve = false;
    schedule(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass()));
}

void MPEwsSupportedItemsChecker::TOVAProviderDidObtainDiscoveryTree(MPTOVAProvider*, const std::shared_ptr<MPTOVADiscoveryTree>& tree)
{
    m_threadAffinity.check();
    // Keeps this object alive to the end of the call, even if its owner lets go of it meanwhile.
    auto keep = shared_from_this();
    // The count is unsigned; the test stops an unexpected answer from wrapping it round.
    if (m_requests > 0)
        --m_requests;
    // Both fax interfaces must be absent. A missing tree proves nothing and leaves the value as it
    // was.
    if (tree && !tree->interfaceForResourceType(std::string_view("eFCL:eFclManifest"))
        && !tree->interfaceForResourceType(std::string_view("tova:vqTovaFaxPCSendManifest")))
        m_autoOffSupported = true;
    // With contrast still possible, the count goes from 1 to 0 and then to 2, so the first of the
    // two answers reports nothing and the second does. Without it only the port read is left.
    if (m_screenContrastSupported)
        schedule(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAProductConfigDyn::staticClass()));
    schedule(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAIoMgmtCap::staticClass()));
}

void MPEwsSupportedItemsChecker::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    m_threadAffinity.check();
    auto keep = shared_from_this();
    if (m_requests > 0)
        --m_requests;
    if (auto config = response ? response->objectAs<MPTOVAProductConfigDyn>() : nullptr) {
        const auto& settings = config->productSettings();
        // A display that is missing or is "LED" rules contrast out; any other kind confirms it.
        m_screenContrastSupported = settings && settings->display() && *settings->display() != "LED";
        notifyDidResolve();
    } else if (auto capabilities = response ? response->objectAs<MPTOVAIoMgmtCap>() : nullptr) {
        m_wiredSettingsSupported = capabilities->portType() & ews_items_checker::kEthernetPort;
        m_wirelessSettingsSupported = capabilities->portType() & ews_items_checker::kWiFiPort;
        notifyDidResolve();
    }
}

void MPEwsSupportedItemsChecker::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error&, const std::shared_ptr<MPTOVARequest>&)
{
    m_threadAffinity.check();
    auto keep = shared_from_this();
    if (m_requests > 0)
        --m_requests;
    // The last read failing still ends the resolution, with what is known.
    notifyDidResolve();
}

void MPEwsSupportedItemsChecker::notifyDidResolve()
{
    // Other reads are still out, so the facts are not complete yet.
    if (m_requests != 0)
        return;
    if (auto delegate = m_delegate.lock())
        delegate->EWSSupportedItemsCheckerDidResolve(*this);
}
