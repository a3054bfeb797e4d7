// A PDF in the documents folder printed as a user would from the saved
// documents task: the row tapped, the browser's print button tapped, the
// document screen opened by the task spools the PDF, and its toolbar's
// Print sends it to the demo printer and returns to Print.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/Screens/SavedDocumentRowTesting.h"
#include "ContentProviders/DocumentsStorage/Screens/MPFilesTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPiPadFilesRootViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/ScreensTesting.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/testing/PDFTestFiles.h"
#include "platform/net/NetworkFacts.h"
#include "printui/screens/GBDocumentPrintViewController.h"
#include "printui/tasks/MPPrintSavedFilesTaskController.h"
#include "printui/testing/DemoPrinterSession.h"
#include "printui/toolbar/MPPrintToolbarController.h"
#include "supplies/MPNotificationBannerController.h"

namespace document_print_saved_files_test {

using platform::UserInterfaceIdiom;
using platform::testing::spinUntil;

// Runs the whole journey once per idiom, since the phone and the tablet place the saved documents
// list in different parents.
class SavedDocumentPrinting : public ::testing::TestWithParam<UserInterfaceIdiom> {
protected:
    // The override makes the screens see a joined Wi-Fi network whatever machine runs the test. It
    // is process-wide, so TearDown clears it again with nullopt.
    void SetUp() override { platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home")); }
    void TearDown() override { platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt); }
    // One container for both idioms: the documents storage keeps the
    // folder it first found for the life of the process.
    static void SetUpTestSuite() { container = new platform::testing::TemporaryContainer; }
    // GoogleTest calls this after both idioms have run, so the container outlives each test body
    // that writes into its documents folder.
    static void TearDownTestSuite()
    {
        delete container;
        container = nullptr;
    }
    static platform::testing::TemporaryContainer* container;
};
platform::testing::TemporaryContainer* SavedDocumentPrinting::container = nullptr;

TEST_P(SavedDocumentPrinting, ATappedPDFPrintsFromItsDocumentScreen)
{
    printui_testing::DemoPrinterSession demo;
    ASSERT_TRUE(demo.isStarted());
    ASSERT_TRUE(demo.printer());
    const bool pad = GetParam() == UserInterfaceIdiom::Pad;
    // The two runs share one container, so each writes its own file name. With one name the second
    // run could find the first run's PDF in the list.
    const std::string name = pad ? "Minutes-tablet.pdf" : "Minutes-phone.pdf";
    ASSERT_TRUE(platform::testing::writePDFTestFile(platform::Container::documentsDirectory() + "/" + name,
        std::vector<platform::testing::PDFTestPage>(3)));

    documents_screens_testing::NavigationStage stage(GetParam());
    auto task = std::make_shared<MPPrintSavedFilesTaskController>();
    std::shared_ptr<MPiPadFilesRootViewController> root;
    if (pad) {
        // Someone who has seen the how-to-print banner: it would lie over
        // the rows tapped here.
        MPNotificationBannerController::shownBannerType(MPiPadFilesRootViewController::kBannerType);
        root = std::make_shared<MPiPadFilesRootViewController>();
        stage.push(root);
        // On a tablet the task's list lives in root's own navigation and the task is given root as
        // its display controller. On a phone the list goes straight onto the stage.
        task->setDocumentDisplayController(std::static_pointer_cast<MPDocumentDisplayController>(root));
        root->contentNavigationController()->contentNavigation()->pushViewController(task->contentViewController(), false);
    } else {
        stage.push(task->contentViewController());
    }
    auto storage = task->documentStorageController();
    ASSERT_TRUE(storage);
    const auto row = documents_screens_testing::savedDocumentRow(*stage.window, *storage, name).cell;
    ASSERT_TRUE(row) << name << " is not listed";
    ASSERT_TRUE(stage.tap(*row));
    auto browser = task->browserController();
    ASSERT_TRUE(browser);
    // The button must be both enabled and in a window before it can be tapped. Layout is forced on
    // each turn because nothing else here drives it.
    ASSERT_TRUE(spinUntil([&] {
        stage.window->layoutIfNeeded();
        return browser->printButton()->isEnabled() && browser->printButton()->window();
    }, 10));
    ASSERT_TRUE(stage.tap(*browser->printButton()));

    auto screen = std::dynamic_pointer_cast<GBDocumentPrintViewController>(task->printViewController());
    ASSERT_TRUE(screen) << "the task opened the document screen";
    EXPECT_EQ(screen->parameter(kGBPrintViewParameterPrintSourceTypeKey), std::optional<std::string>("Files"));
    EXPECT_EQ(screen->printInfo()->jobName(), std::optional<std::string>(name));
    // The end of spooling alone does not prove success, so the spooled document is required too.
    // The status message in the failure text is evaluated just when the assertion fails.
    ASSERT_TRUE(spinUntil([&] {
        stage.window->layoutIfNeeded();
        return !screen->isSpooling() && screen->spoolDocument();
    }, 30)) << "spooling ended in: " << (screen->errorStatusViewController() ? screen->errorStatusViewController()->statusMessage() : "");
    // Three is the number of pages written into the PDF at the start. The printed page count at
    // the end is held to the same number.
    EXPECT_EQ(screen->printInfo()->documentPageCount(), 3u);

    auto toolbar = screen->toolbarController();
    ASSERT_TRUE(spinUntil([&] { return toolbar->controlsEnabled(); }, 10));
    toolbar->actionButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // Checked before the run loop turns again, so printing has to begin within the button action
    // itself.
    EXPECT_TRUE(screen->isPrinting());
    // The test takes its own reference while the job runs, so the result can still be read after
    // printing ends, whatever the screen holds by then.
    std::shared_ptr<MPJobProcessor> processor = screen->jobProcessor();
    // An expectation rather than an assertion, so after a timeout the checks below still run and
    // show how far the job got.
    EXPECT_TRUE(spinUntil([&] { return !screen->isPrinting(); }, 300)) << "printing never ended";
    EXPECT_EQ(toolbar->actionButton()->tag(), MPPrintToolbarActionPrint);
    ASSERT_TRUE(processor);
    EXPECT_TRUE(processor->isCompletedSuccessfully());
    EXPECT_EQ(processor->printedPageCount(), 3u);
}

// The name generator ends the test names in Phone and Tablet instead of a bare index, so a failing
// idiom can be read from the report. The suffixes must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Idioms, SavedDocumentPrinting, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
    [](const ::testing::TestParamInfo<UserInterfaceIdiom>& info) { return info.param == UserInterfaceIdiom::Pad ? "Tablet" : "Phone"; });

} // namespace document_print_saved_files_test
