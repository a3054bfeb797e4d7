#pragma once
// The description of a bitmap the engine reads or writes: size, pixel
// layout and row length, made from the platform's alpha-info code (where
// the alpha byte sits, and whether colours are premultiplied).
// Used by one thread at a time.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// The platform's alpha-info codes, as bitmap contexts and images use them.
enum GBBNAlphaInfo : std::uint32_t {
    kGBBNAlphaNone = 0,
    kGBBNAlphaPremultipliedLast = 1,
    kGBBNAlphaPremultipliedFirst = 2,
    kGBBNAlphaLast = 3,
    kGBBNAlphaFirst = 4,
    kGBBNAlphaNoneSkipLast = 5,
    kGBBNAlphaNoneSkipFirst = 6,
};
// The alpha-info bits of an image's bitmap-info word.
constexpr std::uint32_t kGBBNAlphaInfoMask = 0x1F;

class GBBNBitmapInfo {
public:
    // An empty description (no size, format unset).
    [[nodiscard]] static std::unique_ptr<GBBNBitmapInfo> bitmapInfo();
    GBBNBitmapInfo() = default;
    // Rows of 4 bytes a pixel when the code has alpha or a skipped byte,
    // 3 when it has none.
    GBBNBitmapInfo(double width, double height, std::uint32_t alphaInfo);
    GBBNBitmapInfo(double width, double height, std::uint32_t alphaInfo, std::size_t bytesPerRow);

    [[nodiscard]] int width() const { return m_info.width; }
    [[nodiscard]] int height() const { return m_info.height; }
    [[nodiscard]] int bitsPerPixel() const { return m_info.bitsPerPixel; }
    [[nodiscard]] std::size_t bytesPerRow() const { return m_info.bytesPerRow; }
    [[nodiscard]] std::size_t imageSize() const { return m_info.imageSize; }
    [[nodiscard]] std::uint32_t alphaInfo() const { return m_alphaInfo; }
    void setAlphaInfo(std::uint32_t alphaInfo) { m_alphaInfo = alphaInfo; }

    [[nodiscard]] const trux::TBNBitMapInfo* record() const { return &m_info; }
    [[nodiscard]] trux::TBNBitMapInfo* record() { return &m_info; }

    // Equal when the engine records are equal byte for byte.
    [[nodiscard]] bool isEqual(const GBBNBitmapInfo& other) const;
    [[nodiscard]] std::size_t hash() const;
    [[nodiscard]] std::string description() const;

private:
    trux::TBNBitMapInfo m_info;
    std::uint32_t m_alphaInfo { 0 };
};
