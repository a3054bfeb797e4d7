#pragma once
// The agreements step of the out-of-box printer set-up: the licence
// agreement and the four choices (web services, automatic registration,
// usage data, printer information for shopping) in a table above a bottom
// bar with the acceptance checkbox and the continue button. Continuing
// with the box ticked applies the analytics choice, stores the shopping
// choice and tells the workflow, which reads `agreementsOptions`.
// Lives on the main thread.

#include <memory>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "app/agreements/MPAgreementsAlertViewController.h"
#include "app/agreements/MPAgreementsTableViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"

// The bits of `agreementsOptions`.
enum MPAgreementsOption : unsigned {
    MPAgreementsOptionEnableWebServices = 1,
    MPAgreementsOptionRegisterPrinter = 2,
    MPAgreementsOptionAllowSendData = 4,
    MPAgreementsOptionAllowSendPrinterInfo = 8,
};

inline constexpr const char* kMPPrinterInformationAllowKey = "MPPrinterInformationAllowKey";

class MPAgreementsViewController : public platform::ViewController,
                                   public IMPAgreementsAlertViewControllerDelegate,
                                   public IMPAgreementsTableViewControllerDelegate,
                                   public IMPMOOBEContentViewController {
    PLATFORM_CLASS(MPAgreementsViewController, platform::ViewController)

public:
    MPAgreementsViewController() = default;
    ~MPAgreementsViewController() override;

    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }

    const std::shared_ptr<MPAgreementsTableViewController>& tableViewController();
    const std::shared_ptr<MPAgreementsAlertViewController>& agreementsAlertViewController() const { return m_alert; }
    [[nodiscard]] unsigned agreementsOptions();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    // The bottom bar grows to hold the whole acceptance text.
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    void onCheckboxTouchUpInside();
    void onContinueButton();
    void back();

    void presentAgreementsAlertView();
    void dismissAgreementsAlertView();
    void alertViewDidFinishWithResult(unsigned result) override;
    void agreementsTableViewController(MPAgreementsTableViewController& controller, const platform::URL& url) override;

    // Outlets.
    const std::shared_ptr<platform::View>& containerView() const { return m_containerView; }
    const std::shared_ptr<platform::Button>& checkbox() const { return m_checkbox; }
    const std::shared_ptr<platform::Button>& continueButton() const { return m_continueButton; }
    const std::shared_ptr<platform::Label>& textLabel() const { return m_textLabel; }
    const std::shared_ptr<platform::ImageView>& containerBackgroundView() const { return m_containerBackgroundView; }

private:
    void setContinueBackground(const char* imageName);

    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    std::shared_ptr<MPAgreementsTableViewController> m_tableViewController;
    std::shared_ptr<MPAgreementsAlertViewController> m_alert;
    std::shared_ptr<platform::View> m_containerView;
    std::shared_ptr<platform::Button> m_checkbox;
    std::shared_ptr<platform::Button> m_continueButton;
    std::shared_ptr<platform::Label> m_textLabel;
    std::shared_ptr<platform::ImageView> m_containerBackgroundView;
    platform::LayoutConstraintRef m_containerHeightConstraint;
    bool m_tableConstraintsAdded { false };
};
