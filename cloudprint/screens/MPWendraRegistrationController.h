#pragma once
// The e-mail printing registration flow, the content of the settings'
// e-mail printing entry. Each opening chooses the first screen from the
// default sign-in centre: verification (a code is awaited), re-registration
// (signed in), the portal's web login (portal centre) or e-mail
// registration. It pushes the screens its screens ask for, restarts and
// closes the flow, passes verification links on, shows a progress dialog
// while a sign-in starts and turns a cloud print request that lost the
// registration into an alert offering to register again.
// Main thread only.

#include <functional>
#include <memory>

#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/screens/MPRegistrationViewController.h"
#include "cloudprint/screens/MPSettingsMenuItem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/shell/MPURLHandler.h"

class MPWendraRegistrationController : public MPRegistrationViewControllerDelegate,
                                       public MPOAuthCenterDelegate,
                                       public MPURLHandler,
                                       public MPSettingsMenuItem,
                                       public platform::AlertViewDelegate,
                                       public std::enable_shared_from_this<MPWendraRegistrationController> {
public:
    static constexpr int kPreviousRegistrationAlertTag = 21;
    static constexpr int kConnectionErrorAlertTag = 22;
    // The address of the settings' e-mail printing entry.
    static constexpr const char* kHandledURL = "wexmoor://rEdaDi";

    [[nodiscard]] static std::shared_ptr<MPWendraRegistrationController> create();
    ~MPWendraRegistrationController() override;

    // How "cRegister" brings the entry on screen when no flow is shown:
    // the application opens its settings at this URL (installed at launch).
    using EntryOpener = std::function<void(const platform::URL&)>;
    static void setEntryOpener(EntryOpener opener);

    [[nodiscard]] const platform::ViewControllerRef& rootViewController() const { return m_rootViewController; }
    [[nodiscard]] const std::shared_ptr<MPDecoratedProgressViewController>& progressController() const { return m_progressController; }
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alertView() const { return m_alertView; }

    platform::ViewControllerRef contentViewController() override;
    bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;

    void setupRootWendraController();
    void resetToRootViewController();
    void closeWendraControllerAnimated(bool animated);
    void finishWebLoginSessionAnimated(bool animated);
    void onFinishRegistration();
    void handleOAuthError(const platform::Value& userInfo);
    void validateNewOAuthCenter();
    void cancelAuthorization();

    // MPRegistrationViewControllerDelegate.
    void registrationControllerDidFinish(MPRegistrationViewController& screen, bool animated) override;
    void registrationControllerRequiresToShowViewController(MPRegistrationViewController& screen,
        const platform::ViewControllerRef& next) override;
    void registrationControllerRequiresRestartRegistration(MPRegistrationViewController& screen) override;
    [[nodiscard]] bool answersRequiresToShowViewController() const override { return true; }
    [[nodiscard]] bool answersRequiresRestartRegistration() const override { return true; }
    // MPOAuthCenterDelegate.
    void OAuthCenterWantsLoginControllerToDismiss(MPOAuthCenter& center) override;
    void OAuthCenterWillInitiateAuthorization(MPOAuthCenter& center) override;
    void OAuthCenterRequiredVerificationCode(MPOAuthCenter& center) override;
    void OAuthCenterDidFinishAuthorization(MPOAuthCenter& center) override;
    void OAuthCenterDidFailWithError(MPOAuthCenter& center, const platform::Error& error) override;
    void OAuthCenterDidInvalidate(MPOAuthCenter& center) override;
    // AlertViewDelegate.
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;
    void didDismissWithButtonIndex(platform::AlertView& alert, int index) override;

private:
    MPWendraRegistrationController() = default;
    void start();
    void joinDefaultCenter();
    void dismissProgress();
    void setWindowInteractionEnabled(bool enabled);

    platform::ViewControllerRef m_rootViewController;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressController;
    std::shared_ptr<platform::AlertView> m_alertView;
    std::weak_ptr<MPOAuthCenter> m_center;
    platform::NotificationCenter::ObserverToken m_errorObserver {};
};
