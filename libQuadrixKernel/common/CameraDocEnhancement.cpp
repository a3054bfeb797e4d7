/*
 * Analyses a copy of the page reduced to at most 600 pixels a side: gradients cleared below a
 * noise threshold give a background mask, and the mask gives the background's statistics. Those
 * statistics choose between the adaptive and the global way. The analysis result carries copy,
 * mask and statistics to the two page methods, which release each part once it is used up. Colour
 * pages are altered in place and end in the noise filter, while gray pages are smoothed into a new
 * image and then optionally sharpened.
 */
#include "libQuadrixKernel/common/CameraDocEnhancement.h"

#include <algorithm>
#include <cmath>

#include "libQuadrixKernel/common/BackgroundFill.h"
#include "libQuadrixKernel/common/EdgeMap.h"
#include "libQuadrixKernel/common/KernelDiagnostics.h"
#include "libQuadrixKernel/common/NoiseFilter.h"
#include "libQuadrixKernel/common/ScratchArena.h"
#include "libQuadrixKernel/common/ToneOperations.h"

namespace quadrix {

ImagePtr ReduceToFit(const Image& image, int n)
{
    if (image.width() <= n && image.height() <= n)
        return image.Clone();
    // The smaller ratio makes both sides fit: 1936 × 2592 with n = 600 takes 600 / 2592 and
    // becomes 448 × 600.
    const float factor = std::min(static_cast<float>(n) / static_cast<float>(image.width()), static_cast<float>(n) / static_cast<float>(image.height()));
    return image.Scale(static_cast<double>(factor));
}

// Finds a peak among the low bins of a gradient histogram and walks down its far slope; the bin
// where the slope levels off, turned back into gradient units, is the threshold.
float EstimateNoiseThreshold(const float* g, int w, int h)
{
    const std::size_t n = w > 0 && h > 0 ? static_cast<std::size_t>(w) * static_cast<std::size_t>(h) : 0;
    float gmax = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (g[i] > gmax)
            gmax = g[i];
    // Empty and nearly flat buffers leave here, before a bin width of 0 could be divided by.
    if (h < 1 || gmax < 0.1f)
        return 2.0f;
    const float q = gmax / 255;
    long c[257] = {};
    for (std::size_t i = 0; i < n; ++i)
        ++c[std::min(256, static_cast<int>(g[i] / q))];
    double num = 0, den = 0;
    for (int k = 0; k < 30; ++k) {
        // Bins weigh in by their count times the bend of the histogram there. Bin 0 has no left
        // neighbour, so it takes a one-sided difference.
        const long d = k == 0 ? std::labs(c[0] - c[1]) : std::labs(2 * c[k] - c[k + 1] - c[k - 1]);
        num += static_cast<double>(d) * static_cast<double>(q * static_cast<float>(k) * static_cast<float>(c[k]));
        den += static_cast<double>(d) * static_cast<double>(c[k]);
    }
    const int k0 = static_cast<int>((den != 0 ? num / den : 0) + 0.5);
    int P = k0;
    if (k0 < 29) {
        P = k0;
        for (int k = k0; k <= 29; ++k)
            if (c[k] > c[P])
                P = k;
    }
    long largestDrop = 0, limit = 0;
    int k = P;
    // Goes on while a drop exceeds 1/64 of the largest so far: after drops of 640 and 100 the
    // limit is 10, so a drop of 9 stops the walk.
    while (k <= 29) {
        const long drop = c[k] - c[k + 1];
        if (drop > largestDrop) {
            largestDrop = drop;
            limit = largestDrop / 64;
        }
        if (drop > limit)
            ++k;
        else
            break;
    }
    // A start beyond bin 29 skips both searches, so the cap is still needed here.
    k = std::min(k, 30);
    return q * static_cast<float>(k);
}

namespace enhancement_detail {

struct Analysis {
    ImagePtr reduced;
    std::unique_ptr<GRAYImage> mask;
    BackgroundInfo info;
    // Largest gradient before the clearing; it sets the strength of gray sharpening.
    float gmax { 0 };
};

// Steps shared by both formats: gradients, threshold, mask and statistics
// of the reduced copy. False when the reduced copy is empty.
bool analyse(const Image& page, Analysis& out)
{
    out.reduced = ReduceToFit(page, 600);
    if (!out.reduced || out.reduced->width() < 1 || out.reduced->height() < 1)
        return false;
    const Image& P = *out.reduced;
    const int w = P.width(), h = P.height();
    scratch::Array<float> Q = P.GradientMagnitude();
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    for (std::size_t i = 0; i < n; ++i)
        out.gmax = std::max(out.gmax, Q[i]);
    const float T = std::clamp(EstimateNoiseThreshold(Q.get(), w, h), 2.0f, 20.0f);
    KernelTrace("noiseTH= %.2f\n", static_cast<double>(T));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            float& v = Q[static_cast<std::size_t>(r) * static_cast<std::size_t>(w) + static_cast<std::size_t>(c)];
            // Near the borders a gradient must be 10% stronger to survive: with T = 10, a value of
            // 10.5 is cleared there but kept inside.
            const bool margin = r < 30 || r > h - 30 || c < 30 || c > w - 30;
            if (v < (margin ? 1.1f * T : T))
                v = 0;
        }
    std::unique_ptr<GRAYImage> E = GrayImageFromFloats(Q.get(), w, h);
    Q.reset();
    out.mask = P.BackgroundMask(E.get());
    E.reset();
    // Still a success: both page methods test for the null mask and go the global way.
    if (!out.mask)
        return true;
    ErodeMask(out.mask.get(), 1);
    // A failed measurement must not leave partial figures for the decision.
    if (!P.MeasureBackground(out.mask.get(), &out.info))
        out.info = BackgroundInfo {};
    return true;
}

// The page is the filter's working memory.
std::unique_ptr<YCC420Image> filtered(RGBImage& page, int mode, int doSharpen)
{
    auto result = std::make_unique<YCC420Image>(page.width(), page.height(), page.xres(), page.yres(), "ANF output");
    RunNoiseFilter(*result, page, mode, doSharpen);
    return result;
}

} // namespace enhancement_detail

ImagePtr RGBImage::CameraDocEnh(int mode, int doSharpen, char* howProcessed)
{
    enhancement_detail::Analysis a;
    if (!enhancement_detail::analyse(*this, a))
        return nullptr;
    const int y = a.info.y, R = a.info.R, G = a.info.G, B = a.info.B;
    // Squared distance of the background colour from its gray level: y = 100 with RGB (120, 95,
    // 80) gives 400 + 25 + 400 = 825, just too colourful for the adaptive way.
    const int colorful = (R - y) * (R - y) + (G - y) * (G - y) + (B - y) * (B - y);
    KernelTrace("BG: y= %d, R=%d, G=%d, B=%d, colorful= %d\n", y, R, G, B, colorful);
    const bool adaptive = y >= 80 && colorful <= 800 && a.info.percentMarginal >= 0.1f && a.info.percentTotal >= 0.15f;
    if (!adaptive || !a.mask) {
        if (howProcessed)
            *howProcessed = 'G';
        a.reduced.reset();
        a.mask.reset();
        StretchWhitePoint();
        auto result = enhancement_detail::filtered(*this, mode, doSharpen);
        result->setDescription("G");
        return result;
    }
    if (howProcessed)
        *howProcessed = 'A';
    // The cast relies on the reduced copy having the page's own type. The copy must outlive this
    // call, and is released right after it.
    std::unique_ptr<RGBImage> K = ExtractBackgroundRGB(static_cast<const RGBImage*>(a.reduced.get()), a.mask.get());
    a.reduced.reset();
    if (K)
        NormalizeByBackgroundRGB(this, K.get());
    K.reset();
    a.mask.reset();
    return enhancement_detail::filtered(*this, mode, doSharpen);
}

ImagePtr GRAYImage::CameraDocEnh(int mode, int doSharpen, char* howProcessed)
{
    enhancement_detail::Analysis a;
    if (!enhancement_detail::analyse(*this, a))
        return nullptr;
    int window = 3;
    float amount = 1.5f;
    if (doSharpen >= 1) {
        const int D = doSharpen == 1 ? 100 : (doSharpen == 3 ? 190 : 150);
        const float g = a.gmax;
        if (g > static_cast<float>(D)) {
            window = 3;
            amount = 1.5f;
        } else {
            // Weak gradients get the widest, strongest sharpening, with a linear blend between L
            // and D. For doSharpen 2, D = 150 and L = 50, so a maximum of 100 gives window 6, made
            // odd as 7, and amount 4.25.
            const int L = D / 3;
            if (g < static_cast<float>(L)) {
                window = 9;
                amount = 7.0f;
            } else {
                window = static_cast<int>(((g - static_cast<float>(L)) * 3 + (static_cast<float>(D) - g) * 9) / static_cast<float>(D - L));
                if (window % 2 == 0)
                    ++window;
                amount = static_cast<float>(((g - L) * 1.5 + (D - g) * 7.0) / (D - L));
            }
        }
    }
    // Either share suffices here, while colour pages need both: a total of 0.12 with a marginal
    // share of 0.25 is adaptive for gray only.
    const bool adaptive = a.info.y > 69 && (a.info.percentTotal >= 0.15f || a.info.percentMarginal >= 0.2f);
    auto smooth = [&]() -> ImagePtr {
        // A copy even without smoothing, because the tone step that follows changes its image in
        // place.
        if (mode < 1)
            return Clone();
        // Modes above 3 use the same sigma and theta as mode 2.
        const float sigma = mode == 1 ? 0.5f : (mode == 2 ? 0.8f : (mode == 3 ? 1.1f : 0.8f));
        const int theta = mode <= 3 ? 5 * mode : 10;
        ImagePtr gauss = GaussSmooth(3, sigma);
        return gauss->AdaptiveSmooth(9, theta);
    };
    if (!adaptive || !a.mask) {
        if (howProcessed)
            *howProcessed = 'G';
        a.reduced.reset();
        a.mask.reset();
        ImagePtr S = smooth();
        S->StretchWhitePoint();
        if (doSharpen >= 1)
            return UnsharpMask(S.get(), window, amount);
        return S;
    }
    if (howProcessed)
        *howProcessed = 'A';
    std::unique_ptr<GRAYImage> K = a.reduced->ExtractBackground(a.mask.get());
    a.reduced.reset();
    ImagePtr S = smooth();
    S->NormalizeBackground(K.get());
    K.reset();
    // The mask is kept until now because this sharpening needs it, unlike the global one.
    if (doSharpen >= 1)
        return S->MaskedUnsharpMask(a.mask.get(), window, amount);
    return S;
}

} // namespace quadrix
