/*
 * Runs the wait between the printer joining the home network and the phone following it. Starting
 * asks the switcher to enable the direct network and arms a time-out; after that a reachability
 * change, the switcher's answer, the background or the time-out ends the run. They all meet in
 * completeWithFinishResult, which stops the timer and tracks the run before the base class
 * finishes it.
 */
#include "setup/wireless/MPWSOWDropSetupNetworkStageController.h"

#include "app/shell/MPBackgroundTaskManager.h"
#include "core/network/GBNetworkSettings.h"
#include "platform/foundation/Clock.h"
#include "platform/net/URLError.h"

PLATFORM_DEFINE_CLASS(MPWSOWDropSetupNetworkStageController);

MPWSOWDropSetupNetworkStageController::~MPWSOWDropSetupNetworkStageController()
{
    // Detached first, so an answer still on its way cannot reach a destroyed stage.
    if (m_directNetworkSwitcher)
        m_directNetworkSwitcher->setDelegate(nullptr);
    invalidateTimer();
}

bool MPWSOWDropSetupNetworkStageController::startWithContext(std::shared_ptr<MPWSOWContext> context)
{
    if (!MPWSOWStageController::startWithContext(std::move(context)))
        return false;
    auto manager = MPBackgroundTaskManager::sharedManager();
    // There is nothing to wait for in the background or off the set-up network. The result is then
    // delivered before this call returns, and true still means that the run was accepted.
    if ((manager && manager->isInBackground()) || !GBNetworkSettings::isCurrentNetworkDirectSetupNetwork()) {
        completeWithFinishResult(MPWSOWFinishResultCancelled);
        return true;
    }
    m_directNetworkSwitcher = MPTOVADirectNetworkSwitcher::initWithDevice(this->context() ? this->context()->setupDevice() : nullptr);
    // Without a switcher the stage still waits, for a network change or the time-out.
    if (m_directNetworkSwitcher) {
        // The pointer shares ownership with the stage but points at its delegate interface.
        m_directNetworkSwitcher->setDelegate(std::shared_ptr<IMPDirectNetworkSwitcherDelegate>(sharedStage(), this));
        m_directNetworkSwitcher->switchDirectNetworkToState(MPDirectConnectionStateEnabled);
    }
    // A weak reference, so the pending time-out does not keep a dropped stage alive.
    std::weak_ptr<platform::Object> weak = weak_from_this();
    platform::Clock::performAfterDelay(kTimeout, &m_timeoutKey, [weak] {
        if (auto self = std::static_pointer_cast<MPWSOWDropSetupNetworkStageController>(weak.lock()))
            self->completeWithFinishResult(MPWSOWFinishResultCancelled);
    });
    return true;
}

bool MPWSOWDropSetupNetworkStageController::isOnDestinationNetwork() const
{
    const auto& destination = context() ? context()->destinationWiFiNetwork() : nullptr;
    auto current = GBNetworkSettings::currentWiFiSSID();
    // Both names must be present before they are compared, because two missing names would compare
    // equal.
    return destination && current && destination->humanReadableSSID() == current;
}

void MPWSOWDropSetupNetworkStageController::currentNetworkReachabilityDidChange()
{
    MPWSOWStageController::currentNetworkReachabilityDidChange();
    auto reachability = MPReachability::sharedReachabilityForLocalWiFiConnection();
    // Being on the home network is not enough: until it is reachable the stage keeps waiting for
    // another change.
    if (isOnDestinationNetwork() && reachability && reachability->isReachable())
        completeWithFinishResult(MPWSOWFinishResultSucceeded);
}

void MPWSOWDropSetupNetworkStageController::backgroundTaskDidEnterBackground()
{
    MPWSOWStageController::backgroundTaskDidEnterBackground();
    completeWithFinishResult(MPWSOWFinishResultCancelled);
}

void MPWSOWDropSetupNetworkStageController::directNetworkSwitcherDidFinish(MPTOVADirectNetworkSwitcher&)
{
    completeWithFinishResult(MPWSOWFinishResultCancelled);
}

void MPWSOWDropSetupNetworkStageController::directNetworkSwitcherDidFailed(MPTOVADirectNetworkSwitcher&, const platform::Error& error)
{
    // The printer dropping its set-up network takes the phone's route to
    // it: a transport error is expected, and the move may still follow.
    if (error.domain() != platform::kURLErrorDomain)
        completeWithFinishResult(MPWSOWFinishResultCancelled);
}

void MPWSOWDropSetupNetworkStageController::completeWithFinishResult(MPWSOWFinishResult result)
{
    invalidateTimer();
    // Once per run: a later event only records its result.
    if (isStarted() && result != MPWSOWFinishResultNone)
        trackCompletedStage();
    MPWSOWStageController::completeWithFinishResult(result);
}

void MPWSOWDropSetupNetworkStageController::invalidateTimer()
{
    // The key's address identifies this stage's own delayed call.
    platform::Clock::cancelPerforms(&m_timeoutKey);
}

void MPWSOWDropSetupNetworkStageController::trackCompletedStage()
{
    // Depends on where the phone is, not on the result, so a cancelled run is recorded too if the
    // phone has already reached the home network.
    if (isOnDestinationNetwork())
        saveQueuedEvent("WSOW go to printer connected directly", std::nullopt, std::nullopt);
}
