// The PDF processor: one job or one job per page, a cloud preview job as
// one job, page order, progress over all jobs, the page range put back,
// and the two mended faults (a
// submission without a job, and a sequence that ran past its range).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintKit/PrintService/Documents/DocumentTestSettings.h"
#include "PrintKit/PrintService/Processor/MPPDFPrintJobProcessor.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/testing/PDFTestFiles.h"

namespace mp_pdf_print_job_processor_test {

using printservice_testing::ManualPrintJob;

// Plays both delegate roles, so one object sees starts, progress and completion. States are kept
// in order of arrival, which lets a test match the i-th report with the i-th state.
struct Recorder : MPJobProcessorDelegate, MPJobProcessorProgressStateDelegate {
    std::vector<platform::Value> states;
    int starts { 0 };
    int completions { 0 };
    void jobProcessorDidStartPrinting(MPJobProcessor&) override { ++starts; }
    void jobProcessorStateDidChange(MPJobProcessor&, const platform::Value& state) override { states.push_back(state); }
    void jobProcessorDidComplete(MPJobProcessor&) override { ++completions; }
};

// Joins the processor and a printer to a service whose jobs move only when a test reports,
// finishes or cancels them. Member order matters: initialisers run in declaration order, so folder
// must precede path and service must precede printer.
struct ProcessorKit {
    platform::testing::TemporaryFolder folder;
    std::string path = folder.file("document.pdf");
    std::shared_ptr<printservice_testing::ManualPrintService> service = printservice_testing::ManualPrintService::make();
    std::shared_ptr<GBPrinter> printer = GBPrinter::initWithPrintService(service);
    std::shared_ptr<GBPrintInfo> info;
    std::shared_ptr<MPPDFPrintJobProcessor> processor = std::make_shared<MPPDFPrintJobProcessor>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::vector<std::shared_ptr<ManualPrintJob>> jobs;
    std::vector<GBRange> submittedRanges;
    // Read at each submission, so a test can set it after the kit is built but before start().
    bool giveNoJob { false };

    // Pages of the given widths (height 792).
    explicit ProcessorKit(const std::vector<double>& widths, const std::string& paper = "Auto")
    {
        std::vector<platform::testing::PDFTestPage> pages(widths.size());
        // The third number of a PDF box is its right edge, so changing it alone changes the width
        // and leaves the height.
        for (size_t i = 0; i < widths.size(); ++i)
            pages[i].mediaBox[2] = widths[i];
        // EXPECT rather than ASSERT, because googletest's fatal assertions return from the
        // function and can't be used in a constructor.
        EXPECT_TRUE(platform::testing::writePDFTestFile(path, pages));
        info = document_test_settings::settingsWithPaper(paper);
        info->setPageRange({ 0, widths.size() });
        processor->setPrinter(printer);
        processor->setDelegate(recorder);
        processor->setProgressDelegate(recorder);
        // The printer's own submission: its current service makes the job
        // (started at once when the service is idle) and the printer
        // forwards the job's events.
        service->makeJob = [this](const std::string& file) {
            EXPECT_EQ(file, path);
            // Recorded at the moment of submission, since the processor rewrites this same range
            // for each separate page and restores it at the end.
            submittedRanges.push_back(info->pageRange());
            if (giveNoJob)
                return std::shared_ptr<GBPrintJob>();
            auto job = std::make_shared<ManualPrintJob>(file);
            jobs.push_back(job);
            return std::static_pointer_cast<GBPrintJob>(job);
        };
    }

    void start() { processor->printPDFDocument(platform::PDFFile::open(path), path, info); }
    // Waits for the n-th job (the next page comes 0.1 s after a completion).
    std::shared_ptr<ManualPrintJob> job(size_t n)
    {
        // n counts from one. The run loop has to turn while waiting, because the next submission
        // is scheduled on it and not made inside finish().
        EXPECT_TRUE(platform::testing::spinUntil([&] { return jobs.size() >= n; })) << "job " << n << " never came";
        // Null after a timeout lets the caller stop with an assertion instead of indexing past the
        // end of jobs.
        return jobs.size() >= n ? jobs[n - 1] : nullptr;
    }
    // Runs a single-page job: start, one report per copy, completion.
    void runJob(const std::shared_ptr<ManualPrintJob>& job, unsigned copies)
    {
        EXPECT_TRUE(job->isStarted());
        // Counts start at 0, so two copies are reported as 0 and 1, and the completion stands for
        // the last copy.
        for (unsigned copy = 0; copy < copies; ++copy)
            job->report(platform::Value::dictionary({ { "printedPagesCount", int(copy) }, { "progressLevel", 0 } }));
        job->finish(true);
    }
    std::vector<std::size_t> submittedLocations() const
    {
        std::vector<std::size_t> locations;
        for (const auto& range : submittedRanges)
            locations.push_back(range.location);
        return locations;
    }
    // Fills in the localized text by plain replacement, so the expected message does not depend on
    // the formatter that the processor uses.
    std::string message(int page, int of) const
    {
        std::string text = platform::localized("cPrintingPage%1$dOf%2$DEllipsis");
        // A placeholder that the text lacks is skipped without an error.
        auto put = [&text](const std::string& placeholder, int value) {
            if (auto at = text.find(placeholder); at != std::string::npos)
                text.replace(at, placeholder.size(), std::to_string(value));
        };
        put("%1$d", page);
        // Both spellings of the second placeholder are tried, so the text may use either one.
        put("%2$D", of);
        put("%2$d", of);
        return text;
    }
};

// No neighbouring pages differ here, so even a flexible paper gets the whole range {0, 3} in one
// submission.
TEST(MPPDFPrintJobProcessor, PagesOfOneSizeOnAFlexiblePaperGoAsOneJob)
{
    ProcessorKit kit({ 612, 612, 612 });
    kit.start();
    EXPECT_FALSE(kit.processor->isMultiJobs());
    ASSERT_EQ(kit.jobs.size(), 1u);
    EXPECT_EQ(kit.submittedRanges[0], (GBRange { 0, 3 }));
    kit.runJob(kit.jobs[0], 1);
    EXPECT_EQ(kit.recorder->completions, 1);
    EXPECT_TRUE(kit.processor->isCompletedSuccessfully());
    // Holds without any restoring, as a single job never narrows the range.
    EXPECT_EQ(kit.info->pageRange(), (GBRange { 0, 3 }));
}

// A preview job (a document the service already holds) prints as one job
// of the printer's service: no file is submitted, even on a flexible
// paper with pages of different sizes, and the range stays.
TEST(MPPDFPrintJobProcessor, APreviewJobPrintsAsOneJobOfTheService)
{
    ProcessorKit kit({ 612, 800, 612 });
    std::vector<std::string> made;
    // Replaces the kit's factory, which expects the document's path and would fail on the string
    // passed for a preview.
    kit.service->makeJob = [&](const std::string& what) {
        made.push_back(what);
        auto job = std::make_shared<ManualPrintJob>(what);
        kit.jobs.push_back(job);
        return std::static_pointer_cast<GBPrintJob>(job);
    };
    kit.processor->printPreviewJob(std::make_shared<platform::Object>(), kit.info);
    EXPECT_FALSE(kit.processor->isMultiJobs());
    EXPECT_EQ(made, std::vector<std::string> { "preview" });
    ASSERT_EQ(kit.jobs.size(), 1u);
    // Two reports and a completion on one job must not be taken for a step to another page.
    kit.runJob(kit.jobs[0], 2);
    EXPECT_EQ(kit.recorder->completions, 1);
    EXPECT_TRUE(kit.processor->isCompletedSuccessfully());
    EXPECT_EQ(kit.jobs.size(), 1u) << "no further job";
    EXPECT_EQ(kit.info->pageRange(), (GBRange { 0, 3 }));
}

TEST(MPPDFPrintJobProcessor, DifferentSizesOnAFixedPaperGoAsOneJob)
{
    // The same widths lead to separate jobs on the kit's default paper; with this fixed one the
    // decision is made before any page is looked at.
    ProcessorKit kit({ 612, 800, 612 }, "Letter");
    kit.start();
    EXPECT_FALSE(kit.processor->isMultiJobs());
    EXPECT_EQ(kit.jobs.size(), 1u);
}

// Locations are the zero-based page indices in the order in which their jobs should be submitted.
struct OrderCase {
    int pageOrder;
    std::vector<std::size_t> locations;
};

class ProcessorPageOrder : public ::testing::TestWithParam<OrderCase> { };

// Three pages with two copies make three jobs but six counted prints, so the messages run from 1
// of 6 to 6 of 6.
TEST_P(ProcessorPageOrder, EachPageIsAJobWithAllItsCopiesAndTheMessageCountsPageCopies)
{
    const OrderCase c = GetParam();
    ProcessorKit kit({ 612, 800, 612 });
    kit.info->setNumberOfCopies(2);
    kit.info->setPageOrder(c.pageOrder);
    kit.start();
    EXPECT_TRUE(kit.processor->isMultiJobs());
    for (size_t n = 1; n <= 3; ++n) {
        // Waits for each job in turn, because the following page is submitted only after a delay.
        auto job = kit.job(n);
        ASSERT_TRUE(job);
        // While a job runs, the settings select just its page; the full range is back only after
        // the last one.
        EXPECT_EQ(kit.info->pageRange().length, 1u);
        kit.runJob(job, 2);
    }
    EXPECT_EQ(kit.recorder->completions, 1);
    EXPECT_TRUE(kit.processor->isCompletedSuccessfully());
    EXPECT_EQ(kit.submittedLocations(), c.locations);
    // Two reports from each of three jobs. Had a count been carried over between jobs, the
    // messages checked below would drift.
    ASSERT_EQ(kit.recorder->states.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(kit.recorder->states[i]["progressMessage"].stringValue(), kit.message(i + 1, 6));
    EXPECT_EQ(kit.info->pageRange(), (GBRange { 0, 3 }));
    // In each job the change from 0 to 1 adds one, which makes three; the other three must come
    // with the completions.
    EXPECT_EQ(kit.processor->printedJobCount(), 6u);
}

// Order 1 runs forward, while 0 and 2 both run backward, so the reverse case is not tied to one
// value.
INSTANTIATE_TEST_SUITE_P(Orders, ProcessorPageOrder,
    ::testing::Values(OrderCase { 1, { 0, 1, 2 } }, OrderCase { 0, { 2, 1, 0 } }, OrderCase { 2, { 2, 1, 0 } }));

TEST(MPPDFPrintJobProcessor, ProgressSpansAllPages)
{
    ProcessorKit kit({ 612, 800, 612 });
    kit.info->setPageOrder(1);
    kit.start();
    // The only report carries count 0, which adds nothing in updateJobState; the finished job is
    // what makes one of three pages done.
    kit.runJob(kit.job(1), 1);
    auto second = kit.job(2);
    ASSERT_TRUE(second);
    second->report(platform::Value::dictionary({ { "printedPagesCount", 0 }, { "progressLevel", 50 } }));
    // Stops here if nothing was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(kit.recorder->states.empty());
    // (0.5 / 3 + 1 / 3) x 100, rounded.
    EXPECT_EQ(kit.recorder->states.back()["progressLevel"].integerValue(), 50);
    // The printed count is unchanged, so the finished share stays at one third and only the
    // current page's share shrinks.
    second->report(platform::Value::dictionary({ { "printedPagesCount", 0 }, { "progressLevel", 25 } }));
    // (0.25 / 3 + 1 / 3) x 100 = 41.67.
    EXPECT_EQ(kit.recorder->states.back()["progressLevel"].integerValue(), 42);
}

TEST(MPPDFPrintJobProcessor, CancellingASingleJobEndsTheSequenceAndPutsTheRangeBack)
{
    ProcessorKit kit({ 612, 800, 612, 700 });
    // Starts at index 1, so a restored range can't be mistaken for one that begins at 0. The
    // selected widths are 800, 612 and 700, which differ at every step.
    kit.info->setPageRange({ 1, 3 });
    kit.info->setPageOrder(1);
    kit.start();
    ASSERT_TRUE(kit.processor->isMultiJobs());
    EXPECT_EQ(kit.submittedRanges[0], (GBRange { 1, 1 }));
    kit.runJob(kit.job(1), 1);
    auto second = kit.job(2);
    ASSERT_TRUE(second);
    // One cancelled page ends the whole sequence: a single completion is sent, it counts as
    // unsuccessful, and the third page is dropped.
    second->cancel();
    EXPECT_EQ(kit.recorder->completions, 1);
    EXPECT_FALSE(kit.processor->isCompletedSuccessfully());
    EXPECT_EQ(kit.info->pageRange(), (GBRange { 1, 3 }));
    // No third page follows.
    bool marker = false;
    // Waits 0.3 s, longer than the 0.1 s gap between pages, so a third job that was still
    // scheduled would show up before the count is checked.
    platform::RunLoop::main()->performAfterDelay(0.3, &marker, [&marker] { marker = true; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return marker; }));
    EXPECT_EQ(kit.jobs.size(), 2u);
}

TEST(MPPDFPrintJobProcessor, ASubmissionWithoutAJobEndsTheProcessorWithAnError)
{
    // Covers both submission paths: widths 612 and 800 give separate jobs, two pages of 612 give
    // one.
    for (bool separate : { false, true }) {
        ProcessorKit kit(separate ? std::vector<double> { 612, 800 } : std::vector<double> { 612, 612 });
        kit.giveNoJob = true;
        kit.start();
        EXPECT_EQ(kit.processor->isMultiJobs(), separate);
        EXPECT_EQ(kit.recorder->completions, 1) << "the processor must not wait for events that never come";
        EXPECT_TRUE(kit.processor->isFinished());
        EXPECT_FALSE(kit.processor->isCompletedSuccessfully());
        ASSERT_TRUE(kit.processor->error());
        EXPECT_EQ(kit.processor->error()->code(), kGBPrinterErrorNoJob);
        // In the separate case the range was already narrowed to one page when the submission
        // failed, so this shows that cleanup also runs on failure.
        EXPECT_EQ(kit.info->pageRange(), (GBRange { 0, 2 }));
        // No longer listening to the printer.
        for (const auto& delegate : kit.printer->delegates())
            EXPECT_NE(delegate.get(), static_cast<GBPrinterDelegate*>(kit.processor.get()));
    }
}

// A single page has no neighbour to differ from, so this takes the one-job path.
TEST(MPPDFPrintJobProcessor, APrinterWithoutAServiceEndsTheProcessorWithItsError)
{
    ProcessorKit kit({ 612 });
    auto serviceless = std::make_shared<GBPrinter>();
    // Replaces the printer set by the kit, and has to happen before start() because submission
    // goes through the processor's printer.
    kit.processor->setPrinter(serviceless);
    kit.start();
    EXPECT_EQ(kit.recorder->completions, 1);
    EXPECT_FALSE(kit.processor->isCompletedSuccessfully());
    ASSERT_TRUE(kit.processor->error());
    // A different code from the one for a service that returned no job, so the two failures can be
    // told apart.
    EXPECT_EQ(kit.processor->error()->code(), kGBPrinterErrorNoPrintService);
}

TEST(MPPDFPrintJobProcessor, JobsThatReportExtraCopiesDoNotCarryTheSequencePastTheRange)
{
    // Reverse order from page 3 with 2 copies: every job reports one
    // printed page more than it has copies, so the printed count passes 6
    // without meeting it; the sequence must still end after page 1 instead
    // of going below it (where the page index would wrap).
    ProcessorKit kit({ 612, 800, 612 });
    kit.info->setPageOrder(2);
    kit.info->setNumberOfCopies(2);
    kit.start();
    for (size_t n = 1; n <= 3; ++n) {
        auto job = kit.job(n);
        ASSERT_TRUE(job);
        // Each value differs from the one before, so every job adds three in updateJobState
        // although it has only two copies.
        for (int printed : { 1, 2, 3 })
            job->report(platform::Value::dictionary({ { "printedPagesCount", printed } }));
        job->finish(true);
    }
    EXPECT_EQ(kit.recorder->completions, 1);
    bool marker = false;
    // Gives a wrongly scheduled fourth page time to arrive before the submitted locations are
    // compared.
    platform::RunLoop::main()->performAfterDelay(0.3, &marker, [&marker] { marker = true; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return marker; }));
    // After index 0 the test current > location is 0 > 0, which is false, and the sequence stops
    // there.
    EXPECT_EQ(kit.submittedLocations(), (std::vector<std::size_t> { 2, 1, 0 }));
    EXPECT_EQ(kit.info->pageRange(), (GBRange { 0, 3 }));
}

// A range of the four-page document and whether it should be split.
struct SeparateCase {
    GBRange range;
    bool separate;
};

class SeparateJobsDecision : public ::testing::TestWithParam<SeparateCase> { };

TEST_P(SeparateJobsDecision, OnlyNeighbouringPagesInsideTheRangeAndTheDocumentCount)
{
    const SeparateCase c = GetParam();
    // The only change of width lies between indices 1 and 2, so a range needs separate jobs only
    // if it holds both of them.
    ProcessorKit kit({ 612, 612, 800, 800 });
    kit.info->setPageRange(c.range);
    auto file = platform::PDFFile::open(kit.path);
    ASSERT_TRUE(file);
    // The decision is made inside this call, so no job has to be run to its end.
    kit.processor->printPDFDocument(file, kit.path, kit.info);
    EXPECT_EQ(kit.processor->isMultiJobs(), c.separate);
}

// {1, 2} covers exactly the two differing pages, while {0, 2} and {2, 2} each stay on one side of
// the change. {3, 5} is cut down to the last page, and {9, 2} starts beyond the four pages.
INSTANTIATE_TEST_SUITE_P(Ranges, SeparateJobsDecision,
    ::testing::Values(SeparateCase { { 0, 4 }, true }, SeparateCase { { 0, 2 }, false }, SeparateCase { { 1, 2 }, true },
        SeparateCase { { 2, 2 }, false }, SeparateCase { { 1, 1 }, false },
        // An empty range has no pair (its last page would be "location - 1").
        SeparateCase { { 1, 0 }, false }, SeparateCase { { 0, 0 }, false },
        // Past the document's end.
        SeparateCase { { 3, 5 }, false }, SeparateCase { { 9, 2 }, false }));

} // namespace mp_pdf_print_job_processor_test
