#pragma once
// Prints a web page by way of the cloud print service: archives the page
// of a web view as a MAFF file (GBHTMLDocumentProcessor) and hands the
// archive to the generator the registry offers for "application/maff",
// which has it rendered remotely. Registered for "text/html" with
// priority 1, behind the web-view generator. It accepts a page only when
// the user is signed in and the cloud print host is reachable. The archive
// is made once per generator and removed when the generator goes away.
//
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "PrintKit/PrintService/Spool/GBDocumentSpoolGeneratorBase.h"
#include "PrintKit/PrintService/WebArchive/GBHTMLDocumentProcessor.h"

class GBHTMLSpoolGenerator : public GBDocumentSpoolGeneratorBase,
                             public GBDocumentProcessorDelegate,
                             public GBDocumentSpoolGeneratorDelegate {
    PLATFORM_CLASS(GBHTMLSpoolGenerator, GBDocumentSpoolGeneratorBase)
public:
    GBHTMLSpoolGenerator() = default;
    ~GBHTMLSpoolGenerator() override;

    static const GBSpoolGeneratorClassDescriptor& descriptor();
    static std::uint64_t priorityForMIMEType(std::string_view MIMEType);
    // Nothing without a web view (a platform::WebView), when nobody is
    // signed in, or when the cloud print host is not reachable.
    [[nodiscard]] static std::shared_ptr<GBHTMLSpoolGenerator> initWithDocumentURL(const std::optional<platform::URL>& documentURL,
        const std::string& MIMEType, const GBContentWebView& contentWebView);

    const std::optional<platform::URL>& documentURL() const override { return m_webArchiveURL; }
    const std::string& MIMEType() const override { return m_processedDocumentMIMEType; }
    std::optional<std::string> suggestedFileName() const override { return m_title; }
    std::optional<std::string> state() const override;
    bool isOrientationSelectionSupported() const override;
    platform::Value spooledDocumentInfoForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const override;
    bool needsRespoolForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const override;
    void cancelSpoolGeneration() override;
    void cleanupResources();

    [[nodiscard]] bool isDocumentProcessPending() const { return m_documentProcessPending; }
    const std::shared_ptr<GBDocumentProcessor>& documentProcessor() const { return m_documentProcessor; }
    const std::shared_ptr<GBDocumentSpoolGenerator>& spoolGenerator() const { return m_spoolGenerator; }

    // GBDocumentProcessorDelegate
    void documentProcessorStateDidChange(GBDocumentProcessor&) override;
    void documentProcessorDidFinishProcessing(GBDocumentProcessor&, const std::optional<platform::Error>&) override;
    // GBDocumentSpoolGeneratorDelegate (the inner generator)
    void spoolGenerationStateDidChange(GBDocumentSpoolGenerator&) override;
    void spoolGenerator(GBDocumentSpoolGenerator& generator, const std::shared_ptr<platform::PDFFile>& document,
        const std::optional<std::string>& spoolPath, const std::shared_ptr<GBPrintInfo>& printInfo,
        const std::optional<platform::Error>& error) override;

protected:
    void prepeareSpoolGeneration() override;
    void performSpoolingForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) override;

private:
    void startDocumentRendering();
    void tellStateChanged();

    std::shared_ptr<GBDocumentProcessor> m_documentProcessor;
    bool m_documentProcessPending { false };
    std::optional<std::string> m_title;
    std::optional<platform::URL> m_webArchiveURL;
    std::optional<std::string> m_webArchiveMIMEType;
    std::string m_processedDocumentMIMEType;
    std::shared_ptr<GBDocumentSpoolGenerator> m_spoolGenerator;
};
