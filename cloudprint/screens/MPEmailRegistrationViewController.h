/*
 * Declares a controller that owns one address, one request state and at most one current alert.
 * send() and the return key feed the address in, the centre's callbacks report the result, and the
 * alert's stored handlers carry the user's answer back into the request methods. An address must
 * be stored by shouldReturn() before initiateAuthorization() or cancelAuthorization() has any
 * effect. The read-only accessors expose this state without letting callers change it.
 */
#pragma once
// The e-mail printing registration screen: the user enters an e-mail
// address and asks the sign-in centre for the verification mail; the
// screen shows the sending, then tells the user to check the mail (which
// ends the flow) or that it failed (try again or cancel). The registered
// cloud printers are forgotten once the mail has gone out.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/screens/MPRegistrationViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "ui/MPActivityView.h"
#include "ui/MPBarItemButton.h"
#include "ui/MPLinkLabel.h"

// The extra bases are the callback interfaces of the centre, the text field, the alert and the
// link label. The object is handed to them as a shared pointer, so it must itself be held by one.
class MPEmailRegistrationViewController : public MPRegistrationViewController,
                                          public MPOAuthCenterDelegate,
                                          public platform::TextFieldDelegate,
                                          public platform::AlertViewDelegate,
                                          public IMPLinkLabelDelegate {
    PLATFORM_CLASS(MPEmailRegistrationViewController, MPRegistrationViewController)
public:
    MPEmailRegistrationViewController();
    ~MPEmailRegistrationViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    [[nodiscard]] std::shared_ptr<platform::ScrollView> scrollView() const override { return m_scrollView; }

    // Empty from each appearance until the first attempt to send. It can hold an address that
    // failed validation, since the text is stored before it is tested.
    [[nodiscard]] const std::optional<std::string>& emailAddress() const { return m_emailAddress; }
    [[nodiscard]] bool isStarted() const { return m_started; }
    // Turns true when the centre asks for the code and goes back to false when another request
    // starts.
    [[nodiscard]] bool isCompleted() const { return m_completed; }
    [[nodiscard]] const std::shared_ptr<MPBarItemButton>& sendButton() const { return m_sendButton; }
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alertView() const { return m_alertView; }

    void send();
    // Does nothing while a request is running or before an address has been stored.
    void initiateAuthorization();
    void cancelAuthorization();
    // Closes the flow only after a completed request; otherwise it goes back to the entry.
    // cancel() closes it in either case.
    void onCancelButton();
    void cancel() override;
    void validateNewOAuthCenter();
    // Replaces the current alert and both handlers. The right button needs a title as well as an
    // action; with either one left out the alert has the left button alone.
    void presentAlert(const std::string& title, const std::string& message, const std::string& leftTitle,
        std::function<void()> leftAction, const std::optional<std::string>& rightTitle = std::nullopt,
        std::function<void()> rightAction = {});

    // MPOAuthCenterDelegate.
    void OAuthCenterRequiredVerificationCode(MPOAuthCenter& center) override;
    void OAuthCenterDidFailWithError(MPOAuthCenter& center, const platform::Error& error) override;
    void OAuthCenterDidInvalidate(MPOAuthCenter& center) override;
    // TextFieldDelegate.
    bool shouldChangeCharacters(platform::TextField& field, std::size_t start, std::size_t length, const std::string& replacement) override;
    // True when the address was valid and the request was asked for, false when the invalid
    // address alert went up.
    bool shouldReturn(platform::TextField& field) override;
    // AlertViewDelegate.
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;
    // IMPLinkLabelDelegate.
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;
    // MPBackgroundTask.
    [[nodiscard]] bool hasBackgroundActivity() const override;
    bool canBeInterruptedByOpeningURL(const platform::URL& url) override;
    void finishBackgroundActivity() override;

    // Outlets.
    std::shared_ptr<platform::TextField> emailTextField;
    std::shared_ptr<platform::View> emailInputView;
    std::shared_ptr<platform::Label> instructionLabel;
    std::shared_ptr<platform::Label> confirmationLabel;
    std::shared_ptr<platform::Label> transmitLabel;
    std::shared_ptr<MPLinkLabel> privacyStatementLink;
    std::shared_ptr<platform::ImageView> borderView;
    std::shared_ptr<MPActivityView> activityView;

private:
    void setupSendButton();
    void joinDefaultCenter();
    void leaveCenter();
    void registerForKeyboardNotifications();
    void unregisterFromKeyboardNotifications();
    [[nodiscard]] std::shared_ptr<MPOAuthCenterDelegate> selfAsCenterDelegate();

    std::shared_ptr<platform::ScrollView> m_scrollView;
    std::shared_ptr<MPBarItemButton> m_sendButton;
    std::optional<std::string> m_emailAddress;
    // Doubles as state: while it is set, hasBackgroundActivity() is true, so it must be released
    // once the alert has been answered or dismissed.
    std::shared_ptr<platform::AlertView> m_alertView;
    // Handlers for the current alert, used at most once: a click moves them out before running
    // either.
    std::function<void()> m_leftButtonHandler;
    std::function<void()> m_rightButtonHandler;
    // Remembers which centre the screen has joined, so that one can be left even after the default
    // has changed. Weak, so it does not prolong the centre's life.
    std::weak_ptr<MPOAuthCenter> m_center;
    // Tokens are kept because an observer is removed by its token.
    std::vector<platform::NotificationCenter::ObserverToken> m_keyboardObservations;
    // Height the keyboard takes from the bottom of the view, 0 while it is hidden.
    double m_bottomMargin { 0 };
    bool m_started { false };
    bool m_completed { false };
};
