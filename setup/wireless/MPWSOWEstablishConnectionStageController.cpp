/*
 * Searches for the printer once the phone is on the target Wi-Fi and turns the service it finds
 * into a device. Stage start, a network change and the return to the foreground lead through the
 * same check to establishConnection(), which arms a timer, resolves a net service and then waits
 * for the delegate callbacks of the raw service made from it. Failures pass through
 * handleDidNotResolveServiceWithError(), which either retries or gives up; an unsupported model
 * skips it. Success and failure both end in didFinishEstablishConnectionAttemptWithError(), which
 * tears the attempt down. A non-null m_connectionService marks an attempt that has reached its raw
 * service, so it must be cleared before another can begin.
 */
#include "setup/wireless/MPWSOWEstablishConnectionStageController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "core/network/GBNetworkSettings.h"
#include "devices/MPDevice.h"
#include "devices/MPDeviceInfoManager.h"
#include "discovery/service/MPNetRawService.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/URLError.h"
#include "setup/wireless/MPSetupServiceResolver.h"
#include "ui/MPDecoratedProgressViewController.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPWSOWEstablishConnectionStageController);
PLATFORM_DEFINE_CLASS(MPWSOWAutoEstablishConnectionStageController);

namespace wsow_establish_connection_detail {

platform::Error establishError(MPWSOWEstablishConnectionError code)
{
    return platform::Error(kMPWSOWEstablishConnectionErrorDomain, code);
}

} // namespace wsow_establish_connection_detail

using namespace wsow_establish_connection_detail;

MPWSOWEstablishConnectionStageController::~MPWSOWEstablishConnectionStageController()
{
    // Tests the field instead of calling networkSSIDTracker(), which would create a missing
    // tracker and call shared_from_this() on an object already being destroyed.
    if (m_networkSSIDTracker)
        m_networkSSIDTracker->stop();
    if (m_connectionService)
        m_connectionService->removeDelegate(this);
    if (m_setupServiceResolver)
        m_setupServiceResolver->cancel();
    invalidateConnectionTimeoutTimer();
    cancelReminder();
    hideProgress();
}

// Creates the tracker on first use and may return null if creation fails, so callers test the
// result. The delegate pointer shares this object's ownership but points at its tracker interface.
const std::shared_ptr<MPNetworkSSIDTracker>& MPWSOWEstablishConnectionStageController::networkSSIDTracker()
{
    if (!m_networkSSIDTracker) {
        m_networkSSIDTracker = MPNetworkSSIDTracker::initWithTrackingInterval(kTrackingInterval);
        if (m_networkSSIDTracker)
            m_networkSSIDTracker->setDelegate(std::shared_ptr<IMPNetworkSSIDTrackerDelegate>(shared_from_this(), this));
    }
    return m_networkSSIDTracker;
}

// Detaches from the old service before taking the new one, so late callbacks of a dropped attempt
// do not arrive here. Passing null ends the current use and lets establishConnection() run again.
void MPWSOWEstablishConnectionStageController::setConnectionService(std::shared_ptr<MPRawService> service)
{
    if (service == m_connectionService)
        return;
    if (m_connectionService)
        m_connectionService->removeDelegate(this);
    m_connectionService = std::move(service);
    if (m_connectionService)
        m_connectionService->addDelegate(std::shared_ptr<MPServiceDelegate>(shared_from_this(), this));
}

// Replacing or clearing the resolver also cancels the search it was running.
void MPWSOWEstablishConnectionStageController::setSetupServiceResolver(std::shared_ptr<MPSetupServiceResolver> resolver)
{
    if (resolver == m_setupServiceResolver)
        return;
    if (m_setupServiceResolver)
        m_setupServiceResolver->cancel();
    m_setupServiceResolver = std::move(resolver);
}

bool MPWSOWEstablishConnectionStageController::isValidEnvironmentToEstablishConnection() const
{
    // The test for a target comes first because two empty optionals compare equal: with no target
    // and no Wi-Fi the comparison alone would report a match.
    auto target = targetNetworkSSID();
    return target && target == GBNetworkSettings::currentWiFiSSID();
}

void MPWSOWEstablishConnectionStageController::stageDidStart()
{
    MPWSOWStageController::stageDidStart();
    // The retry is granted per start, not per attempt: once spent, attempts begun later by a
    // network change fail at their first error. It must be reset before the search begins.
    m_retrying = false;
    establishConnectionIfNeeded();
}

void MPWSOWEstablishConnectionStageController::currentNetworkReachabilityDidChange()
{
    MPWSOWStageController::currentNetworkReachabilityDidChange();
    establishConnectionIfNeeded();
}

void MPWSOWEstablishConnectionStageController::establishConnectionIfNeeded()
{
    if (!isStarted() || !isValidEnvironmentToEstablishConnection())
        return;
    sendDirectEvent(kDiscoveryCategory, "Start", GANStageName());
    establishConnection();
}

void MPWSOWEstablishConnectionStageController::establishConnection()
{
    // The field is still null while the resolver is looking for a service. A call in that phase
    // gets past this check and begins afresh, with a new timer and the old resolver cancelled by
    // its setter.
    if (m_connectionService)
        return; // an attempt is resolving the printer
    willStartEstablishConnectionAttempt();
    // A retry arrives here with the first timer possibly still pending. If the first attempt fails
    // after 6 seconds, the retry may run until second 21; without the cancel, the old timer would
    // fire at second 15 and end it after 9.
    invalidateConnectionTimeoutTimer();
    // The timer and the resolver hold a weak reference, so neither keeps the stage alive, and both
    // do nothing once it is gone.
    std::weak_ptr<platform::Object> weak = weak_from_this();
    platform::Clock::performAfterDelay(kAttemptTimeout, &m_timeoutKey, [weak] {
        if (auto self = std::static_pointer_cast<MPWSOWEstablishConnectionStageController>(weak.lock()))
            self->connectionTimeoutExpired();
    });
    auto resolver = std::make_shared<MPSetupServiceResolver>(context() ? context()->setupServiceName() : std::nullopt, std::nullopt);
    // Stored before resolving starts, so that the teardown can reach and cancel it even if the
    // completion comes at once.
    setSetupServiceResolver(resolver);
    resolver->resolveWithCompletion([weak](std::shared_ptr<platform::NetService> service) {
        auto self = std::static_pointer_cast<MPWSOWEstablishConnectionStageController>(weak.lock());
        if (!self)
            return;
        if (!service) {
            self->handleDidNotResolveServiceWithError(establishError(MPWSOWEstablishConnectionErrorNoService));
            return;
        }
        auto raw = MPNetRawService::rawServiceWithNetService(service);
        // The service is set before resolve() is called: this registers the delegate, and the
        // callbacks are accepted only from the service held in the field.
        self->setConnectionService(raw);
        if (raw)
            raw->resolve();
        else
            self->handleDidNotResolveServiceWithError(establishError(MPWSOWEstablishConnectionErrorCorruptedService));
    });
}

void MPWSOWEstablishConnectionStageController::willStartEstablishConnectionAttempt()
{
    // A retry calls this too, but the dialog of the first attempt is still up and simply stays.
    showProgressWithMessage(platform::localized("cDetectingPrintersEllipsis"));
}

void MPWSOWEstablishConnectionStageController::serviceDidResolveAttributes(MPService& service)
{
    // Drops callbacks from a service that has since been replaced or cleared.
    if (&service != m_connectionService.get())
        return;
    auto& models = MPDeviceInfoManager::defaultManager();
    // Both names must be supported. A failure here ends the attempt directly and does not use the
    // retry.
    if (!models.isDeviceSupportedForName(service.makeAndModelName()) || !models.isDeviceSupportedForName(service.humanReadableName())) {
        didFinishEstablishConnectionAttemptWithError(establishError(MPWSOWEstablishConnectionErrorUnsupportedDevice));
        return;
    }
    auto device = MPDevice::initWithService(std::static_pointer_cast<MPService>(m_connectionService));
    if (!device) {
        sendDirectEvent(kDiscoveryCategory, "Discovered-unsupported-printer", GANStageName());
        handleDidNotResolveServiceWithError(establishError(MPWSOWEstablishConnectionErrorCorruptedService));
        return;
    }
    sendDirectEvent(kDiscoveryCategory, "Did-discover-printer-successfully", GANStageName());
    // The context must be filled before the attempt finishes, because completing the stage drops
    // it. The service name is read here too, while m_connectionService still holds the service.
    if (auto shared = context()) {
        shared->setSetupDevice(device);
        shared->setSetupServiceName(service.name());
    }
    didFinishEstablishConnectionAttemptWithError(std::nullopt);
}

void MPWSOWEstablishConnectionStageController::serviceDidNotResolve(MPService& service, const std::optional<platform::Error>& error)
{
    if (&service != m_connectionService.get())
        return;
    handleDidNotResolveServiceWithError(error);
}

void MPWSOWEstablishConnectionStageController::connectionTimeoutExpired()
{
    handleDidNotResolveServiceWithError(establishError(MPWSOWEstablishConnectionErrorTimeout));
}

// Starts the second attempt if the retry is unspent and the phone is still on the target network.
// For example, a first time-out sets m_retrying and searches again; a second one finishes with
// code 1. If the phone has left the network, the attempt ends at once and the retry stays unspent.
void MPWSOWEstablishConnectionStageController::handleDidNotResolveServiceWithError(const std::optional<platform::Error>& error)
{
    if (m_retrying || !isValidEnvironmentToEstablishConnection()) {
        // The mapping also gives a missing error code 0. Passing the empty optional on would count
        // as success.
        didFinishEstablishConnectionAttemptWithError(WSOWEstablishConnectionDomainErrorWithError(error));
        return;
    }
    // Must precede establishConnection(), which returns early while a connection service is set.
    setConnectionService(nullptr);
    setSetupServiceResolver(nullptr);
    m_retrying = true;
    establishConnection();
}

// Common end of an attempt, where an empty error means success. After a failure this version
// leaves the stage started, so a later network change can search again; subclasses may complete it
// instead.
void MPWSOWEstablishConnectionStageController::didFinishEstablishConnectionAttemptWithError(const std::optional<platform::Error>& error)
{
    invalidateConnectionTimeoutTimer();
    setConnectionService(nullptr);
    setSetupServiceResolver(nullptr);
    // Teardown is done before completing, since completion can call the delegate.
    hideProgress();
    if (error) {
        const auto stage = GANStageName();
        sendDirectEvent(kDiscoveryCategory, "Did-not-discover-printer", stage);
        // The category joins stage and discovery names, such as
        // "Drop-Setup-Network-Wireless-Setup-Printer-Discovery", and the label carries the reason.
        sendDirectEvent(stage + "-" + kDiscoveryCategory, "Did-not-discover-printer", GANFailReasonWithError(error));
        return;
    }
    completeWithFinishResult(MPWSOWFinishResultSucceeded);
}

platform::Error MPWSOWEstablishConnectionStageController::WSOWEstablishConnectionDomainErrorWithError(const std::optional<platform::Error>& error)
{
    if (error && error->domain() == kMPWSOWEstablishConnectionErrorDomain)
        return *error;
    if (error && error->domain() == platform::kURLErrorDomain)
        return establishError(MPWSOWEstablishConnectionErrorNetwork);
    return establishError(MPWSOWEstablishConnectionErrorOther);
}

std::string MPWSOWEstablishConnectionStageController::GANFailReasonWithError(const std::optional<platform::Error>& error) const
{
    if (!error || error->domain() != kMPWSOWEstablishConnectionErrorDomain)
        return "Unknown";
    switch (error->code()) {
    case MPWSOWEstablishConnectionErrorTimeout:
        return "Timeout";
    case MPWSOWEstablishConnectionErrorNetwork:
        return "Network-connection";
    case MPWSOWEstablishConnectionErrorUnsupportedDevice:
        return "Unsupported-device";
    case MPWSOWEstablishConnectionErrorCorruptedService:
        return "Corruped-service";
    // Codes 0 and 5 (other, no service) end up here.
    default:
        return "Unknown";
    }
}

void MPWSOWEstablishConnectionStageController::invalidateConnectionTimeoutTimer()
{
    // The address of the member serves as the key, not its value, so just this stage's timer is
    // cancelled.
    platform::Clock::cancelPerforms(&m_timeoutKey);
}

void MPWSOWEstablishConnectionStageController::showProgressWithMessage(const std::string& message)
{
    if (m_progressController)
        return;
    m_progressController = std::make_shared<MPDecoratedProgressViewController>();
    m_progressController->setMessage(message);
    m_progressController->setAnimating(true);
    m_progressController->show();
}

void MPWSOWEstablishConnectionStageController::hideProgress()
{
    if (!m_progressController)
        return;
    m_progressController->setAnimating(false);
    m_progressController->dismiss();
    m_progressController.reset();
}

// MARK: - Background

void MPWSOWEstablishConnectionStageController::presentNotification(const std::optional<std::string>& body)
{
    if (auto application = platform::Application::sharedApplication())
        application->presentLocalNotificationNow({ body.value_or(""), {} });
}

void MPWSOWEstablishConnectionStageController::backgroundTaskDidEnterBackground()
{
    MPWSOWStageController::backgroundTaskDidEnterBackground();
    if (auto& tracker = networkSSIDTracker())
        tracker->start();
    // The reminder is due 90 seconds on; cancelled when the user comes back.
    cancelReminder();
    // Marks the reminder as still owed; finishBackgroundActivity() reads this to decide whether to
    // send it early.
    m_reminderScheduled = true;
    std::weak_ptr<platform::Object> weak = weak_from_this();
    platform::Clock::performAfterDelay(kReminderDelay, &m_reminderKey, [weak] {
        auto self = std::static_pointer_cast<MPWSOWEstablishConnectionStageController>(weak.lock());
        if (!self || !self->m_reminderScheduled)
            return;
        // Cleared before posting, so a later finishBackgroundActivity() does not send the same
        // reminder again.
        self->m_reminderScheduled = false;
        presentNotification(platform::localized("cSetupNotFinished_NotificationMessage"));
    });
}

void MPWSOWEstablishConnectionStageController::backgroundTaskWillEnterForeground()
{
    MPWSOWStageController::backgroundTaskWillEnterForeground();
    // The phone may have joined the target network while in the background, so the check is
    // repeated here.
    establishConnectionIfNeeded();
    if (m_networkSSIDTracker)
        m_networkSSIDTracker->stop();
    cancelReminder();
}

void MPWSOWEstablishConnectionStageController::cancelReminder()
{
    m_reminderScheduled = false;
    platform::Clock::cancelPerforms(&m_reminderKey);
}

bool MPWSOWEstablishConnectionStageController::hasBackgroundActivity() const
{
    // The stage asks for background activity while the phone is off the target network and the
    // subclass has a text to announce its arrival. The auto stage inherits the empty text, so it
    // reports none.
    return !isValidEnvironmentToEstablishConnection() && didConnectTargetNetworkNetworkNotificationString().has_value();
}

void MPWSOWEstablishConnectionStageController::finishBackgroundActivity()
{
    if (!m_reminderScheduled)
        return;
    // Cancelling first clears the flag and the delayed perform. If time runs out at second 30, the
    // reminder goes out then and not again at second 90.
    cancelReminder();
    presentNotification(platform::localized("cSetupNotFinished_NotificationMessage"));
}

void MPWSOWEstablishConnectionStageController::trackerDidTrackSSIDChange(MPNetworkSSIDTracker&, const std::optional<std::string>&)
{
    // Reads the current network afresh instead of using the reported name; changes to other
    // networks pass silently.
    if (isValidEnvironmentToEstablishConnection())
        presentNotification(didConnectTargetNetworkNetworkNotificationString());
}

// MARK: - Auto-establish

std::optional<std::string> MPWSOWAutoEstablishConnectionStageController::targetNetworkSSID() const
{
    // Without a context, as after completion, there is no target and the environment check fails.
    const auto& destination = context() ? context()->destinationWiFiNetwork() : nullptr;
    return destination ? destination->humanReadableSSID() : std::nullopt;
}

void MPWSOWAutoEstablishConnectionStageController::didFinishEstablishConnectionAttemptWithError(const std::optional<platform::Error>& error)
{
    // A failure completes the stage here, because the base version completes it on success alone.
    if (error)
        completeWithFinishResult(MPWSOWFinishResultCancelled);
    // Must run before the base version, which on success drops the context that the model name is
    // read from.
    GANTrackDidFinishEstablishConnectionWithError(error);
    MPWSOWEstablishConnectionStageController::didFinishEstablishConnectionAttemptWithError(error);
}

void MPWSOWAutoEstablishConnectionStageController::GANTrackDidFinishEstablishConnectionWithError(const std::optional<platform::Error>& error)
{
    // The calls below go straight to the environment and so need their own check of the setting.
    if (!platform::UserDefaults::standardUserDefaults()->boolForKey(kMPGANEnableKey))
        return;
    auto model = context() && context()->setupDevice() ? context()->setupDevice()->modelName() : std::nullopt;
    MPGANEnvironment::Dimensions dimensions { { 1, MPGANUniqueUserIdentifier() } };
    if (model)
        dimensions[3] = *model;
    auto& environment = MPGANEnvironment::environment();
    environment.trackScreenView("/zizur/connect/connecting/detecting-printers", dimensions);
    // A failed attempt counts as a screen view; the two events are for a found printer.
    if (error)
        return;
    (void)environment.trackEvent("Zizur", "Printer-in-detecting-screen", model, 0, dimensions);
    sendDirectEvent("Wireless-Setup-Connect-Printer", "Connect-printer-directly", std::nullopt);
}
