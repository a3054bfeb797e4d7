/*
 * Takes a photo of a document through conversion to RGB, detection of the page's corners,
 * rectification and enhancement, and back to a photo; it also turns photos upright and writes JPEG
 * pages to a PDF. Detection hands its RGB image and corners on to rectification, so the photo is
 * converted once. Cancellation is polled between the steps. The larger operations catch standard
 * exceptions, pass them to the context's handler and report failure by an empty result, false or a
 * cleared success flag. The one state shared between calls here is the singleton, guarded by a
 * mutex.
 */
#include "libQuadrixKernel/libQuadrixKernel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "libQuadrixKernel/common/KernelErrors.h"
#include "libQuadrixKernel/common/PDF/pdflib.h"
#include "libQuadrixKernel/common/Rectification.h"
#include "libQuadrixKernel/common/ScratchArena.h"
#include "platform/graphics/RGBBitmap.h"

namespace facade_detail {

// A local static is built on first use, under the language's own guard, so the lock is ready even
// for a call made during start-up.
std::mutex& sharedLock()
{
    static std::mutex lock; // "__sharedBNDataManagerLock__"
    return lock;
}

// Callers must hold sharedLock() while they touch the slot; the reference itself gives no
// protection.
std::shared_ptr<libQuadrixKernel>& sharedSlot()
{
    static std::shared_ptr<libQuadrixKernel> instance;
    return instance;
}

void log(const char* text) { std::fprintf(stderr, "%s\n", text); }

// A macro, not a function, so that the file and line are those of the place where it is used.
#define QX_WHERE(method) QXBNWhere::whereWithMethod(method, __FILE__, __LINE__)

// The facade's corners are (x column, y row); the kernel's are (row, column).
QXQuadrilateral exchanged(const QXQuadrilateral& q)
{
    // Works on a copy, so the validity flag and the corner order carry over and just the
    // coordinates trade places: x 30, y 200 becomes 200, 30. Applying it twice gives the original
    // back.
    QXQuadrilateral out = q;
    for (QXPoint* p : { &out.topLeft, &out.topRight, &out.bottomRight, &out.bottomLeft })
        std::swap(p->x, p->y);
    return out;
}

// Cuts the fraction off: 640.9 gives 640 and 0.5 gives 0. Not-a-number fails the comparisons and
// also gives 0, and the upper limit keeps the cast within int.
int truncatedSide(double points) { return points > 0 && points < 2147483647.0 ? static_cast<int>(points) : 0; }

// The page rectifyQLToRect makes of an RGB source, in a buffer big enough
// to hold the photo of the page as well (`capacity` bytes): the
// enhancement consumes the page's pixels, and the photo then takes that
// memory over, already written once, instead of a fresh mapping whose
// every page the system must clear first. Null where rectifyQLToRect
// gives no RGB page or an empty one.
std::shared_ptr<QXRGBImage> pageWithRoomForThePhoto(const QXRGBImage& source, const QXQuadrilateral& quad, std::size_t& capacity)
{
    const quadrix::Image* image = source.getPtr();
    // On this and the next early return capacity keeps the caller's value, 0, which later tells
    // the caller that there is no roomy page.
    if (!image || image->samplesPerPixel() != 3 || !image->hasBuffer())
        return nullptr;
    // The corners go in exchanged, as row and column.
    const quadrix::QuadrilateralWarp warp(*image, quadrix::RectificationRecord(*image, exchanged(quad)));
    if (!warp.valid() || warp.width() <= 0 || warp.height() <= 0)
        return nullptr;
    auto page = std::make_unique<quadrix::RGBImage>(warp.width(), warp.height(), 300, 300, "RGB Rectifed");
    // The buffer serves two layouts in turn, the RGB rows now and the photo's 32-bit pixels later,
    // so the larger of the two sizes decides.
    capacity = std::max(page->rowBytes() * static_cast<std::size_t>(page->height()), platform::pixelRowsBytes(page->width(), page->height()));
    page->allocateWithCapacity(capacity);
    for (int r = 0; r < warp.height(); ++r)
        warp.row(r, page->row(r));
    // release() ends the unique_ptr's hold on the page, which from here on lives in the returned
    // wrapper.
    return std::make_shared<QXRGBImage>(page.release(), true);
}

} // namespace facade_detail

// Creates the instance on first call. Test and creation happen under one lock, so two threads
// can't each make their own.
std::shared_ptr<libQuadrixKernel> libQuadrixKernel::sharedInstance()
{
    std::lock_guard<std::mutex> guard(facade_detail::sharedLock());
    auto& slot = facade_detail::sharedSlot();
    if (!slot)
        slot = std::make_shared<libQuadrixKernel>();
    return slot;
}

// Drops the slot's reference; callers still holding the instance keep it alive, and the next
// sharedInstance() makes a new one. If this was the last reference, the destructor runs with the
// lock held, so it must not call back into sharedInstance().
void libQuadrixKernel::cleanupSharedInstance()
{
    std::lock_guard<std::mutex> guard(facade_detail::sharedLock());
    facade_detail::sharedSlot().reset();
}

// A null operation means the work can't be cancelled.
void libQuadrixKernel::throwIfCanceled(const QXOperation& operation) const
{
    if (operation && operation->isCancelled())
        raiseThreadCancelledException();
}

// Draws the photo into a new RGB image of its size in whole points. Failure has two forms: null
// for an empty photo or a failed drawing, but an image without a buffer when the memory could not
// be had. Callers therefore test both the pointer and hasValidImageBuffer().
std::shared_ptr<QXRGBImage> libQuadrixKernel::createRGBImageFromUIImage(const platform::ImageRef& photo, const QXOperation& operation) const
{
    throwIfCanceled(operation);
    const int width = photo ? facade_detail::truncatedSide(photo->size().width) : 0;
    const int height = photo ? facade_detail::truncatedSide(photo->size().height) : 0;
    if (width <= 0 || height <= 0) {
        facade_detail::log("ERROR: context not created");
        return nullptr;
    }
    throwIfCanceled(operation);
    auto image = std::make_shared<QXRGBImage>(width, height, 0.0f, 0.0f, std::string());
    throwIfCanceled(operation);
    if (!image->hasValidImageBuffer()) {
        facade_detail::log("ERROR: RGB buffer malloc failed in convertUIImage");
        return image;
    }
    if (!platform::drawImageIntoRGB(*photo, width, height, image->imageBuffer())) {
        facade_detail::log("ERROR: context not created");
        return nullptr;
    }
    return image;
}

// The orientation is not applied to the pixels; it travels along in the result for whoever shows
// the photo.
QXPhoto libQuadrixKernel::createUIImageFromRGBImage(const QXRGBImage* image, int orientation, const QXOperation& operation) const
{
    throwIfCanceled(operation);
    const QXSize size = image ? image->size() : QXSize {};
    const int width = static_cast<int>(size.width), height = static_cast<int>(size.height);
    // The size tests come first because a null image arrives here with a default size; the buffer
    // test would dereference it.
    if (width <= 0 || height <= 0 || !image->hasValidImageBuffer()) {
        facade_detail::log("ERROR: createUIImageFromRGBImage failed to create context");
        return {};
    }
    throwIfCanceled(operation);
    auto photo = platform::imageFromRGB(width, height, image->imageBuffer());
    if (!photo) {
        facade_detail::log("ERROR: createUIImageFromRGBImage failed to create image");
        return {};
    }
    throwIfCanceled(operation);
    return { photo, orientation };
}

// Corners 4 units inside the image's sides: a 100 by 50 image gives (4, 4), (96, 4), (96, 46) and
// (4, 46). The cleared flag tells this stand-by shape from corners really detected.
QXQuadrilateral libQuadrixKernel::quadForFullImage(const QXImage* image) const
{
    const QXSize s = image ? image->size() : QXSize {};
    QXQuadrilateral q;
    q.topLeft = { 4, 4 };
    q.topRight = { s.width - 4, 4 };
    q.bottomRight = { s.width - 4, s.height - 4 };
    q.bottomLeft = { 4, s.height - 4 };
    q.m_bvalid = false;
    return q;
}

// Returns a detection object even on failure, so callers read its success flag rather than test
// for null. Success and foundQuad are separate: a readable photo without a recognisable page
// succeeds with foundQuad false and the full-image corners.
std::shared_ptr<QXDetection> libQuadrixKernel::detectQuadrilateralInImage(const platform::ImageRef& photo, const QXOperation& operation) const
{
    auto detection = std::make_shared<QXDetection>();
    try {
        throwIfCanceled(operation);
        if (!photo || !(photo->size().width > 0) || !(photo->size().height > 0))
            detection->success = false;
        else
            detection->rgbImage = createRGBImageFromUIImage(photo, operation);
        throwIfCanceled(operation);
        if (detection->rgbImage && detection->rgbImage->hasValidImageBuffer()) {
            // Up to three candidates may come back; the first one is used.
            quadrix::DocQuadrilateral quads[3];
            const int count = detection->rgbImage->detectDocQuadrilaterals(quads);
            throwIfCanceled(operation);
            if (count < 1) {
                detection->detectedQuad = quadForFullImage(detection->rgbImage.get());
                detection->foundQuad = false;
            } else {
                // The order of these pointers must match the detector's corner order, and its
                // column and row become x and y here.
                QXPoint* corners[4] = { &detection->detectedQuad.topLeft, &detection->detectedQuad.topRight,
                    &detection->detectedQuad.bottomRight, &detection->detectedQuad.bottomLeft };
                for (int k = 0; k < 4; ++k)
                    *corners[k] = { quads[0].corners[k].column, quads[0].corners[k].row };
                detection->detectedQuad.m_bvalid = true;
                detection->foundQuad = true;
            }
            detection->fullPageQuad = quadForFullImage(detection->rgbImage.get());
            detection->success = true;
        } else {
            detection->success = false;
        }
    } catch (const std::exception& e) {
        QXBNContext::handleException(QX_WHERE("-[libQuadrixKernel detectQuadrilateralInImage:operation:]"), e);
        detection->success = false;
    }
    // An exception can strike after the conversion, so the image is dropped here to keep a failed
    // result from carrying one.
    if (!detection->success)
        detection->rgbImage = nullptr;
    return detection;
}

// An RGB image, if given, wins over the photo, which is then not read. The quad must be in the
// coordinates of that image, x before y. A page that can't be rectified is replaced by a copy of
// the source, and one that can't be enhanced by the source itself, so the caller still gets a
// picture.
QXPhoto libQuadrixKernel::rectifyAndEnhanceImage(const platform::ImageRef& photo, const std::shared_ptr<QXRGBImage>& rgbImage,
    QXQuadrilateral quad, int orientation, const QXOperation& operation) const
{
    if (!photo && !rgbImage)
        return {};
    // The enhancement's working buffers for this call only; declared first,
    // so that every image made here is gone before it closes.
    const quadrix::ScratchScope scratch;
    try {
        throwIfCanceled(operation);
        std::shared_ptr<QXRGBImage> source = rgbImage;
        if (!source) {
            if (!(photo->size().width > 0) || !(photo->size().height > 0))
                return {};
            source = createRGBImageFromUIImage(photo, operation);
            throwIfCanceled(operation);
        }
        if (!source || !source->hasValidImageBuffer())
            return {};
        // Stays 0 unless the page was made with room for the photo; the reuse below depends on
        // that.
        std::size_t capacity = 0;
        QXImageRef rectified = facade_detail::pageWithRoomForThePhoto(*source, quad, capacity);
        // Second way to rectify, for sources the roomy page can't take, such as those without
        // three samples per pixel.
        if (!rectified)
            rectified = source->rectifyQLToRect(facade_detail::exchanged(quad));
        // The enhancement changes the page it is given: when rectification
        // gives nothing, a copy of the source stands in so that the caller's
        // image stays fit for later rectifications.
        if (!rectified || !rectified->hasValidImageBuffer())
            rectified = source->clone();
        throwIfCanceled(operation);
        QXImageRef enhanced;
        if (rectified && rectified->hasValidImageBuffer())
            enhanced = static_cast<QXRGBImage&>(*rectified).cameraDocEnh(2, 2, nullptr);
        // Size of the page before any padding by the enhancement, kept for cropping its result.
        const QXSize page = rectified ? rectified->size() : source->size();
        if (!enhanced || !enhanced->hasValidImageBuffer())
            enhanced = source;
        throwIfCanceled(operation);
        if (enhanced->imageType() == quadrix::kYCC420Image) {
            // Converted row by row straight into the photo, without the pad
            // the 4:2:0 layout adds (sides rounded up to 16); in the
            // consumed page's memory when it was made with room for it.
            const auto& ycc = static_cast<const quadrix::YCC420Image&>(*enhanced->getPtr());
            // Cuts the padding off: a 1000 by 700 page is padded to 1008 by 704, and 1000 by 700
            // is what goes into the photo. The minimum keeps the reads inside the enhanced image.
            const int width = std::min(static_cast<int>(page.width), ycc.width()), height = std::min(static_cast<int>(page.height), ycc.height());
            const auto fill = [&](int y, std::uint32_t* pixels) { ycc.RowToPixels(y, width, pixels); };
            platform::ImageRef photo;
            // The page's memory may be reused if it is large enough, belongs to the wrapper and is
            // still there. releaseBuffer() gives it away together with its capacity, so rectified
            // must not be read for pixels after this.
            if (capacity >= platform::pixelRowsBytes(width, height) && rectified->ownPointer() && rectified->hasValidImageBuffer())
                photo = platform::imageFromPixelRows(width, height, fill, rectified->getPtr()->releaseBuffer(), capacity);
            else
                photo = platform::imageFromPixelRows(width, height, fill);
            if (!photo) {
                facade_detail::log("ERROR: createUIImageFromRGBImage failed to create image");
                return {};
            }
            throwIfCanceled(operation);
            return { photo, orientation };
        }
        // Results in other layouts, among them the untouched source, take the plain way through a
        // complete RGB buffer.
        QXPhoto result = createUIImageFromRGBImage(static_cast<const QXRGBImage*>(enhanced.get()), orientation, operation);
        throwIfCanceled(operation);
        return result;
    } catch (const std::exception& e) {
        QXBNContext::handleException(QX_WHERE("-[libQuadrixKernel rectifyAndEnhanceImage:orRGBImage:inQuadrilateral:withOrientation:operation:]"), e);
        return {};
    }
}

// Rectifies without enhancing. A photo is first redrawn upright, so its quad must refer to the
// upright picture and the result has orientation 0; an RGB image is used as stored and keeps the
// orientation passed in.
QXPhoto libQuadrixKernel::rectifyImage(const platform::ImageRef& photo, const std::shared_ptr<QXRGBImage>& rgbImage, QXQuadrilateral quad,
    int orientation, const QXOperation& operation) const
{
    if (!photo && !rgbImage)
        return {};
    try {
        throwIfCanceled(operation);
        std::shared_ptr<QXRGBImage> source = rgbImage;
        int outputOrientation = orientation;
        if (!source) {
            if (!(photo->size().width > 0) || !(photo->size().height > 0))
                return {};
            // An orientation outside 0 … 7 throws here and ends in the handler below. A null
            // result needs no test of its own, since the conversion turns it into a null source.
            platform::ImageRef upright = rotateImage(photo, orientation);
            outputOrientation = 0; // the redrawn image is upright
            source = createRGBImageFromUIImage(upright, operation);
            throwIfCanceled(operation);
        }
        if (!source || !source->hasValidImageBuffer())
            return {};
        // A reference into source, which has to outlive the warp and the row callback below.
        const quadrix::Image& image = *source->getPtr();
        if (image.samplesPerPixel() == 3) {
            // The rectified rows go straight into the photo: the rectified
            // image is never needed as a whole.
            throwIfCanceled(operation);
            const quadrix::QuadrilateralWarp warp(image, quadrix::RectificationRecord(image, facade_detail::exchanged(quad)));
            if (!warp.valid() || warp.width() <= 0 || warp.height() <= 0) {
                facade_detail::log("ERROR: createUIImageFromRGBImage failed to create context");
                return {};
            }
            auto photo = platform::imageFromPixelRows(warp.width(), warp.height(), [&](int y, std::uint32_t* pixels) { warp.pixelRow(y, pixels); });
            if (!photo) {
                facade_detail::log("ERROR: createUIImageFromRGBImage failed to create image");
                return {};
            }
            throwIfCanceled(operation);
            return { photo, outputOrientation };
        }
        // Images with another number of samples are rectified as a whole. A null result is passed
        // on as it is, and the conversion answers it with an empty photo.
        QXImageRef rectified = source->rectifyQLToRect(facade_detail::exchanged(quad));
        return createUIImageFromRGBImage(static_cast<const QXRGBImage*>(rectified.get()), outputOrientation, operation);
    } catch (const std::exception& e) {
        QXBNContext::handleException(QX_WHERE("-[libQuadrixKernel rectifyImage:orRGBImage:inQuadrilateral:withOrientation:operation:]"), e);
        return {};
    }
}

// Redraws the stored pixels so that orientation 0 shows them correctly. The orientation is checked
// before the image, so a bad value throws even for a null photo; other failures give null.
platform::ImageRef libQuadrixKernel::rotateImage(const platform::ImageRef& image, int orientation)
{
    if (orientation < 0 || orientation > 7)
        throw std::invalid_argument("Invalid image orientation");
    if (!image)
        return nullptr;
    const int w = image->pixelWidth(), h = image->pixelHeight();
    if (w <= 0 || h <= 0)
        return nullptr;
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    if (!platform::drawImageIntoRGB(*image, w, h, stored.data()))
        return nullptr;
    // These four turn the picture by a quarter, mirrored or not, so width and height change
    // places.
    const bool swapped = orientation == 2 || orientation == 3 || orientation == 6 || orientation == 7;
    const int ow = swapped ? h : w, oh = swapped ? w : h;
    std::vector<std::uint8_t> out(stored.size());
    // Runs over the output and asks for each pixel where it comes from, so no output pixel is left
    // unset.
    for (int y = 0; y < oh; ++y)
        for (int x = 0; x < ow; ++x) {
            int sx = x, sy = y;
            // With a stored 3 by 2 image and orientation 3, the output is 2 by 3: its pixel (0, 0)
            // reads column 0, row 1 and its pixel (1, 0) reads column 0, row 0, a quarter turn
            // clockwise.
            switch (orientation) {
            case 1: sx = w - 1 - x; sy = h - 1 - y; break; // down
            case 2: sx = w - 1 - y; sy = x; break; // left
            case 3: sx = y; sy = h - 1 - x; break; // right
            case 4: sx = w - 1 - x; break; // up mirrored
            case 5: sy = h - 1 - y; break; // down mirrored
            case 6: sx = y; sy = x; break; // left mirrored
            case 7: sx = w - 1 - y; sy = h - 1 - x; break; // right mirrored
            default: break;
            }
            // Widened before multiplying, since the byte offset of a large image can exceed int.
            const std::uint8_t* p = stored.data() + (static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(sx)) * 3;
            std::copy(p, p + 3, out.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(ow) + static_cast<std::size_t>(x)) * 3);
        }
    return platform::imageFromRGB(ow, oh, out.data());
}

// Adds one page per JPEG in list order; an empty list adds none and still returns true. The first
// exception ends the work with false.
bool libQuadrixKernel::createPdfAtPath(const std::string& path, const std::vector<QXJpegInfo>& jpegs, float maxLongDim, float maxShortDim,
    const QXOperation& operation) const
{
    // Taken outside the try block because the handler at the end needs it too.
    const QXBNWhere where = QX_WHERE("-[libQuadrixKernel createPdfAtPath:FromJpegs:maxLongDim:maxShortDim:operation:]");
    try {
        throwIfCanceled(operation);
        PdfWriter writer(path.c_str());
        for (const QXJpegInfo& info : jpegs) {
            throwIfCanceled(operation);
            // Written as a negated condition so that not-a-number is caught as well; the bounds
            // also make the later casts to unsigned valid.
            if (!(info.width >= 1 && info.height >= 1 && info.width < 2147483647.0f && info.height < 2147483647.0f))
                QXBNContext::raise(where, "PdfWriter", "%s", "page_size_error");
            const double w = std::trunc(info.width), h = std::trunc(info.height);
            const double L = std::max(w, h), S = std::min(w, h);
            // Adding 1 before truncation puts the resolution above the exact ratio, so the page
            // stays within both limits. With 4032 by 3024 pixels and limits 11 and 8.5, the ratios
            // are 366.5 and 355.8, the result is 367, and the long side measures 10.99.
            const double dpi = std::trunc(std::max(L / maxLongDim, S / maxShortDim) + 1);
            // A limit of 0 makes the ratio infinite, which this test stops before the cast.
            if (!(dpi >= 1 && dpi < 4294967295.0))
                QXBNContext::raise(where, "PdfWriter", "%s", "page_size_error");
            // The writer answers with an error text, or null when the page went in.
            if (const char* error = writer.AddJpegPage(info.path.c_str(), static_cast<unsigned>(w), static_cast<unsigned>(h), static_cast<unsigned>(dpi)))
                QXBNContext::raise(where, "PdfWriter", "%s", error);
        }
        return true;
    } catch (const std::exception& e) {
        QXBNContext::handleException(where, e);
        return false;
    }
}

// Reads, detects, rectifies and enhances in one go. Without a detected page the full-image corners
// are used, so such a photo still gives a result.
QXPhoto libQuadrixKernel::detectRectifyEnhanceJPGFile(const std::string& input, const QXOperation& operation) const
{
    platform::ImageRef photo = platform::Image::fromFile(input);
    if (!photo)
        return {};
    auto detection = detectQuadrilateralInImage(photo, operation);
    if (!detection->success)
        return {};
    // No photo is passed, since detection has already converted it and its corners belong to that
    // RGB image.
    return rectifyAndEnhanceImage(nullptr, detection->rgbImage, detection->detectedQuad, 0, operation);
}

// Adds saving to the version without an output path, which does the image work. An empty input
// path gives an empty photo, and an empty output path skips the writing but still returns the
// photo.
QXPhoto libQuadrixKernel::detectRectifyEnhanceJPGFile(const std::string& input, const std::string& output, const QXOperation& operation) const
{
    const QXBNWhere where = QX_WHERE("-[libQuadrixKernel detectRectifyEnhanceJPGFile:toOutputJPGFile:operation:]");
    try {
        throwIfCanceled(operation);
        QXPhoto photo = input.empty() ? QXPhoto {} : detectRectifyEnhanceJPGFile(input, operation);
        throwIfCanceled(operation);
        if (!photo)
            return {};
        const platform::Data jpeg = photo.image->jpegData(1.0);
        throwIfCanceled(operation);
        if (!output.empty() && !jpeg.empty()) {
            // An existing file at this path is replaced.
            std::ofstream file(output, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
            // A stream that failed to open is caught here too, because its failure state remains
            // through the write.
            if (!file.good())
                QXBNContext::raise(where, "NSFileManager", "Failure saving file at path %s", output.c_str());
        }
        return photo;
    } catch (const std::exception& e) {
        QXBNContext::handleException(where, e);
        return {};
    }
}

#undef QX_WHERE
