// Rectification: the warp's fixed-point walk against OpenCV's
// warpPerspective, the output size rules and bad quadrilaterals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "libQuadrixKernel/common/EdgeMap.h"
#include "libQuadrixKernel/common/QuadGeometry.h"
#include "libQuadrixKernel/common/Rectification.h"

namespace rectification_test {

using namespace quadrix;

// The sine channels stay within 28 to 228 and 8 to 248, so the casts do not wrap. The middle
// channel is a ramp that drops from about 255 to 0, which makes small errors in position visible.
std::unique_ptr<RGBImage> texture(int w, int h)
{
    auto image = std::make_unique<RGBImage>(w, h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            std::uint8_t* p = image->px(r, c);
            p[0] = static_cast<std::uint8_t>(128 + 100 * std::sin(r * 0.05) * std::cos(c * 0.03));
            p[1] = static_cast<std::uint8_t>((r + 2 * c) % 256);
            p[2] = static_cast<std::uint8_t>(128 + 120 * std::sin((r + c) * 0.02));
        }
    return image;
}

// The source corners span 319 columns and 159 rows, exactly the distance between the corner pixels
// of a 320 x 160 output. The mapping is therefore a pure shift by (10, 20) with zero blend
// weights, and pixels must come through unchanged.
TEST(KernelRectification, AffineWarpCopiesPixels)
{
    // One row and one column more than the corners at 169 and 339 need: the blend reads a
    // neighbour below and to the right, and without them the last pixels would be light gray.
    auto source = texture(341, 171);
    DocQuadrilateral q;
    const float corners[4][2] = { { 10, 20 }, { 10, 339 }, { 169, 339 }, { 169, 20 } };
    for (int k = 0; k < 4; ++k) {
        q.corners[k].row = corners[k][0];
        q.corners[k].column = corners[k][1];
    }
    // 320 * 160. With the ratio of 2, outputSize finds sides that are already multiples of 16 and
    // keeps them.
    q.area = 51200;
    q.aspectRatio = 2.0f;
    ImagePtr out = WarpQuadrilateral(*source, q);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->width(), 320);
    ASSERT_EQ(out->height(), 160);
    // The name is compared letter for letter, so changing the string in WarpQuadrilateral fails
    // here.
    EXPECT_STREQ(out->name(), "RGB Rectifed");
    EXPECT_FLOAT_EQ(out->xres(), 300);
    const auto& o = static_cast<const RGBImage&>(*out);
    // A step of 11 shares no factor with 16, so the sampled columns reach every offset inside the
    // 16-column blocks of the walk.
    for (int r = 0; r < 160; r += 7)
        for (int c = 0; c < 320; c += 11)
            ASSERT_EQ(std::memcmp(o.px(r, c), source->px(10 + r, 20 + c), 3), 0) << r << "," << c;
}

// Checks the geometry against an independent implementation. The corners lie well inside the 800 x
// 600 source, so the border colour plays no part and the differences come from position and weight
// rounding.
TEST(KernelRectification, PerspectiveWarpMatchesOpenCV)
{
    auto source = texture(800, 600);
    const float corners[4][2] = { { 60, 150 }, { 90, 640 }, { 540, 700 }, { 500, 90 } }; // (row, column)
    DocQuadrilateral q;
    for (int k = 0; k < 4; ++k) {
        q.corners[k].row = corners[k][0];
        q.corners[k].column = corners[k][1];
    }
    q.area = 220000;
    q.aspectRatio = 1.25f;
    ImagePtr out = WarpQuadrilateral(*source, q);
    ASSERT_NE(out, nullptr);
    // Area 220000 at ratio 1.25 gives a = 524 and b = 419. The height has the smaller remainder,
    // so H = 416 and W = 520 rounded to 528, together 219648 pixels.
    const int W = out->width(), H = out->height();
    EXPECT_EQ(W % 16, 0);
    EXPECT_EQ(H % 16, 0);
    EXPECT_LE(static_cast<float>(W * H), q.area);

    // The same mapping in OpenCV: output corners onto the (rounded) source
    // corners, sampled bilinearly.
    cv::Mat src(600, 800, CV_8UC3, source->data());
    // OpenCV points are (column, row), the reverse of the corner arrays here, hence the swapped
    // indices when from is filled.
    const cv::Point2f to[4] = { { 0, 0 }, { float(W - 1), 0 }, { float(W - 1), float(H - 1) }, { 0, float(H - 1) } };
    cv::Point2f from[4];
    for (int k = 0; k < 4; ++k)
        from[k] = { float(int(corners[k][1] + 0.5f)), float(int(corners[k][0] + 0.5f)) };
    const cv::Mat M = cv::getPerspectiveTransform(to, from);
    cv::Mat reference;
    // M already leads from output to source; without WARP_INVERSE_MAP OpenCV would invert it
    // first.
    cv::warpPerspective(src, reference, M, cv::Size(W, H), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(240, 240, 240));
    const auto& o = static_cast<const RGBImage&>(*out);
    double total = 0;
    int worst = 0;
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c)
            for (int k = 0; k < 3; ++k) {
                const int d = std::abs(int(o.px(r, c)[k]) - int(reference.at<cv::Vec3b>(r, c)[k]));
                total += d;
                worst = std::max(worst, d);
            }
    // Fixed-point steps every 16 pixels and 7-bit weights: close, not equal.
    EXPECT_LT(total / (W * H * 3.0), 1.5);
    // A single sample may be far off where the middle channel's ramp falls back: a shift of a
    // tenth of a pixel across a drop of 254 changes the value by about 25.
    EXPECT_LT(worst, 60);
}

// The warp's rules rendered plainly: Heckbert's square-to-quadrilateral
// matrices in double, the scaled float matrix, the projective division at
// every 16th column, 64-bit fixed-point steps between (cut to 32 bits),
// and the four-weight blend per channel with light gray outside.
std::vector<std::uint8_t> warpByTheRules(const Image& source, const float corners[4][2], int W, int H)
{
    // Has no guard for a zero det, so the cases passed in must be proper convex quadrilaterals.
    auto squareToQuad = [](const double p[4][2], double m[3][3]) {
        const double x0 = p[0][0], y0 = p[0][1], x1 = p[1][0], y1 = p[1][1], x2 = p[2][0], y2 = p[2][1], x3 = p[3][0], y3 = p[3][1];
        const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
        if (std::fabs(sx) < 1e-10 && std::fabs(sy) < 1e-10) {
            const double r[3][3] = { { x1 - x0, x2 - x1, x0 }, { y1 - y0, y2 - y1, y0 }, { 0, 0, 1 } };
            std::memcpy(m, r, sizeof r);
            return;
        }
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2, det = dx1 * dy2 - dx2 * dy1;
        const double g = (sx * dy2 - sy * dx2) / det, h = (sy * dx1 - sx * dy1) / det;
        const double r[3][3] = { { x1 - x0 + g * x1, x3 - x0 + h * x3, x0 }, { y1 - y0 + g * y1, y3 - y0 + h * y3, y0 }, { g, h, 1 } };
        std::memcpy(m, r, sizeof r);
    };
    double src[4][2], dst[4][2] = { { 0, 0 }, { 0, double(W - 1) }, { double(H - 1), double(W - 1) }, { double(H - 1), 0 } };
    // The same rounding as the constructor, including its cut towards zero: a corner at -45 is
    // used as -44.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 2; ++i)
            src[k][i] = static_cast<int>(corners[k][i] + 0.5f);
    double S[3][3], D[3][3], A[3][3], M[3][3];
    squareToQuad(src, S);
    squareToQuad(dst, D);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The cofactor of D at (j, i).
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            // The cyclic indices carry the cofactor's sign, so no alternating factor is needed.
            // For i = 0, j = 1 this is D[2][1] * D[0][2] - D[2][2] * D[0][1], the same as in
            // adjugate.
            A[i][j] = D[r0][c0] * D[r1][c1] - D[r0][c1] * D[r1][c0];
        }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            M[i][j] = 0;
            for (int k = 0; k < 3; ++k)
                M[i][j] += S[i][k] * A[k][j];
        }
    float m[3][3];
    // The value is cut to float before the last row is scaled, as in the constructor. The
    // comparison is bit for bit, so precision has to be lost at the same points.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = static_cast<float>(M[i][j] / M[2][2] * 8) * (i == 2 ? 0.00048828125f : 1.0f);
    const int spp = source.samplesPerPixel(), sh = source.height(), sw = source.width();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(W) * H * spp);
    for (int r = 0; r < H; ++r) {
        const float fr = static_cast<float>(r);
        const float Nx = m[0][0] * fr + m[0][2], Ny = m[1][0] * fr + m[1][2], Dr = m[2][0] * fr + m[2][2];
        // Plain casts without the range check of toFixed: new cases must keep the positions within
        // an int and the denominators away from zero.
        long long X = static_cast<int>(Nx / Dr), Y = static_cast<int>(Ny / Dr);
        for (int c = 0; c < W; c += 16) {
            const float e = static_cast<float>(c + 16), De = Dr + m[2][1] * e;
            const long long Xe = static_cast<int>((Nx + m[0][1] * e) / De), Ye = static_cast<int>((Ny + m[1][1] * e) / De);
            // The steps are rounded down just as in warpRow; any other rounding would shift pixels
            // within a block.
            const long long dX = (Xe - X) >> 4, dY = (Ye - Y) >> 4;
            for (int k = 0; k < 16 && c + k < W; ++k) {
                const int x = static_cast<int>(X + k * dX), y = static_cast<int>(Y + k * dY);
                const int i = x >> 11, j = y >> 11, a = (x >> 4) & 127, b = (y >> 4) & 127;
                for (int ch = 0; ch < spp; ++ch) {
                    // Stays light gray unless the pixel and its right, lower and diagonal
                    // neighbours exist.
                    int v = 240;
                    if (i >= 0 && j >= 0 && i + 1 < sh && j + 1 < sw) {
                        auto p = [&](int rr, int cc) { return static_cast<int>(source.row(rr)[cc * spp + ch]); };
                        // The four weights add up to 128 * 128 = 16384, so the shift by 14 returns
                        // to the sample range. The kernel regroups this sum without an
                        // intermediate shift, which is why equality can be demanded.
                        v = (p(i, j) * (128 - a) * (128 - b) + p(i + 1, j) * a * (128 - b) + p(i, j + 1) * (128 - a) * b + p(i + 1, j + 1) * a * b) >> 14;
                    }
                    out[(static_cast<std::size_t>(r) * W + c + k) * spp + ch] = static_cast<std::uint8_t>(v);
                }
            }
            // The next block continues from the end of the steps rather than from Xe, and the cast
            // cuts the position to 32 bits as the kernel's wrapping does.
            X = static_cast<int>(X + std::min(16, W - c) * dX);
            Y = static_cast<int>(Y + std::min(16, W - c) * dY);
        }
    }
    return out;
}

// Bit for bit, for colour and gray sources, quadrilaterals inside, reaching
// over the edges (light gray there) and far beyond them.
TEST(KernelRectification, WarpFollowsTheFixedPointWalkBitForBit)
{
    auto colour = texture(700, 500);
    auto gray = downcast<GRAYImage>(colour->ToGRAY());
    // The cases steer blocks through both branches of warpRow: with all positions samplable, the
    // unchecked loop, and near or beyond an edge, sampleAt for each pixel. The last one is tiny:
    // area 2000 at ratio 1.1 gives only 32 x 32, two blocks a row.
    const struct {
        const char* name;
        float corners[4][2]; // (row, column)
        float area, aspect;
    } cases[] = {
        { "tilted inside", { { 40, 90 }, { 70, 640 }, { 470, 680 }, { 430, 30 } }, 200000, 1.3f },
        { "over the edges", { { -30, -45 }, { 12, 730 }, { 520, 690 }, { 480, 8 } }, 300000, 1.4f },
        { "diamond touching every side", { { 2, 350 }, { 250, 697 }, { 497, 350 }, { 250, 2 } }, 120000, 1.0f },
        { "far beyond", { { -900, -1400 }, { -900, 2100 }, { 1500, 2100 }, { 1500, -1400 } }, 350000, 1.45f },
        { "small and odd", { { 200, 300 }, { 211, 341 }, { 250, 345 }, { 239, 290 } }, 2000, 1.1f },
    };
    for (const auto& c : cases)
        for (const Image* source : { static_cast<const Image*>(colour.get()), static_cast<const Image*>(gray.get()) }) {
            DocQuadrilateral q;
            for (int k = 0; k < 4; ++k) {
                q.corners[k].row = c.corners[k][0];
                q.corners[k].column = c.corners[k][1];
            }
            q.area = c.area;
            q.aspectRatio = c.aspect;
            ImagePtr out = WarpQuadrilateral(*source, q);
            ASSERT_NE(out, nullptr) << c.name;
            // An empty result would make the byte comparison below pass without testing anything.
            ASSERT_GT(out->width() * out->height(), 0) << c.name;
            const auto expected = warpByTheRules(*source, c.corners, out->width(), out->height());
            // The expected bytes are packed without gaps, so this also makes sure the image rows
            // have no padding before the two buffers are compared as one.
            ASSERT_EQ(out->rowBytes() * static_cast<std::size_t>(out->height()), expected.size()) << c.name;
            EXPECT_EQ(std::memcmp(out->data(), expected.data(), expected.size()), 0) << c.name << ", " << source->samplesPerPixel() << " samples";
        }
}

// Covers both branches of outputSize and its corrections. Area 5000 at ratio 1.414 would give 80 x
// 64 = 5120 pixels and has to fall back to 64 x 48.
TEST(KernelRectification, SizesAreMultiplesOf16WithinTheArea)
{
    auto source = texture(64, 64);
    for (float aspect : { 0.5f, 0.7071f, 1.0f, 1.414f, 3.0f })
        for (float area : { 300.0f, 5000.0f, 77777.0f }) {
            DocQuadrilateral q;
            const float corners[4][2] = { { 0, 0 }, { 0, 60 }, { 60, 60 }, { 60, 0 } };
            for (int k = 0; k < 4; ++k) {
                q.corners[k].row = corners[k][0];
                q.corners[k].column = corners[k][1];
            }
            q.area = area;
            q.aspectRatio = aspect;
            ImagePtr out = WarpQuadrilateral(*source, q);
            // Area 300 at ratio 3 gives a = 30 and b = 10, which rounds to 0 x 0. For a colour
            // source that is a valid empty image, so a result is expected here as well.
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(out->width() % 16, 0);
            EXPECT_EQ(out->height() % 16, 0);
            EXPECT_LE(float(out->width()) * float(out->height()), area);
        }
}

// The listed quadrilaterals have zero turns or turns of both signs, so convex() refuses them
// before a size or matrix is computed.
TEST(KernelRectification, BadQuadrilateralsGiveNoImage)
{
    auto source = texture(200, 150);
    struct Case {
        const char* name;
        QXQuadrilateral q;
    } cases[] = {
        { "coincident", { { 50, 50 }, { 50, 50 }, { 50, 50 }, { 50, 50 }, false } },
        { "crossed", { { 10, 10 }, { 140, 190 }, { 10, 190 }, { 140, 10 }, false } },
        { "line", { { 10, 10 }, { 20, 20 }, { 30, 30 }, { 40, 40 }, false } },
        { "all zero", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(source->RectifyQLToRect(&c.q), nullptr) << c.name;
    RGBImage pixel(1, 1);
    std::memset(pixel.data(), 9, 3);
    // In a 1 x 1 image the first and last pixel are the same, so even the whole image collapses to
    // one point.
    const QXQuadrilateral whole { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, false };
    EXPECT_EQ(pixel.RectifyQLToRect(&whole), nullptr);
    // A missing quadrilateral is a caller's error and throws, unlike the unusable ones above,
    // which return null.
    EXPECT_THROW((void)source->FastRectifyCrop(nullptr), std::invalid_argument);
}

TEST(KernelRectification, YCbYCrSourceGivesNothing)
{
    YCbYCrImage source(64, 64);
    // Two bytes per pixel in this format.
    std::memset(source.data(), 100, 64 * 64 * 2);
    // A plain convex square, so it is the source type, tested first in the constructor, that leads
    // to the null result.
    const QXQuadrilateral q { { 0, 0 }, { 0, 60 }, { 60, 60 }, { 60, 0 }, false };
    EXPECT_EQ(source.FastRectifyCrop(&q), nullptr);
}

} // namespace rectification_test

namespace rectification_test {

// CropRect: the first record gives the angle, origin and width, the second
// the height; 185 degrees turns into 5, 170 stays.
TEST(KernelCropRect, AnglesAndBorders)
{
    auto source = texture(200, 120);
    LineRecord lines[2];
    // p1 to p2 runs 60 columns along one row and, in the second record, 40 rows down one column.
    // These lengths become the width and height.
    lines[0].p1 = { 20, 30 };
    lines[0].p2 = { 20, 90 };
    lines[1].p1 = { 20, 30 };
    lines[1].p2 = { 60, 30 };
    lines[0].angle = 0;
    auto straight = source->CropRect(lines);
    ASSERT_NE(straight, nullptr);
    EXPECT_EQ(straight->width(), 60);
    EXPECT_EQ(straight->height(), 40);
    const auto& s = static_cast<const RGBImage&>(*straight);
    EXPECT_EQ(std::memcmp(s.px(0, 0), source->px(20, 30), 3), 0);
    // At angle 0 output (10, 7) comes from source (20 + 10, 30 + 7).
    EXPECT_EQ(std::memcmp(s.px(10, 7), source->px(30, 37), 3), 0);

    lines[0].angle = 185; // used as 5 degrees
    auto turned = source->CropRect(lines);
    lines[0].angle = 5;
    auto five = source->CropRect(lines);
    // The two angles reach radians through different branches, one multiplying in double and one
    // in float. Any difference in the last bits must not move a nearest pixel.
    EXPECT_EQ(std::memcmp(turned->data(), five->data(), turned->rowBytes() * static_cast<std::size_t>(turned->height())), 0);

    // Near the border the pixel is the 7 × 7 mean around a pulled-in point.
    lines[0].p1 = { 1, 1 };
    lines[0].angle = 0;
    auto border = source->CropRect(lines);
    int sum = 0;
    // The origin (1, 1) is closer than 3 pixels to the border, so both coordinates are pulled to
    // 5, and the mean runs from 5 - 3 = 2 to 5 + 3 = 8.
    for (int r = 2; r <= 8; ++r)
        for (int c = 2; c <= 8; ++c)
            sum += source->px(r, c)[0];
    EXPECT_EQ(static_cast<const RGBImage&>(*border).px(0, 0)[0], sum / 49);
}

// A sharp rectangle is found in a small image searched unscaled and in one
// a pixel too wide, searched at 300/301 with corners mapped back.
TEST(KernelDetection, RectangleCornersAtBothScales)
{
    // The bright area covers rows 40 to 159 and columns 60 to 239, so its sides measure 120 and
    // 180 and the expected ratio is 1.5.
    for (int width : { 300, 301 }) {
        GRAYImage g(width, 200);
        for (int r = 0; r < 200; ++r)
            for (int c = 0; c < width; ++c)
                g.at(r, c) = (r >= 40 && r < 160 && c >= 60 && c < 240) ? 230 : 40;
        DocQuadrilateral quads[3];
        const int n = DetectQuadrilateral(g, quads);
        // Stops the test when nothing is found, since the checks below read quads[0].
        ASSERT_GE(n, 1) << width;
        // Clockwise from the top left as (row, column), the order the warp expects. The tolerance
        // of 2 pixels leaves room for the edge position and for mapping back from the smaller
        // scale.
        const float expected[4][2] = { { 40, 60 }, { 40, 240 }, { 160, 240 }, { 160, 60 } };
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(quads[0].corners[k].row, expected[k][0], 2.0) << width << " corner " << k;
            EXPECT_NEAR(quads[0].corners[k].column, expected[k][1], 2.0) << width << " corner " << k;
        }
        EXPECT_NEAR(quads[0].aspectRatio, 180.0 / 120.0, 0.05);
    }
    // An image with no pixels must report no quadrilateral instead of failing.
    RGBImage empty(0, 0);
    DocQuadrilateral quads[3];
    EXPECT_EQ(DetectQuadrilateral(empty, quads), 0);
}

} // namespace rectification_test
