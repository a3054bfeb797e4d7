/*
 * Cuts page image files down to their chosen rectangles in an asynchronous chain that works on a
 * single page at a time. cropScanPages resets m_processedPageIndex, and processPage looks for the
 * next page that needs a crop. The crop's answer goes to didCrop, which swaps the file and asks
 * for a scaled copy; the scaling answer sets the preview and calls advance. The index stays on a
 * page until its last step is over, so both answers find their page by it. The delegate is told
 * when processPage runs past the last page.
 */
#include "scanning/output/MPScanPagesCropProcessor.h"

#include <cmath>

#include "capture/MPDocumentCaptureImageUtils.h"
#include "core/files/MPItemReplacement.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UUID.h"
#include "platform/graphics/Image.h"
#include "scanning/MPScanPage.h"

namespace scan_pages_crop_detail {

// Takes a point of the unit square as shown back to the unit square of the unturned file. The
// shift by tx and ty makes the turn about the origin land within 0 to 1 again: for rotation 1,
// (0.2, 0.1) becomes (-0.8, 0.1) and then (0.1, 0.8). Values other than -1, 1 and 2 count as no
// rotation, so 3 is not taken for -1.
platform::Point inverseRotated(platform::Point p, int rotation)
{
    double tx = 0, ty = 0;
    if (rotation == -1)
        ty = -1;
    else if (rotation == 1)
        tx = -1;
    else if (rotation == 2)
        tx = ty = -1;
    else
        rotation = 0;
    double x = p.x + tx;
    double y = p.y + ty;
    // Turned clockwise by rotation quarter turns (y upwards).
    switch (((rotation % 4) + 4) % 4) {
    case 1:
        return { y, -x };
    case 2:
        return { -x, -y };
    case 3:
        return { -y, x };
    default:
        return { x, y };
    }
}

platform::ImageOrientation orientationFor(int rotation)
{
    switch (rotation) {
    case -1:
        return platform::ImageOrientation::Right;
    case 1:
        return platform::ImageOrientation::Left;
    case 2:
        return platform::ImageOrientation::Down;
    default:
        return platform::ImageOrientation::Up;
    }
}

} // namespace scan_pages_crop_detail

MPScanPagesCropProcessor::MPScanPagesCropProcessor(platform::Size screenSize, std::shared_ptr<MPImageProcessingManager> manager)
    : m_screenSize(screenSize), m_manager(std::move(manager))
{
}

std::vector<std::shared_ptr<MPScanPage>> MPScanPagesCropProcessor::pages() const
{
    auto source = m_dataSource.lock();
    return source ? source->scanPages() : std::vector<std::shared_ptr<MPScanPage>> {};
}

platform::Size MPScanPagesCropProcessor::sizeOfPage(MPScanPage& page)
{
    auto image = platform::Image::fromFile(page.pathToScannedData());
    if (!image)
        return {};
    platform::Size size { double(image->pixelWidth()), double(image->pixelHeight()) };
    if (page.rotation() == 1 || page.rotation() == -1)
        std::swap(size.width, size.height);
    return size;
}

// Sizes are compared as shown, so a 100 by 200 page agrees with a 200 by 100 page turned by 1. An
// unreadable or null page has zero size: it is passed over as the reference but still fails the
// comparison, so one of them among readable pages gives false. With no readable page the answer is
// true.
bool MPScanPagesCropProcessor::mayApplyToAll()
{
    std::optional<platform::Size> reference;
    auto list = pages();
    std::vector<platform::Size> sizes;
    for (const auto& page : list) {
        sizes.push_back(page ? sizeOfPage(*page) : platform::Size {});
        if (!reference && !(sizes.back() == platform::Size {}))
            reference = sizes.back();
    }
    if (!reference)
        return true;
    for (const auto& size : sizes)
        if (!(size == *reference))
            return false;
    return true;
}

platform::Rect MPScanPagesCropProcessor::cropRectInImage(const platform::Rect& unit, int rotation, platform::Size imageSize)
{
    using scan_pages_crop_detail::inverseRotated;
    // All four corners are turned back and their extremes taken, because a quarter turn changes
    // which corner is the lowest left one.
    platform::Point corners[] = { inverseRotated({ unit.minX(), unit.minY() }, rotation), inverseRotated({ unit.maxX(), unit.minY() }, rotation),
        inverseRotated({ unit.minX(), unit.maxY() }, rotation), inverseRotated({ unit.maxX(), unit.maxY() }, rotation) };
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const auto& corner : corners) {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    double x = minX * imageSize.width;
    double width = (maxX - minX) * imageSize.width;
    double height = (maxY - minY) * imageSize.height;
    // The unit rectangle counts y from the bottom, the pixels from the top. Unit (0.1, 0.2, 0.5,
    // 0.3), unturned, in a 1000 by 2000 image gives x 100, width 500, height 600 and y = 2000 -
    // (400 + 600) = 1000.
    double y = imageSize.height - (minY * imageSize.height + height);
    platform::Rect rect(x, y, width, height);
    platform::Rect bounds(0, 0, imageSize.width, imageSize.height);
    return bounds.contains(rect) ? rect : bounds.intersection(rect);
}

void MPScanPagesCropProcessor::cropScanPages()
{
    m_processedPageIndex = 0;
    processPage();
}

void MPScanPagesCropProcessor::advance()
{
    ++m_processedPageIndex;
    processPage();
}

// Passes over pages that need no work, starts at most one crop and returns; the walk resumes
// through advance. Without a data source the list is empty and the delegate is told at once.
void MPScanPagesCropProcessor::processPage()
{
    auto list = pages();
    auto source = m_dataSource.lock();
    while (m_processedPageIndex < list.size()) {
        platform::Rect unit = source ? source->cropRectForPageAtIndex(m_processedPageIndex) : platform::Rect(0, 0, 1, 1);
        const auto& page = list[m_processedPageIndex];
        // A page left whole is skipped entirely: its file is not written again and its preview
        // stays.
        if (!page || unit == platform::Rect(0, 0, 1, 1)) {
            ++m_processedPageIndex;
            continue;
        }
        auto image = platform::Image::fromFile(page->pathToScannedData());
        if (!image) {
            ++m_processedPageIndex;
            continue;
        }
        platform::Rect rect = cropRectInImage(unit, page->rotation(), { double(image->pixelWidth()), double(image->pixelHeight()) });
        // The processor must be owned by a shared_ptr; otherwise this reference is empty, the
        // answer is dropped and the chain stops at this page.
        std::weak_ptr<MPScanPagesCropProcessor> weakSelf = weak_from_this();
        auto completion = [weakSelf](const std::string& croppedPath, const std::optional<platform::Error>& error) {
            if (auto self = weakSelf.lock())
                self->didCrop(croppedPath, error);
        };
        if (m_cropper)
            m_cropper(page->pathToScannedData(), rect, completion);
        else if (m_manager)
            m_manager->cropImageAtPath(page->pathToScannedData(), rect, weakSelf, completion);
        return;
    }
    if (auto delegate = m_delegate.lock())
        delegate->scanPagesCropProcessorDidCropPages(*this);
}

void MPScanPagesCropProcessor::didCrop(const std::string& croppedPath, const std::optional<platform::Error>& error)
{
    // The pages may have changed while the crop ran, so the index is checked against a fresh list.
    auto list = pages();
    if (error || m_processedPageIndex >= list.size() || !list[m_processedPageIndex]) {
        advance();
        return;
    }
    auto& page = list[m_processedPageIndex];
    // Only a cropped file that reads as an image replaces the page's file,
    // by a rename over it: until then the page keeps its own.
    auto image = platform::Image::fromFile(croppedPath);
    // The image is read before the move because croppedPath no longer names a file afterwards, and
    // the scaling below still needs the picture.
    if (!image || !MPItemReplacement::replaceItem(croppedPath, page->pathToScannedData(), true).ok()) {
        if (platform::FileManager::fileExists(croppedPath))
            (void)platform::FileManager::removeItem(croppedPath);
        advance();
        return;
    }
    // The smaller ratio makes the whole image fit: 2000 by 3000 on a 400 by 800 screen gives
    // min(0.2, 0.267) = 0.2.
    double factor = std::min(m_screenSize.width / image->pixelWidth(), m_screenSize.height / image->pixelHeight());
    // Set before scaleImage is called, so that an answer arriving during the call already matches.
    m_scaleOperationID = platform::UUID::create().string();
    if (!m_manager) {
        advance();
        return;
    }
    m_manager->scaleImage(image, platform::Value::dictionary({ { MPImageProcessingManager::kScaleFactorKey, factor } }), weak_from_this(),
        m_scaleOperationID);
}

void MPScanPagesCropProcessor::imageProcessingManagerDidFinishImageScaling(MPImageProcessingManager&, const platform::ImageRef& image,
    const platform::Value&, const std::string& operationID)
{
    // An answer to some other scaling request must not move the chain on.
    if (operationID != m_scaleOperationID)
        return;
    auto list = pages();
    if (m_processedPageIndex < list.size() && list[m_processedPageIndex] && image) {
        auto& page = list[m_processedPageIndex];
        // The scaled pixels are still unturned, as in the file, so the page's rotation is applied
        // here.
        auto oriented = platform::Image::fromImage(*image, image->scale(), scan_pages_crop_detail::orientationFor(page->rotation()));
        auto upright = MPDocumentCaptureImageUtils().imageByRotating(oriented);
        page->setPreviewImage(upright ? upright : oriented);
    }
    // Reached without a scaled image too: the page then keeps its earlier preview and the chain
    // goes on.
    advance();
}
