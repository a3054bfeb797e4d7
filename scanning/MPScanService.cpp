/*
 * Keeps one catalogue of scan service classes for the whole program and passes registration and
 * lookup on to it. For a single service it works out the default input source from the list the
 * concrete class reports, and takes the serial number from the raw service.
 */
#include "scanning/MPScanService.h"

#include <algorithm>

#include "scanning/MPScanConstants.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPScanService);

MPServiceCatalog* MPScanService::serviceClassesCatalog()
{
    // Built on the first call, so a class that registers during static initialisation finds the
    // catalogue ready whatever the order of the source files.
    static MPServiceCatalog catalog;
    return &catalog;
}

void MPScanService::registerServiceClass(const MPServiceClassDescriptor& descriptor)
{
    serviceClassesCatalog()->registerServiceClass(descriptor);
}

void MPScanService::unregisterServiceClass(const platform::ClassObject* serviceClass)
{
    serviceClassesCatalog()->unregisterServiceClass(serviceClass);
}

std::vector<std::shared_ptr<MPServiceBase>> MPScanService::servicesForRawService(const std::shared_ptr<MPRawService>& rawService,
    const MPDeviceTraits* traits)
{
    return serviceClassesCatalog()->servicesForRawService(rawService, traits);
}

std::string MPScanService::defaultInputSourceType() const
{
    // A missing list counts as an empty one and so ends at the platen.
    auto sources = inputSources().value_or(StringList {});
    bool platen = std::find(sources.begin(), sources.end(), kMPScanInputSourcePlaten) != sources.end();
    bool adf = std::find(sources.begin(), sources.end(), kMPScanInputSourceAdf) != sources.end();
    if (platen && adf)
        return kMPScanInputSourceAutomatic;
    if (adf)
        return kMPScanInputSourceAdf;
    return kMPScanInputSourcePlaten;
}

std::optional<std::string> MPScanService::serialNumber() const
{
    return rawService() ? rawService()->serialNumber() : std::nullopt;
}
