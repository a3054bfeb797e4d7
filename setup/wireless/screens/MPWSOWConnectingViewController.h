#pragma once
// The screen shown while the printer joins the user's network: "Connecting…",
// a line naming the current step of the connection, a spinner and a slide
// show of four pictures with captions that moves on by itself. The
// connecting stage sets the step as the printer reports progress; the
// screen starts nothing and decides nothing. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPSlideShowViewController.h"

class MPWSOWConnectingViewController : public platform::ViewController, public IMPMOOBEContentViewController {
    PLATFORM_CLASS(MPWSOWConnectingViewController, platform::ViewController)
public:
    unsigned currentStep() const { return m_currentStep; }
    // Shows the step's text (empty above 2) and sends its screen view.
    void setCurrentStep(unsigned step);
    [[nodiscard]] std::string stringForCurrentStep() const;
    void GANTrackViewForCurrentStep() const;
    [[nodiscard]] static std::vector<std::string> slideshowImageNames();
    [[nodiscard]] static std::vector<std::string> localizedSlideshowMessages();
    const std::shared_ptr<MPSlideShowViewController>& slideShowViewController();

    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    // Outlets.
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> currentStepLabel;
    std::shared_ptr<platform::View> slideShowContainerView;
    std::shared_ptr<MPActivityIndicatorView> activityIndicator;

private:
    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    unsigned m_currentStep { 0 };
    std::shared_ptr<MPSlideShowViewController> m_slideShowViewController;
};
