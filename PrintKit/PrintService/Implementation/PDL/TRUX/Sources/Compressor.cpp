/*
 * Keeps the buffers and the row hand-off that raster compressors share. AllocateRows obtains the
 * rows from the system services, and the destructor gives them back. NextOutputRow and
 * OutputRowWidth answer with the compressed row for this object's own plane and pass the other
 * plane's input through untouched.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Compressor.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

#include <cassert>
#include <cstring>

namespace trux {

Compressor::Compressor(SystemServices* services, uint32_t inputSize, bool wantsSeed)
    : m_services(services)
    , m_wantsSeed(wantsSeed)
    , m_inputSize(inputSize)
{
    assert(services);
}

Compressor::~Compressor()
{
    m_services->ReleaseMemory(m_output);
    m_services->ReleaseMemory(m_seed);
    m_services->ReleaseMemory(m_blackBits);
}

bool Compressor::AllocateRows(size_t outputSize, size_t seedSize, uint8_t seedFill)
{
    // At least one byte is requested, so a null pointer means failure even when the size is 0.
    m_output = static_cast<uint8_t*>(m_services->AllocateMemory(outputSize ? outputSize : 1));
    m_outputSize = outputSize;
    if (m_wantsSeed) {
        m_seed = static_cast<uint8_t*>(m_services->AllocateMemory(seedSize ? seedSize : 1));
        m_seedSize = seedSize;
        if (m_seed)
            memset(m_seed, seedFill, seedSize);
    }
    // A row that was obtained before the failure stays in its member for the destructor to
    // release.
    if (!m_output || (m_wantsSeed && !m_seed)) {
        result = kOutOfMemory;
        return false;
    }
    return true;
}

const uint8_t* Compressor::NextOutputRow(int32_t p)
{
    if (rowsReady <= 0)
        return nullptr;
    // Fetching the colour plane uses up the row, so black must be fetched first.
    if (p == planeColor)
        rowsReady = 0;
    if (p == plane) {
        if (p == planeColor)
            return input.colorData ? m_output : nullptr;
        return (input.blackData || m_compressedSize) ? m_output : nullptr;
    }
    return p == planeColor ? input.colorData : input.blackData;
}

uint32_t Compressor::OutputRowWidth(int32_t p)
{
    if (p == plane)
        return m_compressedSize;
    return p == planeColor ? input.colorSize : input.blackSize;
}

// 600 is written as 255, 255, 90, and 255 as 255, 0, so a byte below 255 ends each count.
size_t WriteVLI(uint8_t* out, size_t at, size_t capacity, uint32_t value)
{
    while (value >= 255) {
        assert(at < capacity);
        if (at < capacity)
            out[at] = 255;
        ++at;
        value -= 255;
    }
    assert(at < capacity);
    if (at < capacity)
        out[at] = static_cast<uint8_t>(value);
    return at + 1;
}

} // namespace trux
