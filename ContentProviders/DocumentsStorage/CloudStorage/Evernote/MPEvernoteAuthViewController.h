#pragma once
// The Evernote sign-in web screen in the system's look: a themed bar with
// "cCancel" on the left, the system's spinner in the middle of the page
// while it loads, portrait only on a phone and landscape only on a tablet.
// A lost or missing connection while the authorisation page loads
// ("NSURLErrorDomain" -1009 or -1005) shows "cNoInternetConnection" /
// "cTryAgainAfterYouHaveAn_Message": with "cCancel" and "cRetry" before the
// page ever loaded, with only "cOk" afterwards; the cancel button ends the
// sign-in as cancelled, "cRetry" loads the page again. Other load errors
// are the library screen's. The library makes the screen from its class.
// Main thread only.

#include <memory>

#include "platform/cloud/evernote/EvernoteSignInScreens.h"
#include "platform/ui/AlertView.h"
#include "ui/MPContainers.h"

class MPActivityIndicatorView;

class MPEvernoteAuthViewController : public platform::cloud::evernote::EvernoteOAuthViewController,
                                     public MPModalContentController,
                                     public platform::AlertViewDelegate {
    PLATFORM_CLASS(MPEvernoteAuthViewController, platform::cloud::evernote::EvernoteOAuthViewController)
public:
    MPEvernoteAuthViewController() = default;
    ~MPEvernoteAuthViewController() override;

    [[nodiscard]] bool isWebViewLoaded() const { return m_webViewLoaded; }
    [[nodiscard]] platform::ViewController& presentationViewController() { return *this; }
    void setPresentedModalViewController(const std::shared_ptr<platform::ViewController>& container) { m_container = container; }
    [[nodiscard]] std::shared_ptr<platform::ViewController> presentedModalViewController() const { return m_container.lock(); }
    std::shared_ptr<platform::View> contentBackgroundView() const override { return m_contentBackgroundView; }
    void setContentBackgroundView(std::shared_ptr<platform::View> view) override { m_contentBackgroundView = std::move(view); }
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& internetConnectionAlert() const { return m_internetConnectionAlert; }
    [[nodiscard]] const std::shared_ptr<MPActivityIndicatorView>& activityIndicatorView() const { return m_activityIndicatorView; }

    void customizeAppearance() override;
    void startActivityIndicatorAnimation() override;
    void stopActivityIndicatorAnimation() override;
    [[nodiscard]] unsigned supportedInterfaceOrientations() const override;

    // WebViewDelegate.
    void didFinishLoad(platform::WebView& view) override;
    void didFailLoad(platform::WebView& view, const platform::Error& error) override;
    // AlertViewDelegate.
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

private:
    bool m_webViewLoaded { false };
    std::weak_ptr<platform::ViewController> m_container;
    std::shared_ptr<platform::View> m_contentBackgroundView;
    std::shared_ptr<platform::AlertView> m_internetConnectionAlert;
    std::shared_ptr<MPActivityIndicatorView> m_activityIndicatorView;
};
