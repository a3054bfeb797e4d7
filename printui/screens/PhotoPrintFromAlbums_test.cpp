// A photo printed as a user would from the photo albums: the album tapped
// in the list, a photo tapped in the grid, the photo screen the task opens
// placing it on the paper, and its toolbar's Print sending it to the demo
// printer and returning to Print.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ContentProviders/DocumentsStorage/PhotoLibraryTesting.h"
#include "ContentProviders/DocumentsStorage/Screens/MPiPadFilesRootViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/ScreensTesting.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"
#include "printui/screens/GBImagzAdadeViewController.h"
#include "printui/tasks/MPPrintPhotoAlbumsTaskController.h"
#include "printui/testing/DemoPrinterSession.h"
#include "printui/toolbar/MPPrintToolbarController.h"
#include "supplies/MPNotificationBannerController.h"
#include "tests/support/PhotoLibraryFixture.h"

namespace photo_print_from_albums_test {

using platform::IndexPath;
using platform::UserInterfaceIdiom;
using platform::testing::spinUntil;

// Runs its test once for each idiom given at the end of the file. The network name override is
// static state outside the fixture, so it is set before each run and cleared after it; otherwise
// later tests in the same process would see "Home" as well.
class AlbumPhotoPrinting : public ::testing::TestWithParam<UserInterfaceIdiom> {
protected:
    void SetUp() override { platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home")); }
    void TearDown() override { platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt); }
    // Member order matters: the container is built before the photo library and destroyed after
    // it.
    platform::testing::TemporaryContainer m_container;
    photo_library_testing::FreshPhotoLibrary m_library;
};

// Walks the task's controllers in the order a user meets them: album list, photo grid, photo
// screen, toolbar. Every step waits with the run loop turning, since the next controller's content
// appears only later.
TEST_P(AlbumPhotoPrinting, ATappedPhotoPrintsFromItsPhotoScreen)
{
    printui_testing::DemoPrinterSession demo;
    ASSERT_TRUE(demo.isStarted());
    ASSERT_TRUE(demo.printer());
    // Photos with pixels enough for the paper, so no low-resolution
    // warning stands between Print and the job.
    for (const char* name : { "Trip/a.jpg", "Trip/b.jpg" })
        photos_testing::writeFile(m_library.file(name),
            photos_testing::jpegBytes(1800, 1200, photo_library_testing::kRed, photo_library_testing::kBlue));

    const bool pad = GetParam() == UserInterfaceIdiom::Pad;
    documents_screens_testing::NavigationStage stage(GetParam());
    auto task = std::make_shared<MPPrintPhotoAlbumsTaskController>();
    // The same holder lists the albums in both idioms; only the way it gets on the stage differs
    // below.
    auto holder = task->photosContentHolder();
    std::shared_ptr<MPiPadFilesRootViewController> root;
    if (pad) {
        // Someone who has seen the how-to-print banner: it would lie over
        // the rows tapped here.
        MPNotificationBannerController::shownBannerType(MPiPadFilesRootViewController::kBannerType);
        // On the tablet the holder goes into the root's own inner navigation, and the task is
        // given the root as its document display controller. The phone branch pushes the task's
        // content controller straight onto the stage.
        root = std::make_shared<MPiPadFilesRootViewController>();
        stage.push(root);
        task->setDocumentDisplayController(std::static_pointer_cast<MPDocumentDisplayController>(root));
        root->contentNavigationController()->contentNavigation()->pushViewController(holder, false);
    } else {
        stage.push(task->contentViewController());
    }

    std::shared_ptr<platform::TableViewCell> trip;
    // Layout runs on each attempt because a row has a cell to find only once the table has been
    // laid out. The presenters are tested first, as they may not exist on the early attempts.
    ASSERT_TRUE(spinUntil([&] {
        stage.window->layoutIfNeeded();
        if (!holder->presenter() || !holder->successPresenter())
            return false;
        auto table = holder->successPresenter()->tableView();
        // The row is found by its text, so the test does not depend on where the album stands in
        // the list.
        for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
            if (auto cell = table->cellForRow(IndexPath::forRow(row, 0)); cell && cell->textLabel().text() == "Trip")
                trip = cell;
        return trip != nullptr;
    }, 10)) << "the album is listed";
    ASSERT_TRUE(stage.tap(*trip));
    auto grid = task->assetsGroupViewController();
    std::shared_ptr<platform::CollectionViewCell> photo;
    // Waits until the grid is in a window and holds both files written above, so that item 1
    // exists before it is asked for.
    ASSERT_TRUE(spinUntil([&] {
        stage.window->layoutIfNeeded();
        if (!grid->view()->window() || grid->collectionView()->numberOfItems(0) != 2)
            return false;
        // Item 1 is the second photo, as items count from 0.
        photo = grid->collectionView()->cellForItem(IndexPath::forItem(1, 0));
        return photo != nullptr;
    }, 10)) << "the album's photos are shown";
    ASSERT_TRUE(stage.tap(*photo));

    // The task exposes its print screen through a more general type; the cast gives null if it
    // opened some other kind of screen, and the assertion then ends the test.
    auto screen = std::dynamic_pointer_cast<GBImagzAdadeViewController>(task->printViewController());
    ASSERT_TRUE(screen) << "the task opened the photo screen";
    EXPECT_EQ(screen->parameter(kGBPrintViewParameterPrintSourceTypeKey), std::optional<std::string>("Gallery"));
    auto toolbar = screen->toolbarController();
    // Both conditions are needed: the toolbar as a whole accepts input, and the action button
    // itself is enabled.
    ASSERT_TRUE(spinUntil([&] {
        stage.window->layoutIfNeeded();
        return toolbar->controlsEnabled() && toolbar->actionButton()->isEnabled();
    }, 30)) << "the photo is placed and Print is offered";

    // Sends the button's event directly instead of tapping at its position, so nothing lying over
    // the toolbar can affect this step.
    toolbar->actionButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // Checked without turning the run loop, so printing has to be under way as soon as the
    // button's action returns.
    EXPECT_TRUE(screen->isPrinting());
    // Taken while the job runs and held here, so the result can still be read after printing has
    // ended.
    std::shared_ptr<MPJobProcessor> processor = screen->jobProcessor();
    ASSERT_TRUE(processor);
    // An expectation, not an assertion: if the wait runs out, the checks below still report what
    // state the job was left in.
    EXPECT_TRUE(spinUntil([&] { return !screen->isPrinting(); }, 300)) << "printing never ended";
    EXPECT_EQ(toolbar->actionButton()->tag(), MPPrintToolbarActionPrint);
    EXPECT_TRUE(processor->isCompletedSuccessfully());
    EXPECT_GE(processor->printedPageCount(), 1u);
    EXPECT_TRUE(task->lastJobSuccessful()) << "the task heard the job's result";
}

// The generator supplies the last part of each test name, so the runs end in "/Phone" and
// "/Tablet" instead of "/0" and "/1".
INSTANTIATE_TEST_SUITE_P(Idioms, AlbumPhotoPrinting, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad),
    [](const ::testing::TestParamInfo<UserInterfaceIdiom>& info) { return info.param == UserInterfaceIdiom::Pad ? "Tablet" : "Phone"; });

} // namespace photo_print_from_albums_test
