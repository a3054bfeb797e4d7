/*
 * Drives the generator against a simulated cloud print service. The first tests ask only for
 * registration, priorities and orientation answers; those on CloudSpoolTest start the service and
 * spool real files through it. A spool finishes asynchronously, so the helper turns the run loop
 * until the Events delegate has counted one more completion. The tests then compare what Events
 * recorded with the service's counts of render jobs, requests and uploads, which shows whether a
 * PDF came from a conversion, the cache or a cloud printer's preview.
 */
#include "cloudprint/jobs/GBCloudPrintDocumentSpoolGenerator.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintAnalytics.h"
#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "cloudprint/history/MPCPPrintJobHistoryManager.h"
#include "cloudprint/jobs/GBCPPrintJob.h"
#include "cloudprint/jobs/MPCPPreviewJobs.h"
#include "cloudprint/jobs/testing/CloudPrintJobTestPeer.h"
#include "cloudprint/printers/GBCPPrintService.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace cloud_document_spool_generator_test {

using platform::Value;
using Output = testsupport::CloudPrintSimulator::RenderOutput;

constexpr const char* kDocx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

// The registry holds the generator for each of its types, by the
// priorities of its table.
TEST(GBCloudPrintDocumentSpoolGenerator, RegisteredForItsTypes)
{
    const auto registry = GBDocumentSpoolGenerator::spoolGeneratorsRegistry();
    const auto& types = GBCloudPrintDocumentSpoolGenerator::supportedMIMETypes();
    ASSERT_EQ(types.size(), 13u);
    EXPECT_EQ(types.front(), "application/maff");
    EXPECT_EQ(types.back(), "application/vnd.openxmlformats-officedocument.presentationml.presentation");
    for (const auto& type : types) {
        SCOPED_TRACE(type);
        auto found = registry.find(type);
        ASSERT_NE(found, registry.end());
        // Other generator classes may be registered for the same type, so the entries are searched
        // for this class instead of expecting it to stand alone.
        bool listed = false;
        for (const auto& entry : found->second)
            listed = listed || entry.generatorClass == &GBCloudPrintDocumentSpoolGenerator::staticClass();
        EXPECT_TRUE(listed);
    }
    // "application/pdf" is not in the table and must get the fallback value, not 0, which is a
    // real priority.
    const std::pair<const char*, std::uint64_t> priorities[] = {
        { "application/maff", 0 }, { "application/vnd.ms-excel", 1 }, { "application/xls", 1 }, { "application/msword", 0 },
        { "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", 1 }, { "application/mspowerpnt", 0 },
        { "application/pdf", 0xffffffffu }, { "", 0xffffffffu },
    };
    for (const auto& [type, priority] : priorities)
        EXPECT_EQ(GBCloudPrintDocumentSpoolGenerator::priorityForMIMEType(type), priority) << type;
}

// Orientation answers by document type.
TEST(GBCloudPrintDocumentSpoolGenerator, OrientationByDocumentType)
{
    struct Case {
        const char* type;
        bool selection, defaultSupported;
        int defaultOrientation;
    };
    // The archive and the spreadsheet let the user select an orientation and have no default. The
    // other two are the reverse, and differ from each other only in the default itself, 0 against
    // 1.
    const Case cases[] = {
        { "application/maff", true, false, 0 },
        { "application/vnd.ms-excel", true, false, 0 },
        { kDocx, false, true, 0 },
        { "application/vnd.ms-powerpoint", false, true, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Made through the factory without account and network checks, since initWithDocumentURL
        // would return null here unless an account were signed in.
        auto generator = GBCloudPrintDocumentSpoolGenerator::generatorWithDocumentURL(platform::URL::fileURLWithPath("/tmp/d"), c.type);
        ASSERT_TRUE(generator);
        EXPECT_EQ(generator->isOrientationSelectionSupported(), c.selection);
        EXPECT_EQ(generator->isDefaultOrientationSupported(), c.defaultSupported);
        EXPECT_EQ(generator->defaultOrientation(), c.defaultOrientation);
    }
    EXPECT_FALSE(GBCloudPrintDocumentSpoolGenerator::generatorWithDocumentURL(std::nullopt, kDocx));
    // Signed out: the registry's factory refuses.
    MPOAuthCenter::setDefaultCenter(cloudprint_job_testing::signedOutCenter());
    // The URL is present, so the refusal comes from the account check, which stands before the
    // reachability check; no network is needed for this.
    EXPECT_FALSE(GBCloudPrintDocumentSpoolGenerator::initWithDocumentURL(platform::URL::fileURLWithPath("/tmp/d.docx"), kDocx, nullptr));
    // The default center is shared by the whole process, so the signed-out one is removed before
    // other tests run.
    MPOAuthCenter::setDefaultCenter(nullptr);
}

// Keeps the result of the latest completion, overwritten each time, and the states in the order
// they were told. Reading the state inside the callback works because the generator stores the new
// one before it notifies.
struct Events : GBDocumentSpoolGeneratorDelegate {
    int completions { 0 };
    std::shared_ptr<platform::PDFFile> document;
    std::optional<std::string> path;
    std::optional<platform::Error> error;
    std::vector<std::optional<std::string>> states;
    void spoolGenerationStateDidChange(GBDocumentSpoolGenerator& generator) override { states.push_back(generator.state()); }
    void spoolGenerator(GBDocumentSpoolGenerator&, const std::shared_ptr<platform::PDFFile>& spooled,
        const std::optional<std::string>& spoolPath, const std::shared_ptr<GBPrintInfo>&,
        const std::optional<platform::Error>& failure) override
    {
        ++completions;
        document = spooled;
        path = spoolPath;
        error = failure;
    }
};

class CloudSpoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The peer has to run first, because the service manager and the history manager below are
        // both taken from it.
        ASSERT_TRUE(m_peer.start());
        GBCloudPrintServiceManager::setSharedServiceManager(m_peer.manager());
        m_history = MPCPPrintJobHistoryManager::managerWithServiceManager(m_peer.manager());
        GBCPPrintJob::setHistoryManager(m_history);
        m_file = m_folder.file("minutes.docx");
        std::ofstream(m_file, std::ios::binary) << "PK\x03\x04 minutes of the meeting";
        m_generator = GBCloudPrintDocumentSpoolGenerator::generatorWithDocumentURL(platform::URL::fileURLWithPath(m_file), kDocx);
        // Called once for each preview job the generator makes. Either kind may come, depending on
        // the printer, so both are tried; a status interval of 0.05 keeps the waiting short.
        m_generator->configurePreviewJob = [](MPPreviewJob& job) {
            if (auto* render = dynamic_cast<MPCPRenderPreviewJob*>(&job))
                render->statusInterval = 0.05;
            if (auto* print = dynamic_cast<MPCPPrintPreviewJob*>(&job))
                print->statusInterval = 0.05;
        };
        m_events = std::make_shared<Events>();
        m_generator->setDelegate(m_events);
    }
    void TearDown() override
    {
        // The history is stopped while the shared managers are still in place, and then the
        // globals are cleared so that the next test starts without them.
        m_history->stop();
        GBCPPrintJob::setHistoryManager(nullptr);
        GBCloudPrintServiceManager::setSharedServiceManager(nullptr);
    }
    // With no printer passed, the tests expect the generator to fall back to a render job.
    std::shared_ptr<GBPrintInfo> infoFor(const char* paper, std::shared_ptr<GBPrinter> printer = nullptr)
    {
        auto info = std::make_shared<GBPrintInfo>();
        if (printer)
            info->setPrinter(printer);
        info->setPaperValidate(GBPaperDescriptionManager::defaultManager()->genericPaperNamed(paper), false);
        return info;
    }
    [[nodiscard]] bool spool(const std::shared_ptr<GBPrintInfo>& info)
    {
        // Completions add up over a test, so the wait is for one more than before and not for a
        // fixed number. False means that 60 seconds passed without one.
        const int before = m_events->completions;
        m_generator->startSpoolGeneration(info);
        return platform::testing::spinUntil([&] { return m_events->completions > before; }, 60);
    }

    // Members are destroyed in reverse order, so the generator goes before the folder that holds
    // its document and before the peer that serves its jobs.
    cloudprint_job_testing::CloudPrintJobTestPeer m_peer;
    std::shared_ptr<MPCPPrintJobHistoryManager> m_history;
    platform::testing::TemporaryFolder m_folder;
    std::string m_file;
    std::shared_ptr<GBCloudPrintDocumentSpoolGenerator> m_generator;
    std::shared_ptr<Events> m_events;
};

// Another printer's conversion goes through a render job. An output that
// does not open as PDF fails the spool and is not kept, so the next spool
// for that paper asks the service again; a good PDF is kept and a paper
// spooled before comes from the cache with no request. A rendered
// document is told to analytics as rendered in the cloud.
TEST_F(CloudSpoolTest, RenderedPDFsAreCachedOnlyWhenTheyOpen)
{
    // The conversion itself succeeds here and delivers a file. The failure comes when
    // completeSpooling cannot open that file, so the error checked below is the general spooling
    // error and not one from the job.
    m_peer.service().setRenderOutput(Output::NotPDF);
    ASSERT_TRUE(spool(infoFor("na-letter")));
    EXPECT_FALSE(m_events->document);
    ASSERT_TRUE(m_events->error);
    EXPECT_EQ(m_events->error->domain(), "NSPOSIXErrorDomain");
    EXPECT_EQ(m_peer.service().renderJobCount(), 1);

    std::vector<TRUXPrintAnalyticsEvent> events;
    platform::UserDefaults::standardUserDefaults()->setBool(true, "MPGANEnable");
    // The sink listens for the second conversion only, so the failed one cannot add to the list,
    // and the comparison below demands exactly one event.
    TRUXPrintAnalytics::setSink([&](const TRUXPrintAnalyticsEvent& event) { events.push_back(event); });
    m_peer.service().setRenderOutput(Output::Pages, 2);
    // Started directly and not through spool(), because the state has to be read before the run
    // loop turns and the job moves on.
    m_generator->startSpoolGeneration(infoFor("na-letter"));
    // Respooled at once: nothing kept for letter.
    EXPECT_EQ(m_generator->state(), platform::localized("cProcessingEllipsis"));
    // The failed spool was the first completion and this is the second.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return m_events->completions == 2; }, 60));
    TRUXPrintAnalytics::setSink(nullptr);
    platform::UserDefaults::standardUserDefaults()->removeObjectForKey("MPGANEnable");
    ASSERT_TRUE(m_events->document);
    EXPECT_EQ(m_events->document->pageCount(), 2);
    EXPECT_EQ(m_peer.service().renderJobCount(), 2);
    ASSERT_TRUE(m_events->path);
    EXPECT_TRUE(cloudprint_job_testing::qpdfChecks(*m_events->path));
    // Copied now, because the A4 spool will overwrite the path in Events.
    const std::string letterPath = *m_events->path;
    EXPECT_EQ(events, (std::vector<TRUXPrintAnalyticsEvent> { { "Document rendered", std::string("Cloud"), std::string(kDocx), 0 } }));
    // The texts of rendering and fetching were shown, then cleared.
    const auto rendering = platform::localized("cRenderingEllipsis");
    EXPECT_NE(std::find(m_events->states.begin(), m_events->states.end(), rendering), m_events->states.end());
    EXPECT_EQ(m_generator->state(), std::nullopt);
    // Nothing offered for printing by the cloud printer.
    EXPECT_TRUE(m_generator->spooledDocumentInfoForPrintInfo(infoFor("na-letter")).isNull());

    // A4, then letter again: from the cache, no request.
    ASSERT_TRUE(spool(infoFor("iso-a4")));
    // Three conversions so far: the letter output that did not open, the good letter one and this
    // A4 one.
    EXPECT_EQ(m_peer.service().renderJobCount(), 3);
    // All requests are counted, not just render jobs, so a cached spool that contacted the service
    // for anything would be noticed.
    const auto requestsBefore = m_peer.service().requests().size();
    ASSERT_TRUE(spool(infoFor("na-letter")));
    EXPECT_EQ(m_peer.service().requests().size(), requestsBefore);
    EXPECT_EQ(m_events->path, letterPath);
    EXPECT_TRUE(m_events->document);
    // Finishing from the cache does not clear the text set at the start; only the preview job's
    // callbacks do that.
    EXPECT_EQ(m_generator->state(), platform::localized("cProcessingEllipsis"));

    // The cached files go with the generator.
    m_generator.reset();
    EXPECT_FALSE(std::filesystem::exists(letterPath));
}

// On a cloud printer the document's cloud preview is the spool, and the
// preview prints with no second upload.
TEST_F(CloudSpoolTest, CloudPrinterPrintsItsPreviewWithoutASecondUpload)
{
    auto service = GBCPPrintService::serviceWithID("P-1");
    GBCPPrinterAttributesResolver resolver;
    // The attributes are passed straight to the service as if a resolver had delivered them, which
    // makes the printer known and connected without a lookup.
    service->printerAttributesResolverDidResolveAttributes(resolver,
        Value::dictionary({ { "ID", "P-1" }, { "email", "printer@example.com" }, { "status", Value::dictionary({ { "connection", true } }) } }));
    auto printer = GBPrinter::initWithPrintService(service);
    // The generator compares services by pointer, so the printer has to hold this very object for
    // the preview to be offered later.
    ASSERT_EQ(printer->currentPrintService(), service);
    auto info = infoFor("na-letter", printer);
    ASSERT_TRUE(spool(info));
    ASSERT_TRUE(m_events->document);
    EXPECT_EQ(m_events->document->pageCount(), 1);
    // No render job was made, so the PDF came from the service's own preview job.
    EXPECT_EQ(m_peer.service().renderJobCount(), 0);
    auto offered = m_generator->spooledDocumentInfoForPrintInfo(info);
    auto preview = offered[GBCloudPrintDocumentSpoolGenerator::kPreviewJobKey].as<MPCPPrintPreviewJob>();
    ASSERT_TRUE(preview);
    // Scripted before printing starts, so that the job can reach its end while the run loop turns.
    m_peer.service().scriptJobStates(1, { "Completed" });
    auto printed = printer->printPreviewJob(preview, info);
    ASSERT_TRUE(printed.ok() && *printed);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return (*printed)->isCompleted(); }, 60));
    EXPECT_TRUE((*printed)->isCompletedSuccessfully());
    // The single upload is the one made for the spool; printing added none.
    EXPECT_EQ(m_peer.service().dataUploads().size(), 1u);
    // The preview went to the job: nothing printable is offered now.
    EXPECT_TRUE(m_generator->spooledDocumentInfoForPrintInfo(info).isNull());
}

} // namespace cloud_document_spool_generator_test
