#pragma once
// Synthetic photos for the engine's tests: flat fields, steps, ramps, a
// clean scene with gradients, edges and strokes, Gaussian noise and PSNR.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNTypes.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace trux::test {

struct Photo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 24;
    int32_t colorFormat = kBNFormatRGB;
    uint32_t bytesPerRow = 0;
    std::vector<uint8_t> pixels;

    Photo() = default;
    Photo(int32_t w, int32_t h, int32_t bits = 24, int32_t format = kBNFormatRGB);

    TBNBitMapInfo info() const;
    int32_t bytesPerPixel() const { return bitsPerPixel / 8; }
    uint8_t* at(int32_t x, int32_t y) { return pixels.data() + static_cast<size_t>(y) * bytesPerRow + static_cast<size_t>(x) * bytesPerPixel(); }
    const uint8_t* at(int32_t x, int32_t y) const { return pixels.data() + static_cast<size_t>(y) * bytesPerRow + static_cast<size_t>(x) * bytesPerPixel(); }
    // Colour bytes in R, G, B order whatever the format.
    void set(int32_t x, int32_t y, int r, int g, int b);
    int channel(int32_t x, int32_t y, int which) const;  // 0 red, 1 green, 2 blue
};

Photo MakeFlat(int32_t w, int32_t h, int r, int g, int b, int32_t bits = 24, int32_t format = kBNFormatRGB);
Photo MakeFromFunction(int32_t w, int32_t h, const std::function<void(int32_t x, int32_t y, int rgb[3])>& f,
                       int32_t bits = 24, int32_t format = kBNFormatRGB);
// Gradients, hard and soft edges, coloured areas and dark text-like strokes.
Photo MakeScene(int32_t w, int32_t h);
// The photo with Gaussian noise of `sigma` added to each channel.
Photo AddNoise(const Photo& clean, double sigma, uint32_t seed, bool sameOnAllChannels = false);
// 2 x 2 box means: half the width and height.
Photo Downsample(const Photo& photo);
// Pixel replication to twice the size.
Photo Replicate(const Photo& photo);
double Psnr(const Photo& a, const Photo& b);

}  // namespace trux::test
