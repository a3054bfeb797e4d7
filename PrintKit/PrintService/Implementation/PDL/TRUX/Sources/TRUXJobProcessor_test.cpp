// The job processor on a real kit context: progress in pages and rows,
// the back side's turn, blank sides, cancelling and the kit job's life.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXJobProcessor.h"

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintContext.h"
#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"
#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "platform/foundation/Bundle.h"

namespace trux_job_processor_test {

// Blank pages of a 1 × 1.5 inch paper without margins.
class SmallDocument : public GBDocument, public GBContentRendering, public TRUXDocument, public TRUXRasterBanding {
public:
    // The page count given here is what the processor checks page indexes against. It is also set
    // in the print settings by makeJob, where the progress total comes from.
    SmallDocument(std::shared_ptr<GBPrintInfo> info, std::size_t pages) : GBDocument(std::move(info)), m_pages(pages) { }
    std::size_t pageCount() const override { return m_pages; }
    GBContentRendering* contentRenderer() override { return this; }
    // Draws nothing, since the tests look at counts, turns and results and not at what is on the
    // page.
    void renderPage(std::size_t, platform::GraphicsContext&) override { }
    TRUXRasterBanding* rasterBander() override { return this; }
    TRUXImageEnhancer* rasterProcessor() override { return nullptr; }
    unsigned bandHeight() const override { return kBandHeight; }

private:
    std::size_t m_pages;
};

// May answer null, which is why the tests assert the context before using it.
std::shared_ptr<TRUXPrintContext> contextFor(const char* model)
{
    GBModelInfoImpl info(platform::Value::dictionary({ { "MakeAndModelName", model } }));
    auto context = TRUXPrintContext::printContextForModelInfo(&info, std::nullopt);
    if (context)
        (void)truxContextSelectPrintMode(context->truxPrintContext(), 0, 0, 2, 0);
    return context;
}

struct Job {
    std::shared_ptr<GBPrintInfo> info;
    std::shared_ptr<SmallDocument> document;
    std::shared_ptr<TRUXJobProcessor> processor;
};

// The paper is 72 x 108 points, which at 72 points to the inch is the 1 x 1.5 inch of the document
// above. Document and processor share one settings object, so pages and copies set here reach the
// progress count.
Job makeJob(std::size_t pages, unsigned long copies)
{
    Job job;
    job.info = std::make_shared<GBPrintInfo>();
    job.info->setPaper(GBPaper::paperNamed("example-small", { 72, 108 }, {}));
    job.info->setDocumentPageCount(pages);
    job.info->setNumberOfCopies(copies);
    job.document = std::make_shared<SmallDocument>(job.info, pages);
    job.processor = TRUXJobProcessor::processorWithDocument(job.document, job.info);
    return job;
}

TEST(TRUXJobProcessor, MadeOnlyForARasterDocumentWithSettings)
{
    auto info = std::make_shared<GBPrintInfo>();
    EXPECT_FALSE(TRUXJobProcessor::processorWithDocument(nullptr, info));
    EXPECT_FALSE(TRUXJobProcessor::processorWithDocument(std::make_shared<SmallDocument>(info, 1), nullptr));
    // A plain GBDocument has settings but is not a TRUXDocument, so the cast in the factory fails.
    EXPECT_FALSE(TRUXJobProcessor::processorWithDocument(std::make_shared<GBDocument>(info), info));
}

TEST(TRUXJobProcessor, ProgressCountsPagesAndRowsOfTheWholeJob)
{
    auto context = contextFor("Photoline Alder A310");
    ASSERT_TRUE(context);
    Job job = makeJob(4, 1);
    ASSERT_TRUE(job.processor);
    ASSERT_TRUE(job.processor->beginWithContext(context.get()));
    ASSERT_TRUE(job.processor->beginPage(0, context.get()));
    const auto height = std::uint32_t(job.processor->rasterizer()->imageableArea().height);
    // Half the height is used below as a row count, which would be zero or the whole page if the
    // height were smaller.
    ASSERT_GT(height, 2u);
    // No page printed and no row sent gives level 0.
    EXPECT_EQ((*job.processor->progressStateForPage(0, 0))["progressLevel"].integerValue(), 0);
    // processPage adds the printed page, and finishPage then closes it in the kit and drops the
    // rasterizer. The next beginPage makes a new one.
    ASSERT_TRUE(job.processor->processPage(0, context.get()));
    ASSERT_TRUE(job.processor->finishPage(0, context.get()));
    EXPECT_EQ(job.processor->printedPagesCount(), 1u);

    ASSERT_TRUE(job.processor->beginPage(1, context.get()));
    // Half of the second of four pages: 100 × (1/4 + 0.5/4) = 37.5.
    auto half = job.processor->progressStateForPage(1, height / 2);
    ASSERT_TRUE(half);
    // The level is cut, not rounded, so 37.5 becomes 37.
    EXPECT_EQ((*half)["progressLevel"].integerValue(), 37);
    EXPECT_EQ((*half)["printedPagesCount"].integerValue(), 1);
    // The page named is the one being printed: one page is done, so this is the second.
    EXPECT_EQ((*half)["progressMessage"].stringValue(), "Printing page 2 of 4…");
    // Rows past the page's height count as the height.
    EXPECT_EQ((*job.processor->progressStateForPage(1, height * 5))["progressLevel"].integerValue(), 50);

    // Cancelled in the middle of the second page, with its rasterizer still there, so only the
    // flag can be what stops the reports.
    job.processor->cancel();
    EXPECT_FALSE(job.processor->progressStateForPage(1, 1)) << "nothing is reported once cancelled";
    // A cancelled job can still be finished, which is where its kit job is destroyed.
    EXPECT_TRUE(job.processor->finishWithContext(context.get()));
}

TEST(TRUXJobProcessor, OnePageOneCopySaysPrintingWithoutPageNumbers)
{
    // One context serves all the cases, and each ends its own kit job with finishWithContext
    // before the next begins.
    auto context = contextFor("Photoline Alder A310");
    ASSERT_TRUE(context);
    struct Case {
        std::size_t pages;
        unsigned long copies;
        const char* message;
    };
    // The plain text has no page numbers (and no translation of its own yet).
    const std::string plain = platform::localized("cPrintingEllipsis");
    // Pages times copies decides the wording: 1 x 1 is below two and gets the plain text, while
    // one page in three copies counts as three.
    const Case cases[] = { { 1, 1, plain.c_str() }, { 1, 3, "Printing page 1 of 3…" }, { 2, 1, "Printing page 1 of 2…" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Job job = makeJob(c.pages, c.copies);
        ASSERT_TRUE(job.processor->beginWithContext(context.get()));
        ASSERT_TRUE(job.processor->beginPage(0, context.get()));
        EXPECT_EQ((*job.processor->progressStateForPage(0, 1))["progressMessage"].stringValue(), c.message);
        EXPECT_TRUE(job.processor->finishWithContext(context.get()));
    }
}

TEST(TRUXJobProcessor, TheBackSideOfALongEdgeJobIsTurnedWhenThePrinterDoesNotTurnIt)
{
    struct Case {
        const char* model;
        int32_t duplex;
        bool blankFirst;
        bool turned;
    };
    // The first case meets all the conditions for the turn, and each of the others misses one: a
    // front side, a duplex mode other than long edge, and a printer that does the turning.
    const Case cases[] = {
        { "Inkdesk Oak 2510", 2, true, true },
        { "Inkdesk Oak 2510", 2, false, false },
        { "Inkdesk Oak 2510", 1, true, false },
        { "Rowlite Pro Color T71", 2, true, false }, // this laser printer turns back sides itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " duplex " + std::to_string(c.duplex) + (c.blankFirst ? " back side" : " front side"));
        auto context = contextFor(c.model);
        ASSERT_TRUE(context);
        (void)truxContextSetDuplex(context->truxPrintContext(), c.duplex);
        // The setter's result is ignored above, so the mode is read back. If the model had not
        // taken it, the case would prove nothing about the turn.
        ASSERT_EQ(truxContextGetDuplex(context->truxPrintContext()), c.duplex);
        Job job = makeJob(1, 1);
        ASSERT_TRUE(job.processor->beginWithContext(context.get()));
        // A blank side makes the count of finished sides 1, so page 0 becomes a back side although
        // it is the first page with content.
        if (c.blankFirst) {
            EXPECT_TRUE(job.processor->printEmptyPageForContext(context.get()));
        }
        EXPECT_EQ(job.processor->finishedPagesCount(), c.blankFirst ? 1u : 0u);
        EXPECT_EQ(job.processor->printedPagesCount(), 0u) << "blank sides are not printed pages";
        ASSERT_TRUE(job.processor->beginPage(0, context.get()));
        const auto& transform = job.processor->rasterizer()->extraContentTransform();
        // Only the identity or a half turn is possible here, so any other transform means the page
        // is turned.
        EXPECT_EQ(!transform.isIdentity(), c.turned);
        if (c.turned) {
            const platform::Size area = job.processor->rasterizer()->imageableArea();
            // (1, 2) must land at (width - 1, height - 2). A rotation without the shift would give
            // (-1, -2), outside the area.
            const platform::Point p = transform.apply(platform::Point { 1, 2 });
            EXPECT_NEAR(p.x, area.width - 1, 1e-6);
            EXPECT_NEAR(p.y, area.height - 2, 1e-6);
        }
        EXPECT_TRUE(job.processor->finishWithContext(context.get()));
    }
}

TEST(TRUXJobProcessor, ACancelledPageIsNotCountedAndStopsQuietly)
{
    auto context = contextFor("Photoline Alder A310");
    ASSERT_TRUE(context);
    // This job is never finished by a call. The processor's destructor destroys the kit job, and
    // it runs before the context goes because the context was declared first.
    Job job = makeJob(2, 1);
    ASSERT_TRUE(job.processor->beginWithContext(context.get()));
    ASSERT_TRUE(job.processor->beginPage(0, context.get()));
    job.processor->cancel();
    // The band loop never starts, so the result keeps its initial zero, which means success.
    EXPECT_TRUE(job.processor->processPage(0, context.get())) << "no row was refused";
    EXPECT_EQ(job.processor->printedPagesCount(), 0u);
    // Page 1 exists, so only the cancel flag can refuse it. Page 7 is beyond the document's two
    // pages as well.
    EXPECT_FALSE(job.processor->beginPage(1, context.get()));
    EXPECT_FALSE(job.processor->beginPage(7, context.get()));
}

TEST(TRUXJobProcessor, TheKitJobLivesFromBeginToFinish)
{
    auto context = contextFor("Photoline Alder A310");
    ASSERT_TRUE(context);
    Job job = makeJob(1, 1);
    // The context is valid and the index in range, so the missing kit job alone causes the
    // refusal.
    EXPECT_FALSE(job.processor->beginPage(0, context.get())) << "no kit job yet";
    EXPECT_FALSE(job.processor->printEmptyPageForContext(context.get()));
    EXPECT_TRUE(job.processor->finishWithContext(context.get())) << "nothing to finish is fine";
    EXPECT_FALSE(job.processor->beginWithContext(nullptr));
    ASSERT_TRUE(job.processor->beginWithContext(context.get()));
    EXPECT_TRUE(job.processor->jobHandle());
    // The context is checked before the handle, so this call leaves the kit job alive for the
    // proper finish below.
    EXPECT_FALSE(job.processor->finishWithContext(nullptr)) << "a nil context answers NO even with a kit job";
    EXPECT_TRUE(job.processor->jobHandle());
    EXPECT_TRUE(job.processor->finishWithContext(context.get()));
    // The handle is cleared with the kit job, which keeps the destructor from destroying it a
    // second time.
    EXPECT_FALSE(job.processor->jobHandle());
}

} // namespace trux_job_processor_test
