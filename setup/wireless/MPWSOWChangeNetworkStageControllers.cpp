/*
 * Feeds the outcome of connection attempts, and the user's trips out of the app, to a help screen
 * and to analytics. The shared class handles these events in a fixed order and asks its subclasses
 * for the screen, the expected network and the events to record. They share m_attemptsCount, which
 * grows on entering the background only after the subclass has looked at it. Each subclass records
 * its closing events before it passes the result to the base class, and does so only while the
 * stage is started. Queued events go through saveQueuedEvent; direct hits are sent only when the
 * analytics setting is on.
 */
#include "setup/wireless/MPWSOWChangeNetworkStageControllers.h"

#include "app/analytics/MPGANEnvironment.h"
#include "core/network/GBNetworkSettings.h"
#include "devices/MPDevice.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "setup/wireless/screens/MPWSOWChangeWiFiNetworkVariants.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPWSOWChangeNetworkStageController);
PLATFORM_DEFINE_CLASS(MPWSOWConnectToPrinterStageController);
PLATFORM_DEFINE_CLASS(MPWSOWReconnectToNetworkStageController);

namespace change_network_stages_detail {

bool analyticsEnabled()
{
    // Read anew on each call, so a changed setting takes effect at the next tracked attempt.
    return platform::UserDefaults::standardUserDefaults()->boolForKey(kMPGANEnableKey);
}

// Dimension 1 the user, dimension 3 the printer's model when known.
MPGANEnvironment::Dimensions dimensionsWithModel(const std::optional<std::string>& model)
{
    MPGANEnvironment::Dimensions dimensions { { 1, MPGANUniqueUserIdentifier() } };
    // Without a model, key 3 is left out altogether instead of being sent with an empty text.
    if (model)
        dimensions[3] = *model;
    return dimensions;
}

} // namespace change_network_stages_detail

using namespace change_network_stages_detail;

// MARK: - Shared

std::shared_ptr<platform::ViewController> MPWSOWChangeNetworkStageController::contentViewController()
{
    // The same object that receives showError and showMoreDetailsForceAll, so help added later
    // appears on the screen being presented.
    return changeNetworkScreen();
}

void MPWSOWChangeNetworkStageController::didFinishEstablishConnectionAttemptWithError(const std::optional<platform::Error>& error)
{
    // A failure shows the error help; the stage keeps waiting.
    if (error)
        changeNetworkScreen()->showError();
    // Runs on success too, when error is empty. Tracking comes before the base class acts on the
    // outcome.
    GANTrackDidFinishEstablishConnectionWithError(error);
    MPWSOWEstablishConnectionStageController::didFinishEstablishConnectionAttemptWithError(error);
}

void MPWSOWChangeNetworkStageController::backgroundTaskDidEnterBackground()
{
    MPWSOWEstablishConnectionStageController::backgroundTaskDidEnterBackground();
    // Must stay before the increment: the subclass sees the number of earlier trips. The first
    // trip sees 0 and records nothing, the second sees 1.
    trackAttemptFailedIfNeeded();
    ++m_attemptsCount;
}

void MPWSOWChangeNetworkStageController::backgroundTaskWillEnterForeground()
{
    MPWSOWEstablishConnectionStageController::backgroundTaskWillEnterForeground();
    // Comes after the base class has handled the return, so the check below uses the stage's state
    // as that call left it.
    updateStageWithCurrentNetworkSettings();
}

void MPWSOWChangeNetworkStageController::updateStageWithCurrentNetworkSettings()
{
    // A stage that is not started shows no further help. Passing false adds help step by step, one
    // step for each return on the wrong network.
    if (isStarted() && !isOnExpectedNetwork())
        changeNetworkScreen()->showMoreDetailsForceAll(false);
}

// MARK: - Connect to printer

MPWSOWConnectToPrinterStageController::~MPWSOWConnectToPrinterStageController()
{
    // The screen is shared and may outlive the stage, so it must lose its delegate here. The
    // member is tested directly because the accessor would build a screen during destruction.
    if (m_contentViewControllerImp)
        m_contentViewControllerImp->setDelegate({});
}

const std::shared_ptr<MPWSOWConnectToPrinterViewController>& MPWSOWConnectToPrinterStageController::contentViewControllerImp()
{
    // Later calls return the same screen, with the help it already shows. The result is a
    // reference to the member, so a caller that may outlive the stage has to copy the pointer.
    if (!m_contentViewControllerImp) {
        m_contentViewControllerImp = std::make_shared<MPWSOWConnectToPrinterViewController>();
        // The aliasing constructor shares ownership with the stage's own shared pointer while
        // pointing at its delegate interface; a pointer made from this alone would start a second
        // owner.
        m_contentViewControllerImp->setDelegate(std::shared_ptr<IMPMOOBEContentViewControllerDelegate>(sharedStage(), this));
    }
    return m_contentViewControllerImp;
}

std::shared_ptr<MPWSOWChangeWiFiNetworkViewController> MPWSOWConnectToPrinterStageController::changeNetworkScreen()
{
    return contentViewControllerImp();
}

std::optional<std::string> MPWSOWConnectToPrinterStageController::targetNetworkSSID() const
{
    // Evaluated on each call, so the target can appear or vanish while the stage runs, unlike the
    // fixed target of the reconnect stage.
    if (!GBNetworkSettings::isCurrentNetworkDirectSetupNetwork())
        return std::nullopt;
    return GBNetworkSettings::currentWiFiSSID();
}

bool MPWSOWConnectToPrinterStageController::isOnExpectedNetwork() const
{
    return GBNetworkSettings::isCurrentNetworkDirectSetupNetwork();
}

std::optional<std::string> MPWSOWConnectToPrinterStageController::didConnectTargetNetworkNetworkNotificationString() const
{
    // The tracking below compares a stored notification with this text, so both uses have to get
    // the same string.
    return platform::localized("cYouHaveSwitched_NotificationMessage");
}

void MPWSOWConnectToPrinterStageController::willStartEstablishConnectionAttempt()
{
    // The how-to (or anything else the screen shows) gives way to the search.
    if (m_contentViewControllerImp)
        m_contentViewControllerImp->dismissPresentedController(true);
    // The base class starts the attempt only after the presented controller has been told to go.
    // No screen is created just for that.
    MPWSOWChangeNetworkStageController::willStartEstablishConnectionAttempt();
}

void MPWSOWConnectToPrinterStageController::trackAttemptFailedIfNeeded()
{
    // The count is that of earlier trips. Three trips see 0, 1 and 2, and so record nothing, then
    // the first event, then the second.
    if (m_attemptsCount == 1)
        saveQueuedEvent(kAttemptCategory, "Failed after first attempt", std::nullopt);
    else if (m_attemptsCount >= 2)
        saveQueuedEvent(kAttemptCategory, "Failed after two or more attempt", std::nullopt);
}

void MPWSOWConnectToPrinterStageController::completeWithFinishResult(MPWSOWFinishResult result)
{
    // A stage that is not started records no events and leaves the count in the context alone.
    if (!isStarted()) {
        MPWSOWChangeNetworkStageController::completeWithFinishResult(result);
        return;
    }
    if (result == MPWSOWFinishResultCancelled) {
        saveQueuedEvent(kAttemptCategory, "Failed after two or more attempt", std::nullopt);
        saveQueuedEvent(kAttemptCategory, "Exit Printer Setup Button Pressed", std::nullopt);
    } else if (result == MPWSOWFinishResultSucceeded) {
        // Counts 0 and 1 both mean the first attempt: the phone may have joined the network
        // without the app entering the background. Count 2 gives the second text, 3 and above the
        // last.
        const char* action = m_attemptsCount <= 1 ? "Success after first attempt"
            : m_attemptsCount == 2                ? "Success after second attempt"
                                                  : "Success after two or more attempts";
        saveQueuedEvent(kAttemptCategory, action, std::nullopt);
    }
    // Stored for every result of a started stage, and before the base class ends it, so that the
    // count is already in the context when the end is handled.
    if (auto shared = context())
        shared->setConnectToPrinterAttemptsCount(m_attemptsCount);
    MPWSOWChangeNetworkStageController::completeWithFinishResult(result);
}

void MPWSOWConnectToPrinterStageController::GANTrackDidFinishEstablishConnectionWithError(const std::optional<platform::Error>& error)
{
    auto& environment = MPGANEnvironment::environment();
    // Copied because the reset below empties the original while the text is still needed for the
    // comparison. A message left in place would be credited to a later attempt too.
    const auto notification = environment.localNotificationMessage;
    // The message is cleared whether or not anything is sent.
    environment.localNotificationMessage.reset();
    if (!analyticsEnabled())
        return;
    // Both the context and its device can be absent, for instance when an attempt fails before a
    // device is made; the model is then simply unknown.
    auto model = context() && context()->setupDevice() ? context()->setupDevice()->modelName() : std::nullopt;
    const MPGANEnvironment::Dimensions user { { 1, MPGANUniqueUserIdentifier() } };
    environment.trackScreenView("/zizur/connect/detecting-printers", dimensionsWithModel(model));
    if (notification) {
        const bool switched = notification == didConnectTargetNetworkNetworkNotificationString();
        (void)environment.trackEvent("Zizur", "Detecting-printer", switched ? "From-notification" : "From-notification-after-1.5-minutes", 0, user);
    }
    // A failure sends two events, the second with the reason, and both carry the user dimension
    // only. The success event adds the model.
    if (error) {
        (void)environment.trackEvent("Zizur", "Detecting-printer", "Fail", 0, user);
        (void)environment.trackEvent("Zizur-connect-to-printer", "Fail", GANFailReasonWithError(error), 0, user);
        return;
    }
    (void)environment.trackEvent("Zizur", "Detecting-printer", "Success", 0, dimensionsWithModel(model));
}

// MARK: - Reconnect to the home network

MPWSOWReconnectToNetworkStageController::~MPWSOWReconnectToNetworkStageController()
{
    if (m_contentViewControllerImp)
        m_contentViewControllerImp->setDelegate({});
}

const std::shared_ptr<MPWSOWReconnectToYourNetworkViewController>& MPWSOWReconnectToNetworkStageController::contentViewControllerImp()
{
    if (!m_contentViewControllerImp) {
        m_contentViewControllerImp = std::make_shared<MPWSOWReconnectToYourNetworkViewController>();
        m_contentViewControllerImp->setDelegate(std::shared_ptr<IMPMOOBEContentViewControllerDelegate>(sharedStage(), this));
    }
    return m_contentViewControllerImp;
}

std::shared_ptr<MPWSOWChangeWiFiNetworkViewController> MPWSOWReconnectToNetworkStageController::changeNetworkScreen()
{
    return contentViewControllerImp();
}

bool MPWSOWReconnectToNetworkStageController::startWithContext(std::shared_ptr<MPWSOWContext> context)
{
    // The target is known before the screen's presentation ends and the
    // first attempt is made (a presentation may end at once).
    const auto& destination = context ? context->destinationWiFiNetwork() : nullptr;
    // Kept so that a refused start puts the old target back and does not change what the stage
    // compares the phone's network with.
    const auto previous = m_targetNetworkSSID;
    m_targetNetworkSSID = destination ? destination->humanReadableSSID() : std::nullopt;
    if (!MPWSOWChangeNetworkStageController::startWithContext(std::move(context))) {
        m_targetNetworkSSID = previous;
        return false;
    }
    // Queued only once the start is accepted, so a refused start leaves no trace in the analytics.
    saveQueuedEvent("WSOW Reconnect to your network stage began", std::nullopt, std::nullopt);
    return true;
}

std::optional<std::string> MPWSOWReconnectToNetworkStageController::didConnectTargetNetworkNetworkNotificationString() const
{
    return platform::localized("cYouHaveSwitchedToWifi_NotificationMessage");
}

bool MPWSOWReconnectToNetworkStageController::isOnExpectedNetwork() const
{
    // Compares two optionals, exactly and by case: a phone with no current network name does not
    // match a named target.
    return GBNetworkSettings::currentWiFiSSID() == m_targetNetworkSSID;
}

void MPWSOWReconnectToNetworkStageController::trackFail()
{
    // The label reflects the network at the moment of the call. Anything that is not a set-up
    // network gets the second label, including no network at all.
    saveQueuedEvent(kAttemptCategory, "Fail",
        GBNetworkSettings::isCurrentNetworkDirectSetupNetwork() ? "In Setup Network" : "Another non-setup network");
}

void MPWSOWReconnectToNetworkStageController::trackAttemptFailedIfNeeded()
{
    // The first trip is silent. Two trips and a cancel therefore give two Fail events, one from
    // the second trip and one from the end.
    if (m_attemptsCount > 0)
        trackFail();
}

void MPWSOWReconnectToNetworkStageController::completeWithFinishResult(MPWSOWFinishResult result)
{
    // The empty branch skips the events, yet the call to the base class below still runs.
    if (!isStarted())
        ;
    else if (result == MPWSOWFinishResultCancelled)
        trackFail();
    else if (result == MPWSOWFinishResultSucceeded)
        saveQueuedEvent(kAttemptCategory, "Success", "Another non-setup network");
    MPWSOWChangeNetworkStageController::completeWithFinishResult(result);
}

void MPWSOWReconnectToNetworkStageController::GANTrackDidFinishEstablishConnectionWithError(const std::optional<platform::Error>& error)
{
    if (!analyticsEnabled())
        return;
    auto model = context() && context()->setupDevice() ? context()->setupDevice()->modelName() : std::nullopt;
    auto& environment = MPGANEnvironment::environment();
    environment.trackScreenView("/zizur/connect/connecting/detecting-printers", dimensionsWithModel(model));
    // A failed attempt leaves only the screen view. On success the model is both the event's label
    // and dimension 3, and may be absent from both.
    if (!error)
        (void)environment.trackEvent("Zizur", "Printer-in-detecting-screen", model, 0, dimensionsWithModel(model));
}
