/*
 * Each reported success either raises a stored count or, when the count has reached the trigger,
 * schedules the prompt on the main run loop. The tapped button comes back through the alert's
 * delegate call, which sends an analytics event, stores the answer and, for a rating, opens the
 * store page. While the prompt is up, background and foreground notifications are observed, so
 * leaving the application counts as postponing. The count, trigger and state live in members and
 * are written to user defaults together. Objects must be owned by a shared_ptr, because the
 * delayed call, the observers and the alert's delegate are all made from it.
 */
#include "app/home/rate/MPRateApplicationManager.h"

#include "app/analytics/MPGANEnvironment.h"
#include "app/analytics/MPGANVocabulary.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace rate_manager_detail {

std::string text(const char* key)
{
    return platform::Bundle::mainBundle()->localizedString(key, "");
}

// The indices follow the order in which showAllertView passes the titles: the cancel title is 0,
// then the action is 1 and "later" is 2. Reordering the buttons there without changing these would
// store the wrong answer.
inline constexpr int kLaterIndex = 2;
inline constexpr int kRateIndex = 1;
inline constexpr int kNoIndex = 0;

} // namespace rate_manager_detail

std::shared_ptr<MPRateApplicationManager> MPRateApplicationManager::sharedRateManager()
{
    static std::shared_ptr<MPRateApplicationManager> shared = std::make_shared<MPRateApplicationManager>();
    return shared;
}

MPRateApplicationManager::MPRateApplicationManager()
{
    setupManager();
}

MPRateApplicationManager::~MPRateApplicationManager()
{
    // The alert can be held elsewhere too, so it must lose its delegate before this object goes.
    if (m_alertView)
        m_alertView->setDelegate({});
    stopObservingNotifications();
    platform::RunLoop::main()->cancelPerforms(this);
}

bool MPRateApplicationManager::showRateDialogIfRequired(const void*, double delay)
{
    // Once the state is rated or declined, successes no longer even move the counter.
    if (m_state != MPRateApplicationStateNeverAnswered && m_state != MPRateApplicationStatePostponed)
        return false;
    // With trigger 2 and counter 0, two calls raise the counter to 1 and 2 and return false; the
    // third finds 2 < 2 false and goes on to prompt.
    if (m_counter < m_triggerCounter) {
        incrementCounter();
        return false;
    }
    resetCounter();
    // The raised trigger is only in memory here, since resetCounter has already saved; it reaches
    // the defaults with the next saveState, normally when the answer is stored.
    updateTriggerCounter();
    std::weak_ptr<MPRateApplicationManager> weakSelf = weak_from_this();
    // The block holds a weak pointer so that a pending prompt does not keep the manager alive, and
    // passing this as the target lets the destructor cancel it.
    platform::RunLoop::main()->performAfterDelay(delay, this, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->startRateApplicationDialog();
    });
    return true;
}

void MPRateApplicationManager::incrementCounter()
{
    ++m_counter;
    saveState();
}

void MPRateApplicationManager::resetCounter()
{
    m_counter = 0;
    saveState();
}

void MPRateApplicationManager::updateTriggerCounter()
{
    // Successive prompts take the trigger from 0 to 2, then to 4, where it stays.
    m_triggerCounter = m_triggerCounter == 0 ? 2 : 4;
}

void MPRateApplicationManager::setupManager()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    m_state = static_cast<int>(defaults->integerForKey(kRateApplicationManagerStateKey));
    m_counter = static_cast<int>(defaults->integerForKey(kRateApplicationManagerCounterKey));
    m_triggerCounter = static_cast<int>(defaults->integerForKey(kRateApplicationManagerTriggerCounterKey));
    // Writing the values straight back leaves all three keys present, even after resetManager
    // removed them.
    saveState();
}

void MPRateApplicationManager::resetManager()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    for (const char* key : { kRateApplicationManagerCounterKey, kRateApplicationManagerTriggerCounterKey, kRateApplicationManagerStateKey })
        defaults->removeObjectForKey(key);
    (void)defaults->synchronize();
    setupManager();
}

void MPRateApplicationManager::saveState()
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->setInteger(m_counter, kRateApplicationManagerCounterKey);
    defaults->setInteger(m_triggerCounter, kRateApplicationManagerTriggerCounterKey);
    defaults->setInteger(m_state, kRateApplicationManagerStateKey);
    (void)defaults->synchronize();
}

void MPRateApplicationManager::startRateApplicationDialog()
{
    showAllertView();
    startObservingNotifications();
}

void MPRateApplicationManager::updateWithState(int state)
{
    m_state = state;
    saveState();
}

void MPRateApplicationManager::finishRateApplicationDialogWithState(int state)
{
    updateWithState(state);
    if (state == MPRateApplicationStateRated) {
        // Observing goes on until the application returns to the foreground.
        if (auto application = platform::Application::sharedApplication())
            (void)application->openURL(kMPApplicationStorePageAddress);
        return;
    }
    stopObservingNotifications();
}

void MPRateApplicationManager::showAllertView()
{
    using rate_manager_detail::text;
    // An earlier prompt is taken down first, so at most one alert has this object as its delegate.
    dismissAllertView();
    m_alertView = std::make_shared<platform::AlertView>(text("cRateButtonAction"), text("cRateBody"),
        std::static_pointer_cast<platform::AlertViewDelegate>(shared_from_this()), text("cRateButtonNo"),
        std::vector<std::string> { text("cRateButtonAction"), text("cRateButtonLater") });
    m_alertView->show();
}

void MPRateApplicationManager::dismissAllertView()
{
    if (!m_alertView)
        return;
    // The member is emptied and the delegate cleared before the dismissal, because index 0
    // arriving at clickedButtonAtIndex would be stored as a refusal.
    auto alert = std::move(m_alertView);
    alert->setDelegate({});
    alert->dismissWithClickedButtonIndex(rate_manager_detail::kNoIndex, false);
}

void MPRateApplicationManager::startObservingNotifications()
{
    // The flag keeps a second prompt from registering the same two blocks again while the first
    // pair is still in place.
    if (m_observing)
        return;
    m_observing = true;
    auto& center = platform::NotificationCenter::defaultCenter();
    std::weak_ptr<MPRateApplicationManager> weakSelf = weak_from_this();
    center.addObserver(this, platform::kApplicationDidEnterBackgroundNotification, nullptr, [weakSelf](const platform::Notification&) {
        if (auto self = weakSelf.lock())
            self->applicationDidEnterBackground();
    });
    center.addObserver(this, platform::kApplicationWillEnterForegroundNotification, nullptr, [weakSelf](const platform::Notification&) {
        if (auto self = weakSelf.lock())
            self->applicationWillEnterForeground();
    });
}

void MPRateApplicationManager::stopObservingNotifications()
{
    if (!m_observing)
        return;
    m_observing = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void MPRateApplicationManager::applicationDidEnterBackground()
{
    if (!m_alertView || !m_alertView->isVisible())
        return;
    dismissAllertView();
    // The answer is stored without an analytics event; observing continues until the return to the
    // foreground finds no alert and ends it.
    updateWithState(MPRateApplicationStatePostponed);
}

void MPRateApplicationManager::applicationWillEnterForeground()
{
    if (!m_alertView || !m_alertView->isVisible())
        stopObservingNotifications();
}

void MPRateApplicationManager::clickedButtonAtIndex(platform::AlertView& alert, int index)
{
    // The delegate is cleared before the reset, which may drop the last reference to the alert;
    // the alert is not touched after that.
    alert.setDelegate({});
    m_alertView.reset();
    int state = MPRateApplicationStateDeclined;
    std::optional<std::string> action;
    switch (index) {
    case rate_manager_detail::kLaterIndex:
        state = MPRateApplicationStatePostponed;
        action = std::string(MPGANVocabularyText(MPGANText::ManagerPostponed));
        break;
    case rate_manager_detail::kRateIndex:
        state = MPRateApplicationStateRated;
        action = std::string(MPGANVocabularyText(MPGANText::ManagerRated));
        break;
    case rate_manager_detail::kNoIndex:
        action = std::string(MPGANVocabularyText(MPGANText::ManagerCanceled));
        break;
    // An unknown index keeps the declined state and sends the event without an action.
    default:
        break;
    }
    MPGANEnvironment::environment().trackEvent(std::string(MPGANVocabularyText(MPGANText::RateAppDialogShown)), action, std::nullopt, 0);
    finishRateApplicationDialogWithState(state);
}
