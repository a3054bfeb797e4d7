/*
 * Draws repeatable test pages from arithmetic alone, so equal sizes give equal pixels. TextPage
 * starts from white and inks strokes, leaving white rows between lines; PhotoPage computes a
 * colour for each pixel, and RowIsWhite tells blank rows from printed ones.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/TestPages.h"

#include <cmath>

namespace trux::testing {

bool RGBPage::RowIsWhite(uint32_t y) const
{
    const uint8_t* r = Row(y);
    for (uint32_t i = 0; i < width * 3; ++i)
        if (r[i] != 0xFF)
            return false;
    return true;
}

RGBPage TextPage(uint32_t width, uint32_t height)
{
    RGBPage page { width, height, std::vector<uint8_t>(size_t(width) * height * 3, 0xFF) };
    // Lines of "glyphs": blocks of dark strokes 7 rows tall every 12 rows,
    // with a red underline now and then.
    for (uint32_t y = 0; y < height; ++y) {
        uint32_t line = y / 12, inLine = y % 12;
        if (inLine < 2 || inLine > 8)
            continue;
        for (uint32_t x = 4; x + 4 < width; ++x) {
            uint32_t glyph = (x / 6 + line) % 7;
            // Glyph 0 of the seven is a gap like a space. The others have a two-pixel stem and a
            // top bar, and odd ones also a middle bar.
            bool ink = glyph != 0 && (x % 6 == 1 || x % 6 == 2 || inLine == 2 || (inLine == 5 && glyph % 2));
            if (!ink)
                continue;
            uint8_t* p = page.pixels.data() + (size_t(y) * width + x) * 3;
            bool red = line % 4 == 3 && inLine == 8;
            p[0] = red ? 200 : 20;
            p[1] = red ? 30 : 20;
            p[2] = red ? 30 : 20;
        }
    }
    return page;
}

RGBPage PhotoPage(uint32_t width, uint32_t height)
{
    RGBPage page { width, height, std::vector<uint8_t>(size_t(width) * height * 3) };
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = page.pixels.data() + (size_t(y) * width + x) * 3;
            double fx = double(x) / width, fy = double(y) / height;
            // Stays within 0 to 1, which keeps the three channels within a byte without clamping.
            double wave = 0.5 + 0.5 * std::sin(fx * 6.0 + fy * 3.0);
            p[0] = static_cast<uint8_t>(255 * fx);
            p[1] = static_cast<uint8_t>(255 * (0.3 + 0.6 * wave * fy));
            p[2] = static_cast<uint8_t>(255 * (1.0 - fy) * (0.6 + 0.4 * wave));
        }
    return page;
}

} // namespace trux::testing
