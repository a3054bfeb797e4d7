#pragma once
// The photo enhancer as a raster document sees it: switched on or off, and
// able to enlarge a small photo. The engine-backed enhancer derives from
// this; the base enlarges nothing (it hands back the image it was given,
// as the enhancer does when its scaling fails).
// Made on the main thread, used by the job's rendering thread only.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/TRUXRasterData.h"
#include "platform/graphics/Image.h"

class TRUXImageEnhancer {
public:
    explicit TRUXImageEnhancer(bool enabled) : m_enabled(enabled) { }
    virtual ~TRUXImageEnhancer() = default;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // An enlarged copy of a photo of 72 dots per inch printed at 300.
    [[nodiscard]] virtual platform::ImageRef newScaledImageForImage(const platform::ImageRef& image) { return image; }
    // Works on one drawn band in place, before it is packed for the kit.
    virtual void processData(TRUXRasterData& data) { (void)data; }

private:
    bool m_enabled;
};
