#pragma once
// PCL compression method 2: run-length (TIFF PackBits), no seed row.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Compressor.h"

namespace trux {

class Mode2 : public Compressor {
public:
    Mode2(SystemServices* services, uint32_t inputSize);
    int Process(RowRecord* input) override;
};

// Encodes n bytes; answers the bytes written, at most n + ⌈n ÷ 3⌉ (a row
// without equal neighbours needs n + ⌈n ÷ 128⌉).
size_t EncodeMode2(const uint8_t* row, size_t n, uint8_t* out, size_t capacity);

} // namespace trux
