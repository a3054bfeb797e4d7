/*
 * These tests drive the boundary geometry through its public calls, mostly on one upright
 * rectangle whose coordinates make the expected results easy to work out by hand. Tables cover the
 * limits of pressing, dragging, shape tests and drawing lists, and a repeatable pseudo-random walk
 * checks that the invariants survive long runs of steps. Convexity is judged by a separate cross
 * product helper, so that an error in the class's line tests cannot confirm itself. Table cases
 * that drag or grab build a fresh object each time, so no case depends on the one before.
 */
#include "capture/MPDocumentCaptureAdjustDraw.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace adjust_draw_test {

// A 1000 x 1400 pixel photo shown at half size (500 x 700 view points):
// the allowed area runs from 8 to 992 across and 8 to 1392 down.
QXQuadrilateral pageQuad()
{
    // The sides are 800 and 1200 pixels long, far above the 90 and 100 pixel minimums, and the
    // corners lie well inside the allowed area, so a refusal comes from the drag under test and
    // not from the starting shape.
    QXQuadrilateral q;
    q.topLeft = { 100, 100 };
    q.topRight = { 900, 100 };
    q.bottomRight = { 900, 1300 };
    q.bottomLeft = { 100, 1300 };
    q.m_bvalid = true;
    return q;
}

QXQuadrilateral quadOf(QXPoint tl, QXPoint tr, QXPoint br, QXPoint bl)
{
    QXQuadrilateral q;
    q.topLeft = tl;
    q.topRight = tr;
    q.bottomRight = br;
    q.bottomLeft = bl;
    return q;
}

// Half a view point per image pixel turns the 4 point edge margin into 8 pixels, a difference that
// would show if a limit were left in the wrong unit.
MPDocumentCaptureAdjustDraw makePage() { return MPDocumentCaptureAdjustDraw(pageQuad(), 500, 700, 0.5f); }

// Convex and not crossed, by the signs of the cross products at the four
// corners (independent of the class's own line tests).
bool strictlyConvex(const QXQuadrilateral& q)
{
    const QXPoint p[4] = { q.topLeft, q.topRight, q.bottomRight, q.bottomLeft };
    int positive = 0, negative = 0;
    for (int i = 0; i < 4; ++i) {
        const QXPoint& a = p[i];
        const QXPoint& b = p[(i + 1) % 4];
        const QXPoint& c = p[(i + 2) % 4];
        // Computed in double so that products of pixel differences lose little. For corners in the
        // usual order on a y-down image the results are positive: the page's first one is 800 *
        // 1200. A straight corner gives 0, is counted as negative and so spoils a positive four. A
        // bow tie gives two of each.
        const double cross = double(b.x - a.x) * (c.y - b.y) - double(b.y - a.y) * (c.x - b.x);
        (cross > 0 ? positive : negative) += 1;
    }
    return positive == 4 || negative == 4;
}

// Exact equality is meant here: the expected value is formed by the same float expression as in
// the class, so even rounding must agree. A midpoint left stale by a move, or changed by a refused
// one, shows up at once.
void expectMidpointsAreMeans(const MPDocumentCaptureAdjustDraw& draw)
{
    const auto& pts = draw.points();
    for (int mid = 1; mid < 8; mid += 2) {
        const auto& a = pts[static_cast<std::size_t>(mid - 1)];
        const auto& b = pts[static_cast<std::size_t>((mid + 1) % 8)];
        EXPECT_EQ(pts[static_cast<std::size_t>(mid)].x, (a.x + b.x) / 2) << "midpoint " << mid;
        EXPECT_EQ(pts[static_cast<std::size_t>(mid)].y, (a.y + b.y) / 2) << "midpoint " << mid;
    }
}

void expectPoint(const MPDocumentCaptureAdjustDraw& draw, int index, float x, float y)
{
    // A small tolerance is needed because side moves multiply by a ratio such as 1100 / 1200,
    // which a float cannot hold exactly.
    EXPECT_NEAR(draw.points()[static_cast<std::size_t>(index)].x, x, 1e-3) << "point " << index;
    EXPECT_NEAR(draw.points()[static_cast<std::size_t>(index)].y, y, 1e-3) << "point " << index;
}

TEST(MPDocumentCaptureAdjustDraw, ConstructionLaysOutCornersMidpointsAndLimits)
{
    const auto draw = makePage();
    const float expected[8][2] = { { 100, 100 }, { 500, 100 }, { 900, 100 }, { 900, 700 }, { 900, 1300 },
        { 500, 1300 }, { 100, 1300 }, { 100, 700 } };
    for (int i = 0; i < 8; ++i) {
        expectPoint(draw, i, expected[i][0], expected[i][1]);
        // Odd indices are midpoints, so the remainder is the expected pointType.
        EXPECT_EQ(draw.points()[static_cast<std::size_t>(i)].pointType, i % 2);
        EXPECT_EQ(draw.points()[static_cast<std::size_t>(i)].state, 0);
    }
    // (trunc(500 - 8) + 4) / 0.5 and (trunc(700 - 8) + 4) / 0.5; 4 / 0.5.
    EXPECT_FLOAT_EQ(draw.maxWidth(), 992);
    EXPECT_FLOAT_EQ(draw.maxHeight(), 1392);
    EXPECT_FLOAT_EQ(draw.scaledMargin(), 8);
    EXPECT_EQ(draw.currentAction(), 0);
    // The fraction of the view size is dropped before the margin is added back.
    MPDocumentCaptureAdjustDraw odd(pageQuad(), 500.9f, 700.6f, 1.0f);
    // 500.9 - 8 = 492.9 is cut to 492 and becomes 496; without the cut it would be 496.9. The
    // height goes the same way, from 692.6 to 692 to 696.
    EXPECT_FLOAT_EQ(odd.maxWidth(), 496);
    EXPECT_FLOAT_EQ(odd.maxHeight(), 696);
}

TEST(MPDocumentCaptureAdjustDraw, NearestPointTable)
{
    struct Case {
        float x, y;
        int expected;
    };
    // Distances are compared in whole pixels with the lower index winning a tie, and each row aims
    // at one such rule. For the last press even the closest points are more than 149000 away,
    // beyond the start distance of 100000, so the initial answer 0 stands.
    const Case cases[] = {
        { -5000, -5000, 0 }, // far away still grabs the nearest point
        { 5000, 700, 3 },
        { 499, 1600, 5 },
        { 300, 100, 0 }, // as far from corner 0 as from midpoint 1: the lower index
        { 700, 100, 1 }, // between midpoint 1 and corner 2: the lower index again
        { 100.9f, 699.9f, 7 },
        { 150000, 0, 0 }, // every point beyond the start distance: 0
    };
    const auto draw = makePage();
    for (const auto& c : cases)
        EXPECT_EQ(draw.calculateNearestAdjustPoint(c.x, c.y, false), c.expected) << c.x << "," << c.y;
}

TEST(MPDocumentCaptureAdjustDraw, ActivationMarksPointsAndExceptActiveSkipsTheGrabbedOne)
{
    auto draw = makePage();
    EXPECT_EQ(draw.activateNearestAdjustPoints(300, 100), 0);
    EXPECT_EQ(draw.currentAction(), 1);
    EXPECT_EQ(draw.points()[0].state, 1);
    // The press is 200 pixels from both corner 0 and midpoint 1. With the grabbed corner skipped,
    // the tie is gone and midpoint 1 remains.
    EXPECT_EQ(draw.calculateNearestAdjustPoint(300, 100, true), 1);
    draw.deactiveAdjustPoints();
    EXPECT_EQ(draw.currentActivePoint(), -1);
    EXPECT_EQ(draw.currentAction(), 0);

    EXPECT_EQ(draw.activateNearestAdjustPoints(90, 710), 7);
    EXPECT_EQ(draw.currentAction(), 2);
    // A grabbed side marks its midpoint and both end corners. For side 7 the upper neighbour is
    // index 8, which must wrap to corner 0.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(draw.points()[static_cast<std::size_t>(i)].state, (i == 6 || i == 7 || i == 0) ? 1 : 0) << i;
    draw.deactiveAdjustPoints();
    for (const auto& p : draw.points())
        EXPECT_EQ(p.state, 0);
}

TEST(MPDocumentCaptureAdjustDraw, CornerDragsTable)
{
    struct Case {
        const char* what;
        float pressX, pressY, dx, dy;
        int corner;
        float expectedX, expectedY;
    };
    // The 95 and 85 pixel rows bracket the 90 pixel limit to a side. At (815, 150) the
    // neighbouring corner (900, 100) is still about 98.6 away, so the refusal there comes from the
    // side test alone. At (850, 100) the corner is only 50 away, and the corner distance refuses
    // the step.
    const Case cases[] = {
        { "inside", 100, 100, 50, 30, 0, 150, 130 },
        { "beyond the top-left edges stops at the margin", 100, 100, -500, -500, 0, 8, 8 },
        { "beyond the right edge", 900, 100, 500, 0, 2, 992, 100 },
        { "beyond the bottom edge", 900, 1300, 0, 900, 4, 900, 1392 },
        { "95 pixels from the right side", 100, 100, 705, 50, 0, 805, 150 },
        { "85 pixels from the right side: refused", 100, 100, 715, 50, 0, 100, 100 },
        { "closer than 90 to the neighbouring corner: refused", 100, 100, 750, 0, 0, 100, 100 },
        { "across the diagonal (concave): refused", 100, 100, 600, 900, 0, 100, 100 },
        { "past the far corner (crossed): refused", 100, 100, 900, 1300, 0, 100, 100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto draw = makePage();
        ASSERT_EQ(draw.activateNearestAdjustPoints(c.pressX, c.pressY), c.corner);
        draw.moveQuad(c.dx, c.dy);
        expectPoint(draw, c.corner, c.expectedX, c.expectedY);
        // Run after refusals too, where it shows that the midpoints still match the corner that
        // was put back.
        expectMidpointsAreMeans(draw);
        EXPECT_EQ(draw.currentAction(), 1); // the grab stays after a refusal
        QXQuadrilateral q = pageQuad();
        draw.getCurrentQuad(q);
        EXPECT_TRUE(strictlyConvex(q));
    }
}

TEST(MPDocumentCaptureAdjustDraw, RefusedStepIsLostAndTheNextStepStartsFromTheKeptShape)
{
    auto draw = makePage();
    draw.activateNearestAdjustPoints(100, 100);
    draw.moveQuad(750, 0); // refused
    // Starting from the kept corner at x 100, this step gives 120. Had the refused 750 been
    // remembered, the corner would be asked to go to 870, which is too close to corner 2.
    draw.moveQuad(20, 0);
    expectPoint(draw, 0, 120, 100);
}

TEST(MPDocumentCaptureAdjustDraw, SideDragsTable)
{
    struct Case {
        const char* what;
        float dx, dy;
        float topY; // where the top side ends up (the corners keep x 100 and 900)
    };
    // The opposite midpoint is (500, 1300). A drag of 1101 puts the foot at y 1201, which leaves a
    // span of 99, under the minimum of 100. A drag of -300 asks for y -200, and the clamp stops it
    // at 8. Sideways movement leaves the foot where it is, so the ratio stays 1.
    const Case cases[] = {
        { "along its own direction: nothing", 50, 0, 100 },
        { "down by 100", 0, 100, 200 },
        { "only the part towards the opposite side counts", 30, 100, 200 },
        { "up beyond the edge stops at the margin", 0, -300, 8 },
        { "within 100 of the opposite midpoint: nothing", 0, 1101, 100 },
        { "onto the opposite side: nothing", 0, 1200, 100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto draw = makePage();
        ASSERT_EQ(draw.activateNearestAdjustPoints(500, 90), 1);
        draw.moveQuad(c.dx, c.dy);
        expectPoint(draw, 0, 100, c.topY);
        expectPoint(draw, 2, 900, c.topY);
        expectPoint(draw, 1, 500, c.topY);
        expectPoint(draw, 7, 100, (c.topY + 1300) / 2);
        // The neighbouring midpoints follow at half the side's movement, since one of their two
        // corners stays at y 1300.
        expectPoint(draw, 3, 900, (c.topY + 1300) / 2);
        expectPoint(draw, 4, 900, 1300);
        expectPoint(draw, 6, 100, 1300);
        expectMidpointsAreMeans(draw);
    }
}

TEST(MPDocumentCaptureAdjustDraw, SideOfATrapezoidMovesParallelToItself)
{
    // Left side slanted: the top side moving down shrinks the left and right
    // sides about their bottom corners by the same ratio.
    auto draw = MPDocumentCaptureAdjustDraw(quadOf({ 300, 100 }, { 900, 100 }, { 900, 1300 }, { 100, 1300 }), 500, 700, 0.5f);
    ASSERT_EQ(draw.activateNearestAdjustPoints(600, 100), 1);
    // The top midpoint (600, 100) and the bottom one (500, 1300): moving the
    // top midpoint to the foot at the half way point halves both sides.
    draw.moveQuad(-50, 600);
    // With a ratio of 0.5 about the bottom left corner (100, 1300), x becomes 100 + 0.5 * 200 =
    // 200 and y becomes 1300 - 0.5 * 1200 = 700. The slanted side therefore shortens along its own
    // direction.
    expectPoint(draw, 0, 200, 700);
    expectPoint(draw, 2, 900, 700);
    expectMidpointsAreMeans(draw);
}

TEST(MPDocumentCaptureAdjustDraw, AcceptedStepsKeepTheShapeConvexInsideAndMidpointsExact)
{
    auto draw = makePage();
    // A fixed sequence of presses and drags (a small linear congruential walk).
    unsigned seed = 12345;
    auto next = [&seed](int range) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same wherever unsigned
        // has 32 bits. The upper bits are used because the low bits of such a generator repeat
        // after short periods.
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(range));
    };
    for (int press = 0; press < 60; ++press) {
        const auto& target = draw.points()[static_cast<std::size_t>(next(8))];
        draw.activateNearestAdjustPoints(target.x, target.y);
        for (int step = 0; step < 20; ++step) {
            // Steps run from -80 to 80 on each axis. C++ does not fix which argument is evaluated
            // first, so the two values may swap between compilers; the checks below must hold for
            // either order.
            draw.moveQuad(static_cast<float>(next(161) - 80), static_cast<float>(next(161) - 80));
            QXQuadrilateral q;
            draw.getCurrentQuad(q);
            // Asserted after each of the 1200 steps, whether the step was accepted or refused, so
            // a shape that is invalid only for a moment is caught too.
            ASSERT_TRUE(strictlyConvex(q)) << "press " << press << " step " << step;
            for (const auto& p : draw.points()) {
                ASSERT_GE(p.x, draw.scaledMargin());
                ASSERT_GE(p.y, draw.scaledMargin());
                ASSERT_LE(p.x, draw.maxWidth());
                ASSERT_LE(p.y, draw.maxHeight());
            }
            expectMidpointsAreMeans(draw);
        }
        draw.deactiveAdjustPoints();
    }
}

TEST(MPDocumentCaptureAdjustDraw, NothingGrabbedMovesNothing)
{
    auto draw = makePage();
    const auto before = draw.points();
    draw.moveQuad(40, 40);
    draw.activateNearestAdjustPoints(100, 100);
    draw.deactiveAdjustPoints();
    draw.moveQuad(40, 40);
    // These calls bypass moveQuad's switch and reach the methods' own -1 check. Without that check
    // the index would wrap to 7 and the left midpoint would move.
    draw.moveCorner(40, 40); // -1 after deactivation
    draw.moveSide(40, 40);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(draw.points()[static_cast<std::size_t>(i)].x, before[static_cast<std::size_t>(i)].x);
        EXPECT_EQ(draw.points()[static_cast<std::size_t>(i)].y, before[static_cast<std::size_t>(i)].y);
    }
}

TEST(MPDocumentCaptureAdjustDraw, CurrentQuadKeepsTheValidFlag)
{
    auto draw = makePage();
    draw.activateNearestAdjustPoints(100, 100);
    draw.moveQuad(10, 20);
    QXQuadrilateral q;
    // The flag is tried with both values, because with one alone a getCurrentQuad that wrote that
    // same value would go unnoticed.
    q.m_bvalid = false;
    draw.getCurrentQuad(q);
    EXPECT_FALSE(q.m_bvalid);
    EXPECT_FLOAT_EQ(q.topLeft.x, 110);
    EXPECT_FLOAT_EQ(q.topLeft.y, 120);
    EXPECT_FLOAT_EQ(q.bottomRight.x, 900);
    q.m_bvalid = true;
    draw.getCurrentQuad(q);
    EXPECT_TRUE(q.m_bvalid);
}

TEST(MPDocumentCaptureAdjustDraw, ShapeTestsTable)
{
    struct Case {
        const char* what;
        QXQuadrilateral quad;
        bool convex, crossed, tooCloseCorners, tooCloseSides;
    };
    // The constructor accepts corners without testing the shape, which lets invalid quadrilaterals
    // be examined here. In the last row the top corners' feet fall above the ends of the slanted
    // sides, so only their 95 pixel distance from each other counts, and it passes.
    const Case cases[] = {
        { "rectangle", pageQuad(), true, false, false, false },
        { "concave", quadOf({ 700, 1000 }, { 900, 100 }, { 900, 1300 }, { 100, 1300 }), false, false, false, false },
        { "bow tie", quadOf({ 100, 100 }, { 900, 100 }, { 100, 1300 }, { 900, 1300 }), false, true, false, false },
        // A rectangle's corners have their feet on the far sides' ends: only
        // the corner distance refuses it.
        { "narrow", quadOf({ 100, 100 }, { 180, 100 }, { 180, 1300 }, { 100, 1300 }), true, false, true, false },
        { "flat", quadOf({ 100, 100 }, { 900, 100 }, { 900, 185 }, { 100, 185 }), true, false, true, false },
        { "corner 85 from a far side", quadOf({ 815, 150 }, { 900, 100 }, { 900, 1300 }, { 100, 1300 }), true, false,
            false, true },
        { "trapezoid, top 95 wide", quadOf({ 450, 100 }, { 545, 100 }, { 900, 1300 }, { 100, 1300 }), true, false,
            false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MPDocumentCaptureAdjustDraw draw(c.quad, 500, 700, 0.5f);
        EXPECT_EQ(draw.isQuadConvex(), c.convex);
        EXPECT_EQ(draw.areSidesCrossed(), c.crossed);
        EXPECT_EQ(draw.arePointsTooCloseToEachOther(), c.tooCloseCorners);
        EXPECT_EQ(draw.arePointsTooCloseToSides(), c.tooCloseSides);
        EXPECT_EQ(draw.isQuadConvex(), strictlyConvex(c.quad));
    }
}

TEST(MPDocumentCaptureAdjustDraw, LineGeometry)
{
    EXPECT_FLOAT_EQ(MPDocumentCaptureAdjustDraw::yProjectionOfPointWithX(5, 0, 0, 10, 10), 5);
    EXPECT_FLOAT_EQ(MPDocumentCaptureAdjustDraw::yProjectionOfPointWithX(4, 0, 10, 8, 6), 8);
    struct Case {
        float x1, y1, x2, y2, px, py, rx, ry;
    };
    // The two slanted rows take the two different branches for y. For (0,0)-(1,2) and the point
    // (5,0), rx = 5 / 5 = 1, and y comes from the point as 0 - 0.5 * (1 - 5) = 2.
    const Case feet[] = {
        { 0, 0, 10, 0, 3, 5, 3, 0 }, // horizontal
        { 0, 0, 0, 10, 5, 3, 0, 3 }, // vertical
        { 0, 0, 10, 10, 10, 0, 5, 5 }, // diagonal
        { 0, 0, 2, 1, 0, 5, 2, 1 }, // flatter than steep: y from the slope
        { 0, 0, 1, 2, 5, 0, 1, 2 }, // steeper than flat: y from the point
        { 3, 4, 3, 4, 9, 9, 3, 4 }, // two equal points: that point
    };
    for (const auto& f : feet) {
        // No expected foot has a coordinate of -1, so an output that is never written fails the
        // comparison.
        float rx = -1, ry = -1;
        MPDocumentCaptureAdjustDraw::calculatePerpIntersectLinePoint(f.x1, f.y1, f.x2, f.y2, f.px, f.py, rx, ry);
        EXPECT_NEAR(rx, f.rx, 1e-5) << f.x1 << "," << f.y1 << " " << f.x2 << "," << f.y2;
        EXPECT_NEAR(ry, f.ry, 1e-5) << f.x1 << "," << f.y1 << " " << f.x2 << "," << f.y2;
    }
}

// Turns a list back into point indices by exact coordinates, which works because the lists hold
// copies and the page's eight points all differ. An entry that matches no point becomes -1, and a
// count of 0 or less gives an empty result.
std::vector<int> indicesOf(const MPDocumentCaptureAdjustDraw& draw, const MPDocumentCaptureAdjustPoints& list, int count)
{
    std::vector<int> out;
    for (int i = 0; i < count; ++i) {
        int found = -1;
        for (int k = 0; k < 8; ++k) {
            const auto& p = draw.points()[static_cast<std::size_t>(k)];
            if (p.x == list[static_cast<std::size_t>(i)].x && p.y == list[static_cast<std::size_t>(i)].y)
                found = k;
        }
        out.push_back(found);
    }
    return out;
}

TEST(MPDocumentCaptureAdjustDraw, DrawingListsTable)
{
    struct Case {
        const char* what;
        float pressX, pressY; // < 0: nothing pressed
        std::vector<int> active, inactiveLines, inactivePoints;
    };
    // Active and inactive lines of a row together cover the four sides once: two and two for a
    // corner, three and one for a side. The rows marked as wrapping use indices below 0 or above 7
    // in the class.
    const Case cases[] = {
        { "nothing grabbed", -1, -1, {}, { 0, 2, 2, 4, 4, 6, 6, 0 }, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { "corner 2", 900, 100, { 0, 2, 2, 4 }, { 4, 6, 6, 0 }, { 4, 5, 6, 7, 0 } },
        { "corner 0 wraps", 100, 100, { 6, 0, 0, 2 }, { 2, 4, 4, 6 }, { 2, 3, 4, 5, 6 } },
        { "side 7 wraps", 100, 700, { 4, 6, 6, 0, 0, 2 }, { 2, 4 }, { 2, 3, 4 } },
        { "side 3", 900, 700, { 0, 2, 2, 4, 4, 6 }, { 6, 0 }, { 6, 7, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto draw = makePage();
        if (c.pressX >= 0)
            draw.activateNearestAdjustPoints(c.pressX, c.pressY);
        MPDocumentCaptureAdjustPoints list {};
        int count = -1;
        draw.getActiveLinePoints(list, count);
        EXPECT_EQ(indicesOf(draw, list, count), c.active);
        // Reset before the next call, so that a count left by the previous one cannot pass for a
        // new result. A count that stays -1 reads as an empty list, which the following comparison
        // does not expect.
        count = -1;
        draw.getNonActiveLinePoints(list, count);
        EXPECT_EQ(indicesOf(draw, list, count), c.inactiveLines);
        count = -1;
        draw.getNonActiveAdjustPoints(list, count);
        EXPECT_EQ(indicesOf(draw, list, count), c.inactivePoints);
    }
}

} // namespace adjust_draw_test
