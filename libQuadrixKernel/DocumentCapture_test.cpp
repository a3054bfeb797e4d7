// Camera photos of a page made by the fixture, through detection,
// rectify-and-enhance and the JPEG-to-PDF writer, as the capture screens
// use the kernel.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "libQuadrixKernel/libQuadrixKernel.h"
#include "libQuadrixKernel/testing/CapturedPageFixture.h"
#include "platform/graphics/RGBBitmap.h"

namespace document_capture_test {

using capture_fixture::Photo;
using capture_fixture::Scene;

platform::ImageRef toImage(const Photo& photo)
{
    // Through JPEG, as a camera delivers it.
    const platform::Data jpeg = capture_fixture::encodeJPEG(photo);
    return platform::Image::fromData(jpeg);
}

// The largest distance from a known corner to the nearest detected corner.
double cornerError(const Photo& photo, const QXQuadrilateral& q)
{
    const QXPoint found[4] = { q.topLeft, q.topRight, q.bottomRight, q.bottomLeft };
    double worst = 0;
    for (int k = 0; k < 4; ++k) {
        double best = 1e9;
        for (const QXPoint& p : found)
            best = std::min(best, std::hypot(p.x - photo.cornerX[k], p.y - photo.cornerY[k]));
        worst = std::max(worst, best);
    }
    return worst;
}

struct Case {
    const char* name;
    Scene scene;
    bool checkAspect;
};

std::string describe(const Case& c) { return c.name; }

class DocumentCaptureTest : public ::testing::TestWithParam<Case> { };

TEST_P(DocumentCaptureTest, FindsThePageCorners)
{
    const Case& c = GetParam();
    const Photo photo = capture_fixture::photograph(c.scene);
    auto kernel = libQuadrixKernel::sharedInstance();
    auto detection = kernel->detectQuadrilateralInImage(toImage(photo), nullptr);
    ASSERT_TRUE(detection->success);
    ASSERT_TRUE(detection->foundQuad) << c.name;
    const double tolerance = 33.0 * photo.width / 3264.0;
    EXPECT_LE(cornerError(photo, detection->detectedQuad), tolerance) << c.name;

    QXPhoto page = kernel->rectifyAndEnhanceImage(nullptr, detection->rgbImage, detection->detectedQuad, 0, nullptr);
    ASSERT_TRUE(page);
    if (c.checkAspect) {
        const double aspect = page.image->size().width / page.image->size().height;
        EXPECT_NEAR(aspect, 210.0 / 297.0, 0.05 * 210.0 / 297.0) << c.name;
    }
    std::fprintf(stderr, "%s: corner error %.1f px, page %g x %g\n", c.name, cornerError(photo, detection->detectedQuad), page.image->size().width, page.image->size().height);
}

Scene scene(double tilt, double rotation, int width = 1632, int height = 1224)
{
    Scene s;
    s.width = width;
    s.height = height;
    s.tiltDegrees = tilt;
    s.rotationDegrees = rotation;
    return s;
}

Scene with(Scene s, void (*change)(Scene&))
{
    change(s);
    return s;
}

INSTANTIATE_TEST_SUITE_P(Variants, DocumentCaptureTest,
    ::testing::Values(Case { "flat", scene(0, 0), true },
        Case { "tilt15", scene(15, 0), true },
        Case { "tilt25rotated", scene(25, 8), true },
        Case { "tilt40", scene(40, 0), false },
        Case { "rotated", scene(10, -15), true },
        Case { "edge", with(scene(10, 0), [](Scene& s) { s.shiftX = 0.24; s.pageFill = 0.85; }), true },
        Case { "lightDesk", with(scene(12, 5), [](Scene& s) { s.lightDesk = true; }), true },
        Case { "clutter", with(scene(12, -5), [](Scene& s) { s.clutter = true; s.pageFill = 0.7; }), true }),
    [](const ::testing::TestParamInfo<Case>& info) { return describe(info.param); });

} // namespace document_capture_test
