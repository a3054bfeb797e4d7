#pragma once
// The shared presenter of the send-feedback form: it makes the form on
// first use, shows it as a form sheet in a navigation controller through
// the root controller, hides it, and drops it after each use so that the
// next presentation starts with a new form. Main thread only (the shared
// instance is made under a lock).

#include <functional>
#include <memory>

#include "app/home/feedback/MPSendFeedbackPresenting.h"
#include "app/home/feedback/MPSendFeedbackViewController.h"

class MPSendFeedbackManager : public IMPSendFeedbackDialogPresenter, public std::enable_shared_from_this<MPSendFeedbackManager> {
public:
    [[nodiscard]] static std::shared_ptr<MPSendFeedbackManager> defaultManager();

    void presentSendFeedbackDialogWithCompletion(std::function<void()> completion) override;
    void hideSendFeedbackDialogWithCompletion(std::function<void()> completion) override;
    // While the form's view is in a window.
    [[nodiscard]] bool isDialogPresented() const;
    // The form, for the send-feedback tile.
    [[nodiscard]] std::shared_ptr<MPSendFeedbackViewController> contentViewController() { return sendFeedbackController(); }
    [[nodiscard]] const std::shared_ptr<MPSendFeedbackViewController>& sendFeedbackController();

private:
    std::shared_ptr<MPSendFeedbackViewController> m_sendFeedbackController;
};
