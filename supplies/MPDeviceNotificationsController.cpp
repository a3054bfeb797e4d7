/*
 * Keeps a filtered copy of one printer's state list and derives the badge count and hint from it
 * and its source. An update pulls the list from the source, carries over the opened marks,
 * replaces the stored list, sets the count and then tells the listener whether to present a hint
 * or that issues are resolved. Alert and hint checks read the source afresh, while the count uses
 * the stored list. Changing the source fetches nothing, so the list stays empty until the next
 * update.
 */
#include "supplies/MPDeviceNotificationsController.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"

namespace device_notifications_detail {

// Lower numbers are worse, so this starting value lies above the real severities and is what an
// empty list yields.
constexpr int kNoSeverity = 5;
constexpr int kInformationSeverity = 4;

// Comparing optionals lets a state without a name simply count as not ready.
bool isReady(const MPDeviceStateInfo& state) { return state.name() == std::optional<std::string>("ready"); }

// Equal records always share this key (a string id when either has one,
// else the name), so the opened marks are carried by looking up the key
// instead of comparing every new record with every old one.
std::string carryKey(const MPDeviceStateInfo& state)
{
    // The prefixes keep the two kinds of key apart: id 7 gives "#7", while a state named "7" gives
    // "$7".
    if (state.stringID() != 0)
        return "#" + std::to_string(state.stringID());
    return "$" + state.name().value_or("");
}

} // namespace device_notifications_detail

MPBannerInfo MPBannerInfo::bannerInfoWithType(long type, std::string message, std::string identifier)
{
    return MPBannerInfo { type, std::move(message), std::move(identifier), 2 };
}

std::optional<MPBannerInfo> MPBannerInfo::bannerInfoWithKindType(long kind)
{
    const char* key = kind == 0 ? "cLearnHowToPrint_Message" : kind == 1 ? "cLearnHowToPrintDocuments_Message" : nullptr;
    if (!key)
        return std::nullopt;
    std::string text = platform::Bundle::mainBundle()->localizedString(key, "");
    // A missing translation may come back empty or as the key itself; either way there is no
    // banner.
    if (text.empty() || text == key)
        return std::nullopt;
    if (kind == 0)
        if (auto at = text.find("%@"); at != std::string::npos)
            text.replace(at, 2, platform::Device::currentDevice()->localizedModel());
    return MPBannerInfo { kLearnHowToPrintType, std::move(text),
        kind == 0 ? "?DeviceName$PrintFromYourMobileDevice" : "PrintDocumentsUsingQuillmere", kind };
}

MPDeviceNotificationsController::StateList MPDeviceNotificationsController::sourceList() const
{
    return m_source ? m_source() : StateList {};
}

int MPDeviceNotificationsController::lowestSeverity(const StateList& list)
{
    // Null entries are skipped. Severities 4, 2 and 3 give 2.
    int lowest = device_notifications_detail::kNoSeverity;
    for (const auto& state : list)
        if (state)
            lowest = std::min(lowest, static_cast<int>(state->severity()));
    return lowest;
}

void MPDeviceNotificationsController::setBadgeCount(int count)
{
    // Stored before the callback so that a listener asking for the count gets the new value. The
    // callback also runs when the number is unchanged.
    m_badgeCount = count;
    if (m_listener.badgeCountChanged)
        m_listener.badgeCountChanged(count);
}

void MPDeviceNotificationsController::setStateSource(StateSource source)
{
    m_source = std::move(source);
    // The opened marks live in these records, so dropping them keeps one printer's marks from
    // reaching another's states.
    m_status.clear();
    setBadgeCount(0);
}

void MPDeviceNotificationsController::statusDidChange()
{
    StateList fresh;
    bool hasIssue = false;
    // The old records under each key, in list order: the first equal one wins.
    std::unordered_map<std::string, std::vector<const MPDeviceStateInfo*>> previous;
    // The map holds plain pointers into the stored list, which must therefore stay untouched until
    // the loop below is done.
    previous.reserve(m_status.size());
    for (const auto& old : m_status)
        previous[device_notifications_detail::carryKey(*old)].push_back(old.get());
    const StateList incoming = sourceList();
    for (const auto& state : incoming) {
        if (!state)
            continue;
        const auto& record = state;
        // The key just narrows the candidates; isEqual decides whether the mark is carried over.
        if (auto bucket = previous.find(device_notifications_detail::carryKey(*record)); bucket != previous.end())
            for (const auto* old : bucket->second)
                if (old->isEqual(*record)) {
                    record->setKnowledge(old->knowledge());
                    break;
                }
        if (record->severity() < device_notifications_detail::kInformationSeverity)
            hasIssue = true;
        if (!device_notifications_detail::isReady(*record))
            fresh.push_back(record);
    }
    m_status = std::move(fresh);
    // Information alone shows no number, but counts once there is an issue. One unopened warning
    // with two unopened information records gives 3; the two information records alone give 0.
    setBadgeCount(hasIssue ? numberOfNotifications() : 0);

    if (m_badgeCount != 0) {
        if (m_listener.wantsToPresentHint)
            m_listener.wantsToPresentHint(firstTimeHint());
    } else if (m_listener.issuesResolved) {
        m_listener.issuesResolved();
    }
}

void MPDeviceNotificationsController::deviceBecameUnreachable()
{
    // The issues are not reported as resolved, since losing contact says nothing about them.
    setBadgeCount(0);
}

int MPDeviceNotificationsController::numberOfNotifications() const
{
    return static_cast<int>(std::count_if(m_status.begin(), m_status.end(),
        [](const auto& state) { return !state->knowledge() && !device_notifications_detail::isReady(*state); }));
}

bool MPDeviceNotificationsController::hasAlerts() const
{
    return lowestSeverity(sourceList()) < device_notifications_detail::kInformationSeverity;
}

std::optional<MPNotificationHint> MPDeviceNotificationsController::firstTimeHint() const
{
    if (platform::UserDefaults::standardUserDefaults()->boolForKey(kMPNotificationWasShownKey))
        return std::nullopt;
    const int lowest = lowestSeverity(sourceList());
    // Severity 1 gets the stop image, 2 and 3 the exclamation; 4, or 5 for an empty list, gives no
    // hint.
    if (lowest == 1)
        return MPNotificationHint { 1, "cSomethingIsWrongWithPrinter" };
    if (lowest == 2 || lowest == 3)
        return MPNotificationHint { 0, "cThzAdadeerNeedsYourAttention" };
    return std::nullopt;
}

void MPDeviceNotificationsController::hintDidShow()
{
    platform::UserDefaults::standardUserDefaults()->setBool(true, kMPNotificationWasShownKey);
}

void MPDeviceNotificationsController::didKnowledgeWithStatusItem(const MPDeviceStateInfo& item)
{
    // Matches by equality, so the caller may pass a copy. An item no longer listed changes nothing
    // and the listener is not called.
    auto found = std::find_if(m_status.begin(), m_status.end(), [&](const auto& state) { return state->isEqual(item); });
    if (found == m_status.end())
        return;
    (*found)->setKnowledge(true);
    setBadgeCount(numberOfNotifications());
}

void MPDeviceNotificationsController::removeBannerInfo(const MPBannerInfo& info)
{
    // Removes every equal banner, as adding does not check for duplicates.
    std::erase(m_banners, info);
}
