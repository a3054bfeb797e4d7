/*
 * Fetches the networks the printer can see, puts them on the screen and records the user's choice.
 * A start leads through stageDidStart and refreshNetworksList to startRetrievingTask, which raises
 * m_retrieving and puts a wizard to work. The wizard's answer, its failure, the loss of the set-up
 * network and the end of background time meet in finishRetrievingTaskWithRetrievedNetworks, which
 * fills the screen, lowers the flag and tells the background delegate. On success, completion
 * stores the choice in the context before the base class ends the stage.
 */
#include "setup/wireless/MPWSOWConnectPrinterToNetworkStageController.h"

#include "core/network/GBNetworkSettings.h"

PLATFORM_DEFINE_CLASS(MPWSOWConnectPrinterToNetworkStageController);

MPWSOWConnectPrinterToNetworkStageController::~MPWSOWConnectPrinterToNetworkStageController()
{
    setWirelessSetupWizard(nullptr);
    // Tests the member itself, because contentViewControllerImp() would create a screen here if
    // none existed.
    if (m_contentViewControllerImp)
        m_contentViewControllerImp->setDelegate({});
}

const std::shared_ptr<MPWSOWConnectPrinterToNetworkViewController>& MPWSOWConnectPrinterToNetworkStageController::contentViewControllerImp()
{
    if (!m_contentViewControllerImp) {
        m_contentViewControllerImp = std::make_shared<MPWSOWConnectPrinterToNetworkViewController>();
        m_contentViewControllerImp->setDelegate(std::shared_ptr<IMPMOOBEContentViewControllerDelegate>(sharedStage(), this));
    }
    return m_contentViewControllerImp;
}

void MPWSOWConnectPrinterToNetworkStageController::setWirelessSetupWizard(std::shared_ptr<MPWirelessSetupWizard> wizard)
{
    // Not while the stage is being destroyed (it clears its wizard then):
    // only a new wizard asks for the stage's shared pointer.
    if (MPWirelessSetupWizard::replace(m_wirelessSetupWizard, std::move(wizard)) && m_wirelessSetupWizard)
        m_wirelessSetupWizard->setDelegate(std::shared_ptr<MPWirelessSetupWizardDelegate>(sharedStage(), this));
}

bool MPWSOWConnectPrinterToNetworkStageController::startWithContext(std::shared_ptr<MPWSOWContext> context)
{
    // The parameter is moved from here, so the lines below read this->context(); a plain context
    // would name the emptied parameter.
    const bool started = MPWSOWStageController::startWithContext(std::move(context));
    if (started)
        contentViewControllerImp()->setPreferredNetworkSSID(this->context() ? this->context()->sourceWiFiNetworkSSID() : std::nullopt);
    const unsigned attempts = this->context() ? this->context()->connectToPrinterAttemptsCount() : 0;
    saveQueuedEvent("WSOW Connect Printer To Network Reached", attempts <= 1 ? "after first attempt" : "after two or more attempts", std::nullopt);
    return started;
}

void MPWSOWConnectPrinterToNetworkStageController::stageDidStart()
{
    MPWSOWStageController::stageDidStart();
    // A later start (after a retry) keeps the choice on the screen.
    if (!isCompleted() && !contentViewControllerImp()->currentNetworkInfo())
        refreshNetworksList();
}

void MPWSOWConnectPrinterToNetworkStageController::refreshNetworksList()
{
    // Without a set-up device there is no printer to ask: the screen gets an empty list and no
    // retrieval begins.
    if (context() && context()->setupDevice())
        startRetrievingTask();
    else
        contentViewControllerImp()->updateWithNetworks({});
}

void MPWSOWConnectPrinterToNetworkStageController::startRetrievingTask()
{
    if (m_retrieving)
        return;
    // Raised before the checks below, since the finishing method returns at once while the flag is
    // down. Raised later, the two early endings would neither update the screen nor tell the
    // delegate.
    m_retrieving = true;
    if (!GBNetworkSettings::isCurrentNetworkDirectSetupNetwork()) {
        finishRetrievingTaskWithRetrievedNetworks(std::nullopt);
        return;
    }
    // Dereferences context() untested, so a direct caller must first make the check that
    // refreshNetworksList makes.
    setWirelessSetupWizard(MPWirelessSetupWizard::wirelessSetupWizardForDevice(context()->setupDevice()));
    if (m_wirelessSetupWizard)
        m_wirelessSetupWizard->retrieveVisibleNetworks();
    else
        finishRetrievingTaskWithRetrievedNetworks(std::nullopt);
}

void MPWSOWConnectPrinterToNetworkStageController::finishRetrievingTaskWithRetrievedNetworks(
    const std::optional<std::vector<std::shared_ptr<MPNetworkInfo>>>& networks)
{
    // A retrieval can be ended twice, for example by a reachability change and then by the
    // wizard's own failure; the first one wins.
    if (!m_retrieving)
        return;
    setWirelessSetupWizard(nullptr);
    contentViewControllerImp()->updateWithNetworks(networks.value_or(std::vector<std::shared_ptr<MPNetworkInfo>> {}));
    m_retrieving = false;
    if (auto delegate = backgroundTaskDelegate())
        delegate->backgroundTaskDidFinish(*this);
}

void MPWSOWConnectPrinterToNetworkStageController::wirelessSetupWizardDidRetrieveVisibleNetworks(MPWirelessSetupWizard&,
    const std::vector<std::shared_ptr<MPNetworkInfo>>& networks)
{
    finishRetrievingTaskWithRetrievedNetworks(networks);
}

void MPWSOWConnectPrinterToNetworkStageController::wirelessSetupWizardDidFailWithError(MPWirelessSetupWizard&, const platform::Error&)
{
    finishRetrievingTaskWithRetrievedNetworks(std::nullopt);
}

void MPWSOWConnectPrinterToNetworkStageController::currentNetworkReachabilityDidChange()
{
    MPWSOWStageController::currentNetworkReachabilityDidChange();
    // With no retrieval running this does nothing, so a list already on the screen stays there.
    if (!GBNetworkSettings::isCurrentNetworkDirectSetupNetwork())
        finishRetrievingTaskWithRetrievedNetworks(std::nullopt);
}

void MPWSOWConnectPrinterToNetworkStageController::completeWithFinishResult(MPWSOWFinishResult result)
{
    // Tracking goes first because it compares the new choice with the destination the next line
    // replaces.
    if (result == MPWSOWFinishResultSucceeded && isStarted() && context()) {
        trackWillCompleteStageSuccessfully();
        context()->setDestinationWiFiNetwork(contentViewControllerImp()->currentNetworkInfo());
    }
    MPWSOWStageController::completeWithFinishResult(result);
}

void MPWSOWConnectPrinterToNetworkStageController::trackWillCompleteStageSuccessfully()
{
    // A destination stored by an earlier completion is the yardstick; without one it is the
    // phone's former network. With HomeNet as the source, choosing HomeNet first sends nothing,
    // and choosing Cafe Open on a retry differs from the stored HomeNet and sends both events.
    const auto& chosen = contentViewControllerImp()->currentNetworkInfo();
    auto SSIDValue = [](const std::shared_ptr<MPNetworkInfo>& network) {
        return network && network->SSID() ? network->SSID()->value() : std::nullopt;
    };
    if (const auto& destination = context()->destinationWiFiNetwork()) {
        if (SSIDValue(destination) == SSIDValue(chosen))
            return;
    } else if (chosen && context()->sourceWiFiNetworkSSID() == chosen->humanReadableSSID()) {
        return;
    }
    saveQueuedEvent("WSOW Destination network changed", std::nullopt, std::nullopt);
    sendDirectEvent("Wireless-Setup-Connect-Printer", "Connect-printer-change-wifi", std::nullopt);
}
