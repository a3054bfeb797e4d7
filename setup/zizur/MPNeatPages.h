#pragma once
// The partner scanning service's pages of the out-of-box set-up, for a
// printer whose disk scans to a network destination: the activation page
// (the user agrees to the service's terms before going on), the hint for
// users who already have an account, and the offer of the service's app
// from the store page (a stand-in sheet showing the store identifier, as
// there is no store here). The service's web sites are settings.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "app/agreements/MPAgreementsAlertViewController.h"
#include "app/tour/MPStoreProductViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "ui/MPBaseHintViewController.h"
#include "ui/MPHintController.h"
#include "ui/MPLinkLabel.h"

namespace neat_pages {
// The hosts of the service's web sites (terms and privacy; the cloud site
// named in the offer).
inline constexpr const char* kWebSiteHostKey = "MPNeatWebSiteHost";
inline constexpr const char* kCloudSiteHostKey = "MPNeatCloudSiteHost";
// "http://<web site host><path>"; none without a host.
[[nodiscard]] std::optional<platform::URL> webSiteURL(const std::string& path);
} // namespace neat_pages

class MPNeatUsersViewController : public MPBaseHintViewController {
    PLATFORM_CLASS(MPNeatUsersViewController, MPBaseHintViewController)
public:
    MPNeatUsersViewController() = default;
    std::optional<std::string> customTitle;
    std::optional<std::string> customMessage;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> messageLabel;

    void viewDidLoad() override;
    [[nodiscard]] platform::Size preferredContentSize() const;
};

class MPNeatActivateViewController : public platform::ViewController,
                                     public IMPLinkLabelDelegate,
                                     public MPBaseHintViewControllerDelegate,
                                     public IMPAgreementsAlertViewControllerDelegate,
                                     public IMPMOOBEContentViewController {
    PLATFORM_CLASS(MPNeatActivateViewController, platform::ViewController)
public:
    MPNeatActivateViewController() = default;
    ~MPNeatActivateViewController() override;

    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }
    std::optional<std::string> deviceName;
    const std::shared_ptr<MPAgreementsAlertViewController>& alertController() const { return m_alertController; }
    const std::shared_ptr<MPHintController>& hintController() const { return m_hintController; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    void onContinue();
    void onCheckButton();
    void alertViewDidFinishWithResult(unsigned result) override;
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;
    void hintViewControllerWantsToDismiss(MPBaseHintViewController& controller) override;
    void showNeatUsersHint();

    // Outlets.
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> messageLabel;
    std::shared_ptr<platform::Button> checkButton;
    std::shared_ptr<MPLinkLabel> agreementsLabel;
    std::shared_ptr<platform::Button> continueButton;
    std::shared_ptr<MPLinkLabel> areYouNeatUserLinkLabel;

private:
    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    std::shared_ptr<MPAgreementsAlertViewController> m_alertController;
    std::shared_ptr<MPHintController> m_hintController;
};

class MPNeatGetAppViewController : public platform::ViewController,
                                   public MPStoreProductViewControllerDelegate,
                                   public platform::AlertViewDelegate,
                                   public IMPLinkLabelDelegate,
                                   public IMPMOOBEContentViewController {
    PLATFORM_CLASS(MPNeatGetAppViewController, platform::ViewController)
public:
    MPNeatGetAppViewController() = default;
    ~MPNeatGetAppViewController() override;

    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }
    const std::string& message() const { return m_message; }
    void setMessage(const std::string& message);
    std::optional<std::string> deviceName;
    // 0: the service's app; any other value: an app whose offer is not available.
    std::uint32_t advertisedApp { 0 };
    const std::shared_ptr<MPStoreProductViewController>& storeController();
    const std::shared_ptr<platform::AlertView>& alert() const { return m_alert; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    void notNow();
    void getApp();
    void productViewControllerDidFinish(MPStoreProductViewController& sheet) override;
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;

    // Outlets.
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<MPLinkLabel> messageLabel;
    std::shared_ptr<platform::ImageView> imageView;
    std::shared_ptr<platform::Button> cancelButton;
    std::shared_ptr<platform::Button> continueButton;

private:
    void showMessage();
    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    std::string m_message;
    std::shared_ptr<MPStoreProductViewController> m_storeController;
    std::shared_ptr<platform::AlertView> m_alert;
};
