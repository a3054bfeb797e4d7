// The rasterizer: band sizes, where page content lands in the bands, the
// white fill, the back-side turn, the row packer and the band bitmap's
// row blocks.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXRasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXRowPacker.h"

namespace trux_rasterizer_test {

// A page in points (72 dpi here, so a point is a pixel) that draws opaque
// red rows [redTop, redBottom) across its width, or nothing at all.
class StripeDocument : public GBDocument, public GBContentRendering, public TRUXDocument, public TRUXRasterBanding {
public:
    StripeDocument(double redTop, double redBottom) : m_redTop(redTop), m_redBottom(redBottom) { }
    std::size_t pageCount() const override { return 1; }
    GBContentRendering* contentRenderer() override { return this; }
    void renderPage(std::size_t, platform::GraphicsContext& context) override
    {
        // An empty or reversed range draws nothing, which is how the blank pages below are made
        // with (0, 0).
        if (m_redBottom <= m_redTop)
            return;
        context.setFillColor(platform::Color(1, 0, 0, 1));
        // The width of 10000 exceeds the page widths used here, so the stripe reaches across the
        // whole row, also after the half turn.
        context.fillRect(platform::Rect { { 0, m_redTop }, { 10000, m_redBottom - m_redTop } });
    }
    TRUXRasterBanding* rasterBander() override { return this; }
    TRUXImageEnhancer* rasterProcessor() override { return nullptr; }
    unsigned bandHeight() const override { return kBandHeight; }

private:
    double m_redTop, m_redBottom;
};

bool isRed(const std::uint8_t* rgb) { return rgb[0] == 255 && rgb[1] == 0 && rgb[2] == 0; }
bool isWhite(const std::uint8_t* rgb) { return rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255; }

// Every page row's colour (true = red), band after band.
std::vector<bool> redRows(TRUXRasterizer& rasterizer, std::vector<std::uint32_t>* heights = nullptr)
{
    std::vector<bool> rows;
    while (auto* slice = rasterizer.nextRasterSlice()) {
        if (heights)
            heights->push_back(slice->height());
        for (std::uint32_t y = 0; y < slice->height(); ++y) {
            const std::uint8_t* row = slice->bytes() + std::size_t(y) * slice->bytesPerRow();
            // The first pixel stands for its row, as the stripe spans the full width. A blend of
            // red and white would be neither colour and fails the check below.
            const bool red = isRed(row);
            EXPECT_TRUE(red || isWhite(row)) << "row " << rows.size();
            rows.push_back(red);
        }
    }
    return rows;
}

TEST(TRUXRasterizer, BandsOf128RowsAndAShorterLastOne)
{
    struct Case {
        double height;
        std::vector<std::uint32_t> slices;
    };
    // 300 rows are two full bands and 44 more. 256 is an exact multiple and must not yield an
    // empty third band. The half row of 300.5 is dropped, and a page of 5 rows is shorter than one
    // band.
    const Case cases[] = {
        { 300, { 128, 128, 44 } },
        { 256, { 128, 128 } },
        { 300.5, { 128, 128, 44 } },
        { 5, { 5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        // The rasterizer keeps just a weak reference, so this pointer has to stay alive while the
        // bands are drawn.
        auto document = std::make_shared<StripeDocument>(0, 0);
        TRUXRasterizer rasterizer(document, { 72, 72 }, { 16, c.height }, 0, {});
        std::vector<std::uint32_t> heights;
        redRows(rasterizer, &heights);
        EXPECT_EQ(heights, c.slices);
        EXPECT_EQ(rasterizer.rowsLeftToRender(), 0u);
        // Asking again after the end must keep giving null.
        EXPECT_EQ(rasterizer.nextRasterSlice(), nullptr);
    }
}

TEST(TRUXRasterizer, ContentLandsOnItsPageRowsAcrossBandsAndEmptyContentPrintsWhite)
{
    // The stripe crosses the band edge at row 128: rows 120 to 127 end the first band, and rows
    // 128 to 139 are the first 12 of the second. A wrong offset would show as a gap or a repeat
    // there.
    auto document = std::make_shared<StripeDocument>(120, 140);
    TRUXRasterizer rasterizer(document, { 72, 72 }, { 16, 300 }, 0, {});
    auto rows = redRows(rasterizer);
    ASSERT_EQ(rows.size(), 300u);
    for (std::size_t y = 0; y < rows.size(); ++y)
        EXPECT_EQ(rows[y], y >= 120 && y < 140) << "row " << y;

    auto blank = std::make_shared<StripeDocument>(0, 0);
    // 130 rows make a second band of two rows, so the white fill is checked in a short band too.
    TRUXRasterizer white(blank, { 72, 72 }, { 16, 130 }, 0, {});
    for (bool red : redRows(white))
        EXPECT_FALSE(red);
}

TEST(TRUXRasterizer, ResolutionScalesPointsToPrinterPixels)
{
    // 10 points at 144 dpi are 20 pixels.
    auto document = std::make_shared<StripeDocument>(10, 20);
    // The scale is 144 / 72 = 2, so the stripe from 10 to 20 points covers pixel rows 20 to 39.
    TRUXRasterizer rasterizer(document, { 144, 144 }, { 8, 200 }, 0, {});
    auto rows = redRows(rasterizer);
    ASSERT_EQ(rows.size(), 200u);
    for (std::size_t y = 0; y < rows.size(); ++y)
        EXPECT_EQ(rows[y], y >= 20 && y < 40) << "row " << y;
}

TEST(TRUXRasterizer, TheBackSideTurnPutsTheTopOfThePageAtTheBottom)
{
    const double width = 16, height = 200;
    // The rotation acts on a point first and gives (-x, -y); the translation then brings it back
    // onto the page. In the other order the page would land outside.
    auto turn = platform::AffineTransform::identity().translated(width, height).rotated(std::numbers::pi);
    // A point (x, y) lands at (width - x, height - y).
    auto p = turn.apply(platform::Point { 3, 5 });
    // A tolerance is needed because the sine of the double nearest to pi is not exactly zero.
    EXPECT_NEAR(p.x, width - 3, 1e-9);
    EXPECT_NEAR(p.y, height - 5, 1e-9);

    // The top ten rows land on rows 190 to 199, which lie in the second band, so the turn and the
    // band shift are tested together.
    auto document = std::make_shared<StripeDocument>(0, 10);
    TRUXRasterizer rasterizer(document, { 72, 72 }, { width, height }, 0, turn);
    auto rows = redRows(rasterizer);
    ASSERT_EQ(rows.size(), 200u);
    for (std::size_t y = 0; y < rows.size(); ++y)
        EXPECT_EQ(rows[y], y >= 190) << "row " << y;
}

TEST(TRUXRowPacker, KeepsBytesOneToThreeOfEveryPixelInWordStepsAndSingly)
{
    // The packer takes blocks of 16 pixels and then single ones: 1 is singles alone, 16 one block
    // alone, 17 a block and one pixel, 35 two blocks and three pixels.
    for (std::size_t count : { std::size_t(1), std::size_t(16), std::size_t(17), std::size_t(35) }) {
        SCOPED_TRACE(count);
        std::vector<std::uint8_t> source(count * 4);
        // Seven is odd, so the byte values repeat only after 256 steps. The longest source has 140
        // bytes, so no two are equal and a misplaced byte cannot go unnoticed.
        for (std::size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<std::uint8_t>(i * 7 + 1);
        // One spare byte after the packed pixels serves as a marker that must survive.
        std::vector<std::uint8_t> packed(count * 3 + 1, 0xEE);
        truxPackXRGBToRGB(packed.data(), source.data(), count);
        for (std::size_t p = 0; p < count; ++p)
            for (std::size_t k = 0; k < 3; ++k)
                ASSERT_EQ(packed[p * 3 + k], source[p * 4 + 1 + k]) << "pixel " << p << " byte " << k;
        EXPECT_EQ(packed.back(), 0xEE) << "nothing is written past the last pixel";
    }
}

TEST(TRUXRasterSlice, RefusesEmptyOrTinyStorage)
{
    // 1 × 2 is exactly the refused limit of 2 bytes; the slice of 1 × 3 below is one byte over it
    // and holds a single pixel.
    EXPECT_THROW(TRUXRasterSlice(1, 2), std::invalid_argument);
    EXPECT_THROW(TRUXRasterSlice(0, 30), std::invalid_argument);
    EXPECT_THROW(TRUXRasterSlice(30, 0), std::invalid_argument);
    TRUXRasterSlice slice(1, 3);
    EXPECT_EQ(slice.pixelsNumber(), 1u);
    EXPECT_EQ(slice.mutableData().size(), 3u);
}

TEST(TRUXBitmapContext, LendsWholeRowsAndCopiesPartialOnes)
{
    // Fractions are cut off, giving 4 by 3 pixels and 4 × 4 = 16 bytes a row.
    auto bitmap = TRUXBitmapContext::bitmapContextWithSize({ 4.7, 3.2 });
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->size(), (platform::Size { 4, 3 }));
    EXPECT_EQ(bitmap->bytesPerRow(), 16u);
    auto* context = bitmap->graphicsContext();
    ASSERT_TRUE(context);
    context->setFillColor(platform::Color(0, 0, 1, 1));
    // Paints the single pixel in column 2 of row 1.
    context->fillRect(platform::Rect { { 2, 1 }, { 1, 1 } });
    std::uint8_t* pixels = bitmap->data();
    ASSERT_TRUE(pixels);
    // Undrawn pixels stay all zero; the blue one reads X, R, G, B.
    const std::uint8_t blue[4] = { 255, 0, 0, 255 };
    // Row 1 starts at byte 16 and column 2 is 8 bytes further, so the pixel occupies bytes 24 to
    // 27.
    EXPECT_EQ(std::vector<std::uint8_t>(pixels + 16 + 8, pixels + 16 + 12), std::vector<std::uint8_t>(blue, blue + 4));
    EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + 4), std::vector<std::uint8_t>(4, 0));

    // The full width of 4 is asked for, so the block is lent and its pointer is the start of row 1
    // in the bitmap itself.
    auto whole = bitmap->dataForRect(platform::Rect { { 0, 1 }, { 4, 2 } });
    EXPECT_TRUE(whole.isLent());
    EXPECT_EQ(whole.bytes, pixels + 16);

    // Two of four columns are not contiguous in the bitmap, so they are copied without gaps; the
    // copy begins with the blue pixel at column 2, row 1.
    auto part = bitmap->dataForRect(platform::Rect { { 2, 1 }, { 2, 2 } });
    ASSERT_FALSE(part.isLent());
    ASSERT_EQ(part.copy.size(), 2u * 2u * 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(part.copy.begin(), part.copy.begin() + 4), std::vector<std::uint8_t>(blue, blue + 4));

    // Even a single row is copied when it is not full width: 3 pixels of 4 bytes are 12.
    auto narrow = bitmap->dataForRect(platform::Rect { { 0, 0 }, { 3, 1 } });
    EXPECT_FALSE(narrow.isLent());
    EXPECT_EQ(narrow.copy.size(), 12u);

    // A width of 0.5 is cut to 0, and no bitmap is made for it.
    EXPECT_FALSE(TRUXBitmapContext::bitmapContextWithSize({ 0.5, 10 }));
}

} // namespace trux_rasterizer_test
