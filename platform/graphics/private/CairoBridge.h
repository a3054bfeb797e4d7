#pragma once
// Inside the graphics and window code only: the Cairo and Pango objects
// behind the public types. Screens never include this.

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

struct GraphicsContext::Impl {
    cairo_t* cr { nullptr };
    explicit Impl(cairo_t* c) : cr(c) { }
    ~Impl()
    {
        if (cr)
            cairo_destroy(cr);
    }
};

// The Pango context of the calling thread: 72 dpi, so a point is a device
// unit, and no metric hinting, so sizes are stable.
PangoContext* sharedPangoContext();
PangoFontDescription* newFontDescription(const Font& font);

} // namespace platform
