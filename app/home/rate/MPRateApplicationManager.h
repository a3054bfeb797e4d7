#pragma once
// Now and then asks the user to rate the application in the store: it
// counts successful prints, scans and captures, shows the prompt when the
// count reaches a trigger that grows from 0 to 2 to 4, remembers the answer
// in user defaults and opens the store page when the user agrees. A user
// who rated or declined is not asked again. Main thread only.

#include <memory>
#include <optional>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"

inline constexpr const char* kRateApplicationManagerCounterKey = "RateApplicationManagerCounterKey";
inline constexpr const char* kRateApplicationManagerTriggerCounterKey = "RateApplicationManagerTriggerCounterKey";
inline constexpr const char* kRateApplicationManagerStateKey = "RateApplicationManagerStateKey";
// The application's listing in the store.
inline constexpr const char* kMPApplicationStorePageAddress = "https://apps.example.com/steward";

enum MPRateApplicationState : int {
    MPRateApplicationStateNeverAnswered = 0,
    MPRateApplicationStateRated = 1,
    MPRateApplicationStatePostponed = 2,
    MPRateApplicationStateDeclined = 3,
};

class MPRateApplicationManager : public platform::AlertViewDelegate, public std::enable_shared_from_this<MPRateApplicationManager> {
public:
    [[nodiscard]] static std::shared_ptr<MPRateApplicationManager> sharedRateManager();
    MPRateApplicationManager();
    ~MPRateApplicationManager() override;

    // Counts one success; shows the prompt `delay` seconds later when it is
    // due (the answer is YES then). The sender is not used.
    bool showRateDialogIfRequired(const void* sender, double delay);
    void incrementCounter();
    // After a failure: the count starts again from 0.
    void resetCounter();
    void updateTriggerCounter();
    void setupManager();
    // Forgets everything stored: the prompt can come again.
    void resetManager();
    void startRateApplicationDialog();
    void updateWithState(int state);
    void finishRateApplicationDialogWithState(int state);
    void saveState();

    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

    [[nodiscard]] int counter() const { return m_counter; }
    [[nodiscard]] int triggerCounter() const { return m_triggerCounter; }
    [[nodiscard]] int state() const { return m_state; }
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alertView() const { return m_alertView; }

private:
    void showAllertView();
    void dismissAllertView();
    void startObservingNotifications();
    void stopObservingNotifications();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    int m_counter { 0 };
    int m_triggerCounter { 0 };
    std::shared_ptr<platform::AlertView> m_alertView;
    int m_state { 0 };
    bool m_observing { false };
};
