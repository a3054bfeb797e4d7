/*
 * Drives GBCPProcessingPrintJob from submission to finish against a scripted service, and checks
 * the order of statuses, the finish and error reports and the requests sent. makeJob ties a job to
 * the peer's manager and to a new Listener, which records the job's reports and also supplies the
 * bytes to upload. A test scripts the service's answers where they matter, submits, and lets
 * runUntilFinished spin the run loop until the finish report is in, before it compares the
 * records. Cancels during a run, aborts and the sign-out are made from Listener::onStatus, so they
 * reach the job inside its own status report. The last test submits nothing and reads the resource
 * tree alone.
 */
#include "cloudprint/jobs/GBCPProcessingPrintJob.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "cloudprint/account/MPOAuthCenter.h"
#include "cloudprint/jobs/testing/CloudPrintJobTestPeer.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace cp_processing_print_job_test {

using platform::Value;
using Statuses = std::vector<std::uint32_t>;

// Delegate and data source in one object. Its records add up over all submissions of the job it is
// attached to, so a second run's statuses follow the first's in the same list.
struct Listener : GBCPProcessingPrintJobDelegate, GBCPProcessingPrintJobDataSource {
    Statuses statuses;
    int starts = 0, finishes = 0;
    std::vector<platform::Error> errors;
    std::vector<std::string> previews;
    // Handed out whenever the job asks for the document's data. A test that resets it must do so
    // after makeJob, which brings a new listener with these bytes set again.
    std::optional<platform::Data> bytes = platform::dataFromString("%PDF-1.4 the document");
    // Called with each new status (the job's own thread, inside the report).
    std::function<void(GBCPProcessingPrintJob&)> onStatus;

    void cloudPrintPrintJobDidStart(GBCPProcessingPrintJob&) override { ++starts; }
    void cloudPrintPrintJobStateDidChange(GBCPProcessingPrintJob& job) override
    {
        // Recorded before the hook runs: a cancel made in the hook can report further statuses
        // from inside this call, and they have to land behind this one in the list.
        statuses.push_back(job.processingStatus());
        if (onStatus)
            onStatus(job);
    }
    void cloudPrintPrintJobDidFinish(GBCPProcessingPrintJob&) override { ++finishes; }
    void cloudPrintPrintJobErrorOccurred(GBCPProcessingPrintJob&, const platform::Error& error) override
    {
        errors.push_back(error);
    }
    void cloudPrintPrintJobDidObtainPreview(GBCPProcessingPrintJob&, const std::shared_ptr<GBCloudPrintPrintJobDocument>&,
        const std::string& path) override
    {
        previews.push_back(path);
    }
    std::optional<platform::Data> cloudPrintPrintJobRequiredDataForDocument(GBCPProcessingPrintJob&,
        const std::shared_ptr<GBCloudPrintPrintJobDocument>&) override
    {
        return bytes;
    }
};

class GBCPProcessingPrintJobTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // service that did not start.
    void SetUp() override { ASSERT_TRUE(m_peer.start()); }

    std::shared_ptr<GBCPProcessingPrintJob> makeJob(Value::Dictionary parameters = { { "name", Value("report") },
                                                        { "format", Value("pdf") }, { "printerID", Value("P-1") } })
    {
        auto job = GBCPProcessingPrintJob::printJobWithParameters(parameters);
        // Keeps the polling short: the three gaps between four status reads take 0.15 s in place
        // of 15 s at the default of 5 s.
        job->statusInterval = 0.05;
        job->setServiceManager(m_peer.manager());
        // A new listener for each job, so its counts start at zero and a job made earlier in the
        // test cannot add to them. The job holds its data source weakly, so m_listener must stay
        // set until the upload has asked for the bytes.
        m_listener = std::make_shared<Listener>();
        job->addDelegate(m_listener);
        job->setDataSource(m_listener);
        return job;
    }
    // Waits for the finish report, then until nothing is left that could
    // send a late one.
    void runUntilFinished(GBCPProcessingPrintJob& job, int finishes = 1)
    {
        // The count is the listener's total, not that of the latest run. After a second submission
        // the caller passes 2; with 1 the report of the first run would end the wait at once.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return m_listener->finishes >= finishes; }, 60))
            << "statuses so far: " << ::testing::PrintToString(m_listener->statuses);
        // Without this wait a second finish report or an extra status read could arrive after the
        // test's exact counts were compared, and go unnoticed.
        ASSERT_TRUE(m_peer.waitUntilSettled(job));
        EXPECT_FALSE(job.isProcessing());
    }
    [[nodiscard]] std::size_t requests(const std::string& method, const std::string& suffix) const
    {
        return m_peer.requestCount(method, suffix);
    }

    // GoogleTest builds a new fixture for each test, and job numbers start at 1 in each, which the
    // tests rely on when they name job 1.
    cloudprint_job_testing::CloudPrintJobTestPeer m_peer;
    std::shared_ptr<Listener> m_listener;
};

// The print road to each way the service can end the job, unknown states
// in between keeping the poll going.
TEST_F(GBCPProcessingPrintJobTest, PrintRoadEndsByTheServicesState)
{
    struct Case {
        std::vector<std::string> states;
        std::uint32_t final;
        // One read for each scripted state, the last of which ends the poll: "Pending", "Aborted"
        // gives 2.
        std::size_t statusReads;
    };
    const Case cases[] = {
        { { "Processing", "Completed" }, kGBCPPrintJobCompleted, 2 },
        { { "Cancelled" }, kGBCPPrintJobCancelled, 1 },
        { { "Pending", "Aborted" }, kGBCPPrintJobFailed, 2 },
        { { "CompletedWithError" }, kGBCPPrintJobFailed, 1 },
        { { "Error" }, kGBCPPrintJobFailed, 1 },
        { { "Frobnicating", "", "TimedOut", "Completed" }, kGBCPPrintJobCompleted, 4 },
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.states.back());
        // Empties the request log so that the counts below belong to this case alone. The
        // service's job numbers run on, which is why id is counted outside the loop.
        m_peer.service().server().resetLog();
        auto job = makeJob();
        // Has to come before submitJob, since the job resource that takes these states is created
        // by the submission.
        m_peer.service().scriptNewJobStates(c.states);
        ++id;
        job->submitJob();
        runUntilFinished(*job);
        EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 4, 11, 12, c.final }));
        EXPECT_EQ(m_listener->starts, 1);
        EXPECT_EQ(m_listener->finishes, 1);
        // Holds for the cases that end in 16 too: a failure read from the service's job state
        // comes with a finish report but no error report.
        EXPECT_TRUE(m_listener->errors.empty());
        EXPECT_TRUE(job->isDataUploaded());
        EXPECT_EQ(requests("POST", "/jobs/printjobs/"), 1u);
        EXPECT_EQ(requests("PUT", "/data"), 1u);
        EXPECT_EQ(requests("POST", "/print"), 1u);
        EXPECT_EQ(requests("GET", "/status/"), c.statusReads);
        EXPECT_EQ(m_peer.service().uploadedData(id, 1), "%PDF-1.4 the document");
    }
}

// Preview, preview again (tickets only), then print: one upload in all.
TEST_F(GBCPProcessingPrintJobTest, PreviewThenUpdateThenPrintUploadsOnce)
{
    auto job = makeJob();
    job->setShouldPreview(true);
    job->submitJob();
    runUntilFinished(*job);
    EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 4, 7, 8, 9, 10 }));
    ASSERT_EQ(m_listener->previews.size(), 1u);
    EXPECT_TRUE(cloudprint_job_testing::pdfPages(m_listener->previews[0]) == 1) << m_listener->previews[0];
    // The preview file belongs to the listeners, so the test deletes it once it has been read.
    std::filesystem::remove(m_listener->previews[0]);
    EXPECT_TRUE(job->isCanUpdate());

    // A new paper: the ticket is rewritten and previewed again.
    job->setParameters({ { "mediasize", Value("IsoA4_210x297mm") } });
    job->submitJob();
    runUntilFinished(*job, 2);
    // The second run adds 5, 6, 7, 8, 9, 10 to the first. Writing the ticket (5, 6) takes the
    // place of creating and uploading (1 to 4), and no 0 appears because the job resource is kept.
    EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 4, 7, 8, 9, 10, 5, 6, 7, 8, 9, 10 }));
    ASSERT_EQ(m_listener->previews.size(), 2u);
    std::filesystem::remove(m_listener->previews[1]);

    // Job 1 exists by now, so its states are scripted by number; a script for new jobs would not
    // fit here.
    m_peer.service().scriptJobStates(1, { "Completed" });
    job->setShouldPreview(false);
    job->submitJob();
    runUntilFinished(*job, 3);
    EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 4, 7, 8, 9, 10, 5, 6, 7, 8, 9, 10, 5, 6, 11, 12, 13 }));
    EXPECT_EQ(m_peer.service().dataUploads().size(), 1u);
    EXPECT_EQ(requests("POST", "/jobs/printjobs/"), 1u);
    // One rewrite for each of the two later submissions; the first submission sends none to this
    // path.
    EXPECT_EQ(requests("PUT", "/documents/1/processingelements/"), 2u);
    // The second ticket carries the new paper.
    std::string lastTicket;
    // Runs on to the last match, which is the ticket of the print submission. The paper was set
    // before the second preview, so finding it here also shows that it is kept from one submission
    // to the next.
    for (const auto& request : m_peer.service().requests())
        if (request.method == "PUT" && request.path.ends_with("/documents/1/processingelements/"))
            lastTicket = request.body;
    EXPECT_NE(lastTicket.find("<ns1:MediaSizeName>IsoA4_210x297mm</ns1:MediaSizeName>"), std::string::npos) << lastTicket;
}

// cancelJob at each status the job passes on both roads.
TEST_F(GBCPProcessingPrintJobTest, CancelAtEveryStatus)
{
    struct Case {
        bool preview;
        std::uint32_t at;
        Statuses expected;
        std::size_t cancels;
    };
    // In most rows 14 follows the status at which the cancel was made. A cancel at 1 has to wait
    // for the job resource, so 2 is still reported first; one at 8 still lets 9 through before 14.
    const Case cases[] = {
        { false, 1, { 1, 2, 14, 15 }, 1 },
        { false, 2, { 1, 2, 14, 15 }, 1 },
        { false, 3, { 1, 2, 3, 14, 15 }, 1 },
        { false, 4, { 1, 2, 3, 4, 14, 15 }, 1 },
        { false, 11, { 1, 2, 3, 4, 11, 14, 15 }, 1 },
        { false, 12, { 1, 2, 3, 4, 11, 12, 14, 15 }, 1 },
        // Final: nothing is sent.
        { false, 13, { 1, 2, 3, 4, 11, 12, 13 }, 0 },
        { true, 7, { 1, 2, 3, 4, 7, 14, 15 }, 1 },
        { true, 8, { 1, 2, 3, 4, 7, 8, 9, 14, 15 }, 1 },
        { true, 9, { 1, 2, 3, 4, 7, 8, 9, 14, 15 }, 1 },
        { true, 10, { 1, 2, 3, 4, 7, 8, 9, 10, 14, 15 }, 1 },
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.preview ? "preview" : "print") << " at " << c.at);
        m_peer.service().server().resetLog();
        auto job = makeJob();
        m_peer.service().scriptNewJobStates({ "Processing", "Completed" });
        ++id;
        job->setShouldPreview(c.preview);
        bool cancelled = false;
        // Captures the case and the flag by reference, so the job must be finished and settled
        // before this pass of the loop ends. The flag keeps it to a single cancelJob call.
        m_listener->onStatus = [&](GBCPProcessingPrintJob& reporting) {
            if (reporting.processingStatus() == c.at && !cancelled) {
                cancelled = true;
                reporting.cancelJob();
            }
        };
        job->submitJob();
        runUntilFinished(*job);
        EXPECT_EQ(m_listener->statuses, c.expected);
        EXPECT_EQ(m_listener->finishes, 1);
        EXPECT_EQ(requests("PUT", "/cancel"), c.cancels);
        // In the row for status 13 no cancel is sent, so the service's job is not expected to be
        // "Cancelled".
        if (c.cancels)
            EXPECT_EQ(m_peer.service().jobState(id), "Cancelled");
        EXPECT_TRUE(m_listener->errors.empty());
    }
}

TEST_F(GBCPProcessingPrintJobTest, CancelBeforeSubmissionSendsNothing)
{
    auto job = makeJob();
    job->cancelJob();
    // With no job at the service there is nothing to wait for: the status goes from 0 straight to
    // 15, without 14, before cancelJob returns.
    EXPECT_EQ(m_listener->statuses, (Statuses { 15 }));
    EXPECT_EQ(m_listener->finishes, 0); // 0.1 s later
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_listener->finishes == 1; }, 5));
    EXPECT_EQ(m_peer.service().server().requestCount(), 0u);

    // A submission within the 0.1 s withdraws the report and starts over.
    auto second = makeJob();
    second->cancelJob();
    m_peer.service().scriptNewJobStates({ "Completed" });
    second->submitJob();
    runUntilFinished(*second);
    // The 0 after 15 marks the start over. A single finish report shows that the cancel's own one
    // was withdrawn; had it been sent as well, the count would be 2.
    EXPECT_EQ(m_listener->statuses, (Statuses { 15, 0, 1, 2, 3, 4, 11, 12, 13 }));
    EXPECT_EQ(m_listener->finishes, 1);
}

// A cancel the service refuses is the job's failure.
TEST_F(GBCPProcessingPrintJobTest, RefusedCancelFails)
{
    m_peer.service().failCancels(true);
    auto job = makeJob();
    m_listener->onStatus = [](GBCPProcessingPrintJob& reporting) {
        if (reporting.processingStatus() == 4)
            reporting.cancelJob();
    };
    job->submitJob();
    runUntilFinished(*job);
    // The cancel starts as usual with 14, but the refusal leads to 16 in place of 15 and brings
    // exactly one error.
    EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 4, 14, 16 }));
    ASSERT_EQ(m_listener->errors.size(), 1u);
    EXPECT_EQ(m_listener->errors[0].domain(), "CloudPrintDomain");
}

TEST_F(GBCPProcessingPrintJobTest, CancelPreviewKeepsTheUploadedJob)
{
    auto job = makeJob();
    job->setShouldPreview(true);
    m_listener->onStatus = [](GBCPProcessingPrintJob& reporting) {
        if (reporting.processingStatus() == 7)
            reporting.cancelPreview();
    };
    job->submitJob();
    runUntilFinished(*job);
    // Cancelling the preview at 7 takes the job back to 4, the status of an uploaded job, and not
    // to 15. No cancel request goes out, so the service keeps the job and its data for the print
    // below.
    EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 4, 7, 4 }));
    EXPECT_TRUE(job->isCanUpdate());
    EXPECT_EQ(requests("PUT", "/cancel"), 0u);

    m_listener->onStatus = nullptr;
    m_peer.service().scriptJobStates(1, { "Completed" });
    job->setShouldPreview(false);
    job->submitJob();
    runUntilFinished(*job, 2);
    EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 4, 7, 4, 5, 6, 11, 12, 13 }));
    EXPECT_EQ(m_peer.service().dataUploads().size(), 1u);

    // Before the upload a preview cancel is a cancel.
    auto early = makeJob();
    early->setShouldPreview(true);
    m_listener->onStatus = [](GBCPProcessingPrintJob& reporting) {
        if (reporting.processingStatus() == 3)
            reporting.cancelPreview();
    };
    early->submitJob();
    runUntilFinished(*early);
    EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 14, 15 }));
}

// What fails the job: no bytes, the account signed out (its token
// refused) mid-job, an abort. Nothing is left running.
TEST_F(GBCPProcessingPrintJobTest, FailuresEndTheJobWithTheirError)
{
    auto job = makeJob();
    m_listener->bytes.reset();
    job->submitJob();
    runUntilFinished(*job);
    // The missing bytes come to light only when the upload step asks for them, so 3 is reported
    // before 16 and no data request is sent.
    EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 16 }));
    ASSERT_EQ(m_listener->errors.size(), 1u);
    EXPECT_EQ(m_listener->errors[0].domain(), "MPCPOperationErrorDomain");
    EXPECT_EQ(m_listener->errors[0].code(), -999);
    EXPECT_FALSE(job->isDataUploaded());
    EXPECT_EQ(requests("PUT", "/data"), 0u);

    // Signed out once the job resource exists.
    auto signedOut = makeJob();
    m_listener->onStatus = [&](GBCPProcessingPrintJob& reporting) {
        // The job resource already exists at 2, so it is the upload that fails for want of a valid
        // sign-in. The default center is set through a static call and reaches beyond this job,
        // hence the signIn further down before anything else is submitted.
        if (reporting.processingStatus() == 2)
            MPOAuthCenter::setDefaultCenter(cloudprint_job_testing::signedOutCenter());
    };
    signedOut->submitJob();
    runUntilFinished(*signedOut);
    EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 16 }));
    ASSERT_EQ(m_listener->errors.size(), 1u);
    EXPECT_EQ(m_listener->errors[0].domain(), "CloudPrintDomain");
    m_peer.signIn();

    // Submitted again after the failure: a new job resource, uploaded anew.
    m_listener->onStatus = nullptr;
    // The hook had to go first, as it would sign out again at status 2. Only the statuses are
    // cleared, not the finish count, so the next wait asks for 2.
    m_listener->statuses.clear();
    m_peer.service().scriptNewJobStates({ "Completed" });
    signedOut->submitJob();
    runUntilFinished(*signedOut, 2);
    EXPECT_EQ(m_listener->statuses, (Statuses { 0, 1, 2, 3, 4, 11, 12, 13 }));
    // Job 1 was the one without bytes, job 2 the first try of this one, so the new resource is
    // number 3.
    EXPECT_EQ(signedOut->jobID(), "3");

    // An abort while the upload runs.
    auto aborted = makeJob();
    m_listener->onStatus = [](GBCPProcessingPrintJob& reporting) {
        if (reporting.processingStatus() == 3)
            reporting.abortJob();
    };
    aborted->submitJob();
    runUntilFinished(*aborted);
    // Unlike a cancel at 3, which passes 14 and ends in 15, an abort goes straight to 16. It still
    // sends a finish report, but no error.
    EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 16 }));
    EXPECT_TRUE(m_listener->errors.empty());
}

TEST_F(GBCPProcessingPrintJobTest, SecondSubmissionWhileRunningIsIgnored)
{
    auto job = makeJob();
    m_peer.service().scriptNewJobStates({ "Completed" });
    job->submitJob();
    job->submitJob();
    runUntilFinished(*job);
    job->submitJob(); // in 13: starts over with a new resource
    runUntilFinished(*job, 2);
    // The doubled call leaves no trace in the first run. The third call, made when nothing runs
    // any more, resets to 0 and creates the second resource.
    EXPECT_EQ(m_listener->statuses, (Statuses { 1, 2, 3, 4, 11, 12, 13, 0, 1, 2, 3, 4, 11, 12, 13 }));
    EXPECT_EQ(requests("POST", "/jobs/printjobs/"), 2u);
}

// The ticket written from the parameters.
TEST_F(GBCPProcessingPrintJobTest, ParametersMakeTheTicket)
{
    struct Case {
        Value::Dictionary parameters;
        std::string fileName;
        std::optional<std::string> format;
        std::optional<std::string> orientation;
    };
    // Without a name the file is called "File", with the format as its extension if there is one.
    // The format is written in lower case. The orientation is left out for "pdf" and "docx", and
    // kept for "PDF", "xlsx" and no format at all.
    const Case cases[] = {
        { { { "name", Value("a") }, { "format", Value("PDF") }, { "orientation", Value("Landscape") } }, "a", "pdf", "Landscape" },
        { { { "format", Value("pdf") }, { "orientation", Value("Landscape") } }, "File.pdf", "pdf", std::nullopt },
        { { { "format", Value("docx") }, { "orientation", Value("Landscape") } }, "File.docx", "docx", std::nullopt },
        { { { "format", Value("xlsx") }, { "orientation", Value("Landscape") } }, "File.xlsx", "xlsx", "Landscape" },
        { { { "orientation", Value("Portrait") } }, "File", std::nullopt, "Portrait" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        // Made by the factory directly: the tree is filled in from the parameters at once, so no
        // submission, listener or service manager is needed.
        auto job = GBCPProcessingPrintJob::printJobWithParameters(c.parameters);
        auto document = job->documents()->documents().back();
        EXPECT_EQ(job->jobDescription()->jobName, c.fileName);
        EXPECT_EQ(document->documentDescription()->documentName, c.fileName);
        EXPECT_EQ(document->documentDescription()->format, c.format);
        EXPECT_EQ(document->processingElements()->orientation, c.orientation);
        EXPECT_EQ(document->processingElements()->numberOfCopies, 1);
        EXPECT_EQ(job->processingElements()->startImmediately, false);
        EXPECT_EQ(job->processingElements()->numberOfCopies, 1);
        EXPECT_EQ(job->jobDescription()->jobOriginatingUserName, "jobs@example.com");
    }

    auto job = GBCPProcessingPrintJob::printJobWithParameters({ { "printeremail", Value("printer@example.com") },
        { "numberOfCopies", Value(3) }, { "mediasize", Value("NaLetter_8.5x11in") }, { "quality", Value("Normal") },
        { "mediatype", Value("Plain") }, { "inputbin", Value("Tray1") }, { "color", Value("Color") },
        { "margintype", Value("None") }, { "plex", Value("Duplex") } });
    // Held across the setParameters calls below, so the later checks also show that new values are
    // written into this same ticket object.
    auto ticket = job->documents()->documents().back()->processingElements();
    EXPECT_EQ(job->processingElements()->deviceEmailID, "printer@example.com");
    // An e-mail address alone identifies the printer; without "printerID" the device ID stays
    // unset.
    EXPECT_FALSE(job->processingElements()->deviceID);
    EXPECT_EQ(ticket->numberOfCopies, 3);
    EXPECT_EQ(ticket->mediaSize, "NaLetter_8.5x11in");
    EXPECT_EQ(ticket->printQuality, "Normal");
    EXPECT_EQ(ticket->paperMediaType, "Plain");
    EXPECT_EQ(ticket->inputBin, "Tray1");
    EXPECT_EQ(ticket->color, "Color");
    EXPECT_EQ(ticket->marginsType, "None");
    EXPECT_EQ(ticket->plex, "Duplex");

    // Merged: a key left out keeps its value; the same entries change
    // nothing, not even a ticket changed by hand since.
    job->setParameters({ { "quality", Value("FastDraft") } });
    EXPECT_EQ(ticket->printQuality, "FastDraft");
    EXPECT_EQ(ticket->mediaSize, "NaLetter_8.5x11in");
    ticket->plex = "None";
    // The held parameters still say "Duplex", so if they were written again the check below would
    // find that in place of "None".
    job->setParameters(job->parameters());
    EXPECT_EQ(ticket->plex, "None");
}

} // namespace cp_processing_print_job_test
