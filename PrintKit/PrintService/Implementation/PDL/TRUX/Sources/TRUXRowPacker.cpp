/*
 * Drops the first byte of each 4-byte pixel. Blocks of 16 pixels go through word operations, four
 * pixels at a time, and the remainder is copied byte by byte with the same result.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXRowPacker.h"

#include <bit>
#include <cstring>

namespace trux_row_packer_detail {

std::uint32_t loadWord(const std::uint8_t* p)
{
    // Copying through memcpy allows addresses that are not word-aligned, which packed 3-byte data
    // often has.
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

void storeWord(std::uint8_t* p, std::uint32_t w)
{
    std::memcpy(p, &w, 4);
}

// Four XRGB pixels (16 bytes) into twelve RGB bytes with three word stores.
// Words are handled as little-endian byte sequences.
void packFour(std::uint8_t* out, const std::uint8_t* in)
{
    std::uint32_t p0 = loadWord(in), p1 = loadWord(in + 4), p2 = loadWord(in + 8), p3 = loadWord(in + 12);
    if constexpr (std::endian::native == std::endian::big) {
        p0 = __builtin_bswap32(p0);
        p1 = __builtin_bswap32(p1);
        p2 = __builtin_bswap32(p2);
        p3 = __builtin_bswap32(p3);
    }
    // Little-endian view: byte 0 is the low byte, so ">> 8" drops X.
    std::uint32_t w0 = (p0 >> 8) | ((p1 & 0x0000FF00u) << 16);
    // In byte order, w0 holds R0 G0 B0 R1, w1 holds G1 B1 R2 G2, and w2 holds B2 R3 G3 B3.
    std::uint32_t w1 = (p1 >> 16) | ((p2 & 0x00FFFF00u) << 8);
    std::uint32_t w2 = (p2 >> 24) | (p3 & 0xFFFFFF00u);
    if constexpr (std::endian::native == std::endian::big) {
        w0 = __builtin_bswap32(w0);
        w1 = __builtin_bswap32(w1);
        w2 = __builtin_bswap32(w2);
    }
    storeWord(out, w0);
    storeWord(out + 4, w1);
    storeWord(out + 8, w2);
}

} // namespace trux_row_packer_detail

void truxPackXRGBToRGB(std::uint8_t* destination, const std::uint8_t* source, std::size_t pixelCount)
{
    std::size_t i = 0;
    // The bound check keeps a block from reading past the source: 35 pixels give two blocks and
    // leave three for the loop below.
    for (; i + 16 <= pixelCount; i += 16) {
        for (std::size_t q = 0; q < 4; ++q)
            trux_row_packer_detail::packFour(destination + (i + q * 4) * 3, source + (i + q * 4) * 4);
    }
    for (; i < pixelCount; ++i) {
        destination[i * 3] = source[i * 4 + 1];
        destination[i * 3 + 1] = source[i * 4 + 2];
        destination[i * 3 + 2] = source[i * 4 + 3];
    }
}
