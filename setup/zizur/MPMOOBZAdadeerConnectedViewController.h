/*
 * Declares a set-up page that takes an optional device name when it is made, builds its views on
 * loading and reports completion to an owner it does not keep alive.
 */
#pragma once
// The page that confirms that the new printer is connected: its name, a
// short message and Continue, which tells the owner that the step
// finished. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPMOOBZAdadeerConnectedViewController : public platform::ViewController, public IMPMOOBEContentViewController {
    PLATFORM_CLASS(MPMOOBZAdadeerConnectedViewController, platform::ViewController)
public:
    // Leaves the name unset, which the page shows as an empty label.
    MPMOOBZAdadeerConnectedViewController() = default;
    // initWithDeviceName:.
    explicit MPMOOBZAdadeerConnectedViewController(std::optional<std::string> deviceName) : m_deviceName(std::move(deviceName)) { }

    // Returns null when no owner was set or it has been destroyed, so callers test the result.
    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }
    const std::optional<std::string>& deviceName() const { return m_deviceName; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;
    void onContinueButton();

    // Outlets.
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> messageLabel;
    // Null until loadView has run, like the other outlets.
    std::shared_ptr<platform::Label> deviceNameLabel;
    std::shared_ptr<platform::Button> continueButton;

private:
    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    // Fixed at construction; viewDidLoad reads it once for the label.
    std::optional<std::string> m_deviceName;
};
