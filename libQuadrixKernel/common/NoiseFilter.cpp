#include "libQuadrixKernel/common/NoiseFilter.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "libQuadrixKernel/common/Scaling.h"
#include "libQuadrixKernel/common/ScratchArena.h"
#include "libQuadrixKernel/common/VectorLoops.h"

namespace quadrix {

namespace noise_filter_detail {

// A level's planes (Y, Cb, Cr), base and working copies, in the filter's
// working memory.
struct Level {
    int width { 0 };
    int height { 0 };
    std::uint8_t* base[3] {};
    std::uint8_t* work[3] {};
    bool hasWork { false };
    std::size_t size() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
    const std::uint8_t* input(int p) const { return hasWork ? work[p] : base[p]; }
};

inline std::size_t roundPage(std::size_t bytes) { return (bytes + 4095) & ~static_cast<std::size_t>(4095); }

inline int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
inline std::uint8_t clamp255(int v) { return static_cast<std::uint8_t>(clampByte(v)); }

// (3640 F + 16384) >> 15: about a ninth of the sum of the contributions.
inline int ninth(int F) { return (3640 * F + 16384) >> 15; }

// The last filtered column + 1: groups of 8 from column 1 while a whole
// group ends before the last column.
inline int filteredEnd(int width)
{
    if (width < 3)
        return 1;
    const int groups = (width - 2) / 8;
    return 1 + 8 * groups;
}

// Three rows (above, this, below; the nearest row stands in at the top and
// bottom) of one plane.
struct Rows {
    const std::uint8_t* up;
    const std::uint8_t* mid;
    const std::uint8_t* down;
};

inline Rows rowsOf(const std::uint8_t* plane, int width, int height, int r)
{
    const std::size_t w = static_cast<std::size_t>(width);
    const int ru = r > 0 ? r - 1 : r, rd = r + 1 < height ? r + 1 : r;
    return { plane + static_cast<std::size_t>(ru) * w, plane + static_cast<std::size_t>(r) * w, plane + static_cast<std::size_t>(rd) * w };
}

// One pair of opposite neighbours (A, B) of a level pixel: the luma
// difference s counts within the luma threshold; the chroma differences
// count where they and twice the larger luma step stay within the chroma
// threshold.
inline void levelPair(int Ay, int By, int Ab, int Bb, int Ar, int Br, int cy, int cb, int cr, int TY, int TC, int& Fy, int& Fb, int& Fr)
{
    const int dA = Ay - cy < 0 ? cy - Ay : Ay - cy, dB = By - cy < 0 ? cy - By : By - cy;
    const int M2 = 2 * (dA > dB ? dA : dB);
    const int sy = Ay + By - 2 * cy, sb = Ab + Bb - 2 * cb, sr = Ar + Br - 2 * cr;
    Fy += (sy >= -TY && sy <= TY) ? sy : 0;
    Fb += ((sb < 0 ? -sb : sb) + M2 <= TC) ? sb : 0;
    Fr += ((sr < 0 ? -sr : sr) + M2 <= TC) ? sr : 0;
}

// New values of the filtered columns [1, end) of row r of a level; the
// three planes' rows are given, the results go to the three value rows.
QUADRIX_VECTOR_LOOP void filterLevelRow(const Rows (&in)[3], int end, int TY, int TC, int* __restrict outY, int* __restrict outCb, int* __restrict outCr)
{
    const std::uint8_t* __restrict yu = in[0].up;
    const std::uint8_t* __restrict ym = in[0].mid;
    const std::uint8_t* __restrict yd = in[0].down;
    const std::uint8_t* __restrict bu = in[1].up;
    const std::uint8_t* __restrict bm = in[1].mid;
    const std::uint8_t* __restrict bd = in[1].down;
    const std::uint8_t* __restrict qu = in[2].up;
    const std::uint8_t* __restrict qm = in[2].mid;
    const std::uint8_t* __restrict qd = in[2].down;
    for (int c = 1; c < end; ++c) {
        const int cy = ym[c], cb = bm[c], cr = qm[c];
        int Fy = 0, Fb = 0, Fr = 0;
        levelPair(yu[c - 1], yd[c + 1], bu[c - 1], bd[c + 1], qu[c - 1], qd[c + 1], cy, cb, cr, TY, TC, Fy, Fb, Fr);
        levelPair(yu[c], yd[c], bu[c], bd[c], qu[c], qd[c], cy, cb, cr, TY, TC, Fy, Fb, Fr);
        levelPair(yu[c + 1], yd[c - 1], bu[c + 1], bd[c - 1], qu[c + 1], qd[c - 1], cy, cb, cr, TY, TC, Fy, Fb, Fr);
        levelPair(ym[c - 1], ym[c + 1], bm[c - 1], bm[c + 1], qm[c - 1], qm[c + 1], cy, cb, cr, TY, TC, Fy, Fb, Fr);
        outY[c] = cy + ninth(Fy);
        outCb[c] = cb + ninth(Fb);
        outCr[c] = cr + ninth(Fr);
    }
}

// A finer row under a level row: each filtered level pixel carries its
// correction to its two finer pixels; the rest of the row is the finer base.
QUADRIX_VECTOR_LOOP void carryDown(const int* __restrict corrections, int end, const std::uint8_t* __restrict base, std::uint8_t* __restrict work, int finerWidth)
{
    const int under = std::min(2, finerWidth);
    std::memcpy(work, base, static_cast<std::size_t>(under));
    for (int c = 1; c < end; ++c) {
        work[2 * c] = clamp255(base[2 * c] + corrections[c]);
        work[2 * c + 1] = clamp255(base[2 * c + 1] + corrections[c]);
    }
    const int done = std::max(under, 2 * end);
    if (finerWidth > done)
        std::memcpy(work + done, base + done, static_cast<std::size_t>(finerWidth - done));
}

// The final luma contribution of one pair sum s: smooth within T, then a
// ramp of slope b/64 over K levels, then a fixed sharpening step.
inline int finalContribution(int s, int T, int K, int b, int amt)
{
    const int magnitude = s < 0 ? -s : s;
    const int ramp = ((magnitude - T) * b + 32) >> 6;
    int f = s;
    f = s > T ? (s <= T + K ? T - ramp : -amt) : f;
    f = s < -T ? (s >= -T - K ? -T + (ramp >> 1) : amt >> 1) : f;
    return f;
}

QUADRIX_VECTOR_LOOP void finalLumaRow(const std::uint8_t* __restrict up, const std::uint8_t* __restrict mid, const std::uint8_t* __restrict down, int end, int T, int K, int b, int amt,
    std::uint8_t* __restrict out)
{
    for (int c = 1; c < end; ++c) {
        const int cv2 = 2 * mid[c];
        const int F = finalContribution(up[c - 1] + down[c + 1] - cv2, T, K, b, amt) + finalContribution(up[c] + down[c] - cv2, T, K, b, amt)
            + finalContribution(up[c + 1] + down[c - 1] - cv2, T, K, b, amt) + finalContribution(mid[c - 1] + mid[c + 1] - cv2, T, K, b, amt);
        out[c] = clamp255(mid[c] + ninth(F));
    }
}

} // namespace noise_filter_detail

int ANF_mode_statistical(std::uint8_t* Y, std::uint8_t* Cb, std::uint8_t* Cr, const ANFParameters& parameters, std::uint8_t* source)
{
    using namespace noise_filter_detail;
    if (!source)
        return -2;
    if (!Y)
        return -3;
    if (!Cb)
        return -4;
    if (!Cr)
        return -5;
    const int w = parameters.width, h = parameters.height;
    if (w < 2 || h < 2)
        return -1;
    int a, k;
    switch (parameters.mode) {
    case 0: a = 0; k = 0; break;
    case 1: a = 5; k = 25; break;
    case 3: a = 15; k = 75; break;
    default: a = 10; k = 50; break;
    }
    int amt, b;
    switch (parameters.sharpen) {
    case 0: amt = 0; b = 32; break;
    case 1: amt = 30; b = 32; break;
    case 3: amt = 70; b = 128; break;
    default: amt = 50; b = 64; break;
    }
    const int K = static_cast<int>((a + amt) / (b * 0.015625));
    const float lumaWeight[4] = { 1.0f, 716.0f / 1024, 716.0f / 1024, 0.0f };

    Level levels[4];
    levels[1].width = w / 2;
    levels[1].height = h / 2;
    for (int L = 2; L <= 3; ++L) {
        levels[L].width = levels[L - 1].width / 2;
        levels[L].height = levels[L - 1].height / 2;
    }
    // The working memory the level stack takes from a consumed input buffer.
    std::size_t need = 11264 + 12 * static_cast<std::size_t>((w / 8) * (h / 8));
    for (int L = 1; L <= 3; ++L)
        need += roundPage(levels[L].size());
    for (int L = 2; L <= 3; ++L)
        need += 2 * roundPage(levels[L].size());
    need += 3 * roundPage(levels[1].size());
    need += 3 * roundPage(levels[2].size());

    // The level planes live in the input buffer (3 w h bytes), which the
    // colour conversion has read by the time each is written: the level-1
    // luma first (the conversion writes it behind what it has read), then
    // the rest in turn; all of them take under 2 w h bytes.
    std::uint8_t* memory = source;
    auto take = [&memory](std::size_t bytes) {
        std::uint8_t* plane = memory;
        memory += bytes;
        return plane;
    };
    levels[1].base[0] = take(levels[1].size());
    BuildRGBPlanes(Y, levels[1].base[0], Cb, Cr, source, w, h);
    if (2 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h) < need)
        return -1;
    levels[1].base[1] = take(levels[1].size());
    levels[1].base[2] = take(levels[1].size());
    std::memcpy(levels[1].base[1], Cb, levels[1].size());
    std::memcpy(levels[1].base[2], Cr, levels[1].size());
    for (int L = 2; L <= 3; ++L)
        for (int p = 0; p < 3; ++p) {
            levels[L].base[p] = take(levels[L].size());
            HalveByMean(levels[L - 1].base[p], levels[L].base[p], levels[L - 1].width, levels[L - 1].height);
        }
    // A working copy starts as its base; the coarser level's pass rewrites
    // all of it (carried corrections or base values) unless that level is
    // empty.
    for (int L = 1; L <= 2; ++L) {
        const bool coarserEmpty = levels[L + 1].width < 1 || levels[L + 1].height < 1;
        for (int p = 0; p < 3; ++p) {
            levels[L].work[p] = take(levels[L].size());
            if (coarserEmpty)
                std::memcpy(levels[L].work[p], levels[L].base[p], levels[L].size());
        }
        levels[L].hasWork = true;
    }

    std::vector<int> rowValues[3];
    for (int L = 3; L >= 1; --L) {
        Level& lv = levels[L];
        const int lw = lv.width, lh = lv.height;
        if (lw < 1 || lh < 1)
            continue;
        const int TY = static_cast<int>(static_cast<float>(a) * lumaWeight[L]);
        const int TC = static_cast<int>(static_cast<float>(k) * 1.0f);
        Level* finer = L > 1 ? &levels[L - 1] : nullptr;
        const int end = filteredEnd(lw);
        for (auto& values : rowValues)
            values.resize(static_cast<std::size_t>(lw));
        int* const out[3] = { rowValues[0].data(), rowValues[1].data(), rowValues[2].data() };
        const std::size_t levelWidth = static_cast<std::size_t>(lw);
        for (int r = 0; r < lh; ++r) {
            const Rows in[3] = { rowsOf(lv.input(0), lw, lh, r), rowsOf(lv.input(1), lw, lh, r), rowsOf(lv.input(2), lw, lh, r) };
            filterLevelRow(in, end, TY, TC, out[0], out[1], out[2]);
            // Corrections against this level's base, in place of the values.
            for (int p = 0; p < 3; ++p) {
                const std::uint8_t* base = lv.base[p] + static_cast<std::size_t>(r) * levelWidth;
                for (int c = 1; c < end; ++c)
                    out[p][c] -= base[c];
            }
            if (finer) {
                const std::size_t fw = static_cast<std::size_t>(finer->width);
                for (int p = 0; p < 3; ++p)
                    for (int fr = 2 * r; fr <= 2 * r + 1; ++fr)
                        carryDown(out[p], end, finer->base[p] + static_cast<std::size_t>(fr) * fw, finer->work[p] + static_cast<std::size_t>(fr) * fw, finer->width);
            } else {
                // The full-resolution luma takes the luma correction in
                // place; the chroma planes get the new values.
                const std::size_t fw = static_cast<std::size_t>(w);
                for (int fr = 2 * r; fr <= 2 * r + 1; ++fr) {
                    std::uint8_t* y0 = Y + static_cast<std::size_t>(fr) * fw;
                    for (int c = 1; c < end; ++c) {
                        y0[2 * c] = clamp255(y0[2 * c] + out[0][c]);
                        y0[2 * c + 1] = clamp255(y0[2 * c + 1] + out[0][c]);
                    }
                }
                const std::size_t row = static_cast<std::size_t>(r) * levelWidth;
                for (int p = 1; p < 3; ++p) {
                    std::uint8_t* plane = (p == 1 ? Cb : Cr) + row;
                    const std::uint8_t* input = lv.input(p) + row;
                    const std::uint8_t* base = lv.base[p] + row;
                    for (int c = 0; c < lw; ++c)
                        plane[c] = c >= 1 && c < end ? clamp255(base[c] + out[p][c]) : input[c];
                }
            }
        }
        // Finer rows under no level row keep their base values.
        if (finer) {
            const std::size_t fw = static_cast<std::size_t>(finer->width);
            for (int p = 0; p < 3; ++p)
                for (int fr = 2 * lh; fr < finer->height; ++fr)
                    std::memcpy(finer->work[p] + static_cast<std::size_t>(fr) * fw, finer->base[p] + static_cast<std::size_t>(fr) * fw, fw);
        }
    }

    // Final luma filter at full resolution, row by row: the rows above and
    // at the current one are kept as they were before filtering.
    const int T = a;
    const int end = filteredEnd(w);
    const std::size_t fw = static_cast<std::size_t>(w);
    std::vector<std::uint8_t> kept(2 * fw);
    std::uint8_t* above = kept.data();
    std::uint8_t* current = kept.data() + fw;
    for (int r = 0; r < h; ++r) {
        std::uint8_t* row = Y + static_cast<std::size_t>(r) * fw;
        std::memcpy(current, row, fw);
        const std::uint8_t* up = r > 0 ? above : current;
        const std::uint8_t* down = r + 1 < h ? row + fw : current;
        finalLumaRow(up, current, down, end, T, K, b, amt, row);
        std::swap(above, current);
    }
    return 0;
}

void RunNoiseFilter(YCC420Image& output, RGBImage& input, int mode, int sharpen)
{
    const int W = output.width(), H = output.height();
    if (W < 1 || H < 1 || !output.hasBuffer() || !input.hasBuffer() || input.width() < 1 || input.height() < 1)
        return;
    // The page at the output's padded size, its last column and row
    // repeated; a page that fills the layout serves as it is.
    // Every byte of it is written: no zero fill first.
    scratch::Array<std::uint8_t> padded;
    std::uint8_t* source = input.data();
    if (input.width() != W || input.height() != H) {
        padded = scratch::makeArray<std::uint8_t>(static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 3);
        for (int r = 0; r < H; ++r) {
            const std::uint8_t* s = input.row(std::min(r, input.height() - 1));
            std::uint8_t* d = padded.get() + static_cast<std::size_t>(r) * static_cast<std::size_t>(W) * 3;
            const std::size_t pageBytes = static_cast<std::size_t>(std::min(W, input.width())) * 3;
            std::memcpy(d, s, pageBytes);
            for (int c = input.width(); c < W; ++c)
                std::memcpy(d + static_cast<std::size_t>(c) * 3, s + static_cast<std::size_t>(input.width() - 1) * 3, 3);
        }
        source = padded.get();
    }
    ANFParameters parameters;
    parameters.width = W;
    parameters.height = H;
    parameters.mode = static_cast<std::int16_t>(mode);
    parameters.sharpen = static_cast<std::int16_t>(sharpen);
    const int status = ANF_mode_statistical(output.Y(), output.Cb(), output.Cr(), parameters, source);
    (void)status; // -1 keeps the plain conversion, which is a whole image too
}

} // namespace quadrix
