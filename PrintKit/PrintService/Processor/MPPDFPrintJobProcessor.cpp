/*
 * Turns one print request into either a single job or a run of one-page jobs. Both entry points
 * store the settings first, since the later steps read them back through printInfo(). While pages
 * go out separately, the settings' own page range says which page is current, and m_pageRange
 * keeps the range that was asked for; moving on, testing for the end and restoring all work from
 * these two. The copy count and the base class's printed count feed the combined progress.
 */
#include "PrintKit/PrintService/Processor/MPPDFPrintJobProcessor.h"

#include <cfenv>
#include <cmath>
#include <string_view>

#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(MPPDFPrintJobProcessor);

void MPPDFPrintJobProcessor::printPDFDocument(const std::shared_ptr<platform::PDFFile>& document, const std::string& filePath,
    const std::shared_ptr<GBPrintInfo>& info)
{
    m_threadAffinity.check();
    setPrintInfo(info);
    m_documentPath = filePath;
    // Needs setPrintInfo to have run, because the decision takes paper and range from the stored
    // settings. A null document or null settings gives a single job.
    setMultiJob(document && info && shouldCreateSeparateJobsWithPDFDocument(*document));
    startPrinting();
}

void MPPDFPrintJobProcessor::printPreviewJob(const std::shared_ptr<platform::Object>& previewJob,
    const std::shared_ptr<GBPrintInfo>& info)
{
    m_threadAffinity.check();
    setMultiJob(false);
    setPrintInfo(info);
    m_documentPath.clear();
    // Names the base version on purpose: this class's own startPrinting would go on to submit
    // m_documentPath, which has just been cleared.
    MPJobProcessor::startPrinting();
    submitJob([&previewJob, &info](GBPrinter& printer) { return printer.printPreviewJob(previewJob, info); });
}

bool MPPDFPrintJobProcessor::shouldCreateSeparateJobsWithPDFDocument(const platform::PDFFile& document) const
{
    auto info = printInfo();
    auto paper = info ? info->paper() : nullptr;
    if (!paper || !paper->isFlexible())
        return false;
    GBRange range = info->pageRange();
    // Pairs (i, i + 1) of one-based page numbers from L + 1 while i + 1 is
    // still inside the range and the document; an empty range has no pair.
    std::size_t pages = static_cast<std::size_t>(document.pageCount());
    if (range.length < 2 || range.location >= pages)
        return false;
    // Clipped to the document, so a range {3, 5} over four pages gives last = 4 and the loop below
    // never runs.
    std::size_t last = std::min(range.location + range.length, pages); // one-based number of the range's last page
    std::shared_ptr<platform::PDFPage> previous = document.page(static_cast<int>(range.location));
    for (std::size_t number = range.location + 1; number < last; ++number) {
        auto next = document.page(static_cast<int>(number));
        // A page that can't be loaded ends the comparison in favour of one job.
        if (!previous || !next)
            return false;
        if (previous->mediaBox() != next->mediaBox())
            return true;
        previous = std::move(next);
    }
    return false;
}

void MPPDFPrintJobProcessor::startPrinting()
{
    MPJobProcessor::startPrinting();
    if (isMultiJobs())
        startPrintingSeparateJobs();
    else
        submitPDFFile(m_documentPath);
}

bool MPPDFPrintJobProcessor::printsForward() const
{
    // Only the value 1 counts as forward; other values, such as 0 and 2, print from the last page
    // to the first.
    return printInfo()->pageOrder() == 1;
}

void MPPDFPrintJobProcessor::startPrintingSeparateJobs()
{
    // Must be kept before the settings are narrowed to one page below. For {0, 3} the reverse
    // order starts at 0 + 3 - 1 = 2.
    m_pageRange = printInfo()->pageRange();
    std::size_t first = printsForward() ? m_pageRange.location : m_pageRange.location + m_pageRange.length - 1;
    printInfo()->setPageRange({ first, 1 });
    printNextDocument();
}

void MPPDFPrintJobProcessor::printNextDocument()
{
    // Reported counts start afresh with every job, so the value left by the previous page must not
    // be compared with them.
    m_currentNumberOfCopies = 0;
    submitPDFFile(m_documentPath);
}

bool MPPDFPrintJobProcessor::isNextDocumentAvailable() const
{
    if (!MPJobProcessor::isNextDocumentAvailable())
        return false;
    // Decided on the page, not on the printed count alone: a job that
    // reports more copies than it has would otherwise carry the sequence
    // past the range's end, and below page 0 the index would wrap.
    std::size_t current = printInfo()->pageRange().location;
    // With {1, 3} kept, page 2 still has a successor (3 < 4) and page 3 has none (4 < 4 fails).
    if (printsForward())
        return current + 1 < m_pageRange.location + m_pageRange.length;
    return current > m_pageRange.location;
}

void MPPDFPrintJobProcessor::increaseDocumentIndex()
{
    std::size_t current = printInfo()->pageRange().location;
    // Call only after isNextDocumentAvailable has said yes; this step has no bounds check of its
    // own.
    printInfo()->setPageRange({ printsForward() ? current + 1 : current - 1, 1 });
}

void MPPDFPrintJobProcessor::updateJobState(platform::Value& state)
{
    unsigned printed = static_cast<unsigned>(state["printedPagesCount"].integerValue());
    // A repeated count adds nothing, so several reports about the same copy count once.
    if (printed != m_currentNumberOfCopies) {
        m_currentNumberOfCopies = printed;
        setPrintedJobCount(printedJobCount() + 1);
    }
    float pages = static_cast<float>(m_pageRange.length ? m_pageRange.length : 1);
    unsigned copies = printInfo()->numberOfCopies();
    // Integer division leaves whole pages only: three printed with two copies each gives one page
    // done.
    std::size_t done = printedJobCount() / copies;
    float level = static_cast<float>(state["progressLevel"].integerValue());
    float overall = ((level / 100.0f) / pages + static_cast<float>(done) / pages) * 100.0f;
    // Nearest integer, a half to the even neighbour.
    state["progressLevel"] = static_cast<std::int64_t>(std::nearbyint(overall));
    state["progressMessage"] = NSString_MPExtension::stringWithPositionalArguments(platform::localized("cPrintingPage%1$dOf%2$DEllipsis"),
        { std::to_string(printedJobCount() + 1), std::to_string(m_pageRange.length * copies) });
}

void MPPDFPrintJobProcessor::cleanup()
{
    MPJobProcessor::cleanup();
    // Only separate printing fills m_pageRange, so restoring it after a single job would overwrite
    // a range that was never changed.
    if (isMultiJobs() && printInfo())
        printInfo()->setPageRange(m_pageRange);
}
