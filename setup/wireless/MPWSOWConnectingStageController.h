#pragma once
// The stage that puts the printer on the network the user chose: with the
// phone still on the printer's set-up network it shows the connecting
// slide show, has a wizard write the network's profile and watch the
// printer join, moves the slide show's step line along, and ends when the
// printer reports its new address (2). On a failure the wizard is paused
// and a message offers waiting on (in the association and address steps,
// twice at most), retrying from the network choice (3) or leaving the
// set-up (1). Refused access before the profile is written shows the
// disabled-feature message.
//
// Main thread only.

#include <functional>
#include <memory>

#include "core/network/MPIPAddress.h"
#include "setup/wireless/MPWSOWStageController.h"
#include "setup/wireless/MPWirelessSetupWizard.h"
#include "setup/wireless/screens/MPMessageAndButtonsViewController.h"
#include "setup/wireless/screens/MPWSOWConnectingViewController.h"
#include "ui/MPContainers.h"

class MPWSOWConnectingStageController : public MPWSOWStageController,
                                        public MPWirelessSetupWizardDelegate,
                                        public IMPMessageAndButtonsViewControllerDelegate {
    PLATFORM_CLASS(MPWSOWConnectingStageController, MPWSOWStageController)
public:
    static constexpr unsigned kPrintPort = 9100;

    MPWSOWConnectingStageController() = default;
    ~MPWSOWConnectingStageController() override;

    bool isConnecting() const { return m_connecting; }
    unsigned connectingAttemptsCount() const { return m_connectingAttemptsCount; }
    const std::shared_ptr<MPIPAddress>& connectedIPAddress() const { return m_connectedIPAddress; }
    const std::shared_ptr<MPWSOWConnectingViewController>& contentViewControllerImp();
    const std::shared_ptr<MPWirelessSetupWizard>& wirelessSetupWizard() const { return m_wirelessSetupWizard; }
    void setWirelessSetupWizard(std::shared_ptr<MPWirelessSetupWizard> wizard);
    const std::shared_ptr<MPMessageAndButtonsViewController>& errorController() const { return m_errorController; }
    void setErrorController(std::shared_ptr<MPMessageAndButtonsViewController> controller);
    const std::shared_ptr<MPOverlayViewController>& overlayViewController() const { return m_overlayViewController; }

    void startConnectingTask();
    void resumeConnectingTask();
    void pauseConnectionTask();
    void finishConnectingTask();
    void handleConnectingError(const platform::Error& error);
    void showConnectingError(const platform::Error& error);
    [[nodiscard]] static std::string networkSetupFailReasonForStage(MPWirelessSetupWizardStage stage);

    // MPWSOWStageController.
    void completeWithFinishResult(MPWSOWFinishResult result) override;
    std::shared_ptr<platform::ViewController> contentViewController() override { return contentViewControllerImp(); }
    std::string GANStageName() const override { return "Connecting"; }
    void stageDidStart() override;
    void currentNetworkReachabilityDidChange() override;
    // MPBackgroundTask.
    bool hasBackgroundActivity() const override { return m_connecting; }
    void finishBackgroundActivity() override;
    bool canBeInterruptedByOpeningURL(const platform::URL&) override { return false; }
    void backgroundTaskDidEnterBackground() override;

    // MPWirelessSetupWizardDelegate.
    void wirelessSetupWizardDidConnectDevice(MPWirelessSetupWizard&, const std::string& IPAddress, const std::optional<std::string>&) override;
    void wirelessSetupWizardDidFailWithError(MPWirelessSetupWizard&, const platform::Error& error) override;
    void wirelessSetupWizardDidCompleteConnectionStage(MPWirelessSetupWizard&, MPWirelessSetupWizardStage stage) override;
    // IMPMessageAndButtonsViewControllerDelegate.
    void messageAndButtonsViewControllerLeftButtonTouched(MPMessageAndButtonsViewController& controller) override;
    void messageAndButtonsViewControllerRightButtonTouched(MPMessageAndButtonsViewController& controller) override;
    bool implementsMessageAndButtonsViewControllerWantsToOpenURL() const override { return true; }
    void messageAndButtonsViewControllerWantsToOpenURL(MPMessageAndButtonsViewController& controller, const platform::URL& url) override;

private:
    void postDidFinishBackgroundTask();
    void showOverlayWithContentViewController(const std::shared_ptr<MPMessageAndButtonsViewController>& controller);
    void dismissOverlayWithCompletion(std::function<void()> completion);
    void dismissErrorController(MPMessageAndButtonsViewController& controller, bool animated, std::function<void()> completion);
    void trackCompletedWithFinishResult(MPWSOWFinishResult result);
    void GANTrackDidFinishStepWithError(const std::optional<platform::Error>& error);
    [[nodiscard]] MPWirelessSetupWizardStage wizardStage() const;
    [[nodiscard]] static platform::Error wizardError(MPWirelessSetupWizardError code);

    bool m_connecting { false };
    unsigned m_connectingAttemptsCount { 0 };
    std::shared_ptr<MPIPAddress> m_connectedIPAddress;
    std::shared_ptr<MPWSOWConnectingViewController> m_contentViewControllerImp;
    std::shared_ptr<MPWirelessSetupWizard> m_wirelessSetupWizard;
    std::shared_ptr<MPMessageAndButtonsViewController> m_errorController;
    std::shared_ptr<MPOverlayViewController> m_overlayViewController;
};
