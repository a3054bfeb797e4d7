#pragma once
// The common base of the raster compressors: each takes one row of one plane
// and produces the bytes that follow the printer's raster data command.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Processor.h"

#include <cstddef>
#include <cstdint>

namespace trux {

class SystemServices;

class Compressor : public Processor {
public:
    Compressor(SystemServices* services, uint32_t inputSize, bool wantsSeed);
    ~Compressor() override;

    Result FlushPending() override { return kOK; }
    const uint8_t* NextOutputRow(int32_t plane) override;
    uint32_t OutputRowWidth(int32_t plane) override;
    virtual Processor* GetFinalCompressor() { return nullptr; }

    uint32_t compressedSize() const { return m_compressedSize; }
    const uint8_t* outputRow() const { return m_output; }
    uint32_t capacity() const { return m_inputSize; }

protected:
    // Allocates the output row (and the seed row when asked for).
    bool AllocateRows(size_t outputSize, size_t seedSize, uint8_t seedFill);

    SystemServices* m_services = nullptr;
    uint8_t* m_output = nullptr;
    size_t m_outputSize = 0;
    uint8_t* m_seed = nullptr;
    size_t m_seedSize = 0;
    bool m_wantsSeed = false;
    uint8_t* m_blackBits = nullptr;
    uint32_t m_compressedSize = 0;
    uint32_t m_inputSize = 0;
    bool m_seeded = false;
};

// Appends the variable-length count used by methods 3, 9, 10 and Mesquite:
// 255s while the value is 255 or more, then the rest. Answers the new end.
size_t WriteVLI(uint8_t* out, size_t at, size_t capacity, uint32_t value);

} // namespace trux
