/*
 * Checks the quarter turns and upright redraws against known pixels. Small images whose colours
 * encode their coordinates are turned in memory and compared exactly through a map from each
 * output pixel to its source pixel. Turns that start from a JPEG file are compared within a
 * tolerance, since coding shifts colours. Subclasses override the virtual hooks to make the bitmap
 * fail or to send a tiny image down the strip road, and ContainerScope must be alive during those
 * file turns so that their strip folders land in a temporary container that can be inspected
 * afterwards.
 */
#include "capture/MPDocumentCaptureImageUtils.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/Color.h"

namespace capture_image_utils_test {

using platform::Image;
using platform::ImageOrientation;
using platform::ImageRef;

// A colour of its own for every pixel of a small image.
std::uint32_t colourAt(int x, int y) { return 0xff000000u | std::uint32_t(10 + 23 * x) << 16 | std::uint32_t(10 + 23 * y) << 8 | 0x80u; }

// A pixel's colour tells where it came from: (2, 1) is painted red 56, green 33, blue 128.
// Coordinates up to 10 keep their channel within a byte (10 + 23 * 10 = 240); larger ones would
// spill into the neighbouring channel.
ImageRef patterned(int w, int h)
{
    platform::ImageRenderer r({ double(w), double(h) });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = colourAt(x, y);
            r.context().setFillColor(platform::Color::fromRGB255(int(c >> 16 & 0xff), int(c >> 8 & 0xff), int(c & 0xff)));
            r.context().fillRect({ double(x), double(y), 1, 1 });
        }
    return r.image();
}

// One flat colour has no edges for JPEG to blur, so it can go through a file and still be compared
// closely.
ImageRef solid(int w, int h, const platform::Color& colour)
{
    platform::ImageRenderer r({ double(w), double(h) });
    r.context().setFillColor(colour);
    r.context().fillRect({ 0, 0, double(w), double(h) });
    return r.image();
}

// out(x, y) = source pixel at map(x, y), over the whole out image.
void expectRemap(const ImageRef& out, int outW, int outH, const std::function<std::pair<int, int>(int, int)>& map)
{
    // Size and null are settled first, because the loop below reads every pixel of an outW x outH
    // image.
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->pixelWidth(), outW);
    ASSERT_EQ(out->pixelHeight(), outH);
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            // The map runs backwards, from output to source, so each output pixel is checked once
            // and none can be left undrawn unnoticed.
            const auto [sx, sy] = map(x, y);
            ASSERT_EQ(out->pixel(x, y), colourAt(sx, sy)) << "at " << x << "," << y;
        }
}

std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    // With an error code the iterator of a folder that cannot be opened is simply at its end, so a
    // caches folder that was never created counts as empty.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    return names;
}

// The application container in a fresh folder for one test.
class ContainerScope {
public:
    ContainerScope() { platform::Container::setRoot(m_folder.path()); }
    // A destructor's body runs before its members are destroyed, so the root is changed while the
    // temporary folder still exists.
    ~ContainerScope() { platform::Container::setRoot(""); }
    // A copy would reset the shared root when it died, while the first scope was still in use.
    ContainerScope(const ContainerScope&) = delete;
    ContainerScope& operator=(const ContainerScope&) = delete;
    std::string file(const std::string& name) const { return m_folder.file(name); }

private:
    platform::testing::TemporaryFolder m_folder;
};

TEST(MPDocumentCaptureImageUtils, OrientationIsDrawnUprightForAllEight)
{
    // What each orientation shows, by the EXIF definitions: the seen pixel
    // (x, y) of a stored w x h image.
    const int w = 5, h = 3;
    struct Case {
        ImageOrientation orientation;
        bool swapped;
        // Takes a pixel of the upright result and gives the stored pixel expected there. For Right
        // the result is 3 x 5 and its (0, 0) comes from stored (0, 2), the bottom left corner.
        std::function<std::pair<int, int>(int, int)> map;
    };
    const Case cases[] = {
        { ImageOrientation::Up, false, [](int x, int y) { return std::pair { x, y }; } },
        { ImageOrientation::UpMirrored, false, [](int x, int y) { return std::pair { w - 1 - x, y }; } },
        { ImageOrientation::Down, false, [](int x, int y) { return std::pair { w - 1 - x, h - 1 - y }; } },
        { ImageOrientation::DownMirrored, false, [](int x, int y) { return std::pair { x, h - 1 - y }; } },
        { ImageOrientation::LeftMirrored, true, [](int x, int y) { return std::pair { y, x }; } },
        { ImageOrientation::Right, true, [](int x, int y) { return std::pair { y, h - 1 - x }; } },
        { ImageOrientation::RightMirrored, true, [](int x, int y) { return std::pair { w - 1 - y, h - 1 - x }; } },
        { ImageOrientation::Left, true, [](int x, int y) { return std::pair { w - 1 - y, x }; } },
    };
    const auto stored = patterned(w, h);
    const MPDocumentCaptureImageUtils utils;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        // The same stored pixels are only relabelled for each case, so any difference in the
        // result comes from the orientation value.
        const auto out = utils.imageByRotating(Image::fromImage(*stored, 1, c.orientation));
        expectRemap(out, c.swapped ? h : w, c.swapped ? w : h, c.map);
        EXPECT_EQ(out->imageOrientation(), ImageOrientation::Up);
    }
    EXPECT_EQ(utils.imageByRotating(nullptr), nullptr);
}

TEST(MPDocumentCaptureImageUtils, QuarterTurnsPixelByPixel)
{
    // Direction 1: rotation by 3 pi / 2 after a translation by the width,
    // drawn into the flipped bitmap: the stored pixels turn anticlockwise.
    // Direction -1 turns them clockwise; other values leave them.
    struct Case {
        int w, h, direction;
    };
    // Single rows and columns catch offsets that are wrong by one, and the squares show a wrong
    // turn that a size check alone would miss. For 5 x 3, direction 1 brings source (4, 0) to the
    // output's top left corner and direction -1 brings (0, 2) there. Directions 0 and 2 must
    // return the image with its sides unswapped.
    const Case cases[] = { { 5, 3, 1 }, { 5, 3, -1 }, { 1, 4, 1 }, { 4, 1, -1 }, { 7, 7, 1 }, { 7, 7, -1 }, { 3, 5, 0 },
        { 3, 5, 2 } };
    const MPDocumentCaptureImageUtils utils;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " direction " << c.direction);
        const auto source = patterned(c.w, c.h);
        const auto out = utils.imageByRotating90(source, c.direction);
        // These values are known only at run time, so the lambdas below must capture them.
        const int w = c.w, h = c.h;
        if (c.direction == 1)
            expectRemap(out, h, w, [w](int x, int y) { return std::pair { w - 1 - y, x }; });
        else if (c.direction == -1)
            expectRemap(out, h, w, [h](int x, int y) { return std::pair { y, h - 1 - x }; });
        else
            expectRemap(out, w, h, [](int x, int y) { return std::pair { x, y }; });
    }
}

TEST(MPDocumentCaptureImageUtils, TurnKeepsTheOrientationValueAtScaleOne)
{
    const MPDocumentCaptureImageUtils utils;
    // Scale 2 and Right both differ from the plain values, so the test can tell a kept orientation
    // from a reset one and a reset scale from a kept one. Turning the picture as seen (2 x 4)
    // would give 4 x 2 instead of the 2 x 4 expected below.
    const auto source = Image::fromImage(*patterned(4, 2), 2, ImageOrientation::Right);
    const auto out = utils.imageByRotating90(source, 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->imageOrientation(), ImageOrientation::Right);
    EXPECT_EQ(out->scale(), 1.0);
    // The stored pixels turned, whatever the orientation says.
    expectRemap(out, 2, 4, [](int x, int y) { return std::pair { 3 - y, x }; });
}

TEST(MPDocumentCaptureImageUtils, TurnsRunOnSeveralThreadsAtOnce)
{
    const auto source = patterned(9, 6);
    // Sized before any thread starts: the elements never move, and each thread writes only its
    // own, so no lock is needed.
    std::vector<ImageRef> results(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = MPDocumentCaptureImageUtils().imageByRotating90(source, i % 2 ? 1 : -1); });
    // The results may be read only after every join, which makes the threads' writes visible here.
    for (auto& t : threads)
        t.join();
    // Odd indices were turned with direction 1 and even ones with -1; 8 and 5 in the maps are the
    // source's width and height less one.
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (i % 2)
            expectRemap(results[i], 6, 9, [](int x, int y) { return std::pair { 8 - y, x }; });
        else
            expectRemap(results[i], 6, 9, [](int x, int y) { return std::pair { y, 5 - x }; });
    }
}

// A turn whose bitmap cannot be had.
class NoMemoryUtils : public MPDocumentCaptureImageUtils {
protected:
    // Stands in for an allocation failure, which the turns see as a null bitmap.
    std::unique_ptr<platform::ImageRenderer> makeBitmap(int, int) const override { return nullptr; }
};

TEST(MPDocumentCaptureImageUtils, FailedAllocationGivesNoImage)
{
    const NoMemoryUtils utils;
    ImageRef out;
    EXPECT_NO_THROW(out = utils.imageByRotating90(patterned(3, 2), 1));
    EXPECT_EQ(out, nullptr);
    // The lower-level turn is also called directly, since it is public and must hold to the same
    // promise by itself.
    EXPECT_NO_THROW(out = utils.imageByRotatingImage(patterned(3, 2), MPDocumentCaptureImageUtils::transformForImage(*patterned(3, 2), -1)));
    EXPECT_EQ(out, nullptr);
}

TEST(MPDocumentCaptureImageUtils, SizeLimitsTable)
{
    struct Case {
        int w, h;
        bool slices, tooHuge;
    };
    // Both limits are strict, so each is tried at its exact value and one step beyond: a column
    // more at 6400 high adds 25,600 bytes, a row more at 8192 wide adds 32,768. The last case,
    // 144,000,000 bytes, lies between the limits.
    const Case cases[] = {
        { 5120, 6400, false, false }, // exactly 131,072,000 bytes: in memory
        { 5121, 6400, true, false },
        { 8192, 7616, true, false }, // exactly 249,561,088 bytes
        { 8192, 7617, true, true },
        { 4000, 9000, true, false },
    };
    const MPDocumentCaptureImageUtils utils;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const auto image = Image::blank(c.w, c.h);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(utils.imageShouldBeRotatedWithSliceApproach(image.get()), c.slices);
        EXPECT_EQ(utils.isImageTooHugeToRotate(image.get()), c.tooHuge);
    }
    EXPECT_FALSE(utils.imageShouldBeRotatedWithSliceApproach(nullptr));
    EXPECT_FALSE(utils.isImageTooHugeToRotate(nullptr));
}

TEST(MPDocumentCaptureImageUtils, StripsOfA4000By9000Image)
{
    const platform::testing::TemporaryFolder folder;
    const MPDocumentCaptureImageUtils utils;
    const auto image = solid(4000, 9000, platform::Color::fromRGB255(200, 40, 40));
    const auto strips = utils.slicesOfImage(*image, folder.path());
    ASSERT_TRUE(strips.has_value());
    // The strip width is 7,864,320 / 9000 = 873 rounded down. Four such strips cover 3492 columns
    // and the last takes the remaining 508; each name carries the strip's left edge.
    const std::vector<std::pair<std::string, int>> expected { { "Slice0.jpg", 873 }, { "Slice873.jpg", 873 },
        { "Slice1746.jpg", 873 }, { "Slice2619.jpg", 873 }, { "Slice3492.jpg", 508 } };
    ASSERT_EQ(strips->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Order matters as well as names: the turn places each strip by adding up the widths of
        // those before it.
        EXPECT_EQ((*strips)[i], folder.file(expected[i].first));
        const auto strip = Image::fromFile((*strips)[i]);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->pixelWidth(), expected[i].second);
        EXPECT_EQ(strip->pixelHeight(), 9000);
    }
    MPDocumentCaptureImageUtils::cleanSlicesDataAtPaths(*strips);
    EXPECT_TRUE(entriesOf(folder.path()).empty());
    // A folder that cannot be written gives no strips and leaves nothing.
    EXPECT_FALSE(utils.slicesOfImage(*image, folder.file("missing/deeper")).has_value());
}

// Takes the strip road for small images, with strips `stripWidth` wide.
class SmallStripUtils : public MPDocumentCaptureImageUtils {
public:
    explicit SmallStripUtils(int stripWidth) : m_stripWidth(stripWidth) { }
    // Only the strip decision is forced; the check for images too huge to turn still applies.
    bool imageShouldBeRotatedWithSliceApproach(const platform::Image* image) const override { return image != nullptr; }
    // Runs once, after the strips are written and before the turn reads them back.
    std::function<void()> afterSlicing;
    bool failBitmap { false };

    std::optional<std::vector<std::string>> slicesOfImage(const platform::Image& image, const std::string& folder) const override
    {
        auto strips = MPDocumentCaptureImageUtils::slicesOfImage(image, folder);
        if (afterSlicing) {
            // The hook is taken out before it is called, so a later slicing by the same object
            // cannot run it again. The method is const, hence the cast; the objects that set a
            // hook are themselves not const, which makes the write valid.
            auto once = std::exchange(const_cast<SmallStripUtils*>(this)->afterSlicing, nullptr);
            once();
        }
        return strips;
    }

protected:
    std::unique_ptr<platform::ImageRenderer> makeBitmap(int w, int h) const override
    {
        // Failing here comes after slicing, so the strips are already on disk when the turn gives
        // up.
        return failBitmap ? nullptr : MPDocumentCaptureImageUtils::makeBitmap(w, h);
    }
    // The base class divides this by the height: for width 8, 320 / 40 = 8, so a 30 x 40 image is
    // cut into strips of 8, 8, 8 and 6.
    std::int64_t slicePixelBudget() const override { return m_stripWidth * 40; } // images here are 40 high

private:
    int m_stripWidth;
};

void expectSolidNear(const ImageRef& image, int w, int h, std::uint32_t colour)
{
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->pixelWidth(), w);
    ASSERT_EQ(image->pixelHeight(), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = image->pixel(x, y);
            // Blue, green and red are compared, each within 6 levels to allow for JPEG rounding;
            // alpha is left out.
            for (int shift : { 0, 8, 16 })
                ASSERT_NEAR(int(p >> shift & 0xff), int(colour >> shift & 0xff), 6) << "at " << x << "," << y;
        }
}

TEST(MPDocumentCaptureImageUtils, TwoStripTurnsAtOnceDoNotMix)
{
    const ContainerScope container;
    const std::string red = container.file("red.jpg"), blue = container.file("blue.jpg");
    // The status is true when the write failed, so false means the file is there.
    ASSERT_FALSE(platform::FileManager::writeAtomically(red, solid(30, 40, platform::Color(1, 0, 0))->jpegData(1.0)));
    ASSERT_FALSE(platform::FileManager::writeAtomically(blue, solid(30, 40, platform::Color(0, 0, 1))->jpegData(1.0)));

    SmallStripUtils utils(8);
    ImageRef inner;
    // A second turn of another picture of the same size runs between the
    // first one's strip writing and its drawing.
    utils.afterSlicing = [&] { inner = SmallStripUtils(8).imageByRotating90ImageAtPath(blue, 1); };
    // Both turns write files called Slice0, Slice8, Slice16 and Slice24. In a shared folder the
    // blue strips would replace the red ones, or their cleanup would delete them, before the outer
    // turn draws.
    const auto outer = utils.imageByRotating90ImageAtPath(red, -1);
    expectSolidNear(outer, 40, 30, 0xffff0000u);
    expectSolidNear(inner, 40, 30, 0xff0000ffu);
    EXPECT_TRUE(entriesOf(platform::Container::cachesDirectory()).empty());
}

TEST(MPDocumentCaptureImageUtils, FailedStripTurnLeavesNoStrips)
{
    const ContainerScope container;
    const std::string path = container.file("page.jpg");
    ASSERT_FALSE(platform::FileManager::writeAtomically(path, solid(30, 40, platform::Color(0, 1, 0))->jpegData(1.0)));
    SmallStripUtils utils(8);
    utils.failBitmap = true;
    // The early return skips the explicit strip cleanup, so the empty folder checked next depends
    // on the destructor of the private slice folder.
    EXPECT_EQ(utils.imageByRotating90ImageAtPath(path, 1), nullptr);
    EXPECT_TRUE(entriesOf(platform::Container::cachesDirectory()).empty());
    // A missing file gives no image either.
    EXPECT_EQ(MPDocumentCaptureImageUtils().imageByRotating90ImageAtPath(container.file("none.jpg"), 1), nullptr);
}

TEST(MPDocumentCaptureImageUtils, SmallFileIsTurnedInOnePiece)
{
    const ContainerScope container;
    const std::string path = container.file("small.jpg");
    ASSERT_FALSE(platform::FileManager::writeAtomically(path, solid(30, 40, platform::Color(0, 0, 1))->jpegData(1.0)));
    // The bitmap is the only allocation in the one-piece road: a failing
    // one proves no strip was made either.
    NoMemoryUtils failing;
    EXPECT_EQ(failing.imageByRotating90ImageAtPath(path, 1), nullptr);
    // At 30 x 40 x 4 = 4,800 bytes the unmodified class stays far below the strip threshold.
    expectSolidNear(MPDocumentCaptureImageUtils().imageByRotating90ImageAtPath(path, 1), 40, 30, 0xff0000ffu);
    EXPECT_TRUE(entriesOf(platform::Container::cachesDirectory()).empty());
}

// Big blocks of distinct colours, so that any wrong turn shows.
ImageRef blocks(int w, int h)
{
    platform::ImageRenderer r({ double(w), double(h) }, 1, true);
    const int bw = 160, bh = 128;
    // The grid may run past the edge and is cut off there: at a height of 5136 the 41st row starts
    // at 5120 and shows only 16 pixels.
    for (int by = 0; by * bh < h; ++by)
        for (int bx = 0; bx * bw < w; ++bx) {
            // 37 and 53 are odd, so their multiples repeat modulo 256 only after 256 steps. Red
            // therefore identifies the column and green the row, and no two blocks of the large
            // image share a colour.
            r.context().setFillColor(platform::Color::fromRGB255((bx * 37) % 256, (by * 53) % 256, ((bx + by) * 29) % 256));
            r.context().fillRect({ double(bx * bw), double(by * bh), double(bw), double(bh) });
        }
    return r.image();
}

TEST(MPDocumentCaptureImageUtils, StripTurnOfALargeFileMatchesJpegtran)
{
    const ContainerScope container;
    // 6400 x 5136 x 4 bytes is beyond the strip threshold (sides in whole
    // JPEG blocks, so jpegtran turns it perfectly).
    const int w = 6400, h = 5136;
    const std::string source = container.file("large.jpg"), reference = container.file("reference.jpg");
    ASSERT_FALSE(platform::FileManager::writeAtomically(source, blocks(w, h)->jpegData(0.95)));
    // jpegtran rearranges the coded blocks without decoding to pixels, so the reference owes
    // nothing to the drawing code under test. With -perfect it fails rather than leave edge blocks
    // unturned, and the test needs the tool on the path.
    const std::string command = "jpegtran -rotate 90 -perfect -outfile '" + reference + "' '" + source + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const MPDocumentCaptureImageUtils utils;
    // Guards the test itself: if the limit were raised, the turn would quietly take the one-piece
    // road and prove nothing about strips.
    ASSERT_TRUE(utils.imageShouldBeRotatedWithSliceApproach(Image::fromFile(source).get()));
    const auto turned = utils.imageByRotating90ImageAtPath(source, -1); // clockwise, as jpegtran's 90
    const auto expected = Image::fromFile(reference);
    ASSERT_NE(turned, nullptr);
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(turned->pixelWidth(), h);
    ASSERT_EQ(turned->pixelHeight(), w);
    ASSERT_EQ(expected->pixelWidth(), h);
    // Both went through JPEG coding (the strips at full quality), so they
    // agree closely but not exactly; block edges carry the differences.
    long long total = 0, samples = 0, far = 0;
    // A step of 5 shares no factor with the block sizes, so the samples fall on every position
    // within a block. It still leaves 1280 x 1028 points, or 3,947,520 channel samples.
    for (int y = 0; y < w; y += 5)
        for (int x = 0; x < h; x += 5) {
            const std::uint32_t a = turned->pixel(x, y), b = expected->pixel(x, y);
            for (int shift : { 0, 8, 16 }) {
                const int d = std::abs(int(a >> shift & 0xff) - int(b >> shift & 0xff));
                total += d;
                // Counts channels that are clearly wrong, which an average over millions of
                // samples could hide.
                far += d > 24;
                ++samples;
            }
        }
    // The mean catches a slight shift of the whole picture, and the share of far samples catches a
    // local error: even the narrowest strip covers about 4 % of the image, well above the 0.2 %
    // allowed.
    EXPECT_LT(double(total) / double(samples), 1.5);
    EXPECT_LT(double(far) / double(samples), 0.002);
    EXPECT_TRUE(entriesOf(platform::Container::cachesDirectory()).empty());
}

} // namespace capture_image_utils_test
