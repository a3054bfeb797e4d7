#pragma once
// Inside the graphics and window code only: the Cairo and Pango objects
// behind the public types. Screens never include this.

#include <vector>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "platform/graphics/Font.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"

namespace platform {

struct Image::Pixels {
    cairo_surface_t* surface { nullptr }; // ARGB32, premultiplied
    explicit Pixels(cairo_surface_t* s) : surface(s) { }
    ~Pixels()
    {
        if (surface)
            cairo_surface_destroy(surface);
    }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
};

// The matrix from stored pixel coordinates (a w x h store) to the
// coordinates of the picture seen upright.
inline cairo_matrix_t orientationMatrix(ImageOrientation o, double w, double h)
{
    cairo_matrix_t m;
    // cairo_matrix_init(m, xx, yx, xy, yy, x0, y0): u = xx x + xy y + x0, v = yx x + yy y + y0.
    switch (o) {
    case ImageOrientation::Up: cairo_matrix_init(&m, 1, 0, 0, 1, 0, 0); break;
    case ImageOrientation::Down: cairo_matrix_init(&m, -1, 0, 0, -1, w, h); break;
    case ImageOrientation::Left: cairo_matrix_init(&m, 0, -1, 1, 0, 0, w); break;
    case ImageOrientation::Right: cairo_matrix_init(&m, 0, 1, -1, 0, h, 0); break;
    case ImageOrientation::UpMirrored: cairo_matrix_init(&m, -1, 0, 0, 1, w, 0); break;
    case ImageOrientation::DownMirrored: cairo_matrix_init(&m, 1, 0, 0, -1, 0, h); break;
    case ImageOrientation::LeftMirrored: cairo_matrix_init(&m, 0, 1, 1, 0, 0, 0); break;
    case ImageOrientation::RightMirrored: cairo_matrix_init(&m, 0, -1, -1, 0, h, w); break;
    }
    return m;
}

struct GraphicsContext::Impl {
    cairo_t* cr { nullptr };
    bool hintedText { false };
    // Drawing onto a PDF page (images may be embedded as their JPEG bytes).
    bool pdf { false };
    // Sources a PDF page refers to until the page is written: one released
    // earlier would be copied to pixels and lose its attached JPEG bytes.
    std::vector<cairo_surface_t*> heldUntilPageEnd;
    explicit Impl(cairo_t* c) : cr(c) { }
    void releaseHeldSurfaces()
    {
        for (auto* surface : heldUntilPageEnd)
            cairo_surface_destroy(surface);
        heldUntilPageEnd.clear();
    }
    ~Impl()
    {
        releaseHeldSurfaces();
        if (cr)
            cairo_destroy(cr);
    }
};

// The Pango context of the calling thread: 72 dpi, so a point is a device
// unit, and no metric hinting, so sizes are stable.
PangoContext* sharedPangoContext();
// The same for drawing text on a screen: glyph outlines fitted to the
// pixel grid (slight hinting), metrics still unhinted, so text measured in
// the shared context fits where it is drawn.
PangoContext* hintedPangoContext();
PangoFontDescription* newFontDescription(const Font& font);

} // namespace platform
