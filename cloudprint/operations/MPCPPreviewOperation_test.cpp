/*
 * Runs the preview operation against a simulated print service and checks both the outcome and the
 * exact requests sent. The fixture first creates a job with one document, because a preview needs
 * a document the service already knows. Each test then scripts the states the service will report,
 * prepares an operation with run(), starts it and spins the run loop until the listener hears of
 * success or failure. The simulator's request log is the evidence, so it is reset before each run
 * that is measured.
 */
#include "cloudprint/operations/MPCPPreviewOperation.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "cloudprint/account/MPOAuthCenter.h"
#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/cloud-print-simulator/BearerTokenCenter.h"
#include "tests/support/cloud-print-simulator/CloudPrintSimulator.h"

namespace cp_preview_operation_test {

// Delegate of both the operation and the service manager. The waits in the tests end when one of
// its flags turns true.
struct Listener : MPCPOperationDelegate, GBCloudPrintServiceManagerDelegate {
    std::vector<std::string> steps;
    bool finished = false, failed = false, created = false;
    void operationDidFinish(MPCPOperation&) override { finished = true; }
    void operationDidFailWithError(MPCPOperation&, const platform::Error&) override { failed = true; }
    void compositeOperationDidPerformOperation(MPCPCompositeOperation&, MPCPOperation& operation) override
    {
        steps.push_back(operation.name);
    }
    void serviceManagerDidCreateObject(GBCloudPrintServiceManager&, const std::shared_ptr<GBCloudPrintObject>&) override { created = true; }
};

class MPCPPreviewOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
            { "CloudPrintSchemaNamespace", platform::Value("http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20") },
        }));
        ASSERT_TRUE(m_service.start());
        m_service.acceptBearer("preview-token");
        // Held in a member so that the exemption object lives as long as the fixture.
        m_exemption = NSURLRequest_MPRequestCompatibility::exemptFromHTTPSCertificateEvaluation({ m_service.address() });
        MPOAuthCenter::setDefaultCenter(std::make_shared<testsupport::BearerTokenCenter>("preview-token"));
        m_manager = GBCloudPrintServiceManager::managerWithServerURL(platform::URL::parse(m_service.rootURL()));
        m_listener = std::make_shared<Listener>();

        // A job with one document on the service.
        m_job = std::make_shared<GBCloudPrintPrintJob>();
        auto documents = std::make_shared<GBCloudPrintPrintJobDocuments>();
        documents->setObjects({ std::make_shared<GBCloudPrintPrintJobDocument>() });
        m_job->setDocuments(documents);
        m_manager->createObject(m_job, m_listener);
        // The create is answered while the run loop spins, so the document is picked up only after
        // the listener has heard of it.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return m_listener->created; }, 30));
        m_document = m_job->documents()->documents().front();
        // Drops the requests made by the setup, so that requestLines() starts with those of the
        // preview.
        m_service.server().resetLog();
    }
    // The default centre is shared by the whole process and would otherwise outlive this test.
    void TearDown() override { MPOAuthCenter::setDefaultCenter(nullptr); }

    // Prepares an operation but leaves start() to the caller, who can still change limits such as
    // maximumStatusPolls. The listener serves several runs, so its flags are cleared here; a
    // leftover finished would end the next wait at once.
    std::shared_ptr<MPCPPreviewOperation> run()
    {
        auto operation = MPCPPreviewOperation::operationWithDocument(m_document);
        // Replaces the default of five seconds, to keep repeated polls quick.
        operation->statusInterval = 0.05;
        operation->setServiceManager(m_manager);
        m_listener->finished = m_listener->failed = false;
        m_listener->steps.clear();
        operation->setDelegate(m_listener);
        return operation;
    }
    std::vector<std::string> requestLines()
    {
        std::vector<std::string> lines;
        // The prefix is cut off by length, not compared, and substr throws for a path shorter than
        // it. "/onramp/jobs/printjobs/1/documents/1/preview/file" becomes "preview/file".
        for (const auto& request : m_service.requests())
            lines.push_back(request.method + " " + request.path.substr(std::string("/onramp/jobs/printjobs/1/documents/1/").size()));
        return lines;
    }

    // Declared first and so destroyed last, after the manager and the other members.
    testsupport::CloudPrintSimulator m_service;
    std::shared_ptr<const void> m_exemption;
    std::shared_ptr<GBCloudPrintServiceManager> m_manager;
    std::shared_ptr<Listener> m_listener;
    std::shared_ptr<GBCloudPrintPrintJob> m_job;
    std::shared_ptr<GBCloudPrintPrintJobDocument> m_document;
};

TEST_F(MPCPPreviewOperationTest, FirstPreviewThenARefresh)
{
    m_service.scriptPreviewStates(1, 1, { "Pending", "Processing", "Completed" });
    auto operation = run();
    EXPECT_FALSE(operation->isPreviewCompleted());
    operation->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_listener->finished || m_listener->failed; }, 30));
    ASSERT_TRUE(m_listener->finished);
    // One status read for each of the three scripted states: the third ends the poll and the
    // download follows.
    EXPECT_EQ(requestLines(), (std::vector<std::string> { "POST preview", "GET preview/status/", "GET preview/status/",
                                  "GET preview/status/", "GET preview/file" }));
    ASSERT_TRUE(operation->outputFilePath);
    std::ifstream file(*operation->outputFilePath, std::ios::binary);
    std::string head(5, '\0');
    file.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    std::filesystem::remove(*operation->outputFilePath);
    // Compares pointers: the document holds the very object of this run, which is what sends the
    // next run down the refresh path.
    EXPECT_EQ(m_document->documentPreview, operation->printPreview);
    // The request body was the preview asked for, as a root resource.
    const std::string body = m_service.requests()[0].body;
    EXPECT_NE(body.find("<ns1:PrintPreview xmlns:ns1="), std::string::npos) << body;
    // One search string for both elements, so it also pins their order and that nothing stands
    // between them.
    EXPECT_NE(body.find("<ns1:PreviewImageShortEdgeWidth>Large</ns1:PreviewImageShortEdgeWidth><ns1:Type>PDF</ns1:Type>"),
        std::string::npos)
        << body;
    EXPECT_EQ(body.find("ns1:version"), std::string::npos) << body;

    // The same document again: its settings are sent anew, no new preview.
    m_service.server().resetLog();
    m_service.scriptPreviewStates(1, 1, { "Completed" });
    auto again = run();
    again->start();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_listener->finished || m_listener->failed; }, 30));
    ASSERT_TRUE(m_listener->finished);
    EXPECT_EQ(requestLines(), (std::vector<std::string> { "PUT preview/processingelements/", "GET preview/status/", "GET preview/file" }));
    std::filesystem::remove(*again->outputFilePath);
}

// Ends a run without a file in two ways: by an end state other than "Completed", or by using up
// the allowed polls. The limit of 120 in the first two cases is far out of reach, so there the
// state alone must cause the failure.
TEST_F(MPCPPreviewOperationTest, AnAbandonedOrEndlessPreviewFails)
{
    struct Case {
        std::vector<std::string> states;
        int maximumPolls;
        std::size_t statusReads;
    };
    for (const Case& c : std::initializer_list<Case> {
             { { "Processing", "Aborted" }, 120, 2 },
             { { "Cancelled" }, 120, 1 },
             // No state at all, or never an end: the poll gives up.
             { { "" }, 3, 3 },
             { { "Processing" }, 4, 4 } }) {
        // Without this, the second case would find the first one's preview on the document and
        // refresh it instead of creating one.
        m_document->documentPreview.reset();
        m_service.server().resetLog();
        m_service.scriptPreviewStates(1, 1, c.states);
        auto operation = run();
        operation->maximumStatusPolls = c.maximumPolls;
        operation->start();
        ASSERT_TRUE(platform::testing::spinUntil([&] { return m_listener->finished || m_listener->failed; }, 30));
        EXPECT_TRUE(m_listener->failed) << c.states.front();
        EXPECT_FALSE(operation->outputFilePath);
        // With "Processing" then "Aborted" the second read ends the run; with "Processing" alone
        // and a limit of 4, the fourth does.
        EXPECT_EQ(m_service.server().requestCount("/onramp/jobs/printjobs/1/documents/1/preview/status/"), c.statusReads);
        EXPECT_EQ(m_service.server().requestCount("/onramp/jobs/printjobs/1/documents/1/preview/file"), 0u);
    }
}

} // namespace cp_preview_operation_test
