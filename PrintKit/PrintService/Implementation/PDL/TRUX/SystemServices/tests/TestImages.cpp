/*
 * Builds the synthetic photos for the tests and measures how close two photos are. The generators
 * go through MakeFromFunction or set, and readers use channel, so tests work with red, green and
 * blue whatever the byte order. Downsample and Replicate give the small input and the baseline
 * that an enhanced photo is compared with through Psnr.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/tests/TestImages.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace trux::test {

// The extra byte keeps pixels.data() non-null for an empty photo. The buffer size uses
// bytesPerRow, so that member has to be declared before pixels.
Photo::Photo(int32_t w, int32_t h, int32_t bits, int32_t format)
    : width(w), height(h), bitsPerPixel(bits), colorFormat(format), bytesPerRow(BNPaddedRowBytes(w, bits)),
      pixels(static_cast<size_t>(bytesPerRow) * static_cast<size_t>(h) + 1, 0)
{
}

TBNBitMapInfo Photo::info() const
{
    TBNBitMapInfo info;
    info.width = width;
    info.height = height;
    info.bitsPerPixel = bitsPerPixel;
    info.colorFormat = colorFormat;
    info.bytesPerRow = bytesPerRow;
    // Leaves out the extra byte the constructor adds.
    info.imageSize = bytesPerRow * static_cast<uint32_t>(height);
    return info;
}

// Values must already lie in 0..255, as the casts would wrap others. A fourth byte, if there is
// one, is left untouched.
void Photo::set(int32_t x, int32_t y, int r, int g, int b)
{
    const BNChannelLayout l = BNLayoutOf(colorFormat);
    uint8_t* p = at(x, y);
    p[l.red] = static_cast<uint8_t>(r);
    p[l.green] = static_cast<uint8_t>(g);
    p[l.blue] = static_cast<uint8_t>(b);
}

// 0, 1 and 2 select red, green and blue, independent of the format.
int Photo::channel(int32_t x, int32_t y, int which) const
{
    const BNChannelLayout l = BNLayoutOf(colorFormat);
    const int offsets[3] = {l.red, l.green, l.blue};
    return at(x, y)[offsets[which]];
}

Photo MakeFlat(int32_t w, int32_t h, int r, int g, int b, int32_t bits, int32_t format)
{
    Photo photo(w, h, bits, format);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            photo.set(x, y, r, g, b);
    return photo;
}

Photo MakeFromFunction(int32_t w, int32_t h, const std::function<void(int32_t, int32_t, int[3])>& f, int32_t bits,
                       int32_t format)
{
    Photo photo(w, h, bits, format);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Channels that f does not set stay 0, and results outside 0..255 are clamped.
            int rgb[3] = {0, 0, 0};
            f(x, y, rgb);
            photo.set(x, y, std::clamp(rgb[0], 0, 255), std::clamp(rgb[1], 0, 255), std::clamp(rgb[2], 0, 255));
        }
    return photo;
}

Photo MakeScene(int32_t w, int32_t h)
{
    return MakeFromFunction(w, h, [&](int32_t x, int32_t y, int rgb[3]) {
        // Shapes are placed in fractions of the size and scale with the photo, while the strokes
        // below keep their width in pixels.
        const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
        // Background: smooth colour gradients.
        double r = 40 + 170 * u, g = 60 + 120 * v, b = 200 - 140 * u * v;
        // A soft-edged disc and a hard-edged rectangle.
        const double dx = u - 0.3, dy = v - 0.35;
        // Fades from 1 to 0 over the last 1/60 before radius 0.18: distance 0.17 gives 0.01 x 60 =
        // 0.6.
        const double disc = std::clamp((0.18 - std::sqrt(dx * dx + dy * dy)) * 60, 0.0, 1.0);
        r = r * (1 - disc) + 230 * disc, g = g * (1 - disc) + 180 * disc, b = b * (1 - disc) + 60 * disc;
        if (u > 0.55 && u < 0.9 && v > 0.15 && v < 0.45)
            r = 70, g = 150, b = 90;
        // Text-like strokes: dark horizontal and vertical bars on a light band.
        if (v > 0.6 && v < 0.85 && u > 0.1 && u < 0.9) {
            r = g = b = 225;
            // Each 24 x 24 cell holds a vertical bar 3 pixels wide and a horizontal bar 3 pixels
            // high and 16 long.
            const int32_t cx = x % 24, cy = y % 24;
            if ((cx >= 3 && cx < 6) || (cy >= 4 && cy < 7 && cx < 16))
                r = g = b = 30;
        }
        rgb[0] = static_cast<int>(std::lround(r));
        rgb[1] = static_cast<int>(std::lround(g));
        rgb[2] = static_cast<int>(std::lround(b));
    });
}

Photo AddNoise(const Photo& clean, double sigma, uint32_t seed, bool sameOnAllChannels)
{
    Photo noisy = clean;
    // The fixed seed makes the noise repeatable from run to run.
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0, sigma);
    for (int32_t y = 0; y < clean.height; ++y)
        for (int32_t x = 0; x < clean.width; ++x) {
            // Drawn even when each channel gets its own noise, so removing it would shift the
            // random sequence and change the noisy photos.
            const double shared = normal(random);
            int rgb[3];
            for (int c = 0; c < 3; ++c) {
                const double n = sameOnAllChannels ? shared : normal(random);
                rgb[c] = std::clamp(static_cast<int>(std::lround(clean.channel(x, y, c) + n)), 0, 255);
            }
            noisy.set(x, y, rgb[0], rgb[1], rgb[2]);
        }
    return noisy;
}

Photo Downsample(const Photo& photo)
{
    // The + 2 rounds the mean of four to nearest: a sum of 7 gives 2. With an odd side the last
    // column or row is dropped, and the result has the default format, so alpha is lost.
    return MakeFromFunction(photo.width / 2, photo.height / 2, [&](int32_t x, int32_t y, int rgb[3]) {
        for (int c = 0; c < 3; ++c)
            rgb[c] = (photo.channel(2 * x, 2 * y, c) + photo.channel(2 * x + 1, 2 * y, c) +
                      photo.channel(2 * x, 2 * y + 1, c) + photo.channel(2 * x + 1, 2 * y + 1, c) + 2) / 4;
    });
}

Photo Replicate(const Photo& photo)
{
    return MakeFromFunction(photo.width * 2, photo.height * 2, [&](int32_t x, int32_t y, int rgb[3]) {
        for (int c = 0; c < 3; ++c)
            rgb[c] = photo.channel(x / 2, y / 2, c);
    });
}

double Psnr(const Photo& a, const Photo& b)
{
    double sum = 0;
    // Only the common top-left area is compared, since halving and doubling an odd size loses a
    // row or column. It must hold at least one pixel.
    const int32_t w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const double d = a.channel(x, y, c) - b.channel(x, y, c);
                sum += d * d;
            }
    const double mse = sum / (3.0 * w * h);
    // Identical photos would divide by zero, so they get a fixed 99. A mean squared error of 1
    // gives about 48.1 dB.
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace trux::test
