/*
 * Lays the pages of a PDF side by side in a paging scroll view and lets a double tap enlarge the
 * visible one. Rebuilding starts again from the first page; after that, scrolling decides which
 * page is visible, adds its neighbours and drops distant ones. Page images are drawn one at a time
 * on a background queue and handed over on the main queue, where each finished image starts the
 * next. Layout, scrolling and zooming share the zoom flag and the visible index, and two further
 * flags keep nested size and scroll callbacks from acting halfway through a layout.
 */
#include "printui/pdf/GBPDFDocumentPreviewView.h"

#include <algorithm>
#include <cmath>

#include "PrintKit/PrintService/Spool/MPPDFHelper.h"
#include "core/system/UIDevice+MPExtension.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/Event.h"

PLATFORM_DEFINE_CLASS(GBPDFDocumentPreviewView);

namespace pdf_document_preview_detail {

// How far the views around the page in view reach: three on each side
// exist, one on each side is added as the page changes.
constexpr long kKeptPagesAround = 3;
constexpr double kFullScreenLayoutDuration = 0.3;

// The upper bound is applied first, so the lower one wins should they cross; std::clamp would not
// allow that case.
double clampBetween(double value, double low, double high) { return std::max(low, std::min(value, high)); }

} // namespace pdf_document_preview_detail

// The order matters: rebuildPaperViews does nothing without a content view, so that is added
// first. The preview becomes its own delegate last, once the first pages are in place.
std::shared_ptr<GBPDFDocumentPreviewView> GBPDFDocumentPreviewView::create(platform::Rect frame)
{
    auto preview = platform::makeView<GBPDFDocumentPreviewView>(frame);
    const bool pad = UIDevice_MPExtension::iPadInterface();
    preview->setBackgroundColor(pad ? platform::Color::fromRGB255(221, 221, 221) : platform::Color::whiteColor());
    preview->setClipsToBounds(true);
    preview->setScrollEnabled(true);
    preview->setPagingEnabled(true);
    preview->setBounces(true);
    preview->setAlwaysBounceVertical(true);
    preview->m_contentView = platform::makeView<platform::View>(platform::Rect { 0, 0, frame.width(), frame.height() });
    preview->m_contentView->setAutoresizingMask(pad ? platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight
                                                    : platform::AutoresizingNone);
    preview->addSubview(preview->m_contentView);
    preview->rebuildPaperViews();
    preview->setDelegate(std::static_pointer_cast<GBPDFDocumentPreviewView>(preview->self()));
    return preview;
}

GBPDFDocumentPreviewView::~GBPDFDocumentPreviewView() = default;

// Compares pointers, not contents: handing in the same document object again rebuilds nothing.
void GBPDFDocumentPreviewView::setPDFDocument(std::shared_ptr<platform::PDFFile> document)
{
    if (document == m_document)
        return;
    m_document = std::move(document);
    rebuildPaperViews();
}

// The info is always stored, but pages are rebuilt only if the imageable size moved by more than a
// point on either side. A null info counts as a size of zero.
void GBPDFDocumentPreviewView::setPrintInfo(std::shared_ptr<GBPrintInfo> info)
{
    m_printInfo = std::move(info);
    platform::Size size = m_printInfo ? m_printInfo->imageablePageRect().size : platform::Size {};
    if (std::fabs(size.width - m_currentPageSize.width) > 1 || std::fabs(size.height - m_currentPageSize.height) > 1) {
        rebuildPaperViews();
        setNeedsLayout();
        setNeedsDisplay();
    }
    m_currentPageSize = size;
}

// Rebuilds without comparing anything, for changes that the two setters above do not detect.
void GBPDFDocumentPreviewView::updateContent() { rebuildPaperViews(); }

// A selected range takes precedence over the document's own count. The result is at least 1, even
// with no document, so there is always a page to lay out and the last index never falls below
// zero.
unsigned long GBPDFDocumentPreviewView::pageCount() const
{
    if (m_printInfo && m_printInfo->pageRangeEnum() != 0)
        return std::max<unsigned long>(1, m_printInfo->selectedPageCount());
    if (m_document)
        return static_cast<unsigned long>(std::max(1, m_document->pageCount()));
    return 1;
}

// Shown pages count from the start of the selected range: with a range location of 4, shown page 0
// is document page 4.
unsigned long GBPDFDocumentPreviewView::documentPageIndexForShownPage(unsigned long index) const
{
    return index + (m_printInfo ? m_printInfo->pageRange().location : 0);
}

// Null without a document or past its last page; the paper view is then created without a page,
// and loading draws no image for it.
std::shared_ptr<platform::PDFPage> GBPDFDocumentPreviewView::documentPageForShownPage(unsigned long index) const
{
    if (!m_document)
        return nullptr;
    unsigned long pageIndex = documentPageIndexForShownPage(index);
    if (pageIndex >= static_cast<unsigned long>(m_document->pageCount()))
        return nullptr;
    return m_document->page(static_cast<int>(pageIndex));
}

// Values outside 1 to 4 and repeats are ignored. The rest only corrects the scroll position, since
// the size of the bounds stays as it is.
void GBPDFDocumentPreviewView::setOrientation(int orientation)
{
    if (orientation < 1 || orientation > 4 || orientation == m_orientation)
        return;
    m_orientation = orientation;
    for (const auto& paper : paperViews())
        paper->setNeedsLayout();
    platform::Rect b = bounds();
    // The zoomed page is held within its content: with content 800 wide and bounds 400 wide, an x
    // of 500 comes back to 400. If the content is smaller than the bounds, the limit is 0.
    if (m_inSinglePageZoomMode) {
        platform::Size content = m_contentView->bounds().size;
        platform::Rect held = b;
        held.origin.x = pdf_document_preview_detail::clampBetween(b.x(), 0, std::max(0.0, content.width - b.width()));
        held.origin.y = pdf_document_preview_detail::clampBetween(b.y(), 0, std::max(0.0, content.height - b.height()));
        if (!(held == b))
            setBounds(held);
        return;
    }
    // An offset resting between two pages goes back to the visible one. With a width of 320 and an
    // x of 480 the remainder is 160, so visible page 1 puts x at 320. The width check keeps fmod
    // from dividing by zero.
    const double pageWidth = std::floor(b.width());
    if (pageWidth >= 1 && std::fmod(std::floor(b.x()), pageWidth) > 1) {
        b.origin.x = b.width() * static_cast<double>(m_visiblePageIndex);
        setBounds(b);
    }
}

// The delegate hears of real changes only, and the index is stored first so that it can already
// read the new one.
void GBPDFDocumentPreviewView::setVisiblePageIndex(unsigned long index)
{
    if (index == m_visiblePageIndex)
        return;
    m_visiblePageIndex = index;
    if (auto delegate = pagingDelegate())
        delegate->previewViewDidChangeVisiblePageIndex(*this, index);
}

void GBPDFDocumentPreviewView::setFullScreenMode(bool fullScreen)
{
    if (fullScreen == m_inFullScreenMode)
        return;
    m_inFullScreenMode = fullScreen;
    // Every page takes up the new layout, but only the visible one animates; the others are out of
    // view and are laid out at once. In zoom mode none animates.
    for (const auto& paper : paperViews()) {
        paper->setNeedsLayout();
        if (paper->index() == m_visiblePageIndex && !m_inSinglePageZoomMode)
            platform::View::animate(pdf_document_preview_detail::kFullScreenLayoutDuration, [&] { paper->layoutIfNeeded(); });
        else
            paper->layoutIfNeeded();
    }
}

void GBPDFDocumentPreviewView::setLoadingImage(bool loading)
{
    if (loading == m_loadingImage)
        return;
    m_loadingImage = loading;
    if (m_loadingImageObserver)
        m_loadingImageObserver(loading);
}

// The content view's subviews are the only record of which pages exist. The list is a separate
// copy, so callers may remove pages while walking it.
std::vector<std::shared_ptr<MPPDFPaperView>> GBPDFDocumentPreviewView::paperViews() const
{
    std::vector<std::shared_ptr<MPPDFPaperView>> views;
    if (!m_contentView)
        return views;
    for (const auto& subview : m_contentView->subviews())
        if (auto paper = std::dynamic_pointer_cast<MPPDFPaperView>(subview))
            views.push_back(paper);
    return views;
}

std::shared_ptr<MPPDFPaperView> GBPDFDocumentPreviewView::paperViewWithIndex(unsigned long index) const
{
    for (const auto& paper : paperViews())
        if (paper->index() == index)
            return paper;
    return nullptr;
}

std::vector<std::shared_ptr<MPPDFPaperView>> GBPDFDocumentPreviewView::pageViewsInRange(unsigned long location, unsigned long length) const
{
    std::vector<std::shared_ptr<MPPDFPaperView>> views;
    // Subtracting after the first test avoids the overflow that location + length could cause.
    // Location 2 with length 3 gives pages 2, 3 and 4.
    for (const auto& paper : paperViews())
        if (paper->index() >= location && paper->index() - location < length)
            views.push_back(paper);
    return views;
}

void GBPDFDocumentPreviewView::makeAllPaperSubviewsHidden(bool hidden)
{
    for (const auto& paper : paperViews())
        paper->setHidden(hidden);
}

// True only if a page was added. An index past the end or already present is refused, so callers
// may ask for overlapping ranges without making duplicates.
bool GBPDFDocumentPreviewView::installPageViewAtIndex(unsigned long index)
{
    if (index >= pageCount() || paperViewWithIndex(index))
        return false;
    const platform::Size size = bounds().size;
    // Pages sit in a row, each as wide as the bounds: at width 320, page 3 starts at x 960.
    auto paper = MPPDFPaperView::create({ static_cast<double>(index) * size.width, 0, size.width, size.height },
        documentPageForShownPage(index), m_printInfo);
    paper->setIndex(index);
    paper->setBackgroundColor(backgroundColor());
    paper->setUserInteractionEnabled(true);
    // The new page fades in by itself: a cross-fade of the whole content
    // view would picture every page of the document's width each time.
    paper->setAlpha(0);
    m_contentView->addSubview(paper);
    platform::View::animate(kPageFadeDuration, [&] { paper->setAlpha(1); });
    return true;
}

bool GBPDFDocumentPreviewView::installPageViewsInRange(unsigned long location, unsigned long length)
{
    bool added = false;
    // The install call stands before the || so that it runs for every index, even after an earlier
    // page was added.
    for (unsigned long index = location; index - location < length; ++index)
        added = installPageViewAtIndex(index) || added;
    // Asked for even if nothing was added, as pages already present may still be waiting for an
    // image.
    loadImageIfNeeded();
    return added;
}

void GBPDFDocumentPreviewView::removePageViewsInRange(unsigned long location, unsigned long length)
{
    for (const auto& paper : pageViewsInRange(location, length))
        paper->removeFromSuperview();
}

// Throws away every page and returns to page 0 at normal size. The zoom flag, the paging setting
// and the visible index are reset here too, so callers need not leave zoom mode first.
void GBPDFDocumentPreviewView::rebuildPaperViews()
{
    if (!m_contentView)
        return;
    // Walks a copy, because each removal changes the content view's own list.
    for (const auto& subview : std::vector<platform::ViewRef>(m_contentView->subviews()))
        subview->removeFromSuperview();
    const unsigned long count = pageCount();
    // Only the first page and its neighbour are made now; scrollViewDidScroll adds the others as
    // they come near.
    installPageViewsInRange(0, count == 1 ? 1 : 2);
    const platform::Size size = bounds().size;
    // The offset returns to the origin, so the content starts there too.
    platform::Rect content { 0, 0, static_cast<double>(count) * size.width, size.height };
    m_contentView->setFrame(content);
    m_contentView->setBounds(content);
    setContentSize(content.size);
    setContentOffset({ 0, 0 });
    if (m_inSinglePageZoomMode) {
        makeAllPaperSubviewsHidden(false);
        m_inSinglePageZoomMode = false;
        setPagingEnabled(true);
    }
    // The first page is in view again: say so, rather than leave an index
    // that may lie past the new page count.
    setVisiblePageIndex(0);
}

void GBPDFDocumentPreviewView::scrollViewDidScroll(platform::ScrollView&)
{
    // Offsets set during our own layout, or while one page is zoomed, do not tell which page is in
    // view and must not change the index.
    if (m_subviewFramesUpdatePending || m_inSinglePageZoomMode)
        return;
    if (auto delegate = pagingDelegate())
        delegate->previewViewDidScroll(*this);
    const double w = bounds().width();
    // Written as a negation so that a NaN width is turned away along with zero, before the
    // division below.
    if (!(w > 0))
        return;
    const long count = static_cast<long>(pageCount());
    const double x = contentOffset().x;
    // Rounds to the nearest page, changing over at the halfway point. With w 320, x 150 gives page
    // 0 and x 500 gives page 2. The clamp then absorbs the bounce past either end.
    long d = static_cast<long>(std::floor((x - w / 2) / w)) + 1;
    d = std::max(0L, std::min(d, count - 1));
    setVisiblePageIndex(static_cast<unsigned long>(d));
    const long first = std::max(0L, d - 1);
    // Covers the page before, the visible one and the one after: d 5 asks for 4 to 6, d 0 for 0
    // and 1. An index past the end is refused by the install itself. Far pages are cleared only
    // when this added something.
    if (installPageViewsInRange(static_cast<unsigned long>(first), static_cast<unsigned long>(d + 1 - first + 1))) {
        using pdf_document_preview_detail::kKeptPagesAround;
        // At d 6 this removes pages 0 to 2 and keeps 3 onwards.
        if (d >= kKeptPagesAround + 1)
            removePageViewsInRange(0, static_cast<unsigned long>(d - kKeptPagesAround));
        // At d 6 of 20 pages this removes 10 to 19; the test also keeps the length from going
        // negative before it turns unsigned.
        if (d + kKeptPagesAround + 1 < count)
            removePageViewsInRange(static_cast<unsigned long>(d + kKeptPagesAround + 1),
                static_cast<unsigned long>(count - (d + kKeptPagesAround + 1)));
    }
}

// The visible page goes first so that the reader waits least; the others follow in subview order.
// Nothing is returned once no page is waiting.
std::optional<unsigned long> GBPDFDocumentPreviewView::nextPageIndexForLoading() const
{
    if (auto visible = visiblePaperView(); visible && visible->isLoading())
        return visible->index();
    for (const auto& paper : paperViews())
        if (paper->isLoading())
            return paper->index();
    return std::nullopt;
}

// Gives two pixels for each point of preview width: a page 600 by 800 shown 375 wide gets 1.25, an
// image of 750 by 1000. A result of 0 means that no image should be drawn, as for empty or
// non-finite sizes.
double GBPDFDocumentPreviewView::imageScaleForPage(platform::Size pageSize, double previewWidth)
{
    if (!(pageSize.width > 0 && pageSize.height > 0 && previewWidth > 0) || !std::isfinite(pageSize.width)
        || !std::isfinite(pageSize.height) || !std::isfinite(previewWidth))
        return 0;
    double scale = 2 * previewWidth / pageSize.width;
    const double longer = std::max(pageSize.width, pageSize.height);
    // Half a pixel short of the bound: the bitmap's size is rounded up
    // from a single-precision scale.
    if (longer * scale > kMaximumImageSide - 0.5)
        scale = (kMaximumImageSide - 0.5) / longer;
    // A very long, thin page can be left with less than one pixel on its short side after the cap.
    if (pageSize.width * scale < 1 || pageSize.height * scale < 1)
        return 0;
    return scale;
}

// Starts at most one drawing at a time and only while the preview has a superview. May be called
// freely: it returns at once if there is nothing to do, and each finished drawing calls it again
// until no page is waiting.
void GBPDFDocumentPreviewView::loadImageIfNeeded()
{
    std::optional<unsigned long> next = nextPageIndexForLoading();
    if (!next || m_loadingImage || !m_document || !superview())
        return;
    // Raised before the work is queued, so that another call in the meantime does not start a
    // second drawing.
    setLoadingImage(true);
    std::shared_ptr<platform::PDFPage> page = documentPageForShownPage(*next);
    const double scale = page ? imageScaleForPage(MPPDFHelper::pageSizeWithPDFPage(*page), frame().width()) : 0;
    // Weak references, so that a drawing under way does not keep a removed page or a closed
    // preview alive; its image is then simply dropped.
    std::weak_ptr<MPPDFPaperView> weakPaper = paperViewWithIndex(*next);
    std::weak_ptr<GBPDFDocumentPreviewView> weakSelf = std::static_pointer_cast<GBPDFDocumentPreviewView>(self());
    // The page keeps its document open while it is drawn; it goes back to
    // the main thread to be let go there, with the image.
    platform::DispatchQueue::global(platform::DispatchQueue::Priority::High)->async([page, scale, weakPaper, weakSelf]() mutable {
        std::shared_ptr<platform::Image> image;
        if (page && scale > 0)
            image = MPPDFHelper::imageWithPDFPage(page.get(), static_cast<float>(scale));
        platform::DispatchQueue::main()->async([page = std::move(page), image = std::move(image), weakPaper, weakSelf]() mutable {
            page.reset();
            if (auto paper = weakPaper.lock())
                paper->setImage(std::move(image));
            if (auto preview = weakSelf.lock()) {
                // Must be cleared before the next call, which would otherwise return at its first
                // check.
                preview->setLoadingImage(false);
                preview->loadImageIfNeeded();
            }
        });
    });
}

void GBPDFDocumentPreviewView::didMoveToSuperview()
{
    ScrollView::didMoveToSuperview();
    // Pages installed while the preview was off screen wait for it.
    loadImageIfNeeded();
}

// Finds the scroll offset and size at which the page becomes twice as wide or high as the view,
// whichever needs the larger factor. The touch is in bounds coordinates, which include the scroll
// offset.
platform::Rect GBPDFDocumentPreviewView::calculateZoomedPageBounds(const MPPDFPaperView& paperView, platform::Point touch) const
{
    const platform::Rect page = paperView.pageFrame();
    const platform::Rect b = bounds();
    if (!(b.width() > 0 && b.height() > 0))
        return b;
    std::optional<platform::Size> pageSize;
    if (paperView.PDFPage())
        pageSize = MPPDFHelper::pageSizeWithPDFPage(*paperView.PDFPage());
    const unsigned orientation = m_printInfo ? m_printInfo->printOrientationForPDFPage(pageSize) : 0;
    // For orientation 1 the page's sides are measured against the opposite sides of the view.
    // Otherwise a page 360 by 500 in bounds of 400 by 600 needs 1.8 for the width and about 1.67
    // for the height, so f is 1.8.
    double f = orientation == 1 ? std::max(2 * page.height() / b.width(), 2 * page.width() / b.height())
                                : std::max(2 * page.width() / b.width(), 2 * page.height() / b.height());
    // A page not laid out yet has no size: zooming never shrinks.
    f = std::max(f, 1.0);
    // Keeps the touched point under the finger. With f 1.8 and a touch 100 from the left edge,
    // that point moves to 180 in the content, and the offset of 80 shows it at 100 again.
    return { (touch.x - b.minX()) * (f - 1), (touch.y - b.minY()) * (f - 1), f * b.width(), f * b.height() };
}

// The size of r is that of one page, not of the whole content, and its origin is the scroll offset
// wanted afterwards. When zoomed, the content is a single page; otherwise it is a row of all
// pages.
void GBPDFDocumentPreviewView::updateSubviewsFramesForPageBounds(const platform::Rect& r)
{
    // Held up until the offset is set, as the content size and offset pass through values that
    // scrollViewDidScroll would take for a page change.
    m_subviewFramesUpdatePending = true;
    const double n = m_inSinglePageZoomMode ? 1 : static_cast<double>(pageCount());
    platform::Rect content { 0, 0, n * r.width(), r.height() };
    m_contentView->setFrame(content);
    m_contentView->setBounds(content);
    setContentSize(content.size);
    platform::Point offset = r.origin;
    const bool pad = UIDevice_MPExtension::iPadInterface();
    for (const auto& paper : paperViews()) {
        const unsigned long j = paper->index();
        // The other pages keep their old frames while zoomed; leaving zoom lays them out again.
        if (m_inSinglePageZoomMode && j != m_visiblePageIndex)
            continue;
        const double x = m_inSinglePageZoomMode ? 0 : static_cast<double>(j) * r.width();
        paper->setFrame({ x, 0, r.width(), r.height() });
        paper->setBounds({ 0, 0, r.width(), r.height() });
        // When paging on the pad, the offset is worked out from the visible page, not taken from
        // r, so that page stays in view as the width changes. Page 2 at a new width of 1024 gives
        // 2048.
        if (pad && j == m_visiblePageIndex) {
            if (m_inSinglePageZoomMode)
                offset.x += x;
            else
                offset = { x, 0 };
        }
    }
    setContentOffset(offset);
    m_subviewFramesUpdatePending = false;
}

platform::Rect GBPDFDocumentPreviewView::contentViewBoundsForBounds(const platform::Rect& n, const platform::Rect& o) const
{
    return contentViewBoundsForBounds(n, o, m_contentView->bounds().size);
}

// Takes the new bounds n, the old bounds o and the content size from before the change. While
// zoomed it assumes a rotation, where the old height becomes the new width, and bounds() must
// already be the new ones. While paging, n is returned untouched.
platform::Rect GBPDFDocumentPreviewView::contentViewBoundsForBounds(const platform::Rect& n, const platform::Rect& o, platform::Size content) const
{
    if (!m_inSinglePageZoomMode)
        return n;
    // True if the old view lay within a point of the left or right edge; atEnd does the same for
    // top and bottom.
    const bool atSide = std::fabs(o.x()) < 1 || std::fabs(content.width - o.width() - o.x()) < 1;
    const bool atEnd = std::fabs(o.y()) < 1 || std::fabs(content.height - o.height() - o.y()) < 1;
    platform::Point origin;
    if (atSide && atEnd) {
        // A right or bottom edge in view stays in view across a rotation.
        origin = o.origin;
        // Old bounds of 400 by 600 at x 320 touch the right edge of content 720 wide. The new x is
        // 320 + 400 - 600 = 120, and 120 plus the new width of 600 is 720 again.
        if (std::fabs(o.x()) > 1)
            origin.x += o.width() - o.height();
        if (std::fabs(o.y()) > 1)
            origin.y += o.height() - o.width();
    } else {
        using pdf_document_preview_detail::clampBetween;
        const platform::Rect now = bounds();
        // Away from the corners the centre is kept. Bounds of 400 by 600 at x 160 have their
        // centre at 360; with the new width of 600, x becomes 60. The clamp keeps the view inside
        // the content.
        origin.x = clampBetween(o.x() + o.width() / 2 - o.height() / 2, 0, std::max(0.0, content.width - now.width()));
        origin.y = clampBetween(o.y() + o.height() / 2 - o.width() / 2, 0, std::max(0.0, content.height - now.height()));
    }
    return { origin, content };
}

void GBPDFDocumentPreviewView::setFrame(const platform::Rect& newFrame)
{
    const platform::Rect old = frame();
    // The base class may change the bounds and report scrolling from within this call. Both flags
    // hold those reactions back, so that the pages are laid out once, below, from the final size.
    m_subviewFramesUpdatePending = true;
    m_settingFrame = true;
    ScrollView::setFrame(newFrame);
    m_settingFrame = false;
    m_subviewFramesUpdatePending = false;
    if (frame() == old || !m_contentView)
        return;
    platform::Rect r = bounds();
    if (m_inSinglePageZoomMode) {
        // In zoom mode the zoomed size is worked out anew for the changed view, around its centre
        // in place of a touch.
        if (auto visible = visiblePaperView())
            r = calculateZoomedPageBounds(*visible, { r.x() + r.width() / 2, r.y() + r.height() / 2 });
    }
    updateSubviewsFramesForPageBounds(r);
}

void GBPDFDocumentPreviewView::setBounds(const platform::Rect& newBounds)
{
    const platform::Rect old = bounds();
    // The zoomed content keeps its size across a rotation: taken before
    // the platform resizes the content view with the preview.
    const platform::Size content = m_contentView ? m_contentView->bounds().size : platform::Size {};
    ScrollView::setBounds(newBounds);
    // The frame's own handling lays the pages out once.
    if (m_settingFrame || !m_contentView)
        return;
    // Scrolling changes only the origin of the bounds and ends here; laying out every page at each
    // step would be needless.
    if (std::fabs(newBounds.width() - old.width()) <= 1 && std::fabs(newBounds.height() - old.height()) <= 1)
        return;
    updateSubviewsFramesForPageBounds(contentViewBoundsForBounds(newBounds, old, content));
    setNeedsLayout();
    setNeedsDisplay();
}

// Works in two stages: it first rearranges content, offset and page without animation so that the
// page does not jump, then animates to the target rectangle. Does nothing if the visible page has
// no view.
void GBPDFDocumentPreviewView::toggleZoomAtPoint(platform::Point touch)
{
    auto visible = visiblePaperView();
    if (!visible)
        return;
    // Switched first, because the helpers below branch on it. Zooming in moves the offset to 0,
    // which scrollViewDidScroll would otherwise read as a turn to page 0.
    m_inSinglePageZoomMode = !m_inSinglePageZoomMode;
    setPagingEnabled(!m_inSinglePageZoomMode);
    const platform::Rect b = bounds();
    platform::Rect zoomed;
    if (m_inSinglePageZoomMode) {
        // Computed before the offset is reset, since the touch and the bounds are still in the old
        // scroll coordinates.
        zoomed = calculateZoomedPageBounds(*visible, touch);
        platform::Rect one { 0, 0, b.width(), b.height() };
        m_contentView->setBounds(one);
        m_contentView->setFrame(one);
        setContentOffset(m_contentView->frame().origin);
        setContentSize(one.size);
        visible->setFrame(one);
        visible->setBounds(one);
        // Every page is hidden before the visible one is shown again, as neighbours would overlap
        // the enlarged page.
        makeAllPaperSubviewsHidden(true);
        visible->setHidden(false);
    } else {
        const double w = b.width(), h = b.height();
        const double i = static_cast<double>(m_visiblePageIndex);
        // The content widens to the full row again but keeps its zoomed height, which the
        // animation then shrinks.
        platform::Rect all { 0, 0, static_cast<double>(pageCount()) * w, m_contentView->bounds().height() };
        m_contentView->setBounds(all);
        m_contentView->setFrame(all);
        const platform::Point oldOffset = contentOffset();
        const platform::Point newOffset { i * w, oldOffset.y };
        setContentOffset(newOffset);
        setContentSize(all.size);
        platform::Rect kept = visible->frame();
        // Shifts the page by as much as the offset, so it stays put on screen. With w 400, page 2
        // and an old offset of 80, the offset becomes 800 and the page's x 720: still 80 left of
        // the view's edge.
        kept.origin = { newOffset.x - oldOffset.x, 0 };
        visible->setFrame(kept);
        zoomed = { i * w, 0, w, h };
    }
    // Copied for the completion block, because the mode may have changed again by the time it
    // runs.
    const bool leaving = !m_inSinglePageZoomMode;
    std::weak_ptr<GBPDFDocumentPreviewView> weakSelf = std::static_pointer_cast<GBPDFDocumentPreviewView>(self());
    platform::View::animate(
        kZoomAnimationDuration,
        [&] {
            updateSubviewsFramesForPageBounds(zoomed);
            m_contentView->layoutIfNeeded();
        },
        [weakSelf, leaving](bool) {
            if (auto preview = weakSelf.lock())
                preview->showAnimationDidStop(leaving);
        });
}

// Neighbouring pages come back only after zooming out has finished, so they do not show beside a
// page that is still shrinking.
void GBPDFDocumentPreviewView::showAnimationDidStop(bool unzoomed)
{
    if (unzoomed)
        makeAllPaperSubviewsHidden(false);
}

void GBPDFDocumentPreviewView::touchesBegan(const platform::TouchSet& touches, const platform::Event& event)
{
    ScrollView::touchesBegan(touches, event);
}

void GBPDFDocumentPreviewView::touchesEnded(const platform::TouchSet& touches, const platform::Event& event)
{
    for (const auto& touch : touches) {
        if (touch->tapCount() == 2) {
            toggleZoomAtPoint(touch->locationInView(this));
            // One toggle per event: a second double tap in the same set would undo the first.
            break;
        }
    }
    // The platform's handling passes them on to the next responder.
    ScrollView::touchesEnded(touches, event);
}
