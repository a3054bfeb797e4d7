/*
 * Takes one cell through icon, title, icon removed and title removed, checking after each step
 * which views remain and where they sit.
 */
#include <gtest/gtest.h>

#include "platform/graphics/GraphicsContext.h"
#include "ui/MPPrintShareItemTableViewCell.h"

using namespace platform;

namespace print_share_item_test {

// The picture is blank; only its size matters to the layout.
std::shared_ptr<Image> icon(Size size)
{
    ImageRenderer renderer(size);
    return renderer.image();
}


TEST(MPPrintShareItemTableViewCell, IconThenTitleThenNoIcon)
{
    auto cell = makeView<MPPrintShareItemTableViewCell>();
    cell->setFrame({ 0, 0, 320, 44 });
    cell->setIcon(icon({ 24, 20 }));
    cell->layoutIfNeeded();
    // The left offset is 15, and centring gives (44 - 20) / 2 = 12.
    EXPECT_EQ(cell->itemIconView()->frame(), (Rect { 15, 12, 24, 20 }));
    EXPECT_EQ(cell->itemTitleLabel()->superview(), nullptr);

    cell->setTitle("Saved files");
    cell->layoutIfNeeded();
    // Left offset, icon width and gap add up to 54.
    EXPECT_EQ(cell->itemTitleLabel()->frame().origin.x, 15 + 24 + 15);
    EXPECT_NEAR(cell->itemTitleLabel()->frame().origin.x + cell->itemTitleLabel()->frame().size.width, 320 - 5, 0.01);

    cell->setIcon(nullptr);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->itemIconView()->superview(), nullptr);
    // With the spacing constraint gone, the title's weaker leading constraint applies again.
    EXPECT_EQ(cell->itemTitleLabel()->frame().origin.x, 15);
    EXPECT_EQ(cell->title(), "Saved files");

    cell->setTitle(std::nullopt);
    EXPECT_EQ(cell->itemTitleLabel()->superview(), nullptr);
}

} // namespace print_share_item_test
