#pragma once
// Smooths contone colour rows before colour matching: where the pixels of a
// block differ by less than a tolerance they are replaced by their average.
// Blocks grow from pairs to 8 × 4 with tighter tolerances; rows are gathered
// in bands of four and the block grid shifts from band to band.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Processor.h"

#include <vector>

namespace trux {

class TWimbleFilter : public Processor {
public:
    enum PixelType { eBGRPixelData = 0 };

    TWimbleFilter(uint32_t rowWidthInPixels, PixelType pixelType, int32_t threshold, uint32_t originalPixelSize);

    int Process(RowRecord* input) override;
    Result FlushPending() override;
    const uint8_t* NextOutputRow(int32_t plane) override;
    uint32_t OutputRowWidth(int32_t plane) override;

    // Block flags of a pixel column.
    enum : uint32_t {
        e11n = 0x1, e11s = 0x2, e12 = 0x4, e14n = 0x8, e14s = 0x10,
        e21nw = 0x20, e21ne = 0x40, e21sw = 0x80, e21se = 0x100,
        e22w = 0x200, e22e = 0x400,
        e24nw = 0x800, e24ne = 0x1000, e24sw = 0x2000, e24se = 0x4000,
        e41ni = 0x8000, e41n = 0x10000, e41si = 0x20000, e41s = 0x40000,
        e42i = 0x80000, e42 = 0x100000,
        e44ni = 0x200000, e44n = 0x400000, e44si = 0x800000, e44s = 0x1000000,
        e84ni = 0x2000000, e84n = 0x4000000, e84si = 0x8000000, e84s = 0x10000000,
        eTheRest = ~0x781E3u,
    };

private:
    void submitRowToFilter(const uint8_t* row, uint32_t bytes);
    void writeBufferedRows();
    void WriteOut(int row);
    void Filter1RawRow(uint32_t* row, uint32_t* flags, int32_t n, bool south);
    void Filter2RawRows(uint32_t* north, uint32_t* south, uint32_t* flags, int32_t n);
    void Filter2PairsOfFilteredRows();
    void Filter3FilteredRows();
    void JoinMiddleRows(int32_t i, int32_t& next);
    // Horizontal pair and 4-wide run of one row at odd column i.
    void MergeRowPair(uint32_t* row, uint32_t* flags, int32_t i, bool south);

    bool Similar(uint32_t a, uint32_t b, int32_t t) const;
    static uint32_t Average(uint32_t a, uint32_t b, uint32_t roundBit);

    uint32_t m_width;
    uint32_t m_pixelSize;
    int32_t m_threshold;
    std::vector<uint32_t> m_work[4];
    std::vector<uint8_t> m_out[4];
    std::vector<uint8_t> m_black[4];
    uint32_t m_blackCount[4] = {};
    std::vector<uint32_t> m_flags[2];
    int m_bandIndex = 0;
    int m_buffered = 0;
    int m_blackSlot = 0;
    // Slot of the first row of the band being handed out.
    int m_firstSlot = 0;
};

} // namespace trux
