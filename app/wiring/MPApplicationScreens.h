#pragma once
// Puts the application's screens together: the shell's home screen and
// first-launch set-up, the home screen's device panels and printer list,
// the settings list's screens and entries, and the printer search's
// status view. Each part is built by its own library below this one and
// reached through its seam; the program calls this once at launch, before
// the root controller loads its view. Main thread only.

#include <functional>
#include <memory>

#include "app/agreements/MPAgreementsSetupStep.h"
#include "app/shell/MPShellScreens.h"
#include "discovery/screens/MPConnectDeviceViewController.h"
#include "platform/ui/NavigationController.h"
#include "setup/wireless/MPWSOWWorkflowController.h"

void MPInstallApplicationScreens();

// The set-up as it stands: the agreements step, run from this container
// once it appears. On the first launch (option 0), accepted, the set-up
// ends and the home screen follows. Asked for a new printer (option 1),
// accepted agreements lead to the wireless set-up, whose screens show in
// the container's own navigation; the printer it found becomes the current
// one, and back from its first screen shows the agreements again. Left,
// the home screen opens on the printer list.
class MPAgreementsSetupContainer : public MPSetupDeviceContainer, public IMPWSOWWorkflowControllerDelegate {
    PLATFORM_CLASS(MPAgreementsSetupContainer, platform::ViewController)
public:
    explicit MPAgreementsSetupContainer(int option = 0) : m_option(option) { }
    ~MPAgreementsSetupContainer() override;
    [[nodiscard]] int option() const { return m_option; }
    [[nodiscard]] const std::shared_ptr<MPAgreementsSetupStep>& agreementsStep() const { return m_step; }
    [[nodiscard]] const std::shared_ptr<MPWSOWWorkflowController>& wirelessSetup() const { return m_wirelessSetup; }
    // The navigation the wireless set-up's screens show in (null before).
    [[nodiscard]] const std::shared_ptr<platform::NavigationController>& contentNavigation() const { return m_navigation; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // IMPWSOWWorkflowControllerDelegate.
    void WSOWWorkflowControllerWantsPresentViewController(MPWSOWWorkflowController& workflow,
        const std::shared_ptr<platform::ViewController>& controller, std::function<void()> completion) override;
    void WSOWWorkflowControllerDidFinish(MPWSOWWorkflowController& workflow, const std::shared_ptr<MPDevice>& device) override;
    void WSOWWorkflowControllerDidFail(MPWSOWWorkflowController& workflow) override;
    bool implementsWSOWWorkflowControllerWantsNavigateBack() const override { return true; }
    void WSOWWorkflowControllerWantsNavigateBack(MPWSOWWorkflowController& workflow) override;

private:
    void runAgreements(bool animated);
    void agreementsDidFinish(bool accepted);
    void startWirelessSetup();
    void endWirelessSetup();

    int m_option { 0 };
    std::shared_ptr<MPAgreementsSetupStep> m_step;
    std::shared_ptr<MPWSOWWorkflowController> m_wirelessSetup;
    std::shared_ptr<platform::NavigationController> m_navigation;
};

// The printer selection flow as the current printer's set-up shows it. The
// flow holds its connect delegate weakly, so this screen owns the one that
// passes the flow's end on to the set-up: it lives as long as the screen.
class MPSetupConnectDeviceViewController final : public MPConnectDeviceViewController {
public:
    // `dismiss` runs when the flow asks to be dismissed; `failed` when it
    // fails (without one a failed flow stays).
    explicit MPSetupConnectDeviceViewController(std::function<void()> dismiss, std::function<void()> failed = {});

private:
    class Relay final : public MPConnectDeviceViewControllerDelegate {
    public:
        Relay(std::function<void()> dismiss, std::function<void()> failed) : m_dismiss(std::move(dismiss)), m_failed(std::move(failed)) { }
        void connectDeviceControllerShouldDismiss(MPConnectDeviceViewController& screen) override;
        void connectDeviceControllerDidFail(MPConnectDeviceViewController& screen) override;

    private:
        std::function<void()> m_dismiss;
        std::function<void()> m_failed;
    };
    std::shared_ptr<Relay> m_relay;
};
