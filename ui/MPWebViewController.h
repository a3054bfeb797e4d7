#pragma once
// The screen that shows one web page (agreements, help, links from set-up
// screens): a full-screen web view with a spinner while it loads, a Close
// button, an optional back button that follows the page's own history, and
// a connection-error alert that offers to load again. Presented modally
// inside the application's navigation controller. Main thread only.

#include <memory>
#include <string>

#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"
#include "ui/MPActivityIndicatorView.h"

class MPWebViewController : public platform::ViewController,
                            public platform::WebViewDelegate,
                            public platform::AlertViewDelegate {
    PLATFORM_CLASS(MPWebViewController, platform::ViewController)
public:
    MPWebViewController();
    ~MPWebViewController() override;
    // initWithURL: — never shows a back button.
    [[nodiscard]] static std::shared_ptr<MPWebViewController> create(const std::string& url);
    // initWithURL:trackWebNavigation:
    [[nodiscard]] static std::shared_ptr<MPWebViewController> create(const std::string& url, bool trackWebNavigation);

    [[nodiscard]] const std::string& url() const { return m_url; }
    void setURL(std::string url) { m_url = std::move(url); }
    [[nodiscard]] bool shouldTrackWebViewNavigation() const { return m_track; }
    void setShouldTrackWebViewNavigation(bool track) { m_track = track; }
    [[nodiscard]] const std::shared_ptr<platform::WebView>& webView() const { return m_webView; }
    [[nodiscard]] const std::shared_ptr<MPActivityIndicatorView>& activityIndicator() const { return m_activityIndicator; }
    // The connection-error alert while it exists.
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alert() const { return m_alert; }
    // The navigation item's left item as it was when the view loaded.
    [[nodiscard]] const std::shared_ptr<platform::BarButtonItem>& leftBarButtonItem() const { return m_leftBarButtonItem; }
    // Built on first read by the theme builder; null while no builder is installed.
    [[nodiscard]] std::shared_ptr<platform::BarButtonItem> backBarButtonItem();

    // Stops loading and dismisses the screen, animated.
    void closeView();
    // Loads a plain request for url() into the web view. Called as the
    // screen appears and when the user retries after a failed load.
    virtual void reload();
    void showAlert();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // Both landscape orientations on a tablet, portrait on a phone.
    [[nodiscard]] unsigned supportedInterfaceOrientations() const override;

    void didFinishLoad(platform::WebView& webView) override;
    void didFailLoad(platform::WebView& webView, const platform::Error& error) override;
    void clickedButtonAtIndex(platform::AlertView& alertView, int index) override;

private:
    std::string m_url;
    bool m_track { false };
    std::shared_ptr<platform::WebView> m_webView;
    std::shared_ptr<MPActivityIndicatorView> m_activityIndicator;
    std::shared_ptr<platform::AlertView> m_alert;
    std::shared_ptr<platform::BarButtonItem> m_leftBarButtonItem;
    std::shared_ptr<platform::BarButtonItem> m_backBarButtonItem;
};
