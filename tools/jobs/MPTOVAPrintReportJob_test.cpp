// Report jobs against the printer simulator: the request posted, the job
// followed to its end state by state, cancelling at each stage, and
// printers that answer badly.

#include <gtest/gtest.h>

#include "tools/jobs/MPPrintReporter.h"
#include "tools/jobs/MPTOVAPrintReportJob.h"
#include "tools/testing/ToolsJobsFixture.h"
#include "tova/testing/TOVAResourceCoding.h"

using testsupport::PrinterSimulator;
using toolstest::ToolsJobsTest;

namespace print_report_job_test {

constexpr const char* kJobs = "/InternalPrint/Jobs";
constexpr const char* kFirstJob = "/InternalPrint/Jobs/1";

// Builds one step per state, each in the "Print" category, because processTOVAJobInfo drops a job
// of another category without an event.
PrinterSimulator::JobScript script(std::initializer_list<const char*> states)
{
    PrinterSimulator::JobScript made;
    for (const char* state : states)
        made.steps.push_back({ state, "", "Print", {} });
    return made;
}

// The whole text is compared, so the update may carry the job state and nothing else.
std::string cancelBody()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><j:Job xmlns:j=\""
        + tovatest::schema("/schemas/imaging/con/tova/jobs/2009/04/30") + "\"><j:JobState>Canceled</j:JobState></j:Job>";
}

// Keeps lists and failures apart, one entry per callback, so a test can wait on either count.
class ReportListener : public MPPrintReporterDelegate {
public:
    void printReporterDidRetrieveAvailableReports(MPPrintReporter&, const std::vector<std::string>& list) override { reports.push_back(list); }
    void printReporterDidFailToRetrieveAvailableReports(MPPrintReporter&, const platform::Error& error) override { failures.push_back(error); }
    std::vector<std::vector<std::string>> reports;
    std::vector<platform::Error> failures;
};

} // namespace print_report_job_test

using namespace print_report_job_test;

TEST_F(ToolsJobsTest, TheRequestNamesTheReportAndTheJobIsFollowedStateByState)
{
    struct Case {
        const char* name;
        std::initializer_list<const char*> states;
        std::vector<std::string> events;
        bool completed;
        bool cancelled;
    };
    // The first case scripts six states but expects five events: "Frobbed" is unknown to the job,
    // which says nothing about it and goes on reading until "Completed". The end state of the
    // second case arrives as a progress message, not as "completed".
    const Case cases[] = {
        { "every state on the way", { "Processing", "Blocked", "Suspended", "ProcessingError", "Frobbed", "Completed" },
            { "progressMessage=Processing", "warningMessage=Blocked", "progressMessage=Suspended", "warningMessage=ProcessingError",
                "completed" },
            true, false },
        { "cancelled at the printer", { "Processing", "Canceled" }, { "progressMessage=Processing", "progressMessage=Canceled" }, false,
            true },
    };
    for (const auto& c : cases) {
        // The reads and the posted bodies are compared in full below, so nothing of an earlier
        // case may remain in the counts.
        printer().reset();
        printer().scriptJobs(kJobs, script(c.states));
        auto reporter = MPPrintReporter::printReporterForDevice(simulatedDevice());
        auto job = reporter->startPrintJobWithPrintReportName(std::string("configurationPage"));
        ASSERT_TRUE(job);
        // Listening can begin after the start because the job's callbacks run on this thread,
        // whose run loop turns only while the test waits.
        auto listener = listen(job);
        // Waiting for the last event and then comparing the whole list also catches an extra event
        // or a wrong order before it.
        const std::string last = c.events.back();
        ASSERT_TRUE(listener->waitFor(last)) << c.name;
        EXPECT_EQ(listener->events, c.events) << c.name;
        EXPECT_EQ(job->isCompleted(), c.completed) << c.name;
        EXPECT_EQ(job->isCancelled(), c.cancelled) << c.name;
        EXPECT_FALSE(job->isProcessing()) << c.name;
        EXPECT_EQ(job->jobPath(), kFirstJob) << c.name;
        // Six reads in the first case and two in the second. A further one would mean that an end
        // state had still queued a read.
        EXPECT_EQ(printer().jobReads(kFirstJob), c.states.size()) << c.name << ": one read per answer, none after the end";
        // The expected list has one element, so a report posted twice fails here as well as a
        // wrong body.
        EXPECT_EQ(bodies("POST", kJobs),
            (std::vector<std::string> { "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ipdyn:InternalPrintDyn xmlns:ipdyn=\""
                + tovatest::schema("/schemas/imaging/con/tova/internalprintdyn/2008/03/21")
                + "\"><ipdyn:JobType>configurationPage</ipdyn:JobType></ipdyn:InternalPrintDyn>" }))
            << c.name;
    }
}

TEST_F(ToolsJobsTest, APrinterThatNamesNoJobToFollowGivesInitiated)
{
    struct Case {
        const char* name;
        std::string location; // empty: none
    };
    // Each case ends in finishWithoutJobPath(), since none of these answers leaves the job with a
    // path it accepts.
    const Case cases[] = { { "no Location", "" }, { "a Location climbing out", "/InternalPrint/../DevMgmt/ProductConfigDyn.xml" },
        { "a relative Location", "Jobs/1" } };
    for (const auto& c : cases) {
        printer().reset();
        PrinterSimulator::ScriptedAnswer created;
        created.status = 201;
        // The header is left out altogether for the empty string, which differs from sending it
        // with an empty value.
        if (!c.location.empty())
            created.headers = { { "Location", c.location } };
        printer().queueAnswers(kJobs, { created });
        auto job = MPTOVAPrintReportJob::printReportJobWithPrintReportName(std::string("demoPage"));
        auto listener = listen(job);
        job->startJobOnDevice(simulatedDevice());
        ASSERT_TRUE(listener->waitFor("progressMessage=Initiated")) << c.name;
        EXPECT_TRUE(job->isCompleted()) << c.name;
        EXPECT_FALSE(job->isProcessing()) << c.name;
        EXPECT_FALSE(job->jobPath()) << c.name;
        // isCompleted() is true while the completion callback stays silent; listeners must take
        // "Initiated" as the end.
        EXPECT_FALSE(listener->heard("completed")) << c.name;
        // The cancel write goes to the job path, so cancelling is what would turn a wrongly
        // accepted Location into a PUT on that resource.
        job->cancel();
        EXPECT_TRUE(bodies("PUT", "/DevMgmt/ProductConfigDyn.xml").empty()) << c.name << ": nothing written outside the job";
    }
}

// A printer that names a job on another host: the job ends, and nothing
// of it ever reaches that host.
TEST_F(ToolsJobsTest, AJobLocatedOnAnotherHostIsNeverFollowedThere)
{
    // A second simulator on another loopback address plays the other host, so its request count
    // shows any contact at all.
    PrinterSimulator other({ {}, "127.0.0.2", 0, false });
    ASSERT_TRUE(other.start());
    PrinterSimulator::ScriptedAnswer created;
    created.status = 201;
    created.headers = { { "Location", other.baseURL() + kFirstJob } };
    printer().queueAnswers(kJobs, { created });
    auto job = MPTOVAPrintReportJob::printReportJobWithPrintReportName(std::string("demoPage"));
    auto listener = listen(job);
    job->startJobOnDevice(simulatedDevice());
    // Any of three endings will do, because the test is about where requests go and not about how
    // the job reports its end.
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        return listener->heard("errorInfo") || listener->heard("progressMessage=Initiated") || listener->heard("completed");
    }));
    // Gives the job one more occasion to write to the path it was given; the wait below lets
    // requests settle before the count is taken.
    job->cancel();
    ASSERT_TRUE(printer().waitUntilIdle(10));
    EXPECT_EQ(other.requestCount(), 0u);
    EXPECT_FALSE(job->isProcessing());
}

TEST_F(ToolsJobsTest, ANonPrintJobStopsTheReadsWithoutAnEvent)
{
    PrinterSimulator::JobScript scan;
    // The state alone would keep the reads going; it is the "Scan" category that makes
    // processTOVAJobInfo return before it queues the next one.
    scan.steps = { { "Processing", "", "Scan", {} } };
    printer().scriptJobs(kJobs, scan);
    auto job = MPTOVAPrintReportJob::printReportJobWithPrintReportName(std::string("demoPage"));
    auto listener = listen(job);
    job->startJobOnDevice(simulatedDevice());
    ASSERT_TRUE(platform::testing::spinUntil([] { return printer().jobReads(kFirstJob) == 1; }));
    // Ten poll intervals: the read that would follow never comes.
    platform::testing::spinUntil([] { return printer().jobReads(kFirstJob) > 1; }, 0.5);
    // The spin above is expected to run out, and its result is ignored; this line tells whether a
    // second read came.
    EXPECT_EQ(printer().jobReads(kFirstJob), 1u);
    EXPECT_TRUE(listener->events.empty());
}

TEST_F(ToolsJobsTest, CancellingWritesCanceledToAKnownJob)
{
    printer().scriptJobs(kJobs, script({ "Processing" }));
    auto job = MPTOVAPrintReportJob::printReportJobWithPrintReportName(std::string("demoPage"));
    auto listener = listen(job);
    job->startJobOnDevice(simulatedDevice());
    // This event proves that a job read was answered, so the path is known and cancel() takes the
    // branch that writes to the printer.
    ASSERT_TRUE(listener->waitFor("progressMessage=Processing"));
    job->cancel();
    ASSERT_TRUE(listener->waitFor("progressMessage=Canceled"));
    EXPECT_EQ(bodies("PUT", kFirstJob), (std::vector<std::string> { cancelBody() }));
    EXPECT_TRUE(job->isCancelled());
}

TEST_F(ToolsJobsTest, CancellingBeforeTheRequestPostsNothing)
{
    printer().scriptJobs(kJobs, script({ "Processing" }));
    auto job = MPTOVAPrintReportJob::printReportJobWithPrintReportName(std::string("demoPage"));
    auto listener = listen(job);
    job->startJobOnDevice(simulatedDevice());
    // No answer has been handled yet, so no job request is outstanding: cancel() stops the
    // provider's requests and the notice comes from the delayed perform.
    job->cancel();
    ASSERT_TRUE(listener->waitFor("progressMessage=Canceled"));
    EXPECT_EQ(listener->events, (std::vector<std::string> { "progressMessage=Canceled" }));
    // Without this wait, a POST that was still on its way could be missed and the check below
    // would pass too early.
    ASSERT_TRUE(printer().waitUntilIdle(10));
    EXPECT_TRUE(bodies("POST", kJobs).empty());
}

// A cancel while the request is on its way must not leave a printing job
// behind: the job the printer makes is cancelled there as well.
TEST_F(ToolsJobsTest, AJobMadeAfterTheCancelIsCancelledOnThePrinter)
{
    printer().scriptJobs(kJobs, script({ "Processing" }));
    PrinterSimulator::Fault slow;
    // Holds back the answer to the first request on the jobs path for half a second, which opens
    // the window in which the cancel must fall.
    slow.delaySeconds = 0.5;
    slow.count = 1;
    printer().setFault(kJobs, slow);
    auto job = MPTOVAPrintReportJob::printReportJobWithPrintReportName(std::string("demoPage"));
    auto listener = listen(job);
    job->startJobOnDevice(simulatedDevice());
    // The request has reached the printer but its answer has not come back, so cancel() sees an
    // outstanding job request and leaves it running.
    ASSERT_TRUE(platform::testing::spinUntil([] { return printer().requestCount(kJobs) == 1; }));
    job->cancel();
    ASSERT_TRUE(listener->waitFor("progressMessage=Canceled"));
    // The user is told at once; the listener and the caller let go.
    job->removeDelegate(listener.get());
    // The delayed notice has run by now, so m_keepAliveForJobRequest is what still holds the job.
    // Without it the late answer would find no job and the PUT would never be sent.
    job.reset();
    ASSERT_TRUE(platform::testing::spinUntil([] { return !bodies("PUT", kFirstJob).empty(); }));
    EXPECT_EQ(bodies("PUT", kFirstJob), (std::vector<std::string> { cancelBody() }));
}

TEST_F(ToolsJobsTest, AFailedRequestEndsTheJobWithItsError)
{
    struct Case {
        const char* name;
        std::string path;
        PrinterSimulator::Fault fault;
    };
    PrinterSimulator::Fault missing;
    missing.status = 404;
    PrinterSimulator::Fault broken;
    broken.status = 500;
    PrinterSimulator::Fault cut;
    cut.body = PrinterSimulator::BodyFault::Malformed;
    // The faults hit three stages: the capability read before anything is posted, the post itself,
    // and the first read of a job whose path is already known.
    const Case cases[] = {
        { "job read 404", kFirstJob, missing },
        { "job read 500", kFirstJob, broken },
        { "job read cut", kFirstJob, cut },
        { "job request 500", kJobs, broken },
        { "capability cut", "/InternalPrint/InternalPrintCap.xml", cut },
    };
    for (const auto& c : cases) {
        printer().reset();
        printer().scriptJobs(kJobs, script({ "Processing" }));
        // Set after the reset and the script, so that the fault applies to a printer that would
        // otherwise run the job normally.
        printer().setFault(c.path, c.fault);
        auto job = MPTOVAPrintReportJob::printReportJobWithPrintReportName(std::string("demoPage"));
        auto listener = listen(job);
        job->startJobOnDevice(simulatedDevice());
        ASSERT_TRUE(listener->waitFor("errorInfo")) << c.name;
        EXPECT_EQ(listener->events.back(), "errorInfo") << c.name;
        EXPECT_FALSE(job->isProcessing()) << c.name;
        // For the failed job reads the path had been set, so this checks that the failure handler
        // clears it.
        EXPECT_FALSE(job->jobPath()) << c.name;
        EXPECT_TRUE(job->jobError()) << c.name;
    }
}

TEST_F(ToolsJobsTest, NoNameNoJobAndNoDeviceNoRun)
{
    EXPECT_FALSE(MPTOVAPrintReportJob::printReportJobWithPrintReportName(std::nullopt));
    auto reporter = MPPrintReporter::printReporterForDevice(simulatedDevice());
    EXPECT_FALSE(reporter->startPrintJobWithPrintReportName(std::nullopt));
    EXPECT_FALSE(MPPrintReporter::printReporterForDevice(nullptr));
    auto job = MPTOVAPrintReportJob::printReportJobWithPrintReportName(std::string("demoPage"));
    // The start returns before a provider is made, which is why TOVAProvider() stays null.
    job->startJobOnDevice(nullptr);
    EXPECT_FALSE(job->TOVAProvider());
    EXPECT_FALSE(job->isProcessing());
}

TEST_F(ToolsJobsTest, TheReporterListsThePrintersReportsInItsOrder)
{
    auto reporter = MPPrintReporter::printReporterForDevice(simulatedDevice());
    auto listener = std::make_shared<ReportListener>();
    reporter->addDelegate(listener);
    // Two calls must bring two lists: the second is neither merged with the first nor dropped.
    reporter->scheduleRetrievingAvailableReports();
    reporter->scheduleRetrievingAvailableReports();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->reports.size() == 2; }));
    EXPECT_EQ(listener->reports[0], (std::vector<std::string> { "configurationPage", "printQualityReport", "cleaningPage" }));
    EXPECT_EQ(reporter->availableReports(), listener->reports[0]);

    PrinterSimulator::Fault broken;
    broken.status = 500;
    // The same resource now fails after two good reads, so the next retrieval must report an error
    // even though a list is already known.
    printer().setFault("/InternalPrint/InternalPrintCap.xml", broken);
    reporter->scheduleRetrievingAvailableReports();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return listener->failures.size() == 1; }));
    // The failure does not deliver the earlier list again.
    EXPECT_EQ(listener->reports.size(), 2u);
}
