#pragma once
// PCL compression method 9: delta row with runs. Keeps one seed row per row
// position of the previous stage's row group.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Compressor.h"

namespace trux {

class Mode9 : public Compressor {
public:
    // seedComparisonOff: every row is coded without reference to a seed.
    // seedSlots: rows in one group of the stage before (36 after a halftoner).
    Mode9(SystemServices* services, uint32_t inputSize, int32_t seedComparisonOff, uint32_t seedSlots = 1);
    int Process(RowRecord* input) override;
    Result FlushPending() override;

private:
    bool m_blackSeen = false;
    bool m_seedComparisonOff = false;
    uint32_t m_seedSlots = 1;
};

// Encodes n bytes against seed (null: seed comparison off).
size_t EncodeMode9(const uint8_t* row, const uint8_t* seed, size_t n, uint8_t* out, size_t capacity);

} // namespace trux
