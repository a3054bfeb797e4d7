#pragma once
// The two establish-connection stages that need the user to switch the
// phone's Wi-Fi network in Settings, each with its change-Wi-Fi screen:
//
// - connect to printer (the first stage): waits until the phone is on a
//   printer's set-up network ("VQ-Setup…"), then finds the first printer
//   announced there;
// - reconnect to network: waits until the phone is back on the network the
//   printer joined, then finds the printer there by the name found first.
//
// A failed attempt shows the screen's error help and the stage waits for
// the user (back from Settings, a reachability change, exit, or for the
// first stage back). Each counts how often the user left the application
// while it ran and reports the count with its end. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "setup/wireless/MPWSOWEstablishConnectionStageController.h"

class MPWSOWChangeWiFiNetworkViewController;
class MPWSOWConnectToPrinterViewController;
class MPWSOWReconnectToYourNetworkViewController;

class MPWSOWChangeNetworkStageController : public MPWSOWEstablishConnectionStageController {
    PLATFORM_CLASS(MPWSOWChangeNetworkStageController, MPWSOWEstablishConnectionStageController)
public:
    unsigned attemptsCount() const { return m_attemptsCount; }
    // The screen, made on first use with the stage as its delegate.
    virtual std::shared_ptr<MPWSOWChangeWiFiNetworkViewController> changeNetworkScreen() = 0;
    std::shared_ptr<platform::ViewController> contentViewController() override;

    void didFinishEstablishConnectionAttemptWithError(const std::optional<platform::Error>& error) override;
    void backgroundTaskDidEnterBackground() override;
    void backgroundTaskWillEnterForeground() override;

protected:
    // Called on entering the background, before the count grows.
    virtual void trackAttemptFailedIfNeeded() = 0;
    virtual void GANTrackDidFinishEstablishConnectionWithError(const std::optional<platform::Error>& error) = 0;
    // The foreground check: more help while the phone is not where it should be.
    virtual bool isOnExpectedNetwork() const = 0;
    void updateStageWithCurrentNetworkSettings();

    unsigned m_attemptsCount { 0 };
};

class MPWSOWConnectToPrinterStageController : public MPWSOWChangeNetworkStageController {
    PLATFORM_CLASS(MPWSOWConnectToPrinterStageController, MPWSOWChangeNetworkStageController)
public:
    static constexpr const char* kAttemptCategory = "WSOW Connect to Printer attempt finished";

    ~MPWSOWConnectToPrinterStageController() override;
    std::string GANStageName() const override { return "Connect-Pinter"; }
    // The phone's network when it is a printer's set-up network, else none.
    std::optional<std::string> targetNetworkSSID() const override;
    std::optional<std::string> didConnectTargetNetworkNetworkNotificationString() const override;
    const std::shared_ptr<MPWSOWConnectToPrinterViewController>& contentViewControllerImp();
    std::shared_ptr<MPWSOWChangeWiFiNetworkViewController> changeNetworkScreen() override;

    void willStartEstablishConnectionAttempt() override;
    void completeWithFinishResult(MPWSOWFinishResult result) override;

protected:
    void trackAttemptFailedIfNeeded() override;
    void GANTrackDidFinishEstablishConnectionWithError(const std::optional<platform::Error>& error) override;
    bool isOnExpectedNetwork() const override;

private:
    std::shared_ptr<MPWSOWConnectToPrinterViewController> m_contentViewControllerImp;
};

class MPWSOWReconnectToNetworkStageController : public MPWSOWChangeNetworkStageController {
    PLATFORM_CLASS(MPWSOWReconnectToNetworkStageController, MPWSOWChangeNetworkStageController)
public:
    static constexpr const char* kAttemptCategory = "WSOW Reconnect to your network attempt";

    ~MPWSOWReconnectToNetworkStageController() override;
    std::string GANStageName() const override { return "Reconnect-To-Network"; }
    // The destination network's name, fixed when the stage has started.
    std::optional<std::string> targetNetworkSSID() const override { return m_targetNetworkSSID; }
    std::optional<std::string> didConnectTargetNetworkNetworkNotificationString() const override;
    const std::shared_ptr<MPWSOWReconnectToYourNetworkViewController>& contentViewControllerImp();
    std::shared_ptr<MPWSOWChangeWiFiNetworkViewController> changeNetworkScreen() override;

    bool startWithContext(std::shared_ptr<MPWSOWContext> context) override;
    void completeWithFinishResult(MPWSOWFinishResult result) override;

protected:
    void trackAttemptFailedIfNeeded() override;
    void GANTrackDidFinishEstablishConnectionWithError(const std::optional<platform::Error>& error) override;
    bool isOnExpectedNetwork() const override;

private:
    void trackFail();

    std::optional<std::string> m_targetNetworkSSID;
    std::shared_ptr<MPWSOWReconnectToYourNetworkViewController> m_contentViewControllerImp;
};
