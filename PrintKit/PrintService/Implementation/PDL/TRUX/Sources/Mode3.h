#pragma once
// PCL compression method 3: delta row against the previous row of the plane.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Compressor.h"

namespace trux {

class Printer;

class Mode3 : public Compressor {
public:
    // The printer receives the seed reset at a flush; may be null.
    Mode3(SystemServices* services, Printer* printer, uint32_t inputSize);
    int Process(RowRecord* input) override;
    Result FlushPending() override;

private:
    Printer* m_printer = nullptr;
};

// Encodes row against seed (both n bytes); answers the bytes written.
size_t EncodeMode3(const uint8_t* row, const uint8_t* seed, size_t n, uint8_t* out, size_t capacity);

} // namespace trux
