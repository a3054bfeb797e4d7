// The multi-photo print screen on a printer of the manual test service:
// made by class name as the album task makes it, the pages and navigator
// it shows, page controllers made one ahead, the settings it offers, the
// album updates that switch the toolbar, the print info after a printer
// change, its analytics, and a run whose photos are all unreadable ending
// with the screen no longer busy and the delegate told.

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ClassObject.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/NavigationController.h"
#include "printui/pdf/GBPageNavigationViewController.h"
#include "printui/screens/MPComplexImagzAdadeViewController.h"
#include "printui/screens/testing/EndOfPrinting.h"
#include "printui/toolbar/MPPrintToolbarController.h"
#include "printui/toolbar/testing/ToolbarTestDoubles.h"
#include "ui/testing/UITestStage.h"

namespace multi_photo_screen_test {

using platform::testing::spinUntil;

// A photo of a fixed size; `readable` false gives no image when read.
class StillAsset : public MPAsset {
public:
    StillAsset(std::string id, int width, int height) : m_id(std::move(id)), m_image(platform::Image::blank(width, height)) { }
    const std::string& identifier() const override { return m_id; }
    platform::ImageRef thumbnail() const override { return m_image; }
    // The flag is read at each call, so it can be switched after construction, as stills() does.
    // The thumbnail ignores it, so an unreadable photo still has a small picture.
    platform::ImageRef fullScreenImage() const override { return readable ? m_image : nullptr; }
    platform::ImageRef fullResolutionImage() const override { return readable ? m_image : nullptr; }
    bool isPhoto() const override { return true; }
    // Clears the flag that lies behind isValid(), which assetsGroupDidUpdate asks of each photo.
    void invalidate() override { setValidFlag(false); }
    bool readable { true };

private:
    std::string m_id;
    platform::ImageRef m_image;
};

// Identifiers count up from still-0, and each photo is 1200 by 1600.
std::vector<MPAssetRef> stills(int count, bool readable = true)
{
    std::vector<MPAssetRef> assets;
    for (int i = 0; i < count; ++i) {
        auto asset = std::make_shared<StillAsset>("still-" + std::to_string(i), 1200, 1600);
        asset->readable = readable;
        assets.push_back(asset);
    }
    return assets;
}

using printui_screens_testing::EndOfPrinting;

// An album that the tests tell of changes.
class StillAlbum : public MPAssetsGroup {
public:
    StillAlbum() = default;
    void enumerate() override { }
    void invalidate() override { }
    std::string name() const override { return "Stills"; }
    int numberOfAssets() const override { return 0; }
    platform::ImageRef thumbnail() override { return nullptr; }
    unsigned groupType() const override { return 0; }
    // An album without photos is enough here, because the screen takes it only as the argument of
    // its callback and judges the photos it was given at the start.
    std::vector<MPAssetRef> assets() const override { return {}; }
    const std::string& persistentIdentifier() const override { return m_id; }
    bool isEqual(const MPAssetsGroup& other) const override { return &other == this; }

private:
    std::string m_id { "stills" };
};

// The screen as the album task makes it, shown in a navigation stack.
struct MultiPhotoKit {
    // Follows the order the screen needs: initialise, set the printer and delegate, put it in the
    // window and lay it out, then let it appear. If the class is not found the constructor leaves
    // early with a null screen, which is why each test asserts on the screen first.
    explicit MultiPhotoKit(std::vector<MPAssetRef> photos, platform::UserInterfaceIdiom idiom = platform::UserInterfaceIdiom::Phone)
        : stage(idiom == platform::UserInterfaceIdiom::Pad ? platform::Size { 1024, 768 } : platform::Size { 320, 568 }, idiom)
        , assets(std::move(photos))
    {
        const auto* cls = platform::ClassObject::named(MPMultiPhotoPrintScreen::kClassName);
        if (!cls)
            return;
        screen = std::dynamic_pointer_cast<MPComplexImagzAdadeViewController>(cls->instantiate());
        if (!screen || !screen->initWithImages(assets, {}))
            return;
        screen->printInfo()->setPrinter(printer.printer);
        screen->setDelegate(delegate);
        navigation = std::make_shared<platform::NavigationController>(screen);
        stage.root->addChildViewController(navigation);
        navigation->view()->setFrame(stage.root->view()->bounds());
        stage.root->view()->addSubview(navigation->view());
        // Lays the stage out so that the scroll view has its size and has asked for its first
        // pages before a test counts them.
        stage.window->layoutIfNeeded();
        // Called by hand to stand for the screen coming up. It sends the preview event, and the
        // analytics test expects exactly one for each kit.
        screen->viewWillAppear(false);
        stage.window->layoutIfNeeded();
    }
    ~MultiPhotoKit()
    {
        // Null when the constructor left early.
        if (navigation)
            navigation->view()->removeFromSuperview();
    }

    // Members are destroyed in reverse order, so the navigation stack and the screen go before the
    // printer and the stage declared above them.
    ui_testing::MainWindowStage stage;
    printui_toolbar_testing::ManualPrinterKit printer;
    std::vector<MPAssetRef> assets;
    // The screen keeps only a weak pointer to its delegate, so the kit has to own it for the
    // callbacks to arrive.
    std::shared_ptr<EndOfPrinting> delegate = std::make_shared<EndOfPrinting>();
    std::shared_ptr<MPComplexImagzAdadeViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
};

TEST(MPComplexImagzAdadeViewController, ShowsThePhotosOnPagesWithTheNavigatorOnPhoneAndTablet)
{
    platform::testing::TemporaryContainer container;
    for (auto idiom : { platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad }) {
        SCOPED_TRACE(idiom == platform::UserInterfaceIdiom::Pad ? "tablet" : "phone");
        // A fresh kit for each idiom, so the list of page controllers starts empty both times and
        // the counts below hold for both.
        MultiPhotoKit kit(stills(3), idiom);
        ASSERT_TRUE(kit.screen) << "made by class name";
        auto& screen = *kit.screen;
        EXPECT_EQ(screen.title(), platform::localized("cPrintPreview"));
        EXPECT_EQ(screen.contentView(), screen.imageScrollView());
        EXPECT_TRUE(screen.toolbarController()->controlsEnabled());
        const auto scroll = screen.imageScrollView();
        EXPECT_EQ(scroll->distanceBetweenImages(), 5.0);
        EXPECT_EQ(scroll->numberOfPages(), 3u);
        const double toolbar = screen.toolbarController()->toolbarHeight();
        // The same sum as in viewDidLoad: what the toolbar takes is missing from the scroll view's
        // height.
        EXPECT_EQ(scroll->frame().size.height, screen.view()->bounds().size.height - toolbar);
        // Exactly three frame widths, so the distance between images does not make the content any
        // wider.
        EXPECT_EQ(scroll->contentSize().width, 3 * scroll->frame().size.width);
        EXPECT_EQ(scroll->visiblePageViewControllers().size(), 2u) << "page 0 with page 1 beside it";
        // Asking for page 0 makes controllers 0 and 1, and asking for page 1 then makes controller
        // 2.
        EXPECT_EQ(screen.previewControllers().size(), 3u) << "pages 0 and 1, and one ahead of page 1";
        ASSERT_TRUE(screen.pageNavigator());
        EXPECT_EQ(screen.pageNavigator()->totalPagesCount(), 3u);
        EXPECT_EQ(screen.pageNavigator()->currentPageNumber(), 1u);
        // Compares pointers: the page must hold the screen's own print info object and not an
        // equal copy.
        EXPECT_EQ(screen.previewControllers()[0]->printInfo(), screen.printInfo());
        EXPECT_EQ(screen.previewControllers()[1]->asset(), kit.assets[1]);
        EXPECT_EQ(screen.previewControllers()[0]->controller(), kit.screen);
    }
}

TEST(MPComplexImagzAdadeViewController, SwipingToTheNextPageMovesTheNavigator)
{
    platform::testing::TemporaryContainer container;
    MultiPhotoKit kit(stills(3));
    ASSERT_TRUE(kit.screen);
    auto scroll = kit.screen->imageScrollView();
    // An offset of one page width puts page 1 in view. The layout is then run directly, so the new
    // page index is there for the checks that follow without waiting for a layout pass.
    scroll->setContentOffset({ scroll->pageSize().width, 0 });
    scroll->layoutSubviews();
    EXPECT_EQ(scroll->currentPageIndex(), 1);
    EXPECT_EQ(kit.screen->pageNavigator()->currentPageNumber(), 2u);
    // Page 2 was made ahead when page 1 was first asked for, so going to page 1 adds nothing.
    EXPECT_EQ(kit.screen->previewControllers().size(), 3u);
    // Page 1 has a neighbour on both sides, while page 0 had only one and gave a count of two.
    EXPECT_EQ(scroll->visiblePageViewControllers().size(), 3u);
}

TEST(MPComplexImagzAdadeViewController, PageControllersAreMadeInOrderOneAhead)
{
    platform::testing::TemporaryContainer container;
    MultiPhotoKit kit(stills(5));
    ASSERT_TRUE(kit.screen);
    auto& screen = *kit.screen;
    ASSERT_EQ(screen.previewControllers().size(), 3u) << "pages 0 and 1 in view, page 2 ahead";
    // The count is that of the whole list after the row, including what earlier rows added.
    struct Case {
        long index;
        bool made;
        std::size_t countAfter;
    };
    // The rows share one screen, so their order matters. Index 4 is refused while three
    // controllers exist; asking for 2 then adds number 3, which brings the count to four, and now
    // 4 is the next in line and is made.
    const Case cases[] = {
        { MPComplexImagzAdadeViewController::kNotFound, false, 3 },
        { 5, false, 3 }, // past the photos
        { 4, false, 3 }, // not reached in order
        { 0, true, 3 },
        { 2, true, 4 }, // the last made: one more ahead
        { 4, true, 5 }, // the last photo: nothing ahead
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        auto page = screen.prepareControllerWithImageIndex(c.index);
        EXPECT_EQ(static_cast<bool>(page), c.made);
        EXPECT_EQ(screen.previewControllers().size(), c.countAfter);
        if (page) {
            EXPECT_EQ(page->asset(), kit.assets[static_cast<std::size_t>(c.index)]);
        }
    }
}

TEST(MPComplexImagzAdadeViewController, ALargeFormatPrinterOffersOnlyPaperAndMedia)
{
    platform::testing::TemporaryContainer container;
    MultiPhotoKit kit(stills(2));
    ASSERT_TRUE(kit.screen);
    // The qualified call skips the override and gives the base screen's options, so the comparison
    // checks just what this screen adds to them.
    const auto base = kit.screen->GBConcretzAdadeViewController::configurationOptions();
    EXPECT_EQ(kit.screen->configurationOptions(),
        base | GBConfigurationOptionPaper | GBConfigurationOptionMedia | GBConfigurationOptionPaperSource | GBConfigurationOptionDocumentLayout);
    // The name is what matters: it must be one that the model name check recognises, or paper
    // source and layout would be offered as well.
    auto large = printservice_testing::ManualPrintService::make("Draftmark T830", "SN-LARGE");
    kit.screen->printInfo()->setPrinter(GBPrinter::initWithPrintService(large));
    // Asked again after the change of printer, so that a base option that depends on the printer
    // is the same on both sides.
    const auto largeBase = kit.screen->GBConcretzAdadeViewController::configurationOptions();
    EXPECT_EQ(kit.screen->configurationOptions(), largeBase | GBConfigurationOptionPaper | GBConfigurationOptionMedia);
}

TEST(MPComplexImagzAdadeViewController, AlbumUpdatesSwitchTheToolbarByTheValidPhotos)
{
    platform::testing::TemporaryContainer container;
    MultiPhotoKit kit(stills(2));
    ASSERT_TRUE(kit.screen);
    StillAlbum album;
    // Invalidating a photo does not tell the screen by itself in this test, so the album callback
    // is made by hand after each change.
    kit.assets[0]->invalidate();
    kit.screen->assetsGroupDidUpdate(album);
    EXPECT_TRUE(kit.screen->toolbarController()->controlsEnabled()) << "one photo is still there";
    kit.assets[1]->invalidate();
    kit.screen->assetsGroupDidUpdate(album);
    EXPECT_FALSE(kit.screen->toolbarController()->controlsEnabled());
}

TEST(MPComplexImagzAdadeViewController, APrinterChangeStartsFromTheMultiplePhotoDefaults)
{
    platform::testing::TemporaryContainer container;
    MultiPhotoKit kit(stills(2));
    ASSERT_TRUE(kit.screen);
    auto before = kit.screen->printInfo();
    // A value set on the old settings, to show that it is not carried over to the new ones.
    before->setNumberOfCopies(4);
    printui_toolbar_testing::ManualPrinterKit other;
    kit.screen->updateCurrentPrintInfoWithPrinter(other.printer);
    auto after = kit.screen->printInfo();
    // Pointers again: the change must put a new object in place, not alter the old one.
    ASSERT_NE(after, before);
    EXPECT_EQ(after->printer(), other.printer);
    // Built by the same two steps as in the screen, defaults first and then the printer's last
    // used values, so the test fixes no numbers of its own.
    auto expected = GBPrintInfo::defaultMultiplePhotosProfilzAdadeInfo();
    other.printer->mergzAdadeInfoWithLastUsed(*expected);
    EXPECT_EQ(after->numberOfCopies(), expected->numberOfCopies());
    EXPECT_EQ(after->paperSize(), expected->paperSize());
    // With two photos both pages are in view, page 0 shown and page 1 beside it. That matters
    // because updateVisiblePages passes over pages without a superview.
    for (const auto& page : kit.screen->previewControllers())
        EXPECT_EQ(page->printInfo(), after) << "the pages in view take the new settings";
}

TEST(MPComplexImagzAdadeViewController, ARunOfUnreadablePhotosEndsWithTheScreenFree)
{
    platform::testing::TemporaryContainer container;
    // The photos exist and count as valid but give no image when read, so the run starts as usual
    // and fails only once the photos are needed.
    MultiPhotoKit kit(stills(3, false));
    ASSERT_TRUE(kit.screen);
    auto toolbar = kit.screen->toolbarController();
    // Checked before the tap, since the button's tag tells which action it stands for and the test
    // needs it to be print.
    ASSERT_EQ(toolbar->actionButton()->tag(), MPPrintToolbarActionPrint);
    toolbar->actionButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // The end of the run arrives through the run loop, so the test has to spin it instead of
    // checking at once.
    EXPECT_TRUE(spinUntil([&] { return kit.delegate->finished > 0; })) << "the end of the run never reached the screen";
    EXPECT_FALSE(kit.screen->isBusy());
    // Three photos fail, yet the delegate has one completion for the run, marked as not
    // successful, and the printer has received no job.
    ASSERT_EQ(kit.delegate->completed.size(), 1u);
    ASSERT_TRUE(kit.delegate->completed.front());
    EXPECT_FALSE(kit.delegate->completed.front()->isCompletedSuccessfully());
    EXPECT_TRUE(kit.printer.jobs.empty());
    // The button may turn back to print a little after the delegate is told. The second tap has to
    // wait for that, or it could send a different action.
    EXPECT_TRUE(spinUntil([&] { return toolbar->actionButton()->tag() == MPPrintToolbarActionPrint; }));
    // The screen prints again afterwards.
    toolbar->actionButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // The counter is not reset between the runs, so the second end shows as a value above one.
    EXPECT_TRUE(spinUntil([&] { return kit.delegate->finished > 1; }));
    EXPECT_FALSE(kit.screen->isBusy());
}

TEST(MPComplexImagzAdadeViewController, ThePreviewEventLeavesOnlyWhileTheUserAllows)
{
    platform::testing::TemporaryContainer container;
    // Both settings are tried with the same steps, so the only thing that can change the number of
    // events is the permission.
    for (bool allowed : { true, false }) {
        SCOPED_TRACE(allowed ? "allowed" : "opted out");
        std::mutex mutex;
        std::vector<MPGANHit> hits;
        // The handler holds references to this round's mutex and list, so it must be taken out
        // again before they go out of scope. The lock is there because hits may come from another
        // thread.
        MPGANClient::sharedInstance()->setTransport([&](const MPGANHit& hit) {
            std::lock_guard lock(mutex);
            hits.push_back(hit);
        });
        MPGANEnvironment::environment().enableGATracking(allowed);
        {
            // The kit lives in its own block, so the screen has appeared and is gone again before
            // the hits are read.
            MultiPhotoKit kit(stills(2));
            ASSERT_TRUE(kit.screen);
        }
        std::vector<MPGANHit> previews;
        {
            std::lock_guard lock(mutex);
            for (const auto& hit : hits) {
                // A key that a hit does not carry reads as empty, so hits of other kinds are
                // passed over instead of making at() throw.
                auto get = [&hit](const char* key) { return hit.count(key) ? hit.at(key) : std::string(); };
                if (get("&t") == "event" && get("&ec") == "Print-preview" && get("&ea") == "Photo")
                    previews.push_back(hit);
            }
        }
        // The shared client and the tracking switch are put back before the assertion below,
        // because a failed ASSERT returns at once and would otherwise leave the handler pointing
        // at dead locals.
        MPGANClient::sharedInstance()->setTransport(nullptr);
        MPGANEnvironment::environment().enableGATracking(false);
        ASSERT_EQ(previews.size(), allowed ? 1u : 0u);
        if (allowed) {
            // viewWillAppear passes no label, and the key must then be absent altogether, not
            // present with an empty value.
            EXPECT_EQ(previews[0].count("&el"), 0u) << "no label";
            EXPECT_EQ(previews[0].at("&cd1"), MPGANUniqueUserIdentifier());
        }
    }
}

} // namespace multi_photo_screen_test
