/*
 * Renders view trees to images and checks them in two ways: whole screens against stored reference
 * pictures, and single pixels or frames against values worked out by hand. The demo and gallery
 * screens are put in a window, made visible and laid out before the snapshot is taken. Smaller
 * tests build a few views directly and change one property between pictures. Failures are checked
 * too, for a view without area and a path that cannot be written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionViewController.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/demo/DemoScreen.h"
#include "platform/ui/testing/ReferenceImage.h"

using namespace platform;
using platform::testing::expectMatchesReference;

namespace {

// A phone-sized window with the demo screen, shown and laid out, so a test can take its picture or
// tap it right away. The root controller is kept to reach the table and any alert presented over
// it.
struct DemoFixture {
    std::shared_ptr<Window> window = makeView<Window>(Rect { 0, 0, 320, 568 });
    std::shared_ptr<NavigationController> root = demo::makeDemoRootController();
    DemoFixture()
    {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
};

} // namespace

TEST(Rendering, DemoScreenMatchesItsReference)
{
    DemoFixture f;
    auto image = snapshotView(*f.window, 1);
    ASSERT_TRUE(image.ok());
    expectMatchesReference(*image.value(), "demo-screen.png");

    // The header laid out by constraints: label and button on one baseline.
    auto table = std::dynamic_pointer_cast<TableView>(f.root->topViewController()->view());
    // The header's parts are found by their position among its subviews, so the count is checked
    // before indexing. Here 0 is the label and 2 the button; the alert test reads 1 as the status
    // label.
    ASSERT_TRUE(table);
    auto header = table->tableHeaderView();
    ASSERT_EQ(header->subviews().size(), 3u);
    auto label = std::dynamic_pointer_cast<Label>(header->subviews()[0]);
    auto button = std::dynamic_pointer_cast<Button>(header->subviews()[2]);
    EXPECT_EQ(label->frame().x(), 15);
    EXPECT_EQ(button->frame().maxX(), 320 - 15);
    // Label and button may differ in height and font, so their tops need not agree. Adding each
    // one's baseline offset to its top compares the lines the text sits on.
    EXPECT_NEAR(label->frame().y() + label->firstBaselineOffsetFromTop(), button->frame().y() + button->firstBaselineOffsetFromTop(), 0.01);

    // The printers the screenshot shows.
    const char* const names[] = { "Demo Printer 100", "Demo Printer 200", "Demo Printer 300" };
    for (int row = 0; row < 3; ++row) {
        auto cell = table->cellForRow(IndexPath::forRow(row, 0));
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->textLabel().text(), names[row]);
    }
}

TEST(Rendering, AlertOverTheDemoScreen)
{
    DemoFixture f;
    demo::showDemoAlert(*f.root);
    auto alert = std::dynamic_pointer_cast<AlertController>(f.root->presentedViewControllerRef());
    ASSERT_TRUE(alert);
    auto image = snapshotView(*f.window, 1);
    ASSERT_TRUE(image.ok());
    expectMatchesReference(*image.value(), "demo-alert.png");

    // The Print button runs its handler after the alert has gone.
    auto print = alert->buttonForAction(alert->actions()[1].get());
    ASSERT_TRUE(print);
    // The tap is given in window coordinates, so the button's centre is converted with a null
    // target. The checks below follow without turning a run loop: by then the alert must be gone
    // and its handler must have run.
    f.window->tap(print->convertPointTo(print->bounds().center(), nullptr), 1.0);
    EXPECT_EQ(f.root->presentedViewController(), nullptr);
    auto table = std::dynamic_pointer_cast<TableView>(f.root->topViewController()->view());
    auto status = std::dynamic_pointer_cast<Label>(table->tableHeaderView()->subviews()[1]);
    EXPECT_EQ(status->text(), "Test page sent");
}

TEST(Rendering, ViewPropertiesReachThePixels)
{
    auto root = makeView<View>(Rect { 0, 0, 40, 40 });
    root->setBackgroundColor(Color::whiteColor());
    auto box = makeView<View>(Rect { 10, 10, 20, 20 });
    box->setBackgroundColor(Color::redColor());
    root->addSubview(box);
    auto image = snapshotView(*root, 2).value();
    // At scale 2 the 40-point root gives 80 pixels. Pixel (40, 40) is point (20, 20), the middle
    // of the red box; pixel (10, 10) is point (5, 5), on the white root outside it.
    EXPECT_EQ(image->pixelWidth(), 80);
    EXPECT_EQ(image->pixel(40, 40), 0xffff0000u);
    EXPECT_EQ(image->pixel(10, 10), 0xffffffffu);
    // Kept until the end of the test, to show that later snapshots do not draw into an earlier
    // image.
    const auto first = image;

    box->setAlpha(0.5);
    image = snapshotView(*root, 1).value();
    // The shift picks out the green channel. White has 255 there and red 0, so half strength gives
    // about 128; the tolerance allows for rounding.
    std::uint32_t half = image->pixel(20, 20);
    EXPECT_NEAR(int(half >> 8 & 0xff), 128, 2); // red over white at half strength
    box->setAlpha(1);
    box->setHidden(true);
    EXPECT_EQ(snapshotView(*root, 1).value()->pixel(20, 20), 0xffffffffu);
    box->setHidden(false);

    // Children outside a clipping parent do not show.
    auto child = makeView<View>(Rect { 15, 15, 20, 20 });
    child->setBackgroundColor(Color::blueColor());
    box->addSubview(child);
    box->setClipsToBounds(true);
    image = snapshotView(*root, 1).value();
    EXPECT_EQ(image->pixel(28, 28), 0xff0000ffu);
    EXPECT_EQ(image->pixel(33, 33), 0xffffffffu);

    // Each picture keeps its own pixels: the later ones drew the box
    // faded, hidden and clipping, the first still shows it whole.
    EXPECT_EQ(first->pixelWidth(), 80);
    EXPECT_EQ(first->pixel(40, 40), 0xffff0000u);
    EXPECT_EQ(first->pixel(10, 10), 0xffffffffu);
    // Pixel 56 at scale 2 is point 28, where the child was added later.
    EXPECT_EQ(first->pixel(56, 56), 0xffff0000u); // blue in the last picture
}

// A chevron or checkmark shows over an opaque background view, as over
// the plain cell.
TEST(Rendering, CellAccessoriesShowOverTheBackgroundView)
{
    for (bool withBackground : { false, true }) {
        for (auto type : { TableViewCellAccessoryType::DisclosureIndicator, TableViewCellAccessoryType::Checkmark }) {
            SCOPED_TRACE(std::string(withBackground ? "background view, " : "plain, ")
                + (type == TableViewCellAccessoryType::Checkmark ? "checkmark" : "chevron"));
            // Builds a fresh cell for each picture, so the accessory is the one thing that differs
            // between the two that are compared.
            auto draw = [&](TableViewCellAccessoryType accessory) {
                auto cell = makeView<TableViewCell>(TableViewCellStyle::Default, "Row");
                cell->setFrame({ 0, 0, 320, 44 });
                if (withBackground) {
                    auto background = makeView<View>();
                    background->setBackgroundColor(Color::whiteColor());
                    cell->setBackgroundView(background);
                }
                cell->setAccessoryType(accessory);
                cell->layoutIfNeeded();
                return snapshotView(*cell, 1).value();
            };
            const auto without = draw(TableViewCellAccessoryType::None);
            const auto with = draw(type);
            // Counts differing pixels in the rightmost 44 by 44 square, where the accessory sits.
            // Asking for more than 10 proves that a mark is visible without fixing its exact shape
            // or colour. An opaque background drawn over the accessory would leave the count at 0.
            int changed = 0;
            for (int y = 0; y < 44; ++y)
                for (int x = 320 - 44; x < 320; ++x)
                    changed += with->pixel(x, y) != without->pixel(x, y);
            EXPECT_GT(changed, 10);
        }
    }
}

// One side of zero is enough to refuse a picture. writeScreenshot returns that refusal before it
// opens the file, while the second path fails because its directory does not exist. A Status
// converts to true when it holds an error, hence ASSERT_TRUE on failures.
TEST(Rendering, ZeroSizedViewIsAnError)
{
    auto empty = makeView<View>(Rect { 0, 0, 0, 10 });
    auto result = snapshotView(*empty, 1);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error().is(kUIErrorDomain, UIErrorEmptyView));
    auto error = writeScreenshot(*empty, "/tmp/never-written.png");
    ASSERT_TRUE(error);
    auto fine = makeView<View>(Rect { 0, 0, 10, 10 });
    auto unwritable = writeScreenshot(*fine, "/nonexistent-dir/shot.png");
    ASSERT_TRUE(unwritable);
    EXPECT_TRUE(unwritable->is(kUIErrorDomain, UIErrorWriteFailed));
}

namespace rendering_gallery_test {

// A gallery of cards of several sizes in two sections, laid out by a flow
// layout with section insets; each card casts a shadow (the second
// section's a coloured, softer one further off).
class Gallery : public CollectionViewController {
public:
    explicit Gallery(std::shared_ptr<CollectionViewFlowLayout> layout) : CollectionViewController(std::move(layout)) { }
    void viewDidLoad() override
    {
        collectionView()->setBackgroundColor(Color::fromRGB255(239, 239, 244));
        collectionView()->registerCell("Card", [] { return makeView<CollectionViewCell>(); });
    }
    int numberOfSections(CollectionView&) override { return 2; }
    int numberOfItems(CollectionView&, int section) override { return section == 0 ? 5 : 7; }
    Size sizeForItem(CollectionView&, const IndexPath& p) override
    {
        static const Size sizes[] = { { 136, 90 }, { 136, 130 }, { 90, 90 }, { 180, 60 }, { 60, 60 } };
        // Cards in the first section differ in width and height, so the flow layout has to place
        // uneven rows. The second section gives no size of its own from the table.
        return p.section == 0 ? sizes[p.row % 5] : Size { -1, -1 };
    }
    EdgeInsets insetForSection(CollectionView&, int section, const EdgeInsets& fallback) override
    {
        // The first section keeps the insets it is handed; the second replaces them, so the
        // picture covers both ways of setting insets.
        return section == 1 ? EdgeInsets { 30, 40, 30, 40 } : fallback;
    }
    CollectionViewCellRef cellForItem(CollectionView& view, const IndexPath& p) override
    {
        static const Color colours[] = { Color::fromRGB255(0, 122, 255), Color::fromRGB255(255, 149, 0), Color::fromRGB255(76, 217, 100),
            Color::fromRGB255(255, 59, 48), Color::fromRGB255(88, 86, 214) };
        auto cell = view.dequeueReusableCell("Card", p);
        // Adding the section shifts the colours by one: item 0 is blue in the first section and
        // orange in the second, and item 4 of the second wraps round to blue.
        cell->setBackgroundColor(colours[(p.row + p.section) % 5]);
        // The renderer takes the shadow's outline from the same rounded shape as the background,
        // so this radius shows in both.
        cell->setCornerRadius(8);
        if (p.section == 0)
            cell->setShadow(Color::black(), 0.5, { 0, 3 }, 6);
        else
            cell->setShadow(Color::fromRGB255(88, 86, 214), 0.8, { 6, 8 }, 12);
        return cell;
    }
};

// Builds a window of the given size around a new gallery and returns its picture, or null if the
// snapshot failed, which callers must check before use. The window is dropped on return; the image
// lives on by itself.
std::shared_ptr<Image> galleryAt(Size size)
{
    auto flow = std::make_shared<CollectionViewFlowLayout>();
    flow->setItemSize({ 70, 70 });
    flow->setMinimumInteritemSpacing(16);
    flow->setMinimumLineSpacing(20);
    // On the 320-point phone the side insets leave 288 points, exactly two 136-point cards and the
    // 16 points between them.
    flow->setSectionInset({ 36, 16, 10, 16 });
    auto window = makeView<Window>(Rect { { 0, 0 }, size });
    window->setRootViewController(std::make_shared<Gallery>(flow));
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    auto image = snapshotView(*window, 1);
    return image.ok() ? image.value() : nullptr;
}

} // namespace rendering_gallery_test

TEST(Rendering, ShadowsAndAFlowLayoutMatchTheirReferences)
{
    using namespace rendering_gallery_test;
    // The same content at two widths makes the rows break in different places, so both pictures
    // are needed to cover the layout.
    auto phone = galleryAt({ 320, 568 });
    ASSERT_TRUE(phone);
    expectMatchesReference(*phone, "gallery-phone.png");
    auto tablet = galleryAt({ 768, 1024 });
    ASSERT_TRUE(tablet);
    expectMatchesReference(*tablet, "gallery-tablet.png");
}
