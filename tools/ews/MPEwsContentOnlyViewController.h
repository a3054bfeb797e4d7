#pragma once
// One page of the printer's embedded web server shown without the server's
// own navigation ("/?contentOnly=1#<page>"): the authentication check runs
// first (MPEwsAuthChecker); the administrator's password is asked when the
// server wants it and kept in the session's credential store; the page is
// then loaded and watched until it says its content has loaded (it
// navigates to "vqajaxhandler://loaded" once the script bound to its
// content pane's "loaded" event runs), at most 30 s after its last load
// request. After that, a link the user follows on the same printer opens
// a further view (through the delegate); a link to another host opens in
// the system's browser, and only a tapped link does. The page is hidden
// while an alert is up (the engine's widget would take its clicks).
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Timer.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "tools/ews/MPEwsAuthChecker.h"
#include "ui/shell/MPModalActivityTask.h"

class MPEwsContentOnlyViewController;

class IMPEWSContentOnlyViewControllerDelegate {
public:
    virtual ~IMPEWSContentOnlyViewControllerDelegate() = default;
    virtual void contentOnlyViewControllerWantsToClose(MPEwsContentOnlyViewController& sender) = 0;
    virtual void contentOnlyViewControllerWantsOpenURL(MPEwsContentOnlyViewController& sender, const std::string& url) = 0;
    virtual void contentOnlyViewControllerWillNavigateBack(MPEwsContentOnlyViewController& sender) = 0;
    virtual void contentOnlyViewControllerDidFail(MPEwsContentOnlyViewController& sender) = 0;
};

class MPEwsContentOnlyViewController : public platform::ViewController,
                                       public platform::WebViewDelegate,
                                       public platform::AlertViewDelegate,
                                       public MPModalActivityTask {
    PLATFORM_CLASS(MPEwsContentOnlyViewController, platform::ViewController)
public:
    enum AlertTag { PasswordAlert = 1, BadConnectionAlert = 2, ForbiddenAlert = 3, NotCompleteAlert = 4 };
    static constexpr const char* kLoadedScheme = "vqajaxhandler";

    explicit MPEwsContentOnlyViewController(std::string contentURL);
    ~MPEwsContentOnlyViewController() override;
    // The time a page has to say it loaded (30 s), for tests.
    static void setContentTimeoutForTesting(double seconds);

    const std::string& contentURL() const { return m_contentURL; }
    void setDelegate(std::weak_ptr<IMPEWSContentOnlyViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    bool hasCloseButton() const { return m_hasCloseButton; }
    void setHasCloseButton(bool has) { m_hasCloseButton = has; }
    // The printer the page belongs to (its serial number): its certificate is pinned.
    void setPrinterIdentity(std::string identity) { m_printerIdentity = std::move(identity); }

    const std::shared_ptr<platform::WebView>& webView() const { return m_webView; }
    const std::shared_ptr<platform::AlertView>& connectionAlert() const { return m_connectionAlert; }
    bool isPageLoaded() const { return m_pageLoaded; }
    bool isIndicatorAnimating() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void close();
    void back();

    // MPModalActivityTask.
    [[nodiscard]] bool hasModalActivity() const override { return m_connectionAlert != nullptr; }

    // WebViewDelegate.
    bool shouldStartLoad(platform::WebView& view, const platform::WebRequest& request, platform::WebViewNavigationType type) override;
    void didFinishLoad(platform::WebView& view) override;
    void didFailLoad(platform::WebView& view, const platform::Error& error) override;
    // AlertViewDelegate.
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

private:
    void startLoadingNewContentPage(const std::string& url);
    void setupWebView();
    void startAuthCheckerForHost(const std::string& host);
    void handleProcessedStatusCode(long status);
    void handleAuthCheckerError(const std::optional<platform::Error>& error);
    void contentTimerFire();
    void restartContentTimer();
    void stopContentTimer();
    void showAlert(AlertTag tag);
    void setConnectionAlert(std::shared_ptr<platform::AlertView> alert);
    void retryCheck();
    std::string host() const;

    std::string m_contentURL;
    std::weak_ptr<IMPEWSContentOnlyViewControllerDelegate> m_delegate;
    bool m_hasCloseButton { false };
    std::string m_printerIdentity;
    std::shared_ptr<platform::WebView> m_webView;
    std::shared_ptr<platform::ActivityIndicatorView> m_activityIndicator;
    std::shared_ptr<MPEwsAuthChecker> m_authChecker;
    std::optional<std::string> m_password;
    std::shared_ptr<platform::AlertView> m_connectionAlert;
    std::shared_ptr<platform::Timer> m_contentTimer;
    bool m_pageLoaded { false };
};
