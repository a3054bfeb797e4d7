/*
 * Translates a bitmap's size and alpha-info code into the record the engine takes. The
 * constructors derive pixel depth, colour format, byte order and sizes once. Comparison and
 * hashing then work on the raw bytes of that record, while the alpha-info code is kept beside it
 * and plays no part in either.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/GBBNBitmapInfo.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Enhancement/GBBNDescription.h"

#include <cstring>
#include <functional>
#include <new>
#include <string_view>

namespace gbbn_bitmap_info_detail {

// The engine's byte-order codes, as the description names them.
const char* byteOrderName(std::int32_t byteOrder)
{
    switch (byteOrder) {
    case 0:
        return "native";
    case 1:
        return "big endian";
    case 2:
        return "little endian";
    default:
        return "";
    }
}

const char* colorFormatName(std::int32_t format)
{
    switch (format) {
    case trux::kBNFormatRGB:
        return "RGB24";
    case trux::kBNFormatARGB:
        return "ARGB32";
    default:
        return "";
    }
}

} // namespace gbbn_bitmap_info_detail

std::unique_ptr<GBBNBitmapInfo> GBBNBitmapInfo::bitmapInfo()
{
    // With nothrow, a failed allocation gives an empty pointer instead of an exception, so callers
    // must test the result.
    return std::unique_ptr<GBBNBitmapInfo>(new (std::nothrow) GBBNBitmapInfo());
}

// A width of 100 gives rows of 400 bytes, or 300 for kGBBNAlphaNone, with no padding at the row's
// end. Bitmaps with padded rows need the other constructor.
GBBNBitmapInfo::GBBNBitmapInfo(double width, double height, std::uint32_t alphaInfo)
    : GBBNBitmapInfo(width, height, alphaInfo,
                     static_cast<std::size_t>(width * (alphaInfo != kGBBNAlphaNone ? 4 : 3)))
{
}

GBBNBitmapInfo::GBBNBitmapInfo(double width, double height, std::uint32_t alphaInfo, std::size_t bytesPerRow)
    : m_alphaInfo(alphaInfo)
{
    m_info.width = static_cast<std::int32_t>(width);
    m_info.height = static_cast<std::int32_t>(height);
    // The position of the fourth byte picks the layout, and whether it is alpha, premultiplied or
    // skipped makes no difference to the record.
    switch (alphaInfo) {
    case kGBBNAlphaPremultipliedLast:
    case kGBBNAlphaLast:
    case kGBBNAlphaNoneSkipLast:
        m_info.bitsPerPixel = 32;
        m_info.colorFormat = trux::kBNFormatBGRA;
        m_info.byteOrder = 1;
        break;
    case kGBBNAlphaPremultipliedFirst:
    case kGBBNAlphaFirst:
    case kGBBNAlphaNoneSkipFirst:
        m_info.bitsPerPixel = 32;
        m_info.colorFormat = trux::kBNFormatARGB;
        m_info.byteOrder = 2;
        break;
    case kGBBNAlphaNone:
        m_info.bitsPerPixel = 24;
        m_info.colorFormat = trux::kBNFormatRGB;
        m_info.byteOrder = 2;
        break;
    // An unknown code leaves the format unset and the depth 0, but the row and image sizes below
    // are still filled in.
    default:
        m_info.bitsPerPixel = 0;
        m_info.colorFormat = trux::kBNFormatUnset;
        m_info.byteOrder = 2;
        break;
    }
    m_info.bytesPerRow = static_cast<std::uint32_t>(bytesPerRow);
    // 200 rows of 400 bytes give 80000; padding in the rows counts towards the size.
    m_info.imageSize = static_cast<std::uint32_t>(height * static_cast<double>(bytesPerRow));
}

bool GBBNBitmapInfo::isEqual(const GBBNBitmapInfo& other) const
{
    // Bitmaps of the same size and row length made with kGBBNAlphaLast and
    // kGBBNAlphaPremultipliedLast are equal here, as their records match.
    return std::memcmp(&m_info, &other.m_info, sizeof m_info) == 0;
}

std::size_t GBBNBitmapInfo::hash() const
{
    // Hashes the same bytes that isEqual compares, so equal objects get equal hashes; the two must
    // change together. Writing through record() changes the hash.
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(&m_info), sizeof m_info));
}

std::string GBBNBitmapInfo::description() const
{
    using namespace gbbn_bitmap_info_detail;
    return gbbn_description::header("GBBNBitmapInfo", this) + "\n{\n\twidth: " + std::to_string(m_info.width) +
           ",\n\theight: " + std::to_string(m_info.height) + ",\n\tbits per pixel: " +
           std::to_string(m_info.bitsPerPixel) + ",\n\tbytes per row: " + std::to_string(m_info.bytesPerRow) +
           ",\n\timage size: " + std::to_string(m_info.imageSize) + ",\n\tcolor format: " +
           colorFormatName(m_info.colorFormat) + ",\n\tbytes order: " + byteOrderName(m_info.byteOrder) + "\n}";
}
