/*
 * Tests three kinds of table cell: the margin inset of the base cell, the way the default-style
 * cell shares its width between title and detail, and the height of the info cell. Expected widths
 * are mostly measured with the cell's own fonts instead of being written as numbers. Where a test
 * needs a text to be too long, an ASSERT on its measured width comes first, so a change of font
 * stops the test there and does not give a misleading result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "core/system/GBSystemVersion.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/TextLayout.h"
#include "ui/MPDefaultStyleTableViewCell.h"
#include "ui/MPSelfAligningInfoCell.h"

using namespace platform;

namespace table_cells_test {

// Sets the interface idiom for one test and restores the default after it.
struct IdiomScope {
    explicit IdiomScope(UserInterfaceIdiom idiom) { Device::currentDevice()->setUserInterfaceIdiom(idiom); }
    ~IdiomScope() { Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
};

// The width a text takes when nothing cuts or wraps it, used below to tell whether a label shows
// its text whole.
double natural(const std::string& text, const Font& font)
{
    return TextLayout::measure(text, font, 0, 1).width;
}


TEST(MPTableViewCell, MarginsInsetTheFrameByTheCellOffset)
{
    // The expected insets are tied to this system version or later, so the test stops here on an
    // older one.
    ASSERT_GE(GBSystemVersion::systemVersion(), 80000u);
    struct Case {
        bool margins;
        bool inTable;
        Rect given;
        Rect expected;
    } cases[] = {
        { false, true, { 0, 0, 320, 44 }, { 0, 0, 320, 44 } },
        { true, true, { 0, 0, 320, 44 }, { 9, 0, 302, 44 } },
        { true, true, { 9, 0, 302, 44 }, { 9, 0, 302, 44 } }, // already inset: unchanged
        { true, true, { 0, 44, 300, 44 }, { 9, 44, 300, 44 } },
        { true, false, { 0, 0, 320, 44 }, { 9, 0, 302, 44 } },
    };
    // With an offset of 9, a width of 320 becomes 320 − 2 · 9 = 302 at x = 9. A width of 300 is
    // under 302, so it is kept and the row just moves. Setting an already inset frame again must
    // not inset it twice.
    for (const auto& c : cases) {
        auto table = makeView<View>(Rect { 0, 0, 320, 400 });
        auto cell = makeView<MPTableViewCell>();
        cell->setHasMargins(c.margins);
        // The cell joins the table before its frame is set, so that the superview is there when
        // the inset is worked out.
        if (c.inTable)
            table->addSubview(cell);
        cell->setFrame(c.given);
        EXPECT_EQ(cell->frame(), c.expected) << c.given.origin.x << "," << c.given.size.width;
    }
    // The base cell reports no height of its own.
    EXPECT_EQ(makeView<MPTableViewCell>()->calculateHeigthForWidth(320), 0);
}

TEST(MPDefaultStyleTableViewCell, TitleAndDetailShareTheWidthOnAPhone)
{
    IdiomScope phone(UserInterfaceIdiom::Phone);
    auto cell = makeView<MPDefaultStyleTableViewCell>();
    // These two values hold before a frame is given, and all the numbers in this test rest on
    // them.
    ASSERT_EQ(cell->availableContentWidth(), 320);
    ASSERT_EQ(cell->defaultOffset(), 15);
    const Font titleFont = cell->titleLabelFont(), detailFont = cell->detailLabelFont();
    // A = 320 − 30 − 10 = 280, h = 140.
    const std::string longTitle = "A rather long title for the row", longDetail = "a rather long detail text";
    // Each text must exceed half of the 280 points; otherwise the even split into 140 and 140
    // would not come about.
    ASSERT_GT(natural(longTitle, titleFont), 140);
    ASSERT_GT(natural(longDetail, detailFont), 140);
    cell->setTitle(longTitle);
    cell->setDetails(longDetail);
    EXPECT_EQ(cell->titleWidthConstraint()->constant(), 140);
    EXPECT_EQ(cell->detailLabel()->preferredMaxLayoutWidth(), 140);
    ASSERT_NE(cell->spaceConstraint(), nullptr);

    auto second = makeView<MPDefaultStyleTableViewCell>();
    const std::string shortTitle = "Port";
    second->setTitle(shortTitle);
    // With no detail the 10-point gap is not taken off either: 320 − 30 = 290, not 280.
    EXPECT_EQ(second->titleWidthConstraint()->constant(), 290); // alone: W − 2·O
    const std::string longerDetail = "a considerably longer detail text for this row";
    ASSERT_GT(natural(shortTitle, titleFont) + natural(longerDetail, detailFont), 280);
    second->setDetails(longerDetail);
    // Adding the detail recomputes the title's width: it drops from 290 to what the short title
    // needs, although the two texts together are too wide.
    EXPECT_DOUBLE_EQ(second->titleWidthConstraint()->constant(), natural(shortTitle, titleFont));
    EXPECT_EQ(second->detailLabel()->preferredMaxLayoutWidth(), 140);
}

TEST(MPDefaultStyleTableViewCell, EmptyDetailsRemoveTheDetailLabelAsNilDoes)
{
    IdiomScope phone(UserInterfaceIdiom::Phone);
    // Runs once with no value and once with an empty string, as both must have the same effect.
    for (const std::optional<std::string>& none : { std::optional<std::string> {}, std::optional<std::string> { "" } }) {
        auto cell = makeView<MPDefaultStyleTableViewCell>();
        cell->setTitle("Title");
        cell->setDetails("Detail");
        // Shows that the label was in place first, so the null superview below means it was
        // removed.
        ASSERT_NE(cell->detailLabel()->superview(), nullptr);
        cell->setDetails(none);
        EXPECT_EQ(cell->detailLabel()->superview(), nullptr);
        EXPECT_EQ(cell->nameLabel()->superview(), &cell->contentView());
    }
}

TEST(MPDefaultStyleTableViewCell, LaysOutTitleLeftAndDetailRight)
{
    IdiomScope phone(UserInterfaceIdiom::Phone);
    auto cell = makeView<MPDefaultStyleTableViewCell>();
    cell->setFrame({ 0, 0, 320, 44 });
    cell->setTitle("Name");
    cell->setDetails("Value");
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->nameLabel()->frame().origin.x, 15);
    // The right edge is checked instead of the origin, because the label's width varies with the
    // font. Half a point allows for rounding.
    EXPECT_NEAR(cell->detailLabel()->frame().origin.x + cell->detailLabel()->frame().size.width, 320 - 15, 0.5);
    EXPECT_NEAR(cell->nameLabel()->center().y, 22, 0.5);
}

TEST(MPDefaultStyleTableViewCell, ADetailTakingPrecedenceIsKeptWholeWhileItFitsAndCutAtItsEnd)
{
    IdiomScope phone(UserInterfaceIdiom::Phone);
    // A = 320 − 30 − 10 = 280; the title never goes below A / 4 = 70 (or its own width).
    struct Case {
        const char* title;
        const char* detail;
    } cases[] = {
        { "Google Drive", "reader@example.com" }, // together too wide: the title gives way
        { "Box", "reader@example.com" }, // both fit
        { "Google Drive", "a.rather.long.address.of.one.reader@example.com" }, // the detail alone too wide
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        auto cell = makeView<MPDefaultStyleTableViewCell>();
        cell->setFrame({ 0, 0, 320, 44 });
        // Set before the texts, so the precedence is already known when the widths are shared out.
        cell->setDetailsTakePrecedence(true);
        cell->setTitle(std::string(c.title));
        cell->setDetails(std::string(c.detail));
        cell->layoutIfNeeded();
        const double t = natural(c.title, cell->titleLabelFont()), d = natural(c.detail, cell->detailLabelFont());
        const Rect title = cell->nameLabel()->frame(), detail = cell->detailLabel()->frame();
        EXPECT_EQ(cell->nameLabel()->lineBreakMode(), LineBreakMode::TruncateTail);
        EXPECT_EQ(cell->detailLabel()->lineBreakMode(), LineBreakMode::TruncateTail);
        EXPECT_NEAR(title.origin.x, 15, 0.5);
        EXPECT_NEAR(detail.maxX(), 320 - 15, 0.5);
        // The gap of 10 is the one already taken off in 320 − 30 − 10, so the labels must keep it
        // even when one is cut.
        EXPECT_LE(title.maxX() + 10, detail.origin.x + 0.5) << "no overlap";
        // A title narrower than 70 needs no more than its own width, so the floor drops to that.
        const double leastTitle = std::min(t, 70.0);
        EXPECT_GE(title.size.width, leastTitle - 0.5);
        // The branch follows from the measured widths, not from the row in the table. Say t = 90:
        // d = 150 fits beside it (240). With d = 200 the sum is 290, so the detail stays whole and
        // 80 is left for the title. With d = 230, more than 280 − 70 = 210, the title stops at 70
        // and the detail is cut.
        if (t + d <= 280) {
            EXPECT_GE(title.size.width, t - 0.5) << "both whole";
            EXPECT_GE(detail.size.width, d - 0.5) << "both whole";
        } else if (d <= 280 - leastTitle) {
            EXPECT_GE(detail.size.width, d - 0.5) << "the detail whole";
            EXPECT_LT(title.size.width, t) << "the title cut";
        } else {
            EXPECT_NEAR(title.size.width, leastTitle, 0.5);
            EXPECT_LT(detail.size.width, d) << "the detail cut";
        }
    }
}

TEST(MPSelfAligningInfoCell, HeightFollowsTheTextWithAMinimumByIdiom)
{
    struct Case {
        UserInterfaceIdiom idiom;
        double minimum;
    } cases[] = { { UserInterfaceIdiom::Phone, 24 }, { UserInterfaceIdiom::Pad, 44 } };
    for (const auto& c : cases) {
        IdiomScope scope(c.idiom);
        // Made inside the scope, so the idiom already applies while the cell is being constructed.
        auto cell = makeView<MPSelfAligningInfoCell>();
        // With no message set, the minimum alone decides the height.
        EXPECT_EQ(cell->calculateHeigthForWidth(320), c.minimum);
        const std::string text = "Printing needs the printer and this device on the same network. Check the cable and try again.";
        cell->showInfoMessage(text);
        const double wrapped = TextLayout::measure(text, cell->infoTextLabel()->font(), 320 - 14, 0).height;
        // The text wraps within 320 − 14 = 306 points and gets 20 points of extra height. A
        // wrapped height of 16.3 gives 17 + 20 = 37, which stands on a phone but is raised to 44
        // on a tablet.
        EXPECT_NEAR(cell->calculateHeigthForWidth(320), std::max(std::ceil(wrapped) + 20, c.minimum), 1.0);
        cell->setFrame({ 0, 0, 320, 10 });
        // The given height of 10 is overridden: setFrame puts in the height computed for that
        // width.
        EXPECT_EQ(cell->frame().size.height, cell->calculateHeigthForWidth(320));
    }
}

} // namespace table_cells_test
