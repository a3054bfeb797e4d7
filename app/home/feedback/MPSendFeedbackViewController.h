#pragma once
// The send-feedback form: a free text, a description and the privacy
// statement link, Cancel and Send in the bar. Send is enabled exactly while
// there is text; the placeholder shows exactly while there is none. Send
// hands the text to the feedback sender, closes the form and confirms with
// a short "sent" panel. As a modal activity it holds while it has text and
// can be interrupted (as a Cancel) only while it has none. Main thread only.

#include <functional>
#include <memory>

#include "app/home/feedback/MPFeedbackSender.h"
#include "app/home/feedback/MPSendFeedbackPresenting.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "ui/MPBarItemButton.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/MPPlaceholderLabel.h"
#include "ui/shell/MPModalActivityTask.h"

class MPSendFeedbackViewController : public platform::ViewController, public platform::TextViewDelegate, public MPModalActivityTask {
    PLATFORM_CLASS(MPSendFeedbackViewController, platform::ViewController)
public:
    // How long the sent confirmation stays.
    static constexpr double kSentConfirmationSeconds = 2.0;

    MPSendFeedbackViewController() = default;
    ~MPSendFeedbackViewController() override;

    void setCompletion(std::function<void()> completion) { m_completion = std::move(completion); }
    [[nodiscard]] const std::function<void()>& completion() const { return m_completion; }
    void setDialogPresenter(std::weak_ptr<IMPSendFeedbackDialogPresenter> presenter) { m_dialogPresenter = std::move(presenter); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;

    void send();
    void dismiss();
    void presentPlaceholder(bool present);
    void didChange(platform::TextView& textView) override;

    bool hasModalActivity() const override;
    bool implementsCanInterruptModalActivity() const override { return true; }
    bool canInterruptModalActivity() const override { return !hasModalActivity(); }
    bool implementsInterruptModalActivity() const override { return true; }
    void interruptModalActivity() override { dismiss(); }

    std::shared_ptr<platform::TextView> textView;
    std::shared_ptr<platform::Label> descriptionLabel;
    std::shared_ptr<platform::Label> privacyLinkLabel;
    std::shared_ptr<MPBarItemButton> sendButton;
    std::shared_ptr<MPBarItemButton> cancelButton;
    [[nodiscard]] const std::shared_ptr<MPPlaceholderLabel>& placeholder();
    [[nodiscard]] const std::shared_ptr<MPDecoratedProgressViewController>& sentController();

private:
    std::function<void()> m_completion;
    std::weak_ptr<IMPSendFeedbackDialogPresenter> m_dialogPresenter;
    std::shared_ptr<MPPlaceholderLabel> m_placeholder;
    std::unique_ptr<MPFeedbackSender> m_feedbackSender;
    std::shared_ptr<MPDecoratedProgressViewController> m_sentController;
    bool m_registered { false };
};
