#pragma once
// The screen that asks the user to switch the phone's Wi-Fi network in the
// system's Settings and come back: a title, two numbered steps with
// pictures, a help panel revealed step by step when the user does not
// succeed, tooltip buttons after the texts they explain, a still-need-help
// link to the animated how-to, and an exit button. The two variants (join
// the printer's set-up network; go back to the home network) fill it.
//
// The screen never looks at the network: its stage calls
// showMoreDetailsForceAll and showError. Its states: steps only → help
// shown → help and exit shown; nothing hides them again.
//
// Each content setter pushes a new value into its view at once (the same
// object again is not pushed); viewDidLoad pushes the values set before.
// Main thread only.

#include <memory>
#include <string>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "setup/wireless/screens/MPMessageAndButtonsViewController.h"
#include "ui/MPContainers.h"
#include "ui/MPLinkLabel.h"

class MPMOOBEShowMeHowViewController;

class MPWSOWChangeWiFiNetworkViewController : public platform::ViewController,
                                              public IMPLinkLabelDelegate,
                                              public IMPMOOBEContentViewController,
                                              public IMPMOOBEContentViewControllerDelegate,
                                              public IMPMessageAndButtonsViewControllerDelegate {
    PLATFORM_CLASS(MPWSOWChangeWiFiNetworkViewController, platform::ViewController)
public:
    // A tooltip button's leading place: the right edge of its label's last
    // character plus 3, less the button's 10-point inset.
    static constexpr double kTooltipOffset = 3 - 10;

    ~MPWSOWChangeWiFiNetworkViewController() override;

    // Content.
    const std::string& titleText() const { return m_titleText; }
    void setTitleText(std::string text);
    const std::string& firstStepDescription() const { return m_firstStepDescription; }
    void setFirstStepDescription(std::string text);
    void setFirstStepImage(std::shared_ptr<platform::Image> image);
    const std::string& secondStepDescription() const { return m_secondStepDescription; }
    void setSecondStepDescription(std::string text);
    const std::shared_ptr<platform::Image>& secondStepImage() const { return m_secondStepImage; }
    void setSecondStepImage(std::shared_ptr<platform::Image> image);
    const std::string& additionalHelpTitle() const { return m_additionalHelpTitle; }
    void setAdditionalHelpTitle(std::string text);
    const std::string& additionalHelpFirstMessage() const { return m_additionalHelpFirstMessage; }
    void setAdditionalHelpFirstMessage(std::string text);
    const std::string& additionalHelpSecondMessage() const { return m_additionalHelpSecondMessage; }
    void setAdditionalHelpSecondMessage(std::string text);
    const std::string& stillNeedHelpText() const { return m_stillNeedHelpText; }
    // A non-empty text becomes one link over its whole length.
    void setStillNeedHelpText(std::string text);

    // Called by the presenting stage.
    void showMoreDetailsForceAll(bool forceAll);
    virtual void showError();
    [[nodiscard]] bool isHelpShown() const { return additionalHelpView && !additionalHelpView->isHidden(); }
    [[nodiscard]] bool isExitShown() const { return exitSetupButton && !exitSetupButton->isHidden(); }

    // What the screen has presented (presentations go from its outermost
    // container), and closing it.
    [[nodiscard]] platform::ViewController* presentedController() const;
    void dismissPresentedController(bool animated);

    // The how-to, made on first use with this screen as its delegate.
    const std::shared_ptr<MPMOOBEShowMeHowViewController>& showMeHowController();
    const std::shared_ptr<MPOverlayViewController>& overlayController() const { return m_overlayController; }
    const std::shared_ptr<MPMessageAndButtonsViewController>& messageController() const { return m_messageController; }

    // The tooltip buttons' leading places in their labels' coordinates.
    [[nodiscard]] double stepOneTooltipButtonLeading() const { return m_stepOneTooltipLeading; }
    [[nodiscard]] double additionalHelpTitleTooltipButtonLeading() const { return m_helpTitleTooltipLeading; }
    [[nodiscard]] double additionalHelpTooltipButtonLeading() const { return m_helpMessageTooltipLeading; }

    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    void setupBarButtonItems();
    void updateTooltipButtonConstraints();
    void showExitSetupButton();

    // Actions.
    void back();
    void onExitSetupButton();
    void onFirstStepTooltipButton() { showTooltipForFirstStep(); }
    void onAdditionalHelpTitleTooltipButton() { showTooltipForAdditionalHelpTitle(); }
    void onAdditionalHelpTooltipButton() { showTooltipForAdditionalHelpMessage(); }

    // IMPLinkLabelDelegate: opens the how-to.
    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;
    // IMPMOOBEContentViewControllerDelegate (of the how-to).
    void ZIZURContentViewControllerDidFinish(platform::ViewController& controller) override;
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool) override { }
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController& controller) override;
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    // IMPMessageAndButtonsViewControllerDelegate ("cClose" of a tooltip).
    void messageAndButtonsViewControllerLeftButtonTouched(MPMessageAndButtonsViewController&) override { dismissTooltip(); }

    // Outlets.
    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> firstStepDescriptionLabel;
    std::shared_ptr<platform::ImageView> firstStepImageView;
    std::shared_ptr<platform::Button> stepOneTooltipButton;
    std::shared_ptr<platform::Label> secondStepDescriptionLabel;
    std::shared_ptr<platform::ImageView> secondStepImageView;
    std::shared_ptr<platform::View> additionalHelpView;
    std::shared_ptr<platform::Label> additionalHelpTitleLabel;
    std::shared_ptr<platform::Button> additinalHelpTitleTooltipButton;
    std::shared_ptr<platform::Label> additionalHelpMessageLabel;
    std::shared_ptr<platform::Button> additionalHelpTooltipButton;
    std::shared_ptr<platform::Label> additionalHelpSecondMessageLabel;
    std::shared_ptr<MPLinkLabel> stillNeedHelpLabel;
    std::shared_ptr<platform::Button> exitSetupButton;

protected:
    // Tooltip hooks: nothing here.
    virtual void showTooltipForFirstStep() { }
    virtual void showTooltipForAdditionalHelpTitle() { }
    virtual void showTooltipForAdditionalHelpMessage() { }
    // Shows an explanation in an overlay over the screen ("cClose" closes it).
    void showTooltip(const std::string& title, const std::string& message, bool messageAsHTML, bool showIcons,
        const std::string& screenView);
    void dismissTooltip();
    // The screen views of the variants.
    virtual void trackScreenViewOnAppear() { }

private:
    void relayout();

    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    std::string m_titleText;
    std::string m_firstStepDescription;
    std::shared_ptr<platform::Image> m_firstStepImage;
    std::string m_secondStepDescription;
    std::shared_ptr<platform::Image> m_secondStepImage;
    std::string m_additionalHelpTitle;
    std::string m_additionalHelpFirstMessage;
    std::string m_additionalHelpSecondMessage;
    std::string m_stillNeedHelpText;
    std::shared_ptr<MPMOOBEShowMeHowViewController> m_showMeHowController;
    std::shared_ptr<MPOverlayViewController> m_overlayController;
    std::shared_ptr<MPMessageAndButtonsViewController> m_messageController;
    double m_stepOneTooltipLeading { 0 };
    double m_helpTitleTooltipLeading { 0 };
    double m_helpMessageTooltipLeading { 0 };
};
