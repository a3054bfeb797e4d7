#pragma once
// The common base of the stages that find the printer again: wait until the
// phone is on the target Wi-Fi network, then look for the printer's
// service over Bonjour (by the name found earlier, or the first one
// announced), check that its model is supported and make a device of it.
// Each attempt is bounded by 15 seconds and shows a progress dialog; each
// start of the stage has one silent retry. A found printer completes the
// stage with success and enters the context (device and service name);
// what a failure leads to is the subclass's choice.
//
// In the background a 1-second tracker watches the phone's network (a
// notification tells the user when the phone reached the target), and a
// set-up-not-finished reminder is due 90 seconds later (at once when the
// background time runs out).
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "core/network/MPNetworkSSIDTracker.h"
#include "discovery/service/MPService.h"
#include "setup/wireless/MPWSOWStageController.h"

class MPDecoratedProgressViewController;
class MPRawService;
class MPSetupServiceResolver;

inline constexpr const char* kMPWSOWEstablishConnectionErrorDomain = "MPWSOWEstablishConnectionErrorDomain";

enum MPWSOWEstablishConnectionError : std::int64_t {
    MPWSOWEstablishConnectionErrorOther = 0,
    MPWSOWEstablishConnectionErrorTimeout = 1,
    MPWSOWEstablishConnectionErrorNetwork = 2,
    MPWSOWEstablishConnectionErrorUnsupportedDevice = 3,
    MPWSOWEstablishConnectionErrorCorruptedService = 4,
    MPWSOWEstablishConnectionErrorNoService = 5,
};

class MPWSOWEstablishConnectionStageController : public MPWSOWStageController,
                                                 public IMPNetworkSSIDTrackerDelegate,
                                                 public MPServiceDelegate {
    PLATFORM_CLASS(MPWSOWEstablishConnectionStageController, MPWSOWStageController)
public:
    static constexpr double kAttemptTimeout = 15;
    static constexpr double kReminderDelay = 90;
    static constexpr double kTrackingInterval = 1;
    static constexpr const char* kDiscoveryCategory = "Wireless-Setup-Printer-Discovery";

    MPWSOWEstablishConnectionStageController() = default;
    // Stops the tracker, the resolver, the time-out and the reminder; hides the dialog.
    ~MPWSOWEstablishConnectionStageController() override;

    // Hooks of the subclasses.
    virtual std::optional<std::string> targetNetworkSSID() const = 0;
    virtual void willStartEstablishConnectionAttempt();
    virtual void didFinishEstablishConnectionAttemptWithError(const std::optional<platform::Error>& error);
    virtual std::optional<std::string> didConnectTargetNetworkNetworkNotificationString() const { return std::nullopt; }
    std::string GANFailReasonWithError(const std::optional<platform::Error>& error) const override;

    void establishConnectionIfNeeded();
    void establishConnection();
    bool isValidEnvironmentToEstablishConnection() const;
    bool isRetrying() const { return m_retrying; }
    // An error of this domain stays; a URL-loading error becomes code 2;
    // anything else, and nothing, code 0.
    static platform::Error WSOWEstablishConnectionDomainErrorWithError(const std::optional<platform::Error>& error);

    void stageDidStart() override;
    void currentNetworkReachabilityDidChange() override;
    void backgroundTaskDidEnterBackground() override;
    void backgroundTaskWillEnterForeground() override;
    bool hasBackgroundActivity() const override;
    void finishBackgroundActivity() override;
    bool canBeInterruptedByOpeningURL(const platform::URL&) override { return false; }

    void serviceDidResolveAttributes(MPService& service) override;
    void serviceDidNotResolve(MPService& service, const std::optional<platform::Error>& error) override;
    void trackerDidTrackSSIDChange(MPNetworkSSIDTracker& tracker, const std::optional<std::string>& ssid) override;

protected:
    void handleDidNotResolveServiceWithError(const std::optional<platform::Error>& error);
    void showProgressWithMessage(const std::string& message);
    void hideProgress();

private:
    const std::shared_ptr<MPNetworkSSIDTracker>& networkSSIDTracker();
    void setConnectionService(std::shared_ptr<MPRawService> service);
    void setSetupServiceResolver(std::shared_ptr<MPSetupServiceResolver> resolver);
    void invalidateConnectionTimeoutTimer();
    void connectionTimeoutExpired();
    void cancelReminder();
    static void presentNotification(const std::optional<std::string>& body);

    bool m_retrying { false };
    bool m_reminderScheduled { false };
    std::shared_ptr<MPNetworkSSIDTracker> m_networkSSIDTracker;
    std::shared_ptr<MPRawService> m_connectionService;
    std::shared_ptr<MPSetupServiceResolver> m_setupServiceResolver;
    std::shared_ptr<MPDecoratedProgressViewController> m_progressController;
    const char m_timeoutKey { 0 };
    const char m_reminderKey { 0 };
};

// Finds the printer on the home network right after the phone followed it
// there, without a screen; a failed attempt hands over to the reconnect
// stage (cancelled), a found printer ends the set-up's search.
class MPWSOWAutoEstablishConnectionStageController : public MPWSOWEstablishConnectionStageController {
    PLATFORM_CLASS(MPWSOWAutoEstablishConnectionStageController, MPWSOWEstablishConnectionStageController)
public:
    std::string GANStageName() const override { return "Drop-Setup-Network"; }
    // The destination's name, read on every ask.
    std::optional<std::string> targetNetworkSSID() const override;
    void didFinishEstablishConnectionAttemptWithError(const std::optional<platform::Error>& error) override;

private:
    void GANTrackDidFinishEstablishConnectionWithError(const std::optional<platform::Error>& error);
};
