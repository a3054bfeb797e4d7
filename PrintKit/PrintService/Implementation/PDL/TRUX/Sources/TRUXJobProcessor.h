#pragma once
// Carries one raster job through the kit: owns the kit job, makes one
// rasterizer per page, sends the page's RGB rows band by band, makes the
// blank sides two-sided printing needs, and reports progress in pages and
// rows into the byte stream.
// Made on the main thread; every operation but cancel and the counters'
// reads runs on the job's rendering thread.

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "PrintKit/PrintService/Documents/GBDocument.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXJobProcessing.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXKit.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXRasterizer.h"

class TRUXJobProcessor : public TRUXJobProcessing {
public:
    // Rows between two progress reports.
    static constexpr std::uint32_t kProgressRowInterval = 60;

    // Null without a document (which must be a raster document) or settings.
    [[nodiscard]] static std::shared_ptr<TRUXJobProcessor> processorWithDocument(std::shared_ptr<GBDocument> document,
        std::shared_ptr<GBPrintInfo> printInfo);
    ~TRUXJobProcessor() override;
    TRUXJobProcessor(const TRUXJobProcessor&) = delete;
    TRUXJobProcessor& operator=(const TRUXJobProcessor&) = delete;

    const std::shared_ptr<GBPrintInfo>& printInfo() const override { return m_printInfo; }
    std::size_t pageCount() const override { return m_document->pageCount(); }
    bool beginWithContext(TRUXPrintContext* context) override;
    bool beginPage(std::size_t pageIndex, TRUXPrintContext* context) override;
    bool processPage(std::size_t pageIndex, TRUXPrintContext* context) override;
    bool finishPage(std::size_t pageIndex, TRUXPrintContext* context) override;
    bool printEmptyPageForContext(TRUXPrintContext* context) override;
    bool finishWithContext(TRUXPrintContext* context) override;
    void cancel() override { m_cancelled = true; }
    bool isCancelled() const override { return m_cancelled; }
    std::uint32_t printedPagesCount() const override { return m_printedPagesCount; }

    // The progress dictionary for rows processed on the current page; none
    // once cancelled.
    [[nodiscard]] std::optional<platform::Value> progressStateForPage(std::size_t pageIndex, std::uint32_t processedRows) const;
    void reportProgressForPage(std::size_t pageIndex, std::uint32_t processedRows, TRUXPrintContext* context);

    const std::shared_ptr<GBDocument>& document() const { return m_document; }
    TRUXRasterizer* rasterizer() const { return m_rasterizer.get(); }
    TRUXJobRef jobHandle() const { return m_jobHandle; }
    std::uint32_t finishedPagesCount() const { return m_finishedPagesCount; }

private:
    TRUXJobProcessor(std::shared_ptr<GBDocument> document, std::shared_ptr<GBPrintInfo> printInfo);
    platform::Size imageableArea(platform::Size outputDPI) const;
    // Sends one row of `pixels` RGB pixels, fitted to the kit's row width.
    int32_t sendRow(const std::uint8_t* rgb, std::size_t pixels);

    TRUXJobRef m_jobHandle { nullptr };
    std::shared_ptr<GBDocument> m_document;
    std::unique_ptr<TRUXRasterizer> m_rasterizer;
    std::shared_ptr<GBPrintInfo> m_printInfo;
    std::atomic<std::uint32_t> m_printedPagesCount { 0 };
    std::uint32_t m_finishedPagesCount { 0 };
    std::atomic<bool> m_cancelled { false };
    std::size_t m_kitRowPixels { 0 };
    std::vector<std::uint8_t> m_fittedRow;
};
