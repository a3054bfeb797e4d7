/*
 * Converts rows of 8-bit RGB into one byte per ink and pixel by trilinear interpolation in a 9 × 9
 * × 9 colour map. Process fills the ink planes, which lie one after another in m_buffer, and marks
 * one row ready; NextOutputRow then hands out that same buffer, so its contents last only until
 * the next Process or Clear. Black data is not converted but passed on from the input row.
 * MakeGrayMap uses the same interpolation to derive a gray map.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ColorMatcher.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

#include <cstring>

namespace trux {

ColorMatcher::ColorMatcher(SystemServices* services, const ColorMap* map1, const ColorMap* map2, const ColorMap* map3, uint32_t inkCount, uint32_t rowWidth)
    : m_inkCount(inkCount)
    , m_rowWidth(rowWidth)
    , m_cmyOnly(inkCount == 3)
    , m_lastPlane(inkCount == 1 ? 0 : inkCount == 6 ? 5 : 3)
    , m_services(services)
    , m_maps { map1, map2, map3 }
{
    // One byte per ink and pixel: 6 inks at 100 pixels take 600 bytes. The cast makes the product
    // size_t before it can overflow 32 bits.
    m_buffer = static_cast<uint8_t*>(services->AllocateMemory(size_t(inkCount) * rowWidth));
    if (!m_buffer) {
        services->ReleaseMemory(nullptr);
        // A constructor returns nothing, so this field is how the caller learns of the failure.
        result = kOutOfMemory;
        return;
    }
    Clear();
}

ColorMatcher::~ColorMatcher()
{
    m_services->ReleaseMemory(m_buffer);
}

void ColorMatcher::Clear()
{
    if (m_buffer)
        memset(m_buffer, 0, size_t(m_inkCount) * m_rowWidth);
    m_rowSeen = false;
}

// Returns 1 when a row is ready and 0 for a null or empty one, which also blanks the buffer.
int ColorMatcher::Process(RowRecord* in)
{
    if (!in || in->empty()) {
        Clear();
        return 0;
    }
    m_rowSeen = true;
    // A row with black data only still counts as ready; NextOutputRow then returns null for the
    // colour plane.
    if (!in->colorData) {
        rowsReady = 1;
        rowsDelivered = 0;
        return 1;
    }
    const size_t w = m_rowWidth;
    uint8_t *K = nullptr, *C = nullptr, *M = nullptr, *Y = nullptr, *LC = nullptr, *LM = nullptr;
    if (m_inkCount == 3) {
        C = m_buffer;
        M = m_buffer + w;
        Y = m_buffer + 2 * w;
    } else if (m_inkCount == 1) {
        K = m_buffer;
    } else {
        K = m_buffer;
        C = m_buffer + w;
        M = m_buffer + 2 * w;
        Y = m_buffer + 3 * w;
        if (m_inkCount == 6) {
            LC = m_buffer + 4 * w;
            LM = m_buffer + 5 * w;
        }
    }
    // Never read past the row handed in.
    size_t pixels = std::min<size_t>(w, in->colorSize / 3);
    const uint8_t* rgb = in->colorData;
    if (m_maps[0]) {
        uint8_t k = 0, c = 0, m = 0, y = 0;
        for (size_t x = 0; x < pixels; ++x) {
            const uint8_t* p = rgb + 3 * x;
            // Runs of equal pixels reuse the inks of the last interpolation. Testing x first keeps
            // p - 3 from pointing before the row.
            if (x == 0 || memcmp(p, p - 3, 3) != 0)
                Interpolate(m_maps[0], p[0], p[1], p[2], k, c, m, y);
            if (K)
                K[x] = k;
            if (C) {
                C[x] = c;
                M[x] = m;
                Y[x] = y;
            }
        }
    }
    // The second map supplies the two extra planes from its C and M; its K and Y are dropped.
    if (m_lastPlane == 5 && m_maps[1] && w) {
        uint8_t k = 0, c = 0, m = 0, y = 0;
        for (size_t x = 0; x < pixels; ++x) {
            const uint8_t* p = rgb + 3 * x;
            if (x == 0 || memcmp(p, p - 3, 3) != 0)
                Interpolate(m_maps[1], p[0], p[1], p[2], k, c, m, y);
            LC[x] = c;
            LM[x] = m;
        }
    }
    rowsReady = 1;
    rowsDelivered = 0;
    return 1;
}

Result ColorMatcher::FlushPending()
{
    if (m_rowSeen)
        Clear();
    return kOK;
}

const uint8_t* ColorMatcher::NextOutputRow(int32_t p)
{
    if (rowsReady <= 0)
        return nullptr;
    // Asking for black does not use up the row but asking for colour does, so black must be
    // fetched first.
    if (p == planeBlack)
        return input.blackData;
    --rowsReady;
    ++rowsDelivered;
    return input.colorData ? m_buffer : nullptr;
}

uint32_t ColorMatcher::OutputRowWidth(int32_t p)
{
    if (p == planeBlack)
        return input.blackSize;
    return input.colorData ? m_inkCount * m_rowWidth : 0;
}

void ColorMatcher_Open::Interpolate(const ColorMap* map, int r, int g, int b, uint8_t& k, uint8_t& c, uint8_t& m, uint8_t& y)
{
    // The top three bits choose the cell and the low five the position in it: 100 gives cell 3 and
    // 4/32 of the way to node 4. At 255 in all channels the base is 637, and 637 + 91 = 728 is the
    // map's last entry.
    int32_t i = r >> 5, j = g >> 5, kk = b >> 5;
    int32_t base = 81 * i + 9 * j + kk;
    int32_t fr = r & 31, fg = g & 31, fb = b & 31;
    // In the corner number bit 2 steps along R, bit 1 along G and bit 0 along B, hence the pairs
    // 0-4, 1-5, 2-6 and 3-7 for red below.
    static const int32_t offsets[8] = { 0, 1, 9, 10, 81, 82, 90, 91 };
    uint32_t corner[8];
    for (int n = 0; n < 8; ++n)
        corner[n] = map[base + offsets[n]];
    auto lerp = [](int32_t a, int32_t bb, int32_t f) { return a + (((bb - a) * f) >> 5); };
    uint8_t out[4];
    for (int ch = 0; ch < 4; ++ch) {
        auto v = [&](int n) { return int32_t(corner[n] >> (8 * ch) & 255); };
        int32_t a0 = lerp(v(0), v(4), fr), a1 = lerp(v(1), v(5), fr), a2 = lerp(v(2), v(6), fr), a3 = lerp(v(3), v(7), fr);
        int32_t b0 = lerp(a0, a2, fg), b1 = lerp(a1, a3, fg);
        out[ch] = static_cast<uint8_t>(lerp(b0, b1, fb));
    }
    k = out[0];
    c = out[1];
    m = out[2];
    y = out[3];
}

// out must not be colorMap itself, because entries still to be read would already be overwritten.
Result MakeGrayMap(ColorMatcher& matcher, const ColorMap* colorMap, ColorMap* out)
{
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            for (int k = 0; k < 9; ++k) {
                int R = 255 * i / 8, G = 255 * j / 8, B = 255 * k / 8;
                // Rounded integer luminance: pure red gives (7650 + 50) / 100 = 77, and white
                // gives exactly 255.
                int L = (30 * R + 59 * G + 11 * B + 50) / 100;
                uint8_t kk, c, m, y;
                matcher.Interpolate(colorMap, L, L, L, kk, c, m, y);
                out[81 * i + 9 * j + k] = uint32_t(kk) | uint32_t(c) << 8 | uint32_t(m) << 16 | uint32_t(y) << 24;
            }
    return kOK;
}

} // namespace trux
