// Cloud printing through the print screens, as a user would print, against
// the cloud print simulator (signed in) and a simulated network printer of
// the demo model whose raw port keeps the print data:
// - a photo and a PDF printed on the cloud printer from the photo and
//   document screens: each job created with its ticket, uploaded as a PDF
//   that pdfinfo and qpdf read, accepted; the job history shows both jobs
//   and then their later state;
// - a word-processing document from the saved documents: signed out, the
//   screen shows why there is no preview instead of waiting; on the
//   network printer a render job converts it and its PDF prints through
//   the raster path (the page decoded to pixels); on the cloud printer the
//   document screen shows the cloud preview, a paper change rewrites that
//   job's ticket, and Print prints the job with no second upload; back on
//   the network printer the paper spooled before comes from the cache with
//   no request;
// - a web page archived as MAFF and printed by the cloud generator, told
//   to analytics as rendered in the cloud.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/Screens/SavedDocumentRowTesting.h"
#include "ContentProviders/DocumentsStorage/Screens/MPFilesTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/ScreensTesting.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXPrintAnalytics.h"
#include "PrintKit/PrintService/WebArchive/GBHTMLSpoolGenerator.h"
#include "PrintKit/PrintService/WebArchive/testing/ScriptedPageEngine.h"
#include "PrintKit/PrintService/WebArchive/testing/WebPagePeer.h"
#include "PrintKit/PrintService/WebPages/MPWebViewSpoolGenerator.h"
#include "cloudprint/history/MPCPPrintJobHistoryManager.h"
#include "cloudprint/jobs/GBCPPrintJob.h"
#include "cloudprint/jobs/GBCloudPrintDocumentSpoolGenerator.h"
#include "cloudprint/jobs/testing/CloudPrintJobTestPeer.h"
#include "cloudprint/printers/GBCPPrintService.h"
#include "cloudprint/printers/testing/CloudPrintersTestSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/testing/PDFTestFiles.h"
#include "platform/net/NetworkFacts.h"
#include "printui/screens/GBDocumentPrintViewController.h"
#include "printui/screens/GBImagzAdadeViewController.h"
#include "printui/screens/testing/EndOfPrinting.h"
#include "printui/tasks/MPPrintSavedFilesTaskController.h"
#include "printui/testing/RawJobDecoding.h"
#include "printui/testing/SimulatedRawPrinter.h"
#include "printui/toolbar/MPPrintToolbarController.h"

namespace cloud_print_from_print_screens_test {

using platform::testing::spinUntil;
using printui_screens_testing::EndOfPrinting;

constexpr const char* kDocx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";

class CloudPrintFromPrintScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
        ASSERT_TRUE(m_peer.start());
        platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
            { MPOAuthCenterSettings::kCloudPrintServiceURL, platform::Value(m_peer.service().rootURL()) },
        }));
        GBCloudPrintServiceManager::setSharedServiceManager(m_peer.manager());
        m_history = MPCPPrintJobHistoryManager::managerWithServiceManager(m_peer.manager());
        GBCPPrintJob::setHistoryManager(m_history);
        m_peer.service().addPrinter(cloud_printers_testing::officePrinter());
        auto service = GBCPPrintService::serviceWithLink("/devices/printers/1");
        service->resolve();
        ASSERT_TRUE(spinUntil([&] { return service->isAvailable(); }, 60)) << "the cloud printer did not resolve";
        m_cloudPrinter = GBPrinter::initWithPrintService(service);
    }
    void TearDown() override
    {
        m_stage.reset();
        m_history->stop();
        GBCPPrintJob::setHistoryManager(nullptr);
        GBCloudPrintServiceManager::setSharedServiceManager(nullptr);
        TRUXPrintAnalytics::setSink(nullptr);
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey("MPGANEnable");
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    }

    // The screen pushed onto a navigation stack of a phone's window.
    void show(const std::shared_ptr<GBPrintViewController>& screen)
    {
        screen->setDelegate(m_end);
        m_stage = std::make_unique<documents_screens_testing::NavigationStage>(platform::UserInterfaceIdiom::Phone);
        m_stage->push(screen);
    }
    // The printer chosen as the current printer.
    static void choose(const std::shared_ptr<GBPrinter>& printer)
    {
        GBPrintersManager::defaultManager()->notifyCurrentPrinterChanged(printer, 0);
    }
    [[nodiscard]] static bool spooled(GBDocumentPrintViewController& screen)
    {
        return spinUntil([&] { return !screen.isSpooling(); }, 120) && screen.spoolDocument() != nullptr;
    }
    static std::string statusOf(GBDocumentPrintViewController& screen)
    {
        auto status = screen.errorStatusViewController();
        return status ? status->statusMessage() + " / " + status->detailedStatusMessage() : std::string();
    }
    // Print with the toolbar's button; the processor once printing ended.
    std::shared_ptr<MPJobProcessor> printWithToolbar(GBConcretzAdadeViewController& screen)
    {
        auto toolbar = screen.toolbarController();
        m_end = std::make_shared<EndOfPrinting>();
        screen.setDelegate(m_end);
        EXPECT_TRUE(spinUntil([&] { return toolbar->actionButton()->isEnabled(); }, 30)) << "Print stays disabled";
        toolbar->actionButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        EXPECT_TRUE(screen.isPrinting());
        // A cloud job ends on Done, which the user presses.
        const bool ended = spinUntil([&] { return m_end->finished > 0 || toolbar->actionButton()->tag() == MPPrintToolbarActionDone; }, 300);
        if (ended && m_end->finished == 0) {
            EXPECT_EQ(toolbar->actionButton()->titleForState(platform::ControlStateNormal), platform::localized("cDone"));
            toolbar->actionButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
            EXPECT_TRUE(spinUntil([&] { return m_end->finished > 0; }, 30)) << "Done did not end printing";
        }
        if (!ended) {
            auto processor = screen.jobProcessor();
            std::string trace;
            for (const auto& request : m_peer.service().requests())
                trace += request.method + " " + request.path + "\n";
            ADD_FAILURE() << "printing never ended; processor finished " << (processor && processor->isFinished()) << " job "
                          << (processor && processor->currentJob() ? (processor->currentJob()->isCompleted() ? "completed" : "running") : "none")
                          << " error " << (processor && processor->error() ? processor->error()->localizedDescription() : "") << "\n"
                          << trace;
        }
        EXPECT_FALSE(screen.isPrinting());
        return m_end->completed.empty() ? nullptr : m_end->completed.front();
    }
    // Requests of the method whose path, less a final "/", ends so.
    std::size_t requestsWith(const std::string& method, const std::string& ending) const
    {
        std::size_t count = 0;
        for (const auto& request : m_peer.service().requests()) {
            std::string path = request.path;
            if (path.ends_with('/'))
                path.pop_back();
            count += request.method == method && path.ends_with(ending) ? 1 : 0;
        }
        return count;
    }
    // The uploaded bytes of the job's first document, as a file.
    std::string uploadedFile(int job, const std::string& name)
    {
        auto uploaded = m_peer.service().uploadedData(job, 1);
        EXPECT_TRUE(uploaded) << "job " << job << " has no data";
        const std::string path = m_folder.file(name);
        std::ofstream(path, std::ios::binary) << uploaded.value_or("");
        return path;
    }
    static std::string stateOf(const std::shared_ptr<GBCloudPrintPrintJob>& job)
    {
        return job->status() ? job->status()->state.value_or("") : std::string();
    }

    cloudprint_job_testing::CloudPrintJobTestPeer m_peer;
    platform::testing::TemporaryFolder m_folder;
    std::shared_ptr<MPCPPrintJobHistoryManager> m_history;
    std::shared_ptr<GBPrinter> m_cloudPrinter;
    std::unique_ptr<documents_screens_testing::NavigationStage> m_stage;
    std::shared_ptr<EndOfPrinting> m_end = std::make_shared<EndOfPrinting>();
};

// A photo from the photo screen and a two-page PDF from the document
// screen, both on the cloud printer.
TEST_F(CloudPrintFromPrintScreens, PhotoAndPDFPrintAsCloudJobs)
{
    auto photo = std::dynamic_pointer_cast<GBImagzAdadeViewController>(
        GBPrintViewController::controllerWithImage(platform::Image::blank(1200, 800), { { kGBPrintViewParameterPrintSourceTypeKey, "Gallery" } }));
    ASSERT_TRUE(photo);
    photo->setImageName("garden.jpg");
    show(photo);
    choose(m_cloudPrinter);
    ASSERT_EQ(photo->printer(), m_cloudPrinter);
    auto photoJob = printWithToolbar(*photo);
    ASSERT_TRUE(photoJob);
    EXPECT_TRUE(photoJob->isCompletedSuccessfully());

    const std::string pdf = m_folder.file("Minutes.pdf");
    ASSERT_TRUE(platform::testing::writePDFTestFile(pdf, std::vector<platform::testing::PDFTestPage>(2)));
    auto document = std::dynamic_pointer_cast<GBDocumentPrintViewController>(GBPrintViewController::controllerWithDocumentURL(
        platform::URL::fileURLWithPath(pdf), "application/pdf", nullptr, { { kGBPrintViewParameterPrintSourceTypeKey, "Files" } }));
    ASSERT_TRUE(document);
    show(document);
    choose(m_cloudPrinter);
    ASSERT_TRUE(spooled(*document)) << statusOf(*document);
    EXPECT_EQ(document->printInfo()->documentPageCount(), 2u);
    auto documentJob = printWithToolbar(*document);
    ASSERT_TRUE(documentJob);
    EXPECT_TRUE(documentJob->isCompletedSuccessfully());

    // Created with their tickets, on the printer, then uploaded as PDFs
    // and accepted.
    std::size_t created = 0;
    for (const auto& request : m_peer.service().requests())
        if (request.method == "POST" && request.path.ends_with("/jobs/printjobs/")) {
            ++created;
            EXPECT_NE(request.body.find("<ns1:DeviceId>P-0001</ns1:DeviceId>"), std::string::npos);
            EXPECT_NE(request.body.find("<ns1:MediaSizeName>"), std::string::npos);
        }
    EXPECT_EQ(created, 2u);
    const int pages[] = { 1, 2 };
    for (int id = 1; id <= 2; ++id) {
        SCOPED_TRACE(id);
        const std::string received = uploadedFile(id, "received-" + std::to_string(id) + ".pdf");
        EXPECT_EQ(cloudprint_job_testing::pdfPages(received), pages[id - 1]);
        EXPECT_TRUE(cloudprint_job_testing::qpdfChecks(received));
        EXPECT_EQ(m_peer.service().jobState(id), "Pending") << "printed, accepted by the service";
    }
    EXPECT_EQ(m_peer.service().dataUploads().size(), 2u);

    // The history shows both, then their later state.
    m_history->start();
    ASSERT_TRUE(spinUntil([&] { return m_history->jobs().size() == 2; }, 30));
    m_peer.service().scriptJobStates(1, { "Completed" });
    m_peer.service().scriptJobStates(2, { "Completed" });
    m_history->refreshJobsInRange({ 0, 2 });
    EXPECT_TRUE(spinUntil(
        [&] { return stateOf(m_history->jobs()[0]) == "Completed" && stateOf(m_history->jobs()[1]) == "Completed"; }, 30));
}

// A word-processing document of the saved documents, printed through the
// saved documents task's print request.
TEST_F(CloudPrintFromPrintScreens, SavedDocumentPrintsOnTheCloudPrinterAndThroughTheRasterPath)
{
    printui_testing::SimulatedRawPrinter network;
    ASSERT_TRUE(network.start()) << network.failure();
    const std::string name = "Meeting notes.docx";
    std::ofstream(platform::Container::documentsDirectory() + "/" + name, std::ios::binary) << "PK\x03\x04 notes of the meeting";

    documents_screens_testing::NavigationStage stage(platform::UserInterfaceIdiom::Phone);
    auto task = std::make_shared<MPPrintSavedFilesTaskController>();
    stage.push(task->contentViewController());
    auto storage = task->documentStorageController();
    ASSERT_TRUE(storage);
    auto found = documents_screens_testing::savedDocumentRow(*stage.window, *storage, name);
    auto row = found.cell;
    auto item = found.item;
    ASSERT_TRUE(row) << name << " is not listed";
    ASSERT_TRUE(stage.tap(*row));
    auto browser = task->browserController();
    ASSERT_TRUE(browser);
    // What the browser's Print asks of the task (the browser itself keeps
    // Print off: no web view here shows office documents).
    auto openScreen = [&] {
        task->storedDocumentBrowserControllerWantsToPrintDocument(*browser, item);
        auto screen = std::dynamic_pointer_cast<GBDocumentPrintViewController>(task->printViewController());
        EXPECT_TRUE(screen) << "the task opened the document screen";
        return screen;
    };

    // Signed out, the cloud cannot render it: the screen says so.
    MPOAuthCenter::setDefaultCenter(cloudprint_job_testing::signedOutCenter());
    {
        auto screen = openScreen();
        ASSERT_TRUE(screen);
        EXPECT_TRUE(std::dynamic_pointer_cast<MPWebViewSpoolGenerator>(screen->spoolGenerator())) << "the web view's generator takes it";
        choose(m_cloudPrinter);
        ASSERT_TRUE(spinUntil([&] { return !screen->isSpooling(); }, 120)) << "the spool never ended";
        EXPECT_FALSE(screen->spoolDocument());
        ASSERT_TRUE(screen->errorStatusViewController());
        EXPECT_EQ(screen->errorStatusViewController()->statusMessage(), platform::localized("cCouldNotCreatzAdadePreview"));
        EXPECT_FALSE(screen->toolbarController()->actionButton()->isEnabled());
        (void)screen->navigationController()->popViewController(false);
        task->printControllerDidFinish(*screen);
        stage.window->layoutIfNeeded();
    }
    m_peer.signIn();
    EXPECT_EQ(requestsWith("POST", "/preview"), 0u);
    EXPECT_EQ(m_peer.service().renderJobCount(), 0);

    // Signed in, on the network printer: a render job converts it, and its
    // PDF prints through the raster path.
    auto networkPrinter = network.registerAsCurrentDevice();
    ASSERT_TRUE(networkPrinter) << network.failure();
    auto screen = openScreen();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(std::dynamic_pointer_cast<GBCloudPrintDocumentSpoolGenerator>(screen->spoolGenerator()));
    EXPECT_EQ(screen->spoolGenerator()->MIMEType(), kDocx);
    EXPECT_EQ(screen->parameter(kGBPrintViewParameterPrintSourceTypeKey), std::optional<std::string>("Files"));
    ASSERT_EQ(screen->printer(), networkPrinter);
    ASSERT_TRUE(spooled(*screen)) << statusOf(*screen);
    EXPECT_EQ(m_peer.service().renderJobCount(), 1);
    EXPECT_TRUE(cloudprint_job_testing::qpdfChecks(screen->spoolDocumentPath()));
    ASSERT_TRUE(screen->printInfo()->paper());
    const std::string first = screen->printInfo()->paper()->name();
    auto processor = printWithToolbar(*screen);
    ASSERT_TRUE(processor);
    EXPECT_TRUE(processor->isCompletedSuccessfully());
    ASSERT_TRUE(spinUntil([&] { return network.listener().completeJobCount() == 1; }, 60));
    auto decoded = printui_testing::decodeRawJobPixels(network.listener().jobs().front());
    EXPECT_TRUE(decoded.error.empty()) << decoded.error;
    ASSERT_EQ(decoded.pages.size(), 1u);
    // The rendered page holds one line of text near its top-left corner.
    const auto& page = decoded.pages.front();
    const auto ink = printui_testing::boundingBox(page, [](const printui_testing::RGB& c) { return c.red < 128 && c.green < 128 && c.blue < 128; });
    ASSERT_FALSE(ink.empty()) << "a blank page";
    EXPECT_LT(ink.bottom, long(page.height / 4)) << "the line sits in the top quarter";
    EXPECT_LT(ink.left, long(page.width / 4));
    EXPECT_LT(ink.height(), long(page.height / 10)) << "one line";

    // On the cloud printer, with a paper not converted before: the preview
    // is the cloud's, and its job holds the document's bytes.
    auto printJobUploads = [&] {
        std::size_t count = 0;
        for (const auto& upload : m_peer.service().dataUploads())
            count += upload.path.find("/jobs/printjobs/") != std::string::npos ? 1 : 0;
        return count;
    };
    auto ticketWrites = [&] {
        std::size_t count = 0;
        for (const auto& request : m_peer.service().requests())
            count += request.method == "PUT" && request.path.find("processingelements") != std::string::npos ? 1 : 0;
        return count;
    };
    auto paperOtherThan = [&](const std::vector<std::string>& names) {
        for (const auto& paper : screen->printInfo()->availablePapers())
            if (paper && !paper->isFlexible() && std::find(names.begin(), names.end(), paper->name()) == names.end())
                return paper;
        return std::shared_ptr<GBPaper>();
    };
    choose(m_cloudPrinter);
    ASSERT_EQ(screen->printer(), m_cloudPrinter);
    ASSERT_TRUE(spooled(*screen)) << statusOf(*screen);
    auto second = paperOtherThan({ first, screen->printInfo()->paper() ? screen->printInfo()->paper()->name() : std::string() });
    ASSERT_TRUE(second);
    screen->printInfo()->setPaper(second);
    screen->onChangzAdadeInfo();
    ASSERT_TRUE(spooled(*screen)) << statusOf(*screen);
    stage.window->layoutIfNeeded();
    EXPECT_EQ(screen->previewView()->PDFDocument(), screen->spoolDocument()) << "the cloud preview is shown";
    EXPECT_EQ(screen->spoolDocument()->pageCount(), 1);
    EXPECT_GE(requestsWith("POST", "/preview"), 1u);
    EXPECT_EQ(requestsWith("POST", "/jobs/printjobs"), 1u);
    EXPECT_EQ(m_peer.service().renderJobCount(), 1);
    EXPECT_EQ(printJobUploads(), 1u);
    EXPECT_EQ(m_peer.service().uploadedData(1, 1), std::optional<std::string>("PK\x03\x04 notes of the meeting"));

    // A paper change rewrites the same job's ticket, with no new upload.
    const auto ticketsBefore = ticketWrites();
    auto third = paperOtherThan({ first, second->name() });
    ASSERT_TRUE(third);
    screen->printInfo()->setPaper(third);
    screen->onChangzAdadeInfo();
    ASSERT_TRUE(spooled(*screen)) << statusOf(*screen);
    EXPECT_GT(ticketWrites(), ticketsBefore);
    EXPECT_EQ(requestsWith("POST", "/jobs/printjobs"), 1u) << "the same job";
    EXPECT_EQ(printJobUploads(), 1u);

    // Print prints that job: the bytes went up once.
    processor = printWithToolbar(*screen);
    ASSERT_TRUE(processor);
    EXPECT_TRUE(processor->isCompletedSuccessfully());
    EXPECT_EQ(printJobUploads(), 1u) << "no second upload";
    EXPECT_EQ(requestsWith("POST", "/jobs/printjobs"), 1u) << "the preview's job was printed";
    EXPECT_EQ(requestsWith("POST", "/jobs/printjobs/1/print"), 1u);
    EXPECT_EQ(m_peer.service().jobState(1), "Pending");

    // Back on the network printer with the first paper: from the cache,
    // with no request.
    const auto requestsBefore = m_peer.service().requests().size();
    choose(networkPrinter);
    ASSERT_EQ(screen->printer(), networkPrinter);
    ASSERT_TRUE(spooled(*screen)) << statusOf(*screen);
    if (screen->printInfo()->paper()->name() != first) {
        for (const auto& paper : screen->printInfo()->availablePapers())
            if (paper && paper->name() == first)
                screen->printInfo()->setPaper(paper);
        screen->onChangzAdadeInfo();
        ASSERT_TRUE(spooled(*screen)) << statusOf(*screen);
    }
    EXPECT_EQ(screen->printInfo()->paper()->name(), first);
    EXPECT_EQ(m_peer.service().requests().size(), requestsBefore);
    EXPECT_EQ(m_peer.service().renderJobCount(), 1);
    task->printControllerDidFinish(*screen);
}

// A web page shown in a web view, archived and handed to the cloud
// generator, previewed and printed on the cloud printer.
TEST_F(CloudPrintFromPrintScreens, WebPageIsArchivedAndPrintedByTheCloudGenerator)
{
    webarchive_testing::ScriptedPages pages;
    pages.install();
    webarchive_testing::WebPagePeer site;
    ASSERT_TRUE(site.start()) << site.reason();
    webarchive_testing::ScriptedPage page;
    page.url = site.url("/page.html");
    page.title = "Recipe";
    page.elementPortions = { webarchive_testing::portion({ webarchive_testing::element("p", "", "", "Two eggs and flour") }) };
    pages.pages[page.url] = page;
    auto view = std::make_shared<platform::WebView>();
    view->loadRequest(platform::WebRequest(page.url));

    std::vector<TRUXPrintAnalyticsEvent> events;
    platform::UserDefaults::standardUserDefaults()->setBool(true, "MPGANEnable");
    TRUXPrintAnalytics::setSink([&](const TRUXPrintAnalyticsEvent& event) { events.push_back(event); });

    auto generator = GBHTMLSpoolGenerator::initWithDocumentURL(platform::URL::parse(page.url), "text/html", view);
    ASSERT_TRUE(generator) << "signed in, the service reachable";
    auto screen = std::make_shared<GBDocumentPrintViewController>();
    screen->initWithSpoolGenerator(generator, { { kGBPrintViewParameterPrintSourceTypeKey, "Web" } });
    show(screen);
    choose(m_cloudPrinter);
    ASSERT_TRUE(spooled(*screen)) << statusOf(*screen);
    EXPECT_EQ(screen->previewView()->PDFDocument(), screen->spoolDocument());
    const auto rendered = std::count(events.begin(), events.end(),
        TRUXPrintAnalyticsEvent { "Document rendered", std::string("Cloud"), std::string("application/maff"), 0 });
    EXPECT_EQ(rendered, 1) << "the cloud generator rendered the archive";

    // What went up is the page's archive: a zip holding the page's text.
    ASSERT_EQ(m_peer.service().dataUploads().size(), 1u);
    const std::string archive = uploadedFile(1, "uploaded.maff");
    const std::string listing = platform::testing::commandOutput(
        "python3 -c 'import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
        "print(any(b\"Two eggs and flour\" in z.read(n) for n in z.namelist() if n.endswith(\"index.html\")))' '"
        + archive + "' 2>&1");
    EXPECT_EQ(listing, "True\n");

    auto processor = printWithToolbar(*screen);
    ASSERT_TRUE(processor);
    EXPECT_TRUE(processor->isCompletedSuccessfully());
    EXPECT_EQ(m_peer.service().dataUploads().size(), 1u) << "no second upload";
    EXPECT_EQ(requestsWith("POST", "/jobs/printjobs/1/print"), 1u);
}

} // namespace cloud_print_from_print_screens_test
