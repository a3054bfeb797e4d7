/*
 * Gathers colour rows in bands of four, averages neighbouring pixels that are close enough, and
 * hands the rows back with their black data. The second and fourth rows of a band each trigger
 * filtering of a row pair; the fourth also joins the two pairs, writes the output bytes and moves
 * the block grid. The stages communicate through m_flags, which records the block shape at each
 * column so that later stages join matching shapes. FlushPending finishes a band cut short. On
 * output, a row's black data must be fetched before its colour, because fetching colour advances
 * to the next row.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/WimbleFilter.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

namespace trux {

namespace {

// Start column of the block grid in eight successive bands. Each value from 0 to 7 occurs once, so
// block edges do not line up down the page.
const int kOffsets[8] = { 0, 5, 2, 7, 1, 4, 6, 3 };

inline int32_t Red(uint32_t w) { return int32_t(w >> 16 & 0xFF); }
inline int32_t Green(uint32_t w) { return int32_t(w >> 8 & 0xFF); }
// The lowest blue bit is dropped here, in White and in Average, so pixels that differ in that bit
// alone count as equal.
inline int32_t Blue(uint32_t w) { return int32_t(w & 0xFE); }
inline bool White(uint32_t w) { return (w & 0xFFFFFE) == 0xFFFFFE; }

} // namespace

TWimbleFilter::TWimbleFilter(uint32_t rowWidthInPixels, PixelType pixelType, int32_t threshold, uint32_t originalPixelSize)
    : m_width(rowWidthInPixels)
    , m_pixelSize(originalPixelSize)
    , m_threshold(threshold)
{
    assert(originalPixelSize == 3 || originalPixelSize == 4);
    assert(rowWidthInPixels > 0);
    assert(pixelType == eBGRPixelData);
    (void)pixelType;
    for (int r = 0; r < 4; ++r) {
        m_work[r].assign(m_width, 0);
        m_out[r].assign(size_t(m_width) * m_pixelSize, 0);
        m_black[r].assign(size_t(m_width) * m_pixelSize, 0);
    }
    // One flag row serves two pixel rows: m_flags[0] covers rows 0 and 1 of the band, m_flags[1]
    // rows 2 and 3.
    m_flags[0].assign(m_width, 0);
    m_flags[1].assign(m_width, 0);
}

// Compares weighted brightness first, then the red and blue differences from it. The weights 5, 9
// and 2 add up to 16, so a shift by 4 restores the pixel scale; shifts by 5 and 6 make the colour
// tests two and four times looser. Grays 100 and 104 give 1600 and 1664, a difference of 4, so
// they match at t = 4 but not at 3.
bool TWimbleFilter::Similar(uint32_t a, uint32_t b, int32_t t) const
{
    int32_t ya = 5 * Red(a) + 9 * Green(a) + 2 * Blue(a);
    int32_t yb = 5 * Red(b) + 9 * Green(b) + 2 * Blue(b);
    if ((std::abs(ya - yb) >> 4) > t)
        return false;
    if ((std::abs((16 * Red(a) - ya) - (16 * Red(b) - yb)) >> 5) > t)
        return false;
    return (std::abs((16 * Blue(a) - ya) - (16 * Blue(b) - yb)) >> 6) <= t;
}

// Red and green round in opposite directions, chosen by r, so repeated averaging does not push
// both the same way. Averaging 10 and 11 with r = 1 gives red 11 and green 10; r = 0 swaps them.
// Callers take r from the column number to alternate it.
uint32_t TWimbleFilter::Average(uint32_t a, uint32_t b, uint32_t r)
{
    uint32_t red = uint32_t(Red(a) + Red(b) + int32_t(r)) >> 1;
    uint32_t green = uint32_t(Green(a) + Green(b) + 1 - int32_t(r)) >> 1;
    uint32_t blue = (uint32_t(Blue(a) + Blue(b)) >> 1) & 0xFE;
    return red << 16 | green << 8 | blue;
}

// Joins columns i - 1 and i of one row, so i must be at least 1, then tries to extend an untouched
// pair at i - 3 into a run of four. The run needs half the tolerance. Its flags no longer include
// pairW, so a run does not grow past four.
void TWimbleFilter::MergeRowPair(uint32_t* row, uint32_t* flags, int32_t i, bool south)
{
    const int32_t T = m_threshold;
    const uint32_t pairW = south ? e21sw : e21nw, pairE = south ? e21se : e21ne;
    const uint32_t runI = south ? e41si : e41ni, run = south ? e41s : e41n;
    const uint32_t single = south ? e11s : e11n;
    // The upper and lower rows share one flag word per column, so just this row's bits are cleared
    // and the other row's block survives.
    const uint32_t clear = ~(single | pairW | pairE | runI | run);
    if (White(row[i]) || T < 3 || !Similar(row[i - 1], row[i], T))
        return;
    uint32_t pair = Average(row[i - 1], row[i], 1);
    if (i > 2 && (flags[i - 3] & pairW) && T >= 6 && Similar(row[i - 3], pair, T / 2)) {
        uint32_t value = Average(row[i - 3], pair, uint32_t(i) >> 2 & 1);
        for (int32_t c = i - 3; c <= i; ++c) {
            row[c] = value;
            flags[c] = (flags[c] & clear) | (c == i - 3 ? runI : run);
        }
        return;
    }
    row[i - 1] = row[i] = pair;
    flags[i - 1] = (flags[i - 1] & clear) | pairW;
    flags[i] = (flags[i] & clear) | pairE;
}

// Filters a row that has no partner. Columns start as single pixels, and pairs are tried at odd
// columns, where the left neighbour already has its flags.
void TWimbleFilter::Filter1RawRow(uint32_t* row, uint32_t* flags, int32_t n, bool south)
{
    assert(row && n > 0);
    for (int32_t i = 0; i < n; ++i) {
        flags[i] = White(row[i]) ? 0 : (e11n | e11s);
        if (i & 1)
            MergeRowPair(row, flags, i, south);
    }
}

// Tries vertical pairs first, then grows them to 2 × 2 and 4 × 2, halving the tolerance at each
// step. Both rows of a merged block hold the same value, so comparing the north row is enough.
// Where the two rows differ too much, each is merged horizontally by itself.
void TWimbleFilter::Filter2RawRows(uint32_t* north, uint32_t* south, uint32_t* flags, int32_t n)
{
    assert(north && south && n > 0);
    const int32_t T = m_threshold;
    for (int32_t i = 0; i < n; ++i) {
        if (White(north[i]) && White(south[i])) {
            flags[i] = 0;
            continue;
        }
        flags[i] = e11n | e11s;
        if (T >= 3 && Similar(north[i], south[i], T)) {
            flags[i] = e12;
            uint32_t pair = Average(north[i], south[i], uint32_t(i) & 1);
            if ((i & 1) && flags[i - 1] == e12 && T >= 6 && Similar(north[i - 1], pair, T / 2)) {
                flags[i - 1] = e22w;
                flags[i] = e22e;
                uint32_t square = Average(north[i - 1], pair, uint32_t(i) >> 1 & 1);
                // A 4 × 2 block can end only at columns 3, 7, 11 and so on, counted from the grid
                // offset, and needs a finished square to its left.
                if (i % 4 == 3 && flags[i - 3] == e22w && T >= 12 && Similar(north[i - 3], square, T / 4)) {
                    uint32_t block = Average(north[i - 3], square, uint32_t(i) >> 2 & 1);
                    for (int32_t c = i - 3; c <= i; ++c) {
                        north[c] = south[c] = block;
                        flags[c] = c == i - 3 ? e42i : e42;
                    }
                } else {
                    north[i - 1] = south[i - 1] = north[i] = south[i] = square;
                }
            } else {
                north[i] = south[i] = pair;
            }
            continue;
        }
        // eTheRest covers the shapes taller than one row. If the left neighbour is in one, a
        // horizontal merge would break that block apart.
        if ((i & 1) && !(flags[i - 1] & eTheRest)) {
            MergeRowPair(north, flags, i, false);
            MergeRowPair(south, flags, i, true);
        }
    }
}

// Joins rows 1 and 2, the inner edges of the two pairs, where both have the same shape starting at
// column i. The tolerance is T for single pixels, T / 2 for pairs and T / 4 for runs of four. The
// caller continues at next, which skips a matched shape even when its colours were too far apart
// to join.
void TWimbleFilter::JoinMiddleRows(int32_t i, int32_t& next)
{
    const int32_t T = m_threshold;
    uint32_t* f0 = m_flags[0].data();
    uint32_t* f1 = m_flags[1].data();
    uint32_t* r1 = m_work[1].data();
    uint32_t* r2 = m_work[2].data();
    if ((f0[i] & e41si) && (f1[i] & e41ni)) {
        if (T >= 12 && Similar(r2[i], r1[i], T / 4)) {
            uint32_t v = Average(r2[i], r1[i], uint32_t(i) >> 2 & 1);
            for (int32_t c = i; c < i + 4; ++c) {
                r1[c] = r2[c] = v;
                f0[c] &= ~(e41si | e41s);
                f1[c] &= ~(e41ni | e41n);
            }
        }
        next = i + 4;
    } else if ((f0[i] & e21sw) && (f1[i] & e21nw)) {
        if (T >= 6 && Similar(r2[i], r1[i], T / 2)) {
            uint32_t v = Average(r2[i], r1[i], uint32_t(i) >> 1 & 1);
            for (int32_t c = i; c < i + 2; ++c) {
                r1[c] = r2[c] = v;
                f0[c] &= ~(e21sw | e21se | e21nw | e21ne);
                f1[c] &= ~(e21sw | e21se | e21nw | e21ne);
            }
        }
        next = i + 2;
    } else if ((f0[i] & e11s) && (f1[i] & e11n)) {
        if (T >= 3 && Similar(r1[i], r2[i], T)) {
            r1[i] = r2[i] = Average(r1[i], r2[i], uint32_t(i) & 1);
            f0[i] &= ~e11s;
            f1[i] &= ~e11n;
        }
        next = i + 1;
    } else {
        next = i + 1;
    }
}

// Joins the upper and lower pair of a full band, testing the widest shapes first. Rows 0 and 2
// stand for their pairs, because a block two rows high has equal values in both. Columns are
// absolute here, while the pair filters count from the grid offset; stepping one column at a time
// where nothing matches finds the block starts again.
void TWimbleFilter::Filter2PairsOfFilteredRows()
{
    const int32_t n = static_cast<int32_t>(m_width);
    if (n <= 3)
        return;
    const int32_t T = m_threshold;
    uint32_t* f0 = m_flags[0].data();
    uint32_t* f1 = m_flags[1].data();
    uint32_t* rows[4] = { m_work[0].data(), m_work[1].data(), m_work[2].data(), m_work[3].data() };
    // Checks the whole pattern, the first flag and then the rest, so a block that was partly
    // overwritten is not taken for a complete one.
    auto exact = [&](uint32_t* f, int32_t i, uint32_t first, uint32_t rest, int32_t width) {
        if (f[i] != first)
            return false;
        for (int32_t c = i + 1; c < i + width; ++c)
            if (f[c] != rest)
                return false;
        return true;
    };
    // Stopping at n - 3 keeps the look-ahead to column i + 3 inside the row.
    for (int32_t i = 0, next = 0; i < n - 3; i = next) {
        if (exact(f0, i, e42i, e42, 4) && exact(f1, i, e42i, e42, 4)) {
            if (T >= 24 && Similar(rows[0][i], rows[2][i], T / 8)) {
                uint32_t v = Average(rows[0][i], rows[2][i], uint32_t(i) >> 2 & 1);
                for (int32_t c = i; c < i + 4; ++c) {
                    for (auto* r : rows)
                        r[c] = v;
                    f0[c] = c == i ? e44ni : e44n;
                    f1[c] = c == i ? e44si : e44s;
                }
                // A second 4 × 4 block may join the one on its left at T / 16. The result gets e84
                // flags, which fail this test, so blocks stop at eight columns. With T = 48 the
                // tolerance here is 3.
                if (i >= 4 && f1[i - 4] == e44si && T >= 48 && Similar(rows[0][i - 4], v, T / 16)) {
                    uint32_t w = Average(rows[0][i - 4], v, uint32_t(i) >> 3 & 1);
                    for (int32_t c = i - 4; c < i + 4; ++c) {
                        for (auto* r : rows)
                            r[c] = w;
                        f0[c] = c == i - 4 ? e84ni : e84n;
                        f1[c] = c == i - 4 ? e84si : e84s;
                    }
                }
            }
            next = i + 4;
        } else if (f0[i] == e22w && f1[i] == e22w && f0[i + 1] == e22e && f1[i + 1] == e22e) {
            if (T >= 12 && Similar(rows[2][i], rows[0][i], T / 4)) {
                uint32_t v = Average(rows[2][i], rows[0][i], uint32_t(i) >> 1 & 1);
                for (int32_t c = i; c < i + 2; ++c)
                    for (auto* r : rows)
                        r[c] = v;
                f0[i] = e24nw;
                f0[i + 1] = e24ne;
                f1[i] = e24sw;
                f1[i + 1] = e24se;
            }
            next = i + 2;
        } else if (f0[i] == e12 && f1[i] == e12) {
            if (T >= 6 && Similar(rows[2][i], rows[0][i], T / 2)) {
                uint32_t v = Average(rows[2][i], rows[0][i], uint32_t(i) & 1);
                for (auto* r : rows)
                    r[i] = v;
                f0[i] = e14n;
                f1[i] = e14s;
            }
            next = i + 1;
        } else {
            JoinMiddleRows(i, next);
        }
    }
}

// Used for a band of three rows, where a pair meets a single row and only the edge between them
// can still be joined.
void TWimbleFilter::Filter3FilteredRows()
{
    const int32_t n = static_cast<int32_t>(m_width);
    if (n <= 3)
        return;
    for (int32_t i = 0, next = 0; i < n - 3; i = next)
        JoinMiddleRows(i, next);
}

// Bytes go out lowest first, the order in which submitRowToFilter packed them. With four-byte
// pixels the last byte is 0, since the words hold 24 bits.
void TWimbleFilter::WriteOut(int row)
{
    uint8_t* out = m_out[row].data();
    const uint32_t* w = m_work[row].data();
    for (uint32_t x = 0; x < m_width; ++x)
        for (uint32_t b = 0; b < m_pixelSize; ++b)
            out[x * m_pixelSize + b] = static_cast<uint8_t>(w[x] >> (8 * b));
}

// Unpacks a row into the next work row and runs the filter stage that the new count allows. Input
// is read as three bytes per pixel, whatever m_pixelSize is.
void TWimbleFilter::submitRowToFilter(const uint8_t* row, uint32_t bytes)
{
    uint32_t* w = m_work[m_buffered].data();
    uint32_t pixels = std::min(m_width, bytes / 3);
    for (uint32_t x = 0; x < pixels; ++x)
        w[x] = uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16;
    // A short row is padded with white, so pixels of an earlier band do not remain at its end.
    for (uint32_t x = pixels; x < m_width; ++x)
        w[x] = 0xFFFFFF;
    ++m_buffered;
    rowsReady = 0;
    rowsDelivered = 0;
    const int32_t o = kOffsets[m_bandIndex];
    const int32_t span = static_cast<int32_t>(m_width) - o;
    if (m_buffered == 2 && span > 0)
        Filter2RawRows(m_work[0].data() + o, m_work[1].data() + o, m_flags[0].data() + o, span);
    if (m_buffered == 4) {
        if (span > 0)
            Filter2RawRows(m_work[2].data() + o, m_work[3].data() + o, m_flags[1].data() + o, span);
        Filter2PairsOfFilteredRows();
        m_bandIndex = (m_bandIndex + 1) % 8;
        // The pair filters write flags from the grid offset onwards. Columns left of the next
        // offset must be cleared here, or the join stages would act on shapes from this band.
        int32_t next = std::min<int32_t>(kOffsets[m_bandIndex], static_cast<int32_t>(m_width));
        for (int32_t c = 0; c < next; ++c)
            m_flags[0][c] = m_flags[1][c] = 0;
        for (int r = 0; r < 4; ++r)
            WriteOut(r);
        m_buffered = 0;
        rowsReady = 4;
    }
}

// Completes one to three waiting rows. Two rows need no more filtering, as they were handled when
// the second arrived; a third row is filtered alone and then joined to the pair above it.
void TWimbleFilter::writeBufferedRows()
{
    const int32_t o = kOffsets[m_bandIndex];
    const int32_t span = static_cast<int32_t>(m_width) - o;
    if (m_buffered == 1 && span > 0)
        Filter1RawRow(m_work[0].data() + o, m_flags[0].data() + o, span, false);
    if (m_buffered == 3) {
        // The north flags are used because JoinMiddleRows looks for them in m_flags[1] when it
        // matches row 2 against row 1.
        if (span > 0)
            Filter1RawRow(m_work[2].data() + o, m_flags[1].data() + o, span, false);
        Filter3FilteredRows();
    }
    for (int r = 0; r < m_buffered; ++r)
        WriteOut(r);
}

// Returns 1 when output can be fetched: after the fourth row of a band, or at once for a row
// without colour. An empty or null record gives 0.
int TWimbleFilter::Process(RowRecord* in)
{
    if (!in || in->empty())
        return 0;
    if (!in->colorData) {
        rowsReady = 1;
        rowsDelivered = 0;
        return 1;
    }
    // Black rows use a ring of four slots that is not rewound after a flush, so the band's first
    // slot is noted. After a flush at three rows the next band uses slots 3, 0, 1, 2.
    if (m_buffered == 0)
        m_firstSlot = m_blackSlot;
    submitRowToFilter(in->colorData, in->colorSize);
    uint32_t count = in->blackData ? std::min<uint32_t>(in->blackSize, static_cast<uint32_t>(m_black[m_blackSlot].size())) : 0;
    if (count)
        memcpy(m_black[m_blackSlot].data(), in->blackData, count);
    m_blackCount[m_blackSlot] = count;
    m_blackSlot = (m_blackSlot + 1) % 4;
    return m_buffered == 0 ? 1 : 0;
}

// The pending rows must be written before the counters are reset, because that step reads both
// m_buffered and m_bandIndex. The grid then restarts at offset 0.
Result TWimbleFilter::FlushPending()
{
    writeBufferedRows();
    rowsDelivered = 0;
    m_bandIndex = 0;
    rowsReady = m_buffered;
    m_buffered = 0;
    return kOK;
}

// Asking for colour uses up a row, even when it returns null because there is no colour; asking
// for black does not. Black therefore has to come first, or it would be taken from the following
// row.
const uint8_t* TWimbleFilter::NextOutputRow(int32_t p)
{
    if (rowsReady <= 0)
        return nullptr;
    if (p == planeColor) {
        --rowsReady;
        if (!input.colorData)
            return nullptr;
        return m_out[rowsDelivered++].data();
    }
    if (!input.colorData)
        return input.blackData;
    int slot = (m_firstSlot + rowsDelivered) % 4;
    return m_blackCount[slot] ? m_black[slot].data() : nullptr;
}

uint32_t TWimbleFilter::OutputRowWidth(int32_t p)
{
    if (p == planeColor)
        return input.colorData ? m_width * 3 : 0;
    if (!input.colorData)
        return input.blackSize;
    // Looks one row back, because fetching the colour row has already advanced rowsDelivered.
    // After two colour rows this is the second slot of the band; before the first it stays on the
    // first slot.
    int slot = (m_firstSlot + std::max(rowsDelivered - 1, 0)) % 4;
    return m_blackCount[slot];
}

} // namespace trux
