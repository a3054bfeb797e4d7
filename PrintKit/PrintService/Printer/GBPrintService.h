#pragma once
// The base of print services: a service built on a raw service (or the
// cloud e-mail print service) through which a printer prints. Its class is
// the family root of the print service catalogue: print service classes
// register a descriptor at load time and the catalogue makes one service
// per accepting class for a raw service.
// Used on the main thread, like its printer.

#include <optional>
#include <string>

#include "discovery/service/MPServiceBase.h"

class GBPrintService : public MPServiceBase {
    PLATFORM_CLASS(GBPrintService, MPServiceBase)
public:
    static MPServiceCatalog* serviceClassesCatalog();
    static void registerServiceClass(const MPServiceClassDescriptor& descriptor);
    static void unregisterServiceClass(const platform::ClassObject* serviceClass);
    static std::vector<std::shared_ptr<MPServiceBase>> servicesForRawService(const std::shared_ptr<MPRawService>& rawService,
        const MPDeviceTraits* traits);

    // Whether the service can print now.
    virtual bool isAvailable() const { return true; }
    // The cloud printer identifier; none for a local service.
    virtual std::optional<std::string> WendraerID() const { return std::nullopt; }
    // Lets the service's running job handle the loss of the service.
    virtual void printServiceBecameUnavailable() { }

    // A service built on a raw service carries the raw service's serial number.
    std::optional<std::string> serialNumber() const override;
    void resolve() override;
};
