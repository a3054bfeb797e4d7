#pragma once
// The "print" capability of every device: its facet is a GBPrinter, built
// from the first acceptable print service and fed the later ones. It tells
// the printers manager when the current device's printer is created or
// changes availability, answers the e-mail printing state, and turns the
// printer's job events into interface job events.
//
// The cloud print favourites (which printers the user registered for
// e-mail printing) belong to the cloud print subsystem, which installs its
// lookup with setCloudPrintFavorites; without one no printer is registered.
//
// Lives on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "devices/MPDeviceFacetFacadeInterface.h"

// What the devices manager hears while it browses the registered cloud
// printers, on its browsing thread. Each report carries a service of its
// own (type 2), made for the thread that receives it: the browser keeps
// resolving its own objects on the browsing thread, so a service handed
// on to the main thread is never resolved or told anything there.
class MPCloudPrintFavoritesDelegate {
public:
    virtual ~MPCloudPrintFavoritesDelegate() = default;
    // A registered printer was found; `available` is its service's answer.
    virtual void cloudPrintFavoritesDidFindService(const std::shared_ptr<MPService>& service, bool available) = 0;
    // Its resolution succeeded (again, with another availability) or failed.
    virtual void cloudPrintFavoritesDidResolveService(const std::shared_ptr<MPService>& service) = 0;
    virtual void cloudPrintFavoritesDidUnresolveService(const std::shared_ptr<MPService>& service) = 0;
    virtual void cloudPrintFavoritesDidRemoveService(const std::shared_ptr<MPService>& service) = 0;
};

// What the print interface and the devices manager ask of the cloud print
// favourites browser.
class MPCloudPrintFavorites {
public:
    virtual ~MPCloudPrintFavorites() = default;
    virtual bool isPrinterRegisteredWithSerialNumber(const std::string& serialNumber) const = 0;
    virtual std::optional<std::string> registeredEmailForPrinterSerialNumber(const std::string& serialNumber) const = 0;
    virtual void setResolvingEmail(bool resolving) { }
    // Forgets every registered cloud print service (a new registration or
    // a sign-out begins).
    virtual void unregisterAllPrintServices() { }
    // On the devices manager's browsing thread, whose run loop then runs
    // the browser: starts browsing the registered printers with the
    // delegate (held weakly) told of them; stopBrowsing ends it on the
    // same thread.
    virtual void startBrowsing(const std::shared_ptr<MPCloudPrintFavoritesDelegate>& delegate) { }
    virtual void stopBrowsing(const MPCloudPrintFavoritesDelegate* delegate) { }
};

// Posted by the cloud print favourites browser when its list changes.
inline constexpr const char* kGBCPFavoritesBrowserDidUpdateServicesListNotification = "GBCPFavoritesBrowserDidUpdateServicesListNotification";

class MPPrintInterface : public MPDeviceFacetFacadeInterface, public GBPrinterDelegate, public MPJobInterface {
    PLATFORM_CLASS(MPPrintInterface, MPDeviceFacetFacadeInterface)
public:
    static constexpr const char* kIdentifier = "print";
    static constexpr unsigned kOrder = 10;
    static bool isSuitableForDeviceTraits(const MPDeviceTraits&) { return true; }
    static void setCloudPrintFavorites(std::shared_ptr<MPCloudPrintFavorites> favorites);
    // The installed favourites, or null.
    static std::shared_ptr<MPCloudPrintFavorites> cloudPrintFavorites();

    MPPrintInterface() = default;
    ~MPPrintInterface() override;

    std::string identifier() const override { return kIdentifier; }
    unsigned order() const override { return kOrder; }
    std::vector<std::shared_ptr<MPServiceBase>> servicesForRawService(const std::shared_ptr<MPRawService>& rawService,
        const std::shared_ptr<MPDeviceTraits>& traits) const override;
    bool isServiceAcceptable(const std::shared_ptr<MPService>& service) const override { return GBPrinter::isServiceAcceptable(service); }

    const std::shared_ptr<GBPrinter>& printer() const { return m_printer; }
    std::shared_ptr<platform::Object> object() const override { return m_printer; }
    bool isAvailable() const override { return m_printer && m_printer->isAvailable(); }
    IPAddressList IPAddresses() const override;
    std::optional<std::string> IPAddress() const;
    std::optional<std::string> serialNumber() const override;
    bool isWendraActivated() const;
    std::optional<std::string> email() const;
    bool isWendraAvailable() const;
    std::optional<std::string> WendraerID() const;
    // The printer's e-mail printing configuration says it has the beacon feature.
    bool isBeaconingFeatureSupported() const;

    bool addService(const std::shared_ptr<MPService>& service) override;
    bool removeService(const std::shared_ptr<MPService>& service) override;
    void invalidate() override;
    void deviceDidBecameCurrent() override;
    void notifyAvailabilityChanged() override;

    // MPJobInterface: both cancel the printer's job.
    void cancelCurrentJob() override;
    void stopCurrentJob() override;

    // GBPrinterDelegate.
    void printerDidBecomeAvailable(GBPrinter& printer, bool available) override;
    void printerJobDidStart(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job) override;
    void printerJobStateDidChange(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job, const platform::Value& state) override;
    void printerJobDidComplete(GBPrinter& printer, const std::shared_ptr<GBPrintJob>& job) override;

private:
    std::shared_ptr<GBPrintService> lastCloudService() const;

    std::shared_ptr<GBPrinter> m_printer;
};
