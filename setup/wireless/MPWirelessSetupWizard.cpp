/*
 * Takes a printer onto a wireless network through two kinds of asynchronous series: listing the
 * networks the printer can see, and connecting it to a chosen one. Connecting writes the adapter's
 * active profile, polls the adapter until it reports the association, then polls the printer's
 * network records for a usable address. Both kinds share one processing flag, one time-out and a
 * set of lazily made helpers bound to the current device. Answers return through weak references
 * or delegate callbacks and are checked against the flags, because the series may have ended or
 * been paused meanwhile. The final result goes to a weakly held delegate after the flags and the
 * timer are cleared.
 */
#include "setup/wireless/MPWirelessSetupWizard.h"

#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "core/values/NSString+MPExtension.h"
#include "devices/MPDeviceNetworkInfo.h"
#include "platform/foundation/Clock.h"
#include "platform/net/URLError.h"
#include "tova/MPTOVADiscoveryTree.h"
#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVAManifest.h"
#include "tova/MPTOVAProvider.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPAdaptersHandler.h"
#include "tova/resources/MPTOVADeviceNetworkInfo.h"
#include "tova/resources/MPTOVAIOAdapters.h"
#include "tova/resources/MPTOVAIOManamegentManifest.h"
#include "tova/resources/MPTOVAIOProfile.h"
#include "tova/resources/MPTOVAVisibleNetworksInfo.h"

namespace wireless_setup_wizard_detail {

// Errors made here carry the wizard's own domain, which is what lets
// wirelessSetupWizardDomainErrorWithError() hand them on unchanged.
platform::Error wizardError(MPWirelessSetupWizardError code)
{
    return platform::Error(kMPWirelessSetupWizardErrorDomain, code);
}

// An adapter without a hardware configuration counts as off, so the listing asks for it to be
// switched on before reading networks.
bool isPowerOn(const MPTOVAIOAdapter& adapter)
{
    return adapter.hardwareConfig() && adapter.hardwareConfig()->power() == "on";
}

} // namespace wireless_setup_wizard_detail

using namespace wireless_setup_wizard_detail;

// Gives null for a null device. The wizard has to be owned by a shared_ptr, because its callbacks
// use weak_from_this() and asInfoDelegate() uses shared_from_this().
std::shared_ptr<MPWirelessSetupWizard> MPWirelessSetupWizard::wirelessSetupWizardForDevice(std::shared_ptr<MPDevice> device)
{
    if (!device)
        return nullptr;
    auto wizard = std::make_shared<MPWirelessSetupWizard>();
    wizard->m_device = std::move(device);
    return wizard;
}

MPWirelessSetupWizard::~MPWirelessSetupWizard()
{
    // invalidate() unhooks the info holders but leaves the device alone, so a registration made
    // while waiting for the printer to come back is withdrawn separately.
    invalidate();
    if (m_device)
        m_device->removeDelegate(this);
}

void MPWirelessSetupWizard::setDevice(std::shared_ptr<MPDevice> device)
{
    m_threadAffinity.check();
    // Setting the same device again keeps a running series and the cached helpers. A different
    // device ends the series without a report to the delegate.
    if (device == m_device)
        return;
    // This has to come before m_device changes: the cached helpers and the delegate registration
    // belong to the old device.
    invalidate();
    if (m_device)
        m_device->removeDelegate(this);
    m_waitingForDevice = false;
    m_device = std::move(device);
}

std::shared_ptr<MPInfoDelegate> MPWirelessSetupWizard::asInfoDelegate()
{
    // The aliasing constructor shares the wizard's own reference count while pointing at its
    // MPInfoDelegate base, so no second, independent owner is created.
    return std::shared_ptr<MPInfoDelegate>(shared_from_this(), this);
}

// MARK: - Cached objects

const std::shared_ptr<MPTOVAProvider>& MPWirelessSetupWizard::TOVAProvider()
{
    // Made on first use and kept until invalidate(). The result can be null, without a device or
    // when no provider could be made, so callers check it before scheduling a request.
    if (!m_TOVAProvider && m_device) {
        m_TOVAProvider = MPTOVAProvider::TOVAProviderForDevice(*m_device);
        // The printer's certificate is its own: accepted while this
        // provider is held, never for good.
        std::vector<std::string> hosts;
        if (m_TOVAProvider)
            for (const auto& host : m_TOVAProvider->hosts())
                if (host)
                    hosts.push_back(host->addressString());
        m_certificateExemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation(hosts);
    }
    return m_TOVAProvider;
}

const std::shared_ptr<MPTOVAVisibleNetworksInfo>& MPWirelessSetupWizard::visibleNetworksInfo()
{
    // The wizard registers as delegate once, when the holder is made; invalidate() withdraws that
    // registration before dropping the holder.
    if (!m_visibleNetworksInfo && m_device) {
        m_visibleNetworksInfo = MPTOVAVisibleNetworksInfo::create(m_device);
        if (m_visibleNetworksInfo)
            m_visibleNetworksInfo->addDelegate(asInfoDelegate());
    }
    return m_visibleNetworksInfo;
}

const std::shared_ptr<MPAdaptersHandler>& MPWirelessSetupWizard::adaptersHandler()
{
    if (!m_adaptersHandler && m_device)
        m_adaptersHandler = MPAdaptersHandler::initWithDevice(*m_device);
    return m_adaptersHandler;
}

void MPWirelessSetupWizard::setDeviceNetworkInfo(std::shared_ptr<MPDeviceNetworkInfo> holder)
{
    // Without this check, setting the same holder again would needlessly remove and re-add the
    // registration.
    if (holder == m_deviceNetworkInfo)
        return;
    if (m_deviceNetworkInfo)
        m_deviceNetworkInfo->removeDelegate(this);
    m_deviceNetworkInfo = std::move(holder);
    if (m_deviceNetworkInfo)
        m_deviceNetworkInfo->addDelegate(asInfoDelegate());
}

// MARK: - Reports

void MPWirelessSetupWizard::endSeries()
{
    // Runs before the delegate hears the final result, so the delegate may start another series
    // from inside its callback; with m_processing still set, that call would be dropped as busy.
    // m_currentStage is left as it is, which resumeConnection() relies on after a failure.
    m_processing = false;
    m_visibleSeries = false;
    stopTimeoutTimer();
}

void MPWirelessSetupWizard::notifyDidRetrieveVisibleNetworks()
{
    endSeries();
    // The list is a copy of its own, so it stays valid if the delegate invalidates the wizard, and
    // with it the holder, during the callback.
    auto networks = m_visibleNetworksInfo ? m_visibleNetworksInfo->wifiNetworks() : MPDeviceNetworkInfo::NetworkInfoList {};
    if (auto delegate = m_delegate.lock())
        delegate->wirelessSetupWizardDidRetrieveVisibleNetworks(*this, networks);
}

void MPWirelessSetupWizard::notifyDidConnectDevice(const std::string& address, const std::optional<std::string>& SSID)
{
    endSeries();
    if (auto delegate = m_delegate.lock())
        delegate->wirelessSetupWizardDidConnectDevice(*this, address, SSID);
}

void MPWirelessSetupWizard::notifyDidFailWithError(const platform::Error& error)
{
    endSeries();
    // Callers may pass errors from any layer; the mapping here means the delegate sees wizard
    // errors alone.
    auto mapped = wirelessSetupWizardDomainErrorWithError(error);
    if (auto delegate = m_delegate.lock())
        delegate->wirelessSetupWizardDidFailWithError(*this, mapped);
}

platform::Error MPWirelessSetupWizard::wirelessSetupWizardDomainErrorWithError(const platform::Error& error)
{
    // Wizard errors pass through, so mapping twice does no harm. As an example, a profile write
    // refused as unauthorized arrives in the provider's domain with kMPTOVAErrorUnauthorized and
    // becomes AccessDenied, while another code of that domain becomes BadResponse. A URL error,
    // such as a lost connection, becomes DeviceUnavailable, and an unknown domain becomes Other.
    if (error.domain() == kMPWirelessSetupWizardErrorDomain)
        return error;
    if (error.domain() == platform::kURLErrorDomain)
        return wizardError(MPWirelessSetupWizardErrorDeviceUnavailable);
    if (error.domain() == kMPTOVAProviderDomain)
        return wizardError(error.code() == kMPTOVAErrorUnauthorized ? MPWirelessSetupWizardErrorAccessDenied
                                                                    : MPWirelessSetupWizardErrorBadResponse);
    return wizardError(MPWirelessSetupWizardErrorOther);
}

// MARK: - Time-out

void MPWirelessSetupWizard::scheduleTimeoutTimer()
{
    // Cancelling first keeps at most one time-out pending for this wizard. The polling retries do
    // not come through here, so the one budget covers the whole series however many times a step
    // is repeated.
    stopTimeoutTimer();
    std::weak_ptr<MPWirelessSetupWizard> weak = weak_from_this();
    // The address of m_timeoutKey identifies the perform, so cancelling it leaves the retry, which
    // has its own key, untouched. The weak pointer keeps a pending timer from prolonging the
    // wizard's life.
    platform::Clock::performAfterDelay(kTimeout, &m_timeoutKey, [weak] {
        if (auto self = weak.lock())
            self->notifyDidFailWithError(wizardError(MPWirelessSetupWizardErrorTimeout));
    });
}

void MPWirelessSetupWizard::stopTimeoutTimer()
{
    platform::Clock::cancelPerforms(&m_timeoutKey);
}

// MARK: - Visible networks

void MPWirelessSetupWizard::retrieveVisibleNetworks()
{
    m_threadAffinity.check();
    // This comes before the busy check, so an unavailable device is reported even while a series
    // is running, and the report ends that series.
    if (!m_device || !m_device->isAvailable()) {
        notifyDidFailWithError(wizardError(MPWirelessSetupWizardErrorDeviceUnavailable));
        return;
    }
    // A call during a running series is dropped without a report; the delegate hears the result of
    // the series already under way.
    if (m_processing)
        return;
    m_processing = true;
    // Connecting sets m_processing too, so this second flag is what tells the listing's callbacks
    // that the running series is theirs.
    m_visibleSeries = true;
    scheduleTimeoutTimer();
    std::weak_ptr<MPWirelessSetupWizard> weak = weak_from_this();
    adaptersHandler()->scheduleRetrievingAdapterOfType(kWifiAdapterType,
        [weak](std::shared_ptr<MPTOVAIOAdapter> adapter, std::optional<platform::Error> error) {
            if (auto self = weak.lock())
                self->visibleNetworksAdapterArrived(adapter, error);
        });
}

void MPWirelessSetupWizard::visibleNetworksAdapterArrived(const std::shared_ptr<MPTOVAIOAdapter>& adapter,
    const std::optional<platform::Error>& error)
{
    if (!m_processing || !m_visibleSeries)
        return; // the series ended meanwhile (time-out, invalidate)
    if (error || !adapter) {
        // A missing adapter without an error still has to end the series, hence the substitute
        // BadResponse.
        notifyDidFailWithError(error.value_or(wizardError(MPWirelessSetupWizardErrorBadResponse)));
        return;
    }
    if (isPowerOn(*adapter)) {
        retrieveVisibleNetworksFromHolder();
        return;
    }
    // With the radio off the listing takes a detour: switch the adapter on, then read the
    // networks, either at once or after the printer has become available again.
    std::weak_ptr<MPWirelessSetupWizard> weak = weak_from_this();
    adaptersHandler()->scheduleTurningAdapterOfType(kWifiAdapterType, true, [weak](bool succeeded, std::optional<platform::Error> error) {
        auto self = weak.lock();
        // Switching on takes another round trip, during which the series may have timed out or
        // been invalidated, so both flags are checked again.
        if (!self || !self->m_processing || !self->m_visibleSeries)
            return;
        if (!succeeded || error) {
            self->notifyDidFailWithError(error.value_or(wizardError(MPWirelessSetupWizardErrorBadResponse)));
            return;
        }
        if (self->m_device && self->m_device->isAvailable()) {
            self->retrieveVisibleNetworksFromHolder();
            return;
        }
        // Switching the radio on can take the printer away for a moment.
        self->m_waitingForDevice = true;
        // From here deviceStateDidChange() carries the listing on. The time-out keeps running, so
        // a printer that stays away ends the series with the time-out error.
        if (self->m_device)
            self->m_device->addDelegate(std::shared_ptr<MPDeviceDelegate>(self, self.get()));
    });
}

void MPWirelessSetupWizard::deviceStateDidChange(MPDevice& device)
{
    m_threadAffinity.check();
    // State changes are of interest just during the wait after switching the radio on, and then
    // just the one that makes the printer available.
    if (!m_waitingForDevice || !device.isAvailable())
        return;
    // The wait is one-shot: flag and registration are cleared first, even if the series has ended
    // meanwhile, so later state changes do not start a second read.
    m_waitingForDevice = false;
    device.removeDelegate(this);
    if (m_processing && m_visibleSeries)
        retrieveVisibleNetworksFromHolder();
}

void MPWirelessSetupWizard::retrieveVisibleNetworksFromHolder()
{
    // The answer comes back through infoDidRetrieveAttribute() or infoDidFailWithError(), not
    // through a completion here.
    if (auto& holder = visibleNetworksInfo())
        holder->scheduleRetrievingAllAttributes();
    else
        notifyDidFailWithError(wizardError(MPWirelessSetupWizardErrorBadResponse));
}

// MARK: - Holders

void MPWirelessSetupWizard::infoDidRetrieveAttribute(MPInfo& info, const platform::Value&, const std::optional<std::string>&)
{
    m_threadAffinity.check();
    // Both holders report to the same method, so the sender's address tells them apart. The first
    // report from the visible networks closes the listing and clears the flags; further reports of
    // that read then reach the delegate no more.
    if (m_visibleNetworksInfo && &info == m_visibleNetworksInfo.get()) {
        if (m_processing && m_visibleSeries)
            notifyDidRetrieveVisibleNetworks();
        return;
    }
    if (m_deviceNetworkInfo && &info == m_deviceNetworkInfo.get() && !m_paused && m_processing)
        verifyIsIPAssigned();
}

void MPWirelessSetupWizard::infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>& error, const std::optional<std::string>&)
{
    m_threadAffinity.check();
    if (m_visibleNetworksInfo && &info == m_visibleNetworksInfo.get()) {
        if (m_processing && m_visibleSeries)
            notifyDidFailWithError(error.value_or(wizardError(MPWirelessSetupWizardErrorBadResponse)));
        return;
    }
    // Unlike a failed listing, a failed read of the address records is not final: it is repeated
    // after kRetryDelay until the time-out ends the series.
    if (m_deviceNetworkInfo && &info == m_deviceNetworkInfo.get() && !m_paused && m_processing)
        retryAfterDelay(&MPWirelessSetupWizard::startIPVerification);
}

// MARK: - Connection

void MPWirelessSetupWizard::connectToNetwork(std::shared_ptr<MPNetworkInfo> destination)
{
    m_threadAffinity.check();
    if (!m_device || !m_device->isAvailable()) {
        notifyDidFailWithError(wizardError(MPWirelessSetupWizardErrorDeviceUnavailable));
        return;
    }
    if (m_processing)
        return;
    m_processing = true;
    // Clears a pause left from an earlier connection; otherwise the callbacks would drop this
    // series' answers.
    m_paused = false;
    scheduleTimeoutTimer();
    // Kept as a member because the later stages need it too: the profile is built from it, and
    // association and address are matched against its SSID.
    m_destinationNetworkInfo = std::move(destination);
    // Must precede updateActiveProfile(), which leads to shareIOManifest() handing the manifest to
    // this holder.
    setDeviceNetworkInfo(MPDeviceNetworkInfo::deviceNetworkInfoForDevice(m_device));
    updateActiveProfile();
}

void MPWirelessSetupWizard::updateActiveProfile()
{
    std::weak_ptr<MPWirelessSetupWizard> weak = weak_from_this();
    // Shared by both ways below, with the manifest already held or fetched first. It reports the
    // profile stage and leads on to the association check.
    auto afterProfile = [weak](std::optional<platform::Error> error) {
        auto self = weak.lock();
        // An answer arriving during a pause is dropped. The current stage is still the profile
        // then, so resumeConnection() writes the profile again.
        if (!self || self->m_paused || !self->m_processing)
            return;
        if (error) {
            self->notifyDidFailWithError(*error);
            return;
        }
        if (auto delegate = self->m_delegate.lock())
            delegate->wirelessSetupWizardDidCompleteConnectionStage(*self, MPWirelessSetupWizardStageProfile);
        // The delegate may have invalidated the wizard during the stage report; the next step
        // checks m_processing first and then does nothing.
        self->startIPVerificationIfAssociated();
    };
    if (m_ioManifest) {
        updateActiveProfileWithManifest(afterProfile);
        return;
    }
    retrieveIOManifestWithCompletion([weak, afterProfile](std::optional<platform::Error> error) {
        auto self = weak.lock();
        if (!self || self->m_paused || !self->m_processing)
            return;
        if (error) {
            self->notifyDidFailWithError(*error);
            return;
        }
        self->updateActiveProfileWithManifest(afterProfile);
    });
}

void MPWirelessSetupWizard::retrieveIOManifestWithCompletion(StepCompletion completion)
{
    // Two requests in a row: the discovery tree, to see that the printer offers the resource type,
    // then the manifest itself. Without a provider the completion runs before this method returns;
    // when the wizard is gone it does not run at all.
    auto& provider = TOVAProvider();
    if (!provider) {
        completion(wizardError(MPWirelessSetupWizardErrorBadResponse));
        return;
    }
    std::weak_ptr<MPWirelessSetupWizard> weak = weak_from_this();
    provider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVADiscoveryTree::staticClass()),
        [weak, completion](const platform::Value& values, const std::optional<platform::Error>& error) {
            auto self = weak.lock();
            if (!self)
                return;
            if (error) {
                completion(error);
                return;
            }
            auto tree = values[kMPTOVADiscoveryTreeValueKey].as<MPTOVADiscoveryTree>();
            if (!tree || !tree->interfaceForResourceType(kIoMgmtResourceType)) {
                completion(wizardError(MPWirelessSetupWizardErrorBadResponse));
                return;
            }
            // Asked for anew instead of captured, since invalidate() may have dropped the earlier
            // provider while the tree was being fetched.
            auto& provider = self->TOVAProvider();
            if (!provider) {
                completion(wizardError(MPWirelessSetupWizardErrorBadResponse));
                return;
            }
            provider->scheduleRequest(MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAIOManamegentManifest::staticClass()),
                [weak, completion](const platform::Value& values, const std::optional<platform::Error>& error) {
                    auto self = weak.lock();
                    if (!self)
                        return;
                    if (error) {
                        completion(error);
                        return;
                    }
                    auto response = values[kMPTOVAResponseValueKey].as<MPTOVAResponse>();
                    auto object = response ? response->object() : nullptr;
                    // Exactly the manifest, not any other class.
                    if (!object || &object->objectClass() != &MPTOVAIOManamegentManifest::staticClass()) {
                        completion(wizardError(MPWirelessSetupWizardErrorBadResponse));
                        return;
                    }
                    if (self->m_paused)
                        return; // dropped; resuming fetches it again
                    // The comparison of class descriptors above is what justifies this unchecked
                    // cast.
                    self->m_ioManifest = std::static_pointer_cast<MPTOVAIOManamegentManifest>(object);
                    completion(std::nullopt);
                });
        });
}

void MPWirelessSetupWizard::shareIOManifest()
{
    if (!m_ioManifest)
        return;
    // The manifest is read once a series: the adapters' reads and the
    // address checks' holder take their paths from it instead of having
    // the data model look it up again.
    adaptersHandler()->setAdaptersPath(m_ioManifest->locatedPathForObjectOfClass(MPTOVAIOAdapters::staticClass()));
    // Other kinds of network information holder do not take the manifest, so a failed cast is no
    // error.
    if (auto holder = std::dynamic_pointer_cast<MPTOVADeviceNetworkInfo>(m_deviceNetworkInfo))
        holder->setIOManagementManifest(m_ioManifest);
}

void MPWirelessSetupWizard::updateActiveProfileWithManifest(StepCompletion completion)
{
    // Set before the first request, so a pause during the adapter read or the write resumes at the
    // profile.
    m_currentStage = MPWirelessSetupWizardStageProfile;
    // endSeries() keeps the manifest while connectToNetwork() makes a new address holder, so the
    // manifest is handed over again before each write.
    shareIOManifest();
    std::weak_ptr<MPWirelessSetupWizard> weak = weak_from_this();
    adaptersHandler()->scheduleRetrievingAdapterOfType(kWifiAdapterType,
        [weak, completion](std::shared_ptr<MPTOVAIOAdapter> adapter, std::optional<platform::Error> error) {
            auto self = weak.lock();
            if (!self)
                return;
            if (error || !adapter) {
                completion(error.value_or(wizardError(MPWirelessSetupWizardErrorBadResponse)));
                return;
            }
            // Goes from the adapter's resource URL through the manifest to the URL of its active
            // profile, then to a path. A missing profile URL gives an empty path, which the check
            // below turns into BadResponse.
            auto adapterURL = adapter->resourceNode() ? adapter->resourceNode()->resourceURL() : std::nullopt;
            auto profileURL = self->m_ioManifest ? self->m_ioManifest->activeProfileURLForAdapterURL(adapterURL) : std::nullopt;
            auto path = profileURL ? MPTOVAPathOfURL(*profileURL) : std::string();
            auto& provider = self->TOVAProvider();
            // The helpers may have been dropped during the adapter read. After invalidate() the
            // manifest is null and the path empty, so the completion gets BadResponse, which
            // afterProfile ignores because m_processing is cleared.
            if (path.empty() || !self->m_device || self->m_device->IPAddresses().empty() || !provider || !self->m_destinationNetworkInfo) {
                completion(wizardError(MPWirelessSetupWizardErrorBadResponse));
                return;
            }
            auto profile = IOProfileWithNetworkInfo(*self->m_destinationNetworkInfo);
            provider->scheduleRequest(MPTOVARequest::requestToUpdateObject(profile, path, nullptr),
                [completion](const platform::Value&, const std::optional<platform::Error>& error) { completion(error); });
        });
}

void MPWirelessSetupWizard::startIPVerificationIfAssociated()
{
    if (!m_processing)
        return; // a retry outliving its series
    // Recorded before the read so that resuming polls the association again without rewriting the
    // profile.
    m_currentStage = MPWirelessSetupWizardStageAssociation;
    std::weak_ptr<MPWirelessSetupWizard> weak = weak_from_this();
    adaptersHandler()->scheduleRetrievingAdapterOfType(kWifiAdapterType,
        [weak](std::shared_ptr<MPTOVAIOAdapter> adapter, std::optional<platform::Error> error) {
            auto self = weak.lock();
            if (!self || self->m_paused || !self->m_processing)
                return;
            if (error || !adapter) {
                // A failed adapter read ends the series here; an adapter that answers but is not
                // associated yet is asked again instead.
                self->notifyDidFailWithError(error.value_or(wizardError(MPWirelessSetupWizardErrorBadResponse)));
                return;
            }
            const auto& config = adapter->hardwareConfig();
            const auto& network = config ? config->wifiNetwork() : nullptr;
            // The conditional yields a temporary copy whose life the const reference extends, so
            // comparing with it below is valid.
            const auto& destinationSSID = self->m_destinationNetworkInfo && self->m_destinationNetworkInfo->SSID()
                ? self->m_destinationNetworkInfo->SSID()->value()
                : std::nullopt;
            // Both the SSID and the connected state must agree. An adapter already naming
            // "HomeNet" but with connected false or absent is not associated yet, and a
            // destination without an SSID does not match.
            const bool associated = network && network->SSID() && destinationSSID && *network->SSID() == *destinationSSID
                && config->connected().value_or(false);
            if (!associated) {
                self->retryAfterDelay(&MPWirelessSetupWizard::startIPVerificationIfAssociated);
                return;
            }
            if (auto delegate = self->m_delegate.lock())
                delegate->wirelessSetupWizardDidCompleteConnectionStage(*self, MPWirelessSetupWizardStageAssociation);
            self->startIPVerification();
        });
}

void MPWirelessSetupWizard::startIPVerification()
{
    // Also reached from a delayed retry, which may fire after the series has ended.
    if (!m_processing)
        return;
    // The read started here answers through infoDidRetrieveAttribute(), which calls
    // verifyIsIPAssigned(); an unusable answer schedules this method again.
    m_currentStage = MPWirelessSetupWizardStageIPAddress;
    if (m_deviceNetworkInfo)
        m_deviceNetworkInfo->scheduleRetrievingAllAttributes();
    else
        notifyDidFailWithError(wizardError(MPWirelessSetupWizardErrorBadResponse));
}

void MPWirelessSetupWizard::verifyIsIPAssigned()
{
    const auto& destinationSSID = m_destinationNetworkInfo && m_destinationNetworkInfo->SSID() ? m_destinationNetworkInfo->SSID()->value()
                                                                                            : std::nullopt;
    for (const auto& record : m_deviceNetworkInfo->networkInfoList()) {
        // The SSID value is compared, not the readable name. Without a destination SSID no record
        // matches, and the polling goes on until the time-out.
        if (!record || !record->SSID() || !destinationSSID || record->SSID()->value() != destinationSSID)
            continue;
        // The first record with the right SSID decides. If it holds a 169.254. address and no
        // valid IPv6 address, the loop is left and the records are read again later; once it holds
        // an ordinary address, that address is reported and the series ends.
        if (auto address = validIPAddressFromNetworkInfo(*record)) {
            if (auto delegate = m_delegate.lock())
                delegate->wirelessSetupWizardDidCompleteConnectionStage(*this, MPWirelessSetupWizardStageIPAddress);
            notifyDidConnectDevice(*address, record->humanReadableSSID());
            return;
        }
        break;
    }
    // No usable address yet, or the printer does not list the network yet
    // (it may join a moment later): look again within the same budget.
    retryAfterDelay(&MPWirelessSetupWizard::startIPVerification);
}

void MPWirelessSetupWizard::retryAfterDelay(void (MPWirelessSetupWizard::*step)())
{
    std::weak_ptr<MPWirelessSetupWizard> weak = weak_from_this();
    // Ending a series does not cancel this perform, so a step passed in must check m_processing
    // itself before doing anything.
    platform::Clock::performAfterDelay(kRetryDelay, &m_retryKey, [weak, step] {
        if (auto self = weak.lock())
            ((*self).*step)();
    });
}

std::optional<std::string> MPWirelessSetupWizard::validIPAddressFromNetworkInfo(const MPNetworkInfo& record)
{
    // The IPv4 address has to be present and valid before IPv6 is looked at; a record without one
    // counts as having no address yet.
    const auto& address = record.IPAddress();
    if (!address || address->empty() || !NSString_MPExtension::isValidIPAddress(*address))
        return std::nullopt;
    if (address->rfind("169.254.", 0) != 0)
        return address;
    const auto& v6 = record.IPv6Address();
    if (v6 && !v6->empty() && NSString_MPExtension::isValidIPAddress(*v6))
        return v6;
    return std::nullopt;
}

std::shared_ptr<MPTOVAIOProfile> MPWirelessSetupWizard::IOProfileWithNetworkInfo(const MPNetworkInfo& destination)
{
    auto wifi = std::make_shared<MPTOVAIOWifiProfile>();
    wifi->setSSID(destination.SSID() ? destination.SSID()->value() : std::nullopt);
    wifi->setEncryptionType(MPNetworkInfo::stringFromEncryptionType(destination.encryptionType()));
    wifi->setAuthenticationMode(destination.authenticationMode());
    auto key = destination.passPhrase() ? destination.passPhrase()->value() : std::nullopt;
    // The key goes into a different field for WEP than for the WPA kinds. For other types no key
    // information is set, even if the destination carries a pass phrase.
    switch (destination.encryptionType()) {
    case MPEncryptionTypeWEP:
        wifi->setKeyInfo(MPTOVAIOWirelessAdapterProfileKeyInfo::keyInfoWithWepKey(key));
        break;
    case MPEncryptionTypeWPAPSK:
    case MPEncryptionTypeWPA2:
        wifi->setKeyInfo(MPTOVAIOWirelessAdapterProfileKeyInfo::keyInfoWithWpaPassPhrase(key));
        break;
    default:
        break;
    }
    return std::make_shared<MPTOVAIOProfile>(std::make_shared<MPTOVAIOWirelessAdapterProfile>(wifi));
}

// MARK: - Pause, resume, invalidate

void MPWirelessSetupWizard::pause()
{
    m_threadAffinity.check();
    // m_processing stays set, so a paused connection still counts as busy and connectToNetwork()
    // is dropped. Answers already on their way are discarded by the m_paused checks in the
    // connection's callbacks.
    m_paused = true;
    stopTimeoutTimer();
    if (m_deviceNetworkInfo)
        m_deviceNetworkInfo->cancelRetrievingAllAttributes();
}

void MPWirelessSetupWizard::resumeConnection()
{
    m_threadAffinity.check();
    // The resumed series gets the full time-out again, not what was left at the pause.
    scheduleTimeoutTimer();
    m_paused = false;
    // The series runs again (also after a failure), so its answers count.
    m_processing = true;
    // The stage survives a failure, so work restarts where it stopped. After a time-out during
    // association, for instance, the adapter is polled again and the profile is not written a
    // second time.
    switch (m_currentStage) {
    case MPWirelessSetupWizardStageProfile:
        updateActiveProfile();
        break;
    case MPWirelessSetupWizardStageAssociation:
        startIPVerificationIfAssociated();
        break;
    case MPWirelessSetupWizardStageIPAddress:
        startIPVerification();
        break;
    case MPWirelessSetupWizardStageNone:
        break;
    }
}

bool MPWirelessSetupWizard::replace(std::shared_ptr<MPWirelessSetupWizard>& held, std::shared_ptr<MPWirelessSetupWizard> wizard)
{
    // The result tells the caller whether the held wizard changed. Passing null just lets go of
    // the held one.
    if (wizard == held)
        return false;
    if (held) {
        // The delegate is taken away first, so nothing the old wizard still has under way can be
        // reported to it.
        held->setDelegate({});
        held->invalidate();
    }
    held = std::move(wizard);
    return true;
}

void MPWirelessSetupWizard::invalidate()
{
    // Ends the work silently, without a report. The flags are cleared before anything is
    // cancelled, so an answer delivered by the cancelling itself would be ignored. The device is
    // kept, and the getters make their helpers again on next use.
    stopTimeoutTimer();
    m_processing = false;
    m_visibleSeries = false;
    if (m_TOVAProvider)
        m_TOVAProvider->cancel();
    m_TOVAProvider.reset();
    // Ends together with the provider it was made for; TOVAProvider() makes both anew.
    m_certificateExemption.reset();
    if (m_deviceNetworkInfo) {
        m_deviceNetworkInfo->cancelRetrievingAllAttributes();
        m_deviceNetworkInfo->removeDelegate(this);
        m_deviceNetworkInfo.reset();
    }
    if (m_visibleNetworksInfo) {
        m_visibleNetworksInfo->cancelRetrievingAllAttributes();
        m_visibleNetworksInfo->removeDelegate(this);
        m_visibleNetworksInfo.reset();
    }
    m_adaptersHandler.reset();
    // The manifest describes the current device's resources, so it must not be carried over when
    // setDevice() brings another printer.
    m_ioManifest.reset();
}
