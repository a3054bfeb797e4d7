#pragma once
// The alert shown when the user continues without accepting the licence
// agreement: go back to the screen (result 0) or leave set-up (result 1).
// Other set-up steps reuse it with texts of their own, set before the view
// loads. Lives on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"

class IMPAgreementsAlertViewControllerDelegate {
public:
    virtual ~IMPAgreementsAlertViewControllerDelegate() = default;
    // 0: the continue (OK) button; 1: the exit button.
    virtual void alertViewDidFinishWithResult(unsigned result) = 0;
};

class MPAgreementsAlertViewController : public platform::ViewController {
    PLATFORM_CLASS(MPAgreementsAlertViewController, platform::ViewController)

public:
    static constexpr unsigned kResultContinue = 0;
    static constexpr unsigned kResultExit = 1;

    std::shared_ptr<IMPAgreementsAlertViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPAgreementsAlertViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    void setCustomTitle(std::optional<std::string> title) { m_customTitle = std::move(title); }
    void setCustomMessage(std::optional<std::string> message) { m_customMessage = std::move(message); }
    void setCustomContinueButtonTitle(std::optional<std::string> title) { m_customContinueButtonTitle = std::move(title); }

    void loadView() override;
    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override;

    void onOkButton();
    void onExitButton();

    const std::shared_ptr<platform::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<platform::Label>& infoTextLabel() const { return m_infoTextLabel; }
    const std::shared_ptr<platform::Button>& continueButton() const { return m_continueButton; }
    const std::shared_ptr<platform::Button>& exitButton() const { return m_exitButton; }
    const std::vector<platform::LayoutConstraintRef>& titleLabelConstraints() const { return m_titleLabelConstraints; }

private:
    std::weak_ptr<IMPAgreementsAlertViewControllerDelegate> m_delegate;
    std::optional<std::string> m_customTitle;
    std::optional<std::string> m_customMessage;
    std::optional<std::string> m_customContinueButtonTitle;
    std::shared_ptr<platform::Label> m_infoTextLabel;
    std::shared_ptr<platform::Button> m_continueButton;
    std::shared_ptr<platform::Button> m_exitButton;
    std::shared_ptr<platform::Label> m_titleLabel;
    std::vector<platform::LayoutConstraintRef> m_titleLabelConstraints;
};
