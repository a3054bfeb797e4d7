/*
 * Fills a print mode with working defaults and lets the gray variants change just what differs.
 * Each derived constructor runs after its base, so later assignments win: the plain mode first,
 * then GrayMode, then the composite variants.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/HalftoneTables.h"

namespace trux {

PrintMode::PrintMode(const ColorMap* map1, const ColorMap* map2)
{
    for (int i = 0; i < 6; ++i) {
        resX[i] = 300;
        resY[i] = 300;
        bitsPerPixel[i] = 1;
    }
    colorMaps[0] = map1;
    colorMaps[1] = map2;
    halftoneTables[0] = HalftoneTables::OneLevel();
    halftoneTables[1] = HalftoneTables::OneLevel();
    pens[0] = penBoth;
    for (int i = 1; i < 12; ++i)
        pens[i] = penEmptyEntry;
}

void PrintMode::SetAllResolutions(int32_t x, int32_t y)
{
    for (int i = 0; i < 6; ++i) {
        resX[i] = x;
        resY[i] = y;
    }
    baseResX = x;
    baseResY = y;
}

// Scans the whole table, unused slots included, so asking for penEmptyEntry gives true as long as
// one slot is unfilled.
bool PrintMode::PenCompatible(int32_t pen) const
{
    for (int32_t p : pens)
        if (p == pen)
            return true;
    return false;
}

GrayMode::GrayMode(const ColorMap* map)
    : PrintMode(map, nullptr)
{
    inkCount = 1;
    bitsPerPixel[0] = 1;
    pens[1] = penBlack;
    colorMode = colorBlackOnly;
}

CMYGrayMode::CMYGrayMode(const ColorMap* map)
    : GrayMode(map)
{
    // Replaces the penBlack that GrayMode has just put here; KCMYGrayMode keeps it.
    pens[1] = penColor;
    inkCount = 3;
    colorMode = colorCompositeGray;
}

KCMYGrayMode::KCMYGrayMode(const ColorMap* map)
    : GrayMode(map)
{
    inkCount = 4;
    colorMode = colorCompositeGray;
}

} // namespace trux
