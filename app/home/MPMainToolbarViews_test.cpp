// The home toolbar's views: grid metrics per device, the tiles' places,
// their looks as the device changes, taps, URLs and reused cells.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "app/analytics/MPGANEnvironment.h"
#include "app/home/MPMainToolbarCollectionViewController.h"
#include "app/home/testing/HomeTestDoubles.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/ApplicationWindows.h"
#include "ui/MPNavigationController.h"
#include "ui/testing/UITestStage.h"

namespace toolbar_views_test {

using platform::Rect;
using platform::Size;
using platform::UserInterfaceIdiom;

// Overrides the idiom of the shared current device for one scope. The destructor takes the
// override away again, so a later test does not inherit it.
struct IdiomScope {
    explicit IdiomScope(UserInterfaceIdiom idiom) { platform::Device::currentDevice()->setUserInterfaceIdiom(idiom); }
    ~IdiomScope() { platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
};

// Reports the same count whatever section is asked for. The cells are plain ones because the
// metrics test reads sizes and heights, not tiles.
class CountingSource final : public platform::CollectionViewDataSource {
public:
    explicit CountingSource(int count) : m_count(count) { }
    int numberOfItems(platform::CollectionView&, int) override { return m_count; }
    platform::CollectionViewCellRef cellForItem(platform::CollectionView&, const platform::IndexPath&) override
    {
        return platform::makeView<platform::CollectionViewCell>();
    }

private:
    int m_count;
};

// Checks the side and height formulas at widths that do not divide evenly. A 375-wide phone gives
// (375 - 18 - 52) / 2 = 152.5, kept as 153; a 1024-wide tablet gives (1024 - 78 - 194) / 5 =
// 150.4, kept as 150.
TEST(MPMainToolbarFlowLayout, MetricsByDeviceWidthAndTileCount)
{
    struct Case {
        UserInterfaceIdiom idiom;
        double width;
        int tiles;
        double side;
        double height;
    };
    // Side: nearest((W - spacing x (n + 1) - left - right) / n); height:
    // whole rows x side + top + bottom + interitem spacing.
    const Case cases[] = {
        { UserInterfaceIdiom::Phone, 375, 4, 153, 2 * 153 + 0 + 37 + 6 },
        { UserInterfaceIdiom::Phone, 320, 4, 125, 2 * 125 + 0 + 37 + 6 },
        { UserInterfaceIdiom::Phone, 320, 3, 125, 2 * 125 + 0 + 37 + 6 },
        { UserInterfaceIdiom::Phone, 320, 1, 125, 1 * 125 + 0 + 37 + 6 },
        { UserInterfaceIdiom::Pad, 1024, 5, 150, 1 * 150 + 10 + 47 + 13 },
        { UserInterfaceIdiom::Pad, 1024, 1, 150, 1 * 150 + 10 + 47 + 13 },
        { UserInterfaceIdiom::Pad, 1024, 6, 150, 2 * 150 + 10 + 47 + 13 },
        { UserInterfaceIdiom::Pad, 768, 4, 99, 1 * 99 + 10 + 47 + 13 },
    };
    for (const auto& c : cases) {
        // Must come before the layout is made: the layout's constructor reads the idiom once to
        // choose its insets and spacings.
        IdiomScope idiom(c.idiom);
        auto layout = std::make_shared<MPMainToolbarFlowLayout>();
        auto source = std::make_shared<CountingSource>(c.tiles);
        auto grid = platform::makeView<platform::CollectionView>(Rect { 0, 0, c.width, 400 }, layout);
        grid->setDataSource(source);
        EXPECT_EQ(layout->itemsInRow(), c.idiom == UserInterfaceIdiom::Pad ? 5u : 2u);
        EXPECT_EQ(layout->toolbarItemSize(), (Size { c.side, c.side })) << c.width << " wide";
        // Holds only after the toolbarItemSize call above, which is what stores the side.
        EXPECT_EQ(layout->cellSize(), (Size { c.side, c.side }));
        EXPECT_DOUBLE_EQ(layout->collectionViewHeight(), c.height) << c.tiles << " tiles, " << c.width << " wide";
    }
}

// The row counts sit on both sides of a full row: 5 tiles at 5 a row give (5 + 4) / 5 = 1, while 6
// give (6 + 4) / 5 = 2, and 0 tiles give 4 / 5 = 0.
TEST(MPMainToolbarFlowLayout, RowsAreRoundedUpAndHalvesAwayFromZero)
{
    struct Case {
        unsigned count, perRow, rows;
    };
    const Case cases[] = { { 0, 5, 0 }, { 1, 5, 1 }, { 5, 5, 1 }, { 6, 5, 2 }, { 1, 2, 1 }, { 3, 2, 2 }, { 4, 2, 2 }, { 5, 2, 3 } };
    for (const auto& c : cases)
        EXPECT_EQ(MPMainToolbarFlowLayout::rowsForItemCount(c.count, c.perRow), c.rows) << c.count << " / " << c.perRow;
    // Rounding halves to the even neighbour would give 152 here, and zero for -0.5 below, so these
    // two values pin the rule; 152.5 is also the real side on a 375-wide phone.
    EXPECT_EQ(MPMainToolbarFlowLayout::nearest(152.5), 153);
    EXPECT_EQ(MPMainToolbarFlowLayout::nearest(150.4), 150);
    EXPECT_EQ(MPMainToolbarFlowLayout::nearest(-0.5), -1);
}

// The home toolbar on a stage of its own, the width of the window.
struct ToolbarStage {
    // The stage receives the idiom in the initializer list, before the body makes the flow layout,
    // whose constructor depends on it.
    ToolbarStage(Size size, UserInterfaceIdiom idiom)
        : stage(size, idiom)
    {
        toolbar = std::make_shared<MPMainToolbarCollectionViewController>(std::make_shared<MPMainToolbarFlowLayout>());
        home = std::make_shared<platform::ViewController>();
        stage.root->rootNavigation()->setViewControllers({ home }, false);
        // The containment steps keep their order: the child is added, its view inserted, and only
        // then is it told that the move is done. The appearance calls are made by hand as a pair,
        // a begin without its end leaving the transition open.
        home->addChildViewController(toolbar);
        toolbar->view()->setFrame({ 0, 100, size.width, 400 });
        home->view()->addSubview(toolbar->view());
        toolbar->didMoveToParentViewController(home.get());
        toolbar->beginAppearanceTransition(true, false);
        toolbar->endAppearanceTransition();
        // A frame: layout; the height found there is applied by the next one.
        stage.window->layoutIfNeeded();
        stage.window->layoutIfNeeded();
    }
    // Collects the tile frames of section 0 in item order, in the grid's own coordinates: the
    // first phone tile is expected at y 0 although the toolbar's view sits at y 100.
    std::vector<Rect> frames()
    {
        std::vector<Rect> result;
        auto grid = toolbar->collectionView();
        for (int item = 0; item < grid->numberOfItems(0); ++item)
            result.push_back(grid->frameForItem({ 0, item }));
        return result;
    }
    // The cast and the dereference are unchecked, so the item must be one for which the grid holds
    // an MPToolbarCell.
    MPToolbarCell& cell(int item)
    {
        return static_cast<MPToolbarCell&>(*toolbar->collectionView()->cellForItem({ 0, item }));
    }
    // Goes through the real touch path: the tile's centre is converted out of the grid's
    // coordinates and tapped there. The tick one second later lets timed follow-ups finish.
    // Callers space their taps two seconds apart (1, 3, 5), so the clock runs 1, 2, 3, 4, 5, 6 and
    // never backwards.
    void tap(int item, double time)
    {
        auto frame = toolbar->collectionView()->frameForItem({ 0, item });
        auto point = toolbar->collectionView()->convertPointTo(frame.center(), nullptr);
        platform::ApplicationWindows::shared().tap(point, time);
        platform::ApplicationWindows::shared().tick(time + 1);
    }
    // Declared first so that it is built before the toolbar and the home controller and destroyed
    // after this struct has let go of both.
    ui_testing::MainWindowStage stage;
    std::shared_ptr<MPMainToolbarCollectionViewController> toolbar;
    std::shared_ptr<platform::ViewController> home;
};

// The frames follow from the layout's metrics. On the phone the second column starts at 26 + 125 +
// 6 = 157 and the second row at 125 + 17 = 142; on the tablet the columns step by 150 + 13 = 163
// from 97, all in one row below the top inset of 10.
TEST(MPMainToolbarCollectionViewController, TilesSitInRowsByDevice)
{
    ASSERT_TRUE(home_testing::registered());
    struct Case {
        Size window;
        UserInterfaceIdiom idiom;
        std::vector<Rect> frames; // print, scan, capture, (supplies,) printer settings
        double height;
    };
    const Case cases[] = {
        { { 320, 568 }, UserInterfaceIdiom::Phone,
            { { 26, 0, 125, 125 }, { 157, 0, 125, 125 }, { 26, 142, 125, 125 }, { 157, 142, 125, 125 } }, 293 },
        { { 1024, 768 }, UserInterfaceIdiom::Pad,
            { { 97, 10, 150, 150 }, { 260, 10, 150, 150 }, { 423, 10, 150, 150 }, { 586, 10, 150, 150 }, { 749, 10, 150, 150 } }, 220 },
    };
    for (const auto& c : cases) {
        ToolbarStage s(c.window, c.idiom);
        EXPECT_EQ(s.frames(), c.frames) << c.window.width << " wide";
        ASSERT_TRUE(s.toolbar->toolbarHeightConstraint());
        EXPECT_DOUBLE_EQ(s.toolbar->toolbarHeightConstraint()->constant(), c.height);
    }
}

// A printer settings holder whose screen is a form sheet and which says when it changed.
class SettingsHolder final : public MPDeviceInfoHolder {
public:
    std::string title() const override { return "cPrinterSettings"; }
    platform::ViewControllerRef contentViewController() override { return content; }
    std::optional<std::string> GANName() const override { return "Printer Settings"; }
    // Only the host counts here; the scheme is not looked at.
    bool canHandleURL(const platform::URL& url) override { return url.host() == "settings"; }
    bool handleURL(const platform::URL&) override { return true; }
    void changed()
    {
        if (auto d = delegate())
            d->deviceInfoHolderDidUpdate(*this);
    }
    // One screen for the holder's whole life, so tests can compare what was pushed or presented
    // with it by identity.
    platform::ViewControllerRef content = std::make_shared<platform::ViewController>();
};

// Installs a maker that hands out this one holder, so a test can reach the same object the toolbar
// uses. The maker's copy of the pointer keeps the holder alive until the destructor clears the
// slot. Declare it before the ToolbarStage: the maker is then in place when the tiles are made and
// outlasts the stage.
struct HolderScope {
    std::shared_ptr<SettingsHolder> holder = std::make_shared<SettingsHolder>();
    HolderScope()
    {
        MPDeviceInfoHolderRegistry::registerMaker(MPDeviceInfoHolderKind::GeneralSettings, [h = holder] { return h; });
    }
    ~HolderScope() { MPDeviceInfoHolderRegistry::registerMaker(MPDeviceInfoHolderKind::GeneralSettings, nullptr); }
};

// Losing the device must restyle the visible cell in place. The pointer comparison rules out a
// reload that merely happened to produce a disabled cell.
TEST(MPMainToolbarCollectionViewController, ACellTurnsDisabledWhenItsTileBecomesUnavailableWithoutReload)
{
    HolderScope holder;
    ToolbarStage s({ 320, 568 }, UserInterfaceIdiom::Phone);
    auto device = MPDevice::initWithService(devices_testing::FakeRawService::make("SN-OK", "Office", { "127.0.0.1" }));
    s.toolbar->updateWithDevice(device);
    // Item 3 is the printer settings tile, the last of the phone's four.
    auto* settings = &s.cell(3);
    EXPECT_TRUE(settings->isEnabled());
    auto enabledBackground = settings->backgroundView();

    s.toolbar->updateWithDevice(nullptr);
    EXPECT_EQ(&s.cell(3), settings) << "the same cell, not a reloaded one";
    EXPECT_FALSE(settings->isEnabled());
    EXPECT_NE(settings->backgroundView(), enabledBackground);
    EXPECT_FALSE(s.toolbar->isCellEnabledAtIndexPath({ 0, 3 }));
    // The print tile stays enabled with no device, so the change touches only the tile that needs
    // one.
    EXPECT_TRUE(s.toolbar->isCellEnabledAtIndexPath({ 0, 0 }));
}

// Walks three taps through one toolbar: a disabled tile, a pushed task and a sheet. The hits are
// counted over all of them, so the single hit expected at the end also shows that the first two
// sent none.
TEST(MPMainToolbarCollectionViewController, TapsPushTasksShowSheetsAndCountHitsOfNamedTiles)
{
    HolderScope holder;
    platform::testing::TemporaryContainer container;
    std::mutex mutex;
    std::vector<MPGANHit> hits;
    // The transport refers to the local mutex and vector, so it has to be removed before the test
    // returns. The lock covers hits delivered from another thread.
    MPGANClient::sharedInstance()->setTransport([&](const MPGANHit& hit) {
        std::lock_guard lock(mutex);
        hits.push_back(hit);
    });
    MPGANEnvironment::environment().enableGATracking(true);
    {
        std::lock_guard lock(mutex);
        hits.clear(); // the launch facts
    }

    ToolbarStage s({ 320, 568 }, UserInterfaceIdiom::Phone);
    auto navigation = s.stage.root->rootNavigation();

    s.tap(3, 1); // printer settings without a device: disabled, nothing
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(s.stage.root->presentedViewController(), nullptr);

    s.tap(0, 3); // the print task: pushed
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->topViewController()->title(), "Print");
    // Back to the home screen without animation, so that the toolbar is on top again for the next
    // tap.
    s.stage.root->popToRootControllerAnimated(false);

    auto device = MPDevice::initWithService(devices_testing::FakeRawService::make("SN-OK", "Office", { "127.0.0.1" }));
    s.toolbar->updateWithDevice(device);
    s.tap(3, 5); // printer settings: a form sheet in a navigation controller
    // The cast gives null both when nothing is presented and when the screen is not wrapped in an
    // MPNavigationController; the assertion catches either.
    auto* presented = dynamic_cast<MPNavigationController*>(s.stage.root->presentedViewController());
    ASSERT_TRUE(presented);
    EXPECT_EQ(presented->modalPresentationStyle(), platform::ModalPresentationStyle::FormSheet);
    EXPECT_EQ(presented->viewControllers().front(), holder.holder->content);
    s.stage.root->hideModalViewControllerAnimated(false, nullptr);

    // Tracking and transport are shut down before the lock is taken: a hit delivered on this
    // thread while it was held would lock the non-recursive mutex a second time.
    MPGANEnvironment::environment().enableGATracking(false);
    MPGANClient::sharedInstance()->setTransport(nullptr);
    std::lock_guard lock(mutex);
    ASSERT_EQ(hits.size(), 1u);
    // The category is "Hit " followed by the holder's GANName. The zero counts below demand that
    // the action and label keys are absent, not merely empty.
    EXPECT_EQ(hits[0].at("&ec"), "Hit Printer Settings");
    EXPECT_EQ(hits[0].count("&ea"), 0u);
    EXPECT_EQ(hits[0].count("&el"), 0u);
    EXPECT_EQ(hits[0].at("&ev"), "0");
}

// A tap would show this tile as a form sheet, and without a device would do nothing; the URL
// pushes its screen all the same.
TEST(MPMainToolbarCollectionViewController, AURLOpensEvenASheetTileByAPush)
{
    HolderScope holder;
    ToolbarStage s({ 320, 568 }, UserInterfaceIdiom::Phone);
    auto url = *platform::URL::parse("wexmoor://settings");
    ASSERT_TRUE(s.toolbar->canHandleURL(url));
    EXPECT_TRUE(s.toolbar->handleURL(url));
    auto navigation = s.stage.root->rootNavigation();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    // The bare screen is on the stack, not wrapped in a navigation controller as it is for the
    // sheet.
    EXPECT_EQ(navigation->viewControllers().back(), holder.holder->content);
    EXPECT_FALSE(s.toolbar->canHandleURL(*platform::URL::parse("wexmoor://nobody")));
}

// The background image is cached between calls, so a reused cell must drop it or it would go on
// showing the previous tile's footer.
TEST(MPToolbarCell, AReusedCellRebuildsItsBackgroundsWithTheNewFooter)
{
    auto cell = platform::makeView<MPToolbarCell>(Rect { 0, 0, 100, 100 });
    cell->setEnabled(true);
    auto first = cell->backgroundImageView();
    EXPECT_EQ(cell->backgroundImageView(), first) << "cached";
    cell->prepareForReuse();
    auto footer = platform::Image::fromFile("/nonexistent");
    cell->setFooterImage(footer);
    EXPECT_NE(cell->backgroundImageView(), first);

    // The footer is drawn along the background's bottom edge.
    platform::ImageRenderer back({ 4, 4 });
    back.context().setFillColor(platform::Color(1, 0, 0));
    back.context().fillRect({ 0, 0, 4, 4 });
    // The strip is one row high against a background of four, so composed along the bottom it
    // covers y = 4 - 1 = 3. The checks below expect the background's colour still at row 0 and the
    // strip's at row 3.
    platform::ImageRenderer strip({ 4, 1 });
    strip.context().setFillColor(platform::Color(0, 0, 1));
    strip.context().fillRect({ 0, 0, 4, 1 });
    auto composed = MPToolbarCell::backgroundImageWithFooter(back.image(), strip.image());
    ASSERT_TRUE(composed);
    EXPECT_EQ(composed->pixel(1, 0), back.image()->pixel(1, 0));
    EXPECT_EQ(composed->pixel(1, 3), strip.image()->pixel(1, 0));
}

} // namespace toolbar_views_test
