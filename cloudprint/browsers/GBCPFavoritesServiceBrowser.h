#pragma once
// The cloud printers the user registered for e-mail printing on this
// phone, kept as a keyed archive (an array of cloud print services) in the
// user default "WendraServices", and reported as a cloud print service
// browser: every tick first brings the found services in line with the
// registered list. One shared browser per process; it answers the print
// interface's questions (MPCloudPrintFavorites), installed at load.
//
// Used from two threads: the devices manager's browsing thread (the one
// that starts the browser) runs the browse timer while the main thread
// registers, unregisters and asks. The browser's re-entrant lock guards
// the registered list (its loading and dropping too: readers work on a
// copy taken under it), the found services, the user-defaults write and
// every browse step. The found services and their resolution belong to
// the browsing thread (checked in Debug builds): bringing them in line
// with the registered list runs there, so a change made on another
// thread is written and posted there and then handed to the browsing
// thread, a newly registered service as a copy of its own (the caller's
// object was resolved on the caller's thread, and its resolver stays
// there). While the browser is not browsing, the calling thread brings
// them in line; start lets go of what was found so (their last
// references drop on that thread's run loop, where they resolved), and
// its first tick finds the registered printers again.
// Delegates are held by a thread-safe multiplexer and told on the
// browsing thread; the notification is posted on the thread that made
// the change. Unusable "WendraServices" data gives an empty list.

#include <mutex>
#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadAffinity.h"

#include "cloudprint/browsers/GBCPServiceBrowser.h"
#include "devices/MPCloudPrintFavoritesNotifications.h"
#include "devices/MPPrintInterface.h"

inline constexpr const char* kGBCPFavoritesServicesDefaultsKey = "WendraServices";

class GBCPFavoritesServiceBrowser : public GBCPServiceBrowser, public MPCloudPrintFavorites {
    PLATFORM_CLASS(GBCPFavoritesServiceBrowser, GBCPServiceBrowser)
public:
    GBCPFavoritesServiceBrowser() = default;

    [[nodiscard]] static std::shared_ptr<GBCPFavoritesServiceBrowser> sharedCPFavoritesServiceBrowser();
    // On the main thread (another thread waits for it): posts
    // "GBCPSharedFavoritesServiceBrowserWillReset", then drops the shared
    // browser; the next one loads the list again.
    static void resetSharedCPFavoritesServiceBrowser();
    // Installs the print interface's favourites over the shared browser
    // (done at load; tests that installed others put them back with it).
    static void installAsCloudPrintFavorites();

    // Cloud print services with a cloud printer identifier only; one entry
    // per serial number. Each change is written and posted
    // ("GBCPFavoritesBrowserDidUpdateServicesListNotification"). False when
    // the service was not registered (not a cloud print service, or none
    // with an identifier).
    [[nodiscard]] bool registerPrintService(const std::shared_ptr<MPService>& service);
    void unregisterPrintService(const std::shared_ptr<MPService>& service);
    void unregisterPrintServiceWithSerialNumber(const std::string& serialNumber);
    void unregisterAllPrintServices() override;

    bool isPrinterRegisteredWithSerialNumber(const std::string& serialNumber) const override;
    std::optional<std::string> registeredEmailForPrinterSerialNumber(const std::string& serialNumber) const override;
    void setResolvingEmail(bool resolving) override { GBCPServiceBrowser::setResolvingEmail(resolving); }
    [[nodiscard]] std::shared_ptr<GBCPPrintService> registeredPrintServiceWithPrintService(const std::shared_ptr<MPService>& service) const;
    [[nodiscard]] bool printServiceIsRegistered(const std::shared_ptr<MPService>& service) const;
    [[nodiscard]] bool containsPrintService(const std::shared_ptr<MPService>& service) const;
    [[nodiscard]] static bool serviceIsEqualService(const MPService& one, const MPService& other);

    // A copy of the list, loaded on first use.
    [[nodiscard]] ServiceList registeredPrintServices() const;
    // None drops the in-memory list.
    void setRegisteredPrintServices(std::optional<ServiceList> services);
    // Copies of the found services, taken under the lock.
    [[nodiscard]] ServiceList foundServices() const;

    void start() override;
    void browse() override;
    void stop() override;
    // Answers of services resolving on either thread, under the lock.
    void serviceDidResolveAttributes(MPService& service) override;
    void serviceDidNotResolve(MPService& service, const std::optional<platform::Error>& error) override;
    void update() { updateWithNewlyRegisteredService(nullptr); }
    // On the browsing thread at once; from another thread handed to it
    // (the service as a copy); while not browsing, on the calling thread.
    void updateWithNewlyRegisteredService(const std::shared_ptr<GBCPPrintService>& service);
    // Whether the calling thread is the one browsing.
    [[nodiscard]] bool isOnBrowsingThread() const;
    void synchronize();

protected:
    std::unique_ptr<GBDelegateMultiplexer<GBCPServiceBrowserDelegate>> makeDelegatesHolder() const override;

private:
    // Under m_lock.
    ServiceList& loadedList() const;
    void post();
    // The update itself, on the browsing thread while browsing.
    void updateFoundServices(const std::shared_ptr<GBCPPrintService>& service);
    // While browsing, that the caller is the browsing thread (Debug builds).
    void checkBrowsingThread() const;

    mutable std::recursive_mutex m_lock;
    mutable std::optional<ServiceList> m_registered;
    // The browsing thread's run loop while started (under m_lock).
    std::shared_ptr<platform::RunLoop> m_browsingLoop;
    // The run loop of the last update made while not browsing: where the
    // services start lets go of were found and resolved (under m_lock).
    std::weak_ptr<platform::RunLoop> m_foundLoop;
    platform::ThreadAffinity m_browsingThread;
};
