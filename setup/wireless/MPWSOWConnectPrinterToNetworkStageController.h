#pragma once
// The stage in which the user chooses the Wi-Fi network the printer is to
// join. With the phone still on the printer's set-up network it shows the
// pass-phrase screen (offering the network the phone was on when the
// set-up began), has a wizard list the networks the printer sees, and on
// confirmation stores the chosen network, with its pass phrase, as the
// context's destination. Finishes with 2 on confirmation and 1 on exit; a
// retry of the connecting stage starts the same object again, with the
// screen as the user left it.
//
// Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "setup/wireless/MPWSOWStageController.h"
#include "setup/wireless/MPWirelessSetupWizard.h"
#include "setup/wireless/screens/MPWSOWConnectPrinterToNetworkViewController.h"

class MPWSOWConnectPrinterToNetworkStageController : public MPWSOWStageController,
                                                     public IMPWSOWConnectPrinterToNetworkViewControllerDelegate,
                                                     public MPWirelessSetupWizardDelegate {
    PLATFORM_CLASS(MPWSOWConnectPrinterToNetworkStageController, MPWSOWStageController)
public:
    MPWSOWConnectPrinterToNetworkStageController() = default;
    // Drops the wizard and leaves the screen.
    ~MPWSOWConnectPrinterToNetworkStageController() override;

    bool isRetrieving() const { return m_retrieving; }
    const std::shared_ptr<MPWSOWConnectPrinterToNetworkViewController>& contentViewControllerImp();
    const std::shared_ptr<MPWirelessSetupWizard>& wirelessSetupWizard() const { return m_wirelessSetupWizard; }
    void setWirelessSetupWizard(std::shared_ptr<MPWirelessSetupWizard> wizard);

    void refreshNetworksList();
    void startRetrievingTask();
    void finishRetrievingTaskWithRetrievedNetworks(const std::optional<std::vector<std::shared_ptr<MPNetworkInfo>>>& networks);

    // MPWSOWStageController.
    bool startWithContext(std::shared_ptr<MPWSOWContext> context) override;
    void completeWithFinishResult(MPWSOWFinishResult result) override;
    std::shared_ptr<platform::ViewController> contentViewController() override { return contentViewControllerImp(); }
    std::string GANStageName() const override { return "Enter-Credentials"; }
    void stageDidStart() override;
    void currentNetworkReachabilityDidChange() override;
    // MPBackgroundTask.
    bool hasBackgroundActivity() const override { return m_retrieving; }
    void finishBackgroundActivity() override { finishRetrievingTaskWithRetrievedNetworks(std::nullopt); }
    bool canBeInterruptedByOpeningURL(const platform::URL&) override { return true; }

    // IMPWSOWConnectPrinterToNetworkViewControllerDelegate.
    void connectPrinterToNetworkControllerWantsToRefreshNetworkList(MPWSOWConnectPrinterToNetworkViewController&) override
    {
        refreshNetworksList();
    }
    // MPWirelessSetupWizardDelegate.
    void wirelessSetupWizardDidRetrieveVisibleNetworks(MPWirelessSetupWizard&, const std::vector<std::shared_ptr<MPNetworkInfo>>& networks) override;
    void wirelessSetupWizardDidFailWithError(MPWirelessSetupWizard&, const platform::Error&) override;

private:
    void trackWillCompleteStageSuccessfully();

    bool m_retrieving { false };
    std::shared_ptr<MPWSOWConnectPrinterToNetworkViewController> m_contentViewControllerImp;
    std::shared_ptr<MPWirelessSetupWizard> m_wirelessSetupWizard;
};
