#pragma once
// The common base of the connect checklist screens (Wi-Fi network and
// wireless direct, phone and tablet forms): three conditions to tick, hint
// links under the second and third, and a try-again button enabled only
// while all three are ticked. On a phone the screen takes part in the
// modal-activity registry, so an incoming URL can close an open hint.
// All four screens share one layout ("MPConnectViewController") and differ
// in texts, pictures and hint presentation. Lives on the main thread.

#include <memory>

#include "discovery/screens/MPConnectBaseViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "ui/MPLinkLabel.h"
#include "ui/MPNavigationController.h"
#include "ui/shell/MPModalActivityTask.h"

class MPConnectViewController;

class MPConnectViewControllerDelegate {
public:
    virtual ~MPConnectViewControllerDelegate() = default;
    virtual void connectViewControllerShouldConnectAgain(MPConnectViewController&) { }
};

class MPConnectViewController : public MPConnectBaseViewController, public MPModalActivityTask, public IMPLinkLabelDelegate {
    PLATFORM_CLASS(MPConnectViewController, MPConnectBaseViewController)
public:
    MPConnectViewController() { setNibName("MPConnectViewController"); }
    ~MPConnectViewController() override;

    std::shared_ptr<MPConnectViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPConnectViewControllerDelegate> d) { m_delegate = std::move(d); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override { return true; }

    void onChecklistButton(platform::Button& button);
    virtual void onTryAgainButton() { }
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;
    virtual void showHintForSecondCheckItemFromRect(const platform::Rect& rect) = 0;
    virtual void showHintForThirdCheckItemFromRect(const platform::Rect& rect) = 0;
    [[nodiscard]] std::shared_ptr<MPNavigationController> hintNavigationControllerWithRootViewController(
        const platform::ViewControllerRef& hint) const;

    // MPModalActivityTask.
    bool hasModalActivity() const override { return presentedViewController() != nullptr; }
    bool implementsCanInterruptModalActivity() const override { return true; }
    bool canInterruptModalActivity() const override { return true; }
    bool implementsInterruptModalActivity() const override { return true; }
    void interruptModalActivity() override;

    // Outlets.
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::View> contentView;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> infoLabel;
    std::shared_ptr<platform::Label> checklistMessageLabel;
    std::shared_ptr<platform::ImageView> imageView;
    std::shared_ptr<platform::ImageView> networkImageView;
    std::shared_ptr<platform::Label> checklistLabel1, checklistLabel2, checklistLabel3;
    std::shared_ptr<platform::Button> checklistButton1, checklistButton2, checklistButton3;
    std::shared_ptr<MPLinkLabel> secondItemLinkLabel, thirdItemLinkLabel;
    std::shared_ptr<platform::Button> tryAgainButton;
    std::shared_ptr<MPNavigationController> hintNavigationController;

private:
    std::weak_ptr<MPConnectViewControllerDelegate> m_delegate;
};
