// The job processor's run logic: the order of the two listeners, states
// passed as rewritten copies for our printer and job only, a cancel on the
// device, the outcome and page count over several jobs, the background
// activity switch, the end-of-life cancel and a run that never printed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Documents/DocumentTestSettings.h"
#include "PrintKit/PrintService/Processor/MPJobProcessor.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace mp_job_processor_test {

using printservice_testing::ManualPrintJob;

// A job that reports a page count.
class PagedJob : public ManualPrintJob {
public:
    explicit PagedJob(std::string label) : ManualPrintJob(std::move(label)) { }
    // The test sets the count by hand. The processor reads it live while it holds the job, and
    // once more when the run ends.
    unsigned printedPagesCount() const override { return pages; }
    unsigned pages { 0 };
};

// Prints `documents` files, one job each; a multi-job run when more than
// one. The progress message names the document being printed.
class ListProcessor : public MPJobProcessor {
public:
    // One document makes a single-job run: updateJobState is then not called and the page count
    // comes from the job itself.
    explicit ListProcessor(int documents) : m_documents(documents) { setMultiJob(documents > 1); }
    // The settings go in first because startPrinting falls back on their printer when none was
    // set. The submission comes last, since the job may start inside it and its events need the
    // reset counters and the registered delegate. The processor must be owned by a shared_ptr, as
    // startPrinting uses shared_from_this.
    void print(const std::shared_ptr<GBPrintInfo>& info)
    {
        setPrintInfo(info);
        startPrinting();
        m_index = 0;
        printNextDocument();
    }
    int index() const { return m_index; }

protected:
    void increaseDocumentIndex() override { ++m_index; }
    void printNextDocument() override { submitPDFFile("document-" + std::to_string(m_index)); }
    // Asked on completion, before the index moves on. With three documents it is true at index 0
    // and 1 and false at 2, so the third completion ends the run.
    bool isNextDocumentAvailable() const override { return MPJobProcessor::isNextDocumentAvailable() && m_index + 1 < m_documents; }
    // The index still names the job being reported, because it moves only after that job has
    // completed.
    void updateJobState(platform::Value& state) override { state.set("progressMessage", platform::Value("document " + std::to_string(m_index))); }

private:
    int m_documents;
    int m_index { 0 };
};

// Both listeners in one, writing into one shared log.
struct Listener : MPJobProcessorDelegate, MPJobProcessorProgressStateDelegate {
    std::vector<std::string> log;
    std::vector<platform::Value> states;
    std::weak_ptr<MPJobProcessorProgressStateDelegate> becomeProgressOnStart;
    int withoutPrinting { 0 };
    void jobProcessorDidStartPrinting(MPJobProcessor& processor) override
    {
        log.push_back("start");
        // As the toolbar does: the job progress it makes here listens from now on.
        if (auto progress = becomeProgressOnStart.lock())
            processor.setProgressDelegate(progress);
    }
    // Counted apart from the log, so the log holds only the start and the progress events in their
    // order.
    void jobProcessorDidCompleteWithoutPrinting(MPJobProcessor&) override { ++withoutPrinting; }
    void jobProcessorStateDidChange(MPJobProcessor&, const platform::Value& state) override
    {
        log.push_back("state");
        states.push_back(state);
    }
    void jobProcessorDidChangeCurrentPrintJob(MPJobProcessor&) override { log.push_back("job"); }
    void jobProcessorDidComplete(MPJobProcessor&) override { log.push_back("complete"); }
};

// Everything one run needs: a printer on a manual service, one listener in both roles, and a
// record of the jobs made and of the background switch calls. The service is declared before the
// printer, whose initializer uses it. The callbacks capture this, so a kit must stay where it was
// built.
struct RunKit {
    std::shared_ptr<printservice_testing::ManualPrintService> service = printservice_testing::ManualPrintService::make();
    std::shared_ptr<GBPrinter> printer = GBPrinter::initWithPrintService(service);
    std::shared_ptr<GBPrintInfo> info = document_test_settings::settingsWithPaper("Letter");
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    std::vector<std::shared_ptr<PagedJob>> jobs;
    std::shared_ptr<ListProcessor> processor;
    std::vector<bool> backgroundSwitches;

    explicit RunKit(int documents) : processor(std::make_shared<ListProcessor>(documents))
    {
        // An explicit printer takes precedence over the one in the print settings.
        processor->setPrinter(printer);
        processor->setDelegate(listener);
        processor->setProgressDelegate(listener);
        service->makeJob = [this](const std::string& file) {
            auto job = std::make_shared<PagedJob>(file);
            // The kit's own reference keeps a job usable after the processor has dropped it.
            jobs.push_back(job);
            return std::static_pointer_cast<GBPrintJob>(job);
        };
        // The switch is static, one for all processors, so a second kit alive at the same time
        // takes over the calls of the first.
        MPJobProcessor::setBackgroundActivitySwitch([this](bool allow) { backgroundSwitches.push_back(allow); });
    }
    // The installed switch points into this kit and would dangle after it. Members are destroyed
    // after this body, so a processor that dies with the kit no longer reaches the record.
    ~RunKit() { MPJobProcessor::setBackgroundActivitySwitch(nullptr); }

    // Waits for the n-th job (the next one comes 0.1 s after a completion).
    std::shared_ptr<PagedJob> job(size_t n)
    {
        EXPECT_TRUE(platform::testing::spinUntil([&] { return jobs.size() >= n; })) << "job " << n << " never came";
        // Counts from 1, unlike the vector. The null on a timeout lets a caller stop with an
        // assertion instead of reading past the end.
        return jobs.size() >= n ? jobs[n - 1] : nullptr;
    }
};

TEST(MPJobProcessor, TheDelegateHearsOfTheStartBeforeTheProgressDelegateHearsOfTheFirstJob)
{
    RunKit kit(1);
    auto progress = std::make_shared<Listener>();
    // Takes away the listener the kit installed, so nobody follows the progress until the start is
    // told.
    kit.processor->setProgressDelegate(nullptr);
    kit.listener->becomeProgressOnStart = progress;
    kit.processor->print(kit.info);
    ASSERT_EQ(kit.jobs.size(), 1u);
    EXPECT_EQ(kit.listener->log, (std::vector<std::string> { "start" }));
    // The processor looks up its progress delegate only after telling the start, so a delegate
    // installed in that very call still hears of the first job.
    EXPECT_EQ(progress->log, (std::vector<std::string> { "job" }));
    kit.jobs[0]->finish(true);
    EXPECT_EQ(progress->log, (std::vector<std::string> { "job", "complete" }));
    EXPECT_EQ(kit.listener->log, (std::vector<std::string> { "start" }));
}

TEST(MPJobProcessor, AMultiJobRunRewritesACopyOfTheStateAndTellsTheStartOnce)
{
    RunKit kit(2);
    kit.processor->print(kit.info);
    platform::Value original = platform::Value::dictionary({ { "progressLevel", 40 }, { "progressMessage", "job's own" } });
    kit.job(1)->report(original);
    kit.job(1)->finish(true);
    // The second job is submitted by a delayed call 0.1 s after the first completes, so job(2) has
    // to spin the run loop here.
    kit.job(2)->report(original);
    kit.jobs[1]->finish(true);
    // The second job brings another "job" but no second "start", because the start is told once
    // for the run.
    EXPECT_EQ(kit.listener->log,
        (std::vector<std::string> { "start", "job", "state", "job", "state", "complete" }));
    ASSERT_EQ(kit.listener->states.size(), 2u);
    EXPECT_EQ(kit.listener->states[0]["progressMessage"].stringValue(), "document 0");
    EXPECT_EQ(kit.listener->states[1]["progressMessage"].stringValue(), "document 1");
    EXPECT_EQ(kit.listener->states[1]["progressLevel"].integerValue(), 40);
    // The processor rewrites its own copy; the value the job reported must keep its message.
    EXPECT_EQ(original["progressMessage"].stringValue(), "job's own");
}

TEST(MPJobProcessor, ASingleJobRunPassesTheJobsOwnState)
{
    RunKit kit(1);
    kit.processor->print(kit.info);
    platform::Value state = platform::Value::dictionary({ { "progressLevel", 70 }, { "progressMessage", "job's own" } });
    kit.job(1)->report(state);
    ASSERT_EQ(kit.listener->states.size(), 1u);
    // Without a multi-job run updateJobState is skipped, so the copy equals what the job sent.
    EXPECT_EQ(kit.listener->states[0], state);
}

TEST(MPJobProcessor, EventsOfAnotherPrinterOrAnotherJobAreIgnored)
{
    RunKit kit(1);
    RunKit other(1);
    kit.processor->print(kit.info);
    other.processor->print(other.info);
    ASSERT_EQ(kit.jobs.size(), 1u);
    ASSERT_EQ(other.jobs.size(), 1u);
    // The other printer's job reaches our processor as a printer event.
    kit.processor->printerJobStateDidChange(*other.printer, other.jobs[0], platform::Value::dictionary({ { "progressLevel", 1 } }));
    // Rejected because the printer is not the one this processor prints on, before the job is even
    // compared.
    kit.processor->printerJobDidComplete(*other.printer, other.jobs[0]);
    // A job on our printer that is not ours.
    auto stranger = std::make_shared<PagedJob>("stranger");
    kit.processor->printerJobStateDidChange(*kit.printer, stranger, platform::Value::dictionary({ { "progressLevel", 2 } }));
    // Here the printer matches, but the processor already holds another job. If the event were let
    // through, this single-job run would end.
    kit.processor->printerJobDidComplete(*kit.printer, stranger);
    EXPECT_EQ(kit.listener->log, (std::vector<std::string> { "start", "job" }));
    EXPECT_FALSE(kit.processor->isFinished());
}

TEST(MPJobProcessor, ACancelOnTheDeviceStopsAMultiJobRunAfterTheCurrentJob)
{
    RunKit kit(3);
    kit.processor->print(kit.info);
    kit.processor->printingDidCancelOnDevice();
    EXPECT_TRUE(kit.processor->isCancelOnDevice());
    // The job itself succeeds; the device flag alone keeps the next document from being scheduled,
    // so the run ends at this completion.
    kit.job(1)->finish(true);
    EXPECT_TRUE(kit.processor->isFinished());
    // Nothing more is submitted, even after the delay a next job would take.
    EXPECT_FALSE(platform::testing::spinUntil([&] { return kit.jobs.size() > 1; }, 0.3));
    EXPECT_EQ(kit.jobs.size(), 1u);
    EXPECT_EQ(kit.listener->log.back(), "complete");
}

TEST(MPJobProcessor, ACancelledJobStopsAMultiJobRunUnsuccessfully)
{
    RunKit kit(3);
    kit.processor->print(kit.info);
    kit.job(1)->cancel();
    EXPECT_TRUE(kit.processor->isFinished());
    // A cancelled job counts as failed, which makes the whole run unsuccessful, and no further
    // document is scheduled after it.
    EXPECT_FALSE(kit.processor->isCompletedSuccessfully());
    EXPECT_EQ(kit.jobs.size(), 1u);
}

// Outcomes of the jobs of one run, in order.
struct OutcomeCase {
    // Its length is also the number of documents, so each case needs at least two entries to be a
    // multi-job run, where jobs rather than pages are counted.
    std::vector<bool> outcomes;
    bool success;
    std::size_t printed;
};

class JobProcessorOutcome : public ::testing::TestWithParam<OutcomeCase> { };

TEST_P(JobProcessorOutcome, EveryJobMustSucceedAndOnlySuccessfulJobsCount)
{
    const OutcomeCase c = GetParam();
    RunKit kit(int(c.outcomes.size()));
    kit.processor->print(kit.info);
    for (size_t n = 1; n <= c.outcomes.size(); ++n) {
        auto job = kit.job(n);
        ASSERT_TRUE(job);
        job->finish(c.outcomes[n - 1]);
    }
    EXPECT_TRUE(kit.processor->isFinished());
    // Failed jobs are included in this count; printedPageCount below takes them off.
    EXPECT_EQ(kit.processor->printedJobCount(), c.outcomes.size());
    EXPECT_EQ(kit.processor->isCompletedSuccessfully(), c.success);
    EXPECT_EQ(kit.processor->printedPageCount(), c.printed);
}

// For false, true, true the processor counts 3 completed and 1 failed: 3 - 1 = 2 printed, and no
// success although the last job went well. For false, false nothing is left, so the count is 0.
INSTANTIATE_TEST_SUITE_P(Runs, JobProcessorOutcome,
    ::testing::Values(OutcomeCase { { true, true, true }, true, 3 }, OutcomeCase { { false, true, true }, false, 2 },
        OutcomeCase { { true, false }, false, 1 }, OutcomeCase { { false, false }, false, 0 }));

TEST(MPJobProcessor, ASingleJobRunCountsThePagesTheJobReports)
{
    RunKit kit(1);
    kit.processor->print(kit.info);
    kit.job(1)->pages = 4;
    EXPECT_EQ(kit.processor->printedPageCount(), 4u);
    kit.jobs[0]->finish(true);
    EXPECT_TRUE(kit.processor->isCompletedSuccessfully());
    // The run's end drops the job, so this 4 comes from the count saved just before the clean-up.
    EXPECT_EQ(kit.processor->printedPageCount(), 4u);
}

TEST(MPJobProcessor, OnlyAMultiJobRunAllowsBackgroundActivityUntilItEnds)
{
    {
        RunKit kit(2);
        kit.processor->print(kit.info);
        EXPECT_EQ(kit.backgroundSwitches, (std::vector<bool> { true }));
        kit.job(1)->finish(true);
        kit.job(2)->finish(true);
        // One true for the run, not one per job, and one false from the clean-up at its end.
        EXPECT_EQ(kit.backgroundSwitches, (std::vector<bool> { true, false }));
    }
    {
        RunKit kit(1);
        kit.processor->print(kit.info);
        kit.job(1)->finish(true);
        // The clean-up switches off whatever the kind of run, so a single job gives a false
        // without a true before it.
        EXPECT_EQ(kit.backgroundSwitches, (std::vector<bool> { false }));
    }
}

TEST(MPJobProcessor, AProcessorThatGoesAwayCancelsTheJobItHolds)
{
    RunKit kit(2);
    kit.processor->print(kit.info);
    auto job = kit.job(1);
    // The kit holds the owning reference, so this runs the destructor while the first job is still
    // going. The local job pointer keeps the job alive for the checks.
    kit.processor.reset();
    EXPECT_TRUE(job->isCancelled());
    EXPECT_EQ(job->cancels, 1);
    // The false comes from the destructor, which gives background activity back only for a run
    // that was started and has not finished.
    EXPECT_EQ(kit.backgroundSwitches, (std::vector<bool> { true, false }));
    EXPECT_TRUE(kit.printer->delegates().empty());
}

TEST(MPJobProcessor, AFinishedProcessorCancelsNothingWhenItGoesAway)
{
    RunKit kit(1);
    kit.processor->print(kit.info);
    auto job = kit.job(1);
    job->finish(true);
    kit.processor.reset();
    // The end of the run already released the job, so the destructor finds none to cancel.
    EXPECT_EQ(job->cancels, 0);
}

TEST(MPJobProcessor, ARunThatEndsBeforeAnyJobTellsTheDelegateOnALaterTurn)
{
    RunKit kit(1);
    // Replaces the kit's factory with one that gives no job, so no job event can ever end this
    // run; the submission has to end it itself.
    kit.service->makeJob = [](const std::string&) { return std::shared_ptr<GBPrintJob>(); };
    kit.processor->print(kit.info);
    EXPECT_TRUE(kit.processor->isFinished());
    EXPECT_FALSE(kit.processor->isCompletedSuccessfully());
    EXPECT_TRUE(kit.processor->error().has_value());
    EXPECT_EQ(kit.listener->withoutPrinting, 0) << "told inside the call that started the run";
    EXPECT_TRUE(platform::testing::spinUntil([&] { return kit.listener->withoutPrinting == 1; }));
    // The progress delegate hears of the end at once, inside print. Neither "start" nor "job"
    // appears, as no job ever started.
    EXPECT_EQ(kit.listener->log, (std::vector<std::string> { "complete" }));
}

TEST(MPJobProcessor, ARunThatPrintedDoesNotSayItEndedWithoutPrinting)
{
    RunKit kit(1);
    kit.processor->print(kit.info);
    kit.job(1)->finish(false);
    bool marker = false;
    // Lets the main run loop take a turn before the check, since the message in question would
    // come on a later turn and not inside finish.
    platform::RunLoop::main()->perform([&marker] { marker = true; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return marker; }));
    EXPECT_EQ(kit.listener->withoutPrinting, 0);
}

} // namespace mp_job_processor_test
