#pragma once
// Prints a spooled PDF file on the printer of the print settings. Normally
// one job takes the whole file. On a flexible paper (a roll, or a size that
// follows the document) whose range holds pages of different sizes, every
// page becomes a job of its own (with all its copies) so each job can take
// its page's size; the single jobs' progress is turned into one progress
// over the document. The settings' page range selects the page being
// printed and is put back at the end. It also prints a cloud preview job
// (a document the cloud print service already holds) as one job.
// Lives on the main thread.

#include <memory>
#include <string>

#include "PrintKit/PrintService/Processor/MPJobProcessor.h"
#include "platform/graphics/PDFFile.h"

class MPPDFPrintJobProcessor : public MPJobProcessor {
    PLATFORM_CLASS(MPPDFPrintJobProcessor, MPJobProcessor)
public:
    MPPDFPrintJobProcessor() = default;

    void printPDFDocument(const std::shared_ptr<platform::PDFFile>& document, const std::string& filePath,
        const std::shared_ptr<GBPrintInfo>& info);
    // Prints the preview job as one job through the settings' printer
    // (GBPrinter::printPreviewJob): nothing is uploaded again.
    void printPreviewJob(const std::shared_ptr<platform::Object>& previewJob, const std::shared_ptr<GBPrintInfo>& info);
    // Whether the pages of the settings' range must go as separate jobs:
    // only on a flexible paper, and only when two neighbouring pages of the
    // range (within the document) have different media boxes.
    bool shouldCreateSeparateJobsWithPDFDocument(const platform::PDFFile& document) const;

    const std::string& documentPath() const { return m_documentPath; }
    unsigned currentNumberOfCopies() const { return m_currentNumberOfCopies; }
    // The settings' range as it was when separate printing began.
    GBRange pageRange() const { return m_pageRange; }

protected:
    void startPrinting() override;
    void startPrintingSeparateJobs();
    void printNextDocument() override;
    void increaseDocumentIndex() override;
    // More to print while the page after the current one, in the page
    // order, still lies inside the kept range.
    bool isNextDocumentAvailable() const override;
    void updateJobState(platform::Value& state) override;
    void cleanup() override;

private:
    bool printsForward() const;

    std::string m_documentPath;
    unsigned m_currentNumberOfCopies { 0 };
    GBRange m_pageRange;
};
