#pragma once
// The first page of the first launch: a title, a short welcome text and
// the get-started button, which tells the owner (an
// IMPMOOBEWelcomeViewControllerDelegate) that the user wants to set a
// printer up. Main thread only.

#include <memory>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPMOOBEWelcomeViewController : public platform::ViewController,
                                     public IMPMOOBEContentViewController,
                                     public IMPMOOBEContentViewControllerDelegate {
    PLATFORM_CLASS(MPMOOBEWelcomeViewController, platform::ViewController)
public:
    // IMPMOOBEContentViewController: the owner must adopt
    // IMPMOOBEWelcomeViewControllerDelegate to hear the button.
    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    // The get-started button's action.
    void setup();

    // As a content delegate it does nothing.
    void ZIZURContentViewControllerDidFinish(platform::ViewController&) override { }
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController&, bool) override { }
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }

    // Outlets.
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> messageLabel;
    std::shared_ptr<platform::Button> getStartedButton;

private:
    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
};
