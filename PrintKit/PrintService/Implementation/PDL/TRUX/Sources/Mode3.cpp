/*
 * Codes a row as the differences from the previous one, held in m_seed. Process encodes first and
 * then copies the row into the seed. A missing row leads to FlushPending, which zeroes the seed
 * and tells the printer to do the same.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode3.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace trux {

Mode3::Mode3(SystemServices* services, Printer* printer, uint32_t inputSize)
    : Compressor(services, inputSize, true)
    , m_printer(printer)
{
    AllocateRows(inputSize + inputSize / 2 + 8, inputSize, 0);
}

size_t EncodeMode3(const uint8_t* row, const uint8_t* seed, size_t n, uint8_t* out, size_t capacity)
{
    size_t o = 0;
    size_t pos = 0;
    while (pos < n) {
        size_t offset = 0;
        while (pos + offset < n && row[pos + offset] == seed[pos + offset])
            ++offset;
        // Unchanged bytes at the end are not coded, so a row equal to its seed takes zero bytes.
        if (pos + offset >= n)
            break;
        pos += offset;
        size_t count = 1;
        while (count < 8 && pos + count < n && row[pos + count] != seed[pos + count])
            ++count;
        assert(o + 1 + count <= capacity);
        // Three changed bytes after 40 equal ones give 0x5F, then 9 as the extra offset. An offset
        // of exactly 31 still needs an extra value of 0.
        out[o++] = static_cast<uint8_t>((count - 1) << 5 | std::min<size_t>(offset, 31));
        if (offset >= 31)
            o = WriteVLI(out, o, capacity, static_cast<uint32_t>(offset - 31));
        assert(o + count <= capacity);
        memcpy(out + o, row + pos, count);
        o += count;
        pos += count;
    }
    return o;
}

int Mode3::Process(RowRecord* in)
{
    const uint8_t* row = in ? (plane == planeBlack ? in->blackData : in->colorData) : nullptr;
    if (!row) {
        FlushPending();
        return 0;
    }
    uint32_t n = std::min(plane == planeBlack ? in->blackSize : in->colorSize, m_inputSize);
    m_seeded = true;
    m_compressedSize = static_cast<uint32_t>(EncodeMode3(row, m_seed, n, m_output, m_outputSize));
    memcpy(m_seed, row, n);
    rowsReady = 1;
    return 1;
}

Result Mode3::FlushPending()
{
    // Without a row since the last flush the reset is skipped, so successive blank rows send it
    // once.
    if (!m_seeded)
        return kOK;
    m_compressedSize = 0;
    rowsReady = 0;
    m_seeded = false;
    memset(m_seed, 0, m_seedSize);
    return m_printer ? m_printer->Send(reinterpret_cast<const uint8_t*>("\033*b0Y"), 5) : kOK;
}

} // namespace trux
