/*
 * Compresses 24-bit rows against the previous row, comparing pixels without the lowest blue bit
 * and writing new pixels as short differences where they fit. The encoder finds seed copies, runs
 * and literals, while Mode10 keeps the seed row between calls. That seed must stay in step with
 * the printer's, so blank rows and flushes reset both together. The cached colour, by contrast,
 * starts afresh with each row.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode10.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace trux {

namespace {

// Puts the first byte in the top bits, the reverse of the byte order in Mesquite's Pix.
inline uint32_t RawPixel(const uint8_t* row, size_t i)
{
    const uint8_t* p = row + 3 * i;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// Pixels compare with the lowest bit of blue cleared.
inline uint32_t Pixel3(uint32_t raw)
{
    return raw & 0xFFFFFE;
}

// The values go straight into bits 5-6 of the command byte.
enum Source : uint8_t { sourceNew = 0, sourceWest = 1, sourceNortheast = 2, sourceCached = 3 };

class Encoder {
public:
    Encoder(const uint8_t* row, const uint8_t* seed, size_t pixels, uint8_t* out, size_t capacity)
        : m_row(row)
        , m_seed(seed)
        , m_last(pixels - 1)
        , m_out(out)
        , m_capacity(capacity)
    {
    }

    size_t Run()
    {
        m_realLast = RawPixel(m_row, m_last);
        uint32_t sentinel = m_realLast;
        // The step is in green because a change in the lowest blue bit would vanish in Pixel3 and
        // the loop could go on comparing equal values.
        while ((m_last > 0 && Pixel3(sentinel) == Cur(m_last - 1)) || Pixel3(sentinel) == Seed(m_last))
            sentinel = (sentinel + 0x100) & 0xFFFFFF; // green up, carrying into red
        m_sentinel = sentinel;
        // White as Pixel3 leaves it; with the lowest bit set it could never equal a compared
        // pixel.
        uint32_t cached = 0xFFFFFE;
        size_t p = 0;
        while (p <= m_last) {
            size_t s = 0;
            while (p + s <= m_last && Cur(p + s) == Seed(p + s))
                ++s;
            p += s;
            if (p > m_last)
                break; // only reachable once the real last pixel is back
            bool run = false;
            Source source = sourceNew;
            size_t start = p;
            size_t count = 0;
            if (p == m_last) {
                m_restored = true;
                // Pixels at the end that match the seed are left uncoded, so a row equal to its
                // seed yields no bytes at all.
                if (Pixel3(m_realLast) == Seed(m_last))
                    break;
                count = 1;
                p = m_last + 1;
            } else {
                uint32_t colour = Cur(p);
                size_t c = 1;
                while (p + c <= m_last && Cur(p + c) == colour)
                    ++c;
                if (c >= 2) {
                    run = true;
                    source = Choose(colour, start, cached);
                    p += c;
                    // The scan stopped at the sentinel, so the real last pixel is tested here. If
                    // its colour differs, the next pass codes it alone.
                    if (p == m_last && Pixel3(m_realLast) == colour) {
                        m_restored = true;
                        ++c;
                        p = m_last + 1;
                    }
                    count = c;
                } else {
                    source = Choose(colour, start, cached);
                    ++p;
                    while (true) {
                        if (p == m_last) {
                            m_restored = true;
                            p = m_last + 1;
                            break;
                        }
                        // Reading p + 1 stays in range because p is below m_last here.
                        if (Cur(p) == Cur(p + 1) || Cur(p) == Seed(p))
                            break;
                        ++p;
                    }
                    count = p - start;
                }
            }
            // Both count fields stop at 7, which tells the reader that more follows: a run of 20
            // stores 7 and then 11, a run of 8 stores 6 and nothing more.
            Put(static_cast<uint8_t>((run ? 0x80 : 0) | source << 5 | std::min<size_t>(s, 3) << 3
                | (run ? std::min<size_t>(count - 2, 7) : std::min<size_t>(count - 1, 7))));
            if (s >= 3)
                m_o = WriteVLI(m_out, m_o, m_capacity, static_cast<uint32_t>(s - 3));
            if (run) {
                if (source == sourceNew)
                    EncodePixel(start);
                if (count - 2 >= 7)
                    m_o = WriteVLI(m_out, m_o, m_capacity, static_cast<uint32_t>(count - 9));
            } else {
                for (size_t u = 1; u <= count; ++u) {
                    // The first pixel is left out when its source already names it; the others are
                    // always written.
                    if (u > 1 || source == sourceNew)
                        EncodePixel(start + u - 1);
                    // The extra count comes after pixel 8 and then after each further 255. A
                    // literal of 263 pixels is followed by 255 after pixel 8 and by 0 at its end.
                    if (u >= 8 && (u - 8) % 255 == 0)
                        Put(static_cast<uint8_t>(std::min<size_t>(255, count - u)));
                }
            }
        }
        return m_o;
    }

private:
    // The current row's pixel, with the sentinel in the last place until the
    // scan reaches it.
    uint32_t Cur(size_t i) const { return Pixel3(i == m_last && !m_restored ? m_sentinel : RawPixel(m_row, i)); }
    uint32_t Seed(size_t i) const { return Pixel3(RawPixel(m_seed, i)); }

    // Changes the cached colour only when no source matches, so it holds the last colour coded as
    // new at the head of a run or literal. Later pixels of a literal do not touch it.
    Source Choose(uint32_t colour, size_t start, uint32_t& cached) const
    {
        if (colour == cached)
            return sourceCached;
        if (start + 1 <= m_last && colour == Seed(start + 1))
            return sourceNortheast;
        if (start > 0 && colour == Cur(start - 1))
            return sourceWest;
        cached = colour;
        return sourceNew;
    }

    void Put(uint8_t b)
    {
        assert(m_o < m_capacity);
        if (m_o < m_capacity)
            m_out[m_o] = b;
        ++m_o;
    }

    // Writes two bytes when the pixel is close to the one above it and three otherwise. The top
    // bit of the first byte tells them apart: it is 1 in the short form and 0 in the long one,
    // which fills only 23 bits.
    void EncodePixel(size_t i)
    {
        uint32_t v = Pixel3(i == m_last ? m_realLast : RawPixel(m_row, i));
        uint32_t s = Seed(i);
        int r = int(v >> 16), g = int(v >> 8 & 255), b = int(v & 255);
        int dr = r - int(s >> 16), dg = g - int(s >> 8 & 255), db = b - int(s & 255);
        // Both blues have their lowest bit clear, so the difference is even and half of it fits
        // five signed bits. Differences of 1, -1 and 2 give 0x87E1.
        if (dr >= -16 && dr <= 15 && dg >= -16 && dg <= 15 && db >= -32 && db <= 30) {
            uint32_t word = 0x8000 | (dr & 31) << 10 | (dg & 31) << 5 | ((db >> 1) & 31);
            Put(static_cast<uint8_t>(word >> 8));
            Put(static_cast<uint8_t>(word));
        } else {
            // The lowest blue bit is dropped to make room: 255, 0, 0 becomes 7F 80 00.
            uint32_t word = uint32_t(r) << 15 | uint32_t(g) << 7 | uint32_t(b) >> 1;
            Put(static_cast<uint8_t>(word >> 16));
            Put(static_cast<uint8_t>(word >> 8));
            Put(static_cast<uint8_t>(word));
        }
    }

    const uint8_t* m_row;
    const uint8_t* m_seed;
    size_t m_last;
    uint8_t* m_out;
    size_t m_capacity;
    size_t m_o = 0;
    uint32_t m_realLast = 0;
    uint32_t m_sentinel = 0;
    // Turns true when the scan reaches the last pixel; from then on Cur answers its real colour.
    bool m_restored = false;
};

} // namespace

// Fewer than three bytes hold no whole pixel and give 0, which also keeps the encoder's last index
// from wrapping.
size_t EncodeMode10(const uint8_t* row, const uint8_t* seed, size_t n, uint8_t* out, size_t capacity)
{
    if (n < 3)
        return 0;
    return Encoder(row, seed, n / 3, out, capacity).Run();
}

Mode10::Mode10(SystemServices* services, Printer* printer, uint32_t inputSize)
    : Compressor(services, inputSize, true)
    , m_printer(printer)
{
    AllocateRows(inputSize + inputSize / 2 + 16, inputSize, 0xFF);
}

// Fills the local seed with 0xFF and sends \033*b0Y so that the printer resets its own. Without a
// printer only the local side changes.
Result Mode10::ResetSeed()
{
    memset(m_seed, 0xFF, m_seedSize);
    m_seeded = false;
    return m_printer ? m_printer->Send(reinterpret_cast<const uint8_t*>("\033*b0Y"), 5) : kOK;
}

int Mode10::Process(RowRecord* in)
{
    if (!in || in->empty()) {
        FlushPending();
        return 0;
    }
    uint32_t n = std::min(in->colorSize, m_inputSize);
    // Cuts the row to whole pixels, so 100 bytes become 99.
    n -= n % 3;
    if (!in->colorData || plane == planeBlack || n == 0) {
        m_compressedSize = 0;
        rowsReady = 1;
        // A row with nothing to code breaks the chain of differences, so the seed is reset;
        // m_seeded keeps a stretch of such rows from sending the command again.
        if (m_seeded)
            ResetSeed();
        return 1;
    }
    m_compressedSize = static_cast<uint32_t>(EncodeMode10(in->colorData, m_seed, n, m_output, m_outputSize));
    // Follows the encoding, which still compares with the old seed.
    memcpy(m_seed, in->colorData, n);
    m_seeded = true;
    rowsReady = 1;
    return 1;
}

// Drops a row that has not been fetched and resets the seed. If no row was coded since the last
// reset it does nothing, so repeated calls send one command.
Result Mode10::FlushPending()
{
    if (!m_seeded)
        return kOK;
    m_compressedSize = 0;
    rowsReady = 0;
    return ResetSeed();
}

// Fetch black before colour: the colour plane clears rowsReady, and later calls then answer null.
const uint8_t* Mode10::NextOutputRow(int32_t p)
{
    if (rowsReady <= 0)
        return nullptr;
    if (p == planeBlack)
        return input.blackData;
    rowsReady = 0;
    return input.colorData ? m_output : nullptr;
}

} // namespace trux
