#pragma once
// Shows and hides the send-feedback form (MPSendFeedbackManager does).
// Main thread only.

#include <functional>

class IMPSendFeedbackDialogPresenter {
public:
    virtual ~IMPSendFeedbackDialogPresenter() = default;
    virtual void presentSendFeedbackDialogWithCompletion(std::function<void()> completion) = 0;
    virtual void hideSendFeedbackDialogWithCompletion(std::function<void()> completion) = 0;
};
