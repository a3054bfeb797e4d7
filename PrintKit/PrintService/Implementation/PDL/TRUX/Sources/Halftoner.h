#pragma once
// Turns contone ink planes into the printer's dot planes by ordered dither
// with a fixed 8 × 8 matrix and a per-mode level table (up to three drops a
// pixel); repeats rows and pixels for inks printed at a multiple of the base
// resolution and merges an optional 1-bit black row into the black plane.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Processor.h"

#include <cstddef>

namespace trux {

class SystemServices;

class Halftoner : public Processor {
public:
    Halftoner(SystemServices* services, const PrintMode* mode, uint32_t outputWidth, const int32_t ratios[6], int32_t baseRatio, int32_t method);
    ~Halftoner() override;

    Result FlushPending() override;
    const uint8_t* NextOutputRow(int32_t plane) override;
    uint32_t OutputRowWidth(int32_t plane) override;
    uint32_t MaxOutputRowWidth(int32_t plane) override;
    virtual void Reset();
    int32_t LastRowOfGroup() const;
    int32_t FirstRowOfGroup() const;

    static const uint8_t kDitherMatrix[8][8];

protected:
    uint32_t PlaneBytes(int p) const { return (m_planeWidth[p] + 7) / 8; }

    SystemServices* m_services;
    uint32_t m_inkCount;
    uint32_t m_width;
    uint32_t m_planeWidth[6] = {};
    uint32_t m_bitPlanes[6] = {};
    uint32_t m_repeats[6] = {};
    uint8_t* m_rows[6][2][3] = {};
    int m_firstPlane;
    int m_lastPlane;
    int32_t m_baseRatio;
    uint16_t m_rowCounter = 0;
    bool m_hasData = false;
    const LevelEntry* m_tables[2];
    uint32_t m_padded;
    // Output cursor.
    int m_curPlane = 0;
    uint32_t m_curRepeat = 0;
    uint32_t m_curBit = 0;
    uint8_t* m_scratch = nullptr;
    size_t m_scratchSize = 0;
    uint8_t* m_blackRow = nullptr;
};

class Halftoner_Open : public Halftoner {
public:
    using Halftoner::Halftoner;
    int Process(RowRecord* input) override;

private:
    void Dither(const uint8_t* source, uint32_t width, uint32_t valid, const LevelEntry* table, int matrixRow, uint8_t* bit0, uint8_t* bit1);
};

} // namespace trux
