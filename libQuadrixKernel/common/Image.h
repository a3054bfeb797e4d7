#pragma once
// The kernel's raster images: an abstract Image and four pixel formats
// (8-bit gray, 24-bit RGB, 4:2:2 YCbYCr and planar 4:2:0 YCC). Every
// processing step is a virtual operation or a function over an Image and
// hands back a new image owned by the caller, or null when the format does
// not support it.
// Not thread-safe: operations that only read an image may run on several
// threads at once; one that changes or deletes it must not overlap any
// other use of that image.

#include <cstdint>
#include <memory>

#include "libQuadrixKernel/common/KernelTypes.h"
#include "libQuadrixKernel/common/ScratchArena.h"
#include "platform/graphics/RGBBitmap.h"

namespace quadrix {

class Image;
class GRAYImage;
class RGBImage;
struct EdgeMap;

using ImagePtr = std::unique_ptr<Image>;

enum ImageType { kGRAYImage = 0, kRGBImage = 1, kYCbYCrImage = 2, kYCC420Image = 3 };

// Where operator>> sends an image's rows. No writer is built into the kernel.
class ImageWriter {
public:
    virtual ~ImageWriter() = default;
    virtual int Open() = 0;
    virtual int WriteRow(const std::uint8_t* row) = 0;
    virtual int WriteBand(const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr) = 0;

    int colorKind { 0 }; // 3 gray rows, 1 RGB rows, 2 YCC 4:2:0 bands
    char fileName[1024] {};
    int width { 0 };
    int height { 0 };
    float xres { 0 };
    float yres { 0 };
};

// A clone rectangle: right and bottom exclusive.
struct CloneRect {
    int left { 0 };
    int top { 0 };
    int right { 0 };
    int bottom { 0 };
};

// Releases an image's pixels: memory from scratch::allocate, from new[]
// (given to the image) or platform pixel memory (to be handed over).
struct ImageBufferRelease {
    enum Kind { Scratch, NewArray, PixelMemory } kind { Scratch };
    void operator()(std::uint8_t* memory) const noexcept
    {
        if (kind == NewArray)
            delete[] memory;
        else if (kind == PixelMemory)
            platform::PixelMemoryRelease {}(memory);
        else
            scratch::release(memory);
    }
};

class Image {
public:
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Slot order of the kernel's virtual operations.
    virtual void GetPixelInfo(int row, int column, char* text) const;
    [[nodiscard]] virtual ImagePtr ToGRAY() const = 0;
    [[nodiscard]] virtual ImagePtr ToRGB() const = 0;
    [[nodiscard]] virtual ImagePtr ToYCbYCr() const;
    [[nodiscard]] virtual ImagePtr ToYCC420() const;
    [[nodiscard]] virtual ImagePtr Scale(double factor) const;
    [[nodiscard]] virtual ImagePtr Clone(const CloneRect* rect = nullptr) const = 0;
    virtual int operator>>(ImageWriter* writer) const = 0;
    [[nodiscard]] virtual ImagePtr GaussSmooth(int windowSize, float sigma) const;
    [[nodiscard]] virtual ImagePtr AdaptiveSmooth(int windowSize, int theta) const;
    virtual int InPlaceGaussSmooth(int windowSize, float sigma);
    [[nodiscard]] virtual std::unique_ptr<EdgeMap> DetectEdges(int threshold) const;
    [[nodiscard]] virtual ImagePtr CropRect(const LineRecord* lines) const;
    virtual void DrawLines(const LineRecord* lines, int count);
    virtual void DrawLine(KPoint p1, KPoint p2, const std::uint8_t rgb[3]);
    [[nodiscard]] virtual ImagePtr RectifyQLToRect(const QXQuadrilateral* quad) const;
    [[nodiscard]] virtual ImagePtr FastRectifyCrop(const QXQuadrilateral* quad) const;
    virtual Image* ApplyLUT(const std::uint8_t* table);
    [[nodiscard]] virtual scratch::Array<float> GradientMagnitude() const;
    [[nodiscard]] virtual std::unique_ptr<GRAYImage> BackgroundMask(const Image* levels) const;
    virtual int MeasureBackground(const GRAYImage* mask, BackgroundInfo* info) const;
    [[nodiscard]] virtual std::unique_ptr<GRAYImage> ExtractBackground(const GRAYImage* mask) const;
    virtual int NormalizeBackground(const GRAYImage* background);
    virtual void StretchWhitePoint();
    [[nodiscard]] virtual ImagePtr MaskedUnsharpMask(const GRAYImage* mask, int windowSize, float amount) const;
    [[nodiscard]] virtual ImagePtr CameraDocEnh(int mode, int doSharpen, char* howProcessed);
    virtual int FillForeground(const GRAYImage* mask);
    virtual int FillHolesHarmonic(const GRAYImage* mask, int maxIterations);

    std::uint8_t* data() { return m_pData.get(); }
    const std::uint8_t* data() const { return m_pData.get(); }
    bool hasBuffer() const { return m_pData != nullptr; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int samplesPerPixel() const { return m_samplesPerPixel; }
    int imageType() const { return m_imageType; }
    float xres() const { return m_xres; }
    float yres() const { return m_yres; }
    void setResolution(float x, float y) { m_xres = x; m_yres = y; }
    const char* name() const { return m_name; }
    const char* description() const { return m_description; }
    void setName(const char* name);
    void setDescription(const char* text);
    std::uint8_t* row(int r) { return m_pData.get() + static_cast<std::size_t>(r) * rowBytes(); }
    const std::uint8_t* row(int r) const { return m_pData.get() + static_cast<std::size_t>(r) * rowBytes(); }
    std::size_t rowBytes() const { return static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_samplesPerPixel); }
    // Replaces the pixel buffer (the image owns the new one).
    void adoptBuffer(std::unique_ptr<std::uint8_t[]> buffer) { m_pData = Buffer(buffer.release(), BufferRelease { BufferRelease::NewArray }); }
    // A new pixel buffer of `bytes` (at least the pixels' size; contents
    // undefined) of platform pixel memory, for a caller that hands it over
    // afterwards for more than the pixels (releaseBuffer).
    void allocateWithCapacity(std::size_t bytes);
    // Hands a buffer made by allocateWithCapacity over (the image has none
    // after); null for any other (scratch memory stays within the kernel
    // call).
    [[nodiscard]] platform::PixelMemory releaseBuffer();
    // Exchanges width and height; for Rotate90 only.
    void swapSides();

protected:
    Image() = default;
    void allocate(std::size_t bytes);
    void copyHeader(const Image& source); // name and resolution

    using BufferRelease = ImageBufferRelease;
    using Buffer = std::unique_ptr<std::uint8_t[], BufferRelease>;

    Buffer m_pData;
    char m_name[120] {};
    char m_description[256] {};
    int m_width { 0 };
    int m_height { 0 };
    int m_samplesPerPixel { 0 };
    float m_xres { 0 };
    float m_yres { 0 };
    int m_imageType { 0 };
};

class GRAYImage final : public Image {
public:
    // Width and height must be above 0 (a programming error otherwise: raises
    // std::invalid_argument with the check's text).
    GRAYImage(int width, int height, float xres = 0, float yres = 0, const char* name = nullptr);

    void GetPixelInfo(int row, int column, char* text) const override;
    ImagePtr ToGRAY() const override;
    ImagePtr ToRGB() const override;
    ImagePtr Scale(double factor) const override;
    ImagePtr Clone(const CloneRect* rect = nullptr) const override;
    int operator>>(ImageWriter* writer) const override;
    ImagePtr GaussSmooth(int windowSize, float sigma) const override;
    ImagePtr AdaptiveSmooth(int windowSize, int theta) const override;
    int InPlaceGaussSmooth(int windowSize, float sigma) override;
    std::unique_ptr<EdgeMap> DetectEdges(int threshold) const override;
    ImagePtr CropRect(const LineRecord* lines) const override;
    void DrawLines(const LineRecord* lines, int count) override;
    void DrawLine(KPoint p1, KPoint p2, const std::uint8_t rgb[3]) override;
    ImagePtr RectifyQLToRect(const QXQuadrilateral* quad) const override;
    Image* ApplyLUT(const std::uint8_t* table) override;
    scratch::Array<float> GradientMagnitude() const override;
    std::unique_ptr<GRAYImage> BackgroundMask(const Image* levels) const override;
    int MeasureBackground(const GRAYImage* mask, BackgroundInfo* info) const override;
    std::unique_ptr<GRAYImage> ExtractBackground(const GRAYImage* mask) const override;
    int NormalizeBackground(const GRAYImage* background) override;
    void StretchWhitePoint() override;
    ImagePtr MaskedUnsharpMask(const GRAYImage* mask, int windowSize, float amount) const override;
    ImagePtr CameraDocEnh(int mode, int doSharpen, char* howProcessed) override;
    int FillForeground(const GRAYImage* mask) override;
    int FillHolesHarmonic(const GRAYImage* mask, int maxIterations) override;

    std::uint8_t at(int r, int c) const { return m_pData[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(c)]; }
    std::uint8_t& at(int r, int c) { return m_pData[static_cast<std::size_t>(r) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(c)]; }
};

class RGBImage final : public Image {
public:
    RGBImage(int width, int height, float xres = 0, float yres = 0, const char* name = nullptr);

    void GetPixelInfo(int row, int column, char* text) const override;
    ImagePtr ToGRAY() const override;
    ImagePtr ToRGB() const override;
    ImagePtr ToYCbYCr() const override;
    ImagePtr ToYCC420() const override;
    ImagePtr Scale(double factor) const override;
    ImagePtr Clone(const CloneRect* rect = nullptr) const override;
    int operator>>(ImageWriter* writer) const override;
    ImagePtr GaussSmooth(int windowSize, float sigma) const override;
    ImagePtr AdaptiveSmooth(int windowSize, int theta) const override;
    int InPlaceGaussSmooth(int windowSize, float sigma) override;
    std::unique_ptr<EdgeMap> DetectEdges(int threshold) const override;
    ImagePtr CropRect(const LineRecord* lines) const override;
    void DrawLines(const LineRecord* lines, int count) override;
    void DrawLine(KPoint p1, KPoint p2, const std::uint8_t rgb[3]) override;
    ImagePtr RectifyQLToRect(const QXQuadrilateral* quad) const override;
    Image* ApplyLUT(const std::uint8_t* table) override;
    scratch::Array<float> GradientMagnitude() const override;
    std::unique_ptr<GRAYImage> BackgroundMask(const Image* levels) const override;
    int MeasureBackground(const GRAYImage* mask, BackgroundInfo* info) const override;
    std::unique_ptr<GRAYImage> ExtractBackground(const GRAYImage* mask) const override;
    int NormalizeBackground(const GRAYImage* background) override;
    void StretchWhitePoint() override;
    ImagePtr MaskedUnsharpMask(const GRAYImage* mask, int windowSize, float amount) const override;
    ImagePtr CameraDocEnh(int mode, int doSharpen, char* howProcessed) override;
    int FillForeground(const GRAYImage* mask) override;
    int FillHolesHarmonic(const GRAYImage* mask, int maxIterations) override;

    std::uint8_t* px(int r, int c) { return m_pData.get() + (static_cast<std::size_t>(r) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(c)) * 3; }
    const std::uint8_t* px(int r, int c) const { return m_pData.get() + (static_cast<std::size_t>(r) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(c)) * 3; }
};

class YCbYCrImage final : public Image {
public:
    YCbYCrImage(int width, int height, float xres = 0, float yres = 0, const char* name = nullptr);

    ImagePtr ToGRAY() const override;
    ImagePtr ToRGB() const override;
    ImagePtr ToYCbYCr() const override;
    ImagePtr Clone(const CloneRect* rect = nullptr) const override;
    int operator>>(ImageWriter* writer) const override;
};

class YCC420Image final : public Image {
public:
    // Width and height are rounded up to multiples of 16.
    YCC420Image(int width, int height, float xres = 0, float yres = 0, const char* name = nullptr);

    ImagePtr ToGRAY() const override;
    ImagePtr ToRGB() const override;
    ImagePtr ToYCC420() const override;
    ImagePtr Clone(const CloneRect* rect = nullptr) const override;
    int operator>>(ImageWriter* writer) const override;
    ImagePtr MaskedUnsharpMask(const GRAYImage* mask, int windowSize, float amount) const override;

    // The first `count` pixels (at most the width) of a row as RGB, as
    // ToRGB gives them.
    void RowToRGB(int row, int count, std::uint8_t* rgb) const;
    // The same as opaque pixel words (platform::opaquePixel), for an
    // image's own memory.
    void RowToPixels(int row, int count, std::uint32_t* pixels) const;

    std::uint8_t* Y() { return m_pData.get(); }
    std::uint8_t* Cb() { return m_pData ? m_pData.get() + chromaOffset() : nullptr; }
    std::uint8_t* Cr() { return m_pData ? m_pData.get() + chromaOffset() + chromaSize() : nullptr; }
    const std::uint8_t* Y() const { return m_pData.get(); }
    const std::uint8_t* Cb() const { return m_pData ? m_pData.get() + chromaOffset() : nullptr; }
    const std::uint8_t* Cr() const { return m_pData ? m_pData.get() + chromaOffset() + chromaSize() : nullptr; }

private:
    std::size_t chromaOffset() const { return static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height); }
    std::size_t chromaSize() const { return chromaOffset() / 4; }
};

// Rotates in place by a quarter turn: clockwise for a positive direction,
// counterclockwise for a negative one; 0 leaves the image. Returns 1.
int Rotate90(Image* image, int direction);

template <class T>
std::unique_ptr<T> downcast(ImagePtr image)
{
    return std::unique_ptr<T>(static_cast<T*>(image.release()));
}

} // namespace quadrix
