#pragma once
// The one registry of the printers the application knows and the owner of
// the current device. Keeps the devices in discovery order, each marked
// supported or not; chooses the current device again whenever the Wi-Fi
// network changes, remembering one per network across launches
// ("MPDevicesManagerLastUsedDevices"); owns the current device's status
// observer; tells its delegates of every change.
//
// It also answers the data-model thread's question whether an address
// belongs to the available current device (MPTOVASetCurrentDeviceProbe):
// the main thread publishes the current device's addresses and availability
// under a lock whenever they change, and the probe reads only that copy,
// never the device itself.
//
// Discovery runs on a browsing thread of its own (the Bonjour and typed-
// address browsers, the registered cloud printers' browser, and the
// resolution of what they find); every result is
// handed to the thread that started discovery, where the registry changes.
// start() returns once the browsing thread is ready, stop() once it ended.
// The count-of-printers event is always built on the starting thread, so
// the browsing thread never reads the registry.
//
// Lives on the main thread (the thread that starts discovery); delegates are
// called synchronously there.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <atomic>
#include <mutex>

#include "core/delegates/GBDelegateMultiplexer.h"
#include "core/network/MPReachability.h"
#include "devices/MPDevice.h"
#include "devices/MPPrintInterface.h"
#include "devices/MPStatusObserver.h"
#include "discovery/service/MPDeviceDescriptor.h"
#include "discovery/service/MPServiceBrowser.h"
#include "platform/foundation/Condition.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/foundation/ThreadAffinity.h"

class MPDevicesManager;

inline constexpr const char* kMPDevicesManagerLastUsedDevicesKey = "MPDevicesManagerLastUsedDevices";
inline constexpr const char* kMPWendraEnabledForCurrentDeviceKey = "WendraEnabledForCurrentDevice";
inline constexpr const char* kMPCurrentDeviceSetupErrorDomain = "MPCurrentDeviceSetupErrorDomain";
inline constexpr const char* kMP3GNetworkName = "MP3GNetwork";
inline constexpr const char* kMPDevicesManagerTindleBlockKey = "MPDevicesManagerTindleBlockKey";
inline constexpr const char* kMPDevicesManagerWendraDevicesKey = "MPDevicesManagerWendraDevices";
inline constexpr const char* kMPDefaultDiscoveryServiceType = "_pdl-datastream._tcp.";

// Every operation optional.
class MPDevicesManagerDelegate {
public:
    virtual ~MPDevicesManagerDelegate() = default;
    virtual void devicesManagerDidStart(MPDevicesManager& manager) { }
    virtual void devicesManagerWillStop(MPDevicesManager& manager) { }
    virtual void devicesManagerDidStop(MPDevicesManager& manager) { }
    virtual void devicesManagerDidFindDevice(MPDevicesManager& manager, const std::shared_ptr<MPDevice>& device) { }
    virtual void devicesManagerDidFindUnsupportedDevice(MPDevicesManager& manager, const std::shared_ptr<MPDevice>& device) { }
    virtual void devicesManagerDidRemoveDevice(MPDevicesManager& manager, const std::shared_ptr<MPDevice>& device) { }
    virtual void devicesManagerDidRemoveUnsupportedDevice(MPDevicesManager& manager, const std::shared_ptr<MPDevice>& device) { }
    virtual void devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager) { }
    virtual void devicesManagerDidFailToChangeCurrentDeviceWithDescriptor(MPDevicesManager& manager,
        const std::shared_ptr<MPDeviceDescriptor>& descriptor, const platform::Error& error) { }
};

enum MPCurrentDeviceSetupErrorCode : int {
    kMPCurrentDeviceSetupPrinterNotFound = 1000,
    kMPCurrentDeviceSetupPrinterNotSupported = 1001,
};

class MPDevicesManager : public platform::Object,
                         public MPDeviceDelegate,
                         public MPReachabilityDelegate,
                         public MPStatusObserverDelegate,
                         public MPServiceBrowserDelegate,
                         public MPServiceDelegate,
                         public MPCloudPrintFavoritesDelegate {
    PLATFORM_CLASS(MPDevicesManager, platform::Object)
public:
    // Made on first use; also installs the data-model thread's current-device probe.
    static std::shared_ptr<MPDevicesManager> defaultManager();
    // A manager of its own (tests); nothing is started.
    static std::shared_ptr<MPDevicesManager> initWithServiceType(std::optional<std::string> serviceType);

    MPDevicesManager() = default;
    ~MPDevicesManager() override;

    // Discovery runs between start and stop; stop invalidates every real
    // device and prunes the list.
    void start();
    void stop();
    bool isStarted() const { return m_started; }

    void addDelegate(const std::shared_ptr<MPDevicesManagerDelegate>& delegate) { m_delegateMultiplexer.addDelegate(delegate); }
    void removeDelegate(const MPDevicesManagerDelegate* delegate) { m_delegateMultiplexer.removeDelegate(delegate); }

    std::vector<std::shared_ptr<MPDevice>> devices() const;
    std::vector<std::shared_ptr<MPDevice>> unsupportedDevices() const;
    const std::vector<std::shared_ptr<MPDeviceItem>>& deviceItems() const { return m_deviceItems; }
    const std::shared_ptr<MPDevice>& currentDevice() const { return m_currentDevice; }
    void setCurrentDevice(const std::shared_ptr<MPDevice>& device);
    // Lists a device a setup flow built and makes it current.
    void addDevice(const std::shared_ptr<MPDevice>& device, bool makeCurrent);
    bool isAvailableDevicePresent() const;
    const std::optional<std::string>& currentNetworkSSID() const { return m_currentNetworkSSID; }
    const std::string& serviceType() const { return m_serviceType; }
    bool isVirtualDeviceStarted() const { return m_virtualDeviceStarted; }
    void setVirtualDeviceStarted(bool value) { m_virtualDeviceStarted = value; }

    // Status observers.
    std::shared_ptr<MPStatusObserver> currentDeviceStatusObserver();
    std::shared_ptr<MPStatusObserver> statusObserverWithDevice(const std::shared_ptr<MPDevice>& device);
    void resetStatusObserver();

    // Networks.
    void updateForCurrentNetwork();
    [[nodiscard]] bool checkNetworkChange();
    std::optional<std::string> retrieveCurrentNetworkSSID() const;
    void setLastUsedDevice(const std::shared_ptr<MPDevice>& device, const std::optional<std::string>& ssid);
    std::shared_ptr<MPDevice> lastUsedDeviceForSSID(const std::optional<std::string>& ssid) const;
    platform::Value lastUsedDevices() const;
    void applicationWillResignActive();

    // Registry.
    std::shared_ptr<MPDeviceItem> addDeviceItemForDevice(const std::shared_ptr<MPDevice>& device);
    void removeDeviceAtIndex(std::size_t index);
    void postDidFindDevice(const std::shared_ptr<MPDeviceItem>& item);
    std::optional<std::size_t> indexOfDevice(const std::shared_ptr<MPDevice>& device) const;
    bool shouldRemoveDevice(const std::shared_ptr<MPDevice>& device) const;

    // MPDeviceDelegate, MPReachabilityDelegate, MPStatusObserverDelegate.
    void deviceStateDidChange(MPDevice& device) override;
    void reachabilityDidChange(MPReachability& reachability) override;
    void statusObserverDidFailRetreivingAttribute(MPStatusObserver& observer, const std::string& attribute,
        const std::optional<platform::Error>& error) override;

    // Discovery (browsing thread unless said otherwise).
    // The virtual demo printer, once: its raw service is resolved like a
    // found one and its device becomes current (main thread).
    void startVirtualDevice();
    void startCurrentDeviceSetupWithDeviceDescriptor(const std::shared_ptr<MPDeviceDescriptor>& descriptor); // main thread
    void cancelStartedCurrentDeviceSetup(); // main thread
    std::shared_ptr<MPDeviceDescriptor> discoveringDeviceDescriptor() const;
    std::shared_ptr<platform::Thread> browsingThread() const;
    static bool isSupportedService(const MPService& service);
    void serviceBrowser(MPServiceBrowser& browser, const std::shared_ptr<MPRawService>& didFindService) override;
    void serviceBrowser(MPServiceBrowser& browser, const std::shared_ptr<MPRawService>& didRemoveService, bool moreComing) override;
    void serviceBrowserDidComplete(MPServiceBrowser& browser) override;
    void serviceBrowserDidFailToFindServiceWithDescriptor(MPServiceBrowser& browser,
        const std::shared_ptr<MPDeviceDescriptor>& descriptor) override;
    void serviceDidResolveAttributes(MPService& service) override;
    void serviceDidNotResolve(MPService& service, const std::optional<platform::Error>& error) override;
    // The registered cloud printers (MPPrintInterface::cloudPrintFavorites),
    // browsed on the browsing thread beside the other browsers: a found
    // service that is available, and every resolution or failed one, is
    // placed on the starting thread like a resolved service; a removed
    // one leaves its device there.
    void cloudPrintFavoritesDidFindService(const std::shared_ptr<MPService>& service, bool available) override;
    void cloudPrintFavoritesDidResolveService(const std::shared_ptr<MPService>& service) override;
    void cloudPrintFavoritesDidUnresolveService(const std::shared_ptr<MPService>& service) override;
    void cloudPrintFavoritesDidRemoveService(const std::shared_ptr<MPService>& service) override;
    // Hands a found service to the browsing thread as if a browser had found it.
    void startResolvingServiceOnBrowsingThread(const std::shared_ptr<MPService>& service);
    // Main thread.
    void handleServiceDidResolveAttributes(const std::shared_ptr<MPService>& service);
    void removeServiceFromDevices(const std::shared_ptr<MPService>& service);
    void notifyDeviceNotFound();
    void notifyDeviceNotSupported();

    // Counts (main thread) and the count-of-printers event.
    std::size_t numberOfLocalDevices() const;
    std::size_t numberOfWendraDevices() const;
    bool hasUnresolvedDevices() const;
    // From any thread: the event is built on the starting thread.
    void trackCountOfPrintersEvent();

    // Devices registered for cloud e-mail printing stay listed while
    // unreachable: the list as last synchronised, kept across launches.
    const std::vector<std::shared_ptr<MPDevice>>& wendraDevices() const { return m_wendraDevices; }
    void synchronizeWendraDevices();
    void wendraDevicesListDidChange();
    // At exit, once the devices have left the list: lets go of the
    // e-mail-print devices as well (their stored list stays as it is), so
    // that none outlives the process's statics its services use (the demo
    // printer's URL protocol). Main thread.
    void releaseWendraDevicesAtExit();
    bool hasCurrentDeviceEPathEnabled() const;
    bool hasBackgroundActivity() const { return m_hasBackgroundActivityFlag.load(); }

    // The ink subscription offer.
    void updateTindleBlockFlag();
    bool isTindleSupportAvailable() const;
    // Status events of the current printer (now, or on its first status).
    void GANTrackCurrentDeviceStatuses();
    void statusObserverDidChangeAttribute(MPStatusObserver& observer, const std::string& attribute) override;
    std::size_t unresolvedServicesCountForTesting() const { return m_unresolvedCount.load(); }

    // Whether the data-model thread's probe reads this manager's current
    // device (the default manager does; tests may ask another one to).
    void setPublishesCurrentDevice(bool value);
    // The probe's answer: safe from any thread.
    static bool isAddressOfAvailableCurrentDevice(const MPIPAddress& host);

private:
    void setUp(std::optional<std::string> serviceType);
    void browserThreadBody(std::shared_ptr<MPDevicesManager> self);
    void startResolvingService(const std::shared_ptr<MPService>& service);
    void dropUnresolvedService(const MPService& service);
    bool setupDescribesService(const MPService& service) const;
    void updateBrowserWithDesiredDeviceDescriptor();
    void performOnStartingThread(std::function<void(MPDevicesManager&)> work);
    void performOnBrowsingThread(std::function<void(MPDevicesManager&)> work);
    void failCurrentDeviceSetup(int code);
    bool addServiceToDevices(const std::shared_ptr<MPService>& service);
    void addDeviceWithService(const std::shared_ptr<MPService>& service);
    std::shared_ptr<MPDevicesManager> sharedSelf() { return std::static_pointer_cast<MPDevicesManager>(shared_from_this()); }
    void publishCurrentDevice();
    // "Printer-changed", once the consent answer for the new current device is in.
    void trackCurrentPrinterChangedEvent();
    bool isLocalWiFiReachable() const;

    bool m_started { false };
    bool m_virtualDeviceStarted { false };
    bool m_publishesCurrentDevice { false };
    bool m_GANTrackOfCurrentPrinterStatusNeeded { false };
    std::vector<std::shared_ptr<MPDeviceItem>> m_deviceItems;
    GBDelegateMultiplexer<MPDevicesManagerDelegate> m_delegateMultiplexer;
    std::shared_ptr<MPStatusObserver> m_currentDeviceStatusObserver;
    std::shared_ptr<MPDevice> m_currentDevice;
    std::string m_serviceType { kMPDefaultDiscoveryServiceType };
    std::optional<std::string> m_currentNetworkSSID;
    std::optional<platform::NotificationCenter::ObserverToken> m_resignActiveObservation;
    platform::ThreadAffinity m_threadAffinity;

    // Shared with the browsing thread.
    platform::Condition m_browsingThreadStateCondition; // guards m_browsingThread
    std::shared_ptr<platform::Thread> m_browsingThread;
    mutable std::mutex m_sharedLock; // guards the starting loop and the descriptor
    std::shared_ptr<platform::RunLoop> m_startingLoop;
    std::shared_ptr<MPDeviceDescriptor> m_discoveringDeviceDescriptor;
    std::atomic<bool> m_allowTrackCountOfDevicesEvents { false };
    std::atomic<bool> m_hasBackgroundActivityFlag { false };
    std::vector<std::shared_ptr<MPDevice>> m_wendraDevices;
    std::optional<platform::NotificationCenter::ObserverToken> m_favoritesObservation;
    std::atomic<std::size_t> m_unresolvedCount { 0 };
    // The browsing thread's own.
    std::vector<std::shared_ptr<MPService>> m_unresolvedServices;
    std::shared_ptr<MPServiceBrowser> m_bonjourServiceBrowser;
    std::shared_ptr<MPServiceBrowser> m_manualServiceBrowser;
    std::shared_ptr<MPCloudPrintFavorites> m_browsedFavorites;
    platform::ThreadAffinity m_browsingAffinity; // rebound by each browsing thread
};
