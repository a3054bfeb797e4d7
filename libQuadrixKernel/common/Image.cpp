/*
 * Stores, copies, converts, rotates, draws on and writes images in four layouts: gray bytes, RGB
 * triples, YCbCr pairs sharing their chroma, and planar YCbCr with one chroma sample per 2 x 2
 * pixels. The base class owns the header and the pixel buffer, and its operations are stubs that a
 * layout replaces where it can do the work. Constructors settle the final dimensions before
 * allocating, and an empty size leaves an image without a buffer, which is why many copies test
 * for one. Conversions build a new image and carry over name and resolution. Writing fills in the
 * writer's header, opens it and then sends rows or bands from top to bottom.
 */
#include "libQuadrixKernel/common/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "libQuadrixKernel/common/EdgeMap.h"
#include "libQuadrixKernel/common/KernelDiagnostics.h"
#include "libQuadrixKernel/common/VectorLoops.h"
#include "platform/graphics/HugePages.h"
#include "platform/graphics/RGBBitmap.h"

namespace quadrix {

namespace image_detail {

// Pixel count, 0 for an empty or negative size. The sides are widened before the product, so 50000
// x 50000 gives 2500000000 and does not overflow an int.
std::size_t area(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Cuts the text to fit and always terminates it; null gives an empty string. The capacity must be
// at least 1, since the first byte is written unconditionally.
void copyText(char* destination, std::size_t capacity, const char* text)
{
    destination[0] = 0;
    if (text)
        std::snprintf(destination, capacity, "%s", text);
}

} // namespace image_detail


// ---- base ----

Image::~Image() = default;

void Image::allocate(std::size_t bytes)
{
    // Huge pages are asked for there from 4 MiB on.
    m_pData = Buffer(bytes ? static_cast<std::uint8_t*>(scratch::allocate(bytes)) : nullptr);
}

// Takes the pixels from the platform's allocator and marks the buffer with that origin, so that it
// is released the matching way and releaseBuffer can hand it on. Failure throws, except for a
// request of zero bytes.
void Image::allocateWithCapacity(std::size_t bytes)
{
    platform::PixelMemory memory = platform::allocatePixelMemory(bytes);
    if (bytes && !memory)
        throw std::bad_alloc();
    m_pData = Buffer(memory.release(), BufferRelease { BufferRelease::PixelMemory });
}

// Passes ownership of the pixels to the caller. A buffer from allocate has another origin, so it
// stays with the image and the result is null. After a success the image keeps its dimensions but
// has no buffer.
platform::PixelMemory Image::releaseBuffer()
{
    if (!m_pData || m_pData.get_deleter().kind != BufferRelease::PixelMemory)
        return nullptr;
    return platform::PixelMemory(m_pData.release());
}

// Copies name and resolution only; description, size and layout remain those set by the
// constructor.
void Image::copyHeader(const Image& source)
{
    std::memcpy(m_name, source.m_name, sizeof m_name);
    m_xres = source.m_xres;
    m_yres = source.m_yres;
}

void Image::setName(const char* name) { image_detail::copyText(m_name, sizeof m_name, name); }
void Image::setDescription(const char* text) { image_detail::copyText(m_description, sizeof m_description, text); }
// Exchanges the two numbers and leaves the pixels alone; Rotate90 calls it once the bytes are in
// their new order.
void Image::swapSides() { std::swap(m_width, m_height); }

// The defaults from here on report an unsupported operation by null or 0, so callers have to test
// the result. This one leaves the text as it was, so the caller's buffer needs valid contents
// beforehand.
void Image::GetPixelInfo(int, int, char*) const { }
ImagePtr Image::ToYCbYCr() const { return nullptr; }
ImagePtr Image::ToYCC420() const { return nullptr; }
ImagePtr Image::Scale(double) const { return nullptr; }
ImagePtr Image::GaussSmooth(int, float) const { return nullptr; }
ImagePtr Image::AdaptiveSmooth(int, int) const { return nullptr; }
int Image::InPlaceGaussSmooth(int, float) { return 0; }
std::unique_ptr<EdgeMap> Image::DetectEdges(int) const { return nullptr; }
ImagePtr Image::CropRect(const LineRecord*) const { return nullptr; }
void Image::DrawLines(const LineRecord*, int) { }
void Image::DrawLine(KPoint, KPoint, const std::uint8_t*) { }
ImagePtr Image::RectifyQLToRect(const QXQuadrilateral*) const { return nullptr; }
Image* Image::ApplyLUT(const std::uint8_t*) { return nullptr; }
scratch::Array<float> Image::GradientMagnitude() const { return nullptr; }
std::unique_ptr<GRAYImage> Image::BackgroundMask(const Image*) const { return nullptr; }
int Image::MeasureBackground(const GRAYImage*, BackgroundInfo*) const { return 0; }
std::unique_ptr<GRAYImage> Image::ExtractBackground(const GRAYImage*) const { return nullptr; }
int Image::NormalizeBackground(const GRAYImage*) { return 0; }
void Image::StretchWhitePoint() { }
ImagePtr Image::MaskedUnsharpMask(const GRAYImage*, int, float) const { return nullptr; }
ImagePtr Image::CameraDocEnh(int, int, char*) { return nullptr; }
int Image::FillForeground(const GRAYImage*) { return 0; }
int Image::FillHolesHarmonic(const GRAYImage*, int) { return 0; }

// ---- constructors ----

GRAYImage::GRAYImage(int width, int height, float xres, float yres, const char* name)
{
    // Gray images refuse an empty size by throwing, while the other three layouts accept it and
    // have no buffer. Code that makes a gray image from another layout therefore has to rule out
    // an empty source first.
    if (!(width > 0))
        throw std::invalid_argument("width>0");
    if (!(height > 0))
        throw std::invalid_argument("height>0");
    m_width = width;
    m_height = height;
    m_samplesPerPixel = 1;
    m_imageType = kGRAYImage;
    m_xres = xres;
    m_yres = yres;
    setName(name);
    setDescription("8-bit Gray level");
    allocate(image_detail::area(width, height));
}

RGBImage::RGBImage(int width, int height, float xres, float yres, const char* name)
{
    m_width = width;
    m_height = height;
    m_samplesPerPixel = 3;
    m_imageType = kRGBImage;
    m_xres = xres;
    m_yres = yres;
    setName(name);
    setDescription("24-bit RGB color");
    allocate(image_detail::area(width, height) * 3);
}

YCbYCrImage::YCbYCrImage(int width, int height, float xres, float yres, const char* name)
{
    // Two neighbouring pixels share one Cb and one Cr, so an odd last column is dropped: 7 becomes
    // 6. The allocation below has to use the reduced width.
    m_width = width - (width & 1);
    m_height = height;
    m_samplesPerPixel = 2;
    m_imageType = kYCbYCrImage;
    m_xres = xres;
    m_yres = yres;
    setName(name);
    setDescription("16-bit/pix YCbYCr color");
    allocate(image_detail::area(m_width, m_height) * 2);
}

YCC420Image::YCC420Image(int width, int height, float xres, float yres, const char* name)
{
    // Both sides grow to the next multiple of 16 (17 becomes 32, 16 stays), so callers must read
    // the size back from the image. The buffer holds the luma plane and two quarter-size chroma
    // planes: 32 x 16 takes 512 + 128 + 128 = 768 bytes.
    m_width = (width + 15) & ~15;
    m_height = (height + 15) & ~15;
    m_samplesPerPixel = 1;
    m_imageType = kYCC420Image;
    m_xres = xres;
    m_yres = yres;
    setName(name);
    setDescription("YCC420 planar");
    allocate(image_detail::area(m_width, m_height) * 3 / 2);
}

// ---- Clone ----

namespace image_detail {

// Right and bottom are exclusive, so a rectangle without any width or height is invalid too.
bool invalidRect(const CloneRect& r) { return r.top < 0 || r.bottom <= r.top || r.left < 0 || r.right <= r.left; }

template <class T>
ImagePtr clonePacked(const T& source, const CloneRect* rect, const char* message, bool refuseEmpty)
{
    // Copies a rectangle, or everything for null. Right and bottom are clipped to the image:
    // columns 90 to 120 of a 100 wide source give 10 columns. A left edge of 120 gives a negative
    // width and is refused. At exactly 100 the width is 0, which gray must refuse because its
    // constructor would throw, while RGB returns an empty image.
    const int spp = source.samplesPerPixel();
    CloneRect r = rect ? *rect : CloneRect { 0, 0, source.width(), source.height() };
    int height = std::min(r.bottom, source.height()) - r.top;
    int width = std::min(r.right, source.width()) - r.left;
    if (rect && (invalidRect(r) || width < 0 || height < 0 || (refuseEmpty && (width == 0 || height == 0)))) {
        // The message needs four %d, filled in the order top, left, bottom, right.
        KernelWarning(message, r.top, r.left, r.bottom, r.right);
        return nullptr;
    }
    // Reached without a rectangle as well, where an empty source is refused silently.
    if (refuseEmpty && (width <= 0 || height <= 0))
        return nullptr;
    auto copy = std::make_unique<T>(width, height, source.xres(), source.yres(), source.name());
    if (copy->hasBuffer() && source.hasBuffer())
        for (int y = 0; y < height; ++y)
            std::memcpy(copy->row(y), source.row(r.top + y) + static_cast<std::size_t>(r.left) * static_cast<std::size_t>(spp), static_cast<std::size_t>(width) * static_cast<std::size_t>(spp));
    return copy;
}

} // namespace image_detail

ImagePtr GRAYImage::Clone(const CloneRect* rect) const
{
    return image_detail::clonePacked(*this, rect, "Clone: invalid rectangle spec (%d,%d,%d,%d)", true);
}

ImagePtr RGBImage::Clone(const CloneRect* rect) const
{
    return image_detail::clonePacked(*this, rect, "Clone: Invalid rectangle spec: (%d,%d,%d,%d)", false);
}

ImagePtr YCbYCrImage::Clone(const CloneRect* rect) const
{
    CloneRect r = rect ? *rect : CloneRect { 0, 0, m_width, m_height };
    if (rect && image_detail::invalidRect(r))
        return nullptr;
    // The copy has to start on the first pixel of a pair, or luma and chroma would change places.
    // A rectangle from column 3 to 8 is therefore copied from column 2 with width 6.
    int left = r.left & ~1;
    int width = (r.right - left) & ~1;
    if (left + width > m_width)
        width = m_width - left;
    int height = std::min(r.bottom, m_height) - r.top;
    if (width < 0 || height < 0)
        return nullptr;
    auto copy = std::make_unique<YCbYCrImage>(width, height, m_xres, m_yres, m_name);
    if (copy->hasBuffer() && hasBuffer())
        for (int y = 0; y < height; ++y)
            std::memcpy(copy->row(y), row(r.top + y) + 2 * static_cast<std::size_t>(left), 2 * static_cast<std::size_t>(copy->width()));
    return copy;
}

ImagePtr YCC420Image::Clone(const CloneRect* rect) const
{
    if (!rect) {
        auto copy = std::make_unique<YCC420Image>(m_width, m_height, m_xres, m_yres, m_name);
        if (copy->hasBuffer() && hasBuffer())
            std::memcpy(copy->data(), data(), image_detail::area(m_width, m_height) * 3 / 2);
        return copy;
    }
    CloneRect r = *rect;
    if (image_detail::invalidRect(r))
        return nullptr;
    // An even corner puts the chroma start at exactly half the coordinates. The size grows to a
    // multiple of 16, or shrinks to one if that would pass the edge. In a 64 wide image, columns
    // 10 to 30 give 32 columns from 10 on; columns 50 to 60 would end at 66, and the remaining 14
    // shrink to 0.
    int left = r.left & ~1;
    int top = r.top & ~1;
    int width = (r.right - left + 15) & ~15;
    if (left + width > m_width)
        width = (m_width - left) & ~15;
    int height = (r.bottom - top + 15) & ~15;
    if (top + height > m_height)
        height = (m_height - top) & ~15;
    if (width < 0 || height < 0)
        return nullptr;
    auto copy = std::make_unique<YCC420Image>(width, height, m_xres, m_yres, m_name);
    // A size that shrank to 0 ends here as an image without pixels, not as null.
    if (!copy->hasBuffer() || !hasBuffer())
        return copy;
    const std::size_t cw = static_cast<std::size_t>(width) / 2;
    const std::size_t sourceChromaWidth = static_cast<std::size_t>(m_width) / 2;
    for (int y = 0; y < height; ++y)
        std::memcpy(copy->Y() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), Y() + static_cast<std::size_t>(top + y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(left), static_cast<std::size_t>(width));
    // The chroma planes have half the rows and half the row length, in the source as in the copy,
    // and each plane is copied with its own row length.
    for (int y = 0; y < height / 2; ++y) {
        const std::size_t from = static_cast<std::size_t>(top / 2 + y) * sourceChromaWidth + static_cast<std::size_t>(left / 2);
        std::memcpy(copy->Cb() + static_cast<std::size_t>(y) * cw, Cb() + from, cw);
        std::memcpy(copy->Cr() + static_cast<std::size_t>(y) * cw, Cr() + from, cw);
    }
    return copy;
}

// ---- conversions ----

namespace image_detail {

inline std::uint8_t clampByteValue(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Fixed point with 15 fraction bits; the 16384 in yy is one half and rounds the shift. Cr = 228
// with y = cb = 128 gives red 268, clamped to 255, green 57 and blue 128. Negative sums stay
// negative through the shift and are clamped to 0.
inline void ycbcrToRGB(int y, int cb, int cr, std::uint8_t* out)
{
    const int yy = 32768 * y + 16384;
    out[0] = clampByteValue((yy + 45940 * (cr - 128)) >> 15);
    out[1] = clampByteValue((yy - 23400 * (cr - 128) - 11276 * (cb - 128)) >> 15);
    out[2] = clampByteValue((yy + 58064 * (cb - 128)) >> 15);
}

} // namespace image_detail

ImagePtr GRAYImage::ToGRAY() const { return Clone(); }

ImagePtr GRAYImage::ToRGB() const
{
    auto rgb = std::make_unique<RGBImage>(m_width, m_height, m_xres, m_yres, m_name);
    const std::size_t n = image_detail::area(m_width, m_height);
    for (std::size_t i = 0; i < n; ++i)
        rgb->data()[3 * i] = rgb->data()[3 * i + 1] = rgb->data()[3 * i + 2] = m_pData[i];
    return rgb;
}

ImagePtr RGBImage::ToGRAY() const
{
    // Tested first because the gray constructor throws on an empty size.
    if (image_detail::area(m_width, m_height) == 0)
        return nullptr;
    auto gray = std::make_unique<GRAYImage>(m_width, m_height, m_xres, m_yres, m_name);
    const std::size_t n = image_detail::area(m_width, m_height);
    const std::uint8_t* p = data();
    // The weights add up to 256, so white stays 255. The shift drops the fraction: pure red gives
    // 19635 / 256, hence 76.
    for (std::size_t i = 0; i < n; ++i, p += 3)
        gray->data()[i] = static_cast<std::uint8_t>((77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8);
    return gray;
}

ImagePtr RGBImage::ToRGB() const { return Clone(); }

ImagePtr RGBImage::ToYCbYCr() const
{
    // With an odd width the last pixel of a row would be paired with the first of the next, and
    // the target would be a column narrower.
    if (m_width & 1)
        return nullptr;
    auto out = std::make_unique<YCbYCrImage>(m_width, m_height, m_xres, m_yres, m_name);
    const std::size_t pairs = image_detail::area(m_width, m_height) / 2;
    const std::uint8_t* s = data();
    std::uint8_t* d = out->data();
    for (std::size_t i = 0; i < pairs; ++i, s += 6, d += 4) {
        // Sums over the pair; the chroma lines shift by 16 instead of 15, which also halves them
        // into a mean. The order written is luma, Cb, second luma, Cr.
        const int r = s[0] + s[3], g = s[1] + s[4], b = s[2] + s[5];
        // Nothing is added for rounding, and the weights add up to 32766, so white becomes 254
        // here. ToYCC420 adds one half and gets 255.
        d[0] = static_cast<std::uint8_t>((9797 * s[0] + 19234 * s[1] + 3735 * s[2]) >> 15);
        d[1] = static_cast<std::uint8_t>(((16384 * b - 5527 * r - 10856 * g) >> 16) + 128);
        d[2] = static_cast<std::uint8_t>((9797 * s[3] + 19234 * s[4] + 3735 * s[5]) >> 15);
        d[3] = static_cast<std::uint8_t>(((16384 * r - 13719 * g - 2664 * b) >> 16) + 128);
    }
    return out;
}

ImagePtr RGBImage::ToYCC420() const
{
    // Rounds down to whole 16 x 16 blocks, unlike the constructor, which would round up and leave
    // columns without source pixels. A side below 16 gives an empty image instead of null.
    const int w16 = m_width & ~15, h16 = m_height & ~15;
    auto out = std::make_unique<YCC420Image>(std::max(w16, 0), std::max(h16, 0), m_xres, m_yres, m_name);
    if (w16 <= 0 || h16 <= 0)
        return out;
    // The cut is centred: a width of 100 keeps 96 columns and starts at column 2.
    const int top = (m_height - h16) / 2, left = (m_width - w16) / 2;
    const std::size_t cw = static_cast<std::size_t>(w16) / 2;
    for (int y = 0; y < h16; y += 2)
        for (int x = 0; x < w16; x += 2) {
            // Each 2 x 2 block writes four luma samples and one sample per chroma plane. The
            // chroma comes from the block's mean colour, rounded to nearest: a sum of 10 gives 3.
            int rs = 0, gs = 0, bs = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const std::uint8_t* p = px(top + y + dy, left + x + dx);
                    out->Y()[static_cast<std::size_t>(y + dy) * static_cast<std::size_t>(w16) + static_cast<std::size_t>(x + dx)]
                        = static_cast<std::uint8_t>((9797 * p[0] + 19234 * p[1] + 3735 * p[2] + 16384) >> 15);
                    rs += p[0];
                    gs += p[1];
                    bs += p[2];
                }
            const int rm = (rs + 2) >> 2, gm = (gs + 2) >> 2, bm = (bs + 2) >> 2;
            const std::size_t c = static_cast<std::size_t>(y / 2) * cw + static_cast<std::size_t>(x / 2);
            out->Cb()[c] = static_cast<std::uint8_t>(((16384 * bm - 10856 * gm - 5527 * rm + 16384) >> 15) + 128);
            out->Cr()[c] = static_cast<std::uint8_t>(((16384 * rm - 13719 * gm - 2664 * bm + 16384) >> 15) + 128);
        }
    return out;
}

ImagePtr YCbYCrImage::ToGRAY() const
{
    if (image_detail::area(m_width, m_height) == 0)
        return nullptr;
    auto gray = std::make_unique<GRAYImage>(m_width, m_height, m_xres, m_yres, m_name);
    const std::size_t n = image_detail::area(m_width, m_height);
    // Luma sits in the even bytes, so the chroma is simply skipped.
    for (std::size_t i = 0; i < n; ++i)
        gray->data()[i] = m_pData[2 * i];
    return gray;
}

ImagePtr YCbYCrImage::ToRGB() const
{
    // The constructor makes even widths only, but swapSides can turn an odd height into the width.
    if (m_width & 1)
        return nullptr;
    auto rgb = std::make_unique<RGBImage>(m_width, m_height, m_xres, m_yres, m_name);
    const std::size_t pairs = image_detail::area(m_width, m_height) / 2;
    const std::uint8_t* s = data();
    std::uint8_t* d = rgb->data();
    for (std::size_t i = 0; i < pairs; ++i, s += 4, d += 6) {
        image_detail::ycbcrToRGB(s[0], s[1], s[3], d);
        image_detail::ycbcrToRGB(s[2], s[1], s[3], d + 3);
    }
    return rgb;
}

ImagePtr YCbYCrImage::ToYCbYCr() const { return Clone(); }

ImagePtr YCC420Image::ToGRAY() const
{
    if (image_detail::area(m_width, m_height) == 0)
        return nullptr;
    auto gray = std::make_unique<GRAYImage>(m_width, m_height, m_xres, m_yres, m_name);
    // The luma plane comes first in the buffer and already is the gray image.
    std::memcpy(gray->data(), data(), image_detail::area(m_width, m_height));
    return gray;
}

ImagePtr YCC420Image::ToRGB() const
{
    auto rgb = std::make_unique<RGBImage>(m_width, m_height, m_xres, m_yres, m_name);
    if (!rgb->hasBuffer() || !hasBuffer())
        return rgb;
    for (int y = 0; y < m_height; ++y)
        RowToRGB(y, m_width, rgb->row(y));
    return rgb;
}

namespace image_detail {

// Each chroma sample of a 4:2:0 row twice, for the pixels it serves.
QUADRIX_VECTOR_LOOP void doubleChroma(const std::uint8_t* __restrict chroma, std::size_t pairs, std::uint8_t* __restrict out)
{
    // Writes 2·pairs bytes, so an odd pixel count needs room for one more. The __restrict promise
    // forbids overlapping input and output.
    for (std::size_t i = 0; i < pairs; ++i) {
        out[2 * i] = chroma[i];
        out[2 * i + 1] = chroma[i];
    }
}

// RGB of n pixels from their luma and (doubled) chroma.
QUADRIX_VECTOR_LOOP void yccToRGBRow(const std::uint8_t* __restrict luma, const std::uint8_t* __restrict cb, const std::uint8_t* __restrict cr, std::size_t n,
    std::uint8_t* __restrict rgb)
{
    for (std::size_t x = 0; x < n; ++x)
        ycbcrToRGB(luma[x], cb[x], cr[x], rgb + 3 * x);
}

// The same as opaque pixel words (platform::opaquePixel).
QUADRIX_VECTOR_LOOP void yccToPixelRow(const std::uint8_t* __restrict luma, const std::uint8_t* __restrict cb, const std::uint8_t* __restrict cr, std::size_t n,
    std::uint32_t* __restrict pixels)
{
    for (std::size_t x = 0; x < n; ++x) {
        std::uint8_t rgb[3];
        ycbcrToRGB(luma[x], cb[x], cr[x], rgb);
        pixels[x] = platform::opaquePixel(rgb[0], rgb[1], rgb[2]);
    }
}

// Row `row` of a 4:2:0 image (n pixels) through `convert`(luma, cb, cr, n).
template <class Convert>
void convertYCCRow(const YCC420Image& image, int row, std::size_t n, Convert convert)
{
    // Two rows share a chroma row: rows 6 and 7 both read chroma row 3, whose samples start at
    // 3·(w / 2).
    const std::size_t w = static_cast<std::size_t>(image.width()), chroma = static_cast<std::size_t>(row / 2) * (w / 2);
    // Chroma for every pixel first: the conversion then reads all three
    // planes at the same pace.
    std::vector<std::uint8_t> doubled(2 * ((n + 1) / 2) * 2);
    // One allocation serves both planes, Cb in the first half and Cr in the second. Each half is
    // rounded up to an even length: 5 pixels need 3 chroma samples, so 6 bytes each.
    std::uint8_t* cb = doubled.data();
    std::uint8_t* cr = cb + doubled.size() / 2;
    doubleChroma(image.Cb() + chroma, (n + 1) / 2, cb);
    doubleChroma(image.Cr() + chroma, (n + 1) / 2, cr);
    convert(image.Y() + static_cast<std::size_t>(row) * w, cb, cr, n);
}

} // namespace image_detail

void YCC420Image::RowToRGB(int row, int count, std::uint8_t* rgb) const
{
    // The count is limited to the width, but the row is used as given and the image must have a
    // buffer. The caller provides three bytes per pixel.
    image_detail::convertYCCRow(*this, row, static_cast<std::size_t>(std::clamp(count, 0, m_width)),
        [&](const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::size_t n) { image_detail::yccToRGBRow(y, cb, cr, n, rgb); });
}

void YCC420Image::RowToPixels(int row, int count, std::uint32_t* pixels) const
{
    image_detail::convertYCCRow(*this, row, static_cast<std::size_t>(std::clamp(count, 0, m_width)),
        [&](const std::uint8_t* y, const std::uint8_t* cb, const std::uint8_t* cr, std::size_t n) { image_detail::yccToPixelRow(y, cb, cr, n, pixels); });
}

ImagePtr YCC420Image::ToYCC420() const { return Clone(); }

// ---- pixel text ----

void GRAYImage::GetPixelInfo(int r, int c, char* text) const
{
    // The caller's text must hold 24 bytes. The longest colour text, with three values of 255,
    // takes 22 characters and the terminator.
    if (!hasBuffer())
        std::snprintf(text, 24, "I: ?");
    else
        std::snprintf(text, 24, "I: %d", at(r, c));
}

void RGBImage::GetPixelInfo(int r, int c, char* text) const
{
    if (!hasBuffer()) {
        std::snprintf(text, 24, "R: ?, G: ?, B: ?");
        return;
    }
    const std::uint8_t* p = px(r, c);
    std::snprintf(text, 24, "R: %d, G: %d, B: %d", p[0], p[1], p[2]);
}

// ---- rotation ----

int Rotate90(Image* image, int direction)
{
    // Having nothing to do counts as success, a null image included.
    if (!image || direction == 0 || !image->hasBuffer())
        return 1;
    const std::size_t w = static_cast<std::size_t>(image->width()), h = static_cast<std::size_t>(image->height());
    const std::size_t unit = image->imageType() == kYCbYCrImage ? 2 : static_cast<std::size_t>(image->samplesPerPixel());
    const std::size_t pixels = w * h;
    // In place, by following the permutation's cycles; one bit a pixel
    // marks those already moved, so a large photograph is never held twice.
    auto destination = [&](std::size_t i) {
        // New index of pixel i, in an image h wide. A positive direction turns clockwise: in a 3 x
        // 2 image pixel 0 goes to index 1, the top right corner. A negative one takes it to index
        // 4, the bottom left.
        const std::size_t r = i / w, c = i % w;
        return direction > 0 ? c * h + (h - 1 - r) : (w - 1 - c) * h + r;
    };
    std::vector<bool> moved(pixels, false);
    std::uint8_t* data = image->data();
    std::uint8_t carried[4], swapped[4];
    // Each cycle is handled once, from its lowest index. For 3 x 2 clockwise the cycles are 0, 1,
    // 3 and 2, 5, 4.
    for (std::size_t start = 0; start < pixels; ++start) {
        if (moved[start])
            continue;
        std::memcpy(carried, data + start * unit, unit);
        std::size_t i = start;
        do {
            // Saves the pixel at the target before overwriting it, then carries it on. The loop
            // ends once the start has received its own new pixel, so nothing is lost; a pixel that
            // stays in place just rewrites itself.
            const std::size_t j = destination(i);
            std::memcpy(swapped, data + j * unit, unit);
            std::memcpy(data + j * unit, carried, unit);
            std::memcpy(carried, swapped, unit);
            moved[j] = true;
            i = j;
        } while (i != start);
    }
    image->swapSides();
    return 1;
}

// ---- drawing ----

namespace image_detail {

template <class Put>
void drawLine(int width, int height, KPoint p1, KPoint p2, Put put)
{
    auto inside = [&](int r, int c) { return r >= 0 && c >= 0 && r < height && c < width; };
    // Steps along the axis on which the line is longer, so that the other coordinate moves by at
    // most one per step and no gap opens. From (0, 0) to row 10, column 5 the slope is 0.5, and
    // row 4 gives 2.5, hence columns 1 to 3.
    if (std::fabs(p2.row - p1.row) > std::fabs(p2.column - p1.column)) {
        const float s = (p2.column - p1.column) / (p2.row - p1.row);
        for (int i = static_cast<int>(std::min(p1.row, p2.row)); i <= static_cast<int>(std::max(p1.row, p2.row)); ++i) {
            if (i < 0 || i >= height)
                continue;
            const int j = static_cast<int>(p1.column + (static_cast<float>(i) - p1.row) * s + 0.5f);
            if (j < 0 || j >= width)
                continue;
            // Three pixels across the line. If the centre is off the image the whole stroke has
            // been skipped; here only its neighbours can fall outside.
            for (int k = j - 1; k <= j + 1; ++k)
                if (inside(i, k))
                    put(i, k);
        }
    } else {
        const float t = (p2.row - p1.row) / (p2.column - p1.column);
        for (int j = static_cast<int>(std::min(p1.column, p2.column)); j <= static_cast<int>(std::max(p1.column, p2.column)); ++j) {
            if (j < 0 || j >= width)
                continue;
            const int k = static_cast<int>(p1.row + (static_cast<float>(j) - p1.column) * t + 0.5f);
            if (k < 0 || k >= height)
                continue;
            for (int i = k - 1; i <= k + 1; ++i)
                if (inside(i, j))
                    put(i, j);
        }
    }
}

} // namespace image_detail

void GRAYImage::DrawLine(KPoint p1, KPoint p2, const std::uint8_t rgb[3])
{
    // The same weights as in ToGRAY, so a line gets the gray that its colour would convert to.
    const auto value = static_cast<std::uint8_t>((77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2]) >> 8);
    image_detail::drawLine(m_width, m_height, p1, p2, [&](int r, int c) { at(r, c) = value; });
}

void RGBImage::DrawLine(KPoint p1, KPoint p2, const std::uint8_t rgb[3])
{
    image_detail::drawLine(m_width, m_height, p1, p2, [&](int r, int c) { std::memcpy(px(r, c), rgb, 3); });
}

void GRAYImage::DrawLines(const LineRecord* lines, int count)
{
    if (!lines || count <= 0)
        return;
    for (int n = 0; n < count; ++n) {
        // A line is the set of points with row·cos + column·sin = rho, the angle being in degrees.
        // An angle of 0 is the row rho, 90 the column rho. The endpoints are not used, so the line
        // crosses the whole image.
        const float theta = lines[n].angle * 0.017453292f;
        const double c = std::cos(static_cast<double>(theta)), s = std::sin(static_cast<double>(theta));
        const double rho = lines[n].rho;
        // Solves for the coordinate with the larger factor, which keeps the divisor at 0.7 or more
        // and gives one pixel per row or column.
        if (std::fabs(c) < std::fabs(s)) {
            for (int r = 0; r < m_height; ++r) {
                const int col = static_cast<int>((rho - c * r) / s);
                if (col >= 0 && col < m_width)
                    at(r, col) = 255;
            }
        } else {
            for (int col = 0; col < m_width; ++col) {
                const int r = static_cast<int>((rho - s * col) / c);
                if (r >= 0 && r < m_height)
                    at(r, col) = 255;
            }
        }
    }
}

void RGBImage::DrawLines(const LineRecord* lines, int count)
{
    if (!lines || count <= 0)
        return;
    static const std::uint8_t red[3] = { 255, 0, 0 };
    auto put = [&](int r, int c) {
        if (r >= 0 && c >= 0 && r < m_height && c < m_width)
            std::memcpy(px(r, c), red, 3);
    };
    for (int n = 0; n < count; ++n) {
        const LineRecord& line = lines[n];
        const float theta = line.angle * 0.017453292f;
        const double c = std::cos(static_cast<double>(theta)), s = std::sin(static_cast<double>(theta));
        const double rho = line.rho;
        if (std::fabs(c) < std::fabs(s)) {
            // Unlike the gray version, this one draws only the part between the endpoints, three
            // pixels thick. They just limit the range; the position still comes from rho and the
            // angle.
            const int from = static_cast<int>(std::min(line.p1.row, line.p2.row)), to = static_cast<int>(std::max(line.p1.row, line.p2.row));
            for (int r = from; r <= to; ++r) {
                const int col = static_cast<int>((rho - c * r) / s);
                if (r < 0 || r >= m_height || col < 0 || col >= m_width)
                    continue;
                // The centre is known to be inside, but its neighbours may not be, so put tests
                // again.
                put(r, col - 1);
                put(r, col);
                put(r, col + 1);
            }
        } else {
            const int from = static_cast<int>(std::min(line.p1.column, line.p2.column)), to = static_cast<int>(std::max(line.p1.column, line.p2.column));
            for (int col = from; col <= to; ++col) {
                const int r = static_cast<int>((rho - s * col) / c);
                if (r < 0 || r >= m_height || col < 0 || col >= m_width)
                    continue;
                put(r - 1, col);
                put(r, col);
                put(r + 1, col);
            }
        }
    }
}

// ---- output ----

namespace image_detail {

// Shared by the layouts that write plain rows; returns 1 only if each row was accepted. openText
// must take a string and rowText a number. The writer is not closed here, and rows written before
// a failure stay written.
int writeRows(const Image& image, ImageWriter* writer, int kind, const char* nullText, const char* openText, const char* rowText)
{
    if (!writer) {
        KernelWarning("%s", nullText);
        return 0;
    }
    // Size, resolution and colour kind are set before Open, so that the writer has them when it
    // starts its output.
    writer->width = image.width();
    writer->height = image.height();
    writer->xres = image.xres();
    writer->yres = image.yres();
    writer->colorKind = kind;
    if (!writer->Open()) {
        KernelWarning(openText, writer->fileName);
        return 0;
    }
    for (int r = 0; r < image.height(); ++r)
        if (!writer->WriteRow(image.row(r))) {
            KernelWarning(rowText, r);
            return 0;
        }
    return 1;
}

} // namespace image_detail

int GRAYImage::operator>>(ImageWriter* writer) const
{
    return image_detail::writeRows(*this, writer, 3, "a NULL ImageWriter was passed to GRAYImage operator >>!",
        "GRAYImage operator>> Cannot open output image file <%s>", "GRAYImage operator>> error writing output row %d");
}

int RGBImage::operator>>(ImageWriter* writer) const
{
    return image_detail::writeRows(*this, writer, 1, "a NULL ImageWriter was passed to operator >>!",
        "RGBImage operator>> cannot open output image file <%s>", "RGBImage operator>> error writing output row %d");
}

int YCC420Image::operator>>(ImageWriter* writer) const
{
    if (!writer) {
        KernelWarning("a NULL ImageWriter was passed to operator >>!");
        return 0;
    }
    if ((m_width & 15) || (m_height & 15)) {
        KernelWarning("width and height need to be multiples of 16");
        return 0;
    }
    writer->width = m_width;
    writer->height = m_height;
    writer->xres = m_xres;
    writer->yres = m_yres;
    writer->colorKind = 2;
    if (!writer->Open()) {
        KernelWarning("YCC420Image operator >> cannot open output image file <%s>", writer->fileName);
        return 0;
    }
    for (int band = 0; band < m_height / 16; ++band) {
        const std::size_t w = static_cast<std::size_t>(m_width);
        // A band is 16 luma rows, or 16·w bytes, and 8 chroma rows of w / 2 bytes, or 4·w. At
        // width 32, band 1 starts at byte 512 of the luma and byte 128 of each chroma plane.
        if (!writer->WriteBand(Y() + band * 16 * w, Cb() + band * 4 * w, Cr() + band * 4 * w)) {
            KernelWarning("YCC420Image operator >> error writing band at row %d", band * 16);
            return 0;
        }
    }
    return 1;
}

int YCbYCrImage::operator>>(ImageWriter* writer) const
{
    if (!writer) {
        KernelWarning("a NULL ImageWriter was passed to operator >>!");
        return 0;
    }
    // This constructor only makes the width even, so images of other sizes do get here and are
    // refused before the writer is opened.
    if ((m_width & 15) || (m_height & 15)) {
        KernelWarning("width and height need to be multiples of 16");
        return 0;
    }
    writer->width = m_width;
    writer->height = m_height;
    writer->xres = m_xres;
    writer->yres = m_yres;
    writer->colorKind = 2;
    if (!writer->Open()) {
        KernelWarning("YCbYCrImage operator >> cannot open output image file <%s>", writer->fileName);
        return 0;
    }
    const std::size_t w = static_cast<std::size_t>(m_width);
    // Room for one band: 16·w bytes of luma, then 4·w each of Cb and Cr. It is refilled for each
    // band, so WriteBand must be done with the bytes when it returns.
    std::unique_ptr<std::uint8_t[]> band(new std::uint8_t[24 * w]);
    std::uint8_t* y = band.get();
    std::uint8_t* cb = y + 16 * w;
    std::uint8_t* cr = cb + 4 * w;
    for (int b = 0; b < m_height / 16; ++b) {
        // Separates the interleaved bytes into planes, two rows at a time. Chroma already has half
        // the columns; averaging the two rows halves the rows as well, rounding down, so 100 and
        // 101 give 100.
        for (int pair = 0; pair < 8; ++pair) {
            const std::uint8_t* r0 = row(b * 16 + 2 * pair);
            const std::uint8_t* r1 = row(b * 16 + 2 * pair + 1);
            for (std::size_t x = 0; x < w / 2; ++x) {
                y[(2 * pair) * w + 2 * x] = r0[4 * x];
                y[(2 * pair) * w + 2 * x + 1] = r0[4 * x + 2];
                y[(2 * pair + 1) * w + 2 * x] = r1[4 * x];
                y[(2 * pair + 1) * w + 2 * x + 1] = r1[4 * x + 2];
                cb[pair * (w / 2) + x] = static_cast<std::uint8_t>((r0[4 * x + 1] + r1[4 * x + 1]) >> 1);
                cr[pair * (w / 2) + x] = static_cast<std::uint8_t>((r0[4 * x + 3] + r1[4 * x + 3]) >> 1);
            }
        }
        if (!writer->WriteBand(y, cb, cr)) {
            KernelWarning("YCbYCrImage operator >> error writing band at row %d", b * 16);
            return 0;
        }
    }
    return 1;
}

} // namespace quadrix
