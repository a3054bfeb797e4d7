#pragma once
// Light views that read an image's pixels through the byte offsets of its
// colour format, and two luminance planes made from them.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/BNTypes.h"

#include <cstdint>
#include <memory>

namespace trux {

class CBNImage;

// Fast luminance of the engine: (160 G + 64 R + 32 B) >> 8.
inline int32_t BNFastLuminance(int32_t r, int32_t g, int32_t b) { return (160 * g + 64 * r + 32 * b) >> 8; }

class CRgbImage {
public:
    CRgbImage() = default;
    CRgbImage(uint8_t* data, int32_t width, int32_t height, uint32_t bytesPerRow, int32_t colorFormat);
    explicit CRgbImage(const CBNImage& image);  // the whole buffer, borders included
    virtual ~CRgbImage() = default;

    uint8_t* pixel(int32_t x, int32_t y) const
    {
        return m_data + static_cast<size_t>(y) * m_bytesPerRow + static_cast<size_t>(x) * m_pixelStep;
    }

    uint8_t* m_data = nullptr;
    uint8_t* m_currentRow = nullptr;
    uint8_t* m_nextRow = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    uint32_t m_bytesPerRow = 0;
    int32_t m_colorFormat = kBNFormatUnset;
    int32_t m_alpha = -1;
    int32_t m_red = -1;
    int32_t m_green = -1;
    int32_t m_blue = -1;
    int32_t m_pixelStep = 0;
};

// A view with a float luminance plane, 0.114 B + (0.299 R + 0.587 G).
class CRgbLumImage : public CRgbImage {
public:
    // Uses `plane` when given; otherwise allocates and fills its own (left
    // empty without memory).
    CRgbLumImage(const CRgbImage& view, float* plane = nullptr);
    ~CRgbLumImage() override;
    CRgbLumImage(const CRgbLumImage&) = delete;
    CRgbLumImage& operator=(const CRgbLumImage&) = delete;

    virtual void ComputeLuminance();
    float* plane() const { return m_plane; }

    int32_t m_byteOffsets[5][5] = {};
    int32_t m_planeOffsets[5][5] = {};

private:
    float* m_plane = nullptr;
    bool m_ownsPlane = false;
};

// A view with an integer plane of the fast luminance, always its own.
class CRgbFastLumImage : public CRgbImage {
public:
    explicit CRgbFastLumImage(const CRgbImage& view);
    const int32_t* plane() const { return m_plane.get(); }

private:
    std::unique_ptr<int32_t[]> m_plane;
};

}  // namespace trux
