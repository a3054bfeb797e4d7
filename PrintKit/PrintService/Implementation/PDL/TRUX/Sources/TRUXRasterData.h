#pragma once
// Pixels a band processor may work on in place: 4 bytes a pixel, X, R, G,
// B in memory, rows of bytesPerRow bytes, top row first.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/Geometry.h"

// A block of whole rows: lent from the bitmap (valid while it lives) or a
// copy owned here.
struct TRUXRasterBytes {
    const std::uint8_t* bytes { nullptr };
    std::vector<std::uint8_t> copy;
    bool isLent() const { return bytes && copy.empty(); }
};

class TRUXRasterData {
public:
    virtual ~TRUXRasterData() = default;
    [[nodiscard]] virtual TRUXRasterBytes dataForRect(const platform::Rect& rect) = 0;
    [[nodiscard]] virtual platform::Size size() const = 0;
    [[nodiscard]] virtual std::size_t bytesPerRow() const = 0;
    // Null when there are no pixels.
    [[nodiscard]] virtual std::uint8_t* data() = 0;
};
