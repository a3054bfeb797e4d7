/*
 * Draws paths, images and shadows through Cairo onto an image surface or PDF pages. ImageRenderer
 * and PDFDocument create the surface and a GraphicsContext on it; the caller draws through that
 * context, then takes the image or ends the page. Fill and stroke colours wait in the context and
 * become Cairo's source at each draw, while transform, clip and line width live in the Cairo
 * state. Images go through `drawPart`, and JPEG bytes on a PDF page through `drawJPEGData`, whose
 * surfaces are held until `endPage`.
 */
#include "platform/graphics/GraphicsContext.h"

#include <cairo-pdf.h>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <pixman.h>

#include "platform/graphics/private/CairoBridge.h"

namespace platform {

namespace {

// Replaces the current path. Cairo maps each point by the transform in force as it is added, so a
// later change of transform does not move the path; `drawShadow` relies on this.
void appendPath(cairo_t* cr, const Path& path)
{
    cairo_new_path(cr);
    for (const Path::Element& e : path.elements()) {
        switch (e.op) {
        case Path::Op::Move: cairo_move_to(cr, e.p[0].x, e.p[0].y); break;
        case Path::Op::Line: cairo_line_to(cr, e.p[0].x, e.p[0].y); break;
        case Path::Op::Curve: cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y); break;
        case Path::Op::Close: cairo_close_path(cr); break;
        }
    }
}

void setSource(cairo_t* cr, const Color& c)
{
    if (const auto& image = c.pattern(); image && image->pixels()) {
        cairo_pattern_t* p = cairo_pattern_create_for_surface(image->pixels()->surface);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t m;
        // A pattern matrix maps user space to pattern pixels, so at scale 2 one unit steps over
        // two pixels and the picture shows at its size in points.
        cairo_matrix_init_scale(&m, image->scale(), image->scale());
        cairo_pattern_set_matrix(p, &m);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        return;
    }
    cairo_set_source_rgba(cr, c.red(), c.green(), c.blue(), c.alpha());
}

// Paints the source rectangle `src` (pixels) of `surface` into `dst` (user space).
void drawPart(cairo_t* cr, cairo_surface_t* surface, Rect src, Rect dst, bool tile, double scale, double alpha)
{
    // Guards the divisions by the size of `dst` below. Nine-part drawing also sends empty parts
    // here when an inset is zero.
    if (src.isEmpty() || dst.isEmpty())
        return;
    cairo_save(cr);
    cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
    cairo_clip(cr);
    // A sub-surface per part, so filtering at the part's edges does not pull
    // in pixels of the neighbouring parts. The whole picture is drawn from
    // its own surface, so a PDF page embeds the JPEG bytes it may carry.
    const bool whole = src.x() == 0 && src.y() == 0 && src.width() == cairo_image_surface_get_width(surface)
        && src.height() == cairo_image_surface_get_height(surface);
    cairo_pattern_t* p = nullptr;
    if (whole) {
        p = cairo_pattern_create_for_surface(surface);
    } else {
        cairo_surface_t* sub = cairo_surface_create_for_rectangle(surface, src.x(), src.y(), src.width(), src.height());
        p = cairo_pattern_create_for_surface(sub);
        cairo_surface_destroy(sub);
    }
    cairo_matrix_t m;
    if (tile) {
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        // The translation acts first, so tiles start at the corner of `dst`; a 10-pixel part at
        // scale 2 repeats every 5 units.
        cairo_matrix_init_scale(&m, scale, scale);
        cairo_matrix_translate(&m, -dst.x(), -dst.y());
    } else {
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        cairo_matrix_init_scale(&m, src.width() / dst.width(), src.height() / dst.height());
        cairo_matrix_translate(&m, -dst.x(), -dst.y());
    }
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
    cairo_set_source(cr, p);
    cairo_paint_with_alpha(cr, alpha);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
}

} // namespace

GraphicsContext::GraphicsContext(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) { }
GraphicsContext::~GraphicsContext() = default;

// Saves only Cairo's state. The fill and stroke colours, the text hinting flag and the layer list
// are kept outside it, so `restore` leaves them as they are.
void GraphicsContext::save() { cairo_save(m_impl->cr); }
void GraphicsContext::setTextHinting(bool hinted) { m_impl->hintedText = hinted; }
bool GraphicsContext::textHinting() const { return m_impl->hintedText; }
void GraphicsContext::restore() { cairo_restore(m_impl->cr); }
void GraphicsContext::translate(double x, double y) { cairo_translate(m_impl->cr, x, y); }
void GraphicsContext::scale(double sx, double sy) { cairo_scale(m_impl->cr, sx, sy); }
void GraphicsContext::rotate(double r) { cairo_rotate(m_impl->cr, r); }

void GraphicsContext::concat(const AffineTransform& t)
{
    // cairo_matrix_t lists xx, yx, xy, yy, x0, y0, which matches a, b, c, d, tx, ty.
    cairo_matrix_t m { t.a, t.b, t.c, t.d, t.tx, t.ty };
    cairo_transform(m_impl->cr, &m);
}

AffineTransform GraphicsContext::currentTransform() const
{
    cairo_matrix_t m;
    cairo_get_matrix(m_impl->cr, &m);
    return { m.xx, m.yx, m.xy, m.yy, m.x0, m.y0 };
}

void GraphicsContext::clipToRect(const Rect& r)
{
    cairo_rectangle(m_impl->cr, r.x(), r.y(), r.width(), r.height());
    cairo_clip(m_impl->cr);
}

void GraphicsContext::clipToPath(const Path& path)
{
    appendPath(m_impl->cr, path);
    cairo_clip(m_impl->cr);
}

Rect GraphicsContext::clipBounds() const
{
    double x0, y0, x1, y1;
    cairo_clip_extents(m_impl->cr, &x0, &y0, &x1, &y1);
    return { x0, y0, x1 - x0, y1 - y0 };
}

// Redirects drawing to a group until the matching end. Cairo saves its state on the push and
// restores it on the pop, so `save` and `restore` must balance inside the layer.
void GraphicsContext::beginTransparencyLayer(double alpha)
{
    m_layers.push_back(alpha);
    cairo_push_group(m_impl->cr);
}

void GraphicsContext::endTransparencyLayer()
{
    if (m_layers.empty())
        return;
    double alpha = m_layers.back();
    m_layers.pop_back();
    cairo_pop_group_to_source(m_impl->cr);
    // The alpha applies once to the finished group, so overlapping shapes fade as one instead of
    // showing through each other.
    cairo_paint_with_alpha(m_impl->cr, alpha);
}

void GraphicsContext::setFillColor(const Color& c) { m_fill = c; }
void GraphicsContext::setStrokeColor(const Color& c) { m_stroke = c; }
void GraphicsContext::setLineWidth(double w) { cairo_set_line_width(m_impl->cr, w); }

void GraphicsContext::fillRect(const Rect& r)
{
    // Set at each draw because Cairo has one source for fills and strokes, and a pattern is placed
    // by the transform in force when it is set.
    setSource(m_impl->cr, m_fill);
    cairo_rectangle(m_impl->cr, r.x(), r.y(), r.width(), r.height());
    cairo_fill(m_impl->cr);
}

void GraphicsContext::strokeRect(const Rect& r)
{
    setSource(m_impl->cr, m_stroke);
    cairo_rectangle(m_impl->cr, r.x(), r.y(), r.width(), r.height());
    cairo_stroke(m_impl->cr);
}

void GraphicsContext::fillPath(const Path& path)
{
    setSource(m_impl->cr, m_fill);
    appendPath(m_impl->cr, path);
    cairo_fill(m_impl->cr);
}

namespace graphics_context_shadow {

// Blurs an A8 surface in place by a Gaussian of standard deviation `sigma`
// pixels: pixman's convolution filter, across and then down.
void blur(cairo_surface_t* mask, double sigma)
{
    // Three standard deviations hold nearly all of the Gaussian: sigma 2 gives radius 6 and 13
    // weights.
    const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    const int size = 2 * radius + 1;
    std::vector<double> weights(size);
    double total = 0;
    for (int i = 0; i < size; ++i)
        total += weights[i] = std::exp(-double((i - radius) * (i - radius)) / (2 * sigma * sigma));
    // pixman wants the kernel's width and height ahead of its weights, all in fixed point. A row
    // pass and a column pass match a square kernel, up to rounding, at 2 * size samples per pixel
    // instead of size * size.
    std::vector<pixman_fixed_t> across { pixman_int_to_fixed(size), pixman_int_to_fixed(1) };
    std::vector<pixman_fixed_t> down { pixman_int_to_fixed(1), pixman_int_to_fixed(size) };
    for (double w : weights) {
        across.push_back(pixman_double_to_fixed(w / total));
        down.push_back(pixman_double_to_fixed(w / total));
    }
    // pixman writes the pixels without Cairo knowing, so pending drawing is flushed first and the
    // surface marked dirty afterwards.
    cairo_surface_flush(mask);
    const int w = cairo_image_surface_get_width(mask), h = cairo_image_surface_get_height(mask);
    auto* bits = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(mask));
    pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8, w, h, bits, cairo_image_surface_get_stride(mask));
    pixman_image_t* pass = pixman_image_create_bits(PIXMAN_a8, w, h, nullptr, 0);
    if (image && pass) {
        pixman_image_set_filter(image, PIXMAN_FILTER_CONVOLUTION, across.data(), static_cast<int>(across.size()));
        pixman_image_composite32(PIXMAN_OP_SRC, image, nullptr, pass, 0, 0, 0, 0, 0, 0, w, h);
        pixman_image_set_filter(image, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_filter(pass, PIXMAN_FILTER_CONVOLUTION, down.data(), static_cast<int>(down.size()));
        pixman_image_composite32(PIXMAN_OP_SRC, pass, nullptr, image, 0, 0, 0, 0, 0, 0, w, h);
    }
    if (pass)
        pixman_image_unref(pass);
    if (image)
        pixman_image_unref(image);
    cairo_surface_mark_dirty(mask);
}

} // namespace graphics_context_shadow

// Draws the shadow without the shape: the moved path is filled into an alpha mask at device
// resolution, blurred there, and the colour painted through it. A fully transparent colour, an
// empty shape or a failed mask draws nothing.
void GraphicsContext::drawShadow(const Path& path, const Color& color, Size offset, double blurRadius)
{
    if (color.alpha() <= 0)
        return;
    cairo_t* cr = m_impl->cr;
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    // The square root of the area factor gives one scale for both axes: scaling by 4 and 1 counts
    // as 2.
    const double scale = std::sqrt(std::abs(ctm.xx * ctm.yy - ctm.xy * ctm.yx));
    // The blur radius counts as two standard deviations: 8 at scale 2 gives sigma 8 and a margin
    // of 26.
    const double sigma = std::max(0.0, blurRadius) / 2 * scale; // in device pixels
    const int margin = static_cast<int>(std::ceil(3 * sigma)) + 2;
    // Where the moved shape falls on the device, within the clip.
    cairo_save(cr);
    cairo_translate(cr, offset.width, offset.height);
    appendPath(cr, path);
    cairo_identity_matrix(cr);
    double x1, y1, x2, y2, cx1, cy1, cx2, cy2;
    cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
    // Cairo does not save the path with its state, so it is dropped here, or the next rectangle
    // would be added to it.
    cairo_new_path(cr);
    cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
    cairo_restore(cr);
    // The clip is widened by the margin too, since parts of the shape just outside it still blur
    // into view. The mask is thus bounded by the clip even for a huge shape.
    const double left = std::max(std::floor(x1) - margin, std::floor(cx1) - margin);
    const double top = std::max(std::floor(y1) - margin, std::floor(cy1) - margin);
    const double right = std::min(std::ceil(x2) + margin, std::ceil(cx2) + margin);
    const double bottom = std::min(std::ceil(y2) + margin, std::ceil(cy2) + margin);
    if (right <= left || bottom <= top || x2 <= x1 || y2 <= y1)
        return;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(right - left), static_cast<int>(bottom - top));
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    cairo_t* shape = cairo_create(mask);
    // Cairo applies the last of these steps to a point first: the offset, then the transform, then
    // the shift that puts the mask's corner at zero. This matches the extents measured above.
    cairo_translate(shape, -left, -top);
    cairo_transform(shape, &ctm);
    cairo_translate(shape, offset.width, offset.height);
    appendPath(shape, path);
    cairo_set_source_rgba(shape, 0, 0, 0, 1);
    cairo_fill(shape);
    cairo_destroy(shape);
    // A sigma this small changes almost nothing, and zero would divide by zero in the weights.
    if (sigma > 0.05)
        graphics_context_shadow::blur(mask, sigma);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
    cairo_mask_surface(cr, mask, left, top);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
}

void GraphicsContext::strokePath(const Path& path)
{
    setSource(m_impl->cr, m_stroke);
    appendPath(m_impl->cr, path);
    cairo_stroke(m_impl->cr);
}

void GraphicsContext::clearRect(const Rect& r)
{
    cairo_save(m_impl->cr);
    cairo_set_operator(m_impl->cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(m_impl->cr, r.x(), r.y(), r.width(), r.height());
    cairo_fill(m_impl->cr);
    cairo_restore(m_impl->cr);
}

// Takes one of three ways: turned pictures are mapped through their orientation matrix, pictures
// without cap insets are stretched over `r`, and the rest are cut into nine parts. A null image or
// one without pixels draws nothing.
void GraphicsContext::drawImage(const Image* image, const Rect& r, double alpha)
{
    if (!image || !image->pixels() || r.isEmpty())
        return;
    cairo_t* cr = m_impl->cr;
    cairo_surface_t* s = image->pixels()->surface;
    const double sc = image->scale();
    const double pw = image->pixelWidth(), ph = image->pixelHeight();
    const EdgeInsets in = image->capInsets();
    const ImageOrientation orientation = image->imageOrientation();
    if (orientation != ImageOrientation::Up) {
        if (!(in == EdgeInsets {})) {
            // The insets are those of the picture as seen: cut it upright.
            drawImage(image->upright().get(), r, alpha);
            return;
        }
        // Upright pixel space onto `r`, then the stored pixels onto that.
        const bool turned = isQuarterTurn(orientation);
        cairo_save(cr);
        cairo_translate(cr, r.x(), r.y());
        // A quarter turn swaps the sides: 400 by 300 stored pixels show as 300 by 400, so the
        // width of `r` is divided by the stored height.
        cairo_scale(cr, r.width() / (turned ? ph : pw), r.height() / (turned ? pw : ph));
        cairo_matrix_t m = orientationMatrix(orientation, pw, ph);
        cairo_transform(cr, &m);
        drawPart(cr, s, { 0, 0, pw, ph }, { 0, 0, pw, ph }, false, sc, alpha);
        cairo_restore(cr);
        return;
    }
    if (in == EdgeInsets {}) {
        // On a PDF page a picture that carries its JPEG file's bytes is
        // drawn as those bytes: the page embeds them without first taking
        // a copy of every pixel, which it would never read.
        const unsigned char* jpeg = nullptr;
        unsigned long length = 0;
        // `drawJPEGData` takes no alpha, so a translucent picture goes through its pixels.
        if (m_impl->pdf && alpha >= 1 && image->frames().empty())
            cairo_surface_get_mime_data(s, CAIRO_MIME_TYPE_JPEG, &jpeg, &length);
        if (jpeg && length > 0 && drawJPEGData(Data(jpeg, jpeg + length), r))
            return;
        drawPart(cr, s, { 0, 0, pw, ph }, r, false, sc, alpha);
        return;
    }
    // Nine parts: corners at natural size, edges and centre stretched or tiled.
    const bool tile = image->resizingMode() == ImageResizingMode::Tile;
    // Source cuts are in pixels, destination cuts in points. A 20-pixel picture at scale 2 with
    // side insets of 3 is cut at 0, 6, 14, 20 and, over a width of 50, lands at 0, 3, 47, 50.
    const double sx[4] = { 0, in.left * sc, pw - in.right * sc, pw };
    const double sy[4] = { 0, in.top * sc, ph - in.bottom * sc, ph };
    const double dx[4] = { r.minX(), r.minX() + in.left, r.maxX() - in.right, r.maxX() };
    const double dy[4] = { r.minY(), r.minY() + in.top, r.maxY() - in.bottom, r.maxY() };
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Rect src { sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row] };
            Rect dst { dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row] };
            bool stretchy = row == 1 || col == 1;
            drawPart(cr, s, src, dst, tile && stretchy, sc, alpha);
        }
    }
}

// Returns false when the bytes could not be used, so that `drawImage` can fall back on pixels, and
// true for an empty `r`. Off a PDF page the bytes are decoded and drawn as an image.
bool GraphicsContext::drawJPEGData(const Data& jpeg, const Rect& r)
{
    auto pixels = Image::JPEGPixelSize(jpeg);
    if (!pixels)
        return false;
    cairo_t* cr = m_impl->cr;
    if (!m_impl->pdf) {
        auto image = Image::fromData(jpeg);
        if (!image)
            return false;
        drawImage(Image::fromImage(*image, image->scale(), ImageOrientation::Up), r);
        return true;
    }
    if (r.isEmpty())
        return true;
    // A one-pixel opaque stand-in carrying the bytes, stretched over `r`:
    // the PDF writer takes the attached bytes as the image (with the
    // JPEG's own width and height) and reads no pixels, and a page keeps
    // no picture-sized copy of a surface that is never drawn. The scan
    // PDF tests read the embedded stream and the drawn page back.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    // Marked as drawn into: Cairo skips a surface it knows to be clear
    // and never looks at its attached bytes. (Marking detaches attached
    // bytes, so it comes first.)
    cairo_surface_mark_dirty(surface);
    // Cairo frees this copy through the callback once the surface lets go of it. If attaching
    // fails, Cairo has not taken it, so it is deleted here.
    auto* owner = new Data(jpeg);
    if (cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_JPEG, owner->data(), owner->size(),
            [](void* closure) { delete static_cast<Data*>(closure); }, owner)
        != CAIRO_STATUS_SUCCESS) {
        delete owner;
        cairo_surface_destroy(surface);
        return false;
    }
    // The source covers the whole surface, so `drawPart` uses the surface itself, the one that
    // carries the bytes.
    drawPart(cr, surface, { 0, 0, 1, 1 }, r, false, 1, 1);
    m_impl->heldUntilPageEnd.push_back(surface);
    return true;
}

// ImageRenderer

ImageRenderer::ImageRenderer(Size size, double scale, bool opaque)
    : m_scale(scale > 0 ? scale : 1)
{
    // Rounds up so a partial pixel is kept, with at least one: 10.2 points at scale 2 are 20.4, so
    // 21 pixels.
    int w = std::max(1, static_cast<int>(std::ceil(size.width * m_scale)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * m_scale)));
    cairo_surface_t* s = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
    m_pixels = std::make_shared<Image::Pixels>(s);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, m_scale, m_scale);
    m_context = std::make_unique<GraphicsContext>(std::make_unique<GraphicsContext::Impl>(cr));
}

ImageRenderer::~ImageRenderer() = default;

// Cairo reports failure through an object's status, not a null pointer, so a size it cannot
// allocate is caught here and gives null.
std::unique_ptr<ImageRenderer> ImageRenderer::create(Size size, double scale, bool opaque)
{
    auto renderer = std::make_unique<ImageRenderer>(size, scale, opaque);
    if (cairo_surface_status(renderer->m_pixels->surface) != CAIRO_STATUS_SUCCESS
        || cairo_status(renderer->m_context->impl().cr) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    return renderer;
}

// Hands over the pixels without a copy and leaves the renderer empty, so a second call returns
// null. An opaque renderer's RGB24 surface goes through `image` instead and comes out as ARGB32.
std::shared_ptr<Image> ImageRenderer::takeImage()
{
    if (!m_context || !m_pixels)
        return nullptr;
    if (cairo_image_surface_get_format(m_pixels->surface) != CAIRO_FORMAT_ARGB32) {
        auto copy = image();
        m_context.reset();
        m_pixels.reset();
        return copy;
    }
    m_context.reset(); // ends drawing before the pixels leave
    cairo_surface_flush(m_pixels->surface);
    return std::make_shared<Image>(std::exchange(m_pixels, nullptr), m_scale);
}

// Call this before `takeImage`, which gives the pixels up.
std::shared_ptr<Image> ImageRenderer::image() const
{
    cairo_surface_flush(m_pixels->surface);
    // A copy, so later drawing does not change images already handed out.
    cairo_surface_t* src = m_pixels->surface;
    int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return std::make_shared<Image>(std::make_shared<Image::Pixels>(copy), m_scale);
}

// PDFDocument

struct PDFDocument::State {
    cairo_surface_t* surface { nullptr };
    bool pageOpen { false };
    bool firstPage { true };
};

namespace {
// Cairo calls this as it produces output, up to the finish in `close`. The closure is the
// document's m_data, which must stay at the same address until then.
cairo_status_t pdfWrite(void* closure, const unsigned char* bytes, unsigned int length)
{
    auto* data = static_cast<Data*>(closure);
    data->insert(data->end(), bytes, bytes + length);
    return CAIRO_STATUS_SUCCESS;
}
} // namespace

// An empty path collects the file in m_data, any other writes to that path. On failure Cairo still
// gives a context, one that ignores drawing, so `beginPage` has something to return.
PDFDocument::PDFDocument(const std::string& path)
    : m_state(std::make_unique<State>())
{
    // A placeholder size; every page sets its own.
    m_state->surface = path.empty() ? cairo_pdf_surface_create_for_stream(pdfWrite, &m_data, 612, 792)
                                    : cairo_pdf_surface_create(path.c_str(), 612, 792);
    m_ok = cairo_surface_status(m_state->surface) == CAIRO_STATUS_SUCCESS;
    auto impl = std::make_unique<GraphicsContext::Impl>(cairo_create(m_state->surface));
    impl->pdf = true;
    m_context = std::make_unique<GraphicsContext>(std::move(impl));
}

PDFDocument::~PDFDocument() { close(); }

GraphicsContext& PDFDocument::beginPage(Size size)
{
    if (m_state->pageOpen)
        endPage();
    cairo_pdf_surface_set_size(m_state->surface, size.width, size.height);
    m_state->pageOpen = true;
    cairo_t* cr = m_context->impl().cr;
    // One context serves all the pages, so the transform and clip left by the previous page are
    // undone; colours carry over.
    cairo_identity_matrix(cr);
    cairo_reset_clip(cr);
    return *m_context;
}

void PDFDocument::endPage()
{
    if (!m_state->pageOpen)
        return;
    cairo_show_page(m_context->impl().cr);
    m_context->impl().releaseHeldSurfaces();
    m_state->pageOpen = false;
}

// The order counts: the last page ends, the context lets go, finishing writes the remaining bytes,
// and the status is read before the surface is destroyed. The null surface makes a second call,
// such as the destructor's, do nothing.
void PDFDocument::close()
{
    if (!m_state || !m_state->surface)
        return;
    endPage();
    m_context.reset();
    cairo_surface_finish(m_state->surface);
    m_ok = m_ok && cairo_surface_status(m_state->surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(m_state->surface);
    m_state->surface = nullptr;
}

} // namespace platform
