#pragma once
// Makes printers that the user added by typing an address behave like
// discovered ones: every address that once answered is remembered (user
// default "IPServices") and watched with a TCP availability tracker, and is
// reported as an MPTCPIPRawService found when it starts answering and
// removed when it stops. A targeted search tests one address once and
// remembers it when it answers. Never sends serviceBrowserDidComplete.
//
// Owned by std::shared_ptr (it is its trackers' delegate). Lives on its
// browsing thread, the thread that schedules and starts it; the trackers
// report there. Debug builds check the entry points.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "discovery/service/MPServiceAvailability.h"
#include "discovery/service/MPServiceBrowser.h"

class MPManualServiceBrowser : public MPServiceBrowser, public MPServiceAvailabilityDelegate {
public:
    static constexpr const char* kIPServicesDefaultsKey = "IPServices";

    explicit MPManualServiceBrowser(std::set<std::string> discoveryServiceTypes);
    ~MPManualServiceBrowser() override;

    // Service type to TCP port: "_pdl-datastream._tcp." to 9100.
    static const std::map<std::string, unsigned>& serviceTypeToTCPPortMap();
    // Tests watch a loopback listener of their own instead of port 9100;
    // nothing resets to the real map.
    static void setServiceTypeToTCPPortMapForTesting(std::optional<std::map<std::string, unsigned>> map);

    bool availabilityTrackingStarted() const { return m_availabilityTrackingStarted; }
    const std::shared_ptr<platform::RunLoop>& runLoop() const { return m_runLoop; }
    const std::string& runLoopMode() const { return m_runLoopMode; }
    // Loaded from the user defaults on first use.
    const std::vector<std::shared_ptr<MPIPAddress>>& registeredIPAddresses();
    const std::vector<std::shared_ptr<MPServiceAvailability>>& serviceAvailabilityTrackers() const { return m_serviceAvailabilityTrackers; }
    const std::shared_ptr<MPServiceAvailability>& searchServiceAvailability() const { return m_searchServiceAvailability; }

    // Only the first scheduling counts (and starts watching when started);
    // removal only from that run loop and mode (and stops watching).
    void scheduleInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) override;
    void removeFromRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode) override;

    void searchForServiceWithDescriptor(const std::shared_ptr<MPDeviceDescriptor>& descriptor,
        const std::string& serviceType) override;
    // A test under way is forgotten; its result is ignored.
    void cancelSearch() override;
    void startBrowserActivity() override { startServiceAvailabilityTracking(); }
    void stopBrowserActivity() override { stopServiceAvailabilityTracking(); }

    // Appends the address when no equal one is remembered and writes the
    // list back; answers whether it was new.
    bool registerIPAddress(const std::shared_ptr<MPIPAddress>& address);
    // Remembers a new address and watches it.
    void handleNewIPAddress(const std::shared_ptr<MPIPAddress>& address);
    // Archives the remembered addresses into "IPServices".
    void synchronize();
    // Watches one address at the port of the browser's service type.
    void processIPAddress(const std::shared_ptr<MPIPAddress>& address);

    // Tracker delegate.
    void serviceAvailabilityTrackerDidTrackAvailabilityChange(MPServiceAvailability& tracker) override;
    void serviceAvailabilityTrackerDidTestAvailability(MPServiceAvailability& tracker) override;

private:
    void startServiceAvailabilityTracking();
    void stopServiceAvailabilityTracking();
    void notifyDelegateDidFailToFindServiceIPAddress(const std::shared_ptr<MPIPAddress>& address);
    std::optional<unsigned> portForServiceType(const std::string& type) const;
    std::vector<std::shared_ptr<MPIPAddress>> loadRegisteredIPAddresses();

    bool m_availabilityTrackingStarted { false };
    std::shared_ptr<platform::RunLoop> m_runLoop;
    std::string m_runLoopMode;
    std::optional<std::vector<std::shared_ptr<MPIPAddress>>> m_registeredIPAddresses;
    std::vector<std::shared_ptr<MPServiceAvailability>> m_serviceAvailabilityTrackers;
    std::shared_ptr<MPServiceAvailability> m_searchServiceAvailability;
};
