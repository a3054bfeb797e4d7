#pragma once
// The set-up-complete page: a title, a message in which links are live
// (a tapped link opens in a web screen) and the printer's model name is
// bold, a check mark, Continue (which finishes the page, asking for a test
// print, while one is allowed; else "cNext", which leaves it) and Skip.
// Bar items come from the delegate (the workflow). Main thread only.

#include <memory>
#include <string>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/MPLinkLabel.h"

class MPMOOBESetupCompleteViewController : public platform::ViewController,
                                           public IMPMOOBEContentViewController,
                                           public IMPLinkLabelDelegate {
    PLATFORM_CLASS(MPMOOBESetupCompleteViewController, platform::ViewController)
public:
    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    const std::string& titleText() const { return m_titleText; }
    void setTitleText(const std::string& text);
    const std::string& detailsText() const { return m_detailsText; }
    void setDetailsText(const std::string& text);
    const std::string& deviceName() const { return m_deviceName; }
    void setDeviceName(const std::string& name);
    bool hidesCheckmark() const { return m_hidesCheckmark; }
    void setHidesCheckmark(bool hides);
    bool allowsTestPrint() const { return m_allowsTestPrint; }
    void setAllowsTestPrint(bool allows);

    // The buttons' actions.
    void proceed();
    void onSkipButton();

    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;

    // Outlets.
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<MPLinkLabel> messageLabel;
    std::shared_ptr<platform::ImageView> checkmark;
    std::shared_ptr<platform::Button> nextButton;
    std::shared_ptr<platform::Button> skipButton;

private:
    void update();
    void applyBoldToDeviceName();

    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    std::string m_titleText;
    std::string m_detailsText;
    std::string m_deviceName;
    bool m_hidesCheckmark { false };
    bool m_allowsTestPrint { false };
};
