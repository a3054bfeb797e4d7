#pragma once
// The "scan" capability of every device whose traits allow scanning: its
// facet is the device's one MPScanner, built from the first acceptable
// scan service and fed the later ones. It tells the scanners manager when
// the current device's scanner is made or changes availability, and turns
// the scanner's job events into interface job events.
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "devices/MPDeviceFacetFacadeInterface.h"
#include "scanning/MPScanner.h"

class MPScanInterface : public MPDeviceFacetFacadeInterface, public MPScannerDelegate, public MPJobInterface {
    PLATFORM_CLASS(MPScanInterface, MPDeviceFacetFacadeInterface)
public:
    static constexpr const char* kIdentifier = "scan";
    static constexpr unsigned kOrder = 20;
    static bool isSuitableForDeviceTraits(const MPDeviceTraits& traits);

    MPScanInterface() = default;
    ~MPScanInterface() override;

    std::string identifier() const override { return kIdentifier; }
    unsigned order() const override { return kOrder; }
    std::vector<std::shared_ptr<MPServiceBase>> servicesForRawService(const std::shared_ptr<MPRawService>& rawService,
        const std::shared_ptr<MPDeviceTraits>& traits) const override;
    bool isServiceAcceptable(const std::shared_ptr<MPService>& service) const override { return MPScanner::isServiceAcceptable(service); }

    const std::shared_ptr<MPScanner>& scanner() const { return m_scanner; }
    std::shared_ptr<platform::Object> object() const override { return m_scanner; }
    bool isAvailable() const override { return m_scanner && m_scanner->isAvailable(); }
    IPAddressList IPAddresses() const override;
    std::optional<std::string> IPAddress() const;
    std::optional<std::string> serialNumber() const override;

    bool addService(const std::shared_ptr<MPService>& service) override;
    bool removeService(const std::shared_ptr<MPService>& service) override;
    void invalidate() override;
    void deviceDidBecameCurrent() override;
    void notifyAvailabilityChanged() override;

    // MPJobInterface.
    void cancelCurrentJob() override;
    void stopCurrentJob() override;

    // MPScannerDelegate.
    void scannerDidBecomeAvailable(MPScanner& scanner, bool available) override;
    void scannerJobDidStart(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job) override;
    void scannerJobStateDidChange(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job, const platform::Value& state) override;
    void scannerJobDidComplete(MPScanner& scanner, const std::shared_ptr<MPScanJob>& job, const platform::Value& state) override;

private:
    std::shared_ptr<MPScanner> m_scanner;
};
