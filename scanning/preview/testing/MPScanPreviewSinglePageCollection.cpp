/*
 * Shows the owner's current page alone with a frame around it, and offers page changes and crop
 * changes as plain calls. Pages and images are asked from the weakly held owner when needed; kept
 * here are the current index, the crop mode and the crop rectangles by page index. Changes to the
 * page on show end in updatePageView, which lays out image and frame from that state.
 * showPageAtIndex and changeCropRectOfCurrentPage also notify the owner, while the scroll, apply
 * and reload calls do not.
 */
#include "scanning/preview/testing/MPScanPreviewSinglePageCollection.h"

#include <algorithm>

#include "platform/graphics/Image.h"
#include "scanning/MPScanPage.h"

PLATFORM_DEFINE_CLASS(MPScanPreviewSinglePageCollection);

namespace scan_single_page_collection_detail {

// Crop rectangles are fractions of the page, so this one covers all of it at any image size.
const platform::Rect kWholePage { 0, 0, 1, 1 };

} // namespace scan_single_page_collection_detail

void MPScanPreviewSinglePageCollection::viewDidLoad()
{
    view()->setBackgroundColor(platform::Color::white(0.96));
    m_pageImageView = platform::makeView<platform::ImageView>();
    m_pageImageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    view()->addSubview(m_pageImageView);
    m_cropFrameView = platform::makeView<platform::View>();
    m_cropFrameView->setBorderWidth(2);
    m_cropFrameView->setBorderColor(platform::Color::fromRGB255(0, 150, 214));
    view()->addSubview(m_cropFrameView);
    updatePageView();
}

void MPScanPreviewSinglePageCollection::viewDidLayoutSubviews()
{
    updatePageView();
}

std::size_t MPScanPreviewSinglePageCollection::pageCount()
{
    auto owner = m_owner.lock();
    return owner ? owner->collectionScanPages().size() : 0;
}

std::shared_ptr<MPScanPage> MPScanPreviewSinglePageCollection::currentPage()
{
    auto owner = m_owner.lock();
    if (!owner)
        return nullptr;
    auto pages = owner->collectionScanPages();
    return m_currentPageIndex < pages.size() ? pages[m_currentPageIndex] : nullptr;
}

void MPScanPreviewSinglePageCollection::setInCropMode(bool inCropMode)
{
    // Setting the same mode again keeps the rectangles; a real change in either direction drops
    // them, so they have to be read before crop mode ends.
    if (inCropMode == m_inCropMode)
        return;
    m_inCropMode = inCropMode;
    m_cropRects.clear();
    updatePageView();
}

void MPScanPreviewSinglePageCollection::reloadPages()
{
    const std::size_t count = pageCount();
    // Handled apart because count - 1 would wrap around at zero. Otherwise index 4 with three
    // pages left becomes 2.
    if (count == 0)
        m_currentPageIndex = 0;
    else
        m_currentPageIndex = std::min(m_currentPageIndex, count - 1);
    updatePageView();
}

platform::Rect MPScanPreviewSinglePageCollection::cropRectForPageIndex(std::size_t index)
{
    auto found = m_cropRects.find(index);
    return found == m_cropRects.end() ? scan_single_page_collection_detail::kWholePage : found->second;
}

void MPScanPreviewSinglePageCollection::applyCropRectForPageAtIndex(const platform::Rect& rect, std::size_t index)
{
    m_cropRects[index] = rect;
    if (index == m_currentPageIndex)
        updatePageView();
}

void MPScanPreviewSinglePageCollection::scrollToPageAtIndex(std::size_t index, bool)
{
    // An index past the end leaves the current page as it is.
    if (index < pageCount())
        m_currentPageIndex = index;
    updatePageView();
}

void MPScanPreviewSinglePageCollection::showPageAtIndex(std::size_t index)
{
    // The index changes first, so an owner that asks back during the call sees the new page.
    scrollToPageAtIndex(index, true);
    if (auto owner = m_owner.lock())
        owner->scanPageCollectionDidChangeCurrentPage();
}

void MPScanPreviewSinglePageCollection::changeCropRectOfCurrentPage(const platform::Rect& rect)
{
    m_cropRects[m_currentPageIndex] = rect;
    updatePageView();
    if (auto owner = m_owner.lock())
        owner->scanPageCollectionDidChangeCropRectForCurrentPage();
}

// The page fitted into 80 % of the view's width and 95 % of its height;
// the frame follows the crop rectangle (y upwards) in crop mode and
// outlines the whole page otherwise.
void MPScanPreviewSinglePageCollection::updatePageView()
{
    // The calls above may come before viewDidLoad has made the views; it calls this method itself
    // once they exist.
    if (!m_pageImageView)
        return;
    auto owner = m_owner.lock();
    // currentPage() also checks the index, so the owner is asked only for a page that exists.
    auto image = owner && currentPage() ? owner->collectionPreviewImageAtIndex(m_currentPageIndex) : nullptr;
    m_pageImageView->setImage(image);
    m_cropFrameView->setHidden(!image);
    const platform::Rect bounds = view()->bounds();
    if (!image || image->size().width <= 0 || image->size().height <= 0)
        return;
    // The smaller ratio wins, so both limits hold. An image of 200 by 400 in a view of 400 by 1000
    // gives 1.6 and 2.375, so it is drawn 320 by 640 at 40, 180.
    const double scale = std::min(bounds.size.width * 0.8 / image->size().width, bounds.size.height * 0.95 / image->size().height);
    const platform::Size fitted { image->size().width * scale, image->size().height * scale };
    const platform::Rect pageFrame { (bounds.size.width - fitted.width) / 2, (bounds.size.height - fitted.height) / 2, fitted.width,
        fitted.height };
    m_pageImageView->setFrame(pageFrame);
    const platform::Rect crop = m_inCropMode ? cropRectForPageIndex(m_currentPageIndex) : scan_single_page_collection_detail::kWholePage;
    // The crop's y counts from the bottom, the view's from the top. With y 0.1 and height 0.5 the
    // top edge is 1 - 0.1 - 0.5 = 0.4 down the page, which for a height of 640 is 256 below its
    // top.
    m_cropFrameView->setFrame({ pageFrame.origin.x + crop.origin.x * fitted.width,
        pageFrame.origin.y + (1 - crop.origin.y - crop.size.height) * fitted.height, crop.size.width * fitted.width,
        crop.size.height * fitted.height });
}
