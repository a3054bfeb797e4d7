// The facade as the capture screens use it: detection records, the full
// image quadrilateral, failures as plain results, cancellation, the kept
// RGB image across rectifications, and the PDF road.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "libQuadrixKernel/libQuadrixKernel.h"
#include "libQuadrixKernel/testing/CapturedPageFixture.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/DispatchSemaphore.h"
#include "platform/graphics/RGBBitmap.h"

namespace kernel_facade_test {

// Every pixel gets the same grey, so the picture holds no edge for the detector to find. The tests
// that need a missing quadrilateral rest on this.
platform::ImageRef uniformPhoto(int w, int h, std::uint8_t v)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, v);
    return platform::imageFromRGB(w, h, rgb.data());
}

// Gives the detector a page it should find, seen with a 12 degree tilt so that its outline is a
// perspective quadrilateral and not a plain rectangle. The other scene settings keep their
// defaults.
platform::ImageRef fixturePhoto(int w, int h)
{
    capture_fixture::Scene s;
    s.width = w;
    s.height = h;
    s.tiltDegrees = 12;
    const auto photo = capture_fixture::photograph(s);
    return platform::imageFromRGB(photo.width, photo.height, photo.rgb.data());
}

bool same(const QXQuadrilateral& a, const QXQuadrilateral& b)
{
    // The corners are compared bit for bit, with no tolerance, and the flag separately, so that
    // padding bytes after the flag cannot make equal records differ. This needs m_bvalid to stay
    // declared behind the four corners.
    return std::memcmp(&a, &b, offsetof(QXQuadrilateral, m_bvalid)) == 0 && a.m_bvalid == b.m_bvalid;
}

// The operation is cancelled before the kernel sees it, so the first poll in any call already
// finds it cancelled.
std::shared_ptr<platform::Operation> cancelled()
{
    auto operation = std::make_shared<platform::Operation>();
    operation->cancel();
    return operation;
}

// Even without a photo the caller gets a record it can read: both quadrilaterals keep their
// default values, which differ from the inset full image that a successful detection without a
// page returns.
TEST(KernelFacade, NoPhotoNoDetection)
{
    auto d = libQuadrixKernel::sharedInstance()->detectQuadrilateralInImage(nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->success);
    EXPECT_FALSE(d->foundQuad);
    EXPECT_TRUE(same(d->detectedQuad, QXQuadrilateral {}));
    EXPECT_TRUE(same(d->fullPageQuad, QXQuadrilateral {}));
    EXPECT_EQ(d->rgbImage, nullptr);
}

TEST(KernelFacade, NothingFoundGivesTheInsetFullImage)
{
    auto kernel = libQuadrixKernel::sharedInstance();
    auto d = kernel->detectQuadrilateralInImage(uniformPhoto(300, 200, 128), nullptr);
    ASSERT_TRUE(d->success);
    EXPECT_FALSE(d->foundQuad);
    EXPECT_TRUE(same(d->detectedQuad, d->fullPageQuad));
    // The inset is 4 pixels on each side: 300 − 4 = 296 and 200 − 4 = 196. Success is true because
    // the photo could be read, while foundQuad and the quadrilateral's own flag stay false, which
    // is how a caller tells this fallback from a real page.
    const QXQuadrilateral expected { { 4, 4 }, { 296, 4 }, { 296, 196 }, { 4, 196 }, false };
    EXPECT_TRUE(same(d->fullPageQuad, expected));
    ASSERT_NE(d->rgbImage, nullptr);
    EXPECT_EQ(d->rgbImage->size().width, 300);
}

TEST(KernelFacade, FullImageQuadrilateral)
{
    auto kernel = libQuadrixKernel::sharedInstance();
    QXRGBImage image(100, 50, 0, 0, "");
    EXPECT_TRUE(same(kernel->quadForFullImage(&image), QXQuadrilateral { { 4, 4 }, { 96, 4 }, { 96, 46 }, { 4, 46 }, false }));
    // A null image counts as one of size 0 × 0, so the far edges land at 0 − 4 = −4 and the call
    // still returns a value instead of failing.
    EXPECT_TRUE(same(kernel->quadForFullImage(nullptr), QXQuadrilateral { { 4, 4 }, { -4, 4 }, { -4, -4 }, { 4, -4 }, false }));
}

TEST(KernelFacade, FoundQuadrilateralIsInColumnRowOrder)
{
    auto kernel = libQuadrixKernel::sharedInstance();
    auto d = kernel->detectQuadrilateralInImage(fixturePhoto(816, 612), nullptr);
    ASSERT_TRUE(d->success);
    ASSERT_TRUE(d->foundQuad);
    EXPECT_TRUE(d->detectedQuad.m_bvalid);
    // A portrait page in a landscape photo: the top edge is shorter than
    // the left edge, and the top-left corner is left of the top-right one.
    const QXQuadrilateral& q = d->detectedQuad;
    // Order and relative length are checked instead of exact corners, because the detector may
    // place a corner slightly differently without being wrong. Mixed up corners or exchanged
    // coordinates are what these comparisons are after.
    EXPECT_LT(q.topLeft.x, q.topRight.x);
    EXPECT_LT(q.topLeft.y, q.bottomLeft.y);
    EXPECT_LT(std::hypot(q.topRight.x - q.topLeft.x, q.topRight.y - q.topLeft.y), std::hypot(q.bottomLeft.x - q.topLeft.x, q.bottomLeft.y - q.topLeft.y));
}

// Rectification alone: the kept RGB image rectified with the corners
// exchanged into the kernel's (row, column) order, as a photo with the
// given orientation; a crossed quadrilateral gives nothing.
TEST(KernelFacade, RectifyOnlyGivesTheRectifiedImageAsAPhoto)
{
    auto kernel = libQuadrixKernel::sharedInstance();
    auto d = kernel->detectQuadrilateralInImage(fixturePhoto(816, 612), nullptr);
    ASSERT_TRUE(d->success && d->foundQuad);
    const QXQuadrilateral& q = d->detectedQuad;
    // No photo is passed, so the result can come only from the kept RGB image. The orientation is
    // attached to the result and not applied to the pixels: the size checks below expect the
    // unturned width and height even for 5.
    const QXPhoto photo = kernel->rectifyImage(nullptr, d->rgbImage, q, 5, nullptr);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo.orientation, 5);

    QXQuadrilateral kernelOrder = q;
    // The loop goes over pointers so that the swap changes kernelOrder itself; q still refers to
    // the detection and must stay in column, row order. A corner at (700, 10) becomes (10, 700).
    for (QXPoint* p : { &kernelOrder.topLeft, &kernelOrder.topRight, &kernelOrder.bottomRight, &kernelOrder.bottomLeft })
        std::swap(p->x, p->y);
    const QXImageRef rectified = d->rgbImage->rectifyQLToRect(kernelOrder);
    ASSERT_TRUE(rectified && rectified->hasValidImageBuffer());
    const int w = static_cast<int>(rectified->size().width), h = static_cast<int>(rectified->size().height);
    ASSERT_EQ(photo.image->pixelWidth(), w);
    ASSERT_EQ(photo.image->pixelHeight(), h);
    EXPECT_EQ(w % 16, 0);
    EXPECT_EQ(h % 16, 0);
    std::vector<std::uint8_t> shown(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    ASSERT_TRUE(platform::drawImageIntoRGB(*photo.image, w, h, shown.data()));
    // One comparison over the whole buffer works only while the kernel stores its rows without
    // gaps, three bytes to a pixel.
    EXPECT_EQ(std::memcmp(shown.data(), rectified->imageBuffer(), shown.size()), 0);

    // The top edge runs from (10, 10) to (700, 500) and the bottom edge from (700, 10) to (10,
    // 500), so they cross at (355, 255). The flag is true, so it is the shape that must be
    // refused. Unlike rectifyAndEnhanceImage, this call does not fall back to the whole image.
    const QXQuadrilateral crossed { { 10, 10 }, { 700, 500 }, { 700, 10 }, { 10, 500 }, true };
    EXPECT_FALSE(kernel->rectifyImage(nullptr, d->rgbImage, crossed, 0, nullptr));
}

TEST(KernelFacade, CancelledOperationsGiveFailureResults)
{
    auto kernel = libQuadrixKernel::sharedInstance();
    auto photo = uniformPhoto(64, 48, 200);
    auto d = kernel->detectQuadrilateralInImage(photo, cancelled());
    EXPECT_FALSE(d->success);
    EXPECT_EQ(d->rgbImage, nullptr);
    // This is the inset quadrilateral of the 64 × 48 photo (64 − 4 = 60, 48 − 4 = 44), a usable
    // shape, so that the empty results below come from the cancellation and not from bad corners.
    const QXQuadrilateral q { { 4, 4 }, { 60, 4 }, { 60, 44 }, { 4, 44 }, false };
    EXPECT_FALSE(kernel->rectifyAndEnhanceImage(photo, nullptr, q, 0, cancelled()));
    EXPECT_FALSE(kernel->rectifyImage(photo, nullptr, q, 0, cancelled()));
    EXPECT_FALSE(kernel->createPdfAtPath("/nonexistent/x.pdf", {}, 11, 8.5f, cancelled()));
    EXPECT_THROW(kernel->throwIfCanceled(cancelled()), std::exception);
    // A null operation means the work cannot be cancelled; the other tests pass null throughout
    // for that reason.
    EXPECT_NO_THROW(kernel->throwIfCanceled(nullptr));
}

// A failed rectification enhances the whole image: a copy of it, so that the
// kept RGB image serves the next rectification unchanged.
TEST(KernelFacade, FailedRectificationLeavesTheKeptImageIntact)
{
    auto kernel = libQuadrixKernel::sharedInstance();
    auto d = kernel->detectQuadrilateralInImage(fixturePhoto(816, 612), nullptr);
    ASSERT_TRUE(d->success && d->foundQuad);
    const std::size_t bytes = 816 * 612 * 3;
    // The bytes are copied out, since a pointer into the image would follow any change made in
    // place and the comparison could never fail.
    const std::vector<std::uint8_t> before(d->rgbImage->imageBuffer(), d->rgbImage->imageBuffer() + bytes);

    const QXPhoto good = kernel->rectifyAndEnhanceImage(nullptr, d->rgbImage, d->detectedQuad, 0, nullptr);
    ASSERT_TRUE(good);
    // Two kinds of unusable corners are tried, the default quadrilateral and a crossed one. The
    // result must have the full 816 × 612 size, which shows that the whole image was enhanced, and
    // the kept bytes are checked after each round.
    for (const QXQuadrilateral& bad : { QXQuadrilateral {}, QXQuadrilateral { { 10, 10 }, { 700, 500 }, { 700, 10 }, { 10, 500 }, true } }) {
        const QXPhoto whole = kernel->rectifyAndEnhanceImage(nullptr, d->rgbImage, bad, 0, nullptr);
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole.image->pixelWidth(), 816);
        EXPECT_EQ(whole.image->pixelHeight(), 612);
        EXPECT_EQ(std::memcmp(d->rgbImage->imageBuffer(), before.data(), bytes), 0);
    }
    // The first rectification is repeated after the failed ones. Equal pixels show that neither
    // the image nor anything else the kernel keeps was altered in between.
    const QXPhoto again = kernel->rectifyAndEnhanceImage(nullptr, d->rgbImage, d->detectedQuad, 0, nullptr);
    ASSERT_TRUE(again);
    ASSERT_EQ(again.image->pixelWidth(), good.image->pixelWidth());
    ASSERT_EQ(again.image->pixelHeight(), good.image->pixelHeight());
    const int w = good.image->pixelWidth(), h = good.image->pixelHeight();
    std::vector<std::uint8_t> a(static_cast<std::size_t>(w * h * 3)), b(a.size());
    ASSERT_TRUE(platform::drawImageIntoRGB(*good.image, w, h, a.data()));
    ASSERT_TRUE(platform::drawImageIntoRGB(*again.image, w, h, b.data()));
    EXPECT_EQ(a, b);
}

// The enhanced photo shows the kernel's enhanced page as its own 4:2:0 to
// RGB conversion gives it, pixel for pixel (the facade writes it into the
// rectified page's memory), and stays whole after the call's working
// memory is gone; the page the facade rectifies is rectifyQLToRect's.
TEST(KernelFacade, EnhancedPhotoIsTheEnhancedPageAsConverted)
{
    auto kernel = libQuadrixKernel::sharedInstance();
    auto d = kernel->detectQuadrilateralInImage(fixturePhoto(816, 612), nullptr);
    ASSERT_TRUE(d->success && d->foundQuad);
    const QXPhoto photo = kernel->rectifyAndEnhanceImage(nullptr, d->rgbImage, d->detectedQuad, 0, nullptr);
    ASSERT_TRUE(photo);

    QXQuadrilateral kernelOrder = d->detectedQuad;
    for (QXPoint* p : { &kernelOrder.topLeft, &kernelOrder.topRight, &kernelOrder.bottomRight, &kernelOrder.bottomLeft })
        std::swap(p->x, p->y);
    const QXImageRef page = d->rgbImage->rectifyQLToRect(kernelOrder);
    ASSERT_TRUE(page && page->hasValidImageBuffer());
    // The expected picture is built by hand from the same steps. The comparison holds only while
    // these enhancement arguments have the same effect as those the facade uses, so a change there
    // must be followed here.
    const QXImageRef enhanced = page->cameraDocEnh(2, 2, nullptr);
    ASSERT_TRUE(enhanced && enhanced->imageType() == quadrix::kYCC420Image);
    const quadrix::ImagePtr rgb = enhanced->getPtr()->ToRGB();
    const int w = static_cast<int>(page->size().width), h = static_cast<int>(page->size().height);
    ASSERT_EQ(photo.image->pixelWidth(), w);
    ASSERT_EQ(photo.image->pixelHeight(), h);
    ASSERT_GE(rgb->width(), w);
    ASSERT_GE(rgb->height(), h);
    std::vector<std::uint8_t> shown(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    ASSERT_TRUE(platform::drawImageIntoRGB(*photo.image, w, h, shown.data()));
    // The converted image may be wider or higher than the page, as the checks above allow, so only
    // the first w pixels of each of the first h rows are compared. One comparison over everything
    // would slip out of step at the first longer row.
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(shown.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3, rgb->row(y), static_cast<std::size_t>(w) * 3), 0) << "row " << y;
}

TEST(KernelFacade, TinyAndEmptyPhotos)
{
    auto kernel = libQuadrixKernel::sharedInstance();
    // For these sides the far edge of the inset falls before the near one: 7 gives 4 to 3, and 1
    // gives 4 to −3.
    for (int side : { 1, 2, 7 }) {
        auto d = kernel->detectQuadrilateralInImage(uniformPhoto(side, side, 90), nullptr);
        ASSERT_TRUE(d->success) << side;
        EXPECT_FALSE(d->foundQuad);
        // The inset quadrilateral of an image below 8 pixels is crossed:
        // rectification gives nothing and the whole image is enhanced.
        const QXPhoto page = kernel->rectifyAndEnhanceImage(nullptr, d->rgbImage, d->detectedQuad, 3, nullptr);
        ASSERT_TRUE(page) << side;
        EXPECT_EQ(page.orientation, 3);
        EXPECT_EQ(page.image->pixelWidth(), side);
    }
    EXPECT_FALSE(kernel->rectifyAndEnhanceImage(nullptr, nullptr, {}, 0, nullptr));
}

// As the boundary screen runs it: detection and then processing of the kept
// RGB image on its serial background queue, the results picked up by the
// waiting thread.
TEST(KernelFacade, DetectThenProcessOnASerialQueue)
{
    auto queue = platform::DispatchQueue::createSerial("kernel.facade.test");
    platform::DispatchSemaphore done;
    std::shared_ptr<QXDetection> detection;
    QXPhoto processed;
    const auto photo = fixturePhoto(816, 612);
    queue->async([&] { detection = libQuadrixKernel::sharedInstance()->detectQuadrilateralInImage(photo, nullptr); });
    // The second block reads what the first wrote without a lock, which is sound because a serial
    // queue finishes one block before it starts the next.
    queue->async([&] {
        if (detection && detection->success)
            processed = libQuadrixKernel::sharedInstance()->rectifyAndEnhanceImage(nullptr, detection->rgbImage, detection->detectedQuad, 0, nullptr);
        // The signal stands outside the condition, so a failed detection also wakes the waiting
        // thread and shows up in the checks below, not as a timeout.
        done.signal();
    });
    ASSERT_TRUE(done.wait(120));
    ASSERT_TRUE(detection->foundQuad);
    ASSERT_TRUE(processed);
    // The page is 210 × 297, a ratio of about 0.707. The tolerance leaves room for small corner
    // errors and for sides that are multiples of 16.
    EXPECT_NEAR(double(processed.image->pixelWidth()) / processed.image->pixelHeight(), 210.0 / 297.0, 0.05);
    libQuadrixKernel::cleanupSharedInstance();
    EXPECT_NE(libQuadrixKernel::sharedInstance(), nullptr);
}

TEST(KernelFacade, PdfRoadChoosesTheResolution)
{
    // The process number in the name keeps test runs going on at the same time out of each other's
    // files.
    const auto folder = std::filesystem::temp_directory_path() / ("kernel-facade-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto jpegPath = (folder / "page.jpg").string();
    const platform::Data jpeg = uniformPhoto(30, 20, 200)->jpegData(0.8);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // JPEG is complete before the kernel reads it.
    std::ofstream(jpegPath, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    const auto pdfPath = (folder / "out.pdf").string();
    auto kernel = libQuadrixKernel::sharedInstance();
    // 3000 × 2000 pixels within 11 × 8.5 inches: 273 dpi.
    ASSERT_TRUE(kernel->createPdfAtPath(pdfPath, { QXJpegInfo { jpegPath, 3000, 2000 } }, 11, 8.5f, nullptr));
    std::ifstream file(pdfPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_NE(text.find("/MediaBox [0 0 791.209 527.473]"), std::string::npos);
    EXPECT_FALSE(kernel->createPdfAtPath(pdfPath, { QXJpegInfo { (folder / "missing.jpg").string(), 30, 20 } }, 11, 8.5f, nullptr));
    EXPECT_FALSE(kernel->createPdfAtPath(pdfPath, { QXJpegInfo { jpegPath, 30, 20 } }, 0, 0, nullptr));
    std::filesystem::remove_all(folder);
}

TEST(KernelFacade, UprightRedraw)
{
    std::vector<std::uint8_t> rgb(3 * 2 * 3, 0);
    rgb[0] = 255; // top-left pixel red
    auto image = platform::imageFromRGB(3, 2, rgb.data());
    // Each case names the width after turning and where the red pixel ends up. A quarter turn
    // exchanges the sides, so the width is 2. The eight cases cover the four corners for both
    // widths, so no two orientations can be mistaken for each other. Orientation 3, for example,
    // turns clockwise and brings top left to top right, (1, 0).
    struct Case {
        int orientation, width, x, y;
    } cases[] = { { 0, 3, 0, 0 }, { 1, 3, 2, 1 }, { 2, 2, 0, 2 }, { 3, 2, 1, 0 }, { 4, 3, 2, 0 }, { 5, 3, 0, 1 }, { 6, 2, 0, 0 }, { 7, 2, 1, 2 } };
    for (const auto& c : cases) {
        auto upright = libQuadrixKernel::rotateImage(image, c.orientation);
        ASSERT_NE(upright, nullptr);
        EXPECT_EQ(upright->pixelWidth(), c.width) << c.orientation;
        // The mask drops the top byte and leaves red, green and blue, so the check does not depend
        // on alpha.
        EXPECT_EQ(upright->pixel(c.x, c.y) & 0xFFFFFF, 0xFF0000u) << c.orientation;
    }
    EXPECT_THROW(libQuadrixKernel::rotateImage(image, 8), std::invalid_argument);
}

} // namespace kernel_facade_test
