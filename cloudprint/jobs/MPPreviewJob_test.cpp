/*
 * Tests preview jobs first on the base class alone, with a probe subclass, and then as real cloud
 * and render jobs talking to a simulated service. Recorder is both delegate and data source and
 * logs each callback as text, so a test can compare the exact order of events. The fixture points
 * the shared service manager and the print job history at the simulator before each test and
 * unhooks them afterwards. Cloud work is asynchronous, so those tests spin the run loop until
 * enough runs have ended in "complete" or "failed".
 */
#include "cloudprint/jobs/MPPreviewJob.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "cloudprint/history/MPCPPrintJobHistoryManager.h"
#include "cloudprint/jobs/GBCPPrintJob.h"
#include "cloudprint/jobs/MPCPPreviewJobs.h"
#include "cloudprint/jobs/testing/CloudPrintJobTestPeer.h"
#include "cloudprint/printers/GBCPPrintService.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace preview_job_test {

using platform::Value;

// The state table: each cloud job status and the preview state it leads
// to; every other status, unknown ones included, leaves the state.
TEST(MPPreviewJob, StateMap)
{
    // Written out apart from the switch statements, so a changed case there fails here.
    const std::map<std::uint32_t, MPPreviewJobState> print {
        { 7, MPPreviewJobStateRendering }, { 9, MPPreviewJobStateDownloading }, { 10, MPPreviewJobStateDownloaded },
        { 15, MPPreviewJobStateCancelled }, { 16, MPPreviewJobStateFailed },
    };
    const std::map<std::uint32_t, MPPreviewJobState> render {
        { 5, MPPreviewJobStateRendering }, { 7, MPPreviewJobStateDownloading }, { 8, MPPreviewJobStateDownloaded },
        { 10, MPPreviewJobStateCancelled }, { 11, MPPreviewJobStateFailed },
    };
    // Covers every status from 0 to 16, then 17, 99 and the largest 32-bit value as unknown ones.
    // For render jobs, whose statuses end at 11, everything from 12 up is unknown.
    for (std::uint32_t status : { 0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 99u, 0xffffffffu }) {
        SCOPED_TRACE(status);
        const auto p = print.find(status);
        // A status missing from the map must give none. Status 8, for example, gives none for a
        // print job but Downloaded for a render job.
        EXPECT_EQ(MPPreviewJobBase::stateForPrintJobStatus(status), p == print.end() ? std::nullopt : std::optional(p->second));
        const auto r = render.find(status);
        EXPECT_EQ(MPPreviewJobBase::stateForRenderJobStatus(status), r == render.end() ? std::nullopt : std::optional(r->second));
    }
}

// What a delegate hears, in order.
struct Recorder : MPPreviewJobDelegate, MPPreviewJobDatasource {
    std::vector<std::string> events;
    // The same state changes as in events, kept as numbers so that a test can clear events and
    // still check the whole run of states.
    std::vector<int> states;
    std::optional<platform::Error> failure;
    // When empty, the data source answers none, which is how a test makes the upload fail.
    std::optional<platform::Data> bytes;
    // Shows whether a run asked for the document again.
    int dataRequests { 0 };
    // Logs the state at the moment of the call: "start@0" proves that the delegate heard of the
    // start before state 1 was set.
    void previewJobDidStart(MPPreviewJob& job) override { events.push_back("start@" + std::to_string(job.state())); }
    void previewJobStateChanged(MPPreviewJob& job) override
    {
        events.push_back("state " + std::to_string(job.state()));
        states.push_back(job.state());
    }
    void previewJobFailedWithError(MPPreviewJob&, const platform::Error& error) override
    {
        events.push_back("failed");
        failure = error;
    }
    void previewJobDidComplete(MPPreviewJob&) override { events.push_back("complete"); }
    std::optional<platform::Data> previewJobRequiresData(MPPreviewJob&) override
    {
        ++dataRequests;
        return bytes;
    }
};

// The base's start order, state changes and reset.
struct ProbeJob : MPPreviewJobBase {
    using MPPreviewJobBase::MPPreviewJobBase;
    // Points into the recorder's list, so generation and delegate callbacks land in one sequence.
    // It must be set before the start, as performPreviewGeneration uses it without a check.
    std::vector<std::string>* events { nullptr };
    void performPreviewGeneration() override
    {
        // Tells whether a path from an earlier run was still there when generation began.
        events->push_back(previewFilePath() ? "generate with a path" : "generate");
        // Leaves a path behind for the next start to clear; no file is made.
        setPreviewFilePath(std::string("/tmp/old.pdf"));
    }
};

TEST(MPPreviewJob, StartStateAndReset)
{
    auto recorder = std::make_shared<Recorder>();
    // The base only stores the print service, so null will do here.
    auto job = std::make_shared<ProbeJob>("application/msword", nullptr);
    job->events = &recorder->events;
    job->setDelegate(recorder);
    auto info = std::make_shared<GBPrintInfo>();
    job->startWithPrintInfo(info);
    EXPECT_EQ(job->printInfo(), info);
    EXPECT_FALSE(job->isCanBzAdadeed());
    // Started told before state 1; then generation.
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "start@0", "state 1", "generate" }));
    // A second start clears the path before generating again; the same
    // state is told once.
    recorder->events.clear();
    // Nothing has moved the job out of state 1, so setState(1) returns early and no "state 1"
    // follows "start@1".
    job->startWithPrintInfo(info);
    EXPECT_EQ(recorder->events, (std::vector<std::string> { "start@1", "generate" }));
    job->setState(MPPreviewJobStateRendering);
    job->setState(MPPreviewJobStateRendering);
    // Only events was cleared above, so the 1 is from the first start. The second start and the
    // repeated Rendering add nothing.
    EXPECT_EQ(recorder->states, (std::vector<int> { 1, 3 }));
    // Reset goes to idle silently.
    job->reset();
    EXPECT_EQ(job->state(), MPPreviewJobStateIdle);
    EXPECT_EQ(recorder->states, (std::vector<int> { 1, 3 }));
    // No data source: no bytes, no crash.
    job->setDelegate(nullptr);
    // No delegate hears this start, but the probe still logs into the recorder's list, which the
    // local pointer keeps alive.
    job->startWithPrintInfo(info);
}

class PreviewJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_peer.start());
        m_history = MPCPPrintJobHistoryManager::managerWithServiceManager(m_peer.manager());
        GBCPPrintJob::setHistoryManager(m_history);
        // Only RenderPreview gives its job a manager of its own; the other tests leave the jobs to
        // the shared one.
        GBCloudPrintServiceManager::setSharedServiceManager(m_peer.manager());
        m_service = GBCPPrintService::serviceWithID("P-1");
        GBCPPrinterAttributesResolver resolver;
        // The resolver's callback is called by hand, so the service has its attributes without a
        // resolver having to run.
        m_service->printerAttributesResolverDidResolveAttributes(resolver,
            Value::dictionary({ { "ID", "P-1" }, { "email", "printer@example.com" },
                { "status", Value::dictionary({ { "connection", true } }) } }));
        m_info = std::make_shared<GBPrintInfo>();
        m_info->setPaperValidate(GBPaperDescriptionManager::defaultManager()->genericPaperNamed("na-letter"), false);
        m_info->setJobName(std::string("report"));
        m_recorder = std::make_shared<Recorder>();
        // The space after \x04 ends the hex escape; without it the "a" would be read as one more
        // hex digit.
        m_recorder->bytes = platform::dataFromString("PK\x03\x04 a word-processing document");
    }
    void TearDown() override
    {
        m_history->stop();
        // Both hooks are static and would otherwise carry this test's objects into the next one.
        GBCPPrintJob::setHistoryManager(nullptr);
        GBCloudPrintServiceManager::setSharedServiceManager(nullptr);
    }
    // Counts the ended runs since the recorder was made, so a second run on the same recorder
    // needs a count of 2. A failure ends a run too, so callers still have to check which event
    // came last.
    [[nodiscard]] bool finished(std::size_t count = 1)
    {
        return platform::testing::spinUntil([&] {
            return static_cast<std::size_t>(std::count_if(m_recorder->events.begin(), m_recorder->events.end(),
                       [](const std::string& e) { return e == "complete" || e == "failed"; }))
                >= count;
        }, 60);
    }
    [[nodiscard]] std::size_t requests(const std::string& method, const std::string& suffix) const
    {
        return m_peer.requestCount(method, suffix);
    }

    // Declared first and so destroyed last, after the history manager and the service that were
    // set up against it.
    cloudprint_job_testing::CloudPrintJobTestPeer m_peer;
    std::shared_ptr<MPCPPrintJobHistoryManager> m_history;
    std::shared_ptr<GBCPPrintService> m_service;
    std::shared_ptr<GBPrintInfo> m_info;
    std::shared_ptr<Recorder> m_recorder;
};

static constexpr const char* kDocx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

// A cloud printer's preview: states 1 to 5, the preview file, and then a
// print over the same job with no second upload.
TEST_F(PreviewJobTest, PrintPreviewThenPrintWithoutASecondUpload)
{
    // The factory returns a general preview job; the cast proves that a cloud printer's service
    // picks the cloud print kind.
    auto preview = std::dynamic_pointer_cast<MPCPPrintPreviewJob>(m_service->previewJobWithMIMEType(kDocx));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->MIMEType(), kDocx);
    EXPECT_EQ(preview->cloudPrintService(), m_service);
    // Far below the default of 5.0, to keep the wait short.
    preview->statusInterval = 0.05;
    // The job holds its delegate and data source weakly; the fixture's pointer keeps the recorder
    // alive.
    preview->setDelegate(m_recorder);
    preview->setDataSource(m_recorder);
    preview->startWithPrintInfo(m_info);
    EXPECT_FALSE(preview->isCanBzAdadeed()); // its job runs
    ASSERT_TRUE(finished());
    // States 3, 4 and 5 match print job statuses 7, 9 and 10. State 2 is not in the status table,
    // so it has to be set by the job itself.
    EXPECT_EQ(m_recorder->states, (std::vector<int> { 1, 2, 3, 4, 5 }));
    EXPECT_EQ(m_recorder->events.back(), "complete");
    EXPECT_EQ(m_recorder->dataRequests, 1);
    ASSERT_TRUE(preview->previewFilePath());
    EXPECT_EQ(cloudprint_job_testing::pdfPages(*preview->previewFilePath()), 1);
    EXPECT_TRUE(preview->isCanBzAdadeed());
    // The ticket named the document's format and the job.
    const auto& parameters = preview->printJob()->parameters();
    EXPECT_EQ(parameters.at("format"), Value("docx"));
    EXPECT_EQ(parameters.at("name"), Value("report"));

    // A new paper rewrites the tickets of the same job.
    m_info->setPaperValidate(GBPaperDescriptionManager::defaultManager()->genericPaperNamed("iso-a4"), false);
    // Kept to compare identity after the restart, and to inspect the job once the preview has let
    // it go.
    auto processing = preview->printJob();
    preview->startWithPrintInfo(m_info);
    // The first run's "complete" is still in the log, so a count of 1 would be met at once.
    ASSERT_TRUE(finished(2));
    EXPECT_EQ(preview->printJob(), processing);
    // Two preview runs, yet only one job was created on the service.
    EXPECT_EQ(requests("POST", "/jobs/printjobs/"), 1u);

    // Printed from the preview: the processing job moves to the print job.
    m_peer.service().scriptJobStates(1, { "Completed" });
    auto job = m_service->submitJobForPreviewJob(preview, m_info);
    ASSERT_TRUE(job);
    EXPECT_FALSE(preview->printJob());
    EXPECT_FALSE(processing->dataSource());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return job->isCompleted(); }, 60));
    EXPECT_TRUE(job->isCompletedSuccessfully());
    // One upload has served both previews and the print.
    EXPECT_EQ(m_peer.service().dataUploads().size(), 1u);
    EXPECT_EQ(requests("POST", "/print"), 1u);
}

// A second start while the first preview is still made replaces its job.
TEST_F(PreviewJobTest, RestartWhileBusyReplacesTheJob)
{
    auto preview = MPCPPrintPreviewJob::previewJobWithMIMEType(kDocx, m_service);
    preview->statusInterval = 0.05;
    preview->setDelegate(m_recorder);
    preview->setDataSource(m_recorder);
    preview->startWithPrintInfo(m_info);
    // Holding the first job keeps its address from being reused, so the comparison below really
    // tells two jobs apart.
    auto first = preview->printJob();
    // The run loop has not turned since the first start, so that job is still under way.
    preview->startWithPrintInfo(m_info);
    EXPECT_NE(preview->printJob(), first);
    ASSERT_TRUE(finished());
    // This needs a held job at rest, so it is waited for rather than read once.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return preview->isCanBzAdadeed(); }, 60));
    EXPECT_EQ(preview->state(), MPPreviewJobStateDownloaded);
    // Reset lets the job go silently.
    const auto told = m_recorder->states.size();
    preview->reset();
    EXPECT_EQ(preview->state(), MPPreviewJobStateIdle);
    EXPECT_FALSE(preview->printJob());
    EXPECT_EQ(m_recorder->states.size(), told);
}

// Bad input: no bytes fails the preview with its error; other kinds of
// service or preview give nothing.
TEST_F(PreviewJobTest, FailuresAndRefusals)
{
    m_recorder->bytes.reset();
    auto preview = MPCPPrintPreviewJob::previewJobWithMIMEType(kDocx, m_service);
    preview->statusInterval = 0.05;
    preview->setDelegate(m_recorder);
    preview->setDataSource(m_recorder);
    preview->startWithPrintInfo(m_info);
    ASSERT_TRUE(finished());
    // Being last, it shows that the change to the failed state was told before the error.
    EXPECT_EQ(m_recorder->events.back(), "failed");
    EXPECT_EQ(preview->state(), MPPreviewJobStateFailed);
    ASSERT_TRUE(m_recorder->failure);
    EXPECT_EQ(m_recorder->failure->domain(), "MPCPOperationErrorDomain");
    EXPECT_EQ(m_recorder->failure->code(), -999);

    // Never started; it serves only to show what a render preview refuses.
    auto render = MPCPRenderPreviewJob::previewJobWithMIMEType(kDocx, m_service);
    ASSERT_TRUE(render);
    EXPECT_TRUE(render->isCanBePreviewed());
    EXPECT_FALSE(render->isCanBzAdadeed());
    // A render preview keeps the base's answer of false, and the service makes no print job from
    // it.
    EXPECT_FALSE(m_service->submitJobForPreviewJob(render, m_info));
    EXPECT_FALSE(MPCPPrintPreviewJob::previewJobWithMIMEType(kDocx, nullptr));
    // The refused submission must leave no job behind in the service.
    EXPECT_TRUE(m_service->jobs().empty());
}

// Any printer's render preview: the PDF the service renders.
TEST_F(PreviewJobTest, RenderPreview)
{
    // Two pages, so the page count below can only match the output set up here.
    m_peer.service().setRenderOutput(testsupport::CloudPrintSimulator::RenderOutput::Pages, 2);
    // Unlike the cloud print kind, which refuses a null service, a render preview can be made
    // without one.
    auto preview = MPCPRenderPreviewJob::previewJobWithMIMEType(kDocx, nullptr);
    preview->statusInterval = 0.05;
    // Has to come before the start, because it applies only to jobs made from then on.
    preview->setServiceManager(m_peer.manager());
    preview->setDelegate(m_recorder);
    preview->setDataSource(m_recorder);
    preview->startWithPrintInfo(m_info);
    ASSERT_TRUE(finished());
    EXPECT_EQ(m_recorder->events.back(), "complete");
    // The same sequence as for a cloud printer, though here 3, 4 and 5 come from render statuses
    // 5, 7 and 8.
    EXPECT_EQ(m_recorder->states, (std::vector<int> { 1, 2, 3, 4, 5 }));
    ASSERT_TRUE(preview->previewFilePath());
    EXPECT_EQ(cloudprint_job_testing::pdfPages(*preview->previewFilePath()), 2);
    EXPECT_TRUE(cloudprint_job_testing::qpdfChecks(*preview->previewFilePath()));
    // The preview file outlives the run, so the test deletes it.
    std::filesystem::remove(*preview->previewFilePath());
}

} // namespace preview_job_test
