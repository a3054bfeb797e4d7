// Line pairs, candidate quadrilaterals and the camera geometry.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "libQuadrixKernel/common/QuadGeometry.h"

namespace quad_geometry_test {

using namespace quadrix;

LineRecord line(float r1, float c1, float r2, float c2)
{
    LineRecord l;
    l.p1 = { r1, c1 };
    l.p2 = { r2, c2 };
    l.length = std::hypot(r2 - r1, c2 - c1);
    return l;
}

TEST(KernelQuadGeometry, ParallelLinesPairByDistance)
{
    LinePair pair;
    ASSERT_TRUE(PairTest(line(10, 0, 10, 100), line(50, 0, 50, 100), 0.7660444f, pair));
    EXPECT_FLOAT_EQ(pair.separation, 40);
    EXPECT_EQ(std::fabs(pair.vpColumn), FLT_MAX);
    EXPECT_FLOAT_EQ(pair.vpElevation, 1.5707964f);
    EXPECT_FALSE(PairTest(line(10, 0, 10, 100), line(30, 0, 30, 100), 0.7660444f, pair));
    // More than 40 degrees apart: never a pair.
    EXPECT_FALSE(PairTest(line(10, 0, 10, 100), line(50, 0, 150, 90), 0.7660444f, pair));
}

DocQuadrilateral quad(const float corners[4][2])
{
    DocQuadrilateral q;
    for (int k = 0; k < 4; ++k) {
        q.corners[k].row = corners[k][0];
        q.corners[k].column = corners[k][1];
    }
    return q;
}

TEST(KernelQuadGeometry, CentredRectangleIsDegenerateWithItsOwnAspect)
{
    const float c[4][2] = { { 50, 100 }, { 50, 300 }, { 150, 300 }, { 150, 100 } };
    DocQuadrilateral q = quad(c);
    FinalGeometry(q, 400, 200);
    EXPECT_FLOAT_EQ(q.focalLength, 0.96f * 400);
    EXPECT_NEAR(q.aspectRatio, 2.0, 1e-5);
    FocalEstimate(q, 400, 200);
    EXPECT_EQ(q.focalLength, FLT_MAX);
}

TEST(KernelQuadGeometry, PerspectiveAspectFromAKnownCamera)
{
    // A 200 × 100 rectangle at depth 1000, turned 30° about one axis and 20°
    // about the other, seen by a camera of focal length 800 centred on a
    // 640 × 480 image.
    const double f = 800, a = 30 * M_PI / 180, b = 20 * M_PI / 180;
    const double corners[4][2] = { { -100, -50 }, { 100, -50 }, { 100, 50 }, { -100, 50 } }; // (x, y) on the page
    float image[4][2];
    for (int k = 0; k < 4; ++k) {
        const double x0 = corners[k][0], y0 = corners[k][1];
        // About the x axis, then about the y axis.
        const double y1 = y0 * std::cos(a), z1 = y0 * std::sin(a);
        const double X = x0 * std::cos(b) + z1 * std::sin(b), Z = 1000 - x0 * std::sin(b) + z1 * std::cos(b);
        image[k][0] = static_cast<float>(240 + f * y1 / Z); // row
        image[k][1] = static_cast<float>(320 + f * X / Z); // column
    }
    DocQuadrilateral q = quad(image);
    FinalGeometry(q, 640, 480);
    EXPECT_NEAR(q.focalLength, 800, 8);
    EXPECT_NEAR(q.aspectRatio, 2.0, 0.02);
    // One pair of sides parallel in the image: the focal length cannot be
    // told and falls back to 0.96 of the longer image side.
    const float flat[4][2] = { { 100, 200 }, { 100, 440 }, { 300, 480 }, { 300, 160 } };
    DocQuadrilateral r = quad(flat);
    FinalGeometry(r, 640, 480);
    EXPECT_FLOAT_EQ(r.focalLength, 0.96f * 640);
}

TEST(KernelQuadGeometry, CandidateComesOutClockwiseFromTheOrigin)
{
    // A rectangle's four sides as lines ending at its corners, the pairs
    // given counter-clockwise.
    LineRecord lines[4] = {
        line(20, 20, 20, 200), // top
        line(120, 20, 120, 200), // bottom
        line(20, 20, 120, 20), // left
        line(20, 200, 120, 200), // right
    };
    LinePair a, b;
    ASSERT_TRUE(PairTest(lines[0], lines[1], 0.7660444f, a));
    a.firstLine = 0;
    a.secondLine = 1;
    ASSERT_TRUE(PairTest(lines[2], lines[3], 0.7660444f, b));
    b.firstLine = 2;
    b.secondLine = 3;
    DocQuadrilateral q;
    ASSERT_TRUE(BuildCandidate(lines, 4, b, a, q));
    EXPECT_FLOAT_EQ(q.corners[0].row, 20);
    EXPECT_FLOAT_EQ(q.corners[0].column, 20);
    EXPECT_FLOAT_EQ(q.corners[1].row, 20);
    EXPECT_FLOAT_EQ(q.corners[1].column, 200);
    EXPECT_FLOAT_EQ(q.corners[2].row, 120);
    EXPECT_FLOAT_EQ(q.corners[3].column, 20);
    EXPECT_FLOAT_EQ(q.area, 100 * 180);
    EXPECT_FLOAT_EQ(q.perimeter, 2 * (100 + 180));
    for (float v : q.sideCoverage)
        EXPECT_FLOAT_EQ(v, 1);
}

TEST(KernelQuadGeometry, TwoEvidencedSidesBuildNothing)
{
    // Left and right lines far too short to cover their sides.
    LineRecord lines[4] = {
        line(20, 10, 20, 210),
        line(120, 10, 120, 210),
        line(60, 20, 62, 20),
        line(60, 200, 62, 200),
    };
    LinePair a, b;
    a.firstLine = 0;
    a.secondLine = 1;
    b.firstLine = 2;
    b.secondLine = 3;
    DocQuadrilateral q;
    EXPECT_FALSE(BuildCandidate(lines, 4, a, b, q));
}

TEST(KernelQuadGeometry, InteriorParallelLineSupportsClippedToTheBand)
{
    LineRecord lines[5] = {
        line(20, 10, 20, 210),
        line(120, 10, 120, 210),
        line(10, 20, 130, 20),
        line(10, 200, 130, 200),
        line(70, 0, 70, 300), // parallel to top and bottom, longer than the page
    };
    LinePair a, b;
    ASSERT_TRUE(PairTest(lines[0], lines[1], 0.7660444f, a));
    a.firstLine = 0;
    a.secondLine = 1;
    ASSERT_TRUE(PairTest(lines[2], lines[3], 0.7660444f, b));
    b.firstLine = 2;
    b.secondLine = 3;
    DocQuadrilateral q;
    ASSERT_TRUE(BuildCandidate(lines, 5, a, b, q));
    ComputeSupport(lines, 5, a, b, q);
    EXPECT_NEAR(q.support, 180, 1e-3);
}

} // namespace quad_geometry_test
