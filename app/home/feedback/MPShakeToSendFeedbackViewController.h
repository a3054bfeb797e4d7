#pragma once
// The prompt a shake brings up over the current screen: a rounded panel
// with a title, a description naming the device, a tip, and the buttons
// send feedback (choice 0) and cancel (choice 1). It slides down and fades
// in over the whole window; as a modal activity it can always be
// interrupted, which closes it as a cancel without an analytics event.
// Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/shell/MPModalActivityTask.h"

class MPShakeToSendFeedbackViewController : public platform::ViewController, public MPModalActivityTask {
    PLATFORM_CLASS(MPShakeToSendFeedbackViewController, platform::ViewController)
public:
    enum Choice : int { SendFeedback = 0, Cancel = 1 };
    using Completion = std::function<void(int choice)>;

    MPShakeToSendFeedbackViewController() = default;
    ~MPShakeToSendFeedbackViewController() override;

    void setCompletion(Completion completion) { m_completion = std::move(completion); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;

    void showAnimated(bool animated, std::function<void()> completion);
    void hideAnimated(bool animated, std::function<void()> completion);
    void sendFeedback();
    void cancel();

    bool hasModalActivity() const override;
    bool implementsCanInterruptModalActivity() const override { return true; }
    bool canInterruptModalActivity() const override { return true; }
    bool implementsInterruptModalActivity() const override { return true; }
    void interruptModalActivity() override;

    // Outlets of the interface file, built in code.
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> descriptionLabel;
    std::shared_ptr<platform::Label> tipLabel;
    std::shared_ptr<platform::Button> sendFeedbackButton;
    std::shared_ptr<platform::Button> cancelButton;
    std::shared_ptr<platform::View> holderView;

private:
    void finish(int choice);
    void applyOffset(double offset);

    Completion m_completion;
    bool m_registered { false };
};
