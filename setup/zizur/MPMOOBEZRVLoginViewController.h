#pragma once
// The account portal's web sign-in as a page of the out-of-box set-up:
// the portal centre's login screen inside the page, a back item while the
// web pages can go back, and Not Now, which warns before the user skips
// creating an account. The portal centre takes the sign-in itself; the
// page ends by the skip or when the sign-in wants to quit. No step shows
// it yet. Main thread only.

#include <memory>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "cloudprint/screens/MPOAuthLoginViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "tova/resources/MPDiskDriveInfo.h"

class MPMOOBEZRVLoginViewController : public platform::ViewController,
                                      public IMPBrowserLoginControllerDelegate,
                                      public platform::AlertViewDelegate,
                                      public IMPMOOBEContentViewController {
    PLATFORM_CLASS(MPMOOBEZRVLoginViewController, platform::ViewController)
public:
    MPMOOBEZRVLoginViewController() = default;
    ~MPMOOBEZRVLoginViewController() override;

    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }
    [[nodiscard]] bool hasSkippedLogin() const { return m_hasSkippedLogin; }
    // The printer's disk facts; none for a printer without a disk.
    std::shared_ptr<MPDiskDriveInfo> diskInfo;
    const std::shared_ptr<MPOAuthLoginViewController>& OAuthLoginController() const { return m_OAuthLoginController; }
    const std::shared_ptr<platform::BarButtonItem>& backBarItem() const { return m_backBarItem; }
    const std::shared_ptr<platform::AlertView>& alert() const { return m_alert; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Not Now: the skip warning.
    void cancel();
    void back();
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;
    void loginControllerDidFinishLoadURL(MPOAuthLoginViewController& controller, const platform::URL& url) override;
    void loginControllerWantsQuit(MPOAuthLoginViewController& controller) override;

    // Outlets.
    std::shared_ptr<platform::Button> cancelButton;
    std::shared_ptr<platform::View> contentPlaceHolder;

private:
    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    bool m_hasSkippedLogin { false };
    std::shared_ptr<MPOAuthLoginViewController> m_OAuthLoginController;
    std::shared_ptr<platform::BarButtonItem> m_backBarItem;
    std::shared_ptr<platform::AlertView> m_alert;
};
