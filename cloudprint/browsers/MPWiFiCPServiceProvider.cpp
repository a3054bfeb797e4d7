/*
 * Asks the current device for its beacon state, then for its identifier, and resolves the service
 * made from that identifier. resolve() is the single step function: start(), a new identifier and
 * each delayed retry enter it, and it chooses the next move from m_deviceID and m_beaconStatus.
 * Device answers come back through the info callbacks, which either move the search on or call
 * retryLater(). cancel() detaches the info and the service, so the pointer checks in the callbacks
 * turn away their late answers.
 */
#include "cloudprint/browsers/MPWiFiCPServiceProvider.h"

#include "cloudprint/browsers/GBCPFavoritesServiceBrowser.h"
#include "platform/foundation/Clock.h"

PLATFORM_DEFINE_CLASS(MPWiFiCPServiceProvider);

MPWiFiCPServiceProvider::~MPWiFiCPServiceProvider()
{
    platform::Clock::cancelPerforms(this);
    if (m_printService)
        m_printService->removeDelegate(static_cast<MPServiceDelegate*>(this));
    if (m_deviceInfo)
        m_deviceInfo->removeDelegate(static_cast<MPInfoDelegate*>(this));
}

void MPWiFiCPServiceProvider::setPrintService(std::shared_ptr<GBCPPrintService> service)
{
    if (service == m_printService)
        return;
    // The old service is detached first, so its answer can no longer reach this search.
    if (m_printService)
        m_printService->removeDelegate(static_cast<MPServiceDelegate*>(this));
    m_printService = std::move(service);
    if (m_printService)
        m_printService->addDelegate(std::shared_ptr<MPServiceDelegate>(shared_from_this(), static_cast<MPServiceDelegate*>(this)));
}

void MPWiFiCPServiceProvider::setWendraDeviceInfo(std::shared_ptr<MPWendraDeviceInfo> info)
{
    if (info == m_deviceInfo)
        return;
    if (m_deviceInfo)
        m_deviceInfo->removeDelegate(static_cast<MPInfoDelegate*>(this));
    m_deviceInfo = std::move(info);
    if (m_deviceInfo)
        m_deviceInfo->addDelegate(std::shared_ptr<MPInfoDelegate>(shared_from_this(), static_cast<MPInfoDelegate*>(this)));
}

void MPWiFiCPServiceProvider::setDeviceID(std::optional<std::string> deviceID)
{
    if (deviceID == m_deviceID)
        return;
    m_deviceID = std::move(deviceID);
    // A new identifier moves the search on by itself; clearing it only forgets the old one, and
    // repeating the same one does nothing.
    if (m_deviceID)
        resolve();
}

void MPWiFiCPServiceProvider::start()
{
    m_thread.check();
    if (isStarted())
        return;
    // Has to come before resolve(), which returns at once when the search is not started.
    setStarted(true);
    // A search cancelled while waiting leaves the status at retrieving, and without this reset
    // resolve() would return without asking.
    m_beaconStatus = kBeaconStateUnknown;
    m_retries = 0;
    resolve();
}

void MPWiFiCPServiceProvider::cancel()
{
    m_thread.check();
    setWendraDeviceInfo(nullptr);
    platform::Clock::cancelPerforms(this);
    setPrintService(nullptr);
    MPCPServiceProvider::cancel();
}

void MPWiFiCPServiceProvider::resolve()
{
    m_thread.check();
    if (!isStarted())
        return;
    // Both are needed: an identifier alone is not used until the beacon is known to be enabled.
    if (m_deviceID && m_beaconStatus == kBeaconStateEnabled) {
        setPrintService(GBCPPrintService::serviceWithID(m_deviceID));
        if (m_printService)
            m_printService->resolve();
        return;
    }
    // A question is already out, so its answer or failure will continue the search.
    if (m_beaconStatus == kBeaconStateRetrieving)
        return;
    m_beaconStatus = kBeaconStateRetrieving;
    setWendraDeviceInfo(MPWendraDeviceInfo::WendraDeviceInfoForCurrentDevice());
    // The status goes back to unknown here, otherwise the retry would stop at the retrieving check
    // above.
    if (!m_deviceInfo) {
        // No current device to ask: as a failed answer.
        m_beaconStatus = kBeaconStateUnknown;
        retryLater();
        return;
    }
    m_deviceInfo->scheduleRetrievingAttributeWithName(std::string("beaconState"));
}

void MPWiFiCPServiceProvider::retryLater()
{
    // Keeps at most one retry pending, however many failures arrive.
    platform::Clock::cancelPerforms(this);
    // With maximumRetries at 3, the first three failures each schedule a retry, 30 s in all at 10
    // s apiece, and the fourth ends the search.
    if (m_retries >= maximumRetries) {
        // The search ends as the Part's failure: not found.
        auto self = shared_from_this();
        cancel();
        notifyDidNotFindService();
        return;
    }
    ++m_retries;
    // Held weakly, so a pending retry does not keep the provider alive.
    std::weak_ptr<MPWiFiCPServiceProvider> weak = std::static_pointer_cast<MPWiFiCPServiceProvider>(shared_from_this());
    platform::Clock::performAfterDelay(kRetryInterval, this, [weak] {
        if (auto self = weak.lock())
            self->resolve();
    });
}

void MPWiFiCPServiceProvider::infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name)
{
    if (&info != m_deviceInfo.get() || !name || !isStarted())
        return;
    if (*name == "beaconState") {
        const auto* state = value.asString();
        if (state && *state == "enabled") {
            m_beaconStatus = kBeaconStateEnabled;
            // An identifier already held is used without asking the device for it again.
            if (m_deviceID)
                resolve();
            else
                m_deviceInfo->scheduleRetrievingAttributeWithName(std::string("deviceID"));
        } else {
            // Anything other than the string "enabled" lands here, including a value that is not a
            // string.
            m_beaconStatus = kBeaconStateUnknown;
            retryLater();
        }
    } else if (*name == "deviceID") {
        const auto* identifier = value.asString();
        // setDeviceID() can run resolve(), and if the search ends within that call cancel() clears
        // m_deviceInfo; this copy keeps the info usable below.
        auto keep = m_deviceInfo;
        setDeviceID(identifier ? std::optional<std::string>(*identifier) : std::nullopt);
        if (m_beaconStatus == kBeaconStateEnabled && keep)
            keep->cancelRetrievingAllAttributes();
    }
}

void MPWiFiCPServiceProvider::infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>&, const std::optional<std::string>& name)
{
    if (&info != m_deviceInfo.get() || !name || !isStarted())
        return;
    if (*name == "beaconState") {
        m_beaconStatus = kBeaconStateUnknown;
        retryLater();
    } else if (*name == "deviceID") {
        // After a failed request, the value the info itself holds is tried before giving up on
        // this attempt.
        const auto current = m_deviceInfo->attributeWithName(std::string("deviceID"));
        const auto* identifier = current.asString();
        setDeviceID(identifier ? std::optional<std::string>(*identifier) : std::nullopt);
        // The retry starts again from the beacon question, because resolve() has no identifier to
        // use.
        if (!m_deviceID)
            retryLater();
    }
}

void MPWiFiCPServiceProvider::serviceDidResolveAttributes(MPService& service)
{
    if (&service != m_printService.get())
        return;
    // cancel() drops the member, so this copy keeps the service for the rest of the call.
    auto resolved = m_printService;
    auto self = shared_from_this();
    // No serial number is compared here, since the identifier came from the device info; whether
    // the favourites keep the service decides the outcome.
    const bool kept = GBCPFavoritesServiceBrowser::sharedCPFavoritesServiceBrowser()->registerPrintService(resolved);
    cancel();
    if (kept)
        notifyDidFindService();
    else
        notifyDidNotFindService();
}

void MPWiFiCPServiceProvider::serviceDidNotResolve(MPService& service, const std::optional<platform::Error>&)
{
    if (&service != m_printService.get())
        return;
    notifyDidNotFindService();
}
