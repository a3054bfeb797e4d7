#pragma once
// Puts a new printer on the user's Wi-Fi network through its data model,
// while the phone is joined to the printer's own set-up network. Two
// series, each bounded by one 120-second budget:
//
// - retrieveVisibleNetworks: switches the printer's Wi-Fi adapter on when
//   it is off (waiting for the device to come back when that makes it
//   unavailable for a moment) and lists the networks the printer sees;
// - connectToNetwork: writes a station profile for the chosen network into
//   the adapter's active profile, waits until the adapter is associated
//   with it (checked every 3 seconds) and then until the printer has a
//   usable address on it (checked every 3 seconds).
//
// No user interface: reports go to the delegate only. A stage makes its own
// wizard, starts one series and drops it. The printer's hosts are exempt
// from HTTPS certificate evaluation only while the wizard holds its
// provider (until invalidate).
//
// Main thread only (checked in Debug); the data model answers there, and
// the time-out and retries are delayed performs of platform::Clock on the
// current run loop.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPDevice.h"
#include "devices/MPInfo.h"
#include "devices/MPNetworkInfo.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"

class MPAdaptersHandler;
class MPDeviceNetworkInfo;
class MPTOVAIOManamegentManifest;
class MPTOVAIOProfile;
class MPTOVAIOAdapter;
class MPTOVAProvider;
class MPTOVAVisibleNetworksInfo;
class MPWirelessSetupWizard;

inline constexpr const char* kMPWirelessSetupWizardErrorDomain = "MPWirelessSetupWizardErrorDomain";

enum MPWirelessSetupWizardError : std::int64_t {
    // An error of a domain other than the wizard's, the URL loading
    // system's and the data-model provider's.
    MPWirelessSetupWizardErrorOther = 0,
    MPWirelessSetupWizardErrorTimeout = 1,
    // A missing or wrong answer, no active-profile path, no device address,
    // or a data-model failure other than 401.
    MPWirelessSetupWizardErrorBadResponse = 2,
    // The printer answered 401.
    MPWirelessSetupWizardErrorAccessDenied = 3,
    // The device was not available, or the transport failed.
    MPWirelessSetupWizardErrorDeviceUnavailable = 4,
};

enum MPWirelessSetupWizardStage : std::uint32_t {
    MPWirelessSetupWizardStageNone = 0,
    MPWirelessSetupWizardStageProfile = 1,
    MPWirelessSetupWizardStageAssociation = 2,
    MPWirelessSetupWizardStageIPAddress = 3,
};

// Every operation optional.
class MPWirelessSetupWizardDelegate {
public:
    virtual ~MPWirelessSetupWizardDelegate() = default;
    virtual void wirelessSetupWizardDidRetrieveVisibleNetworks(MPWirelessSetupWizard& wizard,
        const std::vector<std::shared_ptr<MPNetworkInfo>>& networks) { }
    virtual void wirelessSetupWizardDidConnectDevice(MPWirelessSetupWizard& wizard, const std::string& IPAddress,
        const std::optional<std::string>& humanReadableSSID) { }
    virtual void wirelessSetupWizardDidFailWithError(MPWirelessSetupWizard& wizard, const platform::Error& error) { }
    virtual void wirelessSetupWizardDidCompleteConnectionStage(MPWirelessSetupWizard& wizard, MPWirelessSetupWizardStage stage) { }
};

class MPWirelessSetupWizard : public MPInfoDelegate,
                              public MPDeviceDelegate,
                              public std::enable_shared_from_this<MPWirelessSetupWizard> {
public:
    static constexpr double kTimeout = 120;
    static constexpr double kRetryDelay = 3;
    static constexpr const char* kWifiAdapterType = "WifiAdapter";
    static constexpr const char* kIoMgmtResourceType = "tova:vqTovaIoMgmt";

    // Null without a device.
    [[nodiscard]] static std::shared_ptr<MPWirelessSetupWizard> wirelessSetupWizardForDevice(std::shared_ptr<MPDevice> device);
    MPWirelessSetupWizard() = default;
    // Invalidates and leaves the device's delegates.
    ~MPWirelessSetupWizard() override;
    MPWirelessSetupWizard(const MPWirelessSetupWizard&) = delete;
    MPWirelessSetupWizard& operator=(const MPWirelessSetupWizard&) = delete;

    void retrieveVisibleNetworks();
    void connectToNetwork(std::shared_ptr<MPNetworkInfo> destination);
    // Holds the connection series: answers are dropped until resumed.
    void pause();
    // Runs the stage in progress again from its beginning, with a fresh
    // budget. In stage 0 nothing runs, so the time-out ends the series.
    void resumeConnection();
    // Stops everything and drops the provider, holders, handler and manifest.
    void invalidate();

    MPWirelessSetupWizardStage currentStage() const { return m_currentStage; }
    bool isPaused() const { return m_paused; }
    bool isProcessing() const { return m_processing; }
    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    // A different device invalidates first.
    void setDevice(std::shared_ptr<MPDevice> device);
    std::shared_ptr<MPWirelessSetupWizardDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPWirelessSetupWizardDelegate> delegate) { m_delegate = std::move(delegate); }
    // Puts `wizard` where a stage keeps its wizard (`held`): the one there
    // before forgets its delegate and stops. False when it was there
    // already; the caller then gives a new wizard its delegate.
    [[nodiscard]] static bool replace(std::shared_ptr<MPWirelessSetupWizard>& held, std::shared_ptr<MPWirelessSetupWizard> wizard);

    void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) override;
    void infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override;
    void deviceStateDidChange(MPDevice& device) override;

    // The error as the wizard reports it (see MPWirelessSetupWizardError).
    static platform::Error wirelessSetupWizardDomainErrorWithError(const platform::Error& error);
    // The address of a network record the printer can be reached at:
    // its IPv4 address unless link-local, then its IPv6 address.
    static std::optional<std::string> validIPAddressFromNetworkInfo(const MPNetworkInfo& record);
    // The station profile written for the destination.
    static std::shared_ptr<MPTOVAIOProfile> IOProfileWithNetworkInfo(const MPNetworkInfo& destination);

private:
    using StepCompletion = std::function<void(std::optional<platform::Error>)>;

    const std::shared_ptr<MPTOVAProvider>& TOVAProvider();
    const std::shared_ptr<MPTOVAVisibleNetworksInfo>& visibleNetworksInfo();
    const std::shared_ptr<MPAdaptersHandler>& adaptersHandler();
    void setDeviceNetworkInfo(std::shared_ptr<MPDeviceNetworkInfo> holder);
    std::shared_ptr<MPInfoDelegate> asInfoDelegate();

    void notifyDidRetrieveVisibleNetworks();
    void notifyDidConnectDevice(const std::string& address, const std::optional<std::string>& SSID);
    void notifyDidFailWithError(const platform::Error& error);
    void endSeries();
    void scheduleTimeoutTimer();
    void stopTimeoutTimer();

    void visibleNetworksAdapterArrived(const std::shared_ptr<MPTOVAIOAdapter>& adapter, const std::optional<platform::Error>& error);
    void retrieveVisibleNetworksFromHolder();

    void updateActiveProfile();
    void retrieveIOManifestWithCompletion(StepCompletion completion);
    void updateActiveProfileWithManifest(StepCompletion completion);
    // Hands the manifest read to the adapters handler and the device
    // network holder.
    void shareIOManifest();
    void startIPVerificationIfAssociated();
    void startIPVerification();
    void verifyIsIPAssigned();
    void retryAfterDelay(void (MPWirelessSetupWizard::*step)());

    std::shared_ptr<MPDevice> m_device;
    std::weak_ptr<MPWirelessSetupWizardDelegate> m_delegate;
    MPWirelessSetupWizardStage m_currentStage { MPWirelessSetupWizardStageNone };
    bool m_paused { false };
    bool m_processing { false };
    bool m_waitingForDevice { false };
    bool m_visibleSeries { false };
    std::shared_ptr<MPTOVAProvider> m_TOVAProvider;
    std::shared_ptr<const void> m_certificateExemption;
    std::shared_ptr<MPTOVAIOManamegentManifest> m_ioManifest;
    std::shared_ptr<MPTOVAVisibleNetworksInfo> m_visibleNetworksInfo;
    std::shared_ptr<MPDeviceNetworkInfo> m_deviceNetworkInfo;
    std::shared_ptr<MPAdaptersHandler> m_adaptersHandler;
    std::shared_ptr<MPNetworkInfo> m_destinationNetworkInfo;
    // Keys of the delayed performs: the time-out is stopped on its own,
    // retries never are.
    const char m_timeoutKey { 0 };
    const char m_retryKey { 0 };
    platform::ThreadAffinity m_threadAffinity;
};
