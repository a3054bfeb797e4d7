#pragma once
// A letter-size page of text-like lines as a scanner delivers it: 1-inch
// margins, a line every 1/6 inch, words of varying width (the same page on
// every run), as JPEG at quality 0.85.

#include "platform/foundation/Data.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

namespace benchsupport {

inline platform::Data textPageJPEG(int dpi)
{
    const int width = dpi * 17 / 2, height = dpi * 11;
    platform::ImageRenderer r({ double(width), double(height) }, 1, true);
    r.context().setFillColor(platform::Color::fromRGB255(250, 250, 246));
    r.context().fillRect({ 0, 0, double(width), double(height) });
    r.context().setFillColor(platform::Color::fromRGB255(30, 30, 40));
    const double letter = dpi / 12.0, lineHeight = dpi / 6.0, margin = dpi;
    unsigned seed = 12345;
    for (double y = margin; y + lineHeight < height - margin; y += lineHeight) {
        double x = margin;
        while (true) {
            seed = seed * 1103515245u + 12345u;
            const double word = letter * (2 + (seed >> 16) % 9);
            if (x + word > width - margin)
                break;
            r.context().fillRect({ x, y, word, letter * 1.4 });
            x += word + letter;
        }
    }
    return r.image()->jpegData(0.85);
}

} // namespace benchsupport
