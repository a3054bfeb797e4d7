/*
 * Feeds JPEG pages made by cjpeg to the two preview functions: one returns the finished preview,
 * the other a reduced decode of the page with the factor still to apply. The first tests check
 * sizes and that the picture stays upright, the next sends the reduced decode through the image
 * processing manager and expects the same preview size, and the last feeds files that hold no
 * picture. The pages live in a temporary folder for each test, and the cjpeg command must be on
 * the path.
 */
#include "scanning/MPScanPagePreviewImage.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "capture/MPImageProcessingManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace scan_page_preview_image_test {

// A scanned page made by cjpeg (libjpeg's own encoder) from a PPM: white
// paper with a dark band over its top quarter.
bool writeScannedPage(const std::string& folder, const std::string& name, int width, int height)
{
    const std::string ppm = folder + "/" + name + ".ppm";
    {
        // The inner scope closes the stream, and so flushes the PPM to disk, before cjpeg reads
        // it.
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        // Three equal bytes per pixel make a gray, 0xF0 for the paper and 0x20 for the band, so
        // the tests may look at one colour channel.
        std::string row(static_cast<std::size_t>(width) * 3, '\xF0');
        std::string band(static_cast<std::size_t>(width) * 3, '\x20');
        // The division rounds down: a page 3300 rows high gets rows 0 to 824 dark, one 2550 high
        // rows 0 to 636.
        for (int y = 0; y < height; ++y)
            out.write(y < height / 4 ? band.data() : row.data(), static_cast<std::streamsize>(row.size()));
        if (!out)
            return false;
    }
    // The single quotes keep spaces in the folder name from splitting the arguments, so neither
    // name may hold a single quote itself.
    const std::string command = "cjpeg -quality 85 -outfile '" + folder + "/" + name + ".jpg' '" + ppm + "'";
    // A cjpeg that is not installed gives a non-zero status too, so the caller sees false for it
    // as for a failed conversion.
    return std::system(command.c_str()) == 0;
}

struct PreviewCase {
    const char* what;
    int width, height; // the page in pixels
    // The box the preview must fit in, in pixels; the page keeps its proportions, so usually one
    // side only reaches the limit.
    double maxWidth, maxHeight;
    int previewWidth, previewHeight; // factor = the smaller ratio, sides rounded down
};

const PreviewCase kPreviewCases[] = {
    // 300-dpi letter, 8.5 x 11 in. Factor 1024 / 2550 (1366 / 3300 is
    // larger): 1024 x 3300 x 1024 / 2550 = 1325.18, so 1024 x 1325.
    { "300-dpi letter on a 1024 x 1366 screen", 2550, 3300, 1024, 1366, 1024, 1325 },
    // Factor 390 / 2550: 390 x 504.7, so 390 x 504.
    { "300-dpi letter on a 390 x 844 screen", 2550, 3300, 390, 844, 390, 504 },
    // Landscape: factor 1024 / 3300: 1024 x 791.27, so 1024 x 791.
    { "300-dpi letter turned on its side", 3300, 2550, 1024, 1366, 1024, 791 },
    // A small scan is enlarged: factor 1024 / 600 (1366 / 800 is
    // larger): 1024 x 1365.3, so 1024 x 1365.
    { "a small scan is enlarged", 600, 800, 1024, 1366, 1024, 1365 },
};

TEST(MPScanPagePreviewImage, APageBecomesAPreviewOfTheScreensSize)
{
    // One folder serves all the cases: each turn writes page.ppm and page.jpg over those of the
    // turn before, so a page must be checked before the next is made.
    platform::testing::TemporaryFolder folder;
    for (const auto& c : kPreviewCases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeScannedPage(folder.path(), "page", c.width, c.height)) << "cjpeg (package libjpeg-turbo-progs) failed";
        const std::string page = folder.file("page.jpg");

        auto preview = MPScanPagePreviewImageForFile(page, { c.maxWidth, c.maxHeight });
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->pixelWidth(), c.previewWidth);
        EXPECT_EQ(preview->pixelHeight(), c.previewHeight);
        // The dark band stays at the top, the paper below it.
        EXPECT_LT(preview->pixel(c.previewWidth / 2, c.previewHeight / 10) & 0xff, 0x40u);
        // The limits 0x40 and 0xD0 leave room around 0x20 and 0xF0 for JPEG loss and scaling. The
        // samples lie well inside their areas: for a preview 1325 high, row 132 is in the band,
        // which ends near row 331, and row 662 is in the paper.
        EXPECT_GT(preview->pixel(c.previewWidth / 2, c.previewHeight / 2) & 0xff, 0xD0u);

        auto source = MPScanPagePreviewSourceForFile(page, { c.maxWidth, c.maxHeight });
        ASSERT_TRUE(source.image);
        // The full size and factor describe the page in the file, not the smaller image that was
        // decoded from it. For the first case the factor is min(1024 / 2550, 1366 / 3300) =
        // min(0.4016, 0.4139) = 0.4016.
        EXPECT_EQ(source.fullPixelSize, (platform::Size { double(c.width), double(c.height) }));
        EXPECT_DOUBLE_EQ(source.fullScaleFactor, std::min(c.maxWidth / c.width, c.maxHeight / c.height));
    }
}

// Decoding at half size holds a quarter of the page's pixels in memory, yet still covers the
// preview, so the step that follows only has to shrink the image.
TEST(MPScanPagePreviewImage, ALetterPageIsReadAtAReducedScale)
{
    platform::testing::TemporaryFolder folder;
    ASSERT_TRUE(writeScannedPage(folder.path(), "letter", 2550, 3300));
    // The preview needs 1024 x 1326 covered: libjpeg's 4/8 gives
    // 1275 x 1650 (3/8 gives only 957 wide).
    auto source = MPScanPagePreviewSourceForFile(folder.file("letter.jpg"), { 1024, 1366 });
    ASSERT_TRUE(source.image);
    EXPECT_EQ(source.image->pixelWidth(), 1275);
    EXPECT_EQ(source.image->pixelHeight(), 1650);
}

// Keeps the last scaled image and its operation ID; the image turning non-null is what the test
// waits for.
class ScalingRecorder : public MPImageProcessingManagerDelegate {
public:
    platform::ImageRef image;
    std::string operationID;
    void imageProcessingManagerDidFinishImageScaling(
        MPImageProcessingManager&, const platform::ImageRef& scaled, const platform::Value&, const std::string& id) override
    {
        image = scaled;
        operationID = id;
    }
};

TEST(MPScanPagePreviewImage, TheImageProcessingManagerMakesTheSamePreviewFromTheSource)
{
    platform::testing::TemporaryFolder folder;
    ASSERT_TRUE(writeScannedPage(folder.path(), "letter", 2550, 3300));
    auto source = MPScanPagePreviewSourceForFile(folder.file("letter.jpg"), { 1024, 1366 });
    ASSERT_TRUE(source.image);

    auto manager = std::make_shared<MPImageProcessingManager>();
    auto recorder = std::make_shared<ScalingRecorder>();
    // The factor passed here applies to the reduced source, not to the page: 1024 / 1275 is about
    // 0.803, and 1650 x 0.803 gives 1325 after rounding down. The full factor of 0.4016 would
    // shrink the image twice.
    manager->scaleImage(source.image,
        platform::Value::dictionary({ { MPImageProcessingManager::kScaleFactorKey, double(source.scaleFactor) } }), recorder,
        "page-1");
    // The result comes through the delegate, so the run loop has to turn until it is there;
    // manager and recorder are held by this function meanwhile.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return recorder->image != nullptr; }));
    EXPECT_EQ(recorder->operationID, "page-1");
    EXPECT_EQ(recorder->image->pixelWidth(), 1024);
    EXPECT_EQ(recorder->image->pixelHeight(), 1325);
}

TEST(MPScanPagePreviewImage, APageThatIsNoPictureHasNoPreview)
{
    platform::testing::TemporaryFolder folder;
    const std::string html = "<!DOCTYPE html><html><body>Scan failed</body></html>";
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // it is read.
    std::ofstream(folder.file("html.jpg")) << html;
    // Opening the stream creates the file; with nothing written it stays at zero bytes.
    std::ofstream(folder.file("empty.jpg")).flush();
    // The name missing.jpg is never written, so it stands for a file that cannot be opened.
    for (const char* name : { "html.jpg", "empty.jpg", "missing.jpg" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(MPScanPagePreviewImageForFile(folder.file(name), { 1024, 1366 }), nullptr);
        const auto source = MPScanPagePreviewSourceForFile(folder.file(name), { 1024, 1366 });
        EXPECT_EQ(source.image, nullptr);
        EXPECT_EQ(source.scaleFactor, 0);
    }
}

} // namespace scan_page_preview_image_test
