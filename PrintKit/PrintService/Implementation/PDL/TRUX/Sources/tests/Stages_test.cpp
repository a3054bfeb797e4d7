// The raster stages on their own: scaler, colour matcher, halftoner and
// the Wimble filter.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ColorMaps.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ColorMatcher.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/HalftoneTables.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Halftoner.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Scaler.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/WimbleFilter.h"

#include <gtest/gtest.h>

#include <bit>
#include <numeric>
#include <vector>

using namespace trux;

namespace {

using Bytes = std::vector<uint8_t>;

// Feeds one planar row of `width` items to the scaler; answers the row
// copies made and the output row.
int ScaleRow(Scaler_Open& scaler, const Bytes& row, Bytes& out, uint32_t outWidth)
{
    // Starts from a default record, so nothing set for the previous row carries over.
    scaler.input = RowRecord();
    scaler.input.colorData = row.data();
    scaler.input.colorSize = static_cast<uint32_t>(row.size());
    scaler.Process(&scaler.input);
    int copies = 0;
    // A null row means the copies are used up. When the scaler gives no row, out keeps its earlier
    // content and the answer is 0.
    while (const uint8_t* r = scaler.NextOutputRow(Processor::planeColor)) {
        out.assign(r, r + outWidth);
        ++copies;
    }
    return copies;
}

// Each item holds its own index, so an output byte tells which input pixel it was copied from.
// Indexes above 255 would wrap, so n must stay at 256 or below.
Bytes Ramp(uint32_t n)
{
    Bytes b(n);
    std::iota(b.begin(), b.end(), 0);
    return b;
}

// Works only on the output of a Ramp row, where a value is a source index: { 0, 1, 1, 2 } gives
// counts 1, 2, 1. Values beyond the input are left out.
std::vector<int> CopyCounts(const Bytes& out, uint32_t inputItems)
{
    std::vector<int> counts(inputItems, 0);
    for (uint8_t v : out)
        if (v < inputItems)
            ++counts[v];
    return counts;
}

} // namespace

// Each block checks one ratio of output to input, across the row through the ramp values and down
// the page through the number of row copies.
TEST(Scaler, FractionalFactorsSpreadTheExtraCopies)
{
    DefaultSystemServices services;
    {
        // Copies come in whole numbers, so the half is carried to the next item: 1.5 gives 1 and
        // keeps 0.5, then 0.5 + 1.5 gives 2. Four rows make six.
        Scaler_Open s(&services, 200, 300, 200, 0, 1); // 1.5
        Bytes out;
        std::vector<int> rowCounts;
        for (int r = 0; r < 4; ++r)
            rowCounts.push_back(ScaleRow(s, Ramp(200), out, 300));
        EXPECT_EQ(rowCounts, (std::vector<int> { 1, 2, 1, 2 }));
        std::vector<int> counts = CopyCounts(out, 200);
        EXPECT_EQ(counts[0], 1);
        EXPECT_EQ(counts[1], 2);
        EXPECT_EQ(counts[2], 1);
        s.FlushPending();
        EXPECT_EQ(ScaleRow(s, Ramp(200), out, 300), 1); // the remainder restarts
    }
    {
        Scaler_Open s(&services, 150, 200, 150, 0, 1); // 1.333…
        Bytes out;
        ScaleRow(s, Ramp(150), out, 200);
        std::vector<int> counts = CopyCounts(out, 150);
        // The first 149 pixels are worth 149 × 200 / 150 = 198.67 places, of which 198 are whole.
        // The last pixel must then fill the remaining two.
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0) - counts[149], 198);
        EXPECT_EQ(out[199], 149); // the last pixel fills the row
    }
    {
        Scaler_Open s(&services, 100, 50, 100, 0, 1); // 0.5
        Bytes out;
        // Half a row is not yet a whole one, so the first row gives no output and the second
        // completes it.
        EXPECT_EQ(ScaleRow(s, Ramp(100), out, 50), 0);
        EXPECT_EQ(ScaleRow(s, Ramp(100), out, 50), 1);
        EXPECT_EQ(out[0], 1); // every second pixel, starting with the second
        EXPECT_EQ(out[1], 3);
    }
    {
        Scaler_Open s(&services, 10, 2, 1, 0, 1);
        Bytes out;
        // With a whole factor of 2 there is no remainder: 10 pixels become 20 and the row comes
        // out twice.
        EXPECT_EQ(ScaleRow(s, Ramp(10), out, 20), 2);
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[19], 9);
    }
    Scaler_Open tooLarge(&services, 10, 33, 1, 1, 3);
    // An unsupported factor is reported in the result field after construction, so a caller has to
    // look there before sending rows.
    EXPECT_EQ(tooLarge.result, kScaleTooLarge);
}

TEST(ColorMatcher, InterpolationAndPlanes)
{
    DefaultSystemServices services;
    ColorMatcher_Open matcher(&services, ColorMaps::WillowNormal(), nullptr, nullptr, 4, 4);
    uint8_t k, c, m, y;
    matcher.Interpolate(ColorMaps::WillowNormal(), 0, 0, 0, k, c, m, y);
    // Black sits exactly on a lattice point, so the map entry must come back unchanged.
    EXPECT_EQ((std::vector<int> { k, c, m, y }), (std::vector<int> { 255, 122, 114, 114 }));
    // Pure red lies 31/32 of the way from lattice point (224, 0, 0) to the
    // map's red entry, which has no black.
    matcher.Interpolate(ColorMaps::WillowNormal(), 255, 0, 0, k, c, m, y);
    // The map has 9 points per axis, 32 apart, and red is the slowest index: 224 is step 7 and one
    // red step is 81 entries. Black is in the low byte of an entry.
    int k224 = static_cast<int>(ColorMaps::WillowNormal()[81 * 7] & 255);
    // The weight is 255 - 224 = 31 out of 32, and the shift by 5 divides by 32. A k224 of 64 would
    // give 64 - 62 = 2.
    EXPECT_EQ(k, k224 + (((0 - k224) * 31) >> 5));
    matcher.Interpolate(ColorMaps::WillowNormal(), 255, 255, 255, k, c, m, y);
    EXPECT_EQ((std::vector<int> { k, c, m, y }), (std::vector<int> { 0, 0, 0, 0 }));

    // Counts the interpolations that Process asks for. This works because Interpolate is virtual,
    // so the base class's calls arrive here before being passed on.
    struct Counting : ColorMatcher_Open {
        using ColorMatcher_Open::ColorMatcher_Open;
        void Interpolate(const ColorMap* map, int r, int g, int b, uint8_t& k, uint8_t& c, uint8_t& m, uint8_t& y) override
        {
            ++calls;
            ColorMatcher_Open::Interpolate(map, r, g, b, k, c, m, y);
        }
        int calls = 0;
    } three(&services, ColorMaps::ThreeInk(), nullptr, nullptr, 3, 5);
    // Five pixels of the same colour, three bytes each; the output is also 15 bytes, one per pixel
    // for each of three inks.
    Bytes row(15, 40);
    three.input.colorData = row.data();
    three.input.colorSize = 15;
    ASSERT_EQ(three.Process(&three.input), 1);
    EXPECT_EQ(three.calls, 1); // one colour, one interpolation
    EXPECT_EQ(three.OutputRowWidth(Processor::planeColor), 15u);

    // 729 is 9 × 9 × 9, one entry for each lattice point.
    ColorMap gray[729];
    ASSERT_EQ(MakeGrayMap(matcher, ColorMaps::CommonBlackGray(), gray), kOK);
    for (ColorMap word : gray)
        EXPECT_EQ(word & 0xFFFFFF00u, 0u); // K only
}

namespace {

// Halftones one row of `width` pixels of ink amount v on plane 0 of a
// one-ink mode; answers the dots set.
int DotsForRows(Halftoner_Open& h, uint8_t v, uint32_t width, int rows)
{
    Bytes row(width, v);
    int dots = 0;
    for (int r = 0; r < rows; ++r) {
        h.input = RowRecord();
        h.input.colorData = row.data();
        h.input.colorSize = width;
        h.Process(&h.input);
        while (const uint8_t* out = h.NextOutputRow(Processor::planeColor))
            for (uint32_t i = 0; i < h.OutputRowWidth(Processor::planeColor); ++i)
                dots += std::popcount(out[i]);
    }
    return dots;
}

} // namespace

TEST(Halftoner, OrderedDitherCoverage)
{
    DefaultSystemServices services;
    GrayMode mode(nullptr);
    int32_t ratios[6] = { 1, 1, 1, 1, 1, 1 };
    // 8 pixels by 8 rows make 64 places, so dots is the coverage out of 64: amount 130 prints 33,
    // just over half. The ends are checked closely because 1 must still print nothing and 254 must
    // already be solid.
    const struct {
        uint8_t v;
        int dots;
    } cases[] = { { 0, 0 }, { 1, 0 }, { 130, 33 }, { 253, 63 }, { 254, 64 }, { 255, 64 } };
    for (const auto& c : cases) {
        // A new halftoner for each amount starts at the same matrix row, so no case depends on the
        // one before.
        Halftoner_Open h(&services, &mode, 8, ratios, 1, 1);
        EXPECT_EQ(DotsForRows(h, c.v, 8, 8), c.dots) << int(c.v);
    }

    PrintMode linear;
    linear.inkCount = 1;
    linear.bitsPerPixel[0] = 2;
    linear.halftoneTables[0] = HalftoneTables::ThreeLevelLinear();
    Halftoner_Open three(&services, &linear, 8, ratios, 1, 1);
    // 64 pixels with two bits each give 128.
    EXPECT_EQ(DotsForRows(three, 255, 8, 8), 128); // both bits everywhere
    Halftoner_Open one(&services, &linear, 8, ratios, 1, 1);
    // 85 is a third of 255, and at that level each of the 64 pixels has one of its two bits set.
    EXPECT_EQ(DotsForRows(one, 85, 8, 8), 64); // one drop everywhere
}

TEST(Halftoner, PaddingMatrixPhaseAndGroups)
{
    DefaultSystemServices services;
    GrayMode mode(nullptr);
    int32_t ratios[6] = { 1, 1, 1, 1, 1, 1 };
    Halftoner_Open h(&services, &mode, 13, ratios, 1, 1);
    Bytes row(13, 255);
    h.input.colorData = row.data();
    h.input.colorSize = 13;
    h.Process(&h.input);
    const uint8_t* out = h.NextOutputRow(Processor::planeColor);
    ASSERT_NE(out, nullptr);
    // 13 pixels at one bit need two bytes, which leaves the three lowest bits of the second byte
    // as padding.
    EXPECT_EQ(h.OutputRowWidth(Processor::planeColor), 2u);
    EXPECT_EQ(out[1] & 0x07, 0); // pad bits stay clear

    // The first row after a flush uses matrix row 1: at v = 2 only the
    // threshold 2 of row 0 would print.
    Halftoner_Open phase(&services, &mode, 8, ratios, 1, 1);
    Bytes low(8, 2);
    phase.input.colorData = low.data();
    phase.input.colorSize = 8;
    phase.Process(&phase.input);
    EXPECT_EQ(phase.NextOutputRow(Processor::planeColor)[0], 0);
    // Six more rows bring the total to seven. Each output row is taken before the next one goes
    // in.
    for (int r = 0; r < 6; ++r) {
        phase.Process(&phase.input);
        phase.NextOutputRow(Processor::planeColor);
    }
    phase.Process(&phase.input); // the eighth row: matrix row 0
    // The leftmost pixel is the highest bit, so 0x80 means that the first column alone printed.
    EXPECT_EQ(phase.NextOutputRow(Processor::planeColor)[0], 0x80);

    // Three inks: planes 1 to 3 only; two repeats and two bits make four rows.
    PrintMode cmy;
    cmy.inkCount = 3;
    Halftoner_Open groups(&services, &cmy, 8, ratios, 1, 1);
    Bytes planes(24, 128);
    groups.input.colorData = planes.data();
    groups.input.colorSize = 24;
    groups.Process(&groups.input);
    // One row for each of the three inks; black adds none.
    EXPECT_EQ(groups.rowsReady, 3);
    PrintMode photo;
    photo.bitsPerPixel[0] = 2;
    // Doubles the resolution of plane 0 only, whose row then has twice the dots and is sent twice.
    int32_t doubled[6] = { 2, 1, 1, 1, 1, 1 };
    Halftoner_Open four(&services, &photo, 8, doubled, 1, 1);
    Bytes inks(32, 200);
    four.input.colorData = inks.data();
    four.input.colorSize = 32;
    four.Process(&four.input);
    // Plane 0 gives 2 repeats × 2 bits = 4 rows, and the three other inks give one each.
    EXPECT_EQ(four.rowsReady, 4 + 3);
    four.NextOutputRow(Processor::planeColor);
    EXPECT_EQ(four.FirstRowOfGroup(), 1);
    // 8 pixels doubled are 16 dots, or 2 bytes for one bit plane.
    EXPECT_EQ(four.OutputRowWidth(Processor::planeColor), 2u); // plane 0 twice as wide
}

namespace {

// Sends a whole page through a new filter and answers the rows in the order they come out,
// including those held back until the flush.
std::vector<Bytes> RunWimble(int32_t threshold, const std::vector<Bytes>& rows, uint32_t width)
{
    TWimbleFilter filter(width, TWimbleFilter::eBGRPixelData, threshold, 3);
    std::vector<Bytes> out;
    auto collect = [&] {
        while (true) {
            // The black plane is asked for and dropped on each turn; a null colour row ends the
            // loop.
            filter.NextOutputRow(Processor::planeBlack);
            const uint8_t* r = filter.NextOutputRow(Processor::planeColor);
            if (!r)
                break;
            out.emplace_back(r, r + width * 3);
        }
    };
    for (const Bytes& row : rows) {
        filter.input = RowRecord();
        filter.input.colorData = row.data();
        filter.input.colorSize = width * 3;
        // The filter holds rows back until a band is complete, so there is something to collect
        // only when Process answers nonzero.
        if (filter.Process(&filter.input))
            collect();
    }
    // Hands on the rows of an unfinished band; of six rows, the last two would otherwise be
    // missing.
    filter.FlushPending();
    collect();
    return out;
}

} // namespace

TEST(WimbleFilter, LowThresholdsLeaveRowsAloneAndFlatAreasBecomeBlocks)
{
    const uint32_t width = 16;
    std::vector<Bytes> rows;
    // A gentle slope in which neighbours differ by a little, so a filter that is active changes
    // it. Pixel x = 3, y = 2 is (105, 121, 92).
    for (int y = 0; y < 6; ++y) {
        Bytes row(width * 3);
        for (uint32_t x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(100 + x + y);
            row[3 * x + 1] = uint8_t(120 + (x ^ y));
            row[3 * x + 2] = uint8_t(90 + y);
        }
        rows.push_back(row);
    }
    // Thresholds this low, and negative ones, must pass the rows on byte for byte.
    EXPECT_EQ(RunWimble(2, rows, width), rows);
    EXPECT_EQ(RunWimble(-5, rows, width), rows);

    std::vector<Bytes> smooth = RunWimble(24, rows, width);
    ASSERT_EQ(smooth.size(), rows.size()); // 4 from the band, 2 from the flush
    // The first band starts at offset 0: its 4 × 4 blocks are uniform.
    for (uint32_t bx = 0; bx < width; bx += 4)
        for (int y = 0; y < 4; ++y)
            for (uint32_t x = bx; x < bx + 4; ++x)
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(smooth[y][3 * x + c], smooth[0][3 * bx + c]) << x << "," << y;

    // Edges survive: a black and a white half never mix.
    std::vector<Bytes> edge(4, Bytes(width * 3, 0xFF));
    // 24 bytes are 8 of the 16 pixels, so black meets white in the middle of the row.
    for (auto& row : edge)
        std::fill(row.begin(), row.begin() + 24, 0);
    // Averaging inside one half gives the same colour back, so a changed byte would mean that
    // pixels from both sides had been mixed.
    EXPECT_EQ(RunWimble(48, edge, width), edge);
}
