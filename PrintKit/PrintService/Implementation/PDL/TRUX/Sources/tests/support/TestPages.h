#pragma once
// Small RGB pages for the kit's tests: text-like (black strokes on white
// with blank rows between lines) and photo-like (smooth gradients).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trux::testing {

struct RGBPage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels; // rows of width × 3 bytes

    const uint8_t* Row(uint32_t y) const { return pixels.data() + size_t(y) * width * 3; }
    bool RowIsWhite(uint32_t y) const;
};

RGBPage TextPage(uint32_t width, uint32_t height);
RGBPage PhotoPage(uint32_t width, uint32_t height);

} // namespace trux::testing
