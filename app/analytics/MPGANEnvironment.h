#pragma once
// The analytics environment: the single record of what the user does. It
// applies the user's opt-in ("MPGANEnable", read afresh at every use),
// attaches the unique user identifier (custom dimension 1) to every event
// and screen view, holds back early screens and events in memory until the
// user opts in, and records printed files as transactions.
//
// The common send path (trackEvent…, trackScreenView) may be called from
// any thread; everything else (the held-back lists, the hand-over fields)
// lives on the main thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/analytics/MPGANClient.h"
#include "platform/foundation/Value.h"

inline constexpr const char* kMPGANEnableKey = "MPGANEnable";
inline constexpr const char* kMPUniqueUserIdentifierKey = "MPUniqueUserIdentifier";
// The screen-timing record (the key is spelled so on purpose) and its keys.
inline constexpr const char* kMPGANTrackingScreenInfoKey = "MPGANTracckingScreenInfo";
inline constexpr const char* kMPGANTrackingScreenKey = "MPGANTrackingScreen";
inline constexpr const char* kMPGANTrackingScreenStateKey = "MPGANTrackingScreenState";
inline constexpr const char* kMPGANTrackingScreenTimeStampKey = "MPGANTrackingScreenTimeStamp";

// The unique user identifier: written once under "MPUniqueUserIdentifier",
// then the same for the life of the installation; cached for the process.
[[nodiscard]] std::string MPGANUniqueUserIdentifier();
// Forgets the process cache (tests that start a fresh installation).
void MPGANResetUniqueUserIdentifierCacheForTesting();

struct MPGANSavedEvent {
    std::optional<std::string> category;
    std::optional<std::string> action;
    std::optional<std::string> label;
    std::int32_t value { 0 };
};

// The four facts sent when tracking starts.
struct MPGANLaunchFacts {
    std::string systemVersion;
    std::string applicationVersion;
    std::string language;
    std::string deviceModel;
};

class MPGANEnvironment {
public:
    using Dimensions = std::map<int, std::string>;
    using LaunchFactsSource = std::function<MPGANLaunchFacts()>;
    // 0 active, 1 inactive, 2 background.
    using ApplicationStateSource = std::function<int()>;

    // The process's environment, on the shared client.
    [[nodiscard]] static MPGANEnvironment& environment();

    // An environment of its own (tests): its own client and launch facts.
    MPGANEnvironment(std::shared_ptr<MPGANClient> client, LaunchFactsSource launchFacts);

    ~MPGANEnvironment();
    MPGANEnvironment(const MPGANEnvironment&) = delete;
    MPGANEnvironment& operator=(const MPGANEnvironment&) = delete;

    [[nodiscard]] const std::shared_ptr<MPGANClient>& client() const { return m_client; }

    // Switches the opt-in; switching on configures the client and sends the
    // launch facts and the held-back hits.
    void enableGATracking(bool enable);
    [[nodiscard]] bool isTrackingEnabled() const;
    // Also installs the process's terminate handler, which reports an
    // uncaught exception ("Crash was happened") through this environment
    // while the opt-in is on, then aborts.
    void startTracking();
    void stopTracking();
    // Gives the client its default tracker and its fields, as startTracking
    // does with the opt-in on, without touching the opt-out switch.
    void configureDefaultTracker();

    // Held back while the opt-in is off; a missing name is dropped.
    void saveView(const std::optional<std::string>& name);
    void saveEvent(const std::optional<std::string>& category, const std::optional<std::string>& action,
        const std::optional<std::string>& label, std::int32_t value);
    void sendInitialEvents();
    [[nodiscard]] const std::vector<std::string>& savedViews() const { return m_savedViews; }
    [[nodiscard]] const std::vector<MPGANSavedEvent>& savedEvents() const { return m_savedEvents; }

    // The common send path: dropped while the opt-in is off. An extra
    // dimension 1 replaces the identifier.
    bool trackEvent(const std::optional<std::string>& category, const std::optional<std::string>& action,
        const std::optional<std::string>& label, long long value, const Dimensions& dimensions = {});
    void trackScreenView(const std::optional<std::string>& screen, const Dimensions& dimensions = {});

    // A printed file, sent whatever the opt-in (the client's opt-out decides).
    void trackPrintFileTransaction(const std::string& fileType, unsigned pagesCount,
        const std::optional<std::string>& colorMode, const std::string& inputSourceType, const std::string& printerName);

    // Times the background periods of one tracked screen across
    // application states; the record lives in user defaults.
    void startTrackingAppStateChangesForScreen(const std::string& screen);
    void stopTrackingAppStateChangesForScreen(const std::string& screen);
    void stopScreenTrackingForAppStateChanges();
    void handleAppDidEnterBackground();
    void handleAppWillEnterForeground();
    void handleAppDidFinishLaunching();
    void trackTerminateEventForTrackingScreen(const std::optional<std::string>& screen);
    // The shared application's state unless set.
    void setApplicationStateSource(ApplicationStateSource source) { m_applicationState = std::move(source); }

    void markDate();
    // True before the first markDate and again a day after it.
    [[nodiscard]] bool isDateOutOfDay() const;
    void setDateForTesting(std::optional<std::chrono::system_clock::time_point> date) { m_date = date; }

    // Facts that screens hand to each other for their later events. The
    // scanning screens keep the scan in progress in scanInfo (their keys).
    [[nodiscard]] platform::Value& scanInfo() { return m_scanInfo; }
    std::optional<std::string> contentSource;
    bool framewiseResultEditedManually { false };
    std::optional<std::string> localNotificationMessage;
    std::uint32_t transferedFiles { 0 };
    std::uint32_t transferedFolders { 0 };
    std::uint32_t localFiles { 0 };
    std::uint32_t localFilesSize { 0 };

private:
    void sendHit(MPGANHit hit, const Dimensions& dimensions);

    std::shared_ptr<MPGANClient> m_client;
    LaunchFactsSource m_launchFacts;
    ApplicationStateSource m_applicationState;
    std::vector<std::string> m_savedViews;
    std::vector<MPGANSavedEvent> m_savedEvents;
    std::optional<std::chrono::system_clock::time_point> m_date;
    platform::Value m_scanInfo { platform::Value::dictionary() };
};
