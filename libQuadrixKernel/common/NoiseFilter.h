#pragma once
// The adaptive noise filter: RGB into YCC 4:2:0 over a stack of reduced
// levels, smoothing differences small enough to be noise and sharpening
// strong luma edges at full resolution. Runs on the caller's thread.

#include <cstdint>

#include "libQuadrixKernel/common/Image.h"

namespace quadrix {

struct ANFParameters {
    int width { 0 }; // 16-bit in the original record; int keeps large pages exact
    int height { 0 };
    int inputFormat { 4 }; // interleaved 8-bit RGB
    std::int16_t mode { 2 };
    std::int16_t sharpen { 2 };
    int gain { 1024 };
    int outputFlag { 0 };
};

// 0 on success; -2 without source, -3/-4/-5 without a Y/Cb/Cr plane, -1
// when the working memory of the level stack does not fit 2·w·h bytes (the
// output then keeps the plain conversion). The source (3·w·h bytes of RGB)
// is the working memory once converted: its content is undefined after.
int ANF_mode_statistical(std::uint8_t* Y, std::uint8_t* Cb, std::uint8_t* Cr, const ANFParameters& parameters, std::uint8_t* source);

// Fills the whole (padded) layout of `output` from `input`: the page's
// pixels, its last column and row repeated over the pad. A page that fills
// the layout is the filter's working memory: its pixels are undefined after.
void RunNoiseFilter(YCC420Image& output, RGBImage& input, int mode, int sharpen);

} // namespace quadrix
