#pragma once
// PCL compression method 10: delta row of 24-bit pixels with pixel caching.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Compressor.h"

namespace trux {

class Printer;

class Mode10 : public Compressor {
public:
    // The printer receives the seed reset; may be null.
    Mode10(SystemServices* services, Printer* printer, uint32_t inputSize);
    int Process(RowRecord* input) override;
    Result FlushPending() override;
    const uint8_t* NextOutputRow(int32_t plane) override;

private:
    Result ResetSeed();

    Printer* m_printer = nullptr;
};

// Encodes a row of n bytes (whole pixels) against the seed row; answers the
// bytes written.
size_t EncodeMode10(const uint8_t* row, const uint8_t* seed, size_t n, uint8_t* out, size_t capacity);

} // namespace trux
