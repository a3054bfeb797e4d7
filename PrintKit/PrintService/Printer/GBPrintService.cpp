/*
 * Supplies the default behaviour of a print service and the process-wide catalogue that turns raw
 * services into print services. The text getters go through discoveryValue, which runs one
 * accessor on the discovery information and gives none when there is no raw service or no
 * information. Names fall back in steps: the product, then the printer description, then the
 * service name. The submit methods make no job here, which GBPrinter reports to its caller as an
 * error.
 */
#include "PrintKit/PrintService/Printer/GBPrintService.h"

#include "discovery/bonjour/NSDictionary+GBBonjourPrintingAttributes.h"
#include "platform/graphics/Image.h"

PLATFORM_DEFINE_CLASS(GBPrintService);

MPServiceCatalog* GBPrintService::serviceClassesCatalog()
{
    // Built on the first call, so service classes that register during static initialisation find
    // it ready whatever the order of the source files.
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

std::shared_ptr<GBPrintJob> GBPrintService::submitJobForPreviewJob(const std::shared_ptr<platform::Object>&, const std::shared_ptr<GBPrintInfo>&)
{
    return nullptr;
}

// Not virtual itself: a service changes image printing by overriding submitJobWithCGImage, which
// this call reaches.
std::shared_ptr<GBPrintJob> GBPrintService::submitJobWithImage(const std::shared_ptr<platform::Image>& image,
    const std::shared_ptr<GBPrintInfo>& info)
{
    return submitJobWithCGImage(image, info);
}

std::shared_ptr<GBPrintJob> GBPrintService::submitJobWithCGImage(const std::shared_ptr<platform::Image>&, const std::shared_ptr<GBPrintInfo>&)
{
    return nullptr;
}

std::shared_ptr<GBPrintJob> GBPrintService::submitJobWithPDFFile(const std::string&, const std::shared_ptr<GBPrintInfo>&)
{
    return nullptr;
}

std::shared_ptr<platform::Object> GBPrintService::previewJobWithMIMEType(const std::string&)
{
    return nullptr;
}

std::optional<std::string> GBPrintService::discoveryValue(std::optional<std::string> (*accessor)(const ::DiscoveryInfo&)) const
{
    if (!rawService())
        return std::nullopt;
    // Held in a local so that the reference passed to the accessor stays valid during the call.
    auto info = discoveryInfo();
    return info ? accessor(*info) : std::nullopt;
}

std::optional<std::string> GBPrintService::humanReadableName() const
{
    // Tests for presence only: a description that is present but empty is still returned.
    if (auto ty = discoveryValue(&NSDictionary_GBBonjourPrintingAttributes::printerMakeAndModelDescription))
        return ty;
    return rawService() ? name() : std::nullopt;
}

std::optional<std::string> GBPrintService::makeAndModelName() const
{
    // The ends are trimmed separately, one character each: "(Example Jet 5)" gives "Example Jet
    // 5", and "()" becomes empty and falls through to the human-readable name.
    if (auto product = PPDProduct()) {
        std::string text = *product;
        if (!text.empty() && text.front() == '(')
            text.erase(0, 1);
        // Emptiness is checked again because a lone "(" has just been erased, and back() on an
        // empty string is undefined.
        if (!text.empty() && text.back() == ')')
            text.pop_back();
        if (!text.empty())
            return text;
    }
    return humanReadableName();
}

std::optional<std::string> GBPrintService::note() const
{
    return discoveryValue(&NSDictionary_GBBonjourPrintingAttributes::printerLocationNote);
}

std::optional<platform::URL> GBPrintService::adminURL() const
{
    auto text = discoveryValue(&NSDictionary_GBBonjourPrintingAttributes::printerConfigurationURL);
    return text ? platform::URL::parse(*text) : std::nullopt;
}

std::optional<std::vector<std::string>> GBPrintService::supportedPDLMimeTypes() const
{
    // Repeats the guards of discoveryValue, whose accessors return one string and not a list.
    if (!rawService())
        return std::nullopt;
    auto info = discoveryInfo();
    return info ? NSDictionary_GBBonjourPrintingAttributes::printerPDLMIMETypes(*info) : std::nullopt;
}

std::optional<std::string> GBPrintService::PPDProduct() const
{
    return discoveryValue(&NSDictionary_GBBonjourPrintingAttributes::printerPPDProduct);
}

// 5 / 25.4 inch times 72 is about 14.17322835. The cast rounds this before it is widened again, so
// the result does not equal the same sum done purely in double.
platform::EdgeInsets GBPrintService::flexibleSizeMargins() const
{
    // Computed in double precision, kept as a 32-bit float like the design.
    double inset = static_cast<float>(72.0 * 5.0 / 25.4);
    return { inset, inset, inset, inset };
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
