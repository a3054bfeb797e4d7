#pragma once
// Spool generators turn a document into a PDF file, its spool file. The
// abstract generator is also, as a class, the process-wide registry of
// generator classes per MIME type and the factory that picks one for a
// document: generator classes register a descriptor at load time, and the
// factory asks them in ascending priority until one accepts.
// Generators live on the main thread; every delegate event is sent there.
// The registry is filled at load time and read afterwards (guarded).

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/PDFFile.h"

class GBDocumentSpoolGenerator;

// A web view that already shows the document; the print framework only
// passes it on (the web-view generators know its type).
using GBContentWebView = std::shared_ptr<platform::Object>;

// Every operation optional; sent on the main thread.
class GBDocumentSpoolGeneratorDelegate {
public:
    virtual ~GBDocumentSpoolGeneratorDelegate() = default;
    virtual void spoolGenerationDidStart(GBDocumentSpoolGenerator& generator) { }
    virtual void spoolGeneratorWillBlockMainThread(GBDocumentSpoolGenerator& generator) { }
    virtual void spoolGeneratorDidUnblockMainThread(GBDocumentSpoolGenerator& generator) { }
    virtual void spoolGenerationStateDidChange(GBDocumentSpoolGenerator& generator) { }
    virtual void spoolGenerator(GBDocumentSpoolGenerator& generator, const std::shared_ptr<platform::PDFFile>& document,
        const std::optional<std::string>& spoolPath, const std::shared_ptr<GBPrintInfo>& printInfo,
        const std::optional<platform::Error>& error)
    {
    }
};

// How the registry reaches one generator class.
struct GBSpoolGeneratorClassDescriptor {
    const platform::ClassObject* generatorClass { nullptr };
    // The lower, the earlier the class is tried.
    std::uint64_t (*priorityForMIMEType)(std::string_view MIMEType) { nullptr };
    // A new generator of the class, or null when it refuses the document.
    std::shared_ptr<GBDocumentSpoolGenerator> (*spoolGeneratorForDocumentURL)(const std::optional<platform::URL>& documentURL,
        const std::string& MIMEType, const GBContentWebView& contentWebView) { nullptr };
};

class GBDocumentSpoolGenerator : public platform::Object {
    PLATFORM_CLASS(GBDocumentSpoolGenerator, platform::Object)
public:
    static constexpr std::uint64_t kLowestPriority = std::numeric_limits<std::uint64_t>::max();
    using Registry = std::map<std::string, std::vector<GBSpoolGeneratorClassDescriptor>, std::less<>>;

    // A copy of the registry: MIME type (exact, case-sensitive) to the
    // classes in the order they are tried.
    static Registry spoolGeneratorsRegistry();
    // The abstract class's answer: the lowest priority.
    static std::uint64_t priorityForMIMEType(std::string_view MIMEType) { return kLowestPriority; }
    // Ignored for an empty type or a descriptor without a class or hooks.
    // Otherwise inserted before the first entry of strictly larger
    // priority for the type (appended when there is none).
    static void registerSpoolGenerator(const GBSpoolGeneratorClassDescriptor& descriptor, std::string_view MIMEType);
    // The first generator a class registered for the type accepts; the type
    // comes from the URL's extension when none is given. Null when the
    // type is empty, unregistered, or every class refuses.
    static std::shared_ptr<GBDocumentSpoolGenerator> spoolGeneratorForDocumentURL(const std::optional<platform::URL>& documentURL,
        const std::optional<std::string>& MIMEType, const GBContentWebView& contentWebView);

    // Short localised progress text for the screen.
    virtual std::optional<std::string> state() const { return std::nullopt; }
    virtual std::optional<std::string> suggestedFileName() const { return std::nullopt; }
    virtual const std::optional<platform::URL>& documentURL() const = 0;
    virtual const std::string& MIMEType() const = 0;
    virtual GBContentWebView contentWebView() const = 0;
    virtual std::shared_ptr<GBPrintInfo> currentSpoolPrintInfo() const = 0;
    // Copies the settings.
    virtual void setCurrentSpoolPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) = 0;
    virtual bool isOrientationSelectionSupported() const { return false; }
    virtual bool isColorSelectionSupported() const { return false; }
    virtual bool isDefaultOrientationSupported() const { return false; }
    // 0 portrait, 1 landscape.
    virtual int defaultOrientation() const { return 0; }
    virtual bool isSpooling() const = 0;

    std::shared_ptr<GBDocumentSpoolGeneratorDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<GBDocumentSpoolGeneratorDelegate>& delegate) { m_delegate = delegate; }

    virtual void startSpoolGeneration(const std::shared_ptr<GBPrintInfo>& printInfo) { }
    virtual void cancelSpoolGeneration() { }
    virtual bool needsRespoolForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const { return true; }
    // Facts about the spooled document for these settings; null when none.
    // A printable cloud preview job (a platform::Object the printer's
    // print service prints without a new upload) is under
    // kPreviewJobKey.
    static constexpr const char* kPreviewJobKey = "DocumentSpoolGeneratorPreviewJob";
    virtual platform::Value spooledDocumentInfoForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const { return {}; }

private:
    std::weak_ptr<GBDocumentSpoolGeneratorDelegate> m_delegate;
};
