#pragma once
// Decides when a shake counts and runs the prompt: a shake opens the
// send-feedback prompt unless it is switched off in the settings
// ("MPShakeToSendFeedbackIsEnabledKey", stored as YES when missing), a
// prompt or the form is already up, or a mail or message composer is on
// top. Choosing send feedback hides the prompt first and then presents the
// form. The application delegate owns it. Main thread only.

#include <memory>

#include "app/home/feedback/MPShakeEvents.h"
#include "app/home/feedback/MPShakeToSendFeedbackViewController.h"

inline constexpr const char* kMPShakeToSendFeedbackIsEnabledKey = "MPShakeToSendFeedbackIsEnabledKey";

class MPShakeManager : public IMPShakeEventObserverDelegate,
                       public IMPShakeEventObserverDataSource,
                       public std::enable_shared_from_this<MPShakeManager> {
public:
    // initWithShakeEventObserver:
    [[nodiscard]] static std::shared_ptr<MPShakeManager> create(std::shared_ptr<IMPShakeEventsObserver> observer);
    ~MPShakeManager() override;

    void startTrackingShakeEvents() { m_shakeEventsObserver->startObserving(); }
    void stopTrackingShakeEvents() { m_shakeEventsObserver->stopObserving(); }
    [[nodiscard]] const std::shared_ptr<MPShakeToSendFeedbackViewController>& shakeController() const { return m_shakeController; }

    bool shakeEventObserverShouldObserveShakeEvent(IMPShakeEventsObserver&) override;
    void shakeEventObserverDidObserveShakeEvent(IMPShakeEventsObserver&) override;

    explicit MPShakeManager(std::shared_ptr<IMPShakeEventsObserver> observer);

private:
    void promptDidChoose(int choice);

    std::shared_ptr<IMPShakeEventsObserver> m_shakeEventsObserver;
    std::shared_ptr<MPShakeToSendFeedbackViewController> m_shakeController;
};
