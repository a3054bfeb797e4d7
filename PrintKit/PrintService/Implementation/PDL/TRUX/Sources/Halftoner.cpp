/*
 * Dithers one row of ink amounts, one byte a pixel for each plane, into 1-bit rows for the
 * printer. The constructor sizes and allocates rows for the planes in use; Process clears them,
 * dithers the colour data, merges the black row and rewinds an output cursor. The caller then
 * takes the rows with NextOutputRow until it answers null, and asks OutputRowWidth and the two
 * group queries about the row just taken. The rows live in buffers that the next Process call
 * overwrites, so they have to be consumed before it.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Halftoner.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

#include <algorithm>
#include <cstring>

namespace trux {

// The thresholds run from 2 to 254 in steps of 4, each value once. A table threshold of 0
// therefore adds no extra drop, and 255 adds one at all 64 positions.
const uint8_t Halftoner::kDitherMatrix[8][8] = {
    { 2, 130, 34, 162, 10, 138, 42, 170 },
    { 194, 66, 226, 98, 202, 74, 234, 106 },
    { 50, 178, 18, 146, 58, 186, 26, 154 },
    { 242, 114, 210, 82, 250, 122, 218, 90 },
    { 14, 142, 46, 174, 6, 134, 38, 166 },
    { 206, 78, 238, 110, 198, 70, 230, 102 },
    { 62, 190, 30, 158, 54, 182, 22, 150 },
    { 254, 126, 222, 94, 246, 118, 214, 86 },
};

Halftoner::Halftoner(SystemServices* services, const PrintMode* mode, uint32_t outputWidth, const int32_t ratios[6], int32_t baseRatio, int32_t)
    : m_services(services)
    , m_inkCount(static_cast<uint32_t>(mode->inkCount))
    , m_width(outputWidth)
    , m_firstPlane(mode->inkCount == 3 ? 1 : 0)
    , m_lastPlane(mode->inkCount == 1 ? 0 : mode->inkCount == 6 ? 5 : 3)
    , m_baseRatio(baseRatio > 0 ? baseRatio : 1)
    , m_tables { mode->halftoneTables[0], mode->halftoneTables[1] }
{
    // Rounds up to whole bytes of dots, so 1001 pixels become 1008.
    m_padded = (outputWidth + 7) / 8 * 8;
    // Three inks take planes 1 to 3 and leave the black plane 0 out. Unused planes keep zero bits,
    // repeats and width, which is how the loops over all six planes pass them by.
    int lastUsed = m_firstPlane + static_cast<int>(m_inkCount) - 1;
    for (int p = m_firstPlane; p <= lastUsed && p < 6; ++p) {
        m_bitPlanes[p] = static_cast<uint32_t>(std::clamp(mode->bitsPerPixel[p], 1, 2));
        // Just the low byte of a ratio counts, and 0 is raised to 1 so that a plane in use has at
        // least one row.
        m_repeats[p] = std::clamp(static_cast<uint32_t>(ratios[p] & 0xFF), 1u, 2u);
        // A repeat widens the row as well as duplicating it: 1008 padded pixels with a repeat of 2
        // and a base ratio of 1 give 2016 dots.
        m_planeWidth[p] = m_repeats[p] * m_padded * static_cast<uint32_t>(m_baseRatio);
    }
    uint32_t widest = 0;
    for (int p = 0; p < 6; ++p) {
        widest = std::max(widest, m_planeWidth[p]);
        for (uint32_t r = 0; r < m_repeats[p]; ++r)
            for (uint32_t b = 0; b < m_bitPlanes[p]; ++b) {
                m_rows[p][r][b] = static_cast<uint8_t*>(services->AllocateMemory(PlaneBytes(p) ? PlaneBytes(p) : 1));
                if (!m_rows[p][r][b]) {
                    result = kOutOfMemory;
                    return;
                }
                memset(m_rows[p][r][b], 0, PlaneBytes(p));
            }
    }
    // Scratch space is needed when some plane is wider than the padded input, because its pixels
    // are stretched before dithering.
    if (widest > m_padded) {
        m_scratchSize = widest;
        m_scratch = static_cast<uint8_t*>(services->AllocateMemory(widest));
        if (!m_scratch) {
            result = kOutOfMemory;
            return;
        }
    }
    // One byte more than the dots need, since Process clears (bits + 7) / 8 + 1 bytes.
    m_blackRow = static_cast<uint8_t*>(services->AllocateMemory((std::max(m_planeWidth[0], m_padded) + 7) / 8 + 1));
    if (!m_blackRow) {
        result = kOutOfMemory;
        return;
    }
    Reset();
}

Halftoner::~Halftoner()
{
    for (auto& plane : m_rows)
        for (auto& repeat : plane)
            for (uint8_t* row : repeat)
                m_services->ReleaseMemory(row);
    m_services->ReleaseMemory(m_scratch);
    m_services->ReleaseMemory(m_blackRow);
}

void Halftoner::Reset()
{
    // Restarts the dither pattern for the next colour row. The output cursor and rowsReady are
    // left alone.
    m_rowCounter = 0;
    m_hasData = false;
}

Result Halftoner::FlushPending()
{
    // No input row is held back for later, so a flush has nothing to emit and just restarts the
    // pattern.
    if (m_hasData)
        Reset();
    return kOK;
}

const uint8_t* Halftoner::NextOutputRow(int32_t p)
{
    // Black is already merged into plane 0, so a request for a separate black row gets null.
    if (p == planeBlack || rowsReady <= 0)
        return nullptr;
    while (m_curPlane < 6 && m_repeats[m_curPlane] == 0)
        ++m_curPlane;
    if (m_curPlane >= 6)
        return nullptr;
    // Rows leave by bit plane within a repeat, by repeat within a plane, then by plane.
    const uint8_t* row = m_rows[m_curPlane][m_curRepeat][m_curBit];
    if (++m_curBit >= m_bitPlanes[m_curPlane]) {
        m_curBit = 0;
        if (++m_curRepeat >= m_repeats[m_curPlane]) {
            m_curRepeat = 0;
            ++m_curPlane;
        }
    }
    --rowsReady;
    ++rowsDelivered;
    return row;
}

uint32_t Halftoner::OutputRowWidth(int32_t p)
{
    if (p == planeBlack)
        return 0;
    // The delivered count already includes the row being asked about, hence the minus 1 below.
    // With two bits and two repeats in plane 0, the first four rows have its width; later rows
    // report that of plane 1, which stands for the remaining planes too.
    uint32_t planeZeroRows = m_bitPlanes[0] * m_repeats[0];
    if (rowsDelivered >= 1 && static_cast<uint32_t>(rowsDelivered - 1) < planeZeroRows)
        return PlaneBytes(0);
    return PlaneBytes(1);
}

uint32_t Halftoner::MaxOutputRowWidth(int32_t p)
{
    if (p == planeBlack)
        return 0;
    uint32_t widest = 0;
    for (int q = m_firstPlane; q <= m_lastPlane; ++q)
        widest = std::max(widest, m_planeWidth[q]);
    return (widest + 7) / 8;
}

int32_t Halftoner::LastRowOfGroup() const
{
    // Holds once the last row has been taken, not while it still waits, so the raster sender can
    // ask after the fetch.
    return rowsDelivered > 0 && rowsReady == 0 ? 1 : 0;
}

int32_t Halftoner::FirstRowOfGroup() const
{
    return rowsDelivered == 1 ? 1 : 0;
}

void Halftoner_Open::Dither(const uint8_t* source, uint32_t width, uint32_t valid, const LevelEntry* table, int matrixRow, uint8_t* bit0, uint8_t* bit1)
{
    const uint8_t* thresholds = kDitherMatrix[matrixRow];
    uint32_t limit = std::min(width, valid);
    for (uint32_t x = 0; x < limit; ++x) {
        uint8_t v = source[x];
        // An ink amount of 0 can be skipped if its table entry has neither a base drop nor a
        // threshold.
        if (v == 0 && table[1] == 0 && table[0] == 0)
            continue;
        const LevelEntry* e = table + 4 * v;
        // With base 1 and threshold 100 in matrix row 0, column 0 (threshold 2) gets 2 drops and
        // sets bit1, while column 1 (threshold 130) gets 1 drop and sets bit0.
        uint32_t drops = e[0] + (e[1] >= thresholds[x & 7] ? 1u : 0u);
        if (drops > 7)
            continue;
        uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
        if (drops & 1)
            bit0[x >> 3] |= mask;
        if ((drops & 2) && bit1)
            bit1[x >> 3] |= mask;
    }
}

int Halftoner_Open::Process(RowRecord* in)
{
    if (!in || in->empty()) {
        Reset();
        return 0;
    }
    m_hasData = true;
    // Dithering and the black merge only set bits, so the dots of the previous row must be cleared
    // first.
    for (int p = 0; p < 6; ++p)
        for (uint32_t r = 0; r < m_repeats[p]; ++r)
            for (uint32_t b = 0; b < m_bitPlanes[p]; ++b)
                memset(m_rows[p][r][b], 0, PlaneBytes(p));

    if (in->colorData) {
        // Counted before use, so the first colour row after a reset takes matrix row 1.
        if (++m_rowCounter == 65535)
            m_rowCounter = 0;
        int matrixRow = m_rowCounter % 8;
        // The matcher (through the scaler) delivers ink count planes of W
        // bytes back to back.
        for (int p = m_firstPlane; p <= m_lastPlane; ++p) {
            if (!m_repeats[p])
                continue;
            const uint8_t* src = in->colorData + size_t(p - m_firstPlane) * m_width;
            uint32_t width = m_padded;
            uint32_t valid = m_width;
            if (m_planeWidth[p] > m_padded) {
                // Each pixel is written factor times: with a factor of 2 the amounts 5, 9 become
                // 5, 5, 9, 9.
                uint32_t factor = static_cast<uint32_t>(m_baseRatio) * m_repeats[p];
                memset(m_scratch, 0, m_planeWidth[p]);
                for (uint32_t x = 0; x < m_width; ++x)
                    memset(m_scratch + size_t(x) * factor, src[x], factor);
                src = m_scratch;
                width = m_planeWidth[p];
                valid = m_width * factor;
            }
            const LevelEntry* table = p == 0 ? m_tables[0] : m_tables[1];
            // Repeats share the source and the matrix row, so their dithered dots are identical.
            for (uint32_t r = 0; r < m_repeats[p]; ++r) {
                uint8_t* b0 = m_rows[p][r][0];
                uint8_t* b1 = m_bitPlanes[p] == 2 ? m_rows[p][r][1] : nullptr;
                Dither(src, width, valid, table, matrixRow, b0, b1);
                uint32_t pad = m_padded - m_width;
                if (pad && PlaneBytes(p)) {
                    // For an unstretched row of 1001 pixels the pad is 7 and the mask 0x80, which
                    // leaves one dot in the last byte.
                    uint8_t keep = static_cast<uint8_t>(0xFF << pad);
                    b0[PlaneBytes(p) - 1] &= keep;
                    if (b1)
                        b1[PlaneBytes(p) - 1] &= keep;
                }
            }
        }
    }
    // Black input has one byte a pixel, nonzero meaning black. It is stretched like plane 0 and
    // cut at that plane's width; without a plane 0, as with three inks, it is dropped.
    if (in->blackData && m_repeats[0]) {
        uint32_t factor = m_planeWidth[0] > m_padded ? static_cast<uint32_t>(m_baseRatio) * m_repeats[0] : 1;
        uint32_t bits = std::min(in->blackSize * factor, m_planeWidth[0]);
        memset(m_blackRow, 0, (bits + 7) / 8 + 1);
        for (uint32_t x = 0; x < bits; ++x)
            if (in->blackData[x / factor])
                m_blackRow[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        // Setting the dot in each bit plane gives a two-bit plane the value 3 there, whatever the
        // dither chose.
        for (uint32_t r = 0; r < m_repeats[0]; ++r)
            for (uint32_t b = 0; b < m_bitPlanes[0]; ++b)
                for (uint32_t i = 0; i < (bits + 7) / 8 && i < PlaneBytes(0); ++i)
                    m_rows[0][r][b][i] |= m_blackRow[i];
    }
    m_curPlane = m_firstPlane;
    m_curRepeat = 0;
    m_curBit = 0;
    rowsReady = 0;
    // Two bits and two repeats for black plus three one-bit colours make 4 + 3 = 7 rows.
    for (int p = 0; p < 6; ++p)
        rowsReady += static_cast<int32_t>(m_bitPlanes[p] * m_repeats[p]);
    rowsDelivered = 0;
    return 1;
}

} // namespace trux
