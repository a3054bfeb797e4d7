/*
 * Decides which user actions become analytics hits and sends them through the client's trackers.
 * Events and screen views pass a check of the stored opt-in and get the user identifier before
 * they go to the default tracker; printed-file transactions skip both steps. Switching the opt-in
 * on must set up that tracker before the launch facts and held-back hits are sent. A record in
 * user defaults carries the tracked screen across background, foreground and relaunch. Crash
 * reports find their environment through one process-wide pointer, which startTracking sets.
 */
#include "app/analytics/MPGANEnvironment.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <typeinfo>

#include <cxxabi.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/analytics/MPGANVocabulary.h"
#include "core/system/NSBundle+GBInfoDictionaryExtension.h"
#include "core/system/NSLocale+Additions.h"
#include "core/system/UIDevice+MPExtension.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"

namespace mpgan_environment_detail {

// A function-local static is built on first use, so the lock is ready even for a caller that runs
// during static initialization.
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
    // A missing bundle and a missing version both give an empty string.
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

std::string text(MPGANText entry)
{
    return std::string(MPGANVocabularyText(entry));
}

// Fills the one "%@" of a vocabulary text.
std::string filled(MPGANText entry, const std::string& argument)
{
    auto result = text(entry);
    // A text without the marker comes back unchanged, and the argument is not used.
    if (auto at = result.find("%@"); at != std::string::npos)
        result.replace(at, 2, argument);
    return result;
}

int sharedApplicationState()
{
    switch (platform::Application::sharedApplication()->applicationState()) {
    case platform::ApplicationState::Active:
        return 0;
    case platform::ApplicationState::Inactive:
        return 1;
    case platform::ApplicationState::Background:
        return 2;
    }
    // Reached only by a value outside the three cases, which then counts as inactive.
    return 1;
}

void writeRecord(const platform::Value& record)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // Replaces the whole record, so a key the caller leaves out, such as the time stamp, is gone
    // afterwards.
    defaults->setObject(record, kMPGANTrackingScreenInfoKey);
    (void)defaults->synchronize();
}

// The environment whose startTracking installed the terminate handler.
std::atomic<MPGANEnvironment*>& crashReporter()
{
    // Atomic because the terminate handler can run on whichever thread failed.
    static std::atomic<MPGANEnvironment*> environment { nullptr };
    return environment;
}

std::string demangled(const char* name)
{
    int status = 0;
    // The demangler allocates its result with malloc, hence the free below, which also accepts
    // null. If demangling fails, the raw name is used.
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable ? readable : name;
    std::free(readable);
    return result;
}

// "<exception type>. <reason>"; nothing without an exception in flight.
std::optional<std::string> crashAction()
{
    // Terminate can also be called with no exception, for example when a joinable std::thread is
    // destroyed; the pointer is then null.
    auto exception = std::current_exception();
    if (!exception)
        return std::nullopt;
    try {
        // Rethrown to sort it by type: a std::runtime_error with the message "disk full" gives
        // "std::runtime_error. disk full".
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        return demangled(typeid(error).name()) + ". " + error.what();
    } catch (...) {
        // A thrown value outside std::exception has no message to read, so a thrown int gives
        // "int. " with an empty reason.
        auto* type = abi::__cxa_current_exception_type();
        return (type ? demangled(type->name()) : std::string("unknown")) + ". ";
    }
}

// A terminate handler must not return, so this ends in abort whether or not a report was sent.
[[noreturn]] void reportCrashAndAbort()
{
    auto* environment = crashReporter().load();
    if (environment && environment->isTrackingEnabled()) {
        if (auto action = crashAction())
            (void)environment->trackEvent(text(MPGANText::CrashWasHappened), action, std::nullopt, 0);
    }
    std::abort();
}

} // namespace mpgan_environment_detail

// Looks in the process cache, then in user defaults, and generates an identifier only if both are
// empty. The lock is held throughout; otherwise two first callers could each generate one and
// return different values.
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
    // Receives the function and not its result, so the launch facts are read when they are sent.
    static MPGANEnvironment shared(MPGANClient::sharedInstance(), mpgan_environment_detail::systemLaunchFacts);
    return shared;
}

MPGANEnvironment::MPGANEnvironment(std::shared_ptr<MPGANClient> client, LaunchFactsSource launchFacts)
    : m_client(std::move(client))
    , m_launchFacts(std::move(launchFacts))
{
}

MPGANEnvironment::~MPGANEnvironment()
{
    auto* self = this;
    // Clears the pointer only if it still names this object; an environment that started tracking
    // later stays registered. A failed exchange writes the current value into its first argument,
    // hence the local copy.
    mpgan_environment_detail::crashReporter().compare_exchange_strong(self, nullptr);
}

bool MPGANEnvironment::isTrackingEnabled() const
{
    return mpgan_environment_detail::optInIsOn();
}

void MPGANEnvironment::enableGATracking(bool enable)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    bool stored = defaults->boolForKey(kMPGANEnableKey);
    // Only switching on while already on is skipped. Switching off while off still runs the steps
    // below and removes any screen record.
    if (enable == stored && stored)
        return;
    if (enable) {
        // The flag goes first because both calls below check it. With it off, sendInitialEvents
        // would empty the held-back lists while trackEvent and trackScreenView dropped their
        // contents.
        defaults->setBool(true, kMPGANEnableKey);
        (void)defaults->synchronize();
        startTracking();
        sendInitialEvents();
        return;
    }
    // While the flag is still on, so that a running client is opted out.
    stopTracking();
    stopScreenTrackingForAppStateChanges();
    defaults->setBool(false, kMPGANEnableKey);
    (void)defaults->synchronize();
}

void MPGANEnvironment::startTracking()
{
    // Whatever the opt-in, replacing any earlier handler.
    mpgan_environment_detail::crashReporter() = this;
    std::set_terminate(mpgan_environment_detail::reportCrashAndAbort);
    if (!isTrackingEnabled())
        return;
    m_client->setOptOut(false);
    configureDefaultTracker();
}

void MPGANEnvironment::configureDefaultTracker()
{
    // The client returns the same tracker for the same id, so a repeated call only rewrites its
    // fields. Printed-file transactions use this tracker too and carry these fields once they are
    // set.
    m_client->setDefaultTracker(m_client->trackerWithTrackingId(kMPGANTrackingID));
    m_client->setDispatchInterval(10);
    auto tracker = m_client->defaultTracker();
    // The application-name field carries the short version.
    tracker->set("&an", mpgan_environment_detail::shortVersion());
    // Asks the receiving side to anonymize the sender's IP address.
    tracker->set("&aip", "1");
}

void MPGANEnvironment::stopTracking()
{
    // The opt-out also stops printed-file transactions, which do not look at the opt-in. User
    // messages still pass.
    if (isTrackingEnabled())
        m_client->setOptOut(true);
}

void MPGANEnvironment::sendHit(MPGANHit hit, const Dimensions& dimensions)
{
    // Set before the loop, so that an entry with index 1 can overwrite it.
    hit[MPGANHitBuilder::customDimensionKey(1)] = MPGANUniqueUserIdentifier();
    for (const auto& [index, value] : dimensions)
        hit[MPGANHitBuilder::customDimensionKey(index)] = value;
    // Until a default tracker is configured, the hit is dropped silently.
    if (auto tracker = m_client->defaultTracker())
        tracker->send(hit);
}

// The result is true even when the event was dropped, so it does not tell whether anything was
// sent.
bool MPGANEnvironment::trackEvent(const std::optional<std::string>& category, const std::optional<std::string>& action,
    const std::optional<std::string>& label, long long value, const Dimensions& dimensions)
{
    if (!isTrackingEnabled())
        return true;
    auto hit = MPGANHitBuilder::event(category.value_or(""), action, label, value);
    // The builder needs a string, so a missing category goes in as "" and its key is removed here.
    // A category that was given but is empty keeps its key.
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

// Unlike saveView, this keeps an event whose category is missing; it is later sent without "&ec".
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
    // Without a source the facts are blank, and the four events still go out with empty actions.
    auto facts = m_launchFacts ? m_launchFacts() : MPGANLaunchFacts {};
    using mpgan_environment_detail::text;
    trackEvent(text(MPGANText::OSVersion), facts.systemVersion, std::nullopt, 0);
    trackEvent(text(MPGANText::ApplicationVersion), facts.applicationVersion, std::nullopt, 0);
    trackEvent(text(MPGANText::ApplicationLanguage), facts.language, std::nullopt, 0);
    trackEvent(text(MPGANText::DeviceModel), facts.deviceModel, std::nullopt, 0);
    // The list is moved out and then cleared, because a moved-from vector is not guaranteed to be
    // empty. Views go before events, so the order in which the two kinds were saved relative to
    // each other is lost.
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
    // The match is exact: a missing mode, or "Color" with a capital, gets the lower price.
    const float pricePerPage = colorMode == std::string("color") ? 0.1f : 0.015f;
    const auto transactionId = NSString_MPExtension::generateUUID();
    // Asks for the tracker by id, so this works before a default tracker is set. Sending directly
    // to it skips sendHit, and no user identifier is attached.
    auto tracker = m_client->trackerWithTrackingId(kMPGANTrackingID);
    tracker->send(MPGANHitBuilder::transaction(transactionId, printerName, pricePerPage, 0, 0, std::nullopt));
    std::string name = fileType;
    // Taken as unsigned char because std::tolower is undefined for negative values, which bytes
    // outside ASCII can have as plain char. "PDF" becomes "pdf".
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    tracker->send(MPGANHitBuilder::item(transactionId, name, printerName, inputSourceType, pricePerPage, pagesCount, std::nullopt));
}

void MPGANEnvironment::startTrackingAppStateChangesForScreen(const std::string& screen)
{
    if (!isTrackingEnabled() || screen.empty())
        return;
    const int state = m_applicationState ? m_applicationState() : mpgan_environment_detail::sharedApplicationState();
    mpgan_environment_detail::writeRecord(platform::Value::dictionary({ { kMPGANTrackingScreenKey, platform::Value(screen) },
        { kMPGANTrackingScreenStateKey, platform::Value(static_cast<long long>(state)) } }));
}

void MPGANEnvironment::stopTrackingAppStateChangesForScreen(const std::string& screen)
{
    const int state = m_applicationState ? m_applicationState() : mpgan_environment_detail::sharedApplicationState();
    // In the background the record is kept, since handleAppWillEnterForeground needs it to time
    // the period.
    if (state == 2)
        return;
    const auto record = platform::UserDefaults::standardUserDefaults()->dictionaryForKey(kMPGANTrackingScreenInfoKey);
    // Another screen may have taken over the record, so only the screen it names can remove it.
    // The contains check keeps an absent key from matching an empty name.
    if (record[kMPGANTrackingScreenKey].stringValue() == screen && record.contains(kMPGANTrackingScreenKey))
        stopScreenTrackingForAppStateChanges();
}

void MPGANEnvironment::stopScreenTrackingForAppStateChanges()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(kMPGANTrackingScreenInfoKey);
    (void)defaults->synchronize();
}

void MPGANEnvironment::handleAppDidEnterBackground()
{
    const auto record = platform::UserDefaults::standardUserDefaults()->dictionaryForKey(kMPGANTrackingScreenInfoKey);
    if (!isTrackingEnabled() || !record.isDictionary())
        return;
    const auto screen = record[kMPGANTrackingScreenKey].stringValue();
    trackEvent(mpgan_environment_detail::filled(MPGANText::AppGoesBackgroundOnArg, screen), std::nullopt, std::nullopt, 0);
    // Marks the start of the background period; handleAppWillEnterForeground reads this state and
    // stamp to get its length.
    mpgan_environment_detail::writeRecord(platform::Value::dictionary({ { kMPGANTrackingScreenKey, platform::Value(screen) },
        { kMPGANTrackingScreenStateKey, platform::Value(2LL) }, { kMPGANTrackingScreenTimeStampKey, platform::Value(platform::Date::now()) } }));
}

void MPGANEnvironment::handleAppWillEnterForeground()
{
    const auto record = platform::UserDefaults::standardUserDefaults()->dictionaryForKey(kMPGANTrackingScreenInfoKey);
    if (!isTrackingEnabled() || !record.isDictionary())
        return;
    const auto screen = record[kMPGANTrackingScreenKey].stringValue();
    // Only a recorded background period is reported; with state 0 or 1 the record is just
    // rewritten below.
    if (record[kMPGANTrackingScreenStateKey].integerValue() == 2) {
        const auto* stamp = record[kMPGANTrackingScreenTimeStampKey].asDate();
        // The interval to a past moment is negative, hence the minus sign: a stamp made 90 seconds
        // ago gives 90. A record without a stamp counts as 0.
        const double seconds = stamp ? -stamp->timeIntervalSinceNow() : 0;
        const auto format = mpgan_environment_detail::text(MPGANText::BackgroundTimeNumS);
        char action[96];
        // The vocabulary text is the format itself, so it must hold exactly one conversion, and
        // that for a double. Output beyond 95 characters is cut off.
        std::snprintf(action, sizeof action, format.c_str(), seconds);
        trackEvent(mpgan_environment_detail::filled(MPGANText::AppGoesForegroundOnArg, screen), std::string(action), std::nullopt, 0);
    }
    // Back to active and without a stamp, so the same period cannot be reported twice.
    mpgan_environment_detail::writeRecord(platform::Value::dictionary({ { kMPGANTrackingScreenKey, platform::Value(screen) },
        { kMPGANTrackingScreenStateKey, platform::Value(0LL) } }));
}

void MPGANEnvironment::handleAppDidFinishLaunching()
{
    if (!isTrackingEnabled())
        return;
    // A record still present at launch was not removed by the previous run, which is taken as
    // termination on that screen.
    const auto record = platform::UserDefaults::standardUserDefaults()->dictionaryForKey(kMPGANTrackingScreenInfoKey);
    std::optional<std::string> screen;
    if (record.isDictionary() && record.contains(kMPGANTrackingScreenKey))
        screen = record[kMPGANTrackingScreenKey].stringValue();
    trackTerminateEventForTrackingScreen(screen);
}

void MPGANEnvironment::trackTerminateEventForTrackingScreen(const std::optional<std::string>& screen)
{
    if (screen && isTrackingEnabled())
        trackEvent(mpgan_environment_detail::filled(MPGANText::AppWasTerminatedOnArg, *screen), std::nullopt, std::nullopt, 0);
    // Runs even when no event was sent, so a leftover record is not reported again at the next
    // launch.
    stopScreenTrackingForAppStateChanges();
}

void MPGANEnvironment::markDate()
{
    m_date = std::chrono::system_clock::now();
}

bool MPGANEnvironment::isDateOutOfDay() const
{
    // A day means 86400 elapsed seconds, not a new calendar date: marked at 23:00, this is still
    // false at 01:00 and turns true at 23:00, the exact second included.
    return !m_date || std::chrono::system_clock::now() - *m_date >= std::chrono::seconds(86400);
}
