/*
 * Reads PDF files through poppler's C++ interface and draws their pages through its GLib interface
 * onto cairo. Opening a file loads the reader, which gives the page count, boxes and rotation; the
 * GLib document is loaded only when a page is first drawn, and is then kept with the file. Each
 * page shares ownership of its file, so both documents stay alive as long as a page is held.
 */
#include "platform/graphics/PDFFile.h"

#include <glib.h>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>
#include <poppler/glib/poppler.h>

#include <cmath>
#include <utility>

#include "platform/graphics/private/CairoBridge.h"

namespace platform {

struct PDFFile::Reader {
    std::unique_ptr<poppler::document> document;
};

// Owns one GObject reference to the document and gives it back when the file goes away.
struct PDFFile::Renderer {
    PopplerDocument* document { nullptr };
    ~Renderer()
    {
        if (document)
            g_object_unref(document);
    }
};

namespace pdf_file_detail {

Rect rectFromPoppler(const poppler::rectf& r)
{
    // Poppler hands boxes over normalised: left, bottom, width, height.
    return { r.left(), r.top(), r.width(), r.height() };
}

int rotationFromOrientation(poppler::page::orientation_enum orientation)
{
    switch (orientation) {
    case poppler::page::landscape: return 90;
    case poppler::page::upside_down: return 180;
    case poppler::page::seascape: return 270;
    case poppler::page::portrait: break;
    }
    return 0;
}

} // namespace pdf_file_detail

Size PDFPage::displaySize(PDFBox which) const
{
    Rect b = box(which);
    if (m_rotation == 90 || m_rotation == 270)
        return { b.height(), b.width() };
    return b.size;
}

// concat applies its argument after t, so the page is first flipped to y down and then turned. For
// a box from (50, 30) to (290, 190) turned by 90, the bottom left corner becomes (0, 160) and then
// (160 - 160, 0), the top left of the display.
AffineTransform PDFPage::displayTransform(const Rect& box, int rotation)
{
    // PDF space to the unturned page, y down: (x - left, top - y).
    AffineTransform t { 1, 0, 0, -1, -box.minX(), box.maxY() };
    double w = box.width(), h = box.height();
    switch (rotation) {
    case 90: return t.concat({ 0, 1, -1, 0, h, 0 }); // (u, v) -> (h - v, u)
    case 180: return t.concat({ -1, 0, 0, -1, w, h });
    case 270: return t.concat({ 0, -1, 1, 0, 0, w }); // (u, v) -> (v, w - u)
    default: return t;
    }
}

void PDFPage::draw(GraphicsContext& context, PDFBox which) const
{
    PDFFile::Renderer* renderer = m_file->renderer();
    if (!renderer)
        return;
    // This returns a new reference, which is released after drawing.
    PopplerPage* page = poppler_document_get_page(renderer->document, m_index);
    if (!page)
        return;
    cairo_t* cr = context.impl().cr;
    cairo_save(cr);
    // Poppler draws the crop box, turned, at the origin; move that onto
    // where the chosen box puts it.
    AffineTransform fromCrop = displayTransform(m_cropBox, m_rotation).inverted().concat(displayTransform(box(which), m_rotation));
    // For an unturned page with media box (50, 30) to (290, 190) and crop box (70, 40) to (250,
    // 170), drawing the media box moves the origin to (20, 20). For the crop box itself the two
    // transforms cancel out.
    cairo_matrix_t m;
    cairo_matrix_init(&m, fromCrop.a, fromCrop.b, fromCrop.c, fromCrop.d, fromCrop.tx, fromCrop.ty);
    cairo_transform(cr, &m);
    // The clip is set after the transform, so it is measured from the crop box's displayed corner,
    // with the sides exchanged for a quarter turn.
    Size cropSize = m_rotation == 90 || m_rotation == 270 ? Size { m_cropBox.height(), m_cropBox.width() } : m_cropBox.size;
    cairo_rectangle(cr, 0, 0, cropSize.width, cropSize.height);
    cairo_clip(cr);
    poppler_page_render_for_printing(page, cr);
    // Drops the transform and the clip together, leaving the caller's context as it was.
    cairo_restore(cr);
    g_object_unref(page);
}

PDFFile::PDFFile(std::string path, std::unique_ptr<Reader> reader, int pageCount)
    : m_path(std::move(path)), m_reader(std::move(reader)), m_pageCount(pageCount)
{
}

// Defaulted here because unique_ptr can delete Reader and Renderer only where they are complete
// types.
PDFFile::~PDFFile() = default;

std::shared_ptr<PDFFile> PDFFile::open(const std::string& path)
{
    auto reader = std::make_unique<Reader>();
    reader->document.reset(poppler::document::load_from_file(path));
    if (!reader->document || reader->document->is_locked())
        return nullptr;
    int pages = reader->document->pages();
    if (pages < 0)
        return nullptr;
    // The constructor is private, so make_shared cannot reach it. Ownership by a shared_ptr is
    // required, since page() calls shared_from_this.
    return std::shared_ptr<PDFFile>(new PDFFile(path, std::move(reader), pages));
}

bool PDFFile::isEncrypted(const std::string& path)
{
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
    // Both are asked because a file with only an owner's password opens unlocked and is still
    // encrypted.
    return document && (document->is_locked() || document->is_encrypted());
}

std::shared_ptr<PDFPage> PDFFile::page(int index) const
{
    if (index < 0 || index >= m_pageCount)
        return nullptr;
    // The poppler page lives only for this call; the PDFPage keeps the copied boxes and its index.
    std::unique_ptr<poppler::page> page(m_reader->document->create_page(index));
    if (!page)
        return nullptr;
    Rect media = pdf_file_detail::rectFromPoppler(page->page_rect(poppler::media_box));
    Rect crop = pdf_file_detail::rectFromPoppler(page->page_rect(poppler::crop_box));
    int rotation = pdf_file_detail::rotationFromOrientation(page->orientation());
    return std::shared_ptr<PDFPage>(new PDFPage(shared_from_this(), index, media, crop, rotation));
}

PDFFile::Renderer* PDFFile::renderer() const
{
    if (!m_rendererTried) {
        // Set before the attempt, so a failure is remembered too and later drawings do not open
        // the file again.
        m_rendererTried = true;
        GError* error = nullptr;
        gchar* uri = g_filename_to_uri(m_path.c_str(), nullptr, &error);
        if (uri) {
            PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, &error);
            g_free(uri);
            if (document) {
                m_renderer = std::make_unique<Renderer>();
                m_renderer->document = document;
            }
        }
        // One error variable serves both calls, as the second is made only when the first
        // succeeded and left it null.
        if (error)
            g_error_free(error);
    }
    return m_renderer.get();
}

} // namespace platform
