/*
 * Hands the chosen network to the printer through a wizard and follows the attempt to its end.
 * Completed wizard stages move the screen's steps, a connected device finishes the stage, and
 * errors go to handleConnectingError, which shows a message and pauses the wizard. The message's
 * left button resumes that wizard or ends the stage; the right one ends it with a retry.
 * m_connecting is up while an attempt runs. The paused wizard is kept because its current stage
 * decides the message, what the left button means and the analytics labels.
 */
#include "setup/wireless/MPWSOWConnectingStageController.h"

#include "core/network/GBNetworkSettings.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "ui/MPNavigationController.h"
#include "ui/MPWebViewController.h"

PLATFORM_DEFINE_CLASS(MPWSOWConnectingStageController);

namespace connecting_stage_detail {
constexpr const char* kConnectCategory = "Wireless-Setup-Connect-Printer";
// There are two names because showConnectingError has two forms: an overlay once the printer is
// joining the network, and a presented screen before that.
constexpr const char* kOverlayScreenView = "/zizur/connect/connecting/error-taking-longer";
constexpr const char* kPresentedScreenView = "/zizur/connect/error-cannot-connect-printer";
} // namespace connecting_stage_detail

MPWSOWConnectingStageController::~MPWSOWConnectingStageController()
{
    if (m_contentViewControllerImp)
        m_contentViewControllerImp->setDelegate({});
    setWirelessSetupWizard(nullptr);
    // The overlay is taken down without a completion, so nothing is left to call back into the
    // destroyed stage.
    dismissOverlayWithCompletion(nullptr);
    if (m_errorController)
        m_errorController->setDelegate({});
    m_errorController = nullptr;
}

const std::shared_ptr<MPWSOWConnectingViewController>& MPWSOWConnectingStageController::contentViewControllerImp()
{
    if (!m_contentViewControllerImp) {
        m_contentViewControllerImp = std::make_shared<MPWSOWConnectingViewController>();
        m_contentViewControllerImp->setDelegate(std::shared_ptr<IMPMOOBEContentViewControllerDelegate>(sharedStage(), this));
    }
    return m_contentViewControllerImp;
}

void MPWSOWConnectingStageController::setWirelessSetupWizard(std::shared_ptr<MPWirelessSetupWizard> wizard)
{
    // Not while the stage is being destroyed (it clears its wizard then):
    // only a new wizard asks for the stage's shared pointer.
    if (MPWirelessSetupWizard::replace(m_wirelessSetupWizard, std::move(wizard)) && m_wirelessSetupWizard)
        m_wirelessSetupWizard->setDelegate(std::shared_ptr<MPWirelessSetupWizardDelegate>(sharedStage(), this));
}

void MPWSOWConnectingStageController::setErrorController(std::shared_ptr<MPMessageAndButtonsViewController> controller)
{
    // Without this test, setting the current controller again would dismiss the message it is
    // meant to keep.
    if (controller == m_errorController)
        return;
    if (m_errorController) {
        // Must run while the member still holds the old controller, since dismissErrorController
        // ignores one that is not current.
        dismissErrorController(*m_errorController, false, nullptr);
        m_errorController->setDelegate({});
    }
    m_errorController = std::move(controller);
    if (m_errorController)
        m_errorController->setDelegate(std::shared_ptr<IMPMOOBEContentViewControllerDelegate>(sharedStage(), this));
}

platform::Error MPWSOWConnectingStageController::wizardError(MPWirelessSetupWizardError code)
{
    return platform::Error(kMPWirelessSetupWizardErrorDomain, code);
}

MPWirelessSetupWizardStage MPWSOWConnectingStageController::wizardStage() const
{
    // Having no wizard counts as stage none, which the failure label and the message treat as a
    // failure before the credentials were sent.
    return m_wirelessSetupWizard ? m_wirelessSetupWizard->currentStage() : MPWirelessSetupWizardStageNone;
}

void MPWSOWConnectingStageController::stageDidStart()
{
    MPWSOWStageController::stageDidStart();
    if (isCompleted())
        return;
    contentViewControllerImp()->setCurrentStep(0);
    startConnectingTask();
    saveQueuedEvent("WSOW Start connecting printer", std::nullopt, std::nullopt);
}

void MPWSOWConnectingStageController::startConnectingTask()
{
    if (m_connecting)
        return;
    // Raised before the checks below: an immediate failure reaches pauseConnectionTask, which
    // needs the flag up in order to lower it and report the background task as finished.
    m_connecting = true;
    m_connectedIPAddress = nullptr;
    setWirelessSetupWizard(MPWirelessSetupWizard::wirelessSetupWizardForDevice(context() ? context()->setupDevice() : nullptr));
    m_connectingAttemptsCount = 0;
    // The untested context() in the next line relies on there being no wizard when there is no
    // set-up device.
    if (GBNetworkSettings::isCurrentNetworkDirectSetupNetwork() && m_wirelessSetupWizard)
        m_wirelessSetupWizard->connectToNetwork(context()->destinationWiFiNetwork());
    else
        handleConnectingError(wizardError(MPWirelessSetupWizardErrorDeviceUnavailable));
}

void MPWSOWConnectingStageController::currentNetworkReachabilityDidChange()
{
    MPWSOWStageController::currentNetworkReachabilityDidChange();
    // While paused, a message is already showing, so a further network change must not raise
    // another.
    if (m_connecting && !GBNetworkSettings::isCurrentNetworkDirectSetupNetwork())
        handleConnectingError(wizardError(MPWirelessSetupWizardErrorDeviceUnavailable));
}

std::string MPWSOWConnectingStageController::networkSetupFailReasonForStage(MPWirelessSetupWizardStage stage)
{
    switch (stage) {
    case MPWirelessSetupWizardStageProfile:
        return "on sending credentials";
    case MPWirelessSetupWizardStageAssociation:
        return "on waiting for isConnected flag";
    case MPWirelessSetupWizardStageIPAddress:
        return "on waiting for IP address";
    default:
        return "before sending credentials";
    }
}

void MPWSOWConnectingStageController::handleConnectingError(const platform::Error& error)
{
    showConnectingError(error);
    // The wizard's stage is read again after the pause, here for the label and later by the left
    // button, so pausing has to leave currentStage() as it was.
    pauseConnectionTask();
    sendDirectEvent(connecting_stage_detail::kConnectCategory, "Fail", networkSetupFailReasonForStage(wizardStage()));
    GANTrackDidFinishStepWithError(error);
}

void MPWSOWConnectingStageController::pauseConnectionTask()
{
    // An attempt that is already paused is left alone, so the delegate hears once about each
    // pause. Without a wizard the flag still falls and the delegate is still told.
    if (!m_connecting || (m_wirelessSetupWizard && m_wirelessSetupWizard->isPaused()))
        return;
    if (m_wirelessSetupWizard)
        m_wirelessSetupWizard->pause();
    m_connecting = false;
    postDidFinishBackgroundTask();
}

void MPWSOWConnectingStageController::resumeConnectingTask()
{
    if (m_connecting || !m_wirelessSetupWizard || !m_wirelessSetupWizard->isPaused())
        return;
    const auto stage = wizardStage();
    // Counts the waits granted while joining. It comes before the network check, so a wait tried
    // off the set-up network is used up too.
    if (stage == MPWirelessSetupWizardStageAssociation || stage == MPWirelessSetupWizardStageIPAddress)
        ++m_connectingAttemptsCount;
    if (GBNetworkSettings::isCurrentNetworkDirectSetupNetwork()) {
        m_wirelessSetupWizard->resumeConnection();
        m_connecting = true;
    } else {
        // The flag is down and the wizard still paused, so this shows and tracks the failure again
        // while pauseConnectionTask has nothing to do.
        handleConnectingError(wizardError(MPWirelessSetupWizardErrorDeviceUnavailable));
    }
}

void MPWSOWConnectingStageController::finishConnectingTask()
{
    // Without a wizard (no set-up device) the stage can only end.
    if (!m_connecting && m_wirelessSetupWizard && !m_wirelessSetupWizard->isPaused())
        return;
    // Keeps a stage that is not running from reporting or completing again.
    if (!isStarted())
        return;
    m_connecting = false;
    postDidFinishBackgroundTask();
    // The address is the mark of success. Leaving through the message, or a wizard that reports an
    // empty address, leaves it null and the stage ends as cancelled.
    completeWithFinishResult(m_connectedIPAddress ? MPWSOWFinishResultSucceeded : MPWSOWFinishResultCancelled);
}

void MPWSOWConnectingStageController::postDidFinishBackgroundTask()
{
    if (auto delegate = backgroundTaskDelegate())
        delegate->backgroundTaskDidFinish(*this);
}

void MPWSOWConnectingStageController::showConnectingError(const platform::Error& error)
{
    using namespace connecting_stage_detail;
    const auto stage = wizardStage();
    // In these two stages the printer already has the credentials and may still get through, so
    // waiting can be offered. In the other stages the choice is between exit and retry.
    const bool joining = stage == MPWirelessSetupWizardStageAssociation || stage == MPWirelessSetupWizardStageIPAddress;
    auto L = [](const char* key) { return wsow_screens::localized(key); };
    if (joining) {
        // Allows two waits. The first failure finds a count of 0 and offers Wait, which makes it
        // 1; the second offers it again and makes it 2; the third finds 2 and offers Exit Setup
        // instead.
        const bool mayWait = m_connectingAttemptsCount < 2;
        auto message = MPMessageAndButtonsViewController::create(L(mayWait ? "cWSOWCannotConnectErrorTitle" : "cWSOWTimeoutErrorTitle"),
            L(mayWait ? "cConnectingToYourPrinterLonger_Message" : "cWSOWTimeoutErrorExitSetupMessage"), L(mayWait ? "cWait" : "cExitSetup"),
            L("cRetry"), false, false);
        // Comes before the overlay is shown, because replacing the old message also clears the
        // overlay holding it. Otherwise showOverlayWithContentViewController would find that
        // overlay and return without showing the new message.
        setErrorController(message);
        wsow_screens::trackScreenView(kOverlayScreenView);
        showOverlayWithContentViewController(message);
        return;
    }
    // Access denied has its own wording; the other codes share the general text.
    const bool refused = error.code() == MPWirelessSetupWizardErrorAccessDenied;
    auto message = MPMessageAndButtonsViewController::create(L(refused ? "cFeatureDisabled" : "cWSOWCannotConnectErrorTitle"),
        L(refused ? "cYouCannotUseThisFeature_Message" : "cWSOWCannotConnectErrorMessage"), L("cExitSetup"), L("cRetry"), false, false);
    setErrorController(message);
    if (wsow_screens::isPadIdiom())
        message->setCenteredLayout(true);
    wsow_screens::trackScreenView(kPresentedScreenView);
    contentViewControllerImp()->presentViewController(std::make_shared<MPNavigationController>(message), true);
}

void MPWSOWConnectingStageController::showOverlayWithContentViewController(const std::shared_ptr<MPMessageAndButtonsViewController>& controller)
{
    if (m_overlayViewController)
        return;
    m_overlayViewController = MPOverlayViewController::create(controller);
    m_overlayViewController->showInViewController(*contentViewControllerImp(), nullptr);
}

void MPWSOWConnectingStageController::dismissOverlayWithCompletion(std::function<void()> completion)
{
    // The completion runs at once when there is no overlay, so callers can put their next step in
    // it either way.
    if (!m_overlayViewController) {
        if (completion)
            completion();
        return;
    }
    // Moved out first, so the member is already empty when the completion runs and a new overlay
    // can be shown from there. The local pointer keeps the old one alive during the call.
    auto overlay = std::move(m_overlayViewController);
    overlay->dismissWithCompletion(std::move(completion));
}

void MPWSOWConnectingStageController::dismissErrorController(MPMessageAndButtonsViewController& controller, bool animated,
    std::function<void()> completion)
{
    // A controller that has been replaced is ignored, and its completion is not run.
    if (&controller != m_errorController.get())
        return;
    if (m_overlayViewController && m_overlayViewController->controller().get() == &controller) {
        dismissOverlayWithCompletion(std::move(completion));
        return;
    }
    // showConnectingError presents the message inside a navigation controller, so the presenter is
    // looked up from that one first.
    auto* navigation = controller.navigationController();
    auto* presenting = navigation ? navigation->presentingViewController() : controller.presentingViewController();
    // If nothing presents the message, the completion runs directly, so a button press still has
    // its effect.
    if (presenting)
        presenting->dismissViewController(animated, std::move(completion));
    else if (completion)
        completion();
}

void MPWSOWConnectingStageController::messageAndButtonsViewControllerLeftButtonTouched(MPMessageAndButtonsViewController& controller)
{
    // The completion may run after an animation, when the stage could be gone; the weak pointer
    // turns that case into a plain return.
    std::weak_ptr<platform::Object> weak = weak_from_this();
    dismissErrorController(controller, true, [weak] {
        auto self = std::static_pointer_cast<MPWSOWConnectingStageController>(weak.lock());
        if (!self)
            return;
        std::string label;
        // The controller reports just the left button, so its meaning is worked out again here and
        // must agree with showConnectingError. A count above 1 is the same limit as mayWait's
        // below 2. The comparison relies on the wizard's stages being numbered in order of
        // progress.
        if (self->wizardStage() < MPWirelessSetupWizardStageAssociation || self->m_connectingAttemptsCount > 1) {
            label = "Exit Setup";
            self->finishConnectingTask();
        } else {
            label = "Wait";
            self->resumeConnectingTask();
        }
        sendDirectEvent(connecting_stage_detail::kConnectCategory, "Alert-dismissed", label);
    });
}

void MPWSOWConnectingStageController::messageAndButtonsViewControllerRightButtonTouched(MPMessageAndButtonsViewController& controller)
{
    std::weak_ptr<platform::Object> weak = weak_from_this();
    dismissErrorController(controller, true, [weak] {
        auto self = std::static_pointer_cast<MPWSOWConnectingStageController>(weak.lock());
        if (!self)
            return;
        // No resume is needed for the paused wizard, as completing a started stage drops it.
        self->completeWithFinishResult(MPWSOWFinishResultRetry);
        sendDirectEvent(connecting_stage_detail::kConnectCategory, "Alert-dismissed", std::string("Retry"));
    });
}

void MPWSOWConnectingStageController::messageAndButtonsViewControllerWantsToOpenURL(MPMessageAndButtonsViewController& controller,
    const platform::URL& url)
{
    controller.presentViewController(std::make_shared<MPNavigationController>(MPWebViewController::create(url.absoluteString())), true);
}

void MPWSOWConnectingStageController::wirelessSetupWizardDidCompleteConnectionStage(MPWirelessSetupWizard&, MPWirelessSetupWizardStage stage)
{
    // The address stage has no step of its own: the step stays at 2 until
    // wirelessSetupWizardDidConnectDevice ends the stage.
    if (stage == MPWirelessSetupWizardStageProfile)
        contentViewControllerImp()->setCurrentStep(1);
    else if (stage == MPWirelessSetupWizardStageAssociation)
        contentViewControllerImp()->setCurrentStep(2);
}

void MPWSOWConnectingStageController::wirelessSetupWizardDidConnectDevice(MPWirelessSetupWizard&, const std::string& IPAddress,
    const std::optional<std::string>&)
{
    // An empty address is not tracked as a success, and with m_connectedIPAddress still null the
    // call below ends the stage as cancelled.
    if (!IPAddress.empty()) {
        m_connectedIPAddress = MPIPAddress::addressWithString(IPAddress, kPrintPort);
        GANTrackDidFinishStepWithError(std::nullopt);
    }
    finishConnectingTask();
}

void MPWSOWConnectingStageController::wirelessSetupWizardDidFailWithError(MPWirelessSetupWizard&, const platform::Error& error)
{
    handleConnectingError(error);
}

void MPWSOWConnectingStageController::finishBackgroundActivity()
{
    // Shows and pauses in the same order as handleConnectingError, but sends no failure events.
    // The wizard survives, so the user can still choose to wait if the printer was already
    // joining.
    showConnectingError(wizardError(MPWirelessSetupWizardErrorTimeout));
    pauseConnectionTask();
}

void MPWSOWConnectingStageController::backgroundTaskDidEnterBackground()
{
    MPWSOWStageController::backgroundTaskDidEnterBackground();
    saveQueuedEvent("WSOW go to background when connecting", std::nullopt, std::nullopt);
}

void MPWSOWConnectingStageController::completeWithFinishResult(MPWSOWFinishResult result)
{
    // A stage that is not started, or a result of none, goes straight to the base class and leaves
    // the wizard and the context as they are.
    if (isStarted() && result != MPWSOWFinishResultNone) {
        setWirelessSetupWizard(nullptr);
        m_connecting = false;
        if (context()) {
            if (result == MPWSOWFinishResultSucceeded)
                context()->setWifiSetupedSuccessfully(true);
            else if (result == MPWSOWFinishResultRetry)
                context()->setDidRetryConnecting(true);
        }
        // A retry sets didRetryConnecting in the context above, and a later success with the same
        // context reads it here, which is how a success after a retry is told apart.
        trackCompletedWithFinishResult(result);
    }
    MPWSOWStageController::completeWithFinishResult(result);
}

void MPWSOWConnectingStageController::trackCompletedWithFinishResult(MPWSOWFinishResult result)
{
    if (result == MPWSOWFinishResultCancelled)
        saveQueuedEvent("WSOW Printer Connecting fail", std::string("Exit Setup"), std::nullopt);
    else if (result == MPWSOWFinishResultRetry)
        saveQueuedEvent("WSOW Printer Connecting fail", std::string("Retry"), std::nullopt);
    else if (result == MPWSOWFinishResultSucceeded && context() && context()->didRetryConnecting())
        saveQueuedEvent("WSOW succeded connecting after Retry", std::nullopt, std::nullopt);
}

void MPWSOWConnectingStageController::GANTrackDidFinishStepWithError(const std::optional<platform::Error>& error)
{
    // Sends the overall outcome first; a failure adds a second event with the step and the cause.
    sendDirectEvent("Zizur", "Connect-to-printer", std::string(error ? "Fail" : "Success"));
    if (!error)
        return;
    std::string label = "Unknown";
    // Codes of another domain could have the same numbers with other meanings, so those errors
    // stay Unknown.
    if (error->domain() == kMPWirelessSetupWizardErrorDomain) {
        switch (error->code()) {
        case MPWirelessSetupWizardErrorTimeout: label = "Timeout"; break;
        case MPWirelessSetupWizardErrorBadResponse: label = "Invalid-config-data"; break;
        case MPWirelessSetupWizardErrorAccessDenied: label = "Secured-printer"; break;
        case MPWirelessSetupWizardErrorDeviceUnavailable: label = "Network-connection"; break;
        default: break;
        }
    }
    // The step is the numeric value of the wizard's stage, so renumbering that enum would change
    // the reported names. The wizard must still be held here, as without it the step would read as
    // stage none.
    sendDirectEvent("Zizur-connect-to-printer", "Fail-step-" + std::to_string(unsigned(wizardStage())), label);
}
