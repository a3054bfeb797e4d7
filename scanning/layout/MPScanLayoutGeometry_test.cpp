/*
 * Checks the layout arithmetic against tables of worked numbers, one row per situation, with the
 * row's name printed on failure where it has one. The conversions between fractions, scanner units
 * and canvas points are tested in both directions, and the edge rows cover zero beds, empty views,
 * a zero resolution and areas that do not fit. Sizes that the code rounds are compared exactly,
 * while fractions are compared with EXPECT_DOUBLE_EQ. The tests share no state, so their order
 * does not matter.
 */
#include "scanning/layout/MPScanLayoutGeometry.h"

#include <gtest/gtest.h>

namespace scan_layout_geometry_test {

using platform::Point;
using platform::Rect;
using platform::Size;
using MPScanLayoutGeometry::KnobPositions;

// Serves both conversion tests: input is in points in the first and in scanner units in the
// second, and expected is the other way round.
struct ConversionCase {
    const char* name;
    Size input;
    double resolution;
    Size expected;
};

// Points to scanner units: × resolution / 72, halves away from zero.
TEST(ScanLayoutGeometry, PaperSizesConvertToScannerUnitsToTheNearestWholeNumber)
{
    // At resolution 36 a value is halved, so 1 becomes 0.5 and must give 1, where rounding halves
    // to even would give 0. The negative row checks that -0.5 goes to -1 and not to 0.
    const ConversionCase cases[] = {
        { "letter at 300", { 612, 792 }, 300, { 2550, 3300 } },
        { "A4 at 300", { 8.27 * 72, 11.69 * 72 }, 300, { 2481, 3507 } },
        { "legal at 600", { 612, 1008 }, 600, { 5100, 8400 } },
        { "halves away from zero", { 1, 3 }, 36, { 1, 2 } },
        { "negative halves away from zero", { -1, -3 }, 36, { -1, -2 } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MPScanLayoutGeometry::convertPaperSizeToResolution(c.input, c.resolution), c.expected) << c.name;
    }
}

TEST(ScanLayoutGeometry, ScannerUnitsConvertBackToPoints)
{
    // The way back loses detail: 3507 gives 841.68 and 3508 gives 841.92, and both become 842
    // points. The last row covers the guard against a zero resolution.
    const ConversionCase cases[] = {
        { "letter bed", { 2550, 3300 }, 300, { 612, 792 } },
        { "A4-wide bed 11.69 in tall", { 2550, 3508 }, 300, { 612, 842 } },
        { "A4 area", { 2481, 3507 }, 300, { 595, 842 } },
        { "no resolution", { 2550, 3300 }, 0, { 0, 0 } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MPScanLayoutGeometry::convertSizeToPaperFromResolution(c.input, c.resolution), c.expected) << c.name;
    }
}

// Start, size and maxSize are in scanner units. The initialisers of knobs follow the member order
// top, bottom, left, right.
struct KnobCase {
    const char* name;
    Point start;
    Size size;
    Size maxSize;
    KnobPositions knobs;
};

// The knobs are each edge's distance from the bed's edge as a fraction.
TEST(ScanLayoutGeometry, KnobPositionsAndScannerAreaConvertBothWays)
{
    // For the inner area, bottom is 1 - (2000 + 400) / 4000 = 0.4 and right is 1 - (1500 + 300) /
    // 3000 = 0.4. On the feeder, 2700 - 2550 leaves 150 units, 75 on each side.
    const KnobCase cases[] = {
        { "whole bed", { 0, 0 }, { 3000, 4000 }, { 3000, 4000 }, { 0, 0, 0, 0 } },
        { "inner area", { 300, 400 }, { 1500, 2000 }, { 3000, 4000 }, { 0.1, 0.4, 0.1, 0.4 } },
        { "letter at top left of a taller bed", { 0, 0 }, { 2550, 3300 }, { 2550, 4200 }, { 0, 900.0 / 4200, 0, 0 } },
        { "centred on the feeder", { 75, 0 }, { 2550, 3300 }, { 2700, 4200 }, { 0, 900.0 / 4200, 75.0 / 2700, 75.0 / 2700 } },
    };
    for (const auto& c : cases) {
        const auto knobs = MPScanLayoutGeometry::knobPositionsForArea(c.start, c.size, c.maxSize);
        // Stops the test here when there is no value, since the lines below dereference the
        // optional.
        ASSERT_TRUE(knobs.has_value()) << c.name;
        EXPECT_DOUBLE_EQ(knobs->top, c.knobs.top) << c.name;
        EXPECT_DOUBLE_EQ(knobs->bottom, c.knobs.bottom) << c.name;
        EXPECT_DOUBLE_EQ(knobs->left, c.knobs.left) << c.name;
        EXPECT_DOUBLE_EQ(knobs->right, c.knobs.right) << c.name;
        // Fed with the expected knobs, not the computed ones, so an error in one direction cannot
        // cancel an error in the other.
        const auto area = MPScanLayoutGeometry::areaForKnobPositions(c.knobs, c.maxSize);
        EXPECT_EQ(area.origin, c.start) << c.name;
        EXPECT_EQ(area.size, c.size) << c.name;
    }
}

TEST(ScanLayoutGeometry, ABedWithAZeroSideGivesNoKnobPositions)
{
    // Each side is set to zero on its own, because either one alone must be enough to give no
    // positions.
    EXPECT_FALSE(MPScanLayoutGeometry::knobPositionsForArea({ 0, 0 }, { 100, 100 }, { 0, 3000 }).has_value());
    EXPECT_FALSE(MPScanLayoutGeometry::knobPositionsForArea({ 0, 0 }, { 100, 100 }, { 3000, 0 }).has_value());
}

TEST(ScanLayoutGeometry, AnAreaFromKnobsNeverEndsPastTheBed)
{
    // A right knob past the bed's edge would give 1800 units from x 1500.
    const auto area = MPScanLayoutGeometry::areaForKnobPositions({ 0.75, -0.1, 0.5, -0.1 }, { 3000, 4000 });
    // The knobs are top 0.75, bottom -0.1, left 0.5 and right -0.1. The height would be 4000 ×
    // 0.35 = 1400 from y 3000, so it too is cut, to the 1000 units that remain.
    EXPECT_EQ(area.origin, (Point { 1500, 3000 }));
    EXPECT_EQ(area.size, (Size { 1500, 1000 }));
}

TEST(ScanLayoutGeometry, ASelectionOnTheCanvasGivesKnobsAndBack)
{
    const Rect canvas { { 0, 0 }, { 300, 400 } };
    const Rect selection { { 30, 40 }, { 150, 200 } };
    const auto knobs = MPScanLayoutGeometry::knobPositionsForSelection(selection, canvas);
    EXPECT_DOUBLE_EQ(knobs.left, 0.1);
    EXPECT_DOUBLE_EQ(knobs.top, 0.1);
    EXPECT_DOUBLE_EQ(knobs.right, 0.4);
    EXPECT_DOUBLE_EQ(knobs.bottom, 0.4);
    // Uses the computed knobs, so this is a true round trip; nothing on this path rounds to whole
    // numbers.
    const auto back = MPScanLayoutGeometry::selectionForKnobPositions(knobs, canvas);
    EXPECT_DOUBLE_EQ(back.origin.x, 30);
    EXPECT_DOUBLE_EQ(back.origin.y, 40);
    EXPECT_DOUBLE_EQ(back.size.width, 150);
    EXPECT_DOUBLE_EQ(back.size.height, 200);
}

// The view frame and the expected size are in points; maxSize and tallestPaper are in scanner
// units.
struct CanvasCase {
    const char* name;
    Rect viewFrame;
    Size maxSize;
    double tallestPaper;
    bool tablet;
    Size expected;
};

// Expected sizes worked by hand: s = max width / (view width − 32); on a
// tablet s = max(s, tallest paper / (view height − 32)); size = ceil(max / s).
TEST(ScanLayoutGeometry, TheCanvasFitsTheBedIntoTheInsetView)
{
    // Phone: 2550 / 288 is about 8.854, and 3508 / 8.854 is about 396.2, so 397. First tablet row:
    // 4200 / 568, about 7.394, beats 2550 / 736, about 3.465, and gives 344.9 by 474.4, so 345 by
    // 475. Second tablet row: 3300 / 1968 is only about 1.677, so the width decides as on a phone.
    const CanvasCase cases[] = {
        { "phone", { { 0, 0 }, { 320, 300 } }, { 2550, 3508 }, 4200, false, { 288, 397 } },
        { "tablet, legal taller than the view", { { 0, 0 }, { 768, 600 } }, { 2550, 3508 }, 4200, true, { 345, 475 } },
        { "tablet, tallest paper fits", { { 0, 0 }, { 768, 2000 } }, { 2550, 3508 }, 3300, true, { 736, 1013 } },
        { "empty view", { { 0, 0 }, { 0, 0 } }, { 2550, 3508 }, 4200, false, { 0, 0 } },
        { "zero bed", { { 0, 0 }, { 320, 300 } }, { 0, 0 }, 0, false, { 0, 0 } },
    };
    for (const auto& c : cases) {
        const auto frame = MPScanLayoutGeometry::canvasFrame(c.viewFrame, c.maxSize, c.tallestPaper, c.tablet);
        EXPECT_EQ(frame.origin, (Point { 0, 0 })) << c.name;
        EXPECT_EQ(frame.size, c.expected) << c.name;
    }
}

TEST(ScanLayoutGeometry, TheSelectionIsNeverSmallerThanFortyPointsNorTheScannersSmallestArea)
{
    struct Case {
        Size minSize;
        Point scale;
        Size expected;
    };
    // 300 units at 10 per point are 30 points and rise to 40, while 600 and 900 give 60 and 90 and
    // stay. The zero scale must not divide, so only the 40 points remain.
    const Case cases[] = {
        { { 300, 300 }, { 10, 10 }, { 40, 40 } },
        { { 600, 900 }, { 10, 10 }, { 60, 90 } },
        { { 0, 0 }, { 8, 8 }, { 40, 40 } },
        { { 600, 900 }, { 0, 0 }, { 40, 40 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPScanLayoutGeometry::selectionMinSize(c.minSize, c.scale), c.expected);
}

struct InsideCase {
    const char* name;
    Point start;
    Size size;
    Rect expected;
};

// Last-used settings may hold an area that no longer fits this bed.
TEST(ScanLayoutGeometry, BadAreasAreBroughtInsideTheBed)
{
    const Size bed { 2550, 3508 };
    const Size smallest { 150, 150 };
    // A start of 3000 with a width of 1000 moves back to 2550 - 1000 = 1550. Where the size
    // becomes the whole bed there is no room to shift, so a start of 10 must turn into 0.
    const InsideCase cases[] = {
        { "inside stays", { 100, 200 }, { 1000, 1000 }, { { 100, 200 }, { 1000, 1000 } } },
        { "start past the bed", { 3000, -50 }, { 1000, 1000 }, { { 1550, 0 }, { 1000, 1000 } } },
        { "zero size", { 10, 10 }, { 0, 0 }, { { 0, 0 }, bed } },
        { "negative size", { 10, 10 }, { -100, -5 }, { { 0, 0 }, bed } },
        { "larger than the bed", { 0, 0 }, { 9000, 9000 }, { { 0, 0 }, bed } },
        { "below the smallest area", { 0, 0 }, { 10, 20 }, { { 0, 0 }, smallest } },
    };
    for (const auto& c : cases) {
        const auto area = MPScanLayoutGeometry::areaInsideBed(c.start, c.size, smallest, bed);
        EXPECT_EQ(area.origin, c.expected.origin) << c.name;
        EXPECT_EQ(area.size, c.expected.size) << c.name;
    }
}

} // namespace scan_layout_geometry_test
