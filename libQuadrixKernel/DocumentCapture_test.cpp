// Camera photos of a page made by the fixture, through detection,
// rectify-and-enhance and the JPEG-to-PDF writer, as the capture screens
// use the kernel.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <unistd.h>
#include <regex>
#include <sstream>
#include <string>

#include "libQuadrixKernel/libQuadrixKernel.h"
#include "libQuadrixKernel/testing/CapturedPageFixture.h"
#include "platform/graphics/RGBBitmap.h"

namespace document_capture_test {

using capture_fixture::Photo;
using capture_fixture::Scene;

// Encoding and decoding again means the detector sees compression noise, not the fixture's exact
// pixels.
platform::ImageRef toImage(const Photo& photo)
{
    // Through JPEG, as a camera delivers it.
    const platform::Data jpeg = capture_fixture::encodeJPEG(photo);
    return platform::Image::fromData(jpeg);
}

// The largest distance from a known corner to the nearest detected corner.
double cornerError(const Photo& photo, const QXQuadrilateral& q)
{
    // Corners are matched by distance and not by index, so a quadrilateral listed from another
    // starting corner gets the same score. Two known corners may share one detected corner; the
    // farther of the two then sets the error.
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
    // Becomes the suffix of the generated test name, so it must be unique in the list and hold
    // only characters googletest accepts there.
    const char* name;
    Scene scene;
    // When false, the page must still be found and rectified, but its proportions are not compared
    // with the paper's.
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
    // These two stop the test on failure, because the quadrilateral and the image read below mean
    // nothing without a detection.
    ASSERT_TRUE(detection->success);
    ASSERT_TRUE(detection->foundQuad) << c.name;
    // The tolerance scales with the photo: 33 px at a width of 3264, so the 1632 px default of
    // scene() allows 16.5 px.
    const double tolerance = 33.0 * photo.width / 3264.0;
    EXPECT_LE(cornerError(photo, detection->detectedQuad), tolerance) << c.name;

    // The rectifier gets the image and the quadrilateral from the same detection result, so the
    // corners and the pixels belong together.
    QXPhoto page = kernel->rectifyAndEnhanceImage(nullptr, detection->rgbImage, detection->detectedQuad, 0, nullptr);
    ASSERT_TRUE(page);
    if (c.checkAspect) {
        // Upright A4 is 210 / 297 = 0.707; five percent either way accepts about 0.672 to 0.742.
        const double aspect = page.image->size().width / page.image->size().height;
        EXPECT_NEAR(aspect, 210.0 / 297.0, 0.05 * 210.0 / 297.0) << c.name;
    }
    std::fprintf(stderr, "%s: corner error %.1f px, page %g x %g\n", c.name, cornerError(photo, detection->detectedQuad), page.image->size().width, page.image->size().height);
}

// Fields not set here keep the defaults of Scene, and with() changes them where a case needs it.
Scene scene(double tilt, double rotation, int width = 1632, int height = 1224)
{
    Scene s;
    s.width = width;
    s.height = height;
    s.tiltDegrees = tilt;
    s.rotationDegrees = rotation;
    return s;
}

// Takes the scene by value, so the change touches a copy. A lambda without captures converts to
// the function pointer, which lets a case state its change inline.
Scene with(Scene s, void (*change)(Scene&))
{
    change(s);
    return s;
}

// Only the steepest tilt, 40 degrees, goes without the aspect check.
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

// Runs a command; its standard output, and its exit status through `status`.
std::string run(const std::string& command, int& status)
{
    std::string output;
    // Standard error is joined to the output so that a tool's complaint shows up in the assertion
    // messages of the caller.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        // A pipe that could not be opened must not look like success, which callers recognise by
        // zero.
        status = -1;
        return output;
    }
    char buffer[4096];
    // fread gives zero at the end of the output and on an error, which ends the loop. The pipe is
    // drained before pclose, so a long listing can't block the child.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    // This is the wait status, not the bare exit code: success is 0, but exit code 1 usually
    // arrives as 256. Compare it with zero only.
    status = pclose(pipe);
    return output;
}

std::filesystem::path freshFolder(const char* name)
{
    // The process id keeps test runs at the same time apart; remove_all then clears what an
    // earlier process with the same id left behind.
    auto folder = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

bool writeFile(const std::filesystem::path& path, const platform::Data& data)
{
    std::ofstream file(path, std::ios::binary);
    // If the file did not open, the stream is already in a failed state and the write does
    // nothing, so the result is false without a separate check.
    file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return file.good();
}

// The mean luma of a block of the page, (77 R + 150 G + 29 B) >> 8 a pixel.
double meanLuma(const std::vector<std::uint8_t>& rgb, int width, int x0, int y0, int x1, int y1)
{
    double sum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
            // The weights add up to 256, so pure white stays 255 after the shift.
            sum += (77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8;
            ++n;
        }
    return n ? sum / n : 0;
}

// One camera-sized photo the whole way: detection, rectify-and-enhance on a
// background queue as the boundary screen runs it, and a PDF of the page.
TEST(DocumentCaptureFullSize, PageIsFoundFlattenedAndWrittenAsPDF)
{
    // The size stays at the default of Scene, and the corner tolerance below is the unscaled 33
    // px.
    Scene s;
    s.tiltDegrees = 20;
    s.rotationDegrees = 6;
    const Photo photo = capture_fixture::photograph(s);
    auto kernel = libQuadrixKernel::sharedInstance();
    auto detection = kernel->detectQuadrilateralInImage(toImage(photo), nullptr);
    ASSERT_TRUE(detection->success && detection->foundQuad);
    EXPECT_LE(cornerError(photo, detection->detectedQuad), 33.0);
    QXPhoto page = kernel->rectifyAndEnhanceImage(nullptr, detection->rgbImage, detection->detectedQuad, 0, nullptr);
    ASSERT_TRUE(page);
    const int W = page.image->pixelWidth(), H = page.image->pixelHeight();
    EXPECT_NEAR(double(W) / H, 210.0 / 297.0, 0.05 * 210.0 / 297.0);

    // Paper stays white across the shadow (its edge runs down the page at
    // about 55 % of the width): every 32-pixel block of the blank areas.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 3);
    // The buffer is tightly packed, three bytes a pixel and W * 3 a row, which is the layout
    // meanLuma indexes.
    ASSERT_TRUE(platform::drawImageIntoRGB(*page.image, W, H, rgb.data()));
    double darkest = 255;
    int blocks = 0;
    // Areas are fractions of the page, and only whole blocks count. From 100 to 200 pixels, blocks
    // start at 100, 132 and 164; one at 196 would run past the end.
    for (const auto& area : capture_fixture::blankAreas())
        for (int y = int(area.y0 * H); y + 32 <= int(area.y1 * H); y += 32)
            for (int x = int(area.x0 * W); x + 32 <= int(area.x1 * W); x += 32) {
                darkest = std::min(darkest, meanLuma(rgb, W, x, y, x + 32, y + 32));
                ++blocks;
            }
    // Guards the next check: with no blocks measured, darkest would still be 255 and pass.
    EXPECT_GT(blocks, 100);
    EXPECT_GE(darkest, 235.0);

    const auto folder = freshFolder("kernel-capture");
    const auto jpegPath = folder / "page.jpg";
    ASSERT_TRUE(writeFile(jpegPath, page.image->jpegData(0.9)));
    // Optional: names an existing folder that receives the page as PNG for viewing. The result of
    // the write is ignored, so a wrong folder does not fail the test.
    if (const char* keep = std::getenv("KERNEL_TEST_KEEP"))
        writeFile(std::filesystem::path(keep) / "page.png", page.image->pngData());
    const auto pdfPath = folder / "page.pdf";
    // The sizes are the sides of A4 in inches, the longer one first.
    ASSERT_TRUE(kernel->createPdfAtPath(pdfPath.string(), { QXJpegInfo { jpegPath.string(), float(W), float(H) } }, 11.69f, 8.27f, nullptr));
    int status = 0;
    // Needs pdfimages on the path; if it is missing, the shell reports a non-zero status and its
    // message lands in the list.
    const std::string list = run("pdfimages -list '" + pdfPath.string() + "'", status);
    ASSERT_EQ(status, 0) << list;
    // One image on page 1, at the rectified size, a JPEG in RGB.
    std::regex row("\\n\\s*1\\s+0\\s+image\\s+" + std::to_string(W) + "\\s+" + std::to_string(H) + "\\s+rgb\\s+3\\s+8\\s+jpeg");
    EXPECT_TRUE(std::regex_search(list, row)) << list;
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3) << list; // two heading lines and one image
    // qpdf gives a non-zero exit code for warnings as well as errors, so a file it merely had to
    // tolerate fails too.
    const std::string check = run("qpdf --check '" + pdfPath.string() + "'", status);
    EXPECT_EQ(status, 0) << check;
    // A failed ASSERT returns before this line, which leaves the JPEG and any PDF in place to look
    // at.
    std::filesystem::remove_all(folder);
}

} // namespace document_capture_test
