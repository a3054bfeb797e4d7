#pragma once
// The spool generator for PDF files: a PDF is its own spool file, so a
// pass only re-opens the file and reports it 0.1 s later on the main run
// loop (time for the screen to show its progress state). Registered for
// "application/pdf" at load time.
// Lives on the main thread.

#include "PrintKit/PrintService/Spool/GBDocumentSpoolGeneratorBase.h"

class MPPDFDocumentSpoolGenerator : public GBDocumentSpoolGeneratorBase {
    PLATFORM_CLASS(MPPDFDocumentSpoolGenerator, GBDocumentSpoolGeneratorBase)
public:
    MPPDFDocumentSpoolGenerator() = default;
    ~MPPDFDocumentSpoolGenerator() override;

    static const GBSpoolGeneratorClassDescriptor& descriptor();
    // 0 for "application/pdf", the lowest priority for anything else.
    static std::uint64_t priorityForMIMEType(std::string_view MIMEType);
    // Null without a URL or MIME type.
    static std::shared_ptr<MPPDFDocumentSpoolGenerator> initWithDocumentURL(const std::optional<platform::URL>& documentURL,
        const std::string& MIMEType, const GBContentWebView& contentWebView);

    std::optional<std::string> state() const override;
    void cancelSpoolGeneration() override;
    // The base's rule; then YES for a change to another paper that is not
    // flexible; then, when the orientation can be chosen, a change of it.
    bool needsRespoolForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const override;

protected:
    void performSpoolingForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) override;

private:
    void completeSpooling();
    bool m_completionScheduled { false };
};
