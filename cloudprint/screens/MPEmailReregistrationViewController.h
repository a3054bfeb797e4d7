#pragma once
// The e-mail printing screen of a registered user: shows the registered
// address and offers to use a different one, which signs out (a portal
// sign-out shows a progress dialog), forgets the registered cloud
// printers and restarts the registration flow. Main thread only.

#include <memory>

#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/screens/MPRegistrationViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "ui/MPDecoratedProgressViewController.h"

class MPEmailReregistrationViewController : public MPRegistrationViewController, public MPOAuthCenterDelegate {
    PLATFORM_CLASS(MPEmailReregistrationViewController, MPRegistrationViewController)
public:
    MPEmailReregistrationViewController();
    ~MPEmailReregistrationViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void cancel() override;
    void reregister();
    void validateNewOAuthCenter();
    [[nodiscard]] bool isResettingOAuthCenter() const { return m_resettingOAuthCenter; }
    [[nodiscard]] const std::shared_ptr<MPDecoratedProgressViewController>& OAuthLogoutProgressController() const { return m_progress; }

    // MPOAuthCenterDelegate.
    void OAuthCenterDidDiscardAuthorization(MPOAuthCenter& center) override;
    void OAuthCenterDidInvalidate(MPOAuthCenter& center) override;

    // Outlets.
    std::shared_ptr<platform::Label> emailAddressLabel;
    std::shared_ptr<platform::Label> instructionLabel;
    std::shared_ptr<platform::Label> confirmationLabel;
    std::shared_ptr<platform::Button> reregisterButton;

private:
    void joinDefaultCenter();
    void leaveCenter();
    void dismissProgress();

    std::shared_ptr<MPDecoratedProgressViewController> m_progress;
    std::weak_ptr<MPOAuthCenter> m_center;
    bool m_resettingOAuthCenter { false };
};
