// Rectification: the warp's fixed-point walk against OpenCV's
// warpPerspective, the output size rules and bad quadrilaterals.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "libQuadrixKernel/common/EdgeMap.h"
#include "libQuadrixKernel/common/QuadGeometry.h"
#include "libQuadrixKernel/common/Rectification.h"

namespace rectification_test {

using namespace quadrix;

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

TEST(KernelRectification, AffineWarpCopiesPixels)
{
    auto source = texture(341, 171);
    DocQuadrilateral q;
    const float corners[4][2] = { { 10, 20 }, { 10, 339 }, { 169, 339 }, { 169, 20 } };
    for (int k = 0; k < 4; ++k) {
        q.corners[k].row = corners[k][0];
        q.corners[k].column = corners[k][1];
    }
    q.area = 51200;
    q.aspectRatio = 2.0f;
    ImagePtr out = WarpQuadrilateral(*source, q);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->width(), 320);
    ASSERT_EQ(out->height(), 160);
    EXPECT_STREQ(out->name(), "RGB Rectifed");
    EXPECT_FLOAT_EQ(out->xres(), 300);
    const auto& o = static_cast<const RGBImage&>(*out);
    for (int r = 0; r < 160; r += 7)
        for (int c = 0; c < 320; c += 11)
            ASSERT_EQ(std::memcmp(o.px(r, c), source->px(10 + r, 20 + c), 3), 0) << r << "," << c;
}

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
    const int W = out->width(), H = out->height();
    EXPECT_EQ(W % 16, 0);
    EXPECT_EQ(H % 16, 0);
    EXPECT_LE(static_cast<float>(W * H), q.area);

    // The same mapping in OpenCV: output corners onto the (rounded) source
    // corners, sampled bilinearly.
    cv::Mat src(600, 800, CV_8UC3, source->data());
    const cv::Point2f to[4] = { { 0, 0 }, { float(W - 1), 0 }, { float(W - 1), float(H - 1) }, { 0, float(H - 1) } };
    cv::Point2f from[4];
    for (int k = 0; k < 4; ++k)
        from[k] = { float(int(corners[k][1] + 0.5f)), float(int(corners[k][0] + 0.5f)) };
    const cv::Mat M = cv::getPerspectiveTransform(to, from);
    cv::Mat reference;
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
    EXPECT_LT(worst, 60);
}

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
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(out->width() % 16, 0);
            EXPECT_EQ(out->height() % 16, 0);
            EXPECT_LE(float(out->width()) * float(out->height()), area);
        }
}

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
    const QXQuadrilateral whole { { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, false };
    EXPECT_EQ(pixel.RectifyQLToRect(&whole), nullptr);
    EXPECT_THROW((void)source->FastRectifyCrop(nullptr), std::invalid_argument);
}

TEST(KernelRectification, YCbYCrSourceGivesNothing)
{
    YCbYCrImage source(64, 64);
    std::memset(source.data(), 100, 64 * 64 * 2);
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
    EXPECT_EQ(std::memcmp(s.px(10, 7), source->px(30, 37), 3), 0);

    lines[0].angle = 185; // used as 5 degrees
    auto turned = source->CropRect(lines);
    lines[0].angle = 5;
    auto five = source->CropRect(lines);
    EXPECT_EQ(std::memcmp(turned->data(), five->data(), turned->rowBytes() * static_cast<std::size_t>(turned->height())), 0);

    // Near the border the pixel is the 7 × 7 mean around a pulled-in point.
    lines[0].p1 = { 1, 1 };
    lines[0].angle = 0;
    auto border = source->CropRect(lines);
    int sum = 0;
    for (int r = 2; r <= 8; ++r)
        for (int c = 2; c <= 8; ++c)
            sum += source->px(r, c)[0];
    EXPECT_EQ(static_cast<const RGBImage&>(*border).px(0, 0)[0], sum / 49);
}

// A sharp rectangle is found in a small image searched unscaled and in one
// a pixel too wide, searched at 300/301 with corners mapped back.
TEST(KernelDetection, RectangleCornersAtBothScales)
{
    for (int width : { 300, 301 }) {
        GRAYImage g(width, 200);
        for (int r = 0; r < 200; ++r)
            for (int c = 0; c < width; ++c)
                g.at(r, c) = (r >= 40 && r < 160 && c >= 60 && c < 240) ? 230 : 40;
        DocQuadrilateral quads[3];
        const int n = DetectQuadrilateral(g, quads);
        ASSERT_GE(n, 1) << width;
        const float expected[4][2] = { { 40, 60 }, { 40, 240 }, { 160, 240 }, { 160, 60 } };
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(quads[0].corners[k].row, expected[k][0], 2.0) << width << " corner " << k;
            EXPECT_NEAR(quads[0].corners[k].column, expected[k][1], 2.0) << width << " corner " << k;
        }
        EXPECT_NEAR(quads[0].aspectRatio, 180.0 / 120.0, 0.05);
    }
    RGBImage empty(0, 0);
    DocQuadrilateral quads[3];
    EXPECT_EQ(DetectQuadrilateral(empty, quads), 0);
}

} // namespace rectification_test
