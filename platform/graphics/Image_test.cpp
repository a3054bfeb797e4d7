/*
 * Draws small pictures of known colours, sends them through encoding, decoding, scaling, cropping
 * and masking, and checks single pixels, sizes and null results. The helpers supply the input: one
 * fills a bitmap with a colour, the other encodes a GIF in memory through a write callback. Pixels
 * are read as 0xAARRGGBB; PNG and GIF colours are compared exactly, while JPEG and mask results
 * get a tolerance. The resources path and one temporary file outlive a single call, so the tests
 * that use them reset or remove them at their end.
 */
#include "platform/graphics/Image.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/graphics/GraphicsContext.h"

using namespace platform;

namespace {

// Width and height are given in points and the renderer keeps its default scale, so the tests
// count on one pixel per point: solid(4, 3, ...) is expected to come back 4 pixels wide and 3
// high.
std::shared_ptr<Image> solid(int w, int h, Color c)
{
    ImageRenderer r({ double(w), double(h) });
    r.context().setFillColor(c);
    r.context().fillRect({ 0, 0, double(w), double(h) });
    return r.image();
}

// giflib calls this for each run of encoded bytes, and UserData is the pointer that was passed to
// EGifOpen. The return value must equal length, because giflib takes any other count as a failed
// write.
int writeToVector(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* out = static_cast<Data*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// A 2x2 GIF of two frames: red then blue, 10 ms and 50 ms.
Data twoFrameGif()
{
    // The encoder keeps the address of this buffer and writes through it until EGifCloseFile adds
    // the trailer, so the bytes form a whole GIF only after that call.
    Data out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeToVector, &error);
    // Index 0 is red and index 1 is blue, which lets the frame number serve as the pixel value
    // below. GifMakeMapObject accepts only a power of two as the number of colours.
    GifColorType colours[2] = { { 255, 0, 0 }, { 0, 0, 255 } };
    ColorMapObject* map = GifMakeMapObject(2, colours);
    // Has to come before the screen descriptor, since giflib writes the version stamp with it. The
    // control extensions that hold the delays belong to GIF89a.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 2, 2, 1, 0, map);
    for (int frame = 0; frame < 2; ++frame) {
        // GIF delays count hundredths of a second, so 1 is 10 ms and 5 is 50 ms.
        GraphicsControlBlock gcb { DISPOSAL_UNSPECIFIED, false, frame == 0 ? 1 : 5, NO_TRANSPARENT_COLOR };
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        // A graphics control extension applies to the image that follows it, so it is written
        // before each image descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
        // The null local colour map makes the frame use the map of the screen descriptor.
        EGifPutImageDesc(gif, 0, 0, 2, 2, false, nullptr);
        GifPixelType row[2] = { GifPixelType(frame), GifPixelType(frame) };
        EGifPutLine(gif, row, 2);
        EGifPutLine(gif, row, 2);
    }
    EGifCloseFile(gif, &error);
    // EGifPutScreenDesc made its own copy of the map, so this one is still ours to free.
    GifFreeMapObject(map);
    return out;
}

} // namespace

TEST(Image, PNGAndJPEGRoundTrip)
{
    auto image = solid(4, 3, Color::fromRGB255(0, 150, 214));
    ASSERT_TRUE(image);
    auto png = Image::fromData(image->pngData());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->pixelWidth(), 4);
    // PNG is lossless, so the colour must match to the bit: 0, 150, 214 is 00, 96, d6 behind an
    // opaque alpha.
    EXPECT_EQ(png->pixel(1, 1), 0xff0096d6u);

    auto jpeg = Image::fromData(image->jpegData(0.9));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->pixelHeight(), 3);
    std::uint32_t p = jpeg->pixel(2, 2);
    // JPEG may shift each channel a little, hence the margin of 6 around the original red and
    // blue.
    EXPECT_NEAR(int(p >> 16 & 0xff), 0, 6);
    EXPECT_NEAR(int(p & 0xff), 214, 6);
}

TEST(Image, GIFFramesAndDelays)
{
    auto image = Image::fromData(twoFrameGif());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->frames().size(), 2u);
    EXPECT_EQ(image->frames()[0]->pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(image->frames()[1]->pixel(1, 1), 0xff0000ffu);
    EXPECT_DOUBLE_EQ(image->frameDelays()[0], 0.1); // under 20 ms counts as 100 ms
    EXPECT_DOUBLE_EQ(image->frameDelays()[1], 0.05);
    // The sum uses the raised first delay: 0.1 + 0.05, not 0.01 + 0.05.
    EXPECT_DOUBLE_EQ(image->duration(), 0.15);
}

TEST(Image, BadInputGivesNull)
{
    EXPECT_EQ(Image::fromData(Data {}), nullptr);
    EXPECT_EQ(Image::fromData(dataFromString("not a picture at all")), nullptr);
    // Half of a PNG still starts with the right signature, so here the format is recognised and it
    // is the decoding that has to fail.
    Data truncated = solid(8, 8, Color::redColor())->pngData();
    truncated.resize(truncated.size() / 2);
    EXPECT_EQ(Image::fromData(truncated), nullptr);
    // With a folder that does not exist, the lookups fail whatever artwork is installed on the
    // machine.
    Image::setResourcesPathForTesting("/nonexistent");
    EXPECT_EQ(Image::named("Missing"), nullptr);
    EXPECT_EQ(Image::named("../etc/passwd"), nullptr);
    // The path is set on the class rather than on one image, so it is cleared for the tests that
    // run after this one.
    Image::setResourcesPathForTesting({});
    // Drawing a null image draws nothing and does not crash.
    ImageRenderer r({ 2, 2 });
    r.context().drawImage(nullptr, { 0, 0, 2, 2 });
    // Zero is a fully transparent pixel, the state of a bitmap nothing was drawn on.
    EXPECT_EQ(r.image()->pixel(0, 0), 0u);
}

TEST(Image, CapInsetsKeepCornersAndStretchTheCentre)
{
    // 3x3 image: a red frame around a blue centre pixel, caps of one point.
    ImageRenderer src({ 3, 3 });
    src.context().setFillColor(Color::redColor());
    src.context().fillRect({ 0, 0, 3, 3 });
    src.context().setFillColor(Color::blueColor());
    src.context().fillRect({ 1, 1, 1, 1 });
    auto image = src.image()->resizable({ 1, 1, 1, 1 }, ImageResizingMode::Stretch);

    ImageRenderer dst({ 20, 10 });
    // The caps stay one point wide, so the blue centre is stretched over x 1 to 19 and y 1 to 9.
    // Pixel (10, 5) lies inside that area, while (0, 5) is in the left edge, which stretches only
    // downwards and stays red.
    dst.context().drawImage(image, { 0, 0, 20, 10 });
    auto out = dst.image();
    EXPECT_EQ(out->pixel(0, 0), 0xffff0000u);
    EXPECT_EQ(out->pixel(19, 9), 0xffff0000u);
    EXPECT_EQ(out->pixel(10, 5), 0xff0000ffu);
    EXPECT_EQ(out->pixel(0, 5), 0xffff0000u);
}

// A JPEG file's size comes from its header, wherever in the file the
// frame header lies; anything else has none.
TEST(Image, JPEGPixelSizeOfAFileReadsItsHeader)
{
    const Data jpeg = solid(16, 8, Color(1, 0, 0, 1))->jpegData(0.9);
    // An application segment of 60 KiB (one segment holds at most 64 KiB)
    // before the frame header, repeated to push it 180 KiB in.
    Data padded(jpeg.begin(), jpeg.begin() + 2);
    // The segments go right after the two-byte start-of-image marker copied above, and the rest of
    // the JPEG is appended after them.
    for (int i = 0; i < 3; ++i) {
        const std::size_t length = 60 * 1024;
        padded.push_back(0xFF);
        padded.push_back(0xE9);
        // The length is stored high byte first and counts its own two bytes but not the marker:
        // 61440 is written as f0 00 and followed by 61438 bytes of filler. The filler holds no
        // 0xFF, so nothing in it looks like a marker.
        padded.push_back(static_cast<std::uint8_t>(length >> 8));
        padded.push_back(static_cast<std::uint8_t>(length & 0xFF));
        padded.insert(padded.end(), length - 2, 0x20);
    }
    padded.insert(padded.end(), jpeg.begin() + 2, jpeg.end());
    // Each segment takes 61442 bytes with its marker, so the second one runs from 61444 to 122886.
    // The cut at 102400 falls inside it, before any frame header.
    const Data cutBeforeTheFrame(padded.begin(), padded.begin() + 100 * 1024);
    // Without bytes no file is written; without a size the call is expected to find none.
    struct Case {
        const char* what;
        std::optional<Data> bytes;
        std::optional<Size> size;
    };
    const Case cases[] = {
        { "a small JPEG", jpeg, Size { 16, 8 } },
        { "a frame header far in", padded, Size { 16, 8 } },
        { "cut before the frame header", cutBeforeTheFrame, std::nullopt },
        { "a PNG", solid(4, 4, Color(1, 0, 0, 1))->pngData(), std::nullopt },
        { "no file", std::nullopt, std::nullopt },
    };
    // The process id keeps test runs going on at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("jpeg-size-" + std::to_string(getpid()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the case that has no bytes would find the file of the case before it.
        std::filesystem::remove(path);
        if (c.bytes)
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes->data()), static_cast<std::streamsize>(c.bytes->size()));
        EXPECT_EQ(Image::JPEGPixelSizeOfFile(path.string()), c.size);
    }
    std::filesystem::remove(path);
}

// JPEG bytes drawn on a bitmap are decoded; on a PDF page they are
// embedded (checked by the scan PDF tests); anything else is refused.
TEST(Image, JPEGDataDrawnOnABitmapIsDecoded)
{
    Data jpeg = solid(16, 8, Color(1, 0, 0, 1))->jpegData(0.9);
    auto size = Image::JPEGPixelSize(jpeg);
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, (Size { 16, 8 }));
    EXPECT_FALSE(Image::JPEGPixelSize(solid(4, 4, Color(1, 0, 0, 1))->pngData()));
    // These bytes begin as a JPEG does but end before any frame header, so there is no size to
    // read.
    EXPECT_FALSE(Image::JPEGPixelSize(Data { 0xFF, 0xD8, 0xFF }));
    ImageRenderer renderer({ 16, 8 });
    ASSERT_TRUE(renderer.context().drawJPEGData(jpeg, { 0, 0, 16, 8 }));
    std::uint32_t pixel = renderer.image()->pixel(8, 4);
    // Loose bounds, because the red has been through JPEG compression.
    EXPECT_GT((pixel >> 16) & 0xFF, 200u);
    EXPECT_LT((pixel >> 8) & 0xFF, 60u);
    EXPECT_FALSE(renderer.context().drawJPEGData(Data { 1, 2, 3 }, { 0, 0, 16, 8 }));
}

TEST(Image, ScaleAndPDF)
{
    ImageRenderer r({ 10, 5 }, 2);
    EXPECT_EQ(r.image()->pixelWidth(), 20);
    EXPECT_EQ(r.image()->size(), (Size { 10, 5 }));

    PDFDocument pdf;
    auto& ctx = pdf.beginPage({ 200, 100 });
    ctx.setFillColor(Color::redColor());
    ctx.fillRect({ 10, 10, 50, 50 });
    // The second page stays empty; it is there for the page count looked for below.
    pdf.beginPage({ 100, 200 });
    pdf.close();
    ASSERT_TRUE(pdf.ok());
    std::string text = stringFromData(pdf.data());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind("%PDF-", 0), 0u);
    EXPECT_NE(text.find("/Count 2"), std::string::npos);
}

TEST(Image, RendererThatCannotHaveItsBitmapIsNull)
{
    // Beyond the largest bitmap side (32767 pixels).
    EXPECT_EQ(ImageRenderer::create({ 40000, 10 }), nullptr);
    // The limit applies to pixels, not points: 20000 points at scale 2 would need 40000 pixels.
    EXPECT_EQ(ImageRenderer::create({ 10, 20000 }, 2), nullptr);
    EXPECT_NE(ImageRenderer::create({ 10, 10 }), nullptr);
}

TEST(Image, TakenImageKeepsTheDrawingWithoutACopy)
{
    struct Case {
        bool opaque;
    };
    for (const Case c : { Case { false }, Case { true } }) {
        auto r = ImageRenderer::create({ 3, 2 }, 1, c.opaque);
        ASSERT_NE(r, nullptr);
        r->context().setFillColor(Color::blueColor());
        r->context().fillRect({ 1, 0, 1, 2 });
        auto image = r->takeImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixel(1, 1), 0xff0000ffu);
        // Nothing was drawn at (0, 0), so it shows how the bitmap began: black when opaque,
        // transparent otherwise.
        EXPECT_EQ(image->pixel(0, 0), c.opaque ? 0xff000000u : 0u);
        // Taking the image gives the bitmap away, so a second call has nothing left to return.
        EXPECT_EQ(r->takeImage(), nullptr);
    }
}

TEST(Image, CroppingCutsToTheBoundsInPixels)
{
    ImageRenderer renderer({ 4, 2 });
    renderer.context().setFillColor(Color::fromRGB255(255, 0, 0));
    renderer.context().fillRect({ 0, 0, 2, 2 });
    renderer.context().setFillColor(Color::fromRGB255(0, 0, 255));
    renderer.context().fillRect({ 2, 0, 2, 2 });
    auto image = renderer.image();
    ASSERT_TRUE(image);

    auto right = image->croppedToPixels({ 2, 0, 2, 2 });
    ASSERT_TRUE(right);
    EXPECT_EQ(right->pixelWidth(), 2);
    EXPECT_EQ(right->pixelHeight(), 2);
    EXPECT_EQ(right->pixel(0, 0), 0xff0000ffu);

    // The rectangle reaches from (1, 1) to (11, 11) and is cut to the 4 x 2 picture, which leaves
    // 3 x 1 pixels. Its first pixel is (1, 1) of the source, still in the red half.
    auto overhanging = image->croppedToPixels({ 1, 1, 10, 10 });
    ASSERT_TRUE(overhanging);
    EXPECT_EQ(overhanging->pixelWidth(), 3);
    EXPECT_EQ(overhanging->pixelHeight(), 1);
    EXPECT_EQ(overhanging->pixel(0, 0), 0xffff0000u);

    // A rectangle wholly outside the picture and one without area both leave no pixels, and the
    // result is null rather than an empty image.
    EXPECT_FALSE(image->croppedToPixels({ 5, 5, 2, 2 }));
    EXPECT_FALSE(image->croppedToPixels({ 0, 0, 0, 0 }));
}

namespace image_mask_test {

// A mask of black, white, mid grey and transparent columns over a red
// picture: black shows the picture, white hides it, grey shows it half,
// transparent counts as white. A picture of scale 2 keeps its scale and
// size, the mask stretched over it.
TEST(ImageMask, DarkPartsOfTheMaskLetThePictureThrough)
{
    ImageRenderer picture({ 4, 1 }, 1);
    picture.context().setFillColor(Color(1, 0, 0, 1));
    picture.context().fillRect({ 0, 0, 4, 1 });
    ImageRenderer mask({ 4, 1 }, 1);
    // Only three columns are painted; the fourth keeps the transparent start of the bitmap.
    const Color columns[] = { Color(0, 0, 0, 1), Color(1, 1, 1, 1), Color(128 / 255.0, 128 / 255.0, 128 / 255.0, 1) };
    for (int x = 0; x < 3; ++x) {
        mask.context().setFillColor(columns[x]);
        mask.context().fillRect({ double(x), 0, 1, 1 });
    }
    auto masked = picture.image()->maskedWith(*mask.image());
    ASSERT_TRUE(masked);
    // Alpha is the mask's darkness, 255 minus its grey: 255 - 128 gives 127 for the third column.
    const std::uint32_t expectedAlpha[] = { 255, 0, 127, 0 };
    for (int x = 0; x < 4; ++x) {
        const std::uint32_t p = masked->pixel(x, 0);
        EXPECT_NEAR(double(p >> 24), double(expectedAlpha[x]), 1) << x;
        // Where alpha is 0 no colour is left to check. In the grey column a premultiplied red
        // would read about 127, so expecting 255 means the pixel comes with alpha divided out.
        if (expectedAlpha[x] > 0) {
            EXPECT_NEAR(double(p >> 16 & 0xff), 255, 2) << x; // still red
        }
    }
    // 4 x 1 points at scale 2 make 8 x 2 pixels, so each pixel of the 4 x 1 mask has to cover two
    // by two of the picture's.
    ImageRenderer sharp({ 4, 1 }, 2);
    auto doubled = sharp.image()->maskedWith(*mask.image());
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->pixelWidth(), 8);
    EXPECT_EQ(doubled->pixelHeight(), 2);
    EXPECT_EQ(doubled->scale(), 2);
    EXPECT_FALSE(Image(nullptr).maskedWith(*mask.image()));
}

} // namespace image_mask_test
