// Every PCL family prints solid pages, ramps and black rows; the decoded
// stream is compared with dots predicted here from the halftoner's rules:
// the 8 x 8 threshold matrix, the level tables' rows and the colour-map rows
// the KTWillow printers are tuned to, all typed in below. Nothing here asks
// the kit's matcher, halftoner or tables for an expectation.
//
// What the rules leave open is checked only as far as they fix it: the maps
// of the other families are data of their print modes, so a solid colour
// there must give a threshold pattern of the matrix (dots exactly where the
// matrix is at most some level) but its level is not known; the same holds
// for the rows of the steep, curved and photo level tables that are not
// quoted.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Job.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PaperTable.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/CapturingConsumer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/PCLStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace trux;
using namespace trux::testing;

namespace {

const uint8_t kMatrix[8][8] = {
    { 2, 130, 34, 162, 10, 138, 42, 170 },
    { 194, 66, 226, 98, 202, 74, 234, 106 },
    { 50, 178, 18, 146, 58, 186, 26, 154 },
    { 242, 114, 210, 82, 250, 122, 218, 90 },
    { 14, 142, 46, 174, 6, 134, 38, 166 },
    { 206, 78, 238, 110, 198, 70, 230, 102 },
    { 62, 190, 30, 158, 54, 182, 22, 150 },
    { 254, 126, 222, 94, 246, 118, 214, 86 },
};

// What is known of a level-table entry: the base drop count L and the
// threshold t, either of which may be open.
struct Level {
    std::optional<int> L, t;
};

enum class Table { oneLevel, linear, linearCapped, halfOneLevel, curved, steep, photo };

Level Quoted(int v, const std::map<int, std::pair<int, int>>& rows, int firstStep, int secondStep)
{
    if (auto it = rows.find(v); it != rows.end())
        return { it->second.first, it->second.second };
    return { v < firstStep ? 0 : v < secondStep ? 1 : 2, std::nullopt };
}

Level Entry(Table table, int v)
{
    switch (table) {
    case Table::oneLevel:
        return { 0, v <= 1 ? 0 : v == 255 ? 254 : v };
    case Table::linear:
    case Table::linearCapped: {
        if (v <= 1)
            return { 0, 0 };
        int L = std::min(3 * v / 255, 2);
        int t = table == Table::linearCapped && v == 255 ? 252 : 3 * v - 255 * L;
        return { L, t };
    }
    case Table::halfOneLevel:
        return { 0, v / 2 };
    case Table::curved:
        return Quoted(v, { { 8, { 0, 6 } }, { 64, { 0, 58 } }, { 128, { 0, 191 } }, { 160, { 1, 0 } }, { 192, { 1, 102 } }, { 240, { 2, 0 } }, { 255, { 2, 239 } } }, 160, 240);
    case Table::steep:
        if (v == 0)
            return { 0, 0 };
        if (v <= 128)
            return { 0, 2 * v - 1 };
        if (v <= 192)
            return { 1, 4 * (v - 128) - 1 };
        return Quoted(v, { { 193, { 2, 4 } }, { 200, { 2, 32 } }, { 213, { 2, 85 } }, { 255, { 2, 255 } } }, 0, 0);
    case Table::photo:
        return Quoted(v, { { 16, { 0, 25 } }, { 64, { 0, 102 } }, { 160, { 0, 255 } }, { 192, { 1, 127 } }, { 224, { 1, 255 } }, { 240, { 2, 131 } }, { 255, { 2, 255 } } }, 161, 225);
    }
    return {};
}

// The observed drop counts of one plane of a page: per pixel the count and
// the matrix threshold it met.
struct Observed {
    std::vector<std::pair<int, int>> dots; // (drops, threshold)
    int strayDots = 0;                     // dots where no ink can be
};

// Checks the drops against what is known of the entry. With one bit-plane
// only drops mod 2 are seen.
::testing::AssertionResult Consistent(const Observed& o, const Level& level, int bitPlanes)
{
    if (o.strayDots)
        return ::testing::AssertionFailure() << o.strayDots << " dots beyond the row";
    if (o.dots.empty())
        return ::testing::AssertionFailure() << "no pixels observed";
    auto seen = [&](int n) { return bitPlanes == 2 ? n & 3 : n & 1; };
    if (level.L && level.t) {
        for (auto [n, m] : o.dots) {
            int expected = seen(*level.L + (*level.t >= m ? 1 : 0));
            if (n != expected)
                return ::testing::AssertionFailure() << "drops " << n << " where " << expected << " (threshold " << m << ")";
        }
        return ::testing::AssertionSuccess();
    }
    // Some base L and threshold t: the higher count exactly where the matrix
    // is at most t. With one bit-plane an odd L shows as the complement.
    for (int L = 0; L <= 2; ++L) {
        if (level.L && *level.L != L)
            continue;
        int lowMax = -1, highMin = 256, highMax = -1, lowMin = 256;
        bool fits = true;
        for (auto [n, m] : o.dots) {
            if (n == seen(L + 1)) {
                highMax = std::max(highMax, m);
                highMin = std::min(highMin, m);
            } else if (n == seen(L)) {
                lowMax = std::max(lowMax, m);
                lowMin = std::min(lowMin, m);
            } else {
                fits = false;
            }
        }
        if (fits && highMax < lowMin)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "not a threshold pattern of the matrix";
}

bool Bit(const Bytes& row, size_t x) { return x / 8 < row.size() && (row[x / 8] >> (7 - x % 8) & 1); }

// The page's geometry as the halftoner lays it out.
struct Geometry {
    int inkCount = 0;
    int firstPlane = 0;
    uint32_t W = 0, P = 0; // output pixels and padded width
    int X = 1;             // base-resolution ratio
    std::array<int, 6> repeats {}, bits {};

    uint32_t PlaneWidth(int p) const { return repeats[p] * P * X; }
    uint32_t InkedWidth(int p) const { return repeats[p] * W * X; }
    int RowsPerGroup() const
    {
        int n = 0;
        for (int p = firstPlane; p < firstPlane + inkCount; ++p)
            n += repeats[p] * bits[p];
        return n;
    }
};

Geometry GeometryOf(const PrintContext& ctx, const PrintMode& mode)
{
    Geometry g;
    g.inkCount = mode.inkCount;
    g.firstPlane = mode.inkCount == 3 ? 1 : 0;
    uint32_t output = ctx.outputWidth(), input = ctx.inputWidth();
    if (mode.baseResX != mode.baseResY) {
        uint32_t r = static_cast<uint32_t>(mode.baseResX / mode.baseResY);
        if (r && output / input >= r)
            output /= r;
    }
    g.W = output;
    g.P = (output + 7) / 8 * 8;
    g.X = std::max(1, mode.baseResX / mode.baseResY);
    for (int p = 0; p < 6; ++p) {
        bool used = p >= g.firstPlane && p < g.firstPlane + g.inkCount;
        g.repeats[p] = used ? (mode.perPlaneResolutions ? mode.resX[p] / mode.baseResX : 1) : 0;
        g.bits[p] = used ? mode.bitsPerPixel[p] : 0;
    }
    return g;
}

// Collects the drops of one plane over the decoded groups of a page, one
// observation per bucket of input pixels (`bucket`: input pixel -> bucket,
// -1 for none); bucket -1 counts dots where the row has no ink. The rows of
// the plane's repeats must be equal.
std::map<int, Observed> Observe(const std::vector<std::vector<Bytes>>& groups, const Geometry& g, int plane,
    const std::function<int(uint32_t inputPixel)>& bucket, std::string& error)
{
    std::map<int, Observed> out;
    // A bucket spans many pixels in a row: keep the last one looked up (the
    // map's entries stay where they are).
    int lastBucket = -1;
    Observed* last = nullptr;
    auto observed = [&](int k) -> Observed& {
        if (!last || k != lastBucket) {
            last = &out[k];
            lastBucket = k;
        }
        return *last;
    };
    for (size_t y = 0; y < groups.size(); ++y) {
        const std::vector<Bytes>& group = groups[y];
        if (static_cast<int>(group.size()) != g.RowsPerGroup()) {
            error = "group of " + std::to_string(group.size()) + " rows at " + std::to_string(y);
            return out;
        }
        size_t first = 0;
        for (int p = g.firstPlane; p < plane; ++p)
            first += g.repeats[p] * g.bits[p];
        int matrixRow = static_cast<int>((y + 1) % 8); // the first row after a reset uses row 1
        for (int r = 0; r < g.repeats[plane]; ++r) {
            const Bytes& b0 = group[first + r * g.bits[plane]];
            const Bytes* b1 = g.bits[plane] == 2 ? &group[first + r * g.bits[plane] + 1] : nullptr;
            // Bytes past the plane (decoders of delta rows hand on a longer
            // seed) hold nothing.
            for (const Bytes* b : { &b0, b1 })
                if (b)
                    for (size_t i = (g.PlaneWidth(plane) + 7) / 8; i < b->size(); ++i)
                        observed(-1).strayDots += (*b)[i] != 0;
            for (uint32_t x = 0; x < g.PlaneWidth(plane); ++x) {
                int n = (Bit(b0, x) ? 1 : 0) + (b1 && Bit(*b1, x) ? 2 : 0);
                if (x >= g.InkedWidth(plane)) {
                    observed(-1).strayDots += n ? 1 : 0;
                    continue;
                }
                if (r > 0)
                    continue; // compared below
                int k = bucket(x / (g.repeats[plane] * g.X));
                if (k >= 0)
                    observed(k).dots.emplace_back(n, kMatrix[matrixRow][x % 8]);
            }
            if (r > 0 && (b0 != group[first] || (b1 && *b1 != group[first + 1])))
                error = "repeats of plane " + std::to_string(plane) + " differ at " + std::to_string(y);
        }
    }
    return out;
}

struct Session {
    explicit Session(const char* family)
    {
        services = std::make_unique<AConsumerIOSystemServices>(&consumer);
        ctx = std::make_unique<PrintContext>(services.get(), 0, 0, 3);
        // A narrow custom sheet keeps the rows short (some hundred pixels,
        // not a multiple of 8 at every resolution).
        ok = ctx->SelectDevice(family) == kOK && ctx->SetCustomPaperSize(1.37f, 2.0f) == kOK && ctx->SetPaper(PaperTable::kCustom, 0) <= 0;
    }

    // Selects the mode at `index` when its own settings lead to it.
    bool Select(int32_t index)
    {
        PrintMode* mode = ctx->printer()->PrintModeAt(index);
        if (!mode)
            return false;
        ctx->printer()->SetPens(mode->pens[0]);
        return ctx->SelectPrintMode(mode->quality, mode->mediaType, mode->colorMode, 0) <= 0 && ctx->selectedMode() == mode;
    }

    // Prints one page of rows (colour rows of input width x 3 bytes, and
    // 1-bit black rows or empty); answers its decoded raster groups in row
    // order, or an empty list with `error` set.
    std::vector<std::vector<Bytes>> Print(const std::vector<Bytes>& colour, const std::vector<Bytes>& black, std::string& error)
    {
        consumer.data.clear();
        {
            Job job(ctx.get());
            if (job.result() != kOK) {
                error = "job " + std::to_string(job.result());
                return {};
            }
            for (size_t y = 0; y < std::max(colour.size(), black.size()); ++y) {
                const uint8_t* c = y < colour.size() && !colour[y].empty() ? colour[y].data() : nullptr;
                const uint8_t* k = y < black.size() && !black[y].empty() ? black[y].data() : nullptr;
                if (job.SendRow(k, c) != kOK)
                    error = "row " + std::to_string(y);
            }
            job.FinishPage();
        }
        std::vector<PCLItem> items;
        if (!ParsePCL(consumer.data, items)) {
            error = "stream does not parse";
            return {};
        }
        DecodedJob decoded = DecodeRaster(items);
        if (!decoded.error.empty() || decoded.pages.empty()) {
            error = decoded.error.empty() ? "no page" : decoded.error;
            return {};
        }
        std::vector<std::vector<Bytes>> groups;
        for (auto& [y, group] : decoded.pages.back().rows)
            groups.push_back(group);
        return groups;
    }

    CapturingConsumer consumer;
    std::unique_ptr<AConsumerIOSystemServices> services;
    std::unique_ptr<PrintContext> ctx;
    bool ok = false;
};

Bytes Solid(uint32_t width, uint8_t r, uint8_t g, uint8_t b)
{
    Bytes row(size_t(width) * 3);
    for (uint32_t x = 0; x < width; ++x) {
        row[3 * x] = r;
        row[3 * x + 1] = g;
        row[3 * x + 2] = b;
    }
    return row;
}

constexpr int kRows = 16; // two periods of the matrix

} // namespace

// ---------------------------------------------------------------------------
// KTWillow: every mode, black and mid-gray, from the tuned map rows.

namespace {

struct WillowMode {
    int position;
    int inkCount;
    int bitsK, bitsCMY;
    int resK, resCMY, resBase;
    Table second;
    std::array<int, 4> black, midGray; // K, C, M, Y of the mode's map
};

const WillowMode kWillow[] = {
    { 0, 1, 1, 1, 300, 300, 300, Table::oneLevel, { 226, 0, 0, 0 }, { 61, 0, 0, 0 } },                     // draft gray map
    { 1, 4, 1, 2, 600, 300, 300, Table::linearCapped, { 255, 122, 114, 114 }, { 0, 114, 105, 105 } },     // normal map
    { 2, 4, 1, 2, 600, 600, 600, Table::steep, { 0, 219, 197, 199 }, { 0, 65, 56, 56 } },                 // photo map
    { 3, 1, 1, 1, 600, 600, 600, Table::oneLevel, { 255, 0, 0, 0 }, { 59, 0, 0, 0 } },                    // black map
    { 4, 4, 1, 1, 300, 300, 300, Table::oneLevel, { 255, 119, 107, 107 }, { 0, 107, 93, 93 } },           // draft colour map
    { 5, 4, 1, 2, 600, 600, 600, Table::photo, { 255, 50, 40, 40 }, { 0, 68, 63, 63 } },                  // presentation map
    { 6, 4, 1, 1, 1200, 1200, 1200, Table::halfOneLevel, { 0, 219, 197, 199 }, { 0, 65, 56, 56 } },       // photo map
};

} // namespace

TEST(FamilyDots, KTWillowModesPrintTheTunedInksThroughTheMatrix)
{
    for (const WillowMode& w : kWillow) {
        SCOPED_TRACE("position " + std::to_string(w.position));
        Session s("KTWillow");
        ASSERT_TRUE(s.ok);
        ASSERT_TRUE(s.Select(w.position));
        const PrintMode& mode = *s.ctx->selectedMode();
        ASSERT_EQ(mode.inkCount, w.inkCount);
        ASSERT_EQ(mode.bitsPerPixel[0], w.bitsK);
        ASSERT_EQ(mode.resX[0], w.resK);
        ASSERT_EQ(mode.baseResX, w.resBase);
        if (w.inkCount == 4) {
            ASSERT_EQ(mode.bitsPerPixel[1], w.bitsCMY);
            ASSERT_EQ(mode.resX[1], w.resCMY);
        }
        Geometry g = GeometryOf(*s.ctx, mode);
        ASSERT_EQ(g.repeats[0], w.resK / w.resBase == 2 && w.resCMY != w.resK ? 2 : 1);

        // Solid black, solid mid-gray, and stripes of the two 12 pixels wide
        // (both lattice points, so the matcher gives their map rows as they
        // stand).
        uint32_t width = s.ctx->inputWidth();
        Bytes stripes(size_t(width) * 3);
        for (uint32_t x = 0; x < width; ++x)
            std::fill_n(stripes.begin() + 3 * x, 3, static_cast<uint8_t>(x / 12 % 2 ? 128 : 0));
        const struct {
            const char* what;
            Bytes row;
            std::function<int(uint32_t)> gray; // 0 black, 1 mid-gray
        } pages[] = {
            { "black", Solid(width, 0, 0, 0), [](uint32_t) { return 0; } },
            { "mid-gray", Solid(width, 128, 128, 128), [](uint32_t) { return 1; } },
            { "stripes", stripes, [](uint32_t x) { return int(x / 12 % 2); } },
        };
        for (const auto& page : pages) {
            SCOPED_TRACE(page.what);
            std::string error;
            auto groups = s.Print(std::vector<Bytes>(kRows, page.row), {}, error);
            ASSERT_TRUE(error.empty()) << error;
            ASSERT_EQ(groups.size(), size_t(kRows)) << "one group per row";
            for (int p = 0; p < w.inkCount; ++p) {
                SCOPED_TRACE("plane " + std::to_string(p));
                auto seen = Observe(groups, g, p, page.gray, error);
                ASSERT_TRUE(error.empty()) << error;
                Table table = p == 0 ? Table::oneLevel : w.second; // black always uses the one-level table
                for (int k : { 0, 1 }) {
                    if (seen.count(k)) {
                        EXPECT_TRUE(Consistent(seen[k], Entry(table, (k ? w.midGray : w.black)[p]), g.bits[p])) << (k ? "mid-gray" : "black");
                    }
                }
                EXPECT_EQ(seen[-1].strayDots, 0);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Every halftoning family: solid grays and a stepped ramp give threshold
// patterns; 1-bit black rows land on plane 0 exactly.

namespace {

const char* const kHalftoned[] = { "KTWillow", "KTPoplar", "KTPine", "KTRowanPhoto", "KTRowan", "KTCedar", "KTBirch", "KTAsh",
    "CVSpruce", "CVTeak", "CVWalnut", "Mono Laser", "ColorLaser" };

// For each mode of the family that its settings select.
template <typename Body>
void ForEachHalftonedMode(const char* family, Body body)
{
    Session probe(family);
    ASSERT_TRUE(probe.ok);
    int32_t count = probe.ctx->printer()->PrintModeCount();
    int selected = 0;
    for (int32_t i = 0; i < count; ++i) {
        Session s(family);
        if (!s.Select(i) || !s.ctx->selectedMode()->colorMatchFlag)
            continue;
        ++selected;
        SCOPED_TRACE(std::string(family) + " mode " + std::to_string(i));
        body(s);
    }
    EXPECT_GT(selected, 0) << family;
}

} // namespace

class HalftonedFamily : public ::testing::TestWithParam<const char*> { };

TEST_P(HalftonedFamily, SolidGraysAndRampsAreThresholdPatterns)
{
    ForEachHalftonedMode(GetParam(), [](Session& s) {
        const PrintMode& mode = *s.ctx->selectedMode();
        Geometry g = GeometryOf(*s.ctx, mode);
        uint32_t width = s.ctx->inputWidth();
        // A ramp of eight gray steps, each 16 pixels wide, repeated across.
        Bytes ramp(size_t(width) * 3);
        for (uint32_t x = 0; x < width; ++x)
            std::fill_n(ramp.begin() + 3 * x, 3, static_cast<uint8_t>(32 * (x / 16 % 8)));
        for (const Bytes& row : { Solid(width, 0, 0, 0), Solid(width, 96, 96, 96), Solid(width, 200, 120, 40), ramp }) {
            std::string error;
            auto groups = s.Print(std::vector<Bytes>(kRows, row), {}, error);
            ASSERT_TRUE(error.empty()) << error;
            ASSERT_EQ(groups.size(), size_t(kRows));
            for (int p = g.firstPlane; p < g.firstPlane + g.inkCount; ++p) {
                // One observation per ramp step (a whole solid row is step 0).
                auto seen = Observe(groups, g, p, [&](uint32_t x) { return row == ramp ? int(x / 16 % 8) : 0; }, error);
                ASSERT_TRUE(error.empty()) << error;
                EXPECT_EQ(seen[-1].strayDots, 0) << "plane " << p;
                for (int step = 0; step < (row == ramp ? 8 : 1); ++step)
                    EXPECT_TRUE(Consistent(seen[step], {}, g.bits[p])) << "plane " << p << " step " << step;
            }
        }
    });
}

TEST_P(HalftonedFamily, BlackRowsLandOnEveryBitOfPlaneZero)
{
    ForEachHalftonedMode(GetParam(), [](Session& s) {
        const PrintMode& mode = *s.ctx->selectedMode();
        if (mode.inkCount == 3 || mode.inkCount == 6)
            return; // black data is not used with these ink counts
        Geometry g = GeometryOf(*s.ctx, mode);
        uint32_t width = s.ctx->inputWidth();
        // Black pixel x is set when x mod 7 < 3 on even rows and x mod 5 == 0
        // on odd ones; packed most significant bit first.
        auto black = [](uint32_t x, int y) { return y % 2 ? x % 5 == 0 : x % 7 < 3; };
        std::vector<Bytes> rows(kRows, Bytes((width + 7) / 8, 0));
        for (int y = 0; y < kRows; ++y)
            for (uint32_t x = 0; x < width; ++x)
                if (black(x, y))
                    rows[y][x / 8] |= uint8_t(0x80 >> (x % 8));
        std::string error;
        auto groups = s.Print({}, rows, error);
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_EQ(groups.size(), size_t(kRows));
        for (int y = 0; y < kRows; ++y) {
            ASSERT_EQ(static_cast<int>(groups[y].size()), g.RowsPerGroup());
            size_t row = 0;
            for (int p = g.firstPlane; p < g.firstPlane + g.inkCount; ++p)
                for (int r = 0; r < g.repeats[p] * g.bits[p]; ++r, ++row) {
                    const Bytes& got = groups[y][row];
                    int wrong = 0;
                    for (size_t i = (g.PlaneWidth(p) + 7) / 8; i < got.size(); ++i)
                        wrong += got[i] != 0;
                    for (uint32_t x = 0; x < g.PlaneWidth(p); ++x) {
                        // Plane 0 is the black row, each pixel repeated
                        // (base ratio x plane repeats) times; the colour
                        // planes stay empty.
                        uint32_t source = x / (g.X * std::max(1, g.repeats[p]));
                        bool expected = p == 0 && x < g.InkedWidth(0) && black(source, y);
                        wrong += Bit(got, x) != expected;
                    }
                    EXPECT_EQ(wrong, 0) << "row " << y << " plane " << p << " row " << r;
                }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(PCL, HalftonedFamily, ::testing::ValuesIn(kHalftoned), [](const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
});

// ---------------------------------------------------------------------------
// Families that take RGB rows: solid colours and a ramp whose neighbours
// differ too much to be smoothed reach the printer unchanged.

namespace {

const char* const kRGBFamilies[] = { "KTWillowVIP", "GenericVIP", "KTOak", "KTPhotoBest", "Basalt", "ZTMJuniper", "Obelisk",
    "YMProHolly", "NBAlder", "NBYew", "GenericPJL", "Herald", "ColorLaser", "PCL5Heptor" };

} // namespace

class RGBFamily : public ::testing::TestWithParam<const char*> { };

TEST_P(RGBFamily, SolidColoursAndCoarseRampsArriveUnchanged)
{
    Session probe(GetParam());
    ASSERT_TRUE(probe.ok);
    int selected = 0;
    for (int32_t i = 0; i < probe.ctx->printer()->PrintModeCount(); ++i) {
        Session s(GetParam());
        if (!s.Select(i) || s.ctx->selectedMode()->colorMatchFlag)
            continue;
        ++selected;
        SCOPED_TRACE("mode " + std::to_string(i));
        uint32_t width = s.ctx->inputWidth();
        ASSERT_EQ(s.ctx->outputWidth(), width);
        // Two interleaved gray ramps, 0, 128, 16, 144, ... 112, 240, so that
        // neighbours differ by at least 112 (more than the largest threshold,
        // 103 at 1200 dpi), and the same row below: the filter may only
        // average equal pixels. The first and the last byte
        // of every pixel are even: the filter keeps the first byte's low bit
        // free, method 10 the last one's.
        Bytes ramp(size_t(width) * 3);
        for (uint32_t x = 0; x < width; ++x)
            std::fill_n(ramp.begin() + 3 * x, 3, static_cast<uint8_t>(16 * (x / 2 % 8) + 128 * (x % 2)));
        for (const Bytes& row : { Solid(width, 0, 0, 0), Solid(width, 200, 120, 40), Solid(width, 18, 250, 128), ramp }) {
            std::string error;
            auto groups = s.Print(std::vector<Bytes>(kRows, row), {}, error);
            ASSERT_TRUE(error.empty()) << error;
            ASSERT_GE(groups.size(), size_t(kRows));
            for (size_t y = 0; y < groups.size(); ++y) {
                const Bytes& got = groups[y].back(); // after an empty black row, where one is sent
                // Printers that send every row close the page with white.
                const Bytes& expected = y < size_t(kRows) ? row : Solid(width, 255, 255, 255);
                ASSERT_GE(got.size(), expected.size()) << "row " << y;
                auto [e, a] = std::mismatch(expected.begin(), expected.end(), got.begin());
                ASSERT_TRUE(e == expected.end()) << "row " << y << " byte " << (e - expected.begin()) << ": " << int(*a) << " for " << int(*e);
            }
        }
    }
    EXPECT_GT(selected, 0);
}

INSTANTIATE_TEST_SUITE_P(PCL, RGBFamily, ::testing::ValuesIn(kRGBFamilies), [](const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
});
