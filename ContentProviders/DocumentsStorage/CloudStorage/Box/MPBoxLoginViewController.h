#pragma once
// The Box sign-in screen: the Box client's authorization screen in the
// application's look. A white page with a spinner while the sign-in page
// loads; the bar (the modal container's when it is shown in one, else its
// own navigation controller's) styled by the theme, with a Cancel button on
// the left that ends the sign-in as cancelled. The page loses long-press
// callouts and text selection once loaded. Losing the connection (not
// connected, connection lost) while the page or the token exchange loads
// shows the screen's own alert, whose button cancels the sign-in; other
// failures go to the client's own handling. Landscape on tablets,
// portrait on phones.
//
// Main thread only.

#include <memory>

#include "platform/cloud/box/BoxAuthorizationViewController.h"
#include "platform/ui/AlertView.h"
#include "ui/MPContainers.h"

class MPActivityIndicatorView;

class MPBoxLoginViewController : public platform::box::AuthorizationViewController,
                                 public MPModalContentController,
                                 public platform::AlertViewDelegate {
    PLATFORM_CLASS(MPBoxLoginViewController, platform::box::AuthorizationViewController)
public:
    MPBoxLoginViewController(std::shared_ptr<platform::cloud::OAuth2Client> client, Outcome outcome);
    ~MPBoxLoginViewController() override;

    // Titled "Box".
    void loadView() override;
    void viewWillAppear(bool animated) override;
    [[nodiscard]] unsigned supportedInterfaceOrientations() const override;

    // The client screen's hooks.
    void webViewDidFinishLoad() override;
    void webViewDidFailLoadWithError(const platform::Error& error) override;
    void connectionDidFailWithError(const platform::Error& error) override;

    // A lost connection: the screen's own alert, and yes.
    bool verifyNoInternetConnectionError(const platform::Error& error);
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

    // The modal container showing the screen, when it is shown in one.
    [[nodiscard]] std::shared_ptr<platform::ViewController> presentedModalViewController() const { return m_presentedModalViewController.lock(); }
    void setPresentedModalViewController(const std::shared_ptr<platform::ViewController>& container) { m_presentedModalViewController = container; }
    std::shared_ptr<platform::View> contentBackgroundView() const override { return m_contentBackgroundView; }
    void setContentBackgroundView(std::shared_ptr<platform::View> view) override { m_contentBackgroundView = std::move(view); }
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& internetConnectionAlert() const { return m_internetConnectionAlert; }
    [[nodiscard]] const std::shared_ptr<MPActivityIndicatorView>& customActivityIndicator() const { return m_customActivityIndicator; }

    // The scripts run on the loaded page.
    static constexpr const char* kNoCalloutScript = "document.documentElement.style.webkitTouchCallout = \"none\";";
    static constexpr const char* kNoSelectionScript = "document.documentElement.style.webkitUserSelect = \"none\";";

private:
    bool handleLostConnection(const platform::Error& error);

    std::weak_ptr<platform::ViewController> m_presentedModalViewController;
    std::shared_ptr<platform::View> m_contentBackgroundView;
    std::shared_ptr<platform::AlertView> m_internetConnectionAlert;
    std::shared_ptr<MPActivityIndicatorView> m_customActivityIndicator;
};
