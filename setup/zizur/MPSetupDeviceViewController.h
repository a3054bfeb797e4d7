#pragma once
// The set-up container: a full-screen screen with a navigation stack of
// its own in which the out-of-box set-up workflow shows its pages. The
// root controller makes it on the first launch (option 0: the welcome
// page first) and for a new printer (option 1: straight to the
// agreements). While it runs it is a modal activity that cannot be
// interrupted, so incoming files and URLs are refused. At the end it asks
// the root controller to dismiss it (with or without a test print) or to
// go back to the printers list. Main thread only.

#include <functional>
#include <memory>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPModalOperationIssuer.h"
#include "app/shell/MPShellScreens.h"
#include "discovery/screens/MPConnectBaseViewController.h"
#include "discovery/screens/MPConnectDeviceViewController.h"
#include "setup/zizur/MPMOOBEWorkflowController.h"
#include "ui/MPNavigationController.h"
#include "ui/shell/MPModalActivityTask.h"

class MPSetupDeviceViewController : public MPSetupDeviceContainer,
                                    public MPSetupDeviceContentViewControllerDelegate,
                                    public MPConnectDeviceViewControllerDelegate,
                                    public IMPMOOBEWorkflowDelegate,
                                    public MPModalOperationIssuer,
                                    public MPModalActivityTask,
                                    public platform::NavigationControllerDelegate {
    PLATFORM_CLASS(MPSetupDeviceViewController, platform::ViewController)
public:
    // initWithOption:; any option but 1 shows the welcome page. The
    // workflow starts at once and the container joins the modal
    // activities.
    [[nodiscard]] static std::shared_ptr<MPSetupDeviceViewController> create(unsigned option = 0);
    MPSetupDeviceViewController() = default;
    ~MPSetupDeviceViewController() override;

    const std::shared_ptr<MPNavigationController>& controller() const { return m_controller; }
    const std::shared_ptr<MPMOOBEWorkflowController>& ZIZURController() const { return m_ZIZURController; }
    [[nodiscard]] bool isModalActivityRegistered() const { return m_registered; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;

    // MPModalOperationIssuer.
    std::shared_ptr<platform::ViewController> rootViewControllerForModalOperationInterface() override { return m_controller; }
    bool presentContentViewController(const platform::ViewControllerRef& page, bool animated, std::function<void()> completion) override;
    bool dismissContentViewController(bool animated, std::function<void()> completion) override;
    // MPModalActivityTask.
    bool hasModalActivity() const override { return true; }
    bool implementsCanInterruptModalActivity() const override { return true; }
    bool canInterruptModalActivity() const override { return false; }
    // Navigation.
    void didShowViewController(platform::NavigationController& navigation, platform::ViewController& page, bool animated) override;
    // IMPMOOBEWorkflowDelegate.
    void ZIZURWorkflowControllerDidAbort(MPMOOBEWorkflowController& workflow) override;
    void ZIZURWorkflowControllerDidCancel(MPMOOBEWorkflowController& workflow) override;
    void ZIZURWorkflowControllerDidFinish(MPMOOBEWorkflowController& workflow) override;
    // MPSetupDeviceContentViewControllerDelegate.
    void setupDeviceContentViewControllerDidFinish(MPSetupDeviceContentViewController& page) override;
    // MPConnectDeviceViewControllerDelegate.
    void connectDeviceControllerShouldDismiss(MPConnectDeviceViewController& flow) override;

    void notifyDelegateToDismissSetupDeviceScreenWithTestPrint(bool testPrint);
    void notifyDelegateSetupDeviceScreenWantsBack();

private:
    void initWithOption(unsigned option);
    void showPrinterSelection();
    void leaveModalActivities();

    std::shared_ptr<MPNavigationController> m_controller;
    std::shared_ptr<MPMOOBEWorkflowController> m_ZIZURController;
    std::function<void()> m_navigationCompletion;
    bool m_registered { false };
};

// Installs the container as the root controller's set-up screen.
void MPInstallSetupDeviceViewController();
