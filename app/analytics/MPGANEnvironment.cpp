#include "app/analytics/MPGANEnvironment.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "core/system/NSBundle+GBInfoDictionaryExtension.h"
#include "core/system/NSLocale+Additions.h"
#include "core/system/UIDevice+MPExtension.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"

namespace mpgan_environment_detail {

std::mutex& identifierLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<std::string>& cachedIdentifier()
{
    static std::optional<std::string> identifier;
    return identifier;
}

std::string shortVersion()
{
    auto bundle = platform::Bundle::mainBundle();
    return bundle ? NSBundle_GBInfoDictionaryExtension::gb_shortVersion(*bundle).value_or("") : std::string();
}

MPGANLaunchFacts systemLaunchFacts()
{
    auto device = platform::Device::currentDevice();
    return { device->systemVersion(), shortVersion(), NSLocale_Additions::deviceLanguageCode(), device->model() };
}

bool optInIsOn()
{
    return platform::UserDefaults::standardUserDefaults()->boolForKey(kMPGANEnableKey);
}

} // namespace mpgan_environment_detail

std::string MPGANUniqueUserIdentifier()
{
    std::lock_guard lock(mpgan_environment_detail::identifierLock());
    auto& cached = mpgan_environment_detail::cachedIdentifier();
    if (cached)
        return *cached;
    auto defaults = platform::UserDefaults::standardUserDefaults();
    auto stored = defaults->stringForKey(kMPUniqueUserIdentifierKey);
    if (!stored) {
        stored = UIDevice_MPExtension::uniqueApplicationIdentifier();
        defaults->setObject(platform::Value(*stored), kMPUniqueUserIdentifierKey);
    }
    cached = stored;
    return *cached;
}

void MPGANResetUniqueUserIdentifierCacheForTesting()
{
    std::lock_guard lock(mpgan_environment_detail::identifierLock());
    mpgan_environment_detail::cachedIdentifier().reset();
}

MPGANEnvironment& MPGANEnvironment::environment()
{
    static MPGANEnvironment shared(MPGANClient::sharedInstance(), mpgan_environment_detail::systemLaunchFacts);
    return shared;
}

MPGANEnvironment::MPGANEnvironment(std::shared_ptr<MPGANClient> client, LaunchFactsSource launchFacts)
    : m_client(std::move(client))
    , m_launchFacts(std::move(launchFacts))
{
}

bool MPGANEnvironment::isTrackingEnabled() const
{
    return mpgan_environment_detail::optInIsOn();
}

void MPGANEnvironment::enableGATracking(bool enable)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    bool stored = defaults->boolForKey(kMPGANEnableKey);
    if (enable == stored && stored)
        return;
    if (enable) {
        defaults->setBool(true, kMPGANEnableKey);
        (void)defaults->synchronize();
        startTracking();
        sendInitialEvents();
        return;
    }
    // While the flag is still on, so that a running client is opted out.
    stopTracking();
    defaults->setBool(false, kMPGANEnableKey);
    (void)defaults->synchronize();
}

void MPGANEnvironment::startTracking()
{
    if (!isTrackingEnabled())
        return;
    m_client->setOptOut(false);
    m_client->setDefaultTracker(m_client->trackerWithTrackingId(kMPGANTrackingID));
    m_client->setDispatchInterval(10);
    auto tracker = m_client->defaultTracker();
    // The application-name field carries the short version.
    tracker->set("&an", mpgan_environment_detail::shortVersion());
    tracker->set("&aip", "1");
}

void MPGANEnvironment::stopTracking()
{
    if (isTrackingEnabled())
        m_client->setOptOut(true);
}

void MPGANEnvironment::sendHit(MPGANHit hit, const Dimensions& dimensions)
{
    hit[MPGANHitBuilder::customDimensionKey(1)] = MPGANUniqueUserIdentifier();
    for (const auto& [index, value] : dimensions)
        hit[MPGANHitBuilder::customDimensionKey(index)] = value;
    if (auto tracker = m_client->defaultTracker())
        tracker->send(hit);
}

bool MPGANEnvironment::trackEvent(const std::optional<std::string>& category, const std::optional<std::string>& action,
    const std::optional<std::string>& label, long long value, const Dimensions& dimensions)
{
    if (!isTrackingEnabled())
        return true;
    auto hit = MPGANHitBuilder::event(category.value_or(""), action, label, value);
    if (!category)
        hit.erase("&ec");
    sendHit(std::move(hit), dimensions);
    return true;
}

void MPGANEnvironment::trackScreenView(const std::optional<std::string>& screen, const Dimensions& dimensions)
{
    if (!isTrackingEnabled() || !screen)
        return;
    auto hit = MPGANHitBuilder::screenView();
    hit["&cd"] = *screen;
    sendHit(std::move(hit), dimensions);
}

void MPGANEnvironment::saveView(const std::optional<std::string>& name)
{
    if (!name)
        return;
    if (isTrackingEnabled())
        trackScreenView(name);
    else
        m_savedViews.push_back(*name);
}

void MPGANEnvironment::saveEvent(const std::optional<std::string>& category, const std::optional<std::string>& action,
    const std::optional<std::string>& label, std::int32_t value)
{
    if (isTrackingEnabled())
        trackEvent(category, action, label, value);
    else
        m_savedEvents.push_back({ category, action, label, value });
}

void MPGANEnvironment::sendInitialEvents()
{
    auto facts = m_launchFacts ? m_launchFacts() : MPGANLaunchFacts {};
    trackEvent(std::string("OS version"), facts.systemVersion, std::nullopt, 0);
    trackEvent(std::string("Application version"), facts.applicationVersion, std::nullopt, 0);
    trackEvent(std::string("Application language"), facts.language, std::nullopt, 0);
    trackEvent(std::string("Device model"), facts.deviceModel, std::nullopt, 0);
    auto views = std::move(m_savedViews);
    m_savedViews.clear();
    for (const auto& view : views)
        trackScreenView(view);
    auto events = std::move(m_savedEvents);
    m_savedEvents.clear();
    for (const auto& event : events)
        trackEvent(event.category, event.action, event.label, event.value);
}

void MPGANEnvironment::trackPrintFileTransaction(const std::string& fileType, unsigned pagesCount,
    const std::optional<std::string>& colorMode, const std::string& inputSourceType, const std::string& printerName)
{
    const float pricePerPage = colorMode == std::string("color") ? 0.1f : 0.015f;
    const auto transactionId = NSString_MPExtension::generateUUID();
    auto tracker = m_client->trackerWithTrackingId(kMPGANTrackingID);
    tracker->send(MPGANHitBuilder::transaction(transactionId, printerName, pricePerPage, 0, 0, std::nullopt));
    std::string name = fileType;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    tracker->send(MPGANHitBuilder::item(transactionId, name, printerName, inputSourceType, pricePerPage, pagesCount, std::nullopt));
}

void MPGANEnvironment::markDate()
{
    m_date = std::chrono::system_clock::now();
}

bool MPGANEnvironment::isDateOutOfDay() const
{
    return !m_date || std::chrono::system_clock::now() - *m_date >= std::chrono::seconds(86400);
}
