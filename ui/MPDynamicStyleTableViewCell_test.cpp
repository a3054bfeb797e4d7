/*
 * Checks the chosen style, the detail's alignment, the height and the label positions of the cell.
 * Each test fixes the device idiom first, then builds a cell, gives it a frame and texts, and
 * reads the results. Expected text sizes come from TextLayout with the labels' own fonts, so no
 * font metrics are written into the tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/Device.h"
#include "platform/graphics/TextLayout.h"
#include "ui/MPDynamicStyleTableViewCell.h"

using namespace platform;

namespace dynamic_style_cell_test {

// Clears the override when the scope ends, also after a failed ASSERT, so one idiom does not leak
// into the next case.
struct IdiomScope {
    explicit IdiomScope(UserInterfaceIdiom idiom) { Device::currentDevice()->setUserInterfaceIdiom(idiom); }
    ~IdiomScope() { Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
};

// Rounds up as determineStyle does, so sums made here match its own.
double ceilWidth(const std::string& text, const Font& font)
{
    return std::ceil(TextLayout::measure(text, font, 0, 1).width);
}


TEST(MPDynamicStyleTableViewCell, StyleFollowsTheTextWidthsAndTheIdiom)
{
    const std::string title = "Model", shortDetail = "Laser", longDetail = "A detail far too long to share one line with its title";
    struct Case {
        UserInterfaceIdiom idiom;
        std::string detail;
        long expected;
    } cases[] = {
        { UserInterfaceIdiom::Phone, shortDetail, MPDynamicStyleTableViewCell::kValueStyle },
        { UserInterfaceIdiom::Phone, longDetail, MPDynamicStyleTableViewCell::kSubtitleStyle },
        { UserInterfaceIdiom::Phone, "", MPDynamicStyleTableViewCell::kValueStyle },
        { UserInterfaceIdiom::Pad, longDetail, MPDynamicStyleTableViewCell::kValueStyle },
    };
    for (const auto& c : cases) {
        // Set before the cell is made, since its constructor creates the labels and their line
        // settings depend on the idiom.
        IdiomScope scope(c.idiom);
        // Starts from the subtitle style, so a value result has to come from the cell's own
        // decision.
        auto cell = makeView<MPDynamicStyleTableViewCell>(MPDynamicStyleTableViewCell::kSubtitleStyle);
        // The frame comes first because each changed text picks the style against the width of
        // that moment.
        cell->setFrame({ 0, 0, 320, 48 });
        cell->textLabel()->setText(title);
        cell->detailTextLabel()->setText(c.detail);
        EXPECT_EQ(cell->style(), c.expected) << c.detail;
        EXPECT_EQ(cell->detailTextLabel()->textAlignment(),
            c.expected == MPDynamicStyleTableViewCell::kValueStyle ? TextAlignment::Right : TextAlignment::Left);
    }
}

TEST(MPDynamicStyleTableViewCell, WidthsAddingUpExactlyToTheSpaceTakeTheSubtitleStyle)
{
    IdiomScope phone(UserInterfaceIdiom::Phone);
    auto cell = makeView<MPDynamicStyleTableViewCell>();
    cell->textLabel()->setText("Serial");
    cell->detailTextLabel()->setText("0001");
    const double tw = ceilWidth("Serial", cell->textLabel()->font()), dw = ceilWidth("0001", cell->detailTextLabel()->font());
    // 42 more than the texts leaves exactly tw + dw of room, which counts as too narrow; 43 leaves
    // one point over.
    cell->setFrame({ 0, 0, tw + dw + 42, 48 });
    EXPECT_EQ(cell->determineStyle(), MPDynamicStyleTableViewCell::kSubtitleStyle);
    cell->setFrame({ 0, 0, tw + dw + 43, 48 });
    EXPECT_EQ(cell->determineStyle(), MPDynamicStyleTableViewCell::kValueStyle);
}

TEST(MPDynamicStyleTableViewCell, HeightByStyleNeverBelow48)
{
    IdiomScope phone(UserInterfaceIdiom::Phone);
    auto cell = makeView<MPDynamicStyleTableViewCell>();
    cell->setFrame({ 0, 0, 320, 48 });
    cell->textLabel()->setText("Name");
    EXPECT_EQ(cell->calculateHeigthForWidth(320), 48);
    const std::string longDetail = "A description long enough to wrap over more than one line of this narrow phone cell, and then some more";
    cell->detailTextLabel()->setText(longDetail);
    // The sum below is the subtitle formula, so the test stops here under another style. 278 is
    // 320 - 42, and 28 is two gaps of 14.
    ASSERT_EQ(cell->style(), MPDynamicStyleTableViewCell::kSubtitleStyle);
    const double th = TextLayout::measure("Name", cell->textLabel()->font(), 278, 0).height;
    const double dh = TextLayout::measure(longDetail, cell->detailTextLabel()->font(), 278, 0).height;
    EXPECT_DOUBLE_EQ(cell->calculateHeigthForWidth(320), std::max(48.0, th + dh + 28));
    cell->setFrame({ 0, 0, 320, cell->calculateHeigthForWidth(320) }); // as the table sizes the row
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->detailTextLabel()->preferredMaxLayoutWidth(), 278);
    EXPECT_EQ(cell->detailTextLabel()->frame().origin.x, 14);
    EXPECT_GE(cell->detailTextLabel()->frame().origin.y, cell->textLabel()->frame().origin.y + cell->textLabel()->frame().size.height - 0.01);
}

} // namespace dynamic_style_cell_test
