#pragma once
// The spool generator for documents the phone cannot lay out itself
// (word-processing, spreadsheet and presentation files, web archives): the
// cloud print service converts them into PDF. On a cloud printer it asks
// the printer's service for a cloud print preview, whose uploaded job can
// then print with no new upload; on any other printer a render preview
// makes the PDF, printed like any spooled document. The PDFs are kept, one
// per paper and orientation, for the generator's life (deleted with it).
// Only PDFs that open are kept.
//
// Registered for its MIME types at load. Lives on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPFileCache.h"
#include "PrintKit/PrintService/Spool/GBDocumentSpoolGeneratorBase.h"
#include "cloudprint/jobs/MPPreviewJob.h"

class GBCloudPrintDocumentSpoolGenerator : public GBDocumentSpoolGeneratorBase,
                                           public MPPreviewJobDelegate,
                                           public MPPreviewJobDatasource {
    PLATFORM_CLASS(GBCloudPrintDocumentSpoolGenerator, GBDocumentSpoolGeneratorBase)
public:
    [[nodiscard]] static const GBSpoolGeneratorClassDescriptor& descriptor();
    [[nodiscard]] static std::uint64_t priorityForMIMEType(std::string_view MIMEType);
    // The thirteen types, in the registry's order.
    [[nodiscard]] static const std::vector<std::string>& supportedMIMETypes();
    // None without a document URL, signed out, with the cloud print server
    // unreachable, or on a large-format current printer.
    [[nodiscard]] static std::shared_ptr<GBCloudPrintDocumentSpoolGenerator> initWithDocumentURL(
        const std::optional<platform::URL>& documentURL, const std::string& MIMEType, const GBContentWebView& contentWebView);
    // The same without the account and network checks (tests).
    [[nodiscard]] static std::shared_ptr<GBCloudPrintDocumentSpoolGenerator> generatorWithDocumentURL(
        const std::optional<platform::URL>& documentURL, const std::string& MIMEType);

    GBCloudPrintDocumentSpoolGenerator() = default;
    ~GBCloudPrintDocumentSpoolGenerator() override;

    std::optional<std::string> state() const override { return m_state; }
    bool isOrientationSelectionSupported() const override;
    bool isDefaultOrientationSupported() const override;
    int defaultOrientation() const override;
    bool needsRespoolForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const override;
    // The printable cloud print preview under kPreviewJobKey, when it is
    // for the printer's current service.
    platform::Value spooledDocumentInfoForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) const override;
    void cancelSpoolGeneration() override;

    [[nodiscard]] const std::shared_ptr<MPPreviewJob>& previewJob() const { return m_previewJob; }
    // "<paper name> <orientation>"; none for a paper without name.
    [[nodiscard]] static std::optional<std::string> cacheKeyForPrintInfo(const GBPrintInfo& printInfo);
    // Applied to the preview jobs made from now on (tests).
    std::function<void(MPPreviewJob&)> configurePreviewJob;

    // MPPreviewJobDelegate
    void previewJobStateChanged(MPPreviewJob& job) override;
    void previewJobDidComplete(MPPreviewJob& job) override;
    void previewJobFailedWithError(MPPreviewJob& job, const platform::Error& error) override;
    // MPPreviewJobDatasource: the bytes of the document file.
    std::optional<platform::Data> previewJobRequiresData(MPPreviewJob&) override;

protected:
    void performSpoolingForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) override;

private:
    void completeSpooling();
    void changeState(std::optional<std::string> state);
    void detachFromPreviewJob();
    void withdrawCompletion();
    [[nodiscard]] int documentType() const;

    std::shared_ptr<MPPreviewJob> m_previewJob;
    std::optional<std::string> m_outputFilePath;
    std::optional<std::string> m_state;
    std::unique_ptr<MPFileCache> m_spooledDocumentsCache;
    bool m_completionScheduled { false };
};
