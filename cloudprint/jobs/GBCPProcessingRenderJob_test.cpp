/*
 * Runs render jobs against a simulated print service and compares the statuses, requests, errors
 * and files that come out. The fixture keeps one simulator for a whole test and a fresh Listener
 * for each job, which is delegate and data source at once. A round sets the service's state, calls
 * makeJob, installs a status hook if it needs one, submits and waits in runUntilFinished. The hook
 * must come after makeJob, because that call replaces the listener it is stored in.
 */
#include "cloudprint/jobs/GBCPProcessingRenderJob.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "cloudprint/jobs/testing/CloudPrintJobTestPeer.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace cp_processing_render_job_test {

using platform::Value;
using Statuses = std::vector<std::uint32_t>;
using Output = testsupport::CloudPrintSimulator::RenderOutput;

// Records what the job reports. The status is stored before onStatus runs, so a hook that cancels
// from inside the callback still leaves the list in the true order, such as 1 and then 9.
struct Listener : GBCPProcessingRenderJobDelegate, GBCPProcessingRenderJobDataSource {
    Statuses statuses;
    int starts = 0, finishes = 0;
    std::vector<platform::Error> errors;
    std::vector<std::string> outputs;
    std::optional<platform::Data> bytes = platform::dataFromString("PK\x03\x04 a word-processing document");
    std::function<void(GBCPProcessingRenderJob&)> onStatus;

    void cloudPrintRenderJobDidStart(GBCPProcessingRenderJob&) override { ++starts; }
    void cloudPrintRenderJobStateDidChange(GBCPProcessingRenderJob& job) override
    {
        statuses.push_back(job.processingStatus());
        if (onStatus)
            onStatus(job);
    }
    void cloudPrintRenderJobDidObtainOutput(GBCPProcessingRenderJob&, const std::shared_ptr<GBCloudPrintRenderJobDocument>&,
        const std::string& path) override
    {
        outputs.push_back(path);
    }
    void cloudPrintRenderJobDidFinish(GBCPProcessingRenderJob&) override { ++finishes; }
    void cloudPrintRenderJobErrorOccurred(GBCPProcessingRenderJob&, const platform::Error& error) override
    {
        errors.push_back(error);
    }
    std::optional<platform::Data> cloudPrintRenderJobRequiredDataForDocument(GBCPProcessingRenderJob&,
        const std::shared_ptr<GBCloudPrintRenderJobDocument>&) override
    {
        return bytes;
    }
};

std::string fileContents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

class GBCPProcessingRenderJobTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_peer.start()); }
    // The downloaded files belong to the listener, so the test deletes them. A test that never
    // calls makeJob has no listener, hence the check.
    void TearDown() override
    {
        if (m_listener)
            for (const auto& path : m_listener->outputs)
                std::filesystem::remove(path);
    }

    // Starts a new round: the last job's files are deleted before their paths are lost with the
    // old listener, and the request log is cleared so that counts are for this job alone. The job
    // holds its data source weakly, so m_listener must stay set while it runs.
    std::shared_ptr<GBCPProcessingRenderJob> makeJob(
        Value::Dictionary parameters = { { "name", Value("letter.docx") }, { "format", Value("docx") } })
    {
        auto job = GBCPProcessingRenderJob::renderJobWithParameters(parameters);
        // At the standard interval of 5 seconds, each further poll would hold the test up for that
        // long.
        job->statusInterval = 0.05;
        job->setServiceManager(m_peer.manager());
        if (m_listener)
            for (const auto& path : m_listener->outputs)
                std::filesystem::remove(path);
        m_listener = std::make_shared<Listener>();
        job->addDelegate(m_listener);
        job->setDataSource(m_listener);
        m_peer.service().server().resetLog();
        return job;
    }
    // Waits for the first finish report, then until the job has settled, and then expects exactly
    // one, since a late second report would be missed by checking at once. A failed ASSERT leaves
    // this helper but not the calling test.
    void runUntilFinished(GBCPProcessingRenderJob& job)
    {
        ASSERT_TRUE(platform::testing::spinUntil([&] { return m_listener->finishes >= 1; }, 60))
            << "statuses so far: " << ::testing::PrintToString(m_listener->statuses);
        // Then until nothing is left that could report again.
        ASSERT_TRUE(m_peer.waitUntilSettled(job));
        EXPECT_EQ(m_listener->finishes, 1);
        EXPECT_FALSE(job.operation());
    }
    // The service's states for the job, given as soon as it exists.
    void scriptOnCreation(std::vector<std::string> states)
    {
        m_listener->onStatus = [this, states](GBCPProcessingRenderJob& reporting) {
            if (reporting.processingStatus() == kGBCPRenderJobCreated)
                m_peer.service().scriptRenderStates(m_peer.service().renderJobCount(), states);
        };
    }
    [[nodiscard]] std::size_t requests(const std::string& method, const std::string& suffix) const
    {
        return m_peer.requestCount(method, suffix);
    }

    cloudprint_job_testing::CloudPrintJobTestPeer m_peer;
    std::shared_ptr<Listener> m_listener;
};

// The statuses on each road the service's answers lead to.
TEST_F(GBCPProcessingRenderJobTest, StatusesFollowTheService)
{
    struct Case {
        const char* name;
        std::string documentState;
        std::vector<std::string> states;
        Statuses expected;
        std::size_t statusReads;
        bool downloads;
    };
    // In "job completed" the first answer, "Processing", lets the poll go on and the second,
    // "Completed", ends it: two reads, and no 6 because the document stays "Pending". In "document
    // rendered" the first answer already carries a finished document, so one read is enough
    // although the job is still "Processing".
    const Case cases[] = {
        // The document reported rendered: the poll ends at once.
        { "document rendered", "completed", { "Processing" }, { 1, 2, 3, 4, 5, 6, 7, 8 }, 1, true },
        // The job ends: the output is fetched (no document state said so).
        { "job completed", "Pending", { "Processing", "Completed" }, { 1, 2, 3, 4, 5, 7, 8 }, 2, true },
        { "unknown states", "Pending", { "Frobnicating", "", "Completed" }, { 1, 2, 3, 4, 5, 7, 8 }, 3, true },
        // Ended otherwise: aborted, without an error.
        { "aborted", "Pending", { "Aborted" }, { 1, 2, 3, 4, 5, 11 }, 1, false },
        { "with error", "Pending", { "Processing", "CompletedWithError" }, { 1, 2, 3, 4, 5, 11 }, 2, false },
        { "aborted yet rendered", "completed", { "Aborted" }, { 1, 2, 3, 4, 5, 11, 6 }, 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_peer.service().setRenderDocumentState(c.documentState);
        m_peer.service().setRenderOutput(Output::Pages, 3);
        auto job = makeJob();
        scriptOnCreation(c.states);
        job->submitJob();
        runUntilFinished(*job);
        EXPECT_EQ(m_listener->statuses, c.expected);
        EXPECT_EQ(m_listener->starts, 1);
        EXPECT_TRUE(m_listener->errors.empty());
        EXPECT_EQ(requests("GET", "/status/"), c.statusReads);
        EXPECT_EQ(requests("PUT", "/data"), 1u);
        ASSERT_EQ(m_listener->outputs.size(), c.downloads ? 1u : 0u);
        if (c.downloads) {
            EXPECT_EQ(cloudprint_job_testing::pdfPages(m_listener->outputs[0]), 3);
            EXPECT_TRUE(cloudprint_job_testing::qpdfChecks(m_listener->outputs[0]));
        }
    }
}

// A render that never ends is given up after the limit, with the failure
// report, instead of being polled for ever.
TEST_F(GBCPProcessingRenderJobTest, EndlessRenderIsGivenUp)
{
    auto job = makeJob();
    // Answers 1 to 3 are below the limit and the fourth reaches it, which gives four reads. The
    // single scripted state serves all of them.
    job->maximumStatusPolls = 4;
    scriptOnCreation({ "Processing" });
    job->submitJob();
    runUntilFinished(*job);
    // fail() retires the operation, so no step after the poll runs: there is no 7 and no request
    // for the output.
    EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 4, 5, 11 }));
    ASSERT_EQ(m_listener->errors.size(), 1u);
    EXPECT_EQ(m_listener->errors[0].domain(), "CloudPrintDomain");
    EXPECT_EQ(m_listener->errors[0].code(), 0);
    EXPECT_EQ(requests("GET", "/status/"), 4u);
    EXPECT_EQ(requests("GET", "/output"), 0u);
    EXPECT_TRUE(m_listener->outputs.empty());
    // Nothing polls afterwards: the job has settled.
    ASSERT_TRUE(m_peer.waitUntilSettled(*job));
    EXPECT_EQ(requests("GET", "/status/"), 4u);
}

// Outputs that are no usable PDF are handed on as the service sent them;
// the job itself ends normally and nothing crashes or waits.
TEST_F(GBCPProcessingRenderJobTest, BadOutputsArePassedOnAsSent)
{
    struct Case {
        Output output;
        int pages;
    };
    for (const Case& c : { Case { Output::Empty, -1 }, Case { Output::NotPDF, -1 }, Case { Output::ZeroPages, 0 } }) {
        SCOPED_TRACE(static_cast<int>(c.output));
        m_peer.service().setRenderOutput(c.output);
        auto job = makeJob();
        job->submitJob();
        runUntilFinished(*job);
        // There is no 6 in the list: the document does not read "completed", and the job's own
        // final state ends the poll.
        EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 4, 5, 7, 8 }));
        ASSERT_EQ(m_listener->outputs.size(), 1u);
        const std::string bytes = fileContents(m_listener->outputs[0]);
        if (c.output == Output::Empty)
            EXPECT_TRUE(bytes.empty());
        if (c.output == Output::NotPDF)
            EXPECT_EQ(bytes, "This is not a PDF document.\n");
        const int pages = cloudprint_job_testing::pdfPages(m_listener->outputs[0]);
        EXPECT_LE(pages, 0) << "pdfinfo counts " << pages << " pages";
    }
}

TEST_F(GBCPProcessingRenderJobTest, CancelAtEveryStatus)
{
    // Idle: at once, nothing sent.
    auto idle = makeJob();
    // Status 0 takes the immediate path of cancelJob, so the results can be checked without
    // turning the run loop.
    idle->cancelJob();
    EXPECT_EQ(m_listener->statuses, (Statuses { 10 }));
    EXPECT_EQ(m_listener->finishes, 1);
    EXPECT_EQ(m_peer.service().server().requestCount(), 0u);
    idle->submitJob(); // runs once: ignored after the cancel
    ASSERT_TRUE(m_peer.waitUntilSettled(*idle));
    EXPECT_EQ(m_peer.service().server().requestCount(), 0u);

    struct Case {
        std::uint32_t at;
        Statuses expected;
        std::size_t cancels;
        bool fails;
    };
    // In the row for status 3, the cancel is called from the report of that status, replaces
    // "General", sends one PUT and ends at 10, so 4 never appears. In the row for status 1 the
    // cancel fails without a PUT, so the job ends at 11 with an error.
    const Case cases[] = {
        // While the job is being created it has no cancel address yet.
        { 1, { 1, 9, 11 }, 0, true },
        { 2, { 1, 2, 9, 10 }, 1, false },
        { 3, { 1, 2, 3, 9, 10 }, 1, false },
        { 5, { 1, 2, 3, 4, 5, 9, 10 }, 1, false },
        // The download runs under "General" too.
        { 7, { 1, 2, 3, 4, 5, 7, 9, 10 }, 1, false },
        // Downloaded, but "General" has not reported its end yet.
        { 8, { 1, 2, 3, 4, 5, 7, 8, 9, 10 }, 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        m_peer.service().setRenderDocumentState("Pending");
        auto job = makeJob();
        bool cancelled = false;
        // One hook has to both cancel and script the states, so scriptOnCreation cannot be used.
        // It holds c and cancelled by reference, which works because the job has settled before
        // the round ends.
        m_listener->onStatus = [&](GBCPProcessingRenderJob& reporting) {
            if (reporting.processingStatus() == c.at && !cancelled) {
                cancelled = true;
                reporting.cancelJob();
            }
            if (reporting.processingStatus() == kGBCPRenderJobCreated)
                m_peer.service().scriptRenderStates(m_peer.service().renderJobCount(), { "Processing", "Completed" });
        };
        job->submitJob();
        runUntilFinished(*job);
        EXPECT_EQ(m_listener->statuses, c.expected);
        EXPECT_EQ(requests("PUT", "/cancel"), c.cancels);
        EXPECT_EQ(m_listener->errors.size(), c.fails ? 1u : 0u);
        if (c.cancels)
            EXPECT_EQ(m_peer.service().renderJobState(m_peer.service().renderJobCount()), "Cancelled");
    }

    // Finished: a cancel sends nothing.
    auto done = makeJob();
    scriptOnCreation({ "Completed" });
    done->submitJob();
    runUntilFinished(*done);
    const auto sent = m_peer.service().server().requestCount();
    // The status is 8 and the slot is empty, so cancelJob returns at its second check.
    done->cancelJob();
    ASSERT_TRUE(m_peer.waitUntilSettled(*done));
    EXPECT_EQ(m_peer.service().server().requestCount(), sent);
    EXPECT_EQ(done->processingStatus(), kGBCPRenderJobDownloaded);
}

// No bytes, the account signed out mid-job: the failure report.
TEST_F(GBCPProcessingRenderJobTest, FailuresEndTheJobWithTheirError)
{
    auto job = makeJob();
    // Done after makeJob, which creates a listener with bytes set. The upload then starts, giving
    // 3, and fails before 4.
    m_listener->bytes.reset();
    job->submitJob();
    runUntilFinished(*job);
    EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 11 }));
    ASSERT_EQ(m_listener->errors.size(), 1u);
    EXPECT_EQ(m_listener->errors[0].domain(), "MPCPOperationErrorDomain");
    EXPECT_EQ(m_listener->errors[0].code(), -999);
    job->submitJob(); // a render job runs once
    ASSERT_TRUE(m_peer.waitUntilSettled(*job));
    // Still four entries: status 11 is not 0, so submitJob returned without starting anything.
    EXPECT_EQ(m_listener->statuses.size(), 4u);

    auto signedOut = makeJob();
    // Status 5 is reported after the upload and before the first poll, so the job goes on to the
    // status read signed out.
    m_listener->onStatus = [](GBCPProcessingRenderJob& reporting) {
        if (reporting.processingStatus() == kGBCPRenderJobRendering)
            MPOAuthCenter::setDefaultCenter(cloudprint_job_testing::signedOutCenter());
    };
    signedOut->submitJob();
    runUntilFinished(*signedOut);
    EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 4, 5, 11 }));
    ASSERT_EQ(m_listener->errors.size(), 1u);
    EXPECT_EQ(m_listener->errors[0].domain(), "CloudPrintDomain");
    // The default centre is replaced for later jobs too, so the account must be signed in again
    // before the next one runs.
    m_peer.signIn();

    // An abort: 11, the finish on the next pass.
    auto aborted = makeJob();
    // The abort comes from inside a callback of the running operation. Its finish report is
    // scheduled, so the run loop must turn before finishes reaches 1.
    m_listener->onStatus = [](GBCPProcessingRenderJob& reporting) {
        if (reporting.processingStatus() == kGBCPRenderJobUploading)
            reporting.abortJob();
    };
    aborted->submitJob();
    runUntilFinished(*aborted);
    EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 11 }));
    EXPECT_TRUE(m_listener->errors.empty());
}

// Checks the resources as the factory builds them; no job is submitted.
TEST_F(GBCPProcessingRenderJobTest, ParametersMakeTheTicket)
{
    struct Case {
        Value::Dictionary parameters;
        std::string fileName;
        std::optional<std::string> format;
        std::optional<std::string> orientation;
    };
    // The second row gives both a name and a format, so the name wins, and "docx" drops the
    // orientation. The third shows the format lower-cased while the file name keeps "DOCX" as
    // given.
    const Case cases[] = {
        { { { "format", Value("xlsx") }, { "orientation", Value("Landscape") }, { "mediasize", Value("IsoA4_210x297mm") } },
            "File.xlsx", "xlsx", "Landscape" },
        { { { "name", Value("n") }, { "format", Value("docx") }, { "orientation", Value("Landscape") } }, "n", "docx",
            std::nullopt },
        { { { "format", Value("DOCX") }, { "orientation", Value("Landscape") } }, "File.DOCX", "docx", "Landscape" },
        { {}, "File", std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        auto job = GBCPProcessingRenderJob::renderJobWithParameters(c.parameters);
        auto document = job->documents()->documents().front();
        EXPECT_EQ(job->jobDescription()->jobName, c.fileName);
        EXPECT_EQ(job->jobDescription()->jobOriginatingUserName, "jobs@example.com");
        EXPECT_EQ(job->processingElements()->startImmediately, true);
        EXPECT_EQ(job->processingElements()->outputDevice, "pdf");
        EXPECT_EQ(document->documentDescription()->documentName, c.fileName);
        EXPECT_EQ(document->documentDescription()->format, c.format);
        EXPECT_EQ(document->processingElements()->orientation, c.orientation);
    }
    // The first row is the one that passes a media size, so this is checked outside the loop.
    EXPECT_EQ(GBCPProcessingRenderJob::renderJobWithParameters(cases[0].parameters)
                  ->documents()->documents().front()->processingElements()->mediaSize,
        "IsoA4_210x297mm");
}

} // namespace cp_processing_render_job_test
