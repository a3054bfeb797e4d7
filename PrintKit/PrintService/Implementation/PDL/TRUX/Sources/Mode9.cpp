/*
 * Codes rows with literals, repeat runs and skips over bytes equal to a seed row. Process first
 * obtains a byte row: colour data is taken as it is, black pixels are packed into m_blackBits. It
 * then picks the part of m_seed that belongs to this row position, encodes against it and stores
 * the row there for the next group. An empty record goes to FlushPending and gives no row.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Mode9.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Halftoner.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace trux {

Mode9::Mode9(SystemServices* services, uint32_t inputSize, int32_t seedComparisonOff, uint32_t seedSlots)
    : Compressor(services, inputSize, true)
    , m_seedComparisonOff(seedComparisonOff != 0)
    , m_seedSlots(seedSlots ? seedSlots : 1)
{
    if (!AllocateRows(2 * size_t(inputSize) + 8, inputSize, 0))
        return;
    m_blackBits = static_cast<uint8_t*>(m_services->AllocateMemory(inputSize ? inputSize : 1));
    if (!m_blackBits)
        result = kOutOfMemory;
}

size_t EncodeMode9(const uint8_t* row, const uint8_t* seed, size_t n, uint8_t* out, size_t capacity)
{
    size_t o = 0;
    size_t pos = 0;
    auto put = [&](uint8_t b) {
        assert(o < capacity);
        if (o < capacity)
            out[o] = b;
        ++o;
    };
    while (pos < n) {
        size_t offset = 0;
        if (seed)
            while (pos + offset < n && row[pos + offset] == seed[pos + offset])
                ++offset;
        if (pos + offset >= n)
            break;
        pos += offset;
        if (pos + 1 < n && row[pos] == row[pos + 1]) {
            size_t count = 2;
            while (pos + count < n && row[pos + count] == row[pos])
                ++count;
            // Run command: high bit set, two bits of offset, five bits of length less two. A run
            // of 40 after 5 skipped bytes gives 0xFF, then 2 for the offset, 7 for the length and
            // the byte itself; the offset extension must come first.
            put(static_cast<uint8_t>(0x80 | std::min<size_t>(offset, 3) << 5 | std::min<size_t>(count - 2, 31)));
            if (offset >= 3)
                o = WriteVLI(out, o, capacity, static_cast<uint32_t>(offset - 3));
            if (count - 2 >= 31)
                o = WriteVLI(out, o, capacity, static_cast<uint32_t>(count - 33));
            put(row[pos]);
            pos += count;
            continue;
        }
        size_t count = 1;
        bool stoppedOnPair = false;
        while (pos + count < n) {
            uint8_t next = row[pos + count];
            if (next == row[pos + count - 1]) {
                stoppedOnPair = true;
                break;
            }
            // A byte that matches the seed ends the literal, so the next command can skip it.
            if (seed && next == seed[pos + count])
                break;
            ++count;
        }
        if (stoppedOnPair && count > 1)
            --count;
        // Literal command: four bits of offset, three bits of length less one. Three bytes after
        // 20 skipped ones give 0x7A, then 5 as the extra offset, then the bytes.
        put(static_cast<uint8_t>(std::min<size_t>(offset, 15) << 3 | std::min<size_t>(count - 1, 7)));
        if (offset >= 15)
            o = WriteVLI(out, o, capacity, static_cast<uint32_t>(offset - 15));
        if (count - 1 >= 7)
            o = WriteVLI(out, o, capacity, static_cast<uint32_t>(count - 8));
        for (size_t k = 0; k < count; ++k)
            put(row[pos + k]);
        pos += count;
    }
    return o;
}

int Mode9::Process(RowRecord* in)
{
    if (!in || in->empty()) {
        FlushPending();
        return 0;
    }
    m_seeded = true;
    const uint8_t* row = nullptr;
    size_t n = 0;
    if (plane == planeColor) {
        row = in->colorData;
        n = in->colorSize;
    } else if (in->blackData) {
        // Black comes as one byte per pixel and leaves as one bit, leftmost pixel in the high bit;
        // 20 pixels need 3 bytes.
        n = (in->blackSize + 7) / 8;
        n = std::min<size_t>(n, m_inputSize);
        memset(m_blackBits, 0, n);
        for (uint32_t x = 0; x < in->blackSize && x / 8 < n; ++x)
            if (in->blackData[x])
                m_blackBits[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        row = m_blackBits;
        m_blackSeen = true;
    } else if (m_blackSeen) {
        // Once black has been printed, a record without black data is coded as a full row of
        // zeros, so the differences clear what the seed still holds.
        n = m_inputSize;
        memset(m_blackBits, 0, n);
        row = m_blackBits;
    }
    if (!row) {
        m_compressedSize = 0;
        rowsReady = 1;
        return 1;
    }
    // After a halftoner every row position of its row group (at most 36)
    // keeps a seed row of its own.
    uint32_t slot = 0;
    uint32_t slots = m_seedSlots;
    if (plane == planeColor && previous) {
        // rowsDelivered is taken as already counting the current row, hence the minus one. With 36
        // slots and an m_inputSize of 3600, the third row uses the 100 bytes at offset 200.
        slot = previous->rowsDelivered > 0 ? static_cast<uint32_t>(previous->rowsDelivered - 1) : 0;
        if (dynamic_cast<Halftoner*>(previous))
            slots = 36;
    }
    uint32_t slotSize = m_inputSize / slots;
    if (slot >= slots || n > slotSize) {
        // A row wider than one slot uses the whole seed buffer.
        slot = 0;
        slotSize = m_inputSize;
    }
    n = std::min<size_t>(n, slotSize);
    uint8_t* seed = m_seed + size_t(slot) * slotSize;
    m_compressedSize = static_cast<uint32_t>(EncodeMode9(row, m_seedComparisonOff ? nullptr : seed, n, m_output, m_outputSize));
    memcpy(seed, row, n);
    rowsReady = 1;
    return 1;
}

Result Mode9::FlushPending()
{
    if (m_seeded) {
        m_compressedSize = 0;
        rowsReady = 0;
        m_seeded = false;
    }
    return kOK;
}

} // namespace trux
