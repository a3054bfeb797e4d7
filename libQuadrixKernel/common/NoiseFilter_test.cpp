// The adaptive noise filter and its driver over the padded 4:2:0 layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "libQuadrixKernel/common/NoiseFilter.h"
#include "libQuadrixKernel/common/Scaling.h"

namespace noise_filter_test {

using namespace quadrix;

TEST(KernelNoiseFilter, FlatPageStaysFlat)
{
    RGBImage page(256, 192);
    std::memset(page.data(), 180, 256 * 192 * 3);
    YCC420Image out(256, 192);
    RunNoiseFilter(out, page, 2, 2);
    for (int i = 0; i < 256 * 192; ++i)
        ASSERT_EQ(out.Y()[i], 180);
    for (int i = 0; i < 128 * 96; ++i) {
        ASSERT_EQ(out.Cb()[i], 128);
        ASSERT_EQ(out.Cr()[i], 128);
    }
}

TEST(KernelNoiseFilter, SmallDifferencesAreSmoothed)
{
    // Pages below about 120 × 120 pixels keep the plain conversion: the
    // level stack needs its working memory.
    RGBImage page(256, 256);
    std::mt19937 random(3);
    for (int i = 0; i < 256 * 256; ++i) {
        const auto v = static_cast<std::uint8_t>(150 + (random() % 5) - 2);
        page.data()[3 * i] = page.data()[3 * i + 1] = page.data()[3 * i + 2] = v;
    }
    YCC420Image out(256, 256);
    RunNoiseFilter(out, page, 2, 2);
    auto spread = [](const std::uint8_t* y, int w, int h) {
        double sum = 0, sq = 0;
        int n = 0;
        for (int r = 2; r < h - 2; ++r)
            for (int c = 2; c < w - 10; ++c) {
                sum += y[r * w + c];
                sq += double(y[r * w + c]) * y[r * w + c];
                ++n;
            }
        return sq / n - (sum / n) * (sum / n);
    };
    std::vector<std::uint8_t> plain(256 * 256);
    for (int i = 0; i < 256 * 256; ++i)
        plain[static_cast<std::size_t>(i)] = page.data()[3 * i];
    EXPECT_LT(spread(out.Y(), 256, 256), 0.5 * spread(plain.data(), 256, 256));
}

TEST(KernelNoiseFilter, StrokeEdgesGainContrast)
{
    // A black vertical stroke on white: the white next to it is kept white
    // and the stroke stays at least as dark.
    RGBImage page(256, 256);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            std::memset(page.px(r, c), c >= 20 && c < 24 ? 0 : 255, 3);
    YCC420Image out(256, 256);
    RunNoiseFilter(out, page, 2, 2);
    EXPECT_EQ(out.Y()[100 * 256 + 21], 0);
    EXPECT_EQ(out.Y()[100 * 256 + 19], 255);
    EXPECT_EQ(out.Y()[100 * 256 + 5], 255);
}

// The output layout is padded to multiples of 16: the whole layout is
// filled (the page's last column and row repeated) and rows follow the
// padded width, so the page lands unskewed.
TEST(KernelNoiseFilter, PaddedOutputIsFilledInItsOwnLayout)
{
    RGBImage page(250, 242);
    for (int r = 0; r < 242; ++r)
        for (int c = 0; c < 250; ++c)
            std::memset(page.px(r, c), 255, 3);
    // A black square at rows 30 … 39, columns 60 … 69.
    for (int r = 30; r < 40; ++r)
        for (int c = 60; c < 70; ++c)
            std::memset(page.px(r, c), 0, 3);
    YCC420Image out(250, 242);
    ASSERT_EQ(out.width(), 256);
    ASSERT_EQ(out.height(), 256);
    // Whatever the allocator left there must not survive.
    std::memset(out.data(), 0x5A, 256 * 256 * 3 / 2);
    RunNoiseFilter(out, page, 2, 2);
    EXPECT_EQ(out.Y()[35 * 256 + 65], 0);
    EXPECT_EQ(out.Y()[35 * 256 + 50], 255);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            if (r >= 242 || c >= 250) {
                ASSERT_EQ(out.Y()[r * 256 + c], 255) << r << "," << c;
            }
    for (int i = 0; i < 128 * 128; ++i) {
        ASSERT_EQ(out.Cb()[i], 128) << i;
        ASSERT_EQ(out.Cr()[i], 128) << i;
    }
}

// The filter's rules rendered plainly, pixel by pixel: the level stack,
// the level filter from level 3 down to 1 with its corrections carried to
// the next finer level, and the final luma filter. The plane builders are
// the kernel's own (they have tests of their own).
struct Planes {
    std::vector<std::uint8_t> Y, Cb, Cr;
};

Planes filterByTheRules(const std::uint8_t* rgb, int w, int h, int mode, int sharpen)
{
    const int a = mode == 0 ? 0 : mode == 1 ? 5 : mode == 3 ? 15 : 10;
    const int k = mode == 0 ? 0 : mode == 1 ? 25 : mode == 3 ? 75 : 50;
    const int amt = sharpen == 0 ? 0 : sharpen == 1 ? 30 : sharpen == 3 ? 70 : 50;
    const int b = sharpen == 0 || sharpen == 1 ? 32 : sharpen == 3 ? 128 : 64;
    const int K = static_cast<int>((a + amt) / (b * 0.015625));
    const float lumaWeight[4] = { 1.0f, 716.0f / 1024, 716.0f / 1024, 0.0f };
    auto clamp = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    auto ninth = [](int F) { return (3640 * F + 16384) >> 15; };
    auto end = [](int width) { return width < 3 ? 1 : 1 + 8 * ((width - 2) / 8); };

    Planes out;
    out.Y.resize(static_cast<std::size_t>(w) * h);
    int lw[4] = { w, w / 2, w / 4, w / 8 }, lh[4] = { h, h / 2, h / 4, h / 8 };
    lw[2] = lw[1] / 2;
    lw[3] = lw[2] / 2;
    lh[2] = lh[1] / 2;
    lh[3] = lh[2] / 2;
    std::vector<std::uint8_t> base[4][3], work[4][3];
    for (int L = 1; L <= 3; ++L)
        for (auto& plane : base[L])
            plane.resize(static_cast<std::size_t>(lw[L]) * lh[L]);
    BuildRGBPlanes(out.Y.data(), base[1][0].data(), base[1][1].data(), base[1][2].data(), rgb, w, h);
    for (int L = 2; L <= 3; ++L)
        for (int p = 0; p < 3; ++p)
            HalveByMean(base[L - 1][p].data(), base[L][p].data(), lw[L - 1], lh[L - 1]);
    for (int L = 1; L <= 3; ++L)
        for (int p = 0; p < 3; ++p)
            work[L][p] = base[L][p];
    out.Cb = base[1][1];
    out.Cr = base[1][2];

    for (int L = 3; L >= 1; --L) {
        const int TY = static_cast<int>(static_cast<float>(a) * lumaWeight[L]), TC = k;
        for (int r = 0; r < lh[L]; ++r)
            for (int c = 0; c < lw[L]; ++c) {
                auto at = [&](int p, int rr, int cc) {
                    rr = std::clamp(rr, 0, lh[L] - 1);
                    return static_cast<int>(work[L][p][static_cast<std::size_t>(rr) * lw[L] + cc]);
                };
                int value[3] = { at(0, r, c), at(1, r, c), at(2, r, c) };
                const bool filtered = c >= 1 && c < end(lw[L]);
                if (filtered) {
                    const int pairs[4][4] = { { -1, -1, 1, 1 }, { -1, 0, 1, 0 }, { -1, 1, 1, -1 }, { 0, -1, 0, 1 } };
                    int F[3] = {};
                    for (const auto& q : pairs) {
                        const int Ay = at(0, r + q[0], c + q[1]), By = at(0, r + q[2], c + q[3]);
                        const int M = std::max(std::abs(Ay - value[0]), std::abs(By - value[0]));
                        const int sy = Ay + By - 2 * value[0];
                        if (std::abs(sy) <= TY)
                            F[0] += sy;
                        for (int p = 1; p < 3; ++p) {
                            const int sc = at(p, r + q[0], c + q[1]) + at(p, r + q[2], c + q[3]) - 2 * value[p];
                            if (std::abs(sc) + 2 * M <= TC)
                                F[p] += sc;
                        }
                    }
                    for (int p = 0; p < 3; ++p)
                        value[p] += ninth(F[p]);
                }
                const std::size_t centre = static_cast<std::size_t>(r) * lw[L] + c;
                if (L > 1) {
                    for (int fr = 2 * r; fr <= 2 * r + 1; ++fr)
                        for (int fc = 2 * c; fc <= 2 * c + 1; ++fc)
                            for (int p = 0; p < 3; ++p) {
                                const std::size_t fi = static_cast<std::size_t>(fr) * lw[L - 1] + fc;
                                work[L - 1][p][fi] = filtered ? clamp(base[L - 1][p][fi] + value[p] - base[L][p][centre]) : base[L - 1][p][fi];
                            }
                } else {
                    if (filtered)
                        for (int fr = 2 * r; fr <= 2 * r + 1; ++fr)
                            for (int fc = 2 * c; fc <= 2 * c + 1; ++fc) {
                                std::uint8_t& y0 = out.Y[static_cast<std::size_t>(fr) * w + fc];
                                y0 = clamp(y0 + value[0] - base[1][0][centre]);
                            }
                    out.Cb[centre] = clamp(value[1]);
                    out.Cr[centre] = clamp(value[2]);
                }
            }
        // Finer pixels under no level pixel keep their base values.
        if (L > 1)
            for (int p = 0; p < 3; ++p)
                for (int fr = 0; fr < lh[L - 1]; ++fr)
                    for (int fc = 0; fc < lw[L - 1]; ++fc)
                        if (fr >= 2 * lh[L] || fc >= 2 * lw[L])
                            work[L - 1][p][static_cast<std::size_t>(fr) * lw[L - 1] + fc] = base[L - 1][p][static_cast<std::size_t>(fr) * lw[L - 1] + fc];
    }

    const std::vector<std::uint8_t> before = out.Y;
    auto f = [&](int s) {
        if (std::abs(s) <= a)
            return s;
        if (s > a)
            return s <= a + K ? a - (((s - a) * b + 32) >> 6) : -amt;
        return s >= -a - K ? -a + ((((-s - a) * b + 32) >> 6) >> 1) : amt >> 1;
    };
    for (int r = 0; r < h; ++r)
        for (int c = 1; c < end(w); ++c) {
            auto at = [&](int rr, int cc) { return static_cast<int>(before[static_cast<std::size_t>(std::clamp(rr, 0, h - 1)) * w + cc]); };
            const int cv = at(r, c);
            const int F = f(at(r - 1, c - 1) + at(r + 1, c + 1) - 2 * cv) + f(at(r - 1, c) + at(r + 1, c) - 2 * cv) + f(at(r - 1, c + 1) + at(r + 1, c - 1) - 2 * cv)
                + f(at(r, c - 1) + at(r, c + 1) - 2 * cv);
            out.Y[static_cast<std::size_t>(r) * w + c] = clamp(cv + ninth(F));
        }
    return out;
}

// A page with its troubles: paper with a slow shading and noise of a few
// levels, dark strokes, and a coloured picture with fine detail.
std::vector<std::uint8_t> noisyPage(int w, int h, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            for (int k = 0; k < 3; ++k) {
                double v = 205 + 25 * std::sin(r * 0.01 + k) * std::cos(c * 0.013);
                if ((r / 7) % 3 == 0 && (c / 5) % 4 != 3 && r > h / 8 && c > w / 9 && c < w / 2)
                    v = 25 + 12 * k;
                if (r > h / 2 && c > w / 2)
                    v = 128 + 110 * std::sin(r * 0.21 + 2 * k) * std::cos(c * 0.17 - k);
                v += static_cast<int>(random() % 9) - 4;
                rgb[(static_cast<std::size_t>(r) * w + c) * 3 + k] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
            }
    return rgb;
}

// The filter against its plain rendering, bit for bit: every strength and
// sharpening setting, level sides that are not multiples of 8 and levels
// that leave a last finer row and column under no coarser pixel (level 1
// of 405 × 303 over level 2 of 202 × 151; level 2 of 203 over level 3 of
// 101), and an odd height (the last row has a luma row only; the chroma
// planes given are exactly (w / 2) × (h / 2)). Pages below about 450 × 350
// pixels keep the plain conversion.
TEST(KernelNoiseFilter, FollowsThePlainRulesBitForBit)
{
    const struct {
        int w, h;
        std::vector<std::pair<int, int>> settings; // (mode, sharpen)
    } cases[] = {
        { 512, 384, { { 0, 0 }, { 0, 2 }, { 1, 0 }, { 1, 1 }, { 1, 3 }, { 2, 1 }, { 2, 2 }, { 3, 0 }, { 3, 2 }, { 3, 3 }, { 7, 7 } } },
        { 810, 606, { { 2, 2 }, { 3, 3 } } },
        { 812, 610, { { 2, 2 }, { 1, 1 } } },
        { 810, 607, { { 2, 2 } } },
    };
    for (const auto& size : cases) {
        const auto rgb = noisyPage(size.w, size.h, static_cast<unsigned>(size.w));
        for (const auto& [mode, sharpen] : size.settings) {
            const Planes expected = filterByTheRules(rgb.data(), size.w, size.h, mode, sharpen);
            Planes got;
            got.Y.assign(expected.Y.size(), 0x5A);
            got.Cb.assign(expected.Cb.size(), 0x5A);
            got.Cr.assign(expected.Cr.size(), 0x5A);
            ANFParameters p;
            p.width = size.w;
            p.height = size.h;
            p.mode = static_cast<std::int16_t>(mode);
            p.sharpen = static_cast<std::int16_t>(sharpen);
            std::vector<std::uint8_t> consumed = rgb; // the filter's working memory
            ASSERT_EQ(ANF_mode_statistical(got.Y.data(), got.Cb.data(), got.Cr.data(), p, consumed.data()), 0);
            const std::string where = std::to_string(size.w) + " x " + std::to_string(size.h) + ", mode " + std::to_string(mode) + ", sharpen " + std::to_string(sharpen);
            EXPECT_EQ(got.Y, expected.Y) << where;
            EXPECT_EQ(got.Cb, expected.Cb) << where;
            EXPECT_EQ(got.Cr, expected.Cr) << where;
        }
    }
    // The driver over a page that fills its 4:2:0 layout works in it.
    const auto rgb = noisyPage(480, 368, 9);
    RGBImage page(480, 368);
    std::memcpy(page.data(), rgb.data(), rgb.size());
    YCC420Image out(480, 368);
    RunNoiseFilter(out, page, 2, 2);
    const Planes expected = filterByTheRules(rgb.data(), 480, 368, 2, 2);
    EXPECT_EQ(std::memcmp(out.Y(), expected.Y.data(), expected.Y.size()), 0);
    EXPECT_EQ(std::memcmp(out.Cb(), expected.Cb.data(), expected.Cb.size()), 0);
    EXPECT_EQ(std::memcmp(out.Cr(), expected.Cr.data(), expected.Cr.size()), 0);
}

TEST(KernelNoiseFilter, StatusCodes)
{
    std::uint8_t plane[64] = {};
    ANFParameters p;
    p.width = 8;
    p.height = 8;
    EXPECT_EQ(ANF_mode_statistical(plane, plane, plane, p, nullptr), -2);
    EXPECT_EQ(ANF_mode_statistical(nullptr, plane, plane, p, plane), -3);
    EXPECT_EQ(ANF_mode_statistical(plane, nullptr, plane, p, plane), -4);
    EXPECT_EQ(ANF_mode_statistical(plane, plane, nullptr, p, plane), -5);
}

} // namespace noise_filter_test
