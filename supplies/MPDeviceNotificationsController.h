#pragma once
// Turns the states and alerts of one printer into the application's
// notifications: the list of states worth showing (without "ready"), the
// user's opened marks carried from one update to the next, the bell's
// count, whether a first-time hint is due, and the banners the
// notifications list shows above the states.
//
// Where the states come from is a source handed in by the owner (the
// printer's status observer's display list); without one the list is
// empty. The owner calls statusDidChange() when the source has news.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPDeviceStateInfo.h"

// A banner record: a severity read like a state's (1 an error, 2 and 3 a
// warning, anything else information), the text shown, the help page a tap
// opens, and the kind (0 learn how to print, 1 learn how to print
// documents, 2 any other banner).
struct MPBannerInfo {
    long type { 0 };
    std::string message;
    std::string identifier;
    long kind { 2 };

    // The learn-how-to-print banners' severity.
    static constexpr long kLearnHowToPrintType = 4;

    // A banner of kind 2.
    [[nodiscard]] static MPBannerInfo bannerInfoWithType(long type, std::string message, std::string identifier);
    // Kind 1 "cLearnHowToPrintDocuments_Message" with the page
    // "PrintDocumentsUsingQuillmere", kind 0 "cLearnHowToPrint_Message"
    // (its "%@" the phone's or tablet's localised model name) with
    // "?DeviceName$PrintFromYourMobileDevice", both of type 4; none for
    // other kinds or when the text is missing.
    [[nodiscard]] static std::optional<MPBannerInfo> bannerInfoWithKindType(long kind);
    bool operator==(const MPBannerInfo&) const = default;
};

// The hint offered next to the bell the first time the printer has an issue.
struct MPNotificationHint {
    int imageType { 0 }; // 1 stop (error), 0 exclamation (warning)
    std::string messageKey;
    bool operator==(const MPNotificationHint&) const = default;
};

inline constexpr const char* kMPNotificationWasShownKey = "notificationWasShown";

// What takes a closed banner into the notifications list; the device
// environment's notifications controller is one, so screens below the home
// screen reach it through MPDeviceEnvironment.
class IMPBannerInfoCollector {
public:
    virtual ~IMPBannerInfoCollector() = default;
    virtual void addBannerInfo(const MPBannerInfo& info) = 0;
};

class MPDeviceNotificationsController {
public:
    using StateList = std::vector<std::shared_ptr<MPDeviceStateInfo>>;
    using StateSource = std::function<StateList()>;

    struct Listener {
        // The count changed (0 hides the number).
        std::function<void(int count)> badgeCountChanged;
        // There are notifications; the hint is none when none is due.
        std::function<void(const std::optional<MPNotificationHint>& hint)> wantsToPresentHint;
        std::function<void()> issuesResolved;
    };

    void setListener(Listener listener) { m_listener = std::move(listener); }

    // Follows another printer's states: opened marks are dropped and the count is 0.
    // A null source (no printer, or one without address) gives an empty list.
    void setStateSource(StateSource source);

    // The source has news: rebuild the list, keep the opened marks, set the count, tell the listener.
    void statusDidChange();

    // The printer cannot be reached: count 0, the list itself is kept.
    void deviceBecameUnreachable();

    [[nodiscard]] const StateList& status() const { return m_status; }
    [[nodiscard]] int badgeCount() const { return m_badgeCount; }
    // Unopened records that are not "ready".
    [[nodiscard]] int numberOfNotifications() const;
    // The worst severity among the listed states (1 an error, 2 and 3 a
    // warning, 4 information, 5 for none): the badge's colour.
    [[nodiscard]] int topSeverity() const { return lowestSeverity(m_status); }
    // The source's worst state is an error or a warning.
    [[nodiscard]] bool hasAlerts() const;
    // None once "notificationWasShown" is set or while the worst state is only information.
    [[nodiscard]] std::optional<MPNotificationHint> firstTimeHint() const;
    // The hint was shown: no hint is offered again.
    void hintDidShow();

    // The user opened `item` from the list: it no longer counts.
    void didKnowledgeWithStatusItem(const MPDeviceStateInfo& item);

    void addBannerInfo(const MPBannerInfo& info) { m_banners.push_back(info); }
    void removeBannerInfo(const MPBannerInfo& info);
    [[nodiscard]] const std::vector<MPBannerInfo>& banners() const { return m_banners; }

private:
    [[nodiscard]] StateList sourceList() const;
    [[nodiscard]] static int lowestSeverity(const StateList& list);
    void setBadgeCount(int count);

    StateSource m_source;
    StateList m_status;
    std::vector<MPBannerInfo> m_banners;
    Listener m_listener;
    int m_badgeCount { 0 };
};
