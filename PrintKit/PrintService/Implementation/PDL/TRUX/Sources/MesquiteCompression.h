#pragma once
// The Herald family's row compression: each row of 24-bit pixels against the
// previous row, with seed copies, runs and literals naming pixels as new,
// west, north-east or the cached colour; every row ends with a command that
// reaches its last pixel.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Compressor.h"

namespace trux {

class MesquiteCompression : public Compressor {
public:
    MesquiteCompression(SystemServices* services, uint32_t inputSize);

    int Process(RowRecord* input) override;
    const uint8_t* NextOutputRow(int32_t plane) override;
    uint32_t OutputRowWidth(int32_t plane) override;

private:
    uint32_t m_lastWidth = 0;
    uint32_t m_cachedColor = 0xFFFFFF;
};

// Codes one row of n bytes against seed; cached carries across rows. Answers
// the bytes written.
size_t MesquiteEncodeRow(const uint8_t* seed, uint32_t& cached, const uint8_t* row, uint8_t* out, size_t n, size_t bytesPerPixel, size_t capacity);

} // namespace trux
