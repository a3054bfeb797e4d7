#include "libQuadrixKernel/common/NoiseFilter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "libQuadrixKernel/common/Scaling.h"

namespace quadrix {

namespace noise_filter_detail {

using Plane = std::vector<std::uint8_t>;

struct Level {
    int width { 0 };
    int height { 0 };
    Plane base[3]; // Y, Cb, Cr
    Plane work[3];
    bool hasWork { false };
    const Plane& input(int p) const { return hasWork ? work[p] : base[p]; }
};

inline std::size_t roundPage(std::size_t bytes) { return (bytes + 4095) & ~static_cast<std::size_t>(4095); }

inline std::uint8_t clamp255(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Pairs of opposite neighbours: (dr, dc) of A; B is the mirror.
constexpr int kPairs[4][2] = { { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, -1 } };

// The last filtered column + 1: groups of 8 from column 1 while a whole
// group ends before the last column.
inline int filteredEnd(int width)
{
    if (width < 3)
        return 1;
    const int groups = (width - 2) / 8;
    return 1 + 8 * groups;
}

} // namespace noise_filter_detail

int ANF_mode_statistical(std::uint8_t* Y, std::uint8_t* Cb, std::uint8_t* Cr, const ANFParameters& parameters, const std::uint8_t* source)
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
        need += roundPage(static_cast<std::size_t>(levels[L].width) * static_cast<std::size_t>(levels[L].height));
    for (int L = 2; L <= 3; ++L)
        need += 2 * roundPage(static_cast<std::size_t>(levels[L].width) * static_cast<std::size_t>(levels[L].height));
    need += 3 * roundPage(static_cast<std::size_t>(levels[1].width) * static_cast<std::size_t>(levels[1].height));
    need += 3 * roundPage(static_cast<std::size_t>(levels[2].width) * static_cast<std::size_t>(levels[2].height));

    const std::size_t l1 = static_cast<std::size_t>(levels[1].width) * static_cast<std::size_t>(levels[1].height);
    levels[1].base[0].resize(l1);
    BuildRGBPlanes(Y, levels[1].base[0].data(), Cb, Cr, source, w, h);
    if (2 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h) < need)
        return -1;
    levels[1].base[1].assign(Cb, Cb + l1);
    levels[1].base[2].assign(Cr, Cr + l1);
    for (int L = 2; L <= 3; ++L)
        for (int p = 0; p < 3; ++p) {
            levels[L].base[p].resize(static_cast<std::size_t>(levels[L].width) * static_cast<std::size_t>(levels[L].height));
            HalveByMean(levels[L - 1].base[p].data(), levels[L].base[p].data(), levels[L - 1].width, levels[L - 1].height);
        }
    for (int L = 1; L <= 2; ++L) {
        for (int p = 0; p < 3; ++p)
            levels[L].work[p] = levels[L].base[p];
        levels[L].hasWork = true;
    }

    for (int L = 3; L >= 1; --L) {
        Level& lv = levels[L];
        const int lw = lv.width, lh = lv.height;
        if (lw < 1 || lh < 1)
            continue;
        const int TY = static_cast<int>(static_cast<float>(a) * lumaWeight[L]);
        const int TC = static_cast<int>(static_cast<float>(k) * 1.0f);
        Level* finer = L > 1 ? &levels[L - 1] : nullptr;
        const int end = filteredEnd(lw);
        for (int r = 0; r < lh; ++r) {
            const int ru = r > 0 ? r - 1 : r, rd = r + 1 < lh ? r + 1 : r;
            for (int c = 0; c < lw; ++c) {
                const std::size_t centre = static_cast<std::size_t>(r) * static_cast<std::size_t>(lw) + static_cast<std::size_t>(c);
                int value[3];
                for (int p = 0; p < 3; ++p)
                    value[p] = lv.input(p)[centre];
                const bool filtered = c >= 1 && c < end;
                if (filtered) {
                    int F[3] = { 0, 0, 0 };
                    const int cy = value[0];
                    for (const auto& pair : kPairs) {
                        const int ra = pair[0] < 0 ? ru : (pair[0] > 0 ? rd : r);
                        const int rb = pair[0] < 0 ? rd : (pair[0] > 0 ? ru : r);
                        const std::size_t ia = static_cast<std::size_t>(ra) * static_cast<std::size_t>(lw) + static_cast<std::size_t>(c + pair[1]);
                        const std::size_t ib = static_cast<std::size_t>(rb) * static_cast<std::size_t>(lw) + static_cast<std::size_t>(c - pair[1]);
                        const int Ay = lv.input(0)[ia], By = lv.input(0)[ib];
                        const int M = std::max(std::abs(Ay - cy), std::abs(By - cy));
                        const int sy = Ay + By - 2 * cy;
                        if (sy >= -TY && sy <= TY)
                            F[0] += sy;
                        for (int p = 1; p < 3; ++p) {
                            const int s = lv.input(p)[ia] + lv.input(p)[ib] - 2 * value[p];
                            if (std::abs(s) + 2 * M <= TC)
                                F[p] += s;
                        }
                    }
                    for (int p = 0; p < 3; ++p)
                        value[p] += (3640 * F[p] + 16384) >> 15;
                }
                // Carry the correction down to the finer level.
                if (finer) {
                    const int fw = finer->width;
                    for (int dr = 0; dr < 2; ++dr)
                        for (int dc = 0; dc < 2; ++dc) {
                            const int fr = 2 * r + dr, fc = 2 * c + dc;
                            if (fr >= finer->height || fc >= fw)
                                continue;
                            const std::size_t fi = static_cast<std::size_t>(fr) * static_cast<std::size_t>(fw) + static_cast<std::size_t>(fc);
                            for (int p = 0; p < 3; ++p)
                                finer->work[p][fi] = filtered ? clamp255(finer->base[p][fi] + value[p] - lv.base[p][centre]) : finer->base[p][fi];
                        }
                } else {
                    if (filtered) {
                        const int correction = value[0] - lv.base[0][centre];
                        for (int dr = 0; dr < 2; ++dr)
                            for (int dc = 0; dc < 2; ++dc) {
                                const int fr = 2 * r + dr, fc = 2 * c + dc;
                                if (fr >= h || fc >= w)
                                    continue;
                                std::uint8_t& y0 = Y[static_cast<std::size_t>(fr) * static_cast<std::size_t>(w) + static_cast<std::size_t>(fc)];
                                y0 = clamp255(y0 + correction);
                            }
                    }
                    Cb[centre] = clamp255(value[1]);
                    Cr[centre] = clamp255(value[2]);
                }
            }
        }
        // Finer pixels under no block keep their base values.
        if (finer) {
            for (int p = 0; p < 3; ++p) {
                for (int fr = 0; fr < finer->height; ++fr)
                    for (int fc = 2 * lw; fc < finer->width; ++fc)
                        finer->work[p][static_cast<std::size_t>(fr) * static_cast<std::size_t>(finer->width) + static_cast<std::size_t>(fc)]
                            = finer->base[p][static_cast<std::size_t>(fr) * static_cast<std::size_t>(finer->width) + static_cast<std::size_t>(fc)];
                for (int fr = 2 * lh; fr < finer->height; ++fr)
                    for (int fc = 0; fc < finer->width; ++fc)
                        finer->work[p][static_cast<std::size_t>(fr) * static_cast<std::size_t>(finer->width) + static_cast<std::size_t>(fc)]
                            = finer->base[p][static_cast<std::size_t>(fr) * static_cast<std::size_t>(finer->width) + static_cast<std::size_t>(fc)];
            }
        }
    }

    // Final luma filter at full resolution.
    const int T = a;
    Plane original(Y, Y + static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const int end = filteredEnd(w);
    for (int r = 0; r < h; ++r) {
        const int ru = r > 0 ? r - 1 : r, rd = r + 1 < h ? r + 1 : r;
        const std::uint8_t* up = original.data() + static_cast<std::size_t>(ru) * static_cast<std::size_t>(w);
        const std::uint8_t* mid = original.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(w);
        const std::uint8_t* down = original.data() + static_cast<std::size_t>(rd) * static_cast<std::size_t>(w);
        std::uint8_t* out = Y + static_cast<std::size_t>(r) * static_cast<std::size_t>(w);
        for (int c = 1; c < end; ++c) {
            const int cv = mid[c];
            const int pairs[4][2] = { { up[c - 1], down[c + 1] }, { up[c], down[c] }, { up[c + 1], down[c - 1] }, { mid[c - 1], mid[c + 1] } };
            int F = 0;
            for (const auto& pr : pairs) {
                const int s = pr[0] + pr[1] - 2 * cv;
                int f;
                if (s >= -T && s <= T)
                    f = s;
                else if (s > T && s <= T + K)
                    f = T - (((s - T) * b + 32) >> 6);
                else if (s > T + K)
                    f = -amt;
                else if (s >= -T - K)
                    f = -T + ((((std::abs(s) - T) * b + 32) >> 6) >> 1);
                else
                    f = amt >> 1;
                F += f;
            }
            out[c] = clamp255(cv + ((3640 * F + 16384) >> 15));
        }
    }
    return 0;
}

void RunNoiseFilter(YCC420Image& output, const RGBImage& input, int mode, int sharpen)
{
    const int W = output.width(), H = output.height();
    if (W < 1 || H < 1 || !output.hasBuffer() || !input.hasBuffer() || input.width() < 1 || input.height() < 1)
        return;
    // The page at the output's padded size, its last column and row repeated.
    std::vector<std::uint8_t> padded(static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 3);
    for (int r = 0; r < H; ++r) {
        const std::uint8_t* s = input.row(std::min(r, input.height() - 1));
        std::uint8_t* d = padded.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(W) * 3;
        const std::size_t pageBytes = static_cast<std::size_t>(std::min(W, input.width())) * 3;
        std::memcpy(d, s, pageBytes);
        for (int c = input.width(); c < W; ++c)
            std::memcpy(d + static_cast<std::size_t>(c) * 3, s + static_cast<std::size_t>(input.width() - 1) * 3, 3);
    }
    ANFParameters parameters;
    parameters.width = W;
    parameters.height = H;
    parameters.mode = static_cast<std::int16_t>(mode);
    parameters.sharpen = static_cast<std::int16_t>(sharpen);
    const int status = ANF_mode_statistical(output.Y(), output.Cb(), output.Cr(), parameters, padded.data());
    (void)status; // -1 keeps the plain conversion, which is a whole image too
}

} // namespace quadrix
