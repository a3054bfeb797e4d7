// The Wimble filter's block steps, one case each, worked out by hand from the
// filter's rules: the similarity test, the averaging with its rounding bit
// (red rounded up and green down when the bit is 1, the other way round when
// it is 0; a horizontal pair in one row always uses 1), the gates and
// tolerances of each step, the band offsets 0, 5, 2, ... and the joins of the
// two row pairs of a band into 1×4, 2×4, 4×4 and 8×4 blocks.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/WimbleFilter.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

using namespace trux;

namespace wimble_filter_test {

// Pixels by letter, as the three bytes of a row in the filter's order
// (blue, green, red).
const std::map<char, std::array<uint8_t, 3>> kPixels = {
    { 'W', { 255, 255, 255 } },
    // Two colours far apart, each with a near twin one step greener and
    // redder, and the two averages of a colour with its twin.
    { 'X', { 100, 100, 100 } }, { 'x', { 100, 101, 101 } }, { 'a', { 100, 101, 100 } }, // a: bit 0 (green up)
    { 'Z', { 10, 10, 10 } }, { 'z', { 10, 11, 11 } }, { 'b', { 10, 10, 11 } },         // b: bit 1 (red up)
    // A north and a south pixel and their averages e (bit 0) and f (bit 1).
    { 'N', { 20, 21, 21 } }, { 'S', { 22, 22, 22 } }, { 'e', { 20, 22, 21 } }, { 'f', { 20, 21, 22 } },
    // Two flat tones and their averages c (bit 0) and d (bit 1).
    { 'A', { 40, 40, 40 } }, { 'B', { 40, 41, 41 } }, { 'c', { 40, 41, 40 } }, { 'd', { 40, 40, 41 } },
    // A horizontal pair: red (11 + 12 + 1) / 2, green (11 + 12) / 2, blue
    // (10 + 12) / 2 with its low bit cleared.
    { 'h', { 10, 11, 11 } }, { 'k', { 12, 12, 12 } }, { 'm', { 10, 11, 12 } },
};

using Bytes = std::vector<uint8_t>;

Bytes Row(const std::string& letters)
{
    Bytes row;
    for (char l : letters)
        for (uint8_t byte : kPixels.at(l))
            row.push_back(byte);
    return row;
}

std::string Letters(const uint8_t* row, size_t width)
{
    std::string out;
    for (size_t x = 0; x < width; ++x) {
        std::array<uint8_t, 3> px { row[3 * x], row[3 * x + 1], row[3 * x + 2] };
        char found = '?';
        for (const auto& [l, value] : kPixels)
            if (value == px)
                found = l;
        out += found;
    }
    return out;
}

// Runs the rows through a filter ("|" flushes, as at the end of a page) and
// flushes at the end; answers every row handed on.
std::vector<std::string> Filtered(int32_t threshold, const std::vector<std::string>& rows)
{
    size_t width = rows.front().size();
    TWimbleFilter filter(static_cast<uint32_t>(width), TWimbleFilter::eBGRPixelData, threshold, 3);
    std::vector<std::string> out;
    std::vector<Bytes> kept;
    auto collect = [&] {
        while (const uint8_t* r = filter.NextOutputRow(Processor::planeColor))
            out.push_back(Letters(r, width));
    };
    for (const std::string& letters : rows) {
        if (letters == "|") {
            filter.FlushPending();
            collect();
            continue;
        }
        kept.push_back(Row(letters));
        filter.input = RowRecord();
        filter.input.colorData = kept.back().data();
        filter.input.colorSize = static_cast<uint32_t>(kept.back().size());
        if (filter.Process(&filter.input))
            collect();
    }
    filter.FlushPending();
    collect();
    return out;
}

struct Case {
    const char* what;
    int32_t threshold;
    std::vector<std::string> in, out;
};

const std::string W8 = "WWWWWWWW";

const Case kCases[] = {
    // One row (a page of one row): pairs and 4-wide runs.
    { "pair in one row rounds red up at every column", 3, { "hkhk" }, { "mmmm" } },
    { "4-wide run takes bit 2 of its last column", 6, { "AABBAABB" }, { "ccccdddd" } },
    { "4-wide run needs T >= 6", 5, { "AABBAABB" }, { "AABBAABB" } },
    // Two rows: vertical pairs, 2x2 and 4x2 blocks; no joining yet.
    { "vertical pair takes bit 0", 3, { "NNNN", "SSSS" }, { "efef", "efef" } },
    { "2x2 takes bit 1", 6, { "NNNN", "SSSS" }, { "eeff", "eeff" } },
    { "4x2 takes bit 2", 12, { "NNNNNNNN", "SSSSSSSS" }, { "eeeeffff", "eeeeffff" } },
    // Four rows: joins of the two pairs, from column 0 while the next
    // column is below width - 3 (so columns 5 to 7 of a width of 8 are
    // joined only by a block that starts earlier).
    { "1x4 takes bit 0", 6, { "XZXZXZXZ", "XZXZXZXZ", "xzxzxzxz", "xzxzxzxz" },
        { "ababaZXZ", "ababaZXZ", "ababazxz", "ababazxz" } },
    { "2x4 takes bit 1", 12, { "XXZZXXZZ", "XXZZXXZZ", "xxzzxxzz", "xxzzxxzz" },
        { "aabbaaZZ", "aabbaaZZ", "aabbaazz", "aabbaazz" } },
    { "4-wide runs of the middle rows take bit 2", 12, { W8, "XXXXZZZZ", "xxxxzzzz", W8 }, { W8, "aaaabbbb", "aaaabbbb", W8 } },
    { "pairs of the middle rows take bit 1", 6, { W8, "XXZZXXZZ", "xxzzxxzz", W8 }, { W8, "aabbaaZZ", "aabbaazz", W8 } },
    { "single pixels of the middle rows take bit 0", 3, { W8, "XZXZXZXZ", "xzxzxzxz", W8 }, { W8, "ababaZXZ", "ababazxz", W8 } },
    { "a page ending on three rows joins the last two", 3, { W8, "XZXZXZXZ", "xzxzxzxz" }, { W8, "ababaZXZ", "ababazxz" } },
    { "4x4 takes bit 2", 24, { std::string(16, 'A'), std::string(16, 'A'), std::string(16, 'B'), std::string(16, 'B') },
        { "ccccddddccccdddd", "ccccddddccccdddd", "ccccddddccccdddd", "ccccddddccccdddd" } },
    { "8x4 needs T >= 48", 47, { std::string(16, 'A'), std::string(16, 'A'), std::string(16, 'B'), std::string(16, 'B') },
        { "ccccddddccccdddd", "ccccddddccccdddd", "ccccddddccccdddd", "ccccddddccccdddd" } },
    // 0..7: 4x4 blocks c and d joined with bit 3 of 4 (0); 8..15: c and d
    // joined with bit 3 of 12 (1). Column 4's block is then part of an 8x4,
    // so column 8's 4x4 finds no 4x4 to its left.
    { "8x4 takes bit 3", 48, { std::string(16, 'A'), std::string(16, 'A'), std::string(16, 'B'), std::string(16, 'B') },
        { "ccccccccdddddddd", "ccccccccdddddddd", "ccccccccdddddddd", "ccccccccdddddddd" } },
    // Band offsets: the second band starts at column 5 and counts i from
    // there (column 5 is i = 0); the columns left of it stay as they came.
    { "second band starts at column 5", 3, { W8, W8, W8, W8, "NNNNNNNN", "SSSSSSSS", W8, W8 },
        { W8, W8, W8, W8, "NNNNNefe", "SSSSSefe", W8, W8 } },
    { "third band starts at column 2", 3, { W8, W8, W8, W8, W8, W8, W8, W8, "NNNNNNNN", "SSSSSSSS" },
        { W8, W8, W8, W8, W8, W8, W8, W8, "NNefefef", "SSefefef" } },
    { "a flush starts the next page at column 0", 3, { W8, W8, W8, W8, "|", "NNNNNNNN", "SSSSSSSS" },
        { W8, W8, W8, W8, "efefefef", "efefefef" } },
};

TEST(WimbleFilter, BlockStepsRoundingAndBandOffsets)
{
    for (const Case& c : kCases)
        EXPECT_EQ(Filtered(c.threshold, c.in), c.out) << c.what;
}

} // namespace wimble_filter_test
