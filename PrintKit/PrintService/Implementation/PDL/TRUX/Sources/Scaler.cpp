/*
 * Enlarges or shrinks raster rows by repeating or dropping pixels and whole rows, with no
 * blending. Process builds one widened row per plane and sets rowsReady; NextOutputRow then hands
 * out the same buffers that many times. Fractions are carried in thousandths by an accumulator,
 * across the pixels of a row and, in m_vertical, from one row to the next. Constructors report
 * failure through result, so check it before the first Process call.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Scaler.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

namespace trux {

Scaler::Scaler(SystemServices* services, uint32_t inputWidth, uint32_t numerator, uint32_t denominator)
    : m_services(services)
    , m_inputWidth(inputWidth)
{
    assert(denominator > 0);
    m_scale = static_cast<float>(numerator) / static_cast<float>(denominator);
    // Thousandths of the part after the point: 5/2 gives a scale of 2.5 and a fraction of 500, and
    // an input width of 100 gives an output width of 250.
    m_fraction = static_cast<int32_t>((m_scale - std::floor(m_scale)) * 1000.0f);
    m_scaling = numerator != denominator;
    m_outputWidth = static_cast<uint32_t>(static_cast<float>(numerator) * (static_cast<float>(inputWidth) / static_cast<float>(denominator)));
    // Scaler_Open sees this result and returns before allocating its row buffers.
    if (m_scale > 32.0f) {
        result = kScaleTooLarge;
        return;
    }
}

Scaler::~Scaler()
{
    m_services->ReleaseMemory(m_colorOut);
    m_services->ReleaseMemory(m_blackOut);
}

Result Scaler::FlushPending()
{
    // Passing null makes Scaler_Open restart its vertical accumulator; no rows are held back to be
    // sent.
    Process(nullptr);
    return kOK;
}

uint32_t Scaler::OutputRowWidth(int32_t p)
{
    // Depends on the input record stored in the stage, not on the row last given to Process, so
    // that record must be current.
    if (p == planeBlack)
        return input.blackData ? m_outputWidth : 0;
    return input.colorData ? 3 * m_outputWidth : 0;
}

uint32_t Scaler::MaxOutputRowWidth(int32_t p)
{
    return p == planeBlack ? m_outputWidth : 3 * m_outputWidth;
}

Scaler_Open::Scaler_Open(SystemServices* services, uint32_t inputWidth, uint32_t numerator, uint32_t denominator, int32_t rgb, uint32_t planes)
    : Scaler(services, inputWidth, numerator, denominator)
    , m_vertical(m_fraction)
    , m_planes(planes)
    , m_rgb(rgb != 0)
{
    if (result != kOK)
        return;
    size_t copies = static_cast<size_t>(std::ceil(m_scale));
    if (copies == 0)
        copies = 1;
    // Room for the wider of the RGB and the planar layouts.
    size_t perPixel = std::max<size_t>(3, planes);
    m_colorOutSize = std::max(copies * perPixel * (m_outputWidth + 1), perPixel * size_t(std::max(inputWidth, m_outputWidth) + 1));
    m_blackOutSize = std::max(copies * (m_outputWidth + 1), size_t(std::max(inputWidth, m_outputWidth) + 1));
    m_colorOut = static_cast<uint8_t*>(services->AllocateMemory(m_colorOutSize));
    m_blackOut = static_cast<uint8_t*>(services->AllocateMemory(m_blackOutSize));
    if (!m_colorOut || !m_blackOut)
        result = kOutOfMemory;
}

// Gives each item the whole part of the scale in copies, plus one when the accumulator reaches
// 1000. At 2.5 the copies run 2, 3, 2, 3; at 0.5 they run 0, 1, 0, 1, so every second item is
// dropped.
void Scaler_Open::Replicate(const uint8_t* in, uint32_t count, uint32_t itemSize, uint8_t* out, uint32_t limit)
{
    int32_t whole = static_cast<int32_t>(std::floor(m_scale));
    int32_t a = m_fraction;
    uint32_t written = 0;
    const uint8_t* lastUsed = nullptr;
    for (uint32_t i = 0; i < count && written < limit; ++i) {
        int32_t k = whole;
        if (a >= 1000) {
            ++k;
            a -= 1000;
        }
        a += m_fraction;
        const uint8_t* item = in + size_t(i) * itemSize;
        for (int32_t c = 0; c < k && written < limit; ++c) {
            memcpy(out + size_t(written) * itemSize, item, itemSize);
            ++written;
            lastUsed = item;
        }
    }
    // No item earned a copy, so an input item is picked to keep the row from showing old buffer
    // contents.
    if (!lastUsed && count > 0)
        lastUsed = in + size_t(std::min(count - 1, limit ? limit - 1 : 0)) * itemSize;
    // The cut-off fraction can leave the row short: 3 items at 4/3 use 333 and yield 3 copies, so
    // the last is repeated to reach 4.
    for (; written < limit && lastUsed; ++written)
        memcpy(out + size_t(written) * itemSize, lastUsed, itemSize);
}

int Scaler_Open::Process(RowRecord* in)
{
    rowsDelivered = 0;
    if (!in || in->empty()) {
        // A blank row breaks the vertical pattern, so the next row with data starts it afresh.
        m_vertical = m_fraction;
        m_hadColor = m_hadBlack = false;
        return 0;
    }
    m_hadColor = in->colorData != nullptr;
    m_hadBlack = in->blackData != nullptr;
    if (!m_scaling) {
        if (in->colorData)
            memcpy(m_colorOut, in->colorData, std::min<size_t>(in->colorSize, m_colorOutSize));
        if (in->blackData)
            memcpy(m_blackOut, in->blackData, std::min<size_t>(in->blackSize, m_blackOutSize));
        rowsReady = 1;
        return 1;
    }
    if (in->colorData) {
        if (m_rgb) {
            uint32_t pixels = std::min(m_inputWidth, in->colorSize / 3);
            Replicate(in->colorData, pixels, 3, m_colorOut, m_outputWidth);
        } else {
            // Planes lie one after another: 400 bytes in 4 planes are 100 each, and at an output
            // width of 250 plane 2 starts at byte 500 of the output.
            uint32_t perPlane = m_planes ? in->colorSize / m_planes : 0;
            uint32_t items = std::min(m_inputWidth, perPlane);
            for (uint32_t p = 0; p < m_planes; ++p)
                Replicate(in->colorData + size_t(p) * perPlane, items, 1, m_colorOut + size_t(p) * m_outputWidth, m_outputWidth);
        }
    }
    if (in->blackData)
        Replicate(in->blackData, std::min(m_inputWidth, in->blackSize), 1, m_blackOut, m_outputWidth);
    // Same rule as in Replicate, but carried over between calls: 2.5 gives 2, 3, 2, 3 rows. Below
    // 1 a row may give none although the answer is 1, and NextOutputRow then returns null at once.
    int32_t rows = static_cast<int32_t>(std::floor(m_scale));
    if (m_vertical >= 1000) {
        ++rows;
        m_vertical -= 1000;
    }
    m_vertical += m_fraction;
    rowsReady = rows;
    return 1;
}

const uint8_t* Scaler_Open::NextOutputRow(int32_t p)
{
    if (rowsReady <= 0)
        return nullptr;
    // Only the colour request uses up a row, even when there is no colour data. Black must
    // therefore be fetched first; after the last colour request it would get null.
    if (p == planeColor) {
        --rowsReady;
        ++rowsDelivered;
        return m_hadColor ? m_colorOut : nullptr;
    }
    return m_hadBlack ? m_blackOut : nullptr;
}

} // namespace trux
