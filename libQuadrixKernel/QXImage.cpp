/*
 * Forwards calls on a wrapper to the kernel image it holds and puts the images the kernel returns
 * into new owning wrappers. Results in the receiver's class go through wrap to makeSame, while
 * format conversions name their target class through make. Without a held image, calls return
 * null, zero or empty values, or do nothing. When the kernel yields no image, most operations
 * still return a wrapper, but an empty one, so callers need hasValidImageBuffer as well as a null
 * test. Changes such as rotation act on the held image itself, so they are seen through other
 * pointers to it.
 */
#include "libQuadrixKernel/QXImage.h"

#include <algorithm>
#include <cstring>

#include "libQuadrixKernel/common/CameraDocEnhancement.h"
#include "libQuadrixKernel/common/EdgeMap.h"
#include "libQuadrixKernel/common/Rectification.h"
#include "libQuadrixKernel/common/ToneOperations.h"

namespace qximage_detail {

// The longest prefix of at most `limit` bytes that ends on a character
// boundary of the UTF-8 text.
std::string cutUTF8(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    // UTF-8 continuation bytes have the form 10xxxxxx. If the first byte to be dropped is one, the
    // cut would split a character, so it moves back to that character's lead byte. With limit 119
    // and 118 letters before a two-byte character, byte 119 is a continuation and byte 118 the
    // lead, so 118 bytes remain.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// Moves the image from the unique pointer into a wrapper that deletes it. A null image still gives
// a non-null wrapper, one that holds nothing.
template <class T>
QXImageRef make(quadrix::ImagePtr image)
{
    return std::make_shared<T>(image.release(), true);
}

} // namespace qximage_detail

// With ownPointer false the wrapper is only a view, and the image must outlive it.
QXImage::QXImage(quadrix::Image* image, bool ownPointer)
    : m_pImage(image)
    , m_ownPointer(ownPointer)
{
}

QXImage::~QXImage()
{
    if (m_ownPointer)
        delete m_pImage;
}

// The ownership flag stays as it was and also applies to the new image; deleteExisting alone
// decides about the old one, even in a view. With false the old image is merely let go, so someone
// else must hold it. Don't pass the held image together with true.
void QXImage::setPtr(quadrix::Image* image, bool deleteExisting)
{
    if (deleteExisting && m_pImage)
        delete m_pImage;
    m_pImage = image;
}

std::uint64_t QXImage::sizeInBytes() const
{
    if (!m_pImage)
        return 0;
    // Width is widened first so that the multiplication runs in 64 bits. An RGB image of 100 x 100
    // gives 100 * 100 * 3 = 30000.
    const std::int64_t product = static_cast<std::int64_t>(m_pImage->width()) * m_pImage->height() * m_pImage->samplesPerPixel();
    return static_cast<std::uint64_t>(static_cast<std::int32_t>(product));
}

QXSize QXImage::size() const { return m_pImage ? QXSize { float(m_pImage->width()), float(m_pImage->height()) } : QXSize {}; }
QXSize QXImage::resolution() const { return m_pImage ? QXSize { m_pImage->xres(), m_pImage->yres() } : QXSize {}; }

void QXImage::setResolution(QXSize resolution)
{
    if (m_pImage)
        m_pImage->setResolution(resolution.width, resolution.height);
}

// An empty optional means that there is no image, which differs from an image whose name is empty.
std::optional<std::string> QXImage::name() const { return m_pImage ? std::optional<std::string>(m_pImage->name()) : std::nullopt; }
std::optional<std::string> QXImage::imageDescription() const { return m_pImage ? std::optional<std::string>(m_pImage->description()) : std::nullopt; }

void QXImage::setName(const std::string& name)
{
    // An empty name is ignored, so a name can be replaced but not cleared here; the description
    // below behaves the same way.
    if (m_pImage && !name.empty())
        m_pImage->setName(qximage_detail::cutUTF8(name, 119).c_str());
}

void QXImage::setImageDescription(const std::string& description)
{
    if (m_pImage && !description.empty())
        m_pImage->setDescription(qximage_detail::cutUTF8(description, 255).c_str());
}

std::uint8_t* QXImage::getRowPointerForRow(int row) const { return m_pImage ? m_pImage->row(row) : nullptr; }

// The buffer is taken over in either case: without an image it is freed when this returns.
void QXImage::setImagePointer(std::unique_ptr<std::uint8_t[]> buffer)
{
    if (m_pImage)
        m_pImage->adoptBuffer(std::move(buffer));
}

QXImageRef QXImage::downsize(int largestSide) const { return m_pImage ? wrap(quadrix::ReduceToFit(*m_pImage, largestSide)) : nullptr; }

// Turns the held image in place, so a view changes its owner's image too. The result only tells
// whether there was an image.
int QXImage::rotate90(int direction)
{
    if (!m_pImage)
        return 0;
    quadrix::Rotate90(m_pImage, direction);
    return 1;
}

// The kernel gets the address of the by-value copy, so the caller's quadrilateral can't be
// changed.
QXImageRef QXImage::fastRectifyCrop(QXQuadrilateral quad) const { return m_pImage ? wrap(m_pImage->FastRectifyCrop(&quad)) : nullptr; }

QXImageRef QXImage::fastRectifyCropWithQuadrilateral(quadrix::DocQuadrilateral quad) const
{
    return m_pImage ? wrap(quadrix::WarpQuadrilateral(*m_pImage, quad)) : nullptr;
}

QXImageRef QXImage::detectRectifyCrop() const { return m_pImage ? wrap(quadrix::DetectRectifyCrop(*m_pImage)) : nullptr; }

// Without an image the count is 0 and the records are left untouched.
int QXImage::detectDocQuadrilaterals(quadrix::DocQuadrilateral quads[3]) const { return m_pImage ? quadrix::DetectQuadrilateral(*m_pImage, quads) : 0; }

QXImageRef QXImage::unsharpMasking(int windowSize, float amount) const { return m_pImage ? wrap(quadrix::UnsharpMask(m_pImage, windowSize, amount)) : nullptr; }

// The base version leaves info unwritten, so a caller must not read it after a call on a format
// without an override.
void QXImage::getPixelInfo(int, int, char*) const { }
QXImageRef QXImage::cameraDocEnh(char, char, char*) const { return nullptr; }

// ---- formats ----

QXImageRef QXGRAYImage::makeSame(quadrix::ImagePtr image) const { return qximage_detail::make<QXGRAYImage>(std::move(image)); }
// The class follows the receiver, not the format of the image handed in; that is how a 4:2:0 image
// can end up in an RGB wrapper.
QXImageRef QXRGBImage::makeSame(quadrix::ImagePtr image) const { return qximage_detail::make<QXRGBImage>(std::move(image)); }
QXImageRef QXYCC420Image::makeSame(quadrix::ImagePtr image) const { return qximage_detail::make<QXYCC420Image>(std::move(image)); }
QXImageRef QXYCbYCrImage::makeSame(quadrix::ImagePtr image) const { return qximage_detail::make<QXYCbYCrImage>(std::move(image)); }

void QXGRAYImage::getPixelInfo(int row, int column, char* info) const
{
    if (m_pImage)
        m_pImage->GetPixelInfo(row, column, info);
}

// Uses make with an explicit class, since wrap would label the RGB result as gray.
QXImageRef QXGRAYImage::toRGB() const { return m_pImage ? qximage_detail::make<QXRGBImage>(m_pImage->ToRGB()) : nullptr; }
QXImageRef QXGRAYImage::clone() const { return m_pImage ? wrap(m_pImage->Clone()) : nullptr; }

void QXGRAYImage::drawLines(const quadrix::LineRecord* lines, int count)
{
    if (m_pImage)
        m_pImage->DrawLines(lines, count);
}

void QXGRAYImage::drawLine(quadrix::KPoint p1, quadrix::KPoint p2, const std::uint8_t* rgb)
{
    if (m_pImage)
        m_pImage->DrawLine(p1, p2, rgb);
}

// An empty name is passed on as a null pointer.
QXRGBImage::QXRGBImage(int width, int height, float xres, float yres, const std::string& name)
    : QXImage(new quadrix::RGBImage(width, height, xres, yres, name.empty() ? nullptr : name.c_str()), true)
{
}

QXImageRef QXRGBImage::toGRAY() const { return m_pImage ? qximage_detail::make<QXGRAYImage>(m_pImage->ToGRAY()) : nullptr; }
QXImageRef QXRGBImage::toYCbYCr() const { return m_pImage ? qximage_detail::make<QXYCbYCrImage>(m_pImage->ToYCbYCr()) : nullptr; }
QXImageRef QXRGBImage::toYCC420() const { return m_pImage ? qximage_detail::make<QXYCC420Image>(m_pImage->ToYCC420()) : nullptr; }
QXImageRef QXRGBImage::clone() const { return m_pImage ? wrap(m_pImage->Clone()) : nullptr; }

void QXRGBImage::drawLines(const quadrix::LineRecord* lines, int count)
{
    if (m_pImage)
        m_pImage->DrawLines(lines, count);
}

void QXRGBImage::drawLine(quadrix::KPoint p1, quadrix::KPoint p2, const std::uint8_t* rgb)
{
    if (m_pImage)
        m_pImage->DrawLine(p1, p2, rgb);
}

QXImageRef QXRGBImage::rectifyQLToRect(QXQuadrilateral quad) const { return m_pImage ? wrap(m_pImage->RectifyQLToRect(&quad)) : nullptr; }

QXImageRef QXRGBImage::cameraDocEnh(char mode, char doSharpen, char* howProcessed) const
{
    if (!m_pImage)
        return nullptr;
    quadrix::ImagePtr result = m_pImage->CameraDocEnh(mode, doSharpen, howProcessed);
    // Returns null here, where wrap alone would give a non-null wrapper without an image.
    if (!result)
        return nullptr;
    return wrap(std::move(result));
}

QXImageRef QXYCC420Image::toGRAY() const { return m_pImage ? qximage_detail::make<QXGRAYImage>(m_pImage->ToGRAY()) : nullptr; }
QXImageRef QXYCC420Image::toRGB() const { return m_pImage ? qximage_detail::make<QXRGBImage>(m_pImage->ToRGB()) : nullptr; }
QXImageRef QXYCC420Image::clone() const { return m_pImage ? wrap(m_pImage->Clone()) : nullptr; }
QXImageRef QXYCbYCrImage::toGRAY() const { return m_pImage ? qximage_detail::make<QXGRAYImage>(m_pImage->ToGRAY()) : nullptr; }
QXImageRef QXYCbYCrImage::toRGB() const { return m_pImage ? qximage_detail::make<QXRGBImage>(m_pImage->ToRGB()) : nullptr; }
QXImageRef QXYCbYCrImage::clone() const { return m_pImage ? wrap(m_pImage->Clone()) : nullptr; }
