#pragma once
// Keeps one device's states and alerts up to date for its subscribers:
// while somebody subscribes and the device has IP addresses, asks the
// device's status holder for "status" and "alerts" at once and again one
// observation interval (5 s) after each answer or failure. A new
// subscriber hears the first answer whatever it holds; afterwards
// subscribers hear only of changes.
// Lives on the main thread; its timer runs there in the common modes.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/delegates/GBDelegateMultiplexer.h"
#include "core/delegates/MPTimerScheduler.h"
#include "devices/MPAttributesRequestAsynchTask.h"
#include "devices/MPDevice.h"
#include "devices/MPDeviceStatusInfo.h"
#include "platform/foundation/ThreadAffinity.h"

class MPStatusObserver;

// Both operations optional.
class MPStatusObserverDelegate {
public:
    virtual ~MPStatusObserverDelegate() = default;
    virtual void statusObserverDidChangeAttribute(MPStatusObserver& observer, const std::string& attribute) { }
    virtual void statusObserverDidFailRetreivingAttribute(MPStatusObserver& observer, const std::string& attribute,
        const std::optional<platform::Error>& error) { }
};

class MPStatusObserver : public platform::Object, public MPDeviceDelegate, public MPInfoDelegate {
    PLATFORM_CLASS(MPStatusObserver, platform::Object)
public:
    static constexpr double kDefaultObservationInterval = 5.0;

    // Over a new status holder of the device; null for no device.
    static std::shared_ptr<MPStatusObserver> statusObserverWithDevice(const std::shared_ptr<MPDevice>& device);
    // Null for no holder, a holder without device, or a negative interval.
    static std::shared_ptr<MPStatusObserver> statusObserverWithDeviceStatusInfo(const std::shared_ptr<MPDeviceStatusInfo>& deviceInfo,
        double observationInterval);

    MPStatusObserver() = default;
    ~MPStatusObserver() override;

    void subscribeDelegate(const std::shared_ptr<MPStatusObserverDelegate>& delegate, const std::vector<std::string>& attributes);
    void unsubscribeDelegate(const MPStatusObserverDelegate* delegate);

    int generalState() const { return m_deviceInfo->generalState(); }
    MPDeviceStatusInfo::StateList statesListForUI() const { return MPDeviceStatusInfo::filterUIStateWithStatus(m_status, m_alerts); }
    const MPDeviceStatusInfo::StateList& status() const { return m_status; }
    const MPDeviceStatusInfo::AlertList& alerts() const { return m_alerts; }
    const std::shared_ptr<MPDeviceStatusInfo>& deviceInfo() const { return m_deviceInfo; }
    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    double observationInterval() const { return m_observationInterval; }
    bool isObserving() const { return m_timerScheduler != nullptr; }

    // MPDeviceDelegate.
    void deviceStateDidChange(MPDevice& device) override;
    // MPInfoDelegate.
    void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) override;
    void infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override;

private:
    using Multiplexer = GBDelegateMultiplexer<MPStatusObserverDelegate>;
    using KeyedDelegates = std::map<std::string, std::shared_ptr<Multiplexer>>;

    void startObservation();
    void stopObservation();
    void restartObservation();
    // Stores the value when it differs; true when it did.
    bool storeValue(const std::string& name, const platform::Value& value);

    MPDeviceStatusInfo::StateList m_status;
    MPDeviceStatusInfo::AlertList m_alerts;
    std::shared_ptr<MPDeviceStatusInfo> m_deviceInfo;
    std::shared_ptr<MPDevice> m_device;
    KeyedDelegates m_observingKeyedDelegates;
    KeyedDelegates m_requestingKeyedDelegates;
    std::shared_ptr<MPTimerScheduler> m_timerScheduler;
    std::shared_ptr<MPAttributesRequestAsynchTask> m_attributeRequestTask;
    double m_observationInterval { kDefaultObservationInterval };
    platform::ThreadAffinity m_threadAffinity;
};
