#pragma once
// The print service interface: a way of printing to one printer over one
// channel. It accepts a document (an image, a PDF file or a cloud preview
// job) with its print settings and returns a job, and answers what the
// printer can do (papers, presets, changeable settings, trays, constraints,
// margins). Its class is the family root of the print service catalogue:
// print service classes register a descriptor at load time and the
// catalogue makes one service per accepting class for a raw service.
//
// The operations a concrete service must supply answer the neutral value
// here (no job, no papers, no settings): GBPrintServiceBase supplies them.
// refreshPresetMarginWithTrayType is optional: only a service that answers
// implementsRefreshPresetMarginWithTrayType() may be sent it.
// Used on the main thread, like its printer.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Jobs/GBPrintJob.h"
#include "discovery/service/MPServiceBase.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Geometry.h"

namespace platform {
class Image;
}
class GBPrintInfo;               // print settings
class GBPaper;                   // a paper the service prints on
class GBPrintPreset;             // a preset of settings
class GBPrintSettingsConstrains; // the constraints between settings

class GBPrintService : public MPServiceBase {
    PLATFORM_CLASS(GBPrintService, MPServiceBase)
public:
    using PaperList = std::vector<std::shared_ptr<GBPaper>>;
    using PresetList = std::vector<std::shared_ptr<GBPrintPreset>>;

    static MPServiceCatalog* serviceClassesCatalog();
    static void registerServiceClass(const MPServiceClassDescriptor& descriptor);
    // Enters `Service` with its own acceptance test and maker (its static
    // isAcceptableForService and initWithRawService); true, so that a
    // service class registers itself at load time with
    // `const bool registered = GBPrintService::registerServiceClassOf<Service>();`.
    template <class Service>
    static bool registerServiceClassOf()
    {
        registerServiceClass({ &Service::staticClass(), &Service::isAcceptableForService,
            [](const std::shared_ptr<MPRawService>& raw) -> std::shared_ptr<MPServiceBase> {
                return Service::initWithRawService(raw);
            } });
        return true;
    }
    static void unregisterServiceClass(const platform::ClassObject* serviceClass);
    static std::vector<std::shared_ptr<MPServiceBase>> servicesForRawService(const std::shared_ptr<MPRawService>& rawService,
        const MPDeviceTraits* traits);

    // Submitting work; each gives the new job or null.
    virtual std::shared_ptr<GBPrintJob> submitJobForPreviewJob(const std::shared_ptr<platform::Object>& previewJob,
        const std::shared_ptr<GBPrintInfo>& info);
    // Submits the image's bitmap through submitJobWithCGImage. (The usage
    // events of the design are not sent: there is no analytics client
    // below the device model.)
    std::shared_ptr<GBPrintJob> submitJobWithImage(const std::shared_ptr<platform::Image>& image, const std::shared_ptr<GBPrintInfo>& info);
    virtual std::shared_ptr<GBPrintJob> submitJobWithCGImage(const std::shared_ptr<platform::Image>& image,
        const std::shared_ptr<GBPrintInfo>& info);
    // An empty path counts as none.
    virtual std::shared_ptr<GBPrintJob> submitJobWithPDFFile(const std::string& path, const std::shared_ptr<GBPrintInfo>& info);
    virtual std::shared_ptr<platform::Object> previewJobWithMIMEType(const std::string& mimeType);

    virtual bool isNumericProgressReportingSupported() const { return false; }
    virtual bool isPageSizeSelectionSupported() const { return false; }
    virtual bool canPrintProtectedDocuments() const { return true; }
    virtual bool canPrintDocuments() const { return true; }
    // The discovery value "ty", else the service name.
    std::optional<std::string> humanReadableName() const override;
    // "product" without one leading "(" and one trailing ")"; when that is
    // empty or absent, the human-readable name.
    std::optional<std::string> makeAndModelName() const override;
    // Whether the service can print now.
    virtual bool isAvailable() const { return true; }
    // The printer's location note ("note").
    virtual std::optional<std::string> note() const;
    virtual std::optional<platform::URL> adminURL() const;
    // "pdl" split at every ",".
    virtual std::optional<std::vector<std::string>> supportedPDLMimeTypes() const;
    virtual std::optional<std::string> PPDProduct() const;
    virtual std::optional<std::string> email() const { return std::nullopt; }
    // The cloud printer identifier; none for a local service.
    virtual std::optional<std::string> WendraerID() const { return std::nullopt; }
    virtual bool WendraCapable() const { return false; }

    // Capabilities; none when the service does not say.
    virtual std::optional<PresetList> supportedPresets() { return std::nullopt; }
    virtual std::optional<PaperList> availablePapers() { return std::nullopt; }
    virtual std::optional<std::vector<std::string>> namesOfChangeableSettings() const { return std::nullopt; }
    // A dictionary of setting name to value, or null.
    virtual platform::Value defaultSettings() const { return {}; }
    virtual bool isAutoTraySupported() const { return false; }
    virtual std::optional<std::vector<std::string>> supportedTrays() const { return std::nullopt; }
    virtual std::shared_ptr<GBPrintSettingsConstrains> printSettingsConstrainsForPrintInfo(const GBPrintInfo& info) { return nullptr; }
    virtual std::shared_ptr<GBPrintSettingsConstrains> printModesConstrainsForPrintInfo(const GBPrintInfo& info) { return nullptr; }
    // 5 mm on every side, in points, as 32-bit floats (14.173228).
    virtual platform::EdgeInsets flexibleSizeMargins() const;

    // Optional: recomputes the preset margins for a tray type. Callers ask
    // implementsRefreshPresetMarginWithTrayType() first; a service that
    // lacks the operation is never sent it.
    virtual bool implementsRefreshPresetMarginWithTrayType() const { return false; }
    virtual void refreshPresetMarginWithTrayType(unsigned trayType) { }

    // Whether a job runs on this service now.
    virtual bool isPrinting() const { return false; }
    // Lets the service's running job handle the loss of the service.
    virtual void printServiceBecameUnavailable() { }

    // A service built on a raw service carries the raw service's serial number.
    std::optional<std::string> serialNumber() const override;
    void resolve() override;

private:
    std::optional<std::string> discoveryValue(std::optional<std::string> (*accessor)(const ::DiscoveryInfo&)) const;
};
