// The document print screen opened through the public factory: a PDF
// spooled, paged and printed with the toolbar to the demo printer and to a
// simulated network printer (whose raw job is decoded), a page range shown
// without a new spool, documents no generator takes declined, bad PDFs
// (encrypted, damaged) shown as repaired pages or as a failed preview that
// never prints, and the paper chosen for a page when the printer offers
// no page-size selection.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Settings/GBPrintSettingsTestPrinter.h"
#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/testing/PDFTestFiles.h"
#include "platform/net/NetworkFacts.h"
#include "platform/ui/NavigationController.h"
#include "printui/preview/GBImagePreviewView.h"
#include "printui/screens/GBDocumentPrintViewController.h"
#include "printui/screens/testing/EndOfPrinting.h"
#include "printui/testing/DemoPrinterSession.h"
#include "printui/testing/RawJobDecoding.h"
#include "printui/testing/SimulatedRawPrinter.h"
#include "printui/toolbar/MPPrintToolbarController.h"
#include "ui/testing/UITestStage.h"

namespace document_print_screen_test {

using platform::testing::spinUntil;

using printui_screens_testing::EndOfPrinting;

// Every analytics event that leaves the shared client: category and action.
struct EventRecorder {
    // Turns tracking on and replaces the transport of the shared client. Create the recorder
    // before the action whose events are wanted, because earlier hits are not kept.
    EventRecorder()
    {
        MPGANEnvironment::environment().enableGATracking(true);
        // The callback holds a plain pointer to this recorder, so it must be removed before the
        // recorder goes away.
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            // Guards the list against a hit delivered on another thread while saw() is reading it.
            std::lock_guard lock(mutex);
            // Other kinds of hit are dropped. The key is looked up with count() first because at()
            // throws when it is missing.
            if (hit.count("&t") && hit.at("&t") == "event")
                events.push_back(value(hit, "&ec") + "|" + value(hit, "&ea"));
        });
    }
    // Takes the callback out first, while the mutex and the list still exist, then turns tracking
    // off so that later tests don't inherit it.
    ~EventRecorder()
    {
        MPGANClient::sharedInstance()->setTransport(nullptr);
        MPGANEnvironment::environment().enableGATracking(false);
    }
    // A missing field gives an empty string, so an event without an action is stored as
    // "category|".
    static std::string value(const MPGANHit& hit, const char* key)
    {
        auto found = hit.find(key);
        return found == hit.end() ? std::string() : found->second;
    }
    // Compares the whole "category|action" string, so spacing and case must be exactly those that
    // were sent.
    bool saw(const std::string& categoryAndAction)
    {
        std::lock_guard lock(mutex);
        for (const auto& event : events)
            if (event == categoryAndAction)
                return true;
        return false;
    }
    std::mutex mutex;
    std::vector<std::string> events;
};

// A file that can't be read gives an empty string and no error; callers have to check the content.
std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

void writeAll(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before anyone opens it. The length is passed explicitly, which keeps zero bytes in a PDF
    // intact.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Documents made for the test: a clean four-page PDF and bad copies of it.
struct Documents {
    // Must stay above clean, whose path is made from this folder when the members are built.
    platform::testing::TemporaryFolder folder;
    std::string clean = folder.file("report.pdf");

    Documents()
    {
        // Each page has one rectangle, moved 20 points further right than on the page before: x is
        // 100, 120, 140 and 160. The pages therefore differ in content.
        std::vector<platform::testing::PDFTestPage> pages(4);
        for (int i = 0; i < 4; ++i)
            pages[static_cast<std::size_t>(i)].rects = { { 100.0 + 20 * i, 200, 300, 300, 0.2, 0.4, 0.6 } };
        EXPECT_TRUE(platform::testing::writePDFTestFile(clean, pages));
    }
    // Runs the qpdf command-line tool on the clean file and returns the path of the copy, so qpdf
    // must be installed where the tests run. The arguments go in unquoted so that several options
    // can be given in one string.
    std::string qpdf(const std::string& name, const std::string& arguments)
    {
        const std::string out = folder.file(name);
        const std::string command = "qpdf " + arguments + " '" + clean + "' '" + out + "'";
        // Any exit status other than 0 fails the test, but the path is returned all the same.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }
    // Writes the objects as readable text with a classic cross-reference table. With object
    // streams the page dictionaries could be packed away, and the searches for "/Type /Page" and
    // "xref" would not find them.
    std::string plain() { return qpdf("plain.pdf", "--object-streams=disable --compress-streams=n --decode-level=none"); }
};

// Opens a screen through the public factory and drives it to a finished print. A test registers
// its printer first, then calls open(), waits for spooled() and prints; open() must come after the
// printer because the screen takes its printer when it is made.
class DocumentScreen : public ::testing::Test {
protected:
    // Gives the network code a fixed Wi-Fi name, so the tests don't depend on the network of the
    // machine. The override is static and is taken back in TearDown.
    void SetUp() override { platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home")); }
    void TearDown() override
    {
        // Null when a test never opened a screen or, as the loop over bad PDFs does, has already
        // taken it down.
        if (navigation)
            navigation->view()->removeFromSuperview();
        navigation = nullptr;
        screen = nullptr;
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    }

    // The document screen for a file in a navigation stack, appeared.
    void open(const std::string& path, const std::string& MIMEType = "application/pdf")
    {
        // The cast gives null both when the factory declines the document and when it returns a
        // screen of another class.
        screen = std::dynamic_pointer_cast<GBDocumentPrintViewController>(GBPrintViewController::controllerWithDocumentURL(
            platform::URL::fileURLWithPath(path), MIMEType, nullptr, { { kGBPrintViewParameterPrintSourceTypeKey, "Documents" } }));
        // A failed assertion leaves only this helper, not the test, which is why the tests check
        // screen again after calling open().
        ASSERT_TRUE(screen);
        screen->setDelegate(delegate);
        navigation = std::make_shared<platform::NavigationController>(screen);
        stage.root->addChildViewController(navigation);
        navigation->view()->setFrame(stage.root->view()->bounds());
        stage.root->view()->addSubview(navigation->view());
        stage.window->layoutIfNeeded();
        screen->viewWillAppear(false);
    }

    // Says only that the spool has ended. It is also true after a failed one, so callers look at
    // spoolDocument() next.
    [[nodiscard]] bool spooled() const { return screen && !screen->isSpooling(); }

    // Pages 2 to 3 of the four; the preview shows two pages without a new spool.
    void choosePagesTwoToThree()
    {
        // Taken before the change, so the comparison below counts only runs caused by the page
        // range.
        const unsigned runs = screen->spoolRunCount();
        // The range starts at index 1 counted from 0, which is page 2 of the document.
        screen->printInfo()->setPageRange({ 1, 2 });
        // Changing the settings object is not enough for this test; the screen is told by hand, as
        // it would be after an edit in the settings.
        screen->onChangzAdadeInfo();
        EXPECT_EQ(screen->spoolRunCount(), runs) << "a page range needs no new spool";
        EXPECT_FALSE(screen->isSpooling());
        EXPECT_EQ(screen->previewView()->pageCount(), 2u);
        ASSERT_TRUE(screen->pageNavigator());
        EXPECT_EQ(screen->pageNavigator()->totalPagesCount(), 2u);
        // Numbering restarts within the range: page 2 of the document is page 1 of 2 here, even if
        // the navigator stood on page 3 before.
        EXPECT_EQ(screen->pageNavigator()->currentPageNumber(), 1u);
    }

    // Presses the real Print button and runs the loop until the delegate hears of the end. The
    // delegate's count is not reset here, so a second print needs a fresh delegate or the wait
    // ends at once. Returns the first completed processor, or null when none completed.
    std::shared_ptr<MPJobProcessor> printWithToolbar()
    {
        auto toolbar = screen->toolbarController();
        EXPECT_EQ(toolbar->actionButton()->tag(), MPPrintToolbarActionPrint);
        EXPECT_TRUE(toolbar->controlsEnabled());
        toolbar->actionButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        EXPECT_TRUE(screen->isPrinting());
        EXPECT_TRUE(spinUntil([&] { return delegate->finished > 0; }, 300)) << "printing never ended";
        EXPECT_EQ(toolbar->actionButton()->tag(), MPPrintToolbarActionPrint) << "the toolbar returns to Print";
        EXPECT_FALSE(screen->isPrinting());
        return delegate->completed.empty() ? nullptr : delegate->completed.front();
    }

    platform::testing::TemporaryContainer container;
    ui_testing::MainWindowStage stage;
    std::shared_ptr<EndOfPrinting> delegate = std::make_shared<EndOfPrinting>();
    std::shared_ptr<GBDocumentPrintViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
};

TEST_F(DocumentScreen, APDFSpoolsPagesAndPrintsARangeOnTheDemoPrinter)
{
    // Started before the screen is opened, as the check below expects the screen to come up with
    // this printer already chosen.
    printui_testing::DemoPrinterSession demo;
    ASSERT_TRUE(demo.isStarted());
    auto printer = demo.printer();
    ASSERT_TRUE(printer);
    Documents documents;
    // In place before open(), because the preview events checked further down are sent while the
    // document is opened and spooled.
    EventRecorder events;
    open(documents.clean);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->printer(), printer);
    EXPECT_TRUE(screen->isDocumentContentType());
    EXPECT_EQ(screen->contentView(), screen->previewView());
    ASSERT_TRUE(spinUntil([&] { return spooled(); }, 30)) << "the spool never completed";
    ASSERT_TRUE(screen->spoolDocument());
    EXPECT_EQ(screen->spoolDocument()->pageCount(), 4);
    EXPECT_EQ(screen->printInfo()->documentPageCount(), 4u);
    // The very same object, not just an equal PDF: the preview shows the spooled file itself.
    EXPECT_EQ(screen->previewView()->PDFDocument(), screen->spoolDocument());
    EXPECT_EQ(screen->previewView()->pageCount(), 4u);
    EXPECT_EQ(screen->pageNavigator()->totalPagesCount(), 4u);
    {
        // The navigator floats 18 points below the top of the preview,
        // centred on it, whole: made after the screen's layout, it still
        // knows the preview's size.
        auto bar = screen->pageNavigator()->view()->frame();
        const double width = screen->contentView()->frame().width();
        ASSERT_GT(bar.width(), 34);
        EXPECT_NEAR(bar.midX(), width / 2, 0.5);
        EXPECT_GE(bar.minX(), 0);
        EXPECT_DOUBLE_EQ(bar.minY(), 18);
    }
    EXPECT_EQ(screen->printInfo()->contentMode(), static_cast<unsigned>(GBPrintContentModeFit));
    EXPECT_TRUE(events.saw("Print preview request done for|application/pdf"));
    EXPECT_TRUE(events.saw("Print-preview|Document"));

    // Paging moves the navigator.
    screen->previewViewDidChangeVisiblePageIndex(*screen->previewView(), 2);
    EXPECT_EQ(screen->pageNavigator()->currentPageNumber(), 3u);

    choosePagesTwoToThree();
    auto processor = printWithToolbar();
    ASSERT_TRUE(processor);
    EXPECT_TRUE(processor->isCompletedSuccessfully());
    EXPECT_EQ(processor->printedPageCount(), 2u) << "pages 2 and 3, one copy";
    // Carries the 4 pages of the whole document, although the job printed only the 2 in the range.
    EXPECT_TRUE(events.saw("Submitted print job with pages|4"));
    EXPECT_TRUE(events.saw("Print job with document type and pages count|pdf"));
}

TEST_F(DocumentScreen, TheSimulatedPrinterReceivesTwoPages)
{
    printui_testing::SimulatedRawPrinter simulated;
    ASSERT_TRUE(simulated.start()) << simulated.failure();
    // Makes the simulated printer the current device before the screen is opened, so that the
    // screen picks it up.
    auto printer = simulated.registerAsCurrentDevice();
    ASSERT_TRUE(printer) << simulated.failure();
    Documents documents;
    open(documents.clean);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(spinUntil([&] { return spooled(); }, 30));
    ASSERT_TRUE(screen->spoolDocument());
    choosePagesTwoToThree();
    auto processor = printWithToolbar();
    ASSERT_TRUE(processor);
    EXPECT_TRUE(processor->isCompletedSuccessfully());
    // The screen's end of printing and the printer's receipt of the last byte are separate events,
    // so the listener gets its own wait.
    ASSERT_TRUE(spinUntil([&] { return simulated.listener().completeJobCount() == 1; }, 60));
    auto decoded = printui_testing::decodeRawJob(simulated.listener().jobs().front());
    EXPECT_TRUE(decoded.error.empty()) << decoded.error;
    // Counted from the bytes the printer received, which checks the range independently of the
    // processor's own page count.
    EXPECT_EQ(decoded.pageCount, 2u);
}

TEST_F(DocumentScreen, DocumentsNoGeneratorTakesOpenNoScreen)
{
    // Web pages and office documents go through the cloud, which is
    // signed out here; unknown types have no generator at all.
    Documents documents;
    EventRecorder events;
    struct Case {
        const char* name;
        const char* MIMEType;
    } cases[] = {
        { "page.html", "text/html" },
        { "letter.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document" },
        { "sheet.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" },
        { "blob.bin", "application/x-example-unknown" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = documents.folder.file(c.name);
        // The content is the same in every row, so only the file name and the MIME type tell the
        // cases apart.
        writeAll(path, "<html><body>Hello</body></html>");
        // Calls the factory directly, because open() fails the test when there is no screen.
        auto opened = GBPrintViewController::controllerWithDocumentURL(platform::URL::fileURLWithPath(path), c.MIMEType, nullptr, {});
        EXPECT_FALSE(opened) << "no generator takes it, so no screen";
        // The category has two spaces after "Print" and must be matched as it is.
        EXPECT_TRUE(events.saw(std::string("Print  preview request failed for|") + c.MIMEType));
    }
}

TEST_F(DocumentScreen, BadPDFsShowRepairedPagesOrAFailedPreviewAndNeverPrint)
{
    Documents documents;
    const std::string plain = readAll(documents.plain());
    // Guards the text searches below: without a plain table they would have nothing to find, and
    // the damaged copies would not be damaged as intended.
    ASSERT_NE(plain.find("xref"), std::string::npos);
    const std::string cutXref = documents.folder.file("cut-xref.pdf");
    writeAll(cutXref, plain.substr(0, plain.rfind("xref")));
    const std::string brokenPage = documents.folder.file("broken-page.pdf");
    {
        std::string bytes = plain;
        // The character after "/Page" is part of the search, so that the "/Type /Pages" node of
        // the page tree doesn't match. The second attempt allows for a space in place of the line
        // break.
        size_t page = bytes.find("/Type /Page\n");
        if (page == std::string::npos)
            page = bytes.find("/Type /Page ");
        ASSERT_NE(page, std::string::npos);
        size_t end = bytes.find(">>", page);
        ASSERT_NE(end, std::string::npos);
        // Two spaces replace the two characters of ">>", so the file keeps its length and the
        // offsets in the cross-reference table stay right. Only the dictionary is damaged.
        bytes.replace(end, 2, "  ");
        writeAll(brokenPage, bytes);
    }
    // Repaired pages shown, or 0 for the failed preview.
    struct Case {
        const char* name;
        std::string path;
        int pages;
    } cases[] = {
        { "encrypted with a user password", documents.qpdf("locked.pdf", "--encrypt user-secret owner-secret 256 --"), 0 },
        { "cross-reference table cut off", cutXref, 4 },
        { "page object broken", brokenPage, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new delegate for each row, so that completed starts empty and says something about
        // this row alone.
        delegate = std::make_shared<EndOfPrinting>();
        open(c.path);
        ASSERT_TRUE(screen);
        ASSERT_TRUE(spinUntil([&] { return spooled(); }, 30));
        auto status = screen->errorStatusViewController();
        if (c.pages > 0) {
            ASSERT_TRUE(screen->spoolDocument());
            EXPECT_EQ(screen->spoolDocument()->pageCount(), c.pages) << "repaired pages are shown";
            EXPECT_EQ(screen->previewView()->pageCount(), static_cast<unsigned long>(c.pages));
            EXPECT_TRUE(screen->toolbarController()->controlsEnabled());
            // The settings follow the repaired document, not the count the damaged file may claim.
            EXPECT_EQ(screen->printInfo()->documentPageCount(), static_cast<unsigned long>(screen->spoolDocument()->pageCount()));
        } else {
            EXPECT_FALSE(screen->spoolDocument());
            ASSERT_TRUE(status);
            EXPECT_TRUE(status->isInstalled());
            EXPECT_EQ(status->statusMessage(), platform::localized("cCouldNotCreatzAdadePreview"));
            EXPECT_FALSE(screen->toolbarController()->controlsEnabled());
            EXPECT_FALSE(screen->configurationButton()->isEnabled());
            // Called directly, since the disabled toolbar would not let the press through. The
            // start itself has to refuse when there is no PDF.
            screen->startPrinting();
            EXPECT_FALSE(screen->isPrinting()) << "no job from a failed preview";
            EXPECT_TRUE(delegate->completed.empty());
        }
        // The same order as in TearDown, done here so that the next row doesn't stack a second
        // screen in the window.
        navigation->view()->removeFromSuperview();
        navigation = nullptr;
        screen = nullptr;
    }
}

} // namespace document_print_screen_test
