#pragma once
// The account portal's login screen: the portal's own pages in a web view,
// starting at its login form. Every page load is watched: the program's
// callback address is not loaded but its "authcode" goes to the listeners
// (the portal centre among them). A progress message shows while pages
// load; a lost network or an unreachable portal offers to try again or to
// give up. Inside the out-of-box set-up (the set-up flag) the alerts,
// quitting and analytics differ. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/URL.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "ui/MPProgressView.h"
#include "ui/shell/MPModalActivityTask.h"

class MPOAuthLoginViewController;

// Every operation optional.
class IMPBrowserLoginControllerDelegate {
public:
    virtual ~IMPBrowserLoginControllerDelegate() = default;
    // The callback was reached (the code may be missing or empty), or the
    // user gave up outside the set-up (none).
    virtual void loginControllerDidFinishWithAuthCode(MPOAuthLoginViewController&, const std::optional<std::string>&) { }
    virtual void loginControllerDidFinishLoadURL(MPOAuthLoginViewController&, const platform::URL&) { }
    // The user gave up inside the set-up.
    virtual void loginControllerWantsQuit(MPOAuthLoginViewController&) { }
};

class MPOAuthLoginViewController : public platform::ViewController,
                                   public platform::WebViewDelegate,
                                   public platform::AlertViewDelegate,
                                   public MPModalActivityTask {
    PLATFORM_CLASS(MPOAuthLoginViewController, platform::ViewController)
public:
    static constexpr const char* kCallbackScheme = "tp-idhybeuox-ulgxk6";

    MPOAuthLoginViewController();
    ~MPOAuthLoginViewController() override;

    [[nodiscard]] bool isZIZURWorkflow() const { return m_ZIZURWorkflow; }
    void setZIZURWorkflow(bool on) { m_ZIZURWorkflow = on; }
    void addDelegate(const std::shared_ptr<IMPBrowserLoginControllerDelegate>& delegate);
    // A listener the screen keeps alive for its own life (the portal
    // centre's relay).
    void addOwnedDelegate(const std::shared_ptr<IMPBrowserLoginControllerDelegate>& delegate);
    void removeDelegate(const IMPBrowserLoginControllerDelegate* delegate);
    void goBack();
    [[nodiscard]] bool canGoBack() const;
    void goForward();
    [[nodiscard]] bool canGoForward() const;

    [[nodiscard]] const std::shared_ptr<platform::WebView>& webView() const { return m_webView; }
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alertView() const { return m_alertView; }
    [[nodiscard]] const std::optional<platform::URL>& currentURL() const { return m_currentURL; }
    [[nodiscard]] std::shared_ptr<MPProgressViewController> progressViewController();
    [[nodiscard]] static std::optional<platform::URL> loginFormURL();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    [[nodiscard]] bool shouldAutorotate() const override { return false; }
    [[nodiscard]] unsigned supportedInterfaceOrientations() const override { return platform::OrientationMaskPortrait; }

    void installWebView();
    void invalidateWebView();
    void loadLoginForm();
    void cancel();

    // WebViewDelegate.
    bool shouldStartLoad(platform::WebView& view, const platform::WebRequest& request, platform::WebViewNavigationType type) override;
    void didFinishLoad(platform::WebView& view) override;
    void didFailLoad(platform::WebView& view, const platform::Error& error) override;
    // AlertViewDelegate.
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;
    // MPModalActivityTask.
    [[nodiscard]] bool hasModalActivity() const override { return m_alertView != nullptr; }
    [[nodiscard]] bool implementsCanInterruptModalActivity() const override { return true; }
    [[nodiscard]] bool implementsInterruptModalActivity() const override { return true; }
    void interruptModalActivity() override;

private:
    void setupBackItems();
    void showAlert(const std::string& title, const std::optional<std::string>& message, const std::string& cancelTitle);
    void showNetworkLostAlert();
    void dismissProgress();
    [[nodiscard]] std::string workflowName() const { return m_ZIZURWorkflow ? "ZIZUR" : "Non-ZIZUR"; }
    void forEachDelegate(const std::function<void(IMPBrowserLoginControllerDelegate&)>& call);

    bool m_ZIZURWorkflow { false };
    bool m_registered { false };
    std::shared_ptr<platform::WebView> m_webView;
    std::shared_ptr<platform::AlertView> m_alertView;
    std::shared_ptr<platform::BarButtonItem> m_backButtonItem;
    std::optional<platform::URL> m_currentURL;
    std::vector<std::weak_ptr<IMPBrowserLoginControllerDelegate>> m_delegates;
    std::vector<std::shared_ptr<IMPBrowserLoginControllerDelegate>> m_ownedDelegates;
    std::shared_ptr<MPProgressViewController> m_progressViewController;
};
