// The print service base: one job at a time, in order.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Jobs/GBPrintServiceBase.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "platform/graphics/Image.h"

namespace gb_print_service_base_test {

using printservice_testing::JobEventRecorder;
using printservice_testing::ManualPrintJob;
using printservice_testing::ManualPrintService;

// Narrows a submitted job to the test double. Null stays null and a job of another class becomes
// null, so the tests can assert on the result.
std::shared_ptr<ManualPrintJob> manual(const std::shared_ptr<GBPrintJob>& job)
{
    return std::dynamic_pointer_cast<ManualPrintJob>(job);
}

TEST(PrintServiceBase, ANewServiceIsIdleWithNoJobs)
{
    auto service = ManualPrintService::make();
    ASSERT_TRUE(service);
    EXPECT_TRUE(service->isIdle());
    EXPECT_FALSE(service->isPrinting());
    EXPECT_TRUE(service->jobs().empty());
    EXPECT_FALSE(service->activeJob());
}

TEST(PrintServiceBase, NothingToSubmitGivesNoJobAndChangesNothing)
{
    auto service = ManualPrintService::make();
    // These three stop at the argument checks, before a factory is asked; an empty path counts as
    // nothing to print.
    EXPECT_FALSE(service->submitJobWithCGImage(nullptr, nullptr));
    EXPECT_FALSE(service->submitJobWithPDFFile("", nullptr));
    EXPECT_FALSE(service->submitJobForPreviewJob(nullptr, nullptr));
    // Here the path passes the check but the factory has no job to give, so submitted() skips
    // addJob and hands the null back.
    service->makeJob = [](const std::string&) { return nullptr; };
    EXPECT_FALSE(service->submitJobWithPDFFile("/tmp/a.pdf", nullptr));
    EXPECT_TRUE(service->jobs().empty());
    EXPECT_TRUE(service->isIdle());
    EXPECT_FALSE(service->previewJobWithMIMEType("application/pdf"));
}

TEST(PrintServiceBase, JobsRunOneAtATimeInOrderOfSubmission)
{
    auto service = ManualPrintService::make();
    auto first = manual(service->submitJobWithPDFFile("one.pdf", nullptr));
    ASSERT_TRUE(first);
    // Started before the submit returned.
    EXPECT_TRUE(first->isStarted());
    EXPECT_TRUE(service->isPrinting());
    EXPECT_FALSE(service->isIdle());

    // With the first job active, addJob appends these two and leaves them waiting.
    auto second = manual(service->submitJobWithCGImage(platform::Image::blank(2, 2), nullptr));
    auto third = manual(service->submitJobForPreviewJob(std::make_shared<platform::Object>(), nullptr));
    ASSERT_TRUE(second && third);
    EXPECT_FALSE(second->isStarted());
    EXPECT_EQ(service->jobs().size(), 3u);
    EXPECT_EQ(service->activeJob(), first);

    // Completion is delivered synchronously: jobDidComplete removes the first job and starts the
    // second before finish() returns, so the checks below need no waiting.
    first->finish();
    EXPECT_EQ(service->activeJob(), second);
    EXPECT_TRUE(second->isStarted());
    EXPECT_FALSE(third->isStarted());
    EXPECT_EQ(service->jobs().size(), 2u);

    second->finish();
    third->finish();
    EXPECT_TRUE(service->jobs().empty());
    EXPECT_TRUE(service->isIdle());
    EXPECT_FALSE(service->isPrinting());
    // One start for each job, in the order of submission, whichever submit method it came through.
    ASSERT_EQ(service->started.size(), 3u);
    EXPECT_EQ(service->started[0], first);
    EXPECT_EQ(service->started[1], second);
    EXPECT_EQ(service->started[2], third);
}

TEST(PrintServiceBase, SettingTheActiveJobAgainDoesNotStartItTwice)
{
    auto service = ManualPrintService::make();
    auto job = service->submitJobWithPDFFile("one.pdf", nullptr);
    // The job became active inside the submit, so setActiveJob returns before it reaches startJob.
    service->setActiveJob(job);
    EXPECT_EQ(service->started.size(), 1u);
}

TEST(PrintServiceBase, RemovingAWaitingJobLeavesTheActiveOne)
{
    auto service = ManualPrintService::make();
    auto first = service->submitJobWithPDFFile("one.pdf", nullptr);
    auto second = service->submitJobWithPDFFile("two.pdf", nullptr);
    // Removing a job that is not active leaves m_activeJob and the flags alone, so the first job
    // runs on undisturbed.
    service->removeJob(second);
    EXPECT_EQ(service->activeJob(), first);
    EXPECT_TRUE(service->isPrinting());
    EXPECT_EQ(service->jobs().size(), 1u);
    // The service was the job's one listener, and removal must also end that tie; otherwise a
    // later completion would still call the service.
    EXPECT_TRUE(second->delegates().empty());
    // Removing the active job by hand starts nothing when none waits.
    service->removeJob(first);
    EXPECT_TRUE(service->isIdle());
    EXPECT_EQ(service->started.size(), 1u);
}

TEST(PrintServiceBase, RemoveAllJobsCancelsOnlyTheProcessingOne)
{
    auto service = ManualPrintService::make();
    auto first = manual(service->submitJobWithPDFFile("one.pdf", nullptr));
    auto second = manual(service->submitJobWithPDFFile("two.pdf", nullptr));
    // The first job is processing and gets the cancel. The second has not started, so it is
    // dropped without one.
    service->removeAllJobs();
    EXPECT_EQ(first->cancels, 1);
    EXPECT_EQ(second->cancels, 0);
    // The cancelled job's completion started nothing.
    EXPECT_FALSE(second->isStarted());
    EXPECT_TRUE(service->jobs().empty());
    EXPECT_TRUE(service->isIdle());
    EXPECT_FALSE(service->isPrinting());
}

TEST(PrintServiceBase, AJobThatCompletesWhileStartingHandsOverAtOnce)
{
    auto service = ManualPrintService::make();
    // Aborts the job while the submit is still on the stack: addJob, setActiveJob, startJob, then
    // jobDidComplete and removeJob nested inside them.
    service->onStart = [](const std::shared_ptr<GBPrintJob>& job) {
        auto started = std::dynamic_pointer_cast<ManualPrintJob>(job);
        started->start();
        if (started->label == "fails.pdf")
            started->abort();
    };
    auto waiting = manual(service->submitJobWithPDFFile("fails.pdf", nullptr));
    ASSERT_TRUE(waiting);
    // The caller still gets the job, although the service dropped it before the submit returned:
    // submitted() holds its own reference.
    EXPECT_TRUE(waiting->isAborted());
    // The nested removal has already set the flags to idle. The outer setActiveJob must not set
    // them back to printing, which is why it reads the active job again after startJob.
    EXPECT_TRUE(service->isIdle());
    EXPECT_FALSE(service->isPrinting());
    EXPECT_TRUE(service->jobs().empty());
}

TEST(PrintServiceBase, UnavailabilityReachesTheActiveJobOnly)
{
    auto service = ManualPrintService::make();
    // With no job active there is nobody to tell, and the call must simply return.
    service->printServiceBecameUnavailable();
    auto first = manual(service->submitJobWithPDFFile("one.pdf", nullptr));
    auto second = manual(service->submitJobWithPDFFile("two.pdf", nullptr));
    service->printServiceBecameUnavailable();
    EXPECT_EQ(first->serviceErrors, 1);
    EXPECT_EQ(second->serviceErrors, 0);
    // The service removes nothing on its own account; a job leaves the list when it reports
    // completion, which neither has done.
    EXPECT_EQ(service->jobs().size(), 2u);
}

TEST(PrintServiceBase, PapersAreBuiltOnceUntilResetAndPresetsEveryTime)
{
    auto service = ManualPrintService::make();
    (void)service->availablePapers();
    (void)service->availablePapers();
    // Two calls and one build, which also shows that the double returns a list: a nullopt answer
    // would have been built again on the second call.
    EXPECT_EQ(service->paperBuilds, 1);
    service->resetAvailablePapers();
    (void)service->availablePapers();
    EXPECT_EQ(service->paperBuilds, 2);
    (void)service->supportedPresets();
    (void)service->supportedPresets();
    // Presets go straight to buildSupportedPresets, so two calls mean two builds.
    EXPECT_EQ(service->presetBuilds, 2);
    EXPECT_FALSE(service->namesOfChangeableSettings());
    EXPECT_TRUE(service->defaultSettings().isNull());
}

TEST(PrintServiceBase, ReleasingTheServiceCancelsItsProcessingJob)
{
    auto service = ManualPrintService::make();
    auto job = manual(service->submitJobWithPDFFile("one.pdf", nullptr));
    // The service is registered as the job's listener, yet this reset has to destroy it, so the
    // registration must not own the service. The destructor then cancels the job through
    // removeAllJobs.
    service.reset();
    EXPECT_EQ(job->cancels, 1);
    // The listener was taken off as well, so the surviving job holds no entry for the destroyed
    // service.
    EXPECT_TRUE(job->delegates().empty());
}

} // namespace gb_print_service_base_test
