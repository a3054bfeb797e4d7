#pragma once
// The photo enhancer backed by the Brenta engine: it denoises each band of
// a photo as the rasterizer renders it, and enlarges small photos by
// resolution synthesis before they are printed. Whatever the engine does
// not deliver, or delivers in another shape, leaves the band or the photo
// as it was, so printing always goes on.
// Made on the main thread, used by the job's rendering thread only.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/GBBNBitmapInfo.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/GBBNConfiguration.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXImageEnhancer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// One band of rendered rows, as the rasterizer hands it over.
struct TRUXEnhancerBand {
    std::uint8_t* bytes { nullptr };
    std::size_t length { 0 };
    int width { 0 };
    int height { 0 };
    std::size_t bytesPerRow { 0 };
    std::uint32_t alphaInfo { kGBBNAlphaPremultipliedFirst };
};

class TRUXEngineImageEnhancer : public TRUXImageEnhancer {
public:
    // Enabled unless the user default "enhancement_enabled" is present and NO.
    [[nodiscard]] static std::shared_ptr<TRUXEngineImageEnhancer> make();
    explicit TRUXEngineImageEnhancer(bool enabled) : TRUXImageEnhancer(enabled) { }

    // Denoise on, scaling off, 300 from 300 dots per inch.
    [[nodiscard]] static std::unique_ptr<GBBNConfiguration> configuration();
    // Denoise off, scaling on, 300 from 72 dots per inch.
    [[nodiscard]] static std::unique_ptr<GBBNConfiguration> configurationForScaling();
    [[nodiscard]] static std::unique_ptr<GBBNBitmapInfo> bitmapInfoForBand(const TRUXEnhancerBand& band);

    // Denoises the band in place; each band is an engine run of its own.
    void processBand(const TRUXEnhancerBand& band);
    // The rasterizer's band: X, R, G, B pixels (the first byte skipped).
    void processData(TRUXRasterData& data) override;
    [[nodiscard]] platform::ImageRef newScaledImageForImage(const platform::ImageRef& image) override;

    [[nodiscard]] std::string description() const;
};
