/*
 * Holds a band's RGB storage, sized once from the constructor's height, and fills it from 4-byte
 * pixels for as many rows as are in effect.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXRasterSlice.h"

#include <stdexcept>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXRowPacker.h"

TRUXRasterSlice::TRUXRasterSlice(std::uint32_t height, std::uint32_t bytesPerRow)
    : m_height(height)
    , m_bytesPerRow(bytesPerRow)
{
    // The product is taken in 64 bits so that large dimensions cannot wrap around to a small
    // number.
    if (!height || !bytesPerRow || std::uint64_t(height) * bytesPerRow <= 2)
        throw std::invalid_argument("Invalid parameters");
    m_storage.assign(std::size_t(height) * bytesPerRow, 0);
}

void TRUXRasterSlice::adoptXRGBData(const std::uint8_t* xrgb)
{
    if (!xrgb)
        return;
    // The effective height may be set above the original one; the cap at storage size / 3 keeps
    // the packer inside the buffer.
    const std::uint64_t pixels = std::min<std::uint64_t>(pixelsNumber(), m_storage.size() / 3);
    truxPackXRGBToRGB(m_storage.data(), xrgb, static_cast<std::size_t>(pixels));
}

std::string TRUXRasterSlice::description() const
{
    return "TRUXRasterSlice = {\n\tbytesPerRow = " + std::to_string(m_bytesPerRow) + ";\n\theight = " + std::to_string(m_height)
        + ";\n\tpixelsNumber = " + std::to_string(pixelsNumber()) + ";\n\tstorageLength = " + std::to_string(m_storage.size())
        + ";\n}";
}
