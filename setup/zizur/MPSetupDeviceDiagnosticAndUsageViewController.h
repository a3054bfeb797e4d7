#pragma once
// The diagnostics-and-usage page of the out-of-box set-up: the privacy
// settings of the first launch inside a set-up page, with the back item its
// owner gives it (or none, so the table's Done is the only way on); Done
// tells the owner that the page finished. On a tablet the table is a
// 540-point column in the middle. Main thread only.

#include <memory>

#include "app/agreements/MPFLPrivacySettingsTableViewController.h"
#include "discovery/screens/MPConnectBaseViewController.h"
#include "platform/ui/ViewController.h"

class MPSetupDeviceDiagnosticAndUsageViewController : public platform::ViewController,
                                                      public IMPFLPrivacySettingsTableViewControllerDelegate,
                                                      public MPSetupDeviceContentViewController {
    PLATFORM_CLASS(MPSetupDeviceDiagnosticAndUsageViewController, platform::ViewController)
public:
    static constexpr double kPadColumnWidth = 540;

    MPSetupDeviceDiagnosticAndUsageViewController() = default;
    ~MPSetupDeviceDiagnosticAndUsageViewController() override;

    std::shared_ptr<platform::BarButtonItem> finishButton() const override { return m_finishButton; }
    void setFinishButton(std::shared_ptr<platform::BarButtonItem> item) override { m_finishButton = std::move(item); }
    std::shared_ptr<platform::BarButtonItem> backButton() const override { return m_backButton; }
    void setBackButton(std::shared_ptr<platform::BarButtonItem> item) override { m_backButton = std::move(item); }
    std::shared_ptr<MPSetupDeviceContentViewControllerDelegate> setupDeviceContentDelegate() const override { return m_contentDelegate.lock(); }
    void setSetupDeviceContentDelegate(std::weak_ptr<MPSetupDeviceContentViewControllerDelegate> delegate) override
    {
        m_contentDelegate = std::move(delegate);
    }
    // Made on first use.
    const std::shared_ptr<MPFLPrivacySettingsTableViewController>& tableViewController();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    void privacySettingsTableViewControllerDidFinish(MPFLPrivacySettingsTableViewController& table) override;
    void privacySettingsTableViewController(MPFLPrivacySettingsTableViewController& table, const platform::ViewControllerRef& page) override;

private:
    std::weak_ptr<MPSetupDeviceContentViewControllerDelegate> m_contentDelegate;
    std::shared_ptr<platform::BarButtonItem> m_finishButton;
    std::shared_ptr<platform::BarButtonItem> m_backButton;
    std::shared_ptr<MPFLPrivacySettingsTableViewController> m_tableViewController;
};
