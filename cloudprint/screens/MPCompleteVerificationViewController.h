/*
 * Gathers what a registration needs for its second step: a typed PIN, a code arriving in a URL,
 * and alert answers all enter one controller that talks to a single sign-in centre. The request
 * methods start the work, and the centre's outcome comes back later through the OAuthCenter
 * callbacks. Two private flags, readable through accessors, describe the work in hand, and the
 * background task methods let the surrounding application ask about that work or end it.
 */
#pragma once
// The verification screen of an e-mail registration: the user types the
// PIN of the registration mail (or opens its link, which brings the code
// in as an application URL); the screen hands the code to the sign-in
// centre, shows the progress and the result, can send the mail again and
// can switch to another address. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/screens/MPRegistrationViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "ui/MPActivityView.h"
#include "ui/shell/MPURLHandler.h"

// Every base after the first is a callback interface, so the text field, the alert, the URL
// dispatcher and the centre all call into this one object. A change of state in one callback
// therefore has to make sense to the others.
class MPCompleteVerificationViewController : public MPRegistrationViewController,
                                             public MPOAuthCenterDelegate,
                                             public MPURLHandler,
                                             public platform::TextFieldDelegate,
                                             public platform::AlertViewDelegate {
    PLATFORM_CLASS(MPCompleteVerificationViewController, MPRegistrationViewController)
public:
    // A value for the tag parameter of showAlert(). The alert callbacks receive just the alert and
    // a button index, so a tag is what can tell one question from another.
    static constexpr int kResendFailedAlertTag = 1111;
    // How long a phone shows the checkmark before the flow closes.
    static constexpr double kPhoneFinishDelay = 1.5;

    MPCompleteVerificationViewController();
    ~MPCompleteVerificationViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    [[nodiscard]] std::shared_ptr<platform::ScrollView> scrollView() const override { return m_scrollView; }

    // Actions.
    void resendEmail() { initiateAuthorization(); }
    void registerEmail();
    void cancel() override;

    void initiateVerification();
    void retryVerification();
    // Also the whole body of resendEmail(): sending the mail again is a full authorization
    // request, and a change here changes the resend action too.
    void initiateAuthorization();
    void cancelAuthorization();
    void setupVerificationProgressUI();
    void removeVerificationProgressUIWithCompletionResult(bool success);
    void validateNewOAuthCenter();

    [[nodiscard]] bool isEmailResending() const { return m_emailResending; }
    [[nodiscard]] bool isShowingVerificationProgress() const { return m_setupVerificationProgress; }
    // Hands out a reference to the member itself, so what the caller sees changes when the alert
    // is replaced or released. Copy the pointer to keep an alert alive.
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alertView() const { return m_alertView; }

    // MPURLHandler: "wexmoor://rEdaDiiPhone?vc=…".
    bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;
    // MPOAuthCenterDelegate.
    void OAuthCenterRequiredVerificationCode(MPOAuthCenter& center) override;
    void OAuthCenterWillContinueAuthorization(MPOAuthCenter& center) override;
    void OAuthCenterDidFinishAuthorization(MPOAuthCenter& center) override;
    void OAuthCenterDidFailWithError(MPOAuthCenter& center, const platform::Error& error) override;
    void OAuthCenterDidInvalidate(MPOAuthCenter& center) override;
    // TextFieldDelegate.
    bool shouldReturn(platform::TextField& field) override;
    // AlertViewDelegate.
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;
    void onAlertViewDismissWithButtonIndex(platform::AlertView& alert, int index);
    // MPBackgroundTask.
    [[nodiscard]] bool hasBackgroundActivity() const override;
    void finishBackgroundActivity() override;
    // Takes the URL, so the answer can depend on where the link leads as well as on the work in
    // progress.
    bool canBeInterruptedByOpeningURL(const platform::URL& url) override;

    // Outlets.
    std::shared_ptr<platform::Label> confirmationLabel;
    std::shared_ptr<platform::Label> instructionLabel;
    std::shared_ptr<platform::Label> registerLabel;
    std::shared_ptr<platform::Label> registerAnotherLabel;
    // Like the other outlets this starts as a null pointer; code that touches it must run after
    // the views have been built.
    std::shared_ptr<platform::TextField> PINTextField;
    std::shared_ptr<platform::View> PINEditView;
    std::shared_ptr<platform::Button> resendEmailButton;
    std::shared_ptr<platform::Button> registerEmailButton;
    std::shared_ptr<platform::ImageView> borderView;
    std::shared_ptr<MPActivityView> activityView;

private:
    void joinDefaultCenter();
    void leaveCenter();
    // otherTitle is optional, so an alert can go up with its cancel button alone.
    void showAlert(int tag, const std::string& title, const std::string& message, const std::string& cancelTitle,
        const std::optional<std::string>& otherTitle);
    void setControlsEnabled(bool enabled);
    void registerForKeyboardNotifications();
    void unregisterFromKeyboardNotifications();

    std::shared_ptr<platform::ScrollView> m_scrollView;
    std::shared_ptr<platform::AlertView> m_alertView;
    // Weak, so the screen does not keep a centre alive; lock() yields null once the last owner has
    // let go.
    std::weak_ptr<MPOAuthCenter> m_center;
    std::vector<platform::NotificationCenter::ObserverToken> m_keyboardObservations;
    double m_bottomMargin { 0 };
    bool m_emailResending { false };
    bool m_setupVerificationProgress { false };
};
