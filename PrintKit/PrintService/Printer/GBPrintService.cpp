#include "PrintKit/PrintService/Printer/GBPrintService.h"

PLATFORM_DEFINE_CLASS(GBPrintService);

MPServiceCatalog* GBPrintService::serviceClassesCatalog()
{
    static MPServiceCatalog catalog;
    return &catalog;
}

void GBPrintService::registerServiceClass(const MPServiceClassDescriptor& descriptor)
{
    serviceClassesCatalog()->registerServiceClass(descriptor);
}

void GBPrintService::unregisterServiceClass(const platform::ClassObject* serviceClass)
{
    serviceClassesCatalog()->unregisterServiceClass(serviceClass);
}

std::vector<std::shared_ptr<MPServiceBase>> GBPrintService::servicesForRawService(const std::shared_ptr<MPRawService>& rawService,
    const MPDeviceTraits* traits)
{
    return serviceClassesCatalog()->servicesForRawService(rawService, traits);
}

std::optional<std::string> GBPrintService::serialNumber() const
{
    return rawService() ? rawService()->serialNumber() : std::nullopt;
}

void GBPrintService::resolve()
{
    // The raw service resolved already: a print service knows all it needs.
    notifyDidResolve();
}
