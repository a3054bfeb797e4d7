#pragma once
// One alert of the onboarding step's queue: shows the alert, hands the
// tapped button's index to the action handler and tells the completion
// handler once the alert is gone. Dismissing it clears both handlers
// first; when the holder goes away it dismisses its alert without
// animation. Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/AlertView.h"

class MPULMAlertViewHolder : public platform::AlertViewDelegate, public std::enable_shared_from_this<MPULMAlertViewHolder> {
public:
    using ActionHandler = std::function<void(int index)>;
    using CompletionHandler = std::function<void()>;

    // Null without an alert.
    [[nodiscard]] static std::shared_ptr<MPULMAlertViewHolder> initWithAlertView(std::shared_ptr<platform::AlertView> alert,
        ActionHandler actionHandler, CompletionHandler completionHandler);
    MPULMAlertViewHolder(std::shared_ptr<platform::AlertView> alert, ActionHandler actionHandler, CompletionHandler completionHandler);
    ~MPULMAlertViewHolder() override;

    void show();
    void dismissAnimated(bool animated);
    const std::shared_ptr<platform::AlertView>& alertView() const { return m_alertView; }

    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;
    void didDismissWithButtonIndex(platform::AlertView& alert, int index) override;

private:
    std::shared_ptr<platform::AlertView> m_alertView;
    ActionHandler m_actionHandler;
    CompletionHandler m_completionHandler;
};
