#pragma once
// The Google Drive sign-in screen: the cloud sign-in web screen with the
// application's navigation bar (title "cGoogle", a Cancel button on the
// left, the page's back and forward buttons on the right) and its own
// no-connection alert: while no page has loaded it offers Cancel and
// Retry (the sign-in page asked for anew), afterwards only OK. Other load
// failures go the usual way. Pages cannot show their callout menu or have
// their text selected.
//
// The sign-in's outcome reaches the finished callback once: the OAuth 2
// client holding the new authorisation with the account's e-mail address,
// or an error; the screen closing without an outcome (its Cancel button,
// whose press the login delegate hears first) gives kWindowClosedError.
//
// The authorisation is kept in the keychain under the item name given
// (the tokens of one account: its e-mail address).
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/CloudSignInViewController.h"
#include "platform/cloud/OAuth2Client.h"
#include "platform/ui/AlertView.h"
#include "ui/MPContainers.h"

class MPGoogleAuth2ViewController;

// Every operation optional.
class MPGoogleAuth2ViewControllerDelegate {
public:
    virtual ~MPGoogleAuth2ViewControllerDelegate() = default;
    virtual void loginViewControllerDidCancel(MPGoogleAuth2ViewController&) { }
    [[nodiscard]] virtual bool implementsLoginViewControllerDidCancel() const { return false; }
};

class MPGoogleAuth2ViewController : public platform::cloud::CloudSignInViewController,
                                    public platform::AlertViewDelegate,
                                    public MPModalContentController {
    PLATFORM_CLASS(MPGoogleAuth2ViewController, platform::cloud::CloudSignInViewController)
public:
    static constexpr const char* kErrorDomain = "MPGoogleAuth2ErrorDomain";
    // The screen closed without a result.
    static constexpr int kWindowClosedError = -1000;

    // (screen, authorisation, error): on success the client signs requests
    // for the account; `email` is its address (none: the service named none).
    using FinishedCallback = std::function<void(MPGoogleAuth2ViewController&, const std::shared_ptr<platform::cloud::OAuth2Client>& authentication,
        const std::optional<std::string>& email, const std::optional<platform::Error>& error)>;

    // The screen of a sign-in for `scope` whose authorisation is kept under
    // `keychainItemName`.
    [[nodiscard]] static std::shared_ptr<MPGoogleAuth2ViewController> controllerWithScope(const std::string& scope, const std::string& clientId,
        const std::string& clientSecret, const std::string& keychainItemName, FinishedCallback finished);
    // The authorisation kept under the item name: a client for the one
    // account stored there (none stored: a client that cannot authorise).
    [[nodiscard]] static std::shared_ptr<platform::cloud::OAuth2Client> authForGoogleFromKeychainForName(const std::string& keychainItemName,
        const std::string& clientId, const std::string& clientSecret);
    // Forgets every account kept under the item name.
    static void removeAuthFromKeychainForName(const std::string& keychainItemName);
    // The host of the Google authorisation page.
    [[nodiscard]] static std::string authorizationPageHost();
    // Whether the client can sign requests, and its account's e-mail.
    [[nodiscard]] static bool canAuthorize(const std::shared_ptr<platform::cloud::OAuth2Client>& authentication);
    [[nodiscard]] static std::optional<std::string> userEmail(const std::shared_ptr<platform::cloud::OAuth2Client>& authentication);

    MPGoogleAuth2ViewController(std::shared_ptr<platform::cloud::OAuth2Client> client, FinishedCallback finished);
    ~MPGoogleAuth2ViewController() override;

    [[nodiscard]] std::shared_ptr<platform::ViewController> presentedModalViewController() const { return m_presentedModal.lock(); }
    void setPresentedModalViewController(const std::shared_ptr<platform::ViewController>& container) { m_presentedModal = container; }
    [[nodiscard]] std::shared_ptr<MPGoogleAuth2ViewControllerDelegate> loginDelegate() const { return m_loginDelegate.lock(); }
    void setLoginDelegate(std::weak_ptr<MPGoogleAuth2ViewControllerDelegate> delegate) { m_loginDelegate = std::move(delegate); }
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& internetConnectionAlert() const { return m_internetConnectionAlert; }
    [[nodiscard]] bool isWebViewLoaded() const { return m_webViewLoaded; }
    [[nodiscard]] const std::shared_ptr<platform::cloud::OAuth2Client>& authentication() const { return m_client; }
    // The screen went away without an outcome: the finished callback hears
    // kWindowClosedError (nothing once it heard an outcome).
    void closeWithoutResult();

    // MPModalContentController.
    std::shared_ptr<platform::View> contentBackgroundView() const override { return m_contentBackgroundView; }
    void setContentBackgroundView(std::shared_ptr<platform::View> view) override { m_contentBackgroundView = std::move(view); }

    void setUpNavigation();
    void viewDidLoad() override;
    [[nodiscard]] unsigned supportedInterfaceOrientations() const override;
    // The Cancel button: the login delegate hears it; the sign-in itself is
    // ended by whoever closes the screen.
    void cancel() override;
    // AlertViewDelegate.
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

protected:
    void finishedLoading() override;
    void failedToLoad(const platform::Error& error) override;

private:
    void report(const std::optional<std::string>& email, const std::optional<platform::Error>& error);

    std::shared_ptr<platform::cloud::OAuth2Client> m_client;
    FinishedCallback m_finished;
    bool m_reported { false };
    std::weak_ptr<platform::ViewController> m_presentedModal;
    std::shared_ptr<platform::View> m_contentBackgroundView;
    std::weak_ptr<MPGoogleAuth2ViewControllerDelegate> m_loginDelegate;
    std::shared_ptr<platform::AlertView> m_internetConnectionAlert;
    bool m_webViewLoaded { false };
};
