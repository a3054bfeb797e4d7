// The edge map: steps, directions, strengths and the border rules.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "libQuadrixKernel/common/EdgeMap.h"

namespace edge_map_test {

using namespace quadrix;

// Zero on the left or top half and `high` on the other. At 12 x 10 the jump lies between columns 5
// and 6, or between rows 4 and 5.
std::unique_ptr<GRAYImage> step(bool vertical, std::uint8_t high, int w = 12, int h = 10)
{
    auto g = std::make_unique<GRAYImage>(w, h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            g->at(r, c) = (vertical ? c >= w / 2 : r >= h / 2) ? high : 0;
    return g;
}

TEST(KernelEdges, UniformGivesNoEdges)
{
    GRAYImage g(8, 8);
    std::memset(g.data(), 77, 64);
    auto map = g.DetectEdges(0);
    for (auto v : map->pixels)
        EXPECT_EQ(v, 0);
}

TEST(KernelEdges, StepDirectionsAndStrengths)
{
    // A step of height h has a derivative of 4·h / 4 = h across it. At threshold 0 the full
    // strength starts at 15, so heights 1 and 15 test both ends of the scale. A vertical step has
    // no row gradient and gets direction 44.
    struct Case {
        bool vertical;
        std::uint8_t high;
        int direction, strength;
    } cases[] = {
        { true, 1, 44, 5 }, // m² = 1: the weakest edge
        { true, 15, 44, 255 }, // m² = 225
        { false, 1, 0, 5 },
        { false, 100, 0, 255 },
    };
    for (const auto& c : cases) {
        auto g = step(c.vertical, c.high);
        auto map = g->DetectEdges(0);
        int found = 0;
        // The inner part has 8 rows and 10 columns, which are the counts expected below.
        for (int r = 1; r < 9; ++r)
            for (int col = 1; col < 11; ++col)
                if (map->strength(r, col)) {
                    ++found;
                    EXPECT_EQ(map->direction(r, col), c.direction);
                    EXPECT_EQ(map->strength(r, col), c.strength);
                }
        // One pixel wide along the step.
        EXPECT_EQ(found, c.vertical ? 8 : 10);
    }
}

TEST(KernelEdges, GrayBordersStayEmptyRGBBordersMayNot)
{
    // An edge at the left border: 0, then 200, then 150 across.
    GRAYImage g(8, 6);
    RGBImage rgb(8, 6);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c) {
            // In colour, column 0 has a derivative of 200 and column 1 one of 150. The missing
            // left neighbour is replaced by column 1, so column 0 is the larger and stays.
            const std::uint8_t v = c == 0 ? 0 : (c == 1 ? 200 : 150);
            g.at(r, c) = v;
            std::memset(rgb.px(r, c), v, 3);
        }
    auto gm = g.DetectEdges(0);
    auto cm = rgb.DetectEdges(0);
    int grayColumn0 = 0, rgbColumn0 = 0;
    for (int r = 0; r < 6; ++r) {
        grayColumn0 += gm->strength(r, 0) != 0;
        rgbColumn0 += cm->strength(r, 0) != 0;
    }
    EXPECT_EQ(grayColumn0, 0);
    EXPECT_GT(rgbColumn0, 0);
}

TEST(KernelEdges, TinyImagesGiveNoMap)
{
    // Two columns leave no inner column, so there is nothing to compute and the result is null.
    GRAYImage g(2, 9);
    std::memset(g.data(), 0, 18);
    EXPECT_EQ(g.DetectEdges(0), nullptr);
}

TEST(KernelEdges, GradientMagnitudeAndGrayImage)
{
    auto g = step(true, 40);
    auto m = g->GradientMagnitude();
    // Sobel of a step of 40 divided by 4: 40 across the step.
    EXPECT_FLOAT_EQ(m[3 * 12 + 5], 40.0f);
    EXPECT_FLOAT_EQ(m[3 * 12 + 2], 0.0f);
    auto image = GrayImageFromFloats(m.get(), 12, 10);
    EXPECT_EQ(image->at(3, 5), 255);
    EXPECT_FLOAT_EQ(image->xres(), 72);
    EXPECT_EQ(GrayImageFromFloats(nullptr, 3, 3), nullptr);
}

TEST(KernelEdges, BlankImageHasNoQuadrilateral)
{
    GRAYImage g(300, 200);
    // 60000 is 300 x 200, the whole buffer.
    std::memset(g.data(), 128, 60000);
    DocQuadrilateral quads[3];
    EXPECT_EQ(DetectQuadrilateral(g, quads), 0);
    GRAYImage one(1, 1);
    one.data()[0] = 3;
    EXPECT_EQ(DetectQuadrilateral(one, quads), 0);
}

} // namespace edge_map_test
