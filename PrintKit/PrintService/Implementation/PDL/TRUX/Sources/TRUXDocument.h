#pragma once
// What the rasterizer needs of a raster document beyond drawing its pages:
// the height of the bands it renders and an optional processor that
// improves each band (the photo enhancer).

class TRUXImageEnhancer;

class TRUXRasterBanding {
public:
    virtual ~TRUXRasterBanding() = default;
    [[nodiscard]] virtual unsigned bandHeight() const = 0;
};

class TRUXDocument {
public:
    static constexpr unsigned kBandHeight = 128;

    virtual ~TRUXDocument() = default;
    [[nodiscard]] virtual TRUXRasterBanding* rasterBander() = 0;
    // Null when the bands go out as drawn.
    [[nodiscard]] virtual TRUXImageEnhancer* rasterProcessor() = 0;
};
