// Three photos of a folder-backed album on the multi-photo print screen,
// made by class name as the album task makes it: the screen pages through
// them with the navigator, and the toolbar's Print sends one job per photo
// to the demo printer and to a simulated network printer whose raw port
// keeps the print data (decoded back to three pages), showing "page c of
// n" progress and returning to Print. Photos removed from the album reach
// the screen through its album delegate.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "ContentProviders/DocumentsStorage/MPPHAssetCollection.h"
#include "ContentProviders/DocumentsStorage/PhotoLibraryTesting.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassObject.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "printui/pdf/GBPageNavigationViewController.h"
#include "printui/screens/MPComplexImagzAdadeViewController.h"
#include "printui/screens/testing/EndOfPrinting.h"
#include "printui/testing/DemoPrinterSession.h"
#include "printui/testing/RawJobDecoding.h"
#include "printui/testing/SimulatedRawPrinter.h"
#include "printui/toolbar/MPPrintToolbarController.h"
#include "printui/toolbar/MPToolbarProgressViewController.h"
#include "ui/testing/UITestStage.h"

namespace multi_photo_end_to_end_test {

using platform::testing::spinUntil;

using printui_screens_testing::EndOfPrinting;

// The toolbar's progress line for page `page` of `of`.
std::string pageMessage(int page, int of)
{
    // The expected line is built from the same localized text that the app uses, so the comparison
    // does not depend on the language of the run.
    std::string text = platform::localized("cPrintingPage%1$dOf%2$DEllipsis");
    auto put = [&text](const std::string& placeholder, int value) {
        // A placeholder that the text does not contain is skipped, which makes it harmless to try
        // several spellings.
        if (auto at = text.find(placeholder); at != std::string::npos)
            text.replace(at, placeholder.size(), std::to_string(value));
    };
    put("%1$d", page);
    // The second placeholder is tried with both D and d, since the text may use either; whichever
    // is absent changes nothing.
    put("%2$D", of);
    put("%2$d", of);
    return text;
}

class MultiPhotoPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Wi-Fi name is fixed so that the result does not depend on the network of the
        // machine, and TearDown removes the override again.
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
        using photo_library_testing::kBlue;
        using photo_library_testing::kRed;
        // One photo is wider than tall, one taller than wide and one square, so the pages do not
        // all share a shape.
        photos_testing::writeFile(library.file("Trip/one.jpg"), photos_testing::jpegBytes(240, 160, kRed, kBlue));
        photos_testing::writeFile(library.file("Trip/two.jpg"), photos_testing::jpegBytes(160, 240, kBlue, kRed));
        photos_testing::writeFile(library.file("Trip/three.jpg"), photos_testing::jpegBytes(200, 200, kRed, kRed));
        album = MPPHAssetCollection::initWithAssetsCollection(
            { "Trip", "Trip", platform::PhotoAlbumType::Regular, platform::kPhotoAlbumSubtypeRegular }, 90300);
        // The recorder has to be attached before the walk starts, or the end of that walk would
        // not be counted.
        album->addDelegate(walked);
        walk();
        // A fatal assertion inside walk() leaves only that helper, so the result is checked again
        // here before any test relies on three photos.
        ASSERT_EQ(album->assets().size(), 3u);
    }
    void TearDown() override
    {
        // The navigation is missing when a test stops before openAlbum has built it.
        if (navigation)
            navigation->view()->removeFromSuperview();
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    }

    void walk()
    {
        // The recorder counts every walk of the fixture, so the count is taken before starting and
        // the wait is for a higher one. Waiting for a nonzero count would end at once on the
        // second walk.
        const int before = walked->finished.load();
        album->setEnumerationRequired(true);
        album->enumerate();
        ASSERT_TRUE(spinUntil([&] { return walked->finished.load() > before; })) << "the album walk never ended";
    }

    // The screen over the album's photos, on the current printer, in a
    // navigation stack and told of album changes as the task does.
    void openAlbum(const std::shared_ptr<GBPrinter>& printer)
    {
        // The lookup by name gives null when no such class is registered, and this is the same
        // path by which the album task reaches the screen.
        const auto* cls = platform::ClassObject::named(MPMultiPhotoPrintScreen::kClassName);
        ASSERT_TRUE(cls);
        screen = std::dynamic_pointer_cast<MPComplexImagzAdadeViewController>(cls->instantiate());
        ASSERT_TRUE(screen);
        ASSERT_TRUE(screen->initWithImages(album->assets(), {}));
        // The screen is not handed a printer; it picks up the current one, so callers must make
        // theirs current before they call this.
        ASSERT_EQ(screen->printer(), printer) << "the screen prints to the current printer";
        screen->setDelegate(delegate);
        // The screen joins the recorder as a second album delegate, so later walks reach both.
        album->addDelegate(std::static_pointer_cast<MPAssetsGroupDelegate>(screen));
        navigation = std::make_shared<platform::NavigationController>(screen);
        stage.root->addChildViewController(navigation);
        navigation->view()->setFrame(stage.root->view()->bounds());
        stage.root->view()->addSubview(navigation->view());
        stage.window->layoutIfNeeded();
        // The test drives the appearance call itself, then lays out once more so that anything it
        // changed is in place before the first check.
        screen->viewWillAppear(false);
        stage.window->layoutIfNeeded();
    }

    // Swipes page by page to the last photo and back to the first.
    void pageThrough()
    {
        auto scroll = screen->imageScrollView();
        auto navigator = screen->pageNavigator();
        ASSERT_TRUE(navigator);
        EXPECT_EQ(navigator->totalPagesCount(), 3u);
        const double width = scroll->pageSize().width;
        // Each step moves by one page, because the scroll view sets back a jump of two or more;
        // returning from page 2 to 0 therefore passes through 1.
        for (long page : { 1L, 2L, 1L, 0L }) {
            scroll->setContentOffset({ static_cast<double>(page) * width, 0 });
            stage.window->layoutIfNeeded();
            scroll->layoutSubviews();
            EXPECT_EQ(scroll->currentPageIndex(), page);
            // The navigator counts from 1 and the scroll view from 0.
            EXPECT_EQ(navigator->currentPageNumber(), static_cast<unsigned long>(page + 1));
            EXPECT_LE(scroll->visiblePageViewControllers().size(), 3u);
        }
        EXPECT_EQ(screen->previewControllers().size(), 3u);
        // All photos are waited for here, so that a photo that fails to load shows up as such and
        // not as a later printing failure.
        for (const auto& page : screen->previewControllers())
            EXPECT_TRUE(spinUntil([&] { return page->image() != nullptr; }, 60)) << "a photo never loaded";
    }

    // Print with the toolbar's button; collects the progress lines and
    // waits for the end of printing.
    std::set<std::string> printWithToolbar()
    {
        std::set<std::string> seen;
        auto toolbar = screen->toolbarController();
        // EXPECT is used throughout this helper, since the fatal ASSERT forms work only in
        // functions that return void.
        EXPECT_EQ(toolbar->actionButton()->tag(), MPPrintToolbarActionPrint);
        toolbar->actionButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        // The tap is handled within the call above, so the screen must already report that it is
        // printing.
        EXPECT_TRUE(screen->isPrinting());
        // The condition does two jobs: on every poll it records the current progress line, and it
        // ends the wait once the delegate has heard the end. The set drops lines seen more than
        // once.
        EXPECT_TRUE(spinUntil(
            [&] {
                // The label is read only when the view is already loaded, so polling does not
                // itself cause the progress view to load.
                if (auto progress = toolbar->progressController(); progress && progress->isViewLoaded())
                    seen.insert(progress->messageLabel()->text());
                return delegate->finished > 0;
            },
            300))
            << "printing never ended";
        // The button's return to Print is waited for separately, since it need not have happened
        // by the time the delegate hears the end.
        EXPECT_TRUE(spinUntil([&] { return toolbar->actionButton()->tag() == MPPrintToolbarActionPrint; }));
        EXPECT_FALSE(screen->isBusy());
        EXPECT_EQ(delegate->completed.size(), 1u);
        return seen;
    }

    static bool showedPageProgress(const std::set<std::string>& seen)
    {
        // One matching line is enough: progress is only sampled between polls, so a page that
        // prints quickly may go by unseen.
        for (int page = 1; page <= 3; ++page)
            if (seen.count(pageMessage(page, 3)))
                return true;
        return false;
    }

    // Members are destroyed in reverse order, so the container, declared first, outlives the
    // library, the stage and the screen.
    platform::testing::TemporaryContainer container;
    photo_library_testing::FreshPhotoLibrary library;
    ui_testing::MainWindowStage stage;
    std::shared_ptr<MPPHAssetCollection> album;
    std::shared_ptr<photo_library_testing::RecordingGroupDelegate> walked = std::make_shared<photo_library_testing::RecordingGroupDelegate>();
    std::shared_ptr<EndOfPrinting> delegate = std::make_shared<EndOfPrinting>();
    std::shared_ptr<MPComplexImagzAdadeViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
};

TEST_F(MultiPhotoPrinting, TheSimulatedPrinterReceivesOneJobPerPhoto)
{
    printui_testing::SimulatedRawPrinter simulated;
    ASSERT_TRUE(simulated.start()) << simulated.failure();
    // The simulated printer must become the current device before openAlbum, where the screen
    // picks its printer.
    auto printer = simulated.registerAsCurrentDevice();
    ASSERT_TRUE(printer) << simulated.failure();
    openAlbum(printer);
    // A failed assertion in openAlbum returns from that helper alone, so the test checks for
    // itself that there is a screen.
    ASSERT_TRUE(screen);
    pageThrough();
    const auto seen = printWithToolbar();
    EXPECT_TRUE(showedPageProgress(seen)) << "no \"page c of 3\" progress";
    ASSERT_EQ(delegate->completed.size(), 1u);
    EXPECT_TRUE(delegate->completed.front()->isCompletedSuccessfully());
    // The listener counts jobs on its own side of the connection, so its third complete job is
    // waited for and not assumed once the screen is done.
    ASSERT_TRUE(spinUntil([&] { return simulated.listener().completeJobCount() == 3; }, 60));
    std::size_t pages = 0;
    for (const auto& job : simulated.listener().jobs()) {
        auto decoded = printui_testing::decodeRawJob(job);
        EXPECT_TRUE(decoded.error.empty()) << decoded.error;
        // Checking every job for one page, and not just the total, rules out one job with several
        // photos beside an empty one.
        EXPECT_EQ(decoded.pageCount, 1u);
        pages += decoded.pageCount;
    }
    EXPECT_EQ(pages, 3u);
}

TEST_F(MultiPhotoPrinting, TheDemoPrinterPrintsEveryPhoto)
{
    printui_testing::DemoPrinterSession demo;
    ASSERT_TRUE(demo.isStarted());
    auto printer = demo.printer();
    ASSERT_TRUE(printer);
    openAlbum(printer);
    ASSERT_TRUE(screen);
    pageThrough();
    const auto seen = printWithToolbar();
    EXPECT_TRUE(showedPageProgress(seen)) << "no \"page c of 3\" progress";
    ASSERT_EQ(delegate->completed.size(), 1u);
    EXPECT_TRUE(delegate->completed.front()->isCompletedSuccessfully());
    // There is no captured print data to decode here, so the page count of the finished job stands
    // in for it.
    EXPECT_EQ(delegate->completed.front()->printedPageCount(), 3u);
}

TEST_F(MultiPhotoPrinting, PhotosRemovedFromTheAlbumReachTheScreen)
{
    printui_testing::DemoPrinterSession demo;
    ASSERT_TRUE(demo.isStarted());
    openAlbum(demo.printer());
    ASSERT_TRUE(screen);
    auto toolbar = screen->toolbarController();
    ASSERT_TRUE(toolbar->controlsEnabled());
    // The file is deleted from the folder behind the album, and the change becomes visible only
    // through the walk that follows.
    std::filesystem::remove(library.file("Trip/two.jpg"));
    walk();
    EXPECT_EQ(album->assets().size(), 2u);
    EXPECT_TRUE(toolbar->controlsEnabled()) << "two photos are left";
    std::filesystem::remove(library.file("Trip/one.jpg"));
    std::filesystem::remove(library.file("Trip/three.jpg"));
    walk();
    // The screen may still list the photos it was opened with, so their validity is checked and
    // not the length of the list.
    for (const auto& photo : screen->images())
        EXPECT_FALSE(photo->isValid());
    // The controls stayed on while two photos were left and go off only when no valid photo
    // remains.
    EXPECT_FALSE(toolbar->controlsEnabled()) << "nothing left to print";
}

} // namespace multi_photo_end_to_end_test
