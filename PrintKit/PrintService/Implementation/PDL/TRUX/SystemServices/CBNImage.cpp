/*
 * Hands out pixel buffers and copies rectangular blocks between them. Wrap refers to pixels held
 * elsewhere, while Fresh and Region allocate their own with a border around the interior. Region,
 * BNPrimeCopy and BNPassThroughCopy work out coordinates and pass them to BNCopyRegion, which
 * checks the block and picks one of three copy loops. Region and BNPrimeCopy then call
 * BNReplicateEdges for the border strips that got no real pixels; it has to come after the copy
 * because it reads what was copied. Block coordinates count from the buffer's corner, borders
 * included, so the interior starts at (borderLeft, borderTop).
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/SystemServices/CBNImage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace trux {

CBNImage::~CBNImage()
{
    // Fresh sets m_ownsData once its allocation has succeeded, so an image made by Wrap leaves its
    // pixels to their holder.
    if (m_ownsData)
        delete[] m_data;
}

std::unique_ptr<CBNImage> CBNImage::Wrap(const TBNBitMapInfo& info, uint8_t* data)
{
    std::unique_ptr<CBNImage> image(new (std::nothrow) CBNImage);
    if (!image)
        return nullptr;
    image->m_info = info;
    // A stride of 0 means the caller gave none. It must be filled in here, because row()
    // multiplies by it and would otherwise place each row on top of the first.
    if (image->m_info.bytesPerRow == 0)
        image->m_info.bytesPerRow = BNPaddedRowBytes(info.width, info.bitsPerPixel);
    image->m_data = data;
    return image;
}

std::unique_ptr<CBNImage> CBNImage::Fresh(const TBNBitMapInfo& info, int32_t border)
{
    std::unique_ptr<CBNImage> image(new (std::nothrow) CBNImage);
    if (!image)
        return nullptr;
    // The sums are done in 64 bits so that a huge size or border shows up in the range check below
    // instead of wrapping. With width 10, border 2 and 24 bits, the buffer is 14 pixels wide and a
    // row takes 42 bytes, rounded up to 44.
    const int64_t width = static_cast<int64_t>(info.width) + 2 * static_cast<int64_t>(border);
    const int64_t height = static_cast<int64_t>(BNAbs(info.height)) + 2 * static_cast<int64_t>(border);
    const int64_t rowBytes = (width * (info.bitsPerPixel / 8) + 3) & ~int64_t{3};
    const int64_t size = rowBytes * height;
    image->m_info = info;
    image->m_info.width = static_cast<int32_t>(width);
    image->m_info.height = static_cast<int32_t>(height);
    // Failure has two forms: nullptr when the object itself cannot be allocated, and an image with
    // null data when its pixels cannot. Callers therefore test both the pointer and data().
    if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX || size > UINT32_MAX)
        return image;  // too large to describe: no data
    image->m_info.bytesPerRow = static_cast<uint32_t>(rowBytes);
    image->m_info.imageSize = static_cast<uint32_t>(size);
    // An empty image still gets one byte, so null data keeps meaning failure. The pixels are left
    // uninitialised.
    image->m_data = new (std::nothrow) uint8_t[size > 0 ? static_cast<size_t>(size) : 1];
    if (!image->m_data)
        return image;
    image->m_ownsData = true;
    image->m_borderTop = image->m_borderLeft = image->m_borderBottom = image->m_borderRight = border;
    return image;
}

std::unique_ptr<CBNImage> CBNImage::Region(const CBNImage& source, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                           int32_t border)
{
    TBNBitMapInfo info = source.info();
    info.width = x1 - x0;
    info.height = y1 - y0;
    auto image = Fresh(info, border);
    if (!image || !image->data())
        return image;
    // On each side, take as many real neighbours as the source has, up to the border. With y0 = 3
    // and border 8, top is 3: the copy starts at source row 0 and lands on row 5 of the new
    // buffer.
    const int32_t top = std::min(y0, border);
    const int32_t left = std::min(x0, border);
    const int32_t bottom = std::min(source.height() - y1, border);
    const int32_t right = std::min(source.width() - x1, border);
    BNRegionCopy copy;
    copy.source = &source;
    copy.sx0 = x0 - left;
    copy.sy0 = y0 - top;
    copy.sx1 = x1 + right;
    copy.sy1 = y1 + bottom;
    copy.destination = image.get();
    copy.dx0 = border - left;
    copy.dy0 = border - top;
    copy.dx1 = copy.dx0 + (copy.sx1 - copy.sx0);
    copy.dy1 = copy.dy0 + (copy.sy1 - copy.sy0);
    BNCopyRegion(copy);
    // What remains of each border is made up from the edge pixels. In the case of y0 = 3 and
    // border 8 that is the top 5 rows.
    BNReplicateEdges(*image, border - top, border - left, border - bottom, border - right);
    return image;
}

namespace {

// Goes row by row because the two images may differ in stride and orientation, which row()
// resolves for each separately. memcpy requires that the two blocks do not overlap.
void copySameSize(const BNRegionCopy& c, int32_t bpp)
{
    const size_t bytes = static_cast<size_t>(c.sx1 - c.sx0) * bpp;
    for (int32_t j = 0; j < c.sy1 - c.sy0; ++j)
        std::memcpy(c.destination->row(c.dy0 + j) + static_cast<size_t>(c.dx0) * bpp,
                    c.source->row(c.sy0 + j) + static_cast<size_t>(c.sx0) * bpp, bytes);
}

// Turns each source pixel into a 2 x 2 block: the pixel is written twice along one row, then that
// finished row is copied to the one below. Source row j fills destination rows 2j and 2j + 1 of
// the block.
void copyDoubled(const BNRegionCopy& c, int32_t bpp)
{
    const int32_t sw = c.sx1 - c.sx0;
    const size_t rowBytes = static_cast<size_t>(2 * sw) * bpp;
    for (int32_t j = 0; j < c.sy1 - c.sy0; ++j) {
        const uint8_t* in = c.source->row(c.sy0 + j) + static_cast<size_t>(c.sx0) * bpp;
        uint8_t* out = c.destination->row(c.dy0 + 2 * j) + static_cast<size_t>(c.dx0) * bpp;
        for (int32_t i = 0; i < sw; ++i, in += bpp, out += 2 * bpp) {
            std::memcpy(out, in, bpp);
            std::memcpy(out + bpp, in, bpp);
        }
        std::memcpy(c.destination->row(c.dy0 + 2 * j + 1) + static_cast<size_t>(c.dx0) * bpp,
                    c.destination->row(c.dy0 + 2 * j) + static_cast<size_t>(c.dx0) * bpp, rowBytes);
    }
}

// Nearest neighbour; source positions are kept inside the source block, which
// rounding would otherwise pass by one when enlarging more than twofold.
void copyNearest(const BNRegionCopy& c, int32_t bpp)
{
    const int32_t sw = c.sx1 - c.sx0, sh = c.sy1 - c.sy0;
    const int32_t dw = c.dx1 - c.dx0, dh = c.dy1 - c.dy0;
    const float step = static_cast<float>(sw) / static_cast<float>(dw);
    for (int32_t j = 0; j < dh; ++j) {
        // Enlarging 2 rows to 6 shows why the limit is needed: for j = 5, 5 * 2 / 6 + 0.5 is 2.17,
        // which truncates to row 2, and the limit brings it back to row 1.
        int32_t sy = c.sy0 + static_cast<int32_t>(static_cast<double>(j) * sh / dh + 0.5);
        sy = std::min(sy, c.sy1 - 1);
        const uint8_t* in = c.source->row(sy);
        uint8_t* out = c.destination->row(c.dy0 + j) + static_cast<size_t>(c.dx0) * bpp;
        float position = static_cast<float>(c.sx0) + 0.5f;
        for (int32_t k = 0; k < dw; ++k, out += bpp, position += step) {
            // The column position grows by repeated float addition, so the clamp also absorbs
            // accumulated rounding error on wide rows.
            const int32_t sx = std::clamp(static_cast<int32_t>(position), c.sx0, c.sx1 - 1);
            std::memcpy(out, in + static_cast<size_t>(sx) * bpp, bpp);
        }
    }
}

}  // namespace

// Both rectangles must already lie inside their buffers, and both images must have the same depth:
// the checks cover emptiness and the source's depth, and the source's pixel size is used to
// address both sides.
int32_t BNCopyRegion(const BNRegionCopy& c)
{
    if (!c.source || !c.destination || !c.source->data() || !c.destination->data())
        return kBNBadArgument;
    const int32_t depth = c.source->info().bitsPerPixel;
    if (depth != 24 && depth != 32)
        return kBNBadArgument;
    const int32_t bpp = depth / 8;
    if (c.sx0 >= c.sx1 || c.sy0 >= c.sy1 || c.dx0 >= c.dx1 || c.dy0 >= c.dy1)
        return kBNBadArgument;
    const int32_t sw = c.sx1 - c.sx0, sh = c.sy1 - c.sy0;
    const int32_t dw = c.dx1 - c.dx0, dh = c.dy1 - c.dy0;
    // Both axes must agree before a fast loop is chosen. A block doubled in width but not in
    // height goes to copyNearest.
    if (sw == dw && sh == dh)
        copySameSize(c, bpp);
    else if (dw == 2 * sw && dh == 2 * sh)
        copyDoubled(c, bpp);
    else
        copyNearest(c, bpp);
    return kBNSuccess;
}

// Works from the inside outwards in two steps: side columns for the inner rows first, then whole
// rows upwards and downwards. The order matters, since the row copies carry the finished side
// columns along and so fill the corners. At least one inner row and column must be left, otherwise
// nothing is done.
void BNReplicateEdges(const CBNImage& image, int32_t t, int32_t l, int32_t b, int32_t r)
{
    const int32_t width = image.width(), height = image.height();
    if (!image.data() || width <= l + r || height <= t + b)
        return;
    const BNChannelLayout layout = BNLayoutOf(image.info().colorFormat);
    const int32_t bpp = image.bytesPerPixel();
    // Copies the three colour channels only, so in 32-bit images the fourth byte of a side pixel
    // keeps its value. The row copies further down take whole pixels.
    auto copyColour = [&](uint8_t* to, const uint8_t* from) {
        to[layout.red] = from[layout.red];
        to[layout.green] = from[layout.green];
        to[layout.blue] = from[layout.blue];
    };
    if (l > 0 || r > 0) {
        for (int32_t y = t; y <= height - b - 1; ++y) {
            uint8_t* line = image.row(y);
            const uint8_t* lastInside = line + static_cast<size_t>(width - r - 1) * bpp;
            for (int32_t x = width - r; x < width; ++x)
                copyColour(line + static_cast<size_t>(x) * bpp, lastInside);
            const uint8_t* firstInside = line + static_cast<size_t>(l) * bpp;
            for (int32_t x = 0; x < l; ++x)
                copyColour(line + static_cast<size_t>(x) * bpp, firstInside);
        }
    }
    const size_t rowBytes = static_cast<size_t>(width) * bpp;
    // Each row copies its inner neighbour, so the loops must move away from the interior. With t =
    // 2, row 1 is taken from row 2 and then row 0 from row 1.
    for (int32_t y = height - b; y < height; ++y)
        std::memcpy(image.row(y), image.row(y - 1), rowBytes);
    for (int32_t y = t - 1; y >= 0; --y)
        std::memcpy(image.row(y), image.row(y + 1), rowBytes);
}

int32_t BNPrimeCopy(const CBNImage& s, const CBNImage& d)
{
    const int32_t sw = s.interiorWidth(), sh = s.interiorHeight();
    const int32_t dw = d.interiorWidth(), dh = d.interiorHeight();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0)
        return kBNBadArgument;
    // Where the interiors are at the same scale or doubled, the copy takes in
    // as much of the source's real context as the destination's border holds.
    int32_t rx = dw / sw, ry = dh / sh;
    // The e values count source pixels of real context and are multiplied by rx or ry on the
    // destination side. With rx = 2, a source border of 4 and a destination border of 7, eLeft is
    // min(4, 3) = 3, which fills 6 of the 7 columns.
    int32_t eTop = 0, eLeft = 0, eBottom = 0, eRight = 0;
    if (rx == 1 || rx == 2) {
        eLeft = std::min(s.borderLeft(), d.borderLeft() / rx);
        eRight = std::min(s.borderRight(), d.borderRight() / rx);
    } else {
        // A factor of 0 removes the context terms below, so the copy covers the interiors alone on
        // this axis and the whole border is replicated.
        rx = 0;
    }
    if (ry == 1 || ry == 2) {
        eTop = std::min(s.borderTop(), d.borderTop() / ry);
        eBottom = std::min(s.borderBottom(), d.borderBottom() / ry);
    } else {
        ry = 0;
    }
    BNRegionCopy copy;
    copy.source = &s;
    copy.sx0 = s.borderLeft() - eLeft;
    copy.sy0 = s.borderTop() - eTop;
    copy.sx1 = s.borderLeft() + sw + eRight;
    copy.sy1 = s.borderTop() + sh + eBottom;
    copy.destination = &d;
    copy.dx0 = d.borderLeft() - rx * eLeft;
    copy.dy0 = d.borderTop() - ry * eTop;
    copy.dx1 = d.borderLeft() + dw + rx * eRight;
    copy.dy1 = d.borderTop() + dh + ry * eBottom;
    const int32_t result = BNCopyRegion(copy);
    if (result != kBNSuccess)
        return result;
    // These are the strips the copy did not reach. In the case of a border of 7 with 6 columns
    // filled, l is 1.
    const int32_t t = d.borderTop() - ry * eTop, l = d.borderLeft() - rx * eLeft;
    const int32_t b = d.borderBottom() - ry * eBottom, r = d.borderRight() - rx * eRight;
    if (t > 0 || l > 0 || b > 0 || r > 0)
        BNReplicateEdges(d, t, l, b, r);
    return kBNSuccess;
}

int32_t BNPassThroughCopy(const CBNImage& whole, const BNRect& rect, const CBNImage& output)
{
    BNRegionCopy copy;
    copy.source = &whole;
    copy.sx0 = rect.left;
    copy.sy0 = rect.top;
    copy.sx1 = rect.right;
    copy.sy1 = rect.bottom;
    copy.destination = &output;
    copy.dx0 = output.borderLeft();
    copy.dy0 = output.borderTop();
    copy.dx1 = copy.dx0 + output.interiorWidth();
    copy.dy1 = copy.dy0 + output.interiorHeight();
    if (rect.left < 0 || rect.top < 0 || rect.right <= rect.left || rect.bottom <= rect.top)
        return kBNBadArgument;
    // The destination shrinks by the same share as the source, which keeps the scale. For columns
    // 100 to 300 of an image 250 wide and an output 200 wide, sx1 becomes 250 and the output gets
    // 150 / 200 * 200 = 150 columns. The rest of the output is left as it was.
    if (copy.sy1 > whole.height()) {
        copy.sy1 = whole.height();
        copy.dy1 = copy.dy0 + static_cast<int32_t>(static_cast<double>(whole.height() - rect.top) /
                                                   (rect.bottom - rect.top) * output.interiorHeight());
    }
    if (copy.sx1 > whole.width()) {
        copy.sx1 = whole.width();
        copy.dx1 = copy.dx0 + static_cast<int32_t>(static_cast<double>(whole.width() - rect.left) /
                                                   (rect.right - rect.left) * output.interiorWidth());
    }
    return BNCopyRegion(copy);  // a rectangle wholly outside the image is empty here: -1
}

}  // namespace trux
