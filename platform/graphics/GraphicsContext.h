#pragma once
// A drawing context over a bitmap or a PDF page: a transform stack, clips,
// fills, strokes, images and text. Made by ImageRenderer or PDFDocument.
// Not thread-safe: a context is drawn into on one thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Path.h"

namespace platform {

class GraphicsContext {
public:
    struct Impl;
    explicit GraphicsContext(std::unique_ptr<Impl> impl);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    void save();
    void restore();
    void translate(double x, double y);
    void scale(double sx, double sy);
    void rotate(double radians);
    void concat(const AffineTransform& t);
    AffineTransform currentTransform() const;

    void clipToRect(const Rect& r);
    void clipToPath(const Path& path);
    Rect clipBounds() const;

    // Everything drawn until endTransparencyLayer is composited with `alpha`.
    void beginTransparencyLayer(double alpha);
    void endTransparencyLayer();

    void setFillColor(const Color& c);
    void setStrokeColor(const Color& c);
    void setLineWidth(double w);
    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void fillPath(const Path& path);
    void strokePath(const Path& path);
    void clearRect(const Rect& r);
    // The shadow `path` would cast: its shape moved by `offset` (user
    // space), blurred by a Gaussian whose standard deviation is half
    // `blurRadius`, painted in `color` (its alpha included). A radius of 0
    // gives a hard-edged shadow.
    void drawShadow(const Path& path, const Color& color, Size offset, double blurRadius);

    // Draws the image into `r`, honouring its cap insets (nine parts,
    // stretched or tiled); a null image draws nothing. On a PDF page an
    // opaque, upright picture that keeps its JPEG file's bytes
    // (Image::keepsJPEGData) is drawn as drawJPEGData draws them.
    void drawImage(const Image* image, const Rect& r, double alpha = 1);
    void drawImage(const std::shared_ptr<Image>& image, const Rect& r, double alpha = 1) { drawImage(image.get(), r, alpha); }
    // JPEG bytes drawn into `r`: a PDF page embeds them as they are,
    // without decoding them; elsewhere they are decoded and drawn like an
    // image. The pixels are drawn as stored (an EXIF orientation is not
    // applied). False when the bytes are not a grey or colour JPEG.
    [[nodiscard]] bool drawJPEGData(const Data& jpeg, const Rect& r);

    // Text hinting: outlines fitted to the device's pixels, for drawing on
    // a screen (sharper at scale 1). Off by default, so bitmaps, PDF pages
    // and reference screenshots stay independent of the font hinter; the
    // text's measurements are the same either way.
    void setTextHinting(bool hinted);
    bool textHinting() const;

    Impl& impl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
    Color m_fill { Color::black() };
    Color m_stroke { Color::black() };
    std::vector<double> m_layers;
};

// Draws into a new bitmap of `size` points at `scale` and hands back the
// image (the bitmap context of image drawing).
class ImageRenderer {
public:
    ImageRenderer(Size size, double scale = 1, bool opaque = false);
    ~ImageRenderer();
    // Null when the bitmap cannot be had (too large, or no memory for it),
    // where the constructor would draw into an empty bitmap.
    static std::unique_ptr<ImageRenderer> create(Size size, double scale = 1, bool opaque = false);
    GraphicsContext& context() { return *m_context; }
    std::shared_ptr<Image> image() const;
    // Hands the bitmap over without copying it (for large bitmaps); the
    // renderer draws no more afterwards, and a second call gives null.
    std::shared_ptr<Image> takeImage();

private:
    std::shared_ptr<Image::Pixels> m_pixels;
    std::unique_ptr<GraphicsContext> m_context;
    double m_scale;
};

// A PDF document written page by page to a file or to memory.
class PDFDocument {
public:
    // With an empty path the document is kept in memory; data() returns it
    // after close().
    explicit PDFDocument(const std::string& path = {});
    ~PDFDocument();
    // Starts a page of `size` points and returns its context.
    GraphicsContext& beginPage(Size size);
    void endPage();
    void close();
    const Data& data() const { return m_data; }
    bool ok() const { return m_ok; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::unique_ptr<GraphicsContext> m_context;
    Data m_data;
    bool m_ok { true };
};

} // namespace platform
