/*
 * Runs print jobs from submission to completion against a test cloud service and compares the
 * flags of the job, the reports a framework listener collected, and the requests and bytes the
 * service received. The fixture builds the settings, the printer and a document, and makeJob ties
 * a job to the service's manager and to the listener before it is submitted. The work goes on in
 * the run loop, so a test submits, spins until the listener counted a completion, and then reads
 * the results. The history manager is static state of the job class, so it is set before a test
 * and taken back after it.
 */
#include "cloudprint/jobs/GBCPPrintJob.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "cloudprint/history/MPCPPrintJobHistoryManager.h"
#include "cloudprint/jobs/testing/CloudPrintJobTestPeer.h"
#include "cloudprint/printers/GBCPImageDocument.h"
#include "cloudprint/printers/GBCPPDFDocument.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace cp_print_job_test {

using platform::Value;

// Hands out whatever bytes the test put in. With bytes reset, data() gives none, which plays a
// document whose data can't be had.
struct BytesDocument : GBCPDocument {
    std::optional<platform::Data> bytes;
    std::optional<platform::Data> data() override { return bytes; }
    std::string format() const override { return "pdf"; }
};

// What the framework hears of a job.
struct FrameworkListener : GBPrintJobDelegate {
    // Counted rather than flagged, so that a second start or completion of the same job shows up
    // as 2.
    int starts = 0, completions = 0;
    // In order of arrival: front() is the first report and back() the final one.
    std::vector<Value> states;
    void jobDidStart(GBPrintJob&) override { ++starts; }
    void jobStateDidChange(GBPrintJob&, const Value& state) override { states.push_back(state); }
    void jobDidComplete(GBPrintJob&) override { ++completions; }
};

// The members are shared by all jobs of one test. A test that runs several jobs replaces
// m_listener between them, as the completion count must be 1 for each run.
class GBCPPrintJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The peer goes first: the history manager is built on its service manager, and makeJob
        // gives the same one to the jobs.
        ASSERT_TRUE(m_peer.start());
        m_history = MPCPPrintJobHistoryManager::managerWithServiceManager(m_peer.manager());
        GBCPPrintJob::setHistoryManager(m_history);
        m_printer.printerID = "P-1";
        m_printer.email = "printer@example.com";
        m_printInfo = std::make_shared<GBPrintInfo>();
        m_printInfo->setPaperValidate(GBPaperDescriptionManager::defaultManager()->genericPaperNamed("na-letter"), false);
        m_printInfo->setJobName(std::string("minutes"));
        m_printInfo->setDocumentPageCount(5);
        // Three of the five pages, and two copies below: an accepted print counts 3 x 2 = 6 pages.
        m_printInfo->setPageRange({ 1, 3 });
        m_printInfo->setNumberOfCopies(2);
        m_document = std::make_shared<BytesDocument>();
        m_document->bytes = platform::dataFromString("%PDF-1.4 minutes of the meeting");
        m_listener = std::make_shared<FrameworkListener>();
    }
    void TearDown() override
    {
        // Stops the history while the fixture still holds it. The null then puts the job class
        // back on the shared history; the setter is static, so this test's manager would otherwise
        // carry over into later tests.
        m_history->stop();
        GBCPPrintJob::setHistoryManager(nullptr);
    }

    // With a processing job from a preview the print job takes that one over; without, it starts
    // from m_document. The service manager and the short interval go in before submission, because
    // submitting builds the plan and copies the interval into its steps.
    std::shared_ptr<GBCPPrintJob> makeJob(std::shared_ptr<GBCPProcessingPrintJob> fromPreview = nullptr)
    {
        auto job = fromPreview ? GBCPPrintJob::jobWithProcessingPrintJob(m_printInfo, &m_printer, fromPreview)
                               : GBCPPrintJob::jobWithDocument(m_printInfo, &m_printer, m_document);
        job->printJob()->setServiceManager(m_peer.manager());
        job->printJob()->statusInterval = 0.05;
        // Added before submit(), or the listener would miss the start and the first reports.
        job->addDelegate(m_listener);
        return job;
    }
    // Waits for the completion, then until the processing job has nothing
    // left that could complete it again.
    void waitForCompletion(const GBCPPrintJob& job)
    {
        // A failing assertion here leaves only this helper; the calling test goes on to its own
        // checks.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return m_listener->completions > 0; }, 60));
        ASSERT_TRUE(m_peer.waitUntilSettled(*job.printJob()));
        EXPECT_EQ(m_listener->completions, 1);
    }
    // Compares the end of the path, such as "/status/", so a caller need not know the number the
    // service gave the job.
    [[nodiscard]] std::size_t requests(const std::string& method, const std::string& suffix) const
    {
        return m_peer.requestCount(method, suffix);
    }

    cloudprint_job_testing::CloudPrintJobTestPeer m_peer;
    std::shared_ptr<MPCPPrintJobHistoryManager> m_history;
    GBCPJobPrinter m_printer;
    std::shared_ptr<GBPrintInfo> m_printInfo;
    std::shared_ptr<BytesDocument> m_document;
    std::shared_ptr<FrameworkListener> m_listener;
};

TEST_F(GBCPPrintJobTest, AcceptedPrintCompletesTheJob)
{
    auto job = makeJob();
    EXPECT_TRUE(job->isWendra());
    EXPECT_FALSE(job->isProcessing());
    job->submit();
    waitForCompletion(*job);
    EXPECT_EQ(m_listener->starts, 1);
    EXPECT_TRUE(job->isStarted());
    EXPECT_TRUE(job->isCompletedSuccessfully());
    EXPECT_TRUE(job->isCompleted());
    EXPECT_FALSE(job->isAborted());
    EXPECT_FALSE(job->isCancelled());
    EXPECT_FALSE(job->isProcessing());
    // Pages 1 to 3 in two copies: 3 x 2.
    EXPECT_EQ(job->printedPagesCount(), 6u);
    // The last two reports (status 12 and the abort's 16) say completed.
    ASSERT_GE(m_listener->states.size(), 2u);
    // The size check above must stay ahead of this loop: size() is unsigned, and with fewer than
    // two reports the subtraction would wrap around.
    for (std::size_t i = m_listener->states.size() - 2; i < m_listener->states.size(); ++i) {
        EXPECT_TRUE(m_listener->states[i]["isCompleted"].boolValue());
        EXPECT_FALSE(m_listener->states[i]["isCancelled"].boolValue());
        EXPECT_EQ(m_listener->states[i]["name"], Value("minutes"));
        EXPECT_EQ(m_listener->states[i]["progressMessage"], Value("Sending the job for web printing…"));
        EXPECT_TRUE(m_listener->states[i]["errorInfo"].isNull());
    }
    EXPECT_FALSE(m_listener->states.front()["isCompleted"].boolValue());
    // Uploaded as given and printed, no status poll after the acceptance.
    EXPECT_EQ(m_peer.service().uploadedData(1, 1), "%PDF-1.4 minutes of the meeting");
    // The service still holds the job as pending, so the completion came from the accepted print
    // request and not from a finished status.
    EXPECT_EQ(m_peer.service().jobState(1), "Pending");
    ASSERT_TRUE(m_peer.waitUntilSettled(*job->printJob()));
    // The status step follows the print step in the plan; the abort on acceptance retires the plan
    // before that step asks the service.
    EXPECT_EQ(requests("GET", "/status/"), 0u);
    // The history was given the job once it was created: it shows it when
    // it runs.
    m_history->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !m_history->jobs().empty(); }, 30));
    EXPECT_EQ(m_history->jobs().front()->jobID(), "1");
}

// A photo and a PDF file as the print screens hand them over: what the
// service receives opens as the PDF it should be.
TEST_F(GBCPPrintJobTest, PhotoAndPDFFileArriveAsPDF)
{
    platform::testing::TemporaryFolder folder;
    const std::string file = folder.file("three pages.pdf");
    // The helper's own fatal failures would only leave the helper; the wrapper ends this test too,
    // so no job is made from a missing file.
    ASSERT_NO_FATAL_FAILURE(cloudprint_job_testing::writeSquaresPDF(file, 3));
    platform::ImageRenderer renderer({ 640, 480 }, 1, true);
    renderer.context().setFillColor(platform::Color(0, 0.5, 1, 1));
    renderer.context().fillRect({ 0, 0, 640, 480 });

    struct Case {
        const char* name;
        std::shared_ptr<GBCPDocument> document;
        int pages;
        const char* pageSize;
    };
    // The photo is laid out on the letter paper of the settings: 8.5 x 72 = 612 by 11 x 72 = 792
    // points. The PDF file is expected to keep its three A4 pages although the settings say
    // letter.
    const Case cases[] = {
        { "photo", GBCPImageDocument::documentWithImage(renderer.image(), m_printInfo), 1, "612 x 792 pts (letter)" },
        { "PDF file", GBCPPDFDocument::documentWithURL(platform::URL::fileURLWithPath(file), m_printInfo), 3,
            "595 x 842 pts (A4)" },
    };
    // The service numbers its jobs from 1, and each case creates one, so the photo is read back as
    // job 1 and the PDF file as job 2.
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.document);
        // A fresh listener per case: with the old one waitForCompletion would return at once on
        // the first case's completion.
        m_listener = std::make_shared<FrameworkListener>();
        auto job = GBCPPrintJob::jobWithDocument(m_printInfo, &m_printer, c.document);
        job->printJob()->setServiceManager(m_peer.manager());
        job->addDelegate(m_listener);
        EXPECT_EQ(job->jobDocument(), std::dynamic_pointer_cast<GBDocument>(c.document));
        job->submit();
        waitForCompletion(*job);
        ASSERT_TRUE(job->isCompletedSuccessfully());
        auto uploaded = m_peer.service().uploadedData(++id, 1);
        ASSERT_TRUE(uploaded);
        const std::string received = folder.file("received.pdf");
        {
            // The inner scope closes the stream, so the bytes are on disk before the PDF tools
            // open the file.
            std::ofstream out(received, std::ios::binary);
            out << *uploaded;
        }
        EXPECT_EQ(cloudprint_job_testing::pdfPages(received), c.pages);
        EXPECT_TRUE(cloudprint_job_testing::qpdfChecks(received));
        const std::string info = platform::testing::commandOutput("pdfinfo '" + received + "'");
        EXPECT_NE(info.find(c.pageSize), std::string::npos) << info;
        // The ticket went with the job: letter paper, two copies, no format
        // orientation for a PDF.
        const auto ticket = job->printJob()->documents()->documents().back();
        EXPECT_EQ(ticket->documentDescription()->format, "pdf");
        EXPECT_EQ(ticket->processingElements()->numberOfCopies, 2);
        EXPECT_EQ(ticket->processingElements()->mediaSize, "NaLetter_8.5x11in");
        EXPECT_EQ(job->printJob()->processingElements()->deviceID, "P-1");
    }
    // The create requests carried the tickets.
    std::size_t created = 0;
    // Create requests are told from the other POSTs by a path that ends at the job collection; the
    // print request of a job ends in "/print".
    for (const auto& request : m_peer.service().requests())
        if (request.method == "POST" && request.path.ends_with("/jobs/printjobs/")) {
            ++created;
            EXPECT_NE(request.body.find("<ns1:MediaSizeName>NaLetter_8.5x11in</ns1:MediaSizeName>"), std::string::npos);
            EXPECT_NE(request.body.find("<ns1:DeviceId>P-1</ns1:DeviceId>"), std::string::npos);
        }
    EXPECT_EQ(created, 2u);
}

// An idle processing job has nothing at the service to cancel, so it goes straight to cancelled
// and sends nothing. The finish report still comes later through the run loop, hence the wait
// after cancel().
TEST_F(GBCPPrintJobTest, CancelledBeforeSubmissionWithoutRequests)
{
    auto job = makeJob();
    job->cancel();
    waitForCompletion(*job);
    EXPECT_TRUE(job->isCancelled());
    EXPECT_TRUE(job->isCompleted());
    EXPECT_FALSE(job->isCompletedSuccessfully());
    EXPECT_EQ(job->printedPagesCount(), 0u);
    EXPECT_TRUE(m_listener->states.back()["isCancelled"].boolValue());
    EXPECT_EQ(m_peer.service().server().requestCount(), 0u);
}

// Failures: the error in the last report, completed once, no pages.
TEST_F(GBCPPrintJobTest, FailuresStopTheJob)
{
    struct Case {
        const char* name;
        bool bytes;
        bool signOut;
        const char* domain;
    };
    // Without bytes the data source returns none and the upload step fails in the operations' own
    // domain. In the second case the bytes are there, but the account is gone by the time the
    // upload needs it, which gives the other domain.
    for (const Case& c : { Case { "no bytes", false, false, "MPCPOperationErrorDomain" },
             Case { "signed out", true, true, "CloudPrintDomain" } }) {
        SCOPED_TRACE(c.name);
        m_listener = std::make_shared<FrameworkListener>();
        if (!c.bytes)
            m_document->bytes.reset();
        else
            m_document->bytes = platform::dataFromString("%PDF-1.4");
        auto job = makeJob();
        struct SignOut : GBCPProcessingPrintJobDelegate {
            void cloudPrintPrintJobStateDidChange(GBCPProcessingPrintJob& job) override
            {
                // Signing out only once the job is created lets the create request succeed, so the
                // failure hits a job the service already knows.
                if (job.processingStatus() == kGBCPPrintJobCreated)
                    MPOAuthCenter::setDefaultCenter(cloudprint_job_testing::signedOutCenter());
            }
        };
        auto signOut = std::make_shared<SignOut>();
        if (c.signOut)
            job->printJob()->addDelegate(signOut);
        job->submit();
        waitForCompletion(*job);
        // The default center is static state too. Signing in again comes before the assertions
        // below, which would leave the test on failure.
        m_peer.signIn();
        EXPECT_TRUE(job->isStopped());
        EXPECT_TRUE(job->isAborted());
        EXPECT_TRUE(job->isCompleted());
        EXPECT_EQ(job->printedPagesCount(), 0u);
        ASSERT_TRUE(job->jobError());
        EXPECT_EQ(job->jobError()->domain(), c.domain);
        const Value& last = m_listener->states.back();
        EXPECT_TRUE(last["isCompleted"].boolValue());
        // The framework gets the error wrapped in an info object inside the state report; it has
        // to carry the same error as jobError().
        auto info = std::dynamic_pointer_cast<GBPrintJobErrorInfo>(last["errorInfo"].asObject());
        ASSERT_TRUE(info);
        EXPECT_EQ(info->error().domain(), c.domain);
    }
}

// A job from a previewed processing job: tickets and print only; from one
// that can no longer be updated: started over, and without bytes it fails.
TEST_F(GBCPPrintJobTest, JobFromAPreview)
{
    // Plays the preview screen: both the listener and the source of the bytes for a processing job
    // that runs without a print job around it.
    struct PreviewDone : GBCPProcessingPrintJobDelegate, GBCPProcessingPrintJobDataSource {
        int finishes = 0;
        std::vector<std::string> files;
        void cloudPrintPrintJobDidFinish(GBCPProcessingPrintJob&) override { ++finishes; }
        void cloudPrintPrintJobDidObtainPreview(GBCPProcessingPrintJob&, const std::shared_ptr<GBCloudPrintPrintJobDocument>&,
            const std::string& path) override
        {
            files.push_back(path);
        }
        std::optional<platform::Data> cloudPrintPrintJobRequiredDataForDocument(GBCPProcessingPrintJob&,
            const std::shared_ptr<GBCloudPrintPrintJobDocument>&) override
        {
            return platform::dataFromString("PK\x03\x04 slides");
        }
    };
    auto previewer = std::make_shared<PreviewDone>();
    auto previewed = GBCPProcessingPrintJob::printJobWithParameters({ { "format", Value("pptx") }, { "printerID", Value("P-1") } });
    previewed->setServiceManager(m_peer.manager());
    previewed->statusInterval = 0.05;
    previewed->addDelegate(previewer);
    previewed->setDataSource(previewer);
    // Has to be set before submitJob(), which decides there whether the plan ends in a preview or
    // in a print request.
    previewed->setShouldPreview(true);
    previewed->submitJob();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return previewer->finishes == 1; }, 60));
    ASSERT_EQ(previewed->processingStatus(), kGBCPPrintJobPreviewDownloaded);
    // The preview files belong to whoever was handed their paths, so the test deletes them itself.
    for (const auto& file : previewer->files)
        std::filesystem::remove(file);
    previewed->removeDelegate(previewer.get());

    auto job = makeJob(previewed);
    // Registered at once: the service holds it.
    m_history->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !m_history->jobs().empty(); }, 30));
    m_history->stop();
    job->submit();
    waitForCompletion(*job);
    EXPECT_TRUE(job->isCompletedSuccessfully());
    // The one upload is the preview's. Printing reuses the uploaded document and adds one ticket
    // update and one print request.
    EXPECT_EQ(m_peer.service().dataUploads().size(), 1u);
    EXPECT_EQ(requests("PUT", "/documents/1/processingelements/"), 1u);
    EXPECT_EQ(requests("POST", "/print"), 1u);
    // The ticket now holds the print settings (letter paper) and the
    // format the preview gave.
    EXPECT_EQ(previewed->documents()->documents().back()->processingElements()->mediaSize, "NaLetter_8.5x11in");
    EXPECT_EQ(previewed->parameters().at("format"), Value("pptx"));

    // The same processing job once more: it is in 16 now (the acceptance
    // aborted it), so it starts over, and this job has no bytes to give.
    m_listener = std::make_shared<FrameworkListener>();
    auto again = makeJob(previewed);
    again->submit();
    waitForCompletion(*again);
    EXPECT_TRUE(again->isAborted());
    ASSERT_TRUE(again->jobError());
    EXPECT_EQ(again->jobError()->domain(), "MPCPOperationErrorDomain");
    // The new run asks this job for bytes when its upload step begins; having no document, it
    // gives none, and the upload fails with this code.
    EXPECT_EQ(again->jobError()->code(), -999);
}

TEST_F(GBCPPrintJobTest, NoJobWithoutSettingsOrPrinter)
{
    EXPECT_FALSE(GBCPPrintJob::jobWithDocument(nullptr, &m_printer, m_document));
    EXPECT_FALSE(GBCPPrintJob::jobWithDocument(m_printInfo, nullptr, m_document));
    // A usable processing job does not make up for the missing printer, from which the ticket is
    // written.
    EXPECT_FALSE(GBCPPrintJob::jobWithProcessingPrintJob(m_printInfo, nullptr, GBCPProcessingPrintJob::processingPrintJob()));
}

} // namespace cp_print_job_test
