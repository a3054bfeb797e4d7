/*
 * Compresses 24-bit rows into commands that each skip pixels equal to the previous row and then
 * give a run or a string of literal pixels. MesquiteCompression trims the row to whole pixels, has
 * the encoder code it against the seed, and then makes that row the next seed. The cached colour
 * also lives on from row to row, so rows have to be encoded in the order they are printed. Callers
 * fetch the black plane before the colour plane, because the colour fetch uses up the row.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/MesquiteCompression.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace trux {

namespace {

// Packs the first byte lowest, so bytes 1, 2, 3 become 0x030201; PutPixel unpacks in the same
// order.
inline uint32_t Pix(const uint8_t* row, size_t i)
{
    const uint8_t* p = row + 3 * i;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

// Needs at least one pixel, since m_last is the pixel count less one; MesquiteEncodeRow sees to
// that.
class MesquiteEncoder {
public:
    MesquiteEncoder(const uint8_t* seed, uint32_t& cached, const uint8_t* row, uint8_t* out, size_t pixels, size_t capacity)
        : m_seed(seed)
        , m_cached(cached)
        , m_row(row)
        , m_out(out)
        , m_last(pixels - 1)
        , m_capacity(capacity)
    {
    }

    // A false last pixel, the sentinel, stops the seed and run scans at m_last, so the end of the
    // row is always handled explicitly and the real pixel is put back there.
    size_t Run()
    {
        m_real = Pix(m_row, m_last);
        uint32_t sentinel = m_real;
        // Steps the third byte until the value differs from both the west neighbour and the seed.
        // With real 0x000000, west 0x000000 and seed 0x010000 it settles on 0x020000.
        while ((m_last > 0 && sentinel == Cur(m_last - 1)) || sentinel == Seed(m_last))
            sentinel = (sentinel & 0xFFFF) | (((sentinel >> 16) + 1) & 0xFF) << 16;
        m_sentinel = sentinel;
        size_t p = 0;
        while (p <= m_last) {
            size_t s = 0;
            while (p + s <= m_last && Cur(p + s) == Seed(p + s))
                ++s;
            p += s;
            if (p > m_last)
                break;
            if (p == m_last) {
                m_restored = true;
                m_cached = m_real;
                // The last pixel is written out even when it equals the seed. An unchanged row of
                // 10 pixels gives s = 9: command byte 0x18, the value 6 through WriteVLI, then
                // three pixel bytes.
                if (m_real == Seed(m_last)) {
                    Put(static_cast<uint8_t>(std::min<size_t>(s, 3) << 3));
                    if (s >= 3)
                        m_o = WriteVLI(m_out, m_o, m_capacity, static_cast<uint32_t>(s - 3));
                    PutPixel(m_real);
                    return m_o;
                }
                Command(false, 0, s, 1);
                PutPixel(m_real);
                p = m_last + 1;
                continue;
            }
            uint32_t colour = Cur(p);
            size_t start = p;
            if (Cur(p + 1) == colour) {
                size_t c = 2;
                while (p + c <= m_last && Cur(p + c) == colour)
                    ++c;
                // Choose must run before the cached colour changes, or each colour would match
                // itself as cached.
                int source = Choose(colour, start);
                m_cached = colour;
                p += c;
                // The sentinel stopped the count one short; if the real last pixel has the same
                // colour it joins the run and the row is done.
                if (p == m_last && m_real == colour) {
                    m_restored = true;
                    ++c;
                    p = m_last + 1;
                }
                Command(true, source, s, c);
                if (source == 0)
                    PutPixel(colour);
                // The command holds c - 2 up to 7 and the rest follows the pixel: a run of 12
                // stores 7 and then 3, a run of 9 stores 7 and then 0.
                if (c - 2 >= 7)
                    m_o = WriteVLI(m_out, m_o, m_capacity, static_cast<uint32_t>(c - 9));
                continue;
            }
            int source = Choose(colour, start);
            m_cached = colour;
            size_t k = p + 1;
            // A literal grows until the next pixel starts a run or equals the seed, or until it
            // takes in the last pixel.
            while (true) {
                if (k == m_last) {
                    m_restored = true;
                    ++k;
                    break;
                }
                if (Cur(k) == Cur(k + 1) || Cur(k) == Seed(k))
                    break;
                ++k;
            }
            size_t c = k - start;
            p = k;
            Command(false, source, s, c);
            for (size_t u = 1; u <= c; ++u) {
                size_t i = start + u - 1;
                if (u > 1 || source == 0)
                    PutPixel(i == m_last ? m_real : Pix(m_row, i));
                // Longer literals carry further counts among the pixels. For 300 pixels the
                // command holds 7, a 255 follows pixel 8 and a 37 follows pixel 263; exactly 8
                // pixels are followed by a 0.
                if (u >= 8 && (u - 8) % 255 == 0)
                    Put(static_cast<uint8_t>(std::min<size_t>(255, c - u)));
            }
            // After a literal the cached colour is its last pixel, not the one that Choose was
            // asked about.
            size_t lastIndex = start + c - 1;
            m_cached = lastIndex == m_last ? m_real : Pix(m_row, lastIndex);
        }
        return m_o;
    }

private:
    uint32_t Cur(size_t i) const { return i == m_last && !m_restored ? m_sentinel : Pix(m_row, i); }
    uint32_t Seed(size_t i) const { return Pix(m_seed, i); }

    // The cached colour is tried first, then north-east, then west; 0 means the pixel has to be
    // written out.
    int Choose(uint32_t colour, size_t start) const
    {
        if (colour == m_cached)
            return 3;
        if (start + 1 <= m_last && colour == Seed(start + 1))
            return 2;
        if (start > 0 && colour == Cur(start - 1))
            return 1;
        return 0;
    }

    // Bit 7 marks a run, bits 5-6 the source, bits 3-4 the seed count and bits 0-2 the pixel
    // count. A run of 5 from the cached colour with no seed pixels is 0xE3.
    void Command(bool run, int source, size_t s, size_t c)
    {
        Put(static_cast<uint8_t>((run ? 0x80 : 0) | source << 5 | std::min<size_t>(s, 3) << 3
            | (run ? std::min<size_t>(c - 2, 7) : std::min<size_t>(c - 1, 7))));
        if (s >= 3)
            m_o = WriteVLI(m_out, m_o, m_capacity, static_cast<uint32_t>(s - 3));
    }

    void Put(uint8_t b)
    {
        assert(m_o < m_capacity);
        if (m_o < m_capacity)
            m_out[m_o] = b;
        ++m_o;
    }

    void PutPixel(uint32_t v)
    {
        Put(static_cast<uint8_t>(v));
        Put(static_cast<uint8_t>(v >> 8));
        Put(static_cast<uint8_t>(v >> 16));
    }

    const uint8_t* m_seed;
    uint32_t& m_cached;
    const uint8_t* m_row;
    uint8_t* m_out;
    size_t m_last;
    size_t m_capacity;
    size_t m_o = 0;
    uint32_t m_real = 0;
    uint32_t m_sentinel = 0;
    // While false, Cur answers the sentinel for the last pixel.
    bool m_restored = false;
};

} // namespace

size_t MesquiteEncodeRow(const uint8_t* seed, uint32_t& cached, const uint8_t* row, uint8_t* out, size_t n, size_t bytesPerPixel, size_t capacity)
{
    assert(bytesPerPixel == 3);
    (void)bytesPerPixel;
    if (n < 3)
        return 0;
    return MesquiteEncoder(seed, cached, row, out, n / 3, capacity).Run();
}

MesquiteCompression::MesquiteCompression(SystemServices* services, uint32_t inputSize)
    : Compressor(services, inputSize, true)
{
    AllocateRows(inputSize + inputSize / 2 + 16, inputSize, 0xFF);
}

// A null record gives 0 rows. A record without colour data gives one row of size 0 and leaves the
// seed as it was.
int MesquiteCompression::Process(RowRecord* in)
{
    if (!in || !in->colorData) {
        m_compressedSize = 0;
        rowsReady = in ? 1 : 0;
        return in ? 1 : 0;
    }
    uint32_t n = std::min(in->colorSize, m_inputSize);
    n -= n % 3;
    // A new width makes the old seed unusable, so the row is compared with 0xFF bytes instead; the
    // first row passes here too.
    if (n != m_lastWidth) {
        m_lastWidth = n;
        memset(m_seed, 0xFF, n);
    }
    m_compressedSize = static_cast<uint32_t>(MesquiteEncodeRow(m_seed, m_cachedColor, in->colorData, m_output, n, 3, m_outputSize));
    // Only after encoding, which still needs the previous row.
    memcpy(m_seed, in->colorData, n);
    rowsReady = 1;
    return 1;
}

// The black plane leaves rowsReady alone, but the colour plane clears it, so asking for black
// afterwards gives null.
const uint8_t* MesquiteCompression::NextOutputRow(int32_t p)
{
    if (rowsReady <= 0)
        return nullptr;
    if (p == planeBlack)
        return input.blackData;
    rowsReady = 0;
    return input.colorData ? m_output : nullptr;
}

uint32_t MesquiteCompression::OutputRowWidth(int32_t p)
{
    return p == planeColor ? m_compressedSize : input.blackSize;
}

} // namespace trux
