/*
 * Packs a row of bytes into run-length commands. Process picks the black or colour buffer by
 * plane, clips it to m_inputSize, encodes it into m_output and reports one ready row. A missing
 * row yields no output and a zero count. No row depends on the one before it, so there is nothing
 * to flush.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode2.h"

#include <cassert>
#include <cstring>

namespace trux {

Mode2::Mode2(SystemServices* services, uint32_t inputSize)
    : Compressor(services, inputSize, false)
{
    // Room for the worst row of the whole capacity: a lone byte before every
    // pair of equal bytes costs four bytes for three.
    AllocateRows(inputSize + inputSize / 3 + 2, 0, 0);
}

size_t EncodeMode2(const uint8_t* row, size_t n, uint8_t* out, size_t capacity)
{
    size_t o = 0;
    size_t i = 0;
    auto put = [&](uint8_t b) {
        assert(o < capacity);
        if (o < capacity)
            out[o] = b;
        ++o;
    };
    while (i < n) {
        if (i == n - 1) {
            put(0);
            put(row[i]);
            ++i;
        } else if (row[i] == row[i + 1]) {
            size_t count = 2;
            while (i + count < n && count < 128 && row[i + count] == row[i])
                ++count;
            // A run is announced by one minus its length as a byte: three equal bytes give 0xFE
            // and then the byte once.
            put(static_cast<uint8_t>(-static_cast<int>(count - 1)));
            put(row[i]);
            i += count;
        } else {
            size_t count = 1;
            while (i + count < n && count < 128 && row[i + count] != row[i + count - 1])
                ++count;
            // The scan stopped on the second byte of a pair, so the first is handed back. The
            // count was at least two here, so the literal keeps one byte or more.
            if (i + count < n && count < 128 && row[i + count] == row[i + count - 1])
                --count; // the pair starts the next run
            put(static_cast<uint8_t>(count - 1));
            for (size_t k = 0; k < count; ++k)
                put(row[i + k]);
            i += count;
        }
    }
    return o;
}

int Mode2::Process(RowRecord* in)
{
    const uint8_t* row = nullptr;
    uint32_t n = 0;
    if (in) {
        row = plane == planeBlack ? in->blackData : in->colorData;
        n = plane == planeBlack ? in->blackSize : in->colorSize;
    }
    if (!row) {
        m_compressedSize = 0;
        rowsReady = 0;
        return 0;
    }
    if (n > m_inputSize)
        n = m_inputSize;
    m_compressedSize = static_cast<uint32_t>(EncodeMode2(row, n, m_output, m_outputSize));
    rowsReady = 1;
    return 1;
}

} // namespace trux
