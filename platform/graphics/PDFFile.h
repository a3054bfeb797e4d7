#pragma once
// Reading PDF files: page count, page boxes and rotation, and drawing a
// page into a graphics context. (PDFDocument in GraphicsContext.h writes
// PDF files.)
// A file and its pages are used by one thread at a time: made on one
// thread (the main thread) and handed whole to another (a job's rendering
// thread) is fine; two threads at once is not.

#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/GraphicsContext.h"

namespace platform {

enum class PDFBox { Media, Crop };

class PDFFile;

// One page of an open PDF file. Boxes are in PDF user space (origin at the
// bottom left, y up), as the file states them.
class PDFPage {
public:
    // Zero-based.
    int index() const { return m_index; }
    Rect mediaBox() const { return m_mediaBox; }
    // The crop box, cut to the media box (the media box when the page has
    // none).
    Rect cropBox() const { return m_cropBox; }
    Rect box(PDFBox which) const { return which == PDFBox::Media ? m_mediaBox : m_cropBox; }
    // The page's clockwise turn for display: 0, 90, 180 or 270.
    int rotation() const { return m_rotation; }
    // The box's size as displayed: width and height exchanged for a
    // quarter turn.
    Size displaySize(PDFBox which = PDFBox::Media) const;

    // Draws the page upright (its rotation applied) so that the box, as
    // displayed, covers {0, 0, displaySize(which)} of the context's current
    // user space (y down). Content outside the crop box is not drawn.
    // Nothing is drawn when the file's renderer cannot be had.
    void draw(GraphicsContext& context, PDFBox which = PDFBox::Media) const;

    // The transform from PDF user space to the displayed page of `box`
    // with the rotation applied (y down, origin at the top left).
    static AffineTransform displayTransform(const Rect& box, int rotation);

private:
    friend class PDFFile;
    PDFPage(std::shared_ptr<const PDFFile> file, int index, Rect mediaBox, Rect cropBox, int rotation)
        : m_file(std::move(file)), m_index(index), m_mediaBox(mediaBox), m_cropBox(cropBox), m_rotation(rotation)
    {
    }

    std::shared_ptr<const PDFFile> m_file;
    int m_index { 0 };
    Rect m_mediaBox;
    Rect m_cropBox;
    int m_rotation { 0 };
};

class PDFFile : public std::enable_shared_from_this<PDFFile> {
public:
    struct Reader;
    struct Renderer;

    // Null when the file is missing, not a PDF, damaged beyond reading or
    // locked by a password.
    static std::shared_ptr<PDFFile> open(const std::string& path);
    // The file is encrypted (with a user password, or only an owner's);
    // false for a file that is no readable PDF at all.
    [[nodiscard]] static bool isEncrypted(const std::string& path);
    ~PDFFile();
    PDFFile(const PDFFile&) = delete;
    PDFFile& operator=(const PDFFile&) = delete;

    const std::string& path() const { return m_path; }
    int pageCount() const { return m_pageCount; }
    // Zero-based; null past the end.
    std::shared_ptr<PDFPage> page(int index) const;

private:
    friend class PDFPage;
    PDFFile(std::string path, std::unique_ptr<Reader> reader, int pageCount);
    // The renderer opens the file a second time, on first drawing.
    Renderer* renderer() const;

    std::string m_path;
    std::unique_ptr<Reader> m_reader;
    int m_pageCount { 0 };
    mutable std::unique_ptr<Renderer> m_renderer;
    mutable bool m_rendererTried { false };
};

} // namespace platform
