// The document print screen's rules on a generator the test drives: the
// printers it refuses and why, the paper chosen for a page on a printer
// without page-size selection, a failed spool that shows its reason and
// drops a Print pressed meanwhile, a Print pressed during a spool that
// starts when the spool completes, settings turned by a landscape first
// page, a printer change that starts over with fresh settings, and the
// settings offered.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrintKit/PrintService/Settings/GBPrintSettingsTestPrinter.h"
#include "PrintKit/PrintService/Spool/GBDocumentSpoolGeneratorBase.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/testing/PDFTestFiles.h"
#include "platform/ui/NavigationController.h"
#include "printui/screens/GBDocumentPrintViewController.h"
#include "printui/toolbar/MPPrintToolbarController.h"
#include "printui/toolbar/testing/ToolbarTestDoubles.h"
#include "ui/testing/UITestStage.h"

namespace document_print_rules_test {

using platform::testing::spinUntil;

// A generator whose passes the test completes by hand.
class HandDrivenGenerator final : public GBDocumentSpoolGeneratorBase {
    PLATFORM_CLASS(HandDrivenGenerator, GBDocumentSpoolGeneratorBase)
public:
    HandDrivenGenerator() = default;
    // Init is given no web view. A failed init only marks the test as failed, so the generator is
    // returned even then.
    static std::shared_ptr<HandDrivenGenerator> make(const std::string& path, const std::string& MIMEType)
    {
        auto generator = std::make_shared<HandDrivenGenerator>();
        EXPECT_TRUE(generator->initWithDocumentURL(platform::URL::fileURLWithPath(path), MIMEType, nullptr));
        return generator;
    }
    // Ends the waiting pass as a real generator would, but at the moment the test picks. A success
    // passes a document and no error, a failure passes a null document and an error. The document
    // may be any PDF, not just the file the generator was made for. Call it only after a pass was
    // asked for, since m_pending is null until then.
    void finish(const std::shared_ptr<platform::PDFFile>& document, const std::optional<platform::Error>& error)
    {
        completeSpooling(document, document ? std::optional<std::string>(document->path()) : std::nullopt, m_pending, error);
    }
    // Counts the passes that reached performSpoolingForPrintInfo. The screen's spoolRunCount
    // counts the runs it started, and the two differ when the base generator answers a run from
    // the PDF it kept.
    int passes { 0 };

protected:
    // Only records the request and returns without a result, so the screen stays in its spooling
    // state until finish() is called. That gap is what lets a test press Print in the middle of a
    // spool.
    void performSpoolingForPrintInfo(const std::shared_ptr<GBPrintInfo>& printInfo) override
    {
        ++passes;
        m_pending = printInfo;
    }

private:
    // The settings of the latest pass, given back by finish() so that the result goes with the
    // request it answers.
    std::shared_ptr<GBPrintInfo> m_pending;
};
PLATFORM_DEFINE_CLASS(HandDrivenGenerator);

// A manual print service that may refuse documents.
class ChoosyPrintService final : public printservice_testing::ManualPrintService {
    PLATFORM_CLASS(ChoosyPrintService, printservice_testing::ManualPrintService)
public:
    ChoosyPrintService() = default;
    bool canPrintDocuments() const override { return documents; }
    bool canPrintProtectedDocuments() const override { return protectedDocuments; }
    // Both flags are read at the time of the call, so a test can change them after the service is
    // made. By default the service takes everything.
    bool documents { true };
    bool protectedDocuments { true };
};
PLATFORM_DEFINE_CLASS(ChoosyPrintService);

// Makes a printer around a ChoosyPrintService. The flags are set before the printer is built, so
// it never sees the service with its defaults.
std::shared_ptr<GBPrinter> choosyPrinter(bool documents, bool protectedDocuments)
{
    auto service = MPServiceBase::initWithRawService<ChoosyPrintService>(
        std::make_shared<printservice_testing::NamedRawService>("Choosy", "SN-CHOOSY"));
    service->documents = documents;
    service->protectedDocuments = protectedDocuments;
    return GBPrinter::initWithPrintService(service);
}

// A document screen in a window with its first pass already asked for: after construction
// isSpooling() is true and the generator waits for finish(). Members are built in the order they
// are declared, so the folder must stay above path, which is made from it.
struct ScreenKit {
    explicit ScreenKit(const std::string& MIMEType = "application/pdf")
    {
        // A three-page PDF is written whatever the MIME type says. A kit for "text/html" therefore
        // tests only how the screen treats the type, not the content.
        EXPECT_TRUE(platform::testing::writePDFTestFile(path, std::vector<platform::testing::PDFTestPage>(3)));
        generator = HandDrivenGenerator::make(path, MIMEType);
        screen = std::make_shared<GBDocumentPrintViewController>();
        // The generator is handed over directly, which bypasses the choice by document type that
        // initWithDocumentURL makes. This is how types that might get no generator still get a
        // screen here.
        screen->initWithSpoolGenerator(generator, {});
        // The printer is in the settings before the screen appears, so no test starts from a
        // screen without one.
        screen->printInfo()->setPrinter(printer.printer);
        navigation = std::make_shared<platform::NavigationController>(screen);
        stage.root->addChildViewController(navigation);
        navigation->view()->setFrame(stage.root->view()->bounds());
        stage.root->view()->addSubview(navigation->view());
        stage.window->layoutIfNeeded();
        screen->viewWillAppear(false);
    }
    // Takes the view out of the window while the stage and the controllers still exist; the
    // members are destroyed only after this body has run.
    ~ScreenKit() { navigation->view()->removeFromSuperview(); }

    platform::testing::TemporaryContainer container;
    platform::testing::TemporaryFolder folder;
    std::string path = folder.file("notes.pdf");
    ui_testing::MainWindowStage stage;
    printui_toolbar_testing::ManualPrinterKit printer;
    std::shared_ptr<HandDrivenGenerator> generator;
    std::shared_ptr<GBDocumentPrintViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
};

// Runs each row on a fresh screen through both forms of the question, the one with a numeric
// reason and the one with text. A PDF or plain text needs only a printer that takes documents,
// while HTML and Word files also need one that takes protected documents.
TEST(GBDocumentPrintViewController, PrintersAreRefusedByWhatTheyPrint)
{
    // When both abilities are missing, as in the last HTML row, the reason is 1: the check for
    // documents comes before the one for protected documents.
    struct Case {
        const char* MIMEType;
        bool documents, protectedDocuments;
        bool allowed;
        int reason;
    } cases[] = {
        { "application/pdf", true, true, true, 0 },
        { "application/pdf", false, true, false, 1 },
        { "application/pdf", true, false, true, 0 },
        { "text/html", true, false, false, 2 },
        { "application/msword", true, false, false, 2 },
        { "text/html", false, false, false, 1 },
        { "text/plain", true, false, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.MIMEType) + (c.documents ? " documents" : "") + (c.protectedDocuments ? " protected" : ""));
        ScreenKit kit(c.MIMEType);
        auto printer = choosyPrinter(c.documents, c.protectedDocuments);
        // Starts at a value that is no reason, so a 0 after an accepted printer proves that the
        // reason was written and not just left alone.
        int reason = -1;
        EXPECT_EQ(kit.screen->canSelectPrinterWithReason(printer.get(), &reason), c.allowed);
        EXPECT_EQ(reason, c.reason);
        std::optional<std::string> text;
        EXPECT_EQ(kit.screen->canSelectPrinter(*printer, &text), c.allowed);
        // The text is the decimal form of the same number, "2" for HTML on a printer without
        // protected documents, and stays unset when the printer is accepted.
        EXPECT_EQ(text, c.allowed ? std::nullopt : std::optional<std::string>(std::to_string(c.reason)));
    }
    ScreenKit kit;
    int reason = -1;
    // No printer is refused with reason 0, the same number an accepted printer gives. A caller
    // must go by the returned bool and not by the reason alone.
    EXPECT_FALSE(kit.screen->canSelectPrinterWithReason(nullptr, &reason)) << "no printer";
    EXPECT_EQ(reason, 0);
}

// Calls setupPaperSizeForMediaBox directly, so no spool has to finish. A 615 by 789 page is 3
// points off Letter in both sides and within the tolerance of 5, while A4 is 20 and 53 points off.
// A 600 by 800 page matches nothing but fits on both A3 and Legal, and Legal wins with 612 against
// 842.
TEST(GBDocumentPrintViewController, APageTakesTheMatchingOrSmallestFittingPaper)
{
    // Keeps the papers in the order given, which matters because the first listed match is taken.
    auto withPapers = [](std::vector<std::pair<std::string, platform::Size>> papers) {
        auto printer = std::make_shared<print_settings_testing::TestPrinter>();
        for (const auto& [name, size] : papers)
            printer->paperList.push_back(GBPaper::paperNamed(name, size, {}));
        return printer;
    };
    // Sizes are in points and upright. The landscape row still expects Letter for a 792 by 612
    // page, so the match must not depend on which side is the longer one.
    const std::vector<std::pair<std::string, platform::Size>> office
        = { { "A4", { 595, 842 } }, { "Letter", { 612, 792 } }, { "Legal", { 612, 1008 } } };
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, platform::Size>> papers;
        platform::Size page;
        std::string expected;
    } cases[] = {
        { "exact letter", office, { 612, 792 }, "Letter" },
        { "letter 3 points off each side", office, { 615, 789 }, "Letter" },
        { "landscape letter", office, { 792, 612 }, "Letter" },
        { "no match: smallest width wins", { { "A3", { 842, 1191 } }, { "Legal", { 612, 1008 } } }, { 600, 800 }, "Legal" },
        { "larger than every paper leaves it", office, { 2000, 3000 }, "A4" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenKit kit;
        // Settings without a preset's paper suggestions: every paper of the printer is available.
        auto info = std::make_shared<GBPrintInfo>();
        // Replaces the kit's settings before the printer is set on them; info then stays the
        // object the screen works on, and the result can be read from it.
        kit.screen->setPrintInfo(info);
        info->setPrinter(withPapers(c.papers));
        // Set after the printer so that each row starts from A4. A row expecting another name
        // proves a change, and the oversized page proves that the paper is left as it was.
        info->setPaper(GBPaper::paperNamed("A4", { 595, 842 }, {}));
        kit.screen->setupPaperSizeForMediaBox({ { 0, 0 }, c.page });
        ASSERT_TRUE(info->paper());
        EXPECT_EQ(info->paper()->name(), c.expected);
    }
}

TEST(GBDocumentPrintViewController, AFailedSpoolShowsItsReasonAndDropsAPendingPrint)
{
    ScreenKit kit;
    ASSERT_TRUE(kit.screen->isSpooling());
    EXPECT_EQ(kit.generator->passes, 1);
    EXPECT_FALSE(kit.screen->toolbarController()->controlsEnabled()) << "Print is disabled while spooling";
    // Called directly because the toolbar is disabled at this point. The press has to be
    // remembered rather than start a job, as there is no PDF yet.
    kit.screen->startPrinting();
    EXPECT_FALSE(kit.screen->isPrinting()) << "the start waits for the spool";
    // The description given here comes back below as the detailed message, under the general
    // localized one.
    kit.generator->finish(nullptr, GBDocumentSpoolGeneratorBase::spoolingErrorWithDescription(std::string("Disk full")));
    EXPECT_FALSE(kit.screen->isSpooling());
    EXPECT_FALSE(kit.screen->isPrinting()) << "no job after a failed spool";
    auto status = kit.screen->errorStatusViewController();
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->isInstalled());
    EXPECT_EQ(status->statusMessage(), platform::localized("cCouldNotCreatzAdadePreview"));
    EXPECT_EQ(status->detailedStatusMessage(), "Disk full");
    EXPECT_FALSE(kit.screen->configurationButton()->isEnabled());
    EXPECT_FALSE(kit.screen->toolbarController()->controlsEnabled());
}

TEST(GBDocumentPrintViewController, APrintPressedDuringTheSpoolStartsWhenItCompletes)
{
    ScreenKit kit;
    ASSERT_TRUE(kit.screen->isSpooling());
    kit.screen->startPrinting();
    EXPECT_FALSE(kit.screen->isPrinting());
    // The file is opened for real, so the page count of 3 below comes from the PDF itself.
    kit.generator->finish(platform::PDFFile::open(kit.path), std::nullopt);
    // Checked without waiting: the remembered start runs inside finish(). Only the arrival of the
    // job at the printer, below, needs the run loop.
    EXPECT_TRUE(kit.screen->isPrinting()) << "the pending start ran";
    EXPECT_EQ(kit.screen->printInfo()->documentPageCount(), 3u);
    EXPECT_TRUE(kit.screen->toolbarController()->controlsEnabled());
    EXPECT_TRUE(spinUntil([&] { return !kit.printer.jobs.empty(); })) << "the PDF went to the printer";
}

TEST(GBDocumentPrintViewController, ALandscapeFirstPageTurnsTheSettings)
{
    ScreenKit kit;
    platform::testing::PDFTestPage wide;
    // Entries 2 and 3 are the far corner of the page box, so the page becomes 792 wide and 612
    // high. Only the first page is changed, as it alone decides the orientation.
    wide.mediaBox[2] = 792;
    wide.mediaBox[3] = 612;
    const std::string path = kit.folder.file("wide.pdf");
    ASSERT_TRUE(platform::testing::writePDFTestFile(path, { wide, platform::testing::PDFTestPage {} }));
    ASSERT_EQ(kit.screen->printInfo()->printOrientationMode(), 0u) << "the PDF generator fixes the orientation";
    kit.generator->finish(platform::PDFFile::open(path), std::nullopt);
    EXPECT_EQ(kit.screen->printInfo()->printOrientation(), 1u) << "landscape, as the first page";
    EXPECT_EQ(kit.screen->printInfo()->documentPageCount(), 2u);
    ASSERT_TRUE(kit.screen->pageNavigator());
    EXPECT_EQ(kit.screen->pageNavigator()->totalPagesCount(), 2u);
    // Page numbers shown by the navigator start at 1, not 0.
    EXPECT_EQ(kit.screen->pageNavigator()->currentPageNumber(), 1u);
}

TEST(GBDocumentPrintViewController, AnotherPrinterSpoolsAgainWithFreshSettings)
{
    ScreenKit kit;
    kit.generator->finish(platform::PDFFile::open(kit.path), std::nullopt);
    ASSERT_FALSE(kit.screen->isSpooling());
    // Holding the old settings keeps them alive, so the comparison below can't be fooled by a new
    // object at the same address.
    const auto before = kit.screen->printInfo();
    const unsigned runs = kit.screen->spoolRunCount();
    // A value other than the default of 1, so that the check at the end shows it was not carried
    // over to the new printer.
    before->setNumberOfCopies(3);
    printui_toolbar_testing::ManualPrinterKit other;
    kit.screen->updateCurrentPrintInfoWithPrinter(other.printer);
    EXPECT_NE(kit.screen->printInfo(), before) << "fresh settings";
    EXPECT_EQ(kit.screen->printer(), other.printer);
    EXPECT_EQ(kit.screen->printInfo()->contentMode(), 1u);
    EXPECT_EQ(kit.screen->printInfo()->jobName(), std::optional<std::string>("notes.pdf"));
    // The preview holds its own reference to the settings and must be moved to the new ones along
    // with the screen.
    EXPECT_EQ(kit.screen->previewView()->printInfo(), kit.screen->printInfo());
    EXPECT_EQ(kit.screen->spoolRunCount(), runs + 1) << "every printer change asks the generator anew";
    // The generator replays its kept PDF at once when the new settings need no new pass.
    EXPECT_FALSE(kit.screen->isSpooling());
    ASSERT_TRUE(kit.screen->spoolDocument());
    // The count is written into the fresh settings although finish() was not called again, so a
    // replayed PDF has to go through the same update as a newly made one.
    EXPECT_EQ(kit.screen->printInfo()->documentPageCount(), 3u);
    EXPECT_EQ(kit.screen->printInfo()->numberOfCopies(), 1u);
    EXPECT_TRUE(kit.screen->toolbarController()->controlsEnabled());
}

TEST(GBDocumentPrintViewController, SettingsOfferedFollowTheGenerator)
{
    ScreenKit kit;
    const auto options = kit.screen->configurationOptions();
    const GBConfigurationOptions always = GBConfigurationOptionPaper | GBConfigurationOptionDuplexMode | GBConfigurationOptionQuality
        | GBConfigurationOptionNumberOfCopies;
    EXPECT_EQ(options & always, always);
    // Pins the numeric values: 0x0381 is 0x200 + 0x100 + 0x80 + 0x1, one bit for each of the four
    // options. Renumbering the flags fails here even if the names still agree.
    EXPECT_EQ(static_cast<unsigned>(always), 0x0381u);
    EXPECT_TRUE(options & GBConfigurationOptionPageRange) << "not an e-mail printer";
    EXPECT_TRUE(options & GBConfigurationOptionColorMode) << "a PDF may choose colour";
    EXPECT_FALSE(options & GBConfigurationOptionOrientation) << "the PDF generator fixes the orientation";
    EXPECT_TRUE(kit.screen->extendedPrintingOptions() & GBConfigurationOptionDocumentExtended);
    EXPECT_TRUE(kit.screen->isDocumentContentType());
}

} // namespace document_print_rules_test
