#pragma once
// One band of a page as RGB rows (3 bytes a pixel, no gaps), the form in
// which rows go to the kit. The storage is made once; later bands reuse it
// with an effective height of their own.
// Lives on the job's rendering thread.

#include <cstdint>
#include <string>
#include <vector>

class TRUXRasterSlice {
public:
    // Throws std::invalid_argument("Invalid parameters") for a zero
    // dimension or a storage of at most 2 bytes.
    TRUXRasterSlice(std::uint32_t height, std::uint32_t bytesPerRow);

    // Rows in use; the storage is left as it is.
    void setEffectiveHeight(std::uint32_t height) { m_height = height; }
    // Packs pixelsNumber() pixels of 4-byte X, R, G, B data.
    void adoptXRGBData(const std::uint8_t* xrgb);

    std::uint32_t height() const { return m_height; }
    std::uint32_t bytesPerRow() const { return m_bytesPerRow; }
    const std::uint8_t* bytes() const { return m_storage.data(); }
    std::vector<std::uint8_t>& mutableData() { return m_storage; }
    std::uint64_t pixelsNumber() const { return std::uint64_t(m_height) * m_bytesPerRow / 3; }
    std::string description() const;

private:
    std::vector<std::uint8_t> m_storage;
    std::uint32_t m_height;
    std::uint32_t m_bytesPerRow;
};
