/*
 * Gives the engine tests their settings, options and band loop, so that a test can turn a photo
 * into a finished result with one call to Enhance. ScopedSettings acts on a process-wide lookup,
 * so it has to be alive while the engine under test runs.
 */
#pragma once
// Drives an engine the way the print path does: Init with the whole photo,
// then one rectangle (band) at a time.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNSettings.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImpl.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/tests/TestImages.h"

#include <map>
#include <sstream>
#include <string>

namespace trux::test {

// Installs information-dictionary values for the lifetime of the object.
class ScopedSettings {
public:
    // The map is captured by value, so the lookup does not depend on the caller's copy.
    explicit ScopedSettings(std::map<std::string, std::string> values)
    {
        BNSetInfoDictionaryLookup([values](const std::string& key) -> std::optional<std::string> {
            auto it = values.find(key);
            if (it == values.end())
                return std::nullopt;
            return it->second;
        });
    }
    // Installs an empty lookup, not the previous one, so when two of these objects overlap, the
    // first to go removes the settings of both.
    ~ScopedSettings() { BNSetInfoDictionaryLookup({}); }
};

inline TBNInitData Options(int32_t denoise, int32_t resSynth)
{
    TBNInitData options;
    options.denoise = denoise;
    options.resSynth = resSynth;
    return options;
}

// On failure, status holds the first error and photo stays empty, because the assembled image is
// moved in only at the end.
struct EnhanceResult {
    int32_t status = 0;
    Photo photo;
};

// Processes the photo in bands of `bandRows` rows (the whole photo when 0)
// and assembles the output; a band answered with 1 is copied unchanged.
inline EnhanceResult Enhance(const Photo& photo, const TBNInitData& options, int32_t bandRows = 0,
                             std::ostream* log = nullptr)
{
    std::ostringstream sink;
    CBNImpl engine(log ? log : &sink);
    EnhanceResult out;
    TBNBitMapInfo info = photo.info();
    out.status = engine.Init(photo.pixels.data(), &info, &options);
    if (out.status != kBNSuccess)
        return out;
    const int32_t rows = bandRows > 0 ? bandRows : photo.height;
    Photo result;
    // The last band is cut to the photo: 301 rows in steps of 37 end with rows 296 to 300. A photo
    // of height 0 skips the loop and returns success with an empty photo.
    for (int32_t top = 0; top < photo.height; top += rows) {
        const BNRect rect {0, top, photo.width, std::min(top + rows, photo.height)};
        int32_t extra = 0;
        TBNBitMapInfo wanted;
        const int32_t answer = engine.GetEnhancedRectInfo(&rect, &info, &extra, &wanted);
        // Only negative answers are errors; kBNNothingToDo is positive and handled below.
        if (answer < 0) {
            out.status = answer;
            return out;
        }
        const int32_t scale = answer == kBNNothingToDo ? 1 : wanted.width / (rect.right - rect.left);
        // The output size is known only after the first answer, so it is allocated here, and later
        // bands must have the same scale.
        if (result.width == 0)
            result = Photo(photo.width * scale, photo.height * scale, photo.bitsPerPixel, photo.colorFormat);
        std::vector<uint8_t> buffer(wanted.imageSize + 1);
        if (answer == kBNNothingToDo) {
            for (int32_t y = rect.top; y < rect.bottom; ++y)
                std::copy(photo.at(0, y), photo.at(0, y) + photo.width * photo.bytesPerPixel(), result.at(0, y));
            continue;
        }
        TBNBitMapInfo written;
        const int32_t status = engine.GetEnhancedRect(&rect, &wanted, buffer.data(), &written);
        if (status != kBNSuccess) {
            out.status = status;
            return out;
        }
        // Rows are read at the engine's stride and copied without padding. At scale 2, a band
        // starting at row 37 is written from output row 74.
        for (int32_t y = 0; y < written.height; ++y)
            std::copy(buffer.data() + static_cast<size_t>(y) * written.bytesPerRow,
                      buffer.data() + static_cast<size_t>(y) * written.bytesPerRow + written.width * photo.bytesPerPixel(),
                      result.at(0, rect.top * scale + y));
    }
    out.photo = std::move(result);
    return out;
}

}  // namespace trux::test
