#pragma once
// The program's Dropbox web sign-in screen: the library's screen with the
// program's spinner (until the first page has loaded or failed), its Cancel
// button (in the modal container's bar when shown in one, else in the
// screen's own navigation item, whose right item goes), fixed orientations
// (landscape on a tablet, portrait on a phone or a device that cannot
// tell), and the failed sign-in analytics event on every failed page load.
// Main thread only.

#include <memory>

#include "platform/cloud/dropbox/DropboxConnectController.h"
#include "ui/MPContainers.h"

class MPActivityIndicatorView;

class MPDropboxConnectController : public platform::dropbox::DropboxConnectController, public MPModalContentController {
    PLATFORM_CLASS(MPDropboxConnectController, platform::dropbox::DropboxConnectController)
public:
    explicit MPDropboxConnectController(std::shared_ptr<platform::dropbox::DropboxSession> session);

    std::shared_ptr<platform::View> contentBackgroundView() const override { return m_contentBackgroundView; }
    void setContentBackgroundView(std::shared_ptr<platform::View> view) override { m_contentBackgroundView = std::move(view); }
    [[nodiscard]] std::shared_ptr<platform::ViewController> presentedModalViewController() const { return m_presentedModalViewController.lock(); }
    void setPresentedModalViewController(const std::shared_ptr<platform::ViewController>& container) { m_presentedModalViewController = container; }
    [[nodiscard]] const std::shared_ptr<MPActivityIndicatorView>& activityIndicator() const { return m_activityIndicator; }
    void setActivityIndicator(std::shared_ptr<MPActivityIndicatorView> indicator) { m_activityIndicator = std::move(indicator); }
    // The container's navigation controller when shown in one, else the usual.
    [[nodiscard]] platform::NavigationController* effectiveNavigationController() const;
    // The item that carries the Cancel button.
    [[nodiscard]] platform::NavigationItem& cancelNavigationItem();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;

protected:
    void finishedLoading() override;
    void failedToLoad(const platform::Error& error) override;

private:
    void removeActivityIndicator();

    std::shared_ptr<platform::View> m_contentBackgroundView;
    std::weak_ptr<platform::ViewController> m_presentedModalViewController;
    std::shared_ptr<MPActivityIndicatorView> m_activityIndicator;
};

// Landscape (24) on a tablet, portrait (2) otherwise.
[[nodiscard]] unsigned MPDropboxScreenOrientations();
