/*
 * Shows scanned pages side by side in a scroll view, building views for the slots on or near the
 * screen and letting a long press reorder them. The data source supplies the count and the images.
 * After a reload, scroll callbacks reach syncVisiblePages, which drops and installs slots and
 * reports a new current page. Page views carry their slot number, labels and shadows carry it as a
 * tag, and layout computes frames from it. In reorder mode a drag renumbers the page views as it
 * goes, and the data source hears of the move when the finger lifts.
 */
#include "scanning/pages/MPScannedPagesPreviewView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"
#include "scanning/views/MPSelectionImageView.h"

PLATFORM_DEFINE_CLASS(MPScannedPageView);
PLATFORM_DEFINE_CLASS(MPScannedPagesPreviewView);

namespace scanned_pages_detail {

// Tolerance of about 1.2e-7 for comparing doubles that come out of subtractions.
constexpr double kEpsilon = std::numeric_limits<float>::epsilon();
constexpr double kGlowOutset = 2;
// Measured from the page frame, or from the glow's frame when the glow is showing.
constexpr double kShadowOutset = 7;
constexpr double kShadowCapInset = 12;
// The finger rests this far above the lifted page's bottom edge.
constexpr double kLiftMargin = 5;
constexpr double kLiftDuration = 0.05;
// Upper limits on slots per screen in reorder mode; a shorter document gets fewer, wider slots.
constexpr std::size_t kReorderSlotsPad = 10;
constexpr std::size_t kReorderSlotsPhone = 5;

// Negative insets enlarge: growing by 7 moves the origin by -7 on both axes and adds 14 to the
// width and the height.
platform::Rect grown(const platform::Rect& r, double by)
{
    return r.insetBy(-by, -by);
}

} // namespace scanned_pages_detail

// The strip hears its own scrolling through this relay, which it owns.
class MPScannedPagesPreviewView::ScrollRelay : public platform::ScrollViewDelegate {
public:
    // Holds a plain reference, so no callback may arrive after the strip is gone.
    explicit ScrollRelay(MPScannedPagesPreviewView& strip) : m_strip(strip) { }
    void scrollViewDidScroll(platform::ScrollView&) override { m_strip.syncVisiblePages(); }
    void scrollViewWillBeginDragging(platform::ScrollView&) override { m_strip.setScrolling(true); }
    void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override
    {
        // With momentum left the strip is still moving, and scrollViewDidEndDecelerating clears
        // the flag instead.
        if (!willDecelerate)
            m_strip.setScrolling(false);
    }
    void scrollViewDidEndDecelerating(platform::ScrollView&) override { m_strip.setScrolling(false); }

private:
    MPScannedPagesPreviewView& m_strip;
};

MPScannedPagesPreviewView::MPScannedPagesPreviewView()
{
    setup();
}

MPScannedPagesPreviewView::MPScannedPagesPreviewView(platform::Rect frame)
    : platform::ScrollView(frame)
{
    setBackgroundColor(platform::Color::clear());
    setup();
}

MPScannedPagesPreviewView::~MPScannedPagesPreviewView()
{
    // The timer's action captures `this`, so it must not fire after destruction.
    cancelAutoScroll();
}

void MPScannedPagesPreviewView::setup()
{
    m_relay = std::make_shared<ScrollRelay>(*this);
    setClipsToBounds(false);
    setPagingEnabled(true);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setBounces(true);
    platform::ScrollView::setDelegate(m_relay);
    setContentSize(bounds().size);
    m_numberOfPagesWithinBounds = 1;
    // The baseline for reportCurrentPage, which tells the delegate only about changes from this
    // value.
    m_savedCurrentPageIndex = currentPageIndex();
}

void MPScannedPagesPreviewView::setDataSource(const std::shared_ptr<MPScannedPagesPreviewViewDataSource>& dataSource)
{
    // Setting the same source again does not reload; changed pages need an explicit reload().
    if (dataSource == m_dataSource.lock())
        return;
    m_dataSource = dataSource;
    reload();
}

// Geometry.

double MPScannedPagesPreviewView::maxDistanceBetweenPageCenters() const
{
    // Caps the slot width by the height: bounds 480 high allow slots of at most 360.
    return std::round(0.75 * bounds().height());
}

// With bounds of 320 by 480, one page per screen gives min(320, 360) = 320 and five give 64.
double MPScannedPagesPreviewView::pageContentRectWidth() const
{
    // Entering reorder mode without pages sets the count to 0; using at least 1 avoids a division
    // by zero.
    const double perScreen = static_cast<double>(std::max<std::size_t>(m_numberOfPagesWithinBounds, 1));
    return std::min(std::round(bounds().width() / perScreen), maxDistanceBetweenPageCenters());
}

platform::Rect MPScannedPagesPreviewView::contentRectForPageAtIndex(std::size_t index) const
{
    const double slot = pageContentRectWidth();
    return { static_cast<double>(index) * slot, 0, slot, bounds().height() };
}

// Maps a content x to a slot and clamps both ends: with slots of 320, x = 650 gives slot 2, a
// negative x gives 0, and anything at or past the content width gives the last page. Without pages
// the result is 0, so callers must check the count before using it as a page.
std::size_t MPScannedPagesPreviewView::pageIndexAtContentPoint(platform::Point point) const
{
    const double width = contentSize().width;
    if (point.x >= width && width > 0)
        return m_numberOfPages > 0 ? m_numberOfPages - 1 : 0;
    const double slot = pageContentRectWidth();
    if (point.x > 0 && slot > 0)
        return static_cast<std::size_t>(point.x / slot);
    return 0;
}

// With labels on, the bottom inset makes room for the label line: a gap of 5 plus a height of 15
// fits into 30 on a pad, and 5 plus 10 into 20 elsewhere.
platform::EdgeInsets MPScannedPagesPreviewView::pageEdgeInsets() const
{
    if (platform::isPadIdiom())
        return m_showsPageLabels ? platform::EdgeInsets { 10, 10, 30, 10 } : platform::EdgeInsets { 50, 30, 50, 30 };
    return m_showsPageLabels ? platform::EdgeInsets { 10, 5, 20, 5 } : platform::EdgeInsets { 53, 5, 53, 5 };
}

// Fits the image into the slot's inset box, keeping its proportions and centring it. On a phone
// with labels, a slot of 320 by 480 leaves a box of 310 by 450; an image of 600 by 900 is narrower
// than that, so it becomes 300 by 450 and moves right by 5. Without an image, or with an empty
// size, the whole box is returned.
platform::Rect MPScannedPagesPreviewView::frameForPageAtIndex(std::size_t index, const platform::Image* image) const
{
    const auto slot = contentRectForPageAtIndex(index);
    const auto insets = pageEdgeInsets();
    platform::Rect box { slot.x() + insets.left, insets.top, slot.width() - insets.left - insets.right,
        bounds().height() - insets.top - insets.bottom };
    if (!image || box.height() <= 0)
        return box;
    const auto size = image->size();
    if (size.width <= 0 || size.height <= 0)
        return box;
    // Compares width to height ratios: a larger one for the image means the width is the limit and
    // the height shrinks.
    const double a = size.width / size.height;
    const double b = box.width() / box.height();
    if (a > b) {
        const double height = std::round(box.width() / a);
        box.origin.y += std::round((box.height() - height) * 0.5);
        box.size.height = height;
    } else if (a < b) {
        const double width = std::round(box.height() * a);
        box.origin.x += std::round((box.width() - width) * 0.5);
        box.size.width = width;
    }
    return box;
}

platform::Rect MPScannedPagesPreviewView::frameForPageLabelAtIndex(std::size_t index) const
{
    const auto slot = contentRectForPageAtIndex(index);
    // Measured from the whole box rather than the fitted image, so the labels of wide and tall
    // pages share one line.
    const double top = frameForPageAtIndex(index, nullptr).maxY() + 5;
    return { slot.x(), top, slot.width(), platform::isPadIdiom() ? 15.0 : 10.0 };
}

// Follows the installed page's fitted frame, so the page view has to be in place and framed first;
// otherwise the shadow surrounds the empty box.
platform::Rect MPScannedPagesPreviewView::frameForPageShadowAtIndex(std::size_t index) const
{
    auto page = pageViewAtIndex(index);
    return scanned_pages_detail::grown(page ? page->frame() : frameForPageAtIndex(index, nullptr), scanned_pages_detail::kShadowOutset);
}

// The stretch of content that should have views. Normally it reaches half a screen past both
// edges: with W = 320 and offset 640 it runs from 480 to 1120, which is slots 1 to 3 when slots
// are 320 wide. In reorder mode it is just the screen.
platform::Rect MPScannedPagesPreviewView::visibleContentRect() const
{
    const double W = bounds().width();
    double start = contentOffset().x;
    if (!m_inReorderMode)
        start -= std::round(0.5 * W);
    start = std::max(start, 0.0);
    double width = m_inReorderMode ? W : 2 * W;
    const double content = contentSize().width;
    // Cuts the part past the content's end, which can leave no width at all.
    if (start + width > content)
        width -= start + width - content;
    return { start, 0, width, bounds().height() };
}

std::vector<std::size_t> MPScannedPagesPreviewView::visiblePagesIndexes() const
{
    std::vector<std::size_t> slots;
    if (m_numberOfPages == 0)
        return slots;
    const auto rect = visibleContentRect();
    if (rect.width() > 0) {
        // The slots the rectangle overlaps.
        const auto first = pageIndexAtContentPoint({ rect.minX(), 0 });
        // The -1 keeps a rectangle that ends exactly on a slot border from counting the next slot:
        // with slots of 64, an end at 320 gives slot 4, not 5.
        const auto last = pageIndexAtContentPoint({ rect.maxX() - 1, 0 });
        for (auto slot = first; slot <= last && slot < m_numberOfPages; ++slot)
            slots.push_back(slot);
    }
    // The lifted page stays listed even when its slot is off screen, or syncVisiblePages would
    // remove it in the middle of the drag. It is appended, so the list may then be out of order.
    if (m_movingPageView && std::find(slots.begin(), slots.end(), m_movingPageView->pageIndex()) == slots.end())
        slots.push_back(m_movingPageView->pageIndex());
    return slots;
}

// What is installed.

std::vector<MPScannedPageViewRef> MPScannedPagesPreviewView::pageViews() const
{
    std::vector<MPScannedPageViewRef> pages;
    for (const auto& view : subviews())
        if (auto page = std::dynamic_pointer_cast<MPScannedPageView>(view))
            pages.push_back(page);
    return pages;
}

// Searches by the current slot number, which changes during a drag and after a removal, so a
// result should not be kept across either.
MPScannedPageViewRef MPScannedPagesPreviewView::pageViewAtIndex(std::size_t slot) const
{
    for (const auto& page : pageViews())
        if (page->pageIndex() == slot)
            return page;
    return nullptr;
}

// Labels are recognised by type and tag alone, so any other Label added to the strip could be
// taken for a page label.
std::shared_ptr<platform::Label> MPScannedPagesPreviewView::pageLabelAtIndex(std::size_t slot) const
{
    for (const auto& view : subviews())
        if (auto label = std::dynamic_pointer_cast<platform::Label>(view); label && label->tag() == static_cast<int>(slot))
            return label;
    return nullptr;
}

// Shadows are plain image views like the glow, so they are found through their own list instead of
// among the subviews.
platform::ImageViewRef MPScannedPagesPreviewView::pageShadowAtIndex(std::size_t slot) const
{
    for (const auto& shadow : m_shownPageShadows)
        if (shadow->tag() == static_cast<int>(slot))
            return shadow;
    return nullptr;
}

// Returns a snapshot, so callers can remove slots while walking it.
std::set<std::size_t> MPScannedPagesPreviewView::shownPages() const
{
    std::set<std::size_t> shown;
    for (const auto& page : pageViews())
        shown.insert(page->pageIndex());
    return shown;
}

// Goes by the left edge of the screen, not its centre: with slots of 320, an offset of 300 is
// still page 0.
std::size_t MPScannedPagesPreviewView::currentPageIndex() const
{
    return pageIndexAtContentPoint(contentOffset());
}

// Building and rebuilding.

void MPScannedPagesPreviewView::updateContentSize()
{
    // Depends on the page count, the bounds and the slots per screen, and has to be repeated when
    // one of them changes.
    setContentSize({ static_cast<double>(m_numberOfPages) * pageContentRectWidth(), bounds().height() });
}

void MPScannedPagesPreviewView::installPageViewAtIndex(std::size_t slot)
{
    auto source = dataSource();
    if (!source)
        return;
    // While a page is lifted, the slots it passed over show their neighbours.
    std::size_t imageIndex = slot;
    if (m_movingPageView) {
        // The data source keeps the old order until the drop. With a page lifted from 1 and now
        // over 3, slots 1 and 2 show images 2 and 3; lifted from 3 and now over 1, slots 2 and 3
        // show images 1 and 2.
        const std::size_t s = m_movingPageViewSourceIndex;
        const std::size_t d = m_movingPageView->pageIndex();
        if (d < slot && slot <= s)
            imageIndex = slot - 1;
        else if (s <= slot && slot < d)
            imageIndex = slot + 1;
    }
    auto image = source->previewImageAtIndex(imageIndex);
    auto page = platform::makeView<MPScannedPageView>(image);
    page->setPageIndex(slot);
    page->setFrame(frameForPageAtIndex(slot, image.get()));
    // Added before the shadow is installed, because the shadow's frame is taken from this view.
    addSubview(page);
    if (m_showsPageLabels)
        installPageLabelAtIndex(slot);
    if (m_showsPageShadows)
        installPageShadowAtIndex(slot);
}

void MPScannedPagesPreviewView::installPageLabelAtIndex(std::size_t slot)
{
    auto label = platform::makeView<platform::Label>();
    label->setBackgroundColor(platform::Color::clear());
    label->setTextColor(platform::Color::gray());
    label->setFont(platform::Font::systemFont(11));
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFrame(frameForPageLabelAtIndex(slot));
    // The tag counts from 0 and the text from 1: slot 0 reads "1".
    label->setText(std::to_string(slot + 1));
    label->setTag(static_cast<int>(slot));
    addSubview(label);
}

void MPScannedPagesPreviewView::installPageShadowAtIndex(std::size_t slot)
{
    using namespace scanned_pages_detail;
    auto image = platform::Image::named("Image_shadow");
    // The 12 points at the edges keep their size while the middle stretches, so one image serves
    // any page size.
    if (image)
        image = image->resizable({ kShadowCapInset, kShadowCapInset, kShadowCapInset, kShadowCapInset }, platform::ImageResizingMode::Stretch);
    auto shadow = platform::makeView<platform::ImageView>(image);
    shadow->setFrame(frameForPageShadowAtIndex(slot));
    shadow->setTag(static_cast<int>(slot));
    m_shownPageShadows.push_back(shadow);
    addSubview(shadow);
}

void MPScannedPagesPreviewView::removeSlot(std::size_t slot)
{
    if (auto page = pageViewAtIndex(slot))
        page->removeFromSuperview();
    if (auto label = pageLabelAtIndex(slot))
        label->removeFromSuperview();
    if (auto shadow = pageShadowAtIndex(slot)) {
        shadow->removeFromSuperview();
        // The list must lose the shadow together with the view, or pageShadowAtIndex would go on
        // finding a detached one.
        std::erase(m_shownPageShadows, shadow);
    }
}

void MPScannedPagesPreviewView::removeAllPageViews()
{
    for (auto slot : shownPages())
        removeSlot(slot);
}

// Built on first use and then reused; removeGlowView merely detaches it.
const platform::ImageViewRef& MPScannedPagesPreviewView::currentPageGlowView()
{
    if (!m_currentPageGlowView)
        m_currentPageGlowView = platform::makeView<platform::ImageView>(MPSelectionImageView::frameImage());
    return m_currentPageGlowView;
}

void MPScannedPagesPreviewView::removeGlowView()
{
    if (m_currentPageGlowView)
        m_currentPageGlowView->removeFromSuperview();
}

void MPScannedPagesPreviewView::addGlowView()
{
    const auto& glow = currentPageGlowView();
    if (glow->superview() != this)
        addSubview(glow);
    // Behind the page, the glow shows as a border of 2 points. Its frame is set by the layout pass
    // requested next.
    sendSubviewToBack(glow.get());
    setNeedsLayout();
}

void MPScannedPagesPreviewView::reload()
{
    removeAllPageViews();
    // Zeroed before the offset is reset, so a scroll callback arriving meanwhile finds no visible
    // slots and installs nothing.
    m_numberOfPages = 0;
    setContentOffset({ 0, 0 });
    setContentSize(bounds().size);
    auto source = dataSource();
    m_numberOfPages = source ? source->numberOfImagesInPreviewView(*this) : 0;
    if (m_numberOfPages > 0) {
        updateContentSize();
        const platform::Rect visible { contentOffset(), bounds().size };
        // If the last page is already on screen at offset 0, no scrolling would bring the pages
        // in, so they are installed here. Otherwise the scroll to the last page does it through
        // the relay: with slots of 320 on a 320 screen, one page takes the first way and three
        // take the second.
        if (visible.contains(contentRectForPageAtIndex(m_numberOfPages - 1))) {
            for (auto slot : visiblePagesIndexes())
                if (!pageViewAtIndex(slot))
                    installPageViewAtIndex(slot);
        } else {
            scrollToPageAtIndex(m_numberOfPages - 1, false);
        }
        reportCurrentPage();
    }
    // The glow marks the current page among several, so a single page goes without it, as does
    // reorder mode, where it marks the lifted page.
    if (m_numberOfPages < 2 || m_inReorderMode)
        removeGlowView();
    else
        addGlowView();
}

void MPScannedPagesPreviewView::reloadPreviewImageAtIndex(std::size_t index)
{
    auto page = pageViewAtIndex(index);
    auto source = dataSource();
    // A page that is not installed needs nothing here, since its image is fetched when its slot is
    // installed.
    if (!page || !source)
        return;
    auto image = source->previewImageAtIndex(index);
    page->setImage(image);
    // The new image may have other proportions, so the fitted frame is computed again.
    page->setFrame(frameForPageAtIndex(index, image.get()));
}

// Takes one page out without a full reload. `index` must name an existing page, because the count
// drops by one in any case. The data source must already have dropped it too, since a newly
// installed slot asks for its image by the new numbering.
void MPScannedPagesPreviewView::removePreviewImageAtIndex(std::size_t index)
{
    removeSlot(index);
    // Runs upwards so that every number moved into has just been freed and lookups stay
    // unambiguous. After removing page 1, slot 2 gets tag 1 and the text "2".
    for (std::size_t slot = index + 1; slot < m_numberOfPages; ++slot) {
        if (auto page = pageViewAtIndex(slot))
            page->setPageIndex(slot - 1);
        if (auto label = pageLabelAtIndex(slot)) {
            label->setTag(static_cast<int>(slot - 1));
            label->setText(std::to_string(slot));
        }
        if (auto shadow = pageShadowAtIndex(slot))
            shadow->setTag(static_cast<int>(slot - 1));
    }
    if (m_numberOfPages > 0)
        --m_numberOfPages;
    // The page that moved into the freed slot may not have been shown.
    if (m_numberOfPages > 1 && index + 1 < m_numberOfPages && !pageViewAtIndex(index + 1))
        installPageViewAtIndex(index + 1);
    setNeedsLayout();
    reportCurrentPage();
    if (m_numberOfPages < 2)
        removeGlowView();
}

void MPScannedPagesPreviewView::scrollToPageAtIndex(std::size_t index, bool animated)
{
    scrollRectToVisible(contentRectForPageAtIndex(index), animated);
}

void MPScannedPagesPreviewView::syncVisiblePages()
{
    const auto visible = visiblePagesIndexes();
    // Slots that left are removed before new ones are built, which also limits how many views
    // exist at once.
    for (auto slot : shownPages())
        if (std::find(visible.begin(), visible.end(), slot) == visible.end())
            removeSlot(slot);
    for (auto slot : visible)
        if (!pageViewAtIndex(slot))
            installPageViewAtIndex(slot);
    reportCurrentPage();
}

void MPScannedPagesPreviewView::reportCurrentPage()
{
    const auto current = currentPageIndex();
    if (current == m_savedCurrentPageIndex)
        return;
    // Saved before the delegate is called, so a nested call from there does not report the same
    // page again.
    m_savedCurrentPageIndex = current;
    if (auto delegate = pagingDelegate())
        delegate->previewView(*this, current);
}

// Modes.

const std::shared_ptr<platform::LongPressGestureRecognizer>& MPScannedPagesPreviewView::longPressRecognizer()
{
    if (!m_longPressRecognizer) {
        // Held by this view only, so the action never outlives it.
        m_longPressRecognizer = std::make_shared<platform::LongPressGestureRecognizer>(
            [this](platform::GestureRecognizer& recognizer) { handleLongPress(recognizer); });
        m_longPressRecognizer->setMinimumPressDuration(kLongPressDuration);
    }
    return m_longPressRecognizer;
}

void MPScannedPagesPreviewView::setInReorderMode(bool inReorderMode)
{
    // Set first, because visibleContentRect and the layout below read it.
    m_inReorderMode = inReorderMode;
    if (inReorderMode) {
        removeGlowView();
        const std::size_t most = platform::isPadIdiom() ? scanned_pages_detail::kReorderSlotsPad : scanned_pages_detail::kReorderSlotsPhone;
        // On a phone, 3 pages give 3 slots per screen and 12 pages give 5.
        m_numberOfPagesWithinBounds = std::min(m_numberOfPages, most);
        // Has to come before the labels, which are placed by visible slots and so need the new
        // content width.
        updateContentSize();
        setShowsPageLabels(true);
        setPagingEnabled(false);
        addGestureRecognizer(longPressRecognizer());
    } else {
        m_numberOfPagesWithinBounds = 1;
        setPagingEnabled(true);
        m_movingPageView.reset();
        if (m_longPressRecognizer)
            removeGestureRecognizer(m_longPressRecognizer.get());
        updateContentSize();
        if (m_numberOfPages >= 2 && currentPageGlowView()->superview() != this)
            addSubview(currentPageGlowView());
    }
    setNeedsLayout();
    layoutIfNeeded();
    // The slots changed width: other slots may be on screen now.
    syncVisiblePages();
}

void MPScannedPagesPreviewView::setShowsPageLabels(bool shows)
{
    m_showsPageLabels = shows;
    if (shows) {
        for (auto slot : visiblePagesIndexes())
            if (!pageLabelAtIndex(slot))
                installPageLabelAtIndex(slot);
    } else {
        // Walks a copy, because removing a view changes the list of subviews.
        for (const auto& view : std::vector(subviews()))
            if (std::dynamic_pointer_cast<platform::Label>(view))
                view->removeFromSuperview();
    }
}

void MPScannedPagesPreviewView::setShowsPageShadows(bool shows)
{
    m_showsPageShadows = shows;
    if (shows) {
        for (auto slot : visiblePagesIndexes())
            if (!pageShadowAtIndex(slot))
                installPageShadowAtIndex(slot);
        // The new shadows were sized from their pages; the current one may have to enclose the
        // glow as well.
        updateCurrentPageShadowFrame();
    } else {
        for (const auto& shadow : m_shownPageShadows)
            shadow->removeFromSuperview();
        m_shownPageShadows.clear();
    }
}

// Layout.

void MPScannedPagesPreviewView::setFrame(const platform::Rect& frame)
{
    // Read before the base class changes it; a move without a resize then needs no further work.
    const auto oldSize = this->frame().size;
    platform::ScrollView::setFrame(frame);
    if (frame.size == oldSize)
        return;
    // Slot widths follow the bounds, so the content size and frames are renewed before scrolling.
    // A resize ends at the last page, as a reload does.
    updateContentSize();
    updatePageFrames();
    if (m_numberOfPages > 0)
        scrollToPageAtIndex(m_numberOfPages - 1, false);
    syncVisiblePages();
}

void MPScannedPagesPreviewView::layoutSubviews()
{
    platform::ScrollView::layoutSubviews();
    updateContentSize();
    // Frames are in content coordinates and stay right while scrolling, so placing the pages waits
    // until the strip is at rest.
    if (!m_scrolling)
        updatePageFrames();
    if (!m_inReorderMode && m_currentPageGlowView && m_currentPageGlowView->superview() == this) {
        if (auto current = pageViewAtIndex(currentPageIndex()))
            m_currentPageGlowView->setFrame(scanned_pages_detail::grown(current->frame(), scanned_pages_detail::kGlowOutset));
        // After the glow, since the current page's shadow is sized from the glow's frame.
        updateCurrentPageShadowFrame();
    }
    if (m_showsPageLabels)
        for (auto slot : shownPages())
            if (!pageLabelAtIndex(slot))
                installPageLabelAtIndex(slot);
}

void MPScannedPagesPreviewView::updatePageFrames()
{
    const auto visible = visiblePagesIndexes();
    for (const auto& page : pageViews()) {
        // The finger decides where the lifted page is; placing it here would pull it back into its
        // slot.
        if (page == m_movingPageView)
            continue;
        const auto slot = page->pageIndex();
        auto place = [this, page, slot] {
            // The page goes first, because its shadow reads the frame set here.
            page->setFrame(frameForPageAtIndex(slot, page->image().get()));
            if (auto label = pageLabelAtIndex(slot))
                label->setFrame(frameForPageLabelAtIndex(slot));
            if (auto shadow = pageShadowAtIndex(slot))
                shadow->setFrame(frameForPageShadowAtIndex(slot));
        };
        // Visible pages slide to their slots in reorder mode, which is how neighbours make way for
        // the lifted page; others are placed at once.
        if (m_inReorderMode && std::find(visible.begin(), visible.end(), slot) != visible.end())
            platform::View::animate(kSlideDuration, place);
        else
            place();
    }
    if (m_showsPageShadows)
        updateCurrentPageShadowFrame();
}

void MPScannedPagesPreviewView::updateCurrentPageShadowFrame()
{
    const auto current = currentPageIndex();
    auto shadow = pageShadowAtIndex(current);
    if (!shadow)
        return;
    const auto& glow = m_currentPageGlowView;
    // Around a showing glow the shadow reaches 2 + 7 = 9 points beyond the page, otherwise 7.
    if (glow && glow->window() && !glow->isHidden())
        shadow->setFrame(scanned_pages_detail::grown(glow->frame(), scanned_pages_detail::kShadowOutset));
    else
        shadow->setFrame(frameForPageShadowAtIndex(current));
}

void MPScannedPagesPreviewView::setScrolling(bool scrolling)
{
    m_scrolling = scrolling;
    // The glow is placed only by layout and would lag behind the current page, so it is hidden
    // until scrolling stops.
    if (m_currentPageGlowView)
        m_currentPageGlowView->setHidden(scrolling);
    if (m_showsPageShadows)
        updateCurrentPageShadowFrame();
}

// The drag.

void MPScannedPagesPreviewView::handleLongPress(platform::GestureRecognizer& recognizer)
{
    using namespace scanned_pages_detail;
    // In content coordinates, which shift with the scroll offset even when the finger is still.
    const auto touch = recognizer.locationInView(this);
    switch (recognizer.state()) {
    case platform::GestureState::Began: {
        MPScannedPageViewRef touched;
        for (const auto& page : pageViews())
            if (page->bounds().contains(page->convertPointFrom(touch, this))) {
                touched = page;
                break;
            }
        if (!touched || !m_inReorderMode || m_movingPageView)
            break;
        setScrollEnabled(false);
        // While this is true layout skips the page frames, and the neighbours would not slide
        // during the drag.
        m_scrolling = false;
        m_movingPageView = touched;
        bringSubviewToFront(touched.get());
        const auto& glow = currentPageGlowView();
        glow->setHidden(false);
        glow->setFrame(grown(touched->frame(), kGlowOutset));
        if (!glow->superview())
            addSubview(glow);
        const double inside = touched->convertPointFrom(touch, this).y;
        // Raises the page until the finger is 5 points above its bottom edge: touched 200 down on
        // a page 450 high, it goes up by 245. At zero or below the finger is already that low and
        // the page stays.
        const double lift = touched->frame().height() - kLiftMargin - inside;
        if (lift > 0) {
            platform::View::animate(kLiftDuration, [&] {
                touched->setFrame(touched->frame().offsetBy(0, -lift));
                glow->setFrame(glow->frame().offsetBy(0, -lift));
            });
        }
        // Fixed for the whole drag, while the page's own index follows the slot it hovers over.
        m_movingPageViewSourceIndex = touched->pageIndex();
        m_previousTouchLocation = touch;
        break;
    }
    case platform::GestureState::Changed: {
        if (!m_movingPageView)
            break;
        const double dx = touch.x - m_previousTouchLocation.x;
        const double dy = touch.y - m_previousTouchLocation.y;
        m_movingPageView->setFrame(m_movingPageView->frame().offsetBy(dx, dy));
        currentPageGlowView()->setFrame(grown(m_movingPageView->frame(), kGlowOutset));
        m_previousTouchLocation = touch;
        handleNewMovingPageViewPosition();
        autoScrollIfNeeded();
        break;
    }
    case platform::GestureState::Ended:
        if (m_inReorderMode && m_movingPageView) {
            setScrollEnabled(true);
            // Both numbers are read before dropMovingPage lets go of the page. A drop on the
            // source slot reports nothing.
            const auto source = m_movingPageViewSourceIndex;
            const auto destination = m_movingPageView->pageIndex();
            if (destination != source)
                if (auto data = dataSource())
                    data->previewView(*this, source, destination);
            dropMovingPage();
            // The page is no longer exempt from updatePageFrames, so this layout moves it into its
            // slot.
            setNeedsLayout();
            layoutIfNeeded();
        }
        cancelAutoScroll();
        break;
    case platform::GestureState::Cancelled:
        cancelAutoScroll();
        if (m_inReorderMode && m_movingPageView) {
            setScrollEnabled(true);
            // No move is reported, so the pages go back to the order the
            // data source still has.
            putMovingPageBack();
            dropMovingPage();
            setNeedsLayout();
            layoutIfNeeded();
            syncVisiblePages();
        }
        break;
    default:
        break;
    }
}

// Gives up the lifted state only; the page view itself stays in the strip.
void MPScannedPagesPreviewView::dropMovingPage()
{
    m_movingPageView.reset();
    removeGlowView();
}

// Undoes the renumbering of the drag. For a page lifted from 1 and now at 3, the pages in slots 1
// and 2 return to 2 and 3, and the lifted one gets 1 again. It must run before dropMovingPage.
void MPScannedPagesPreviewView::putMovingPageBack()
{
    const auto source = m_movingPageViewSourceIndex;
    const auto current = m_movingPageView->pageIndex();
    // The pages the lifted one passed slid one slot towards its source.
    for (const auto& page : pageViews()) {
        if (page == m_movingPageView)
            continue;
        const auto slot = page->pageIndex();
        if (current < source && slot > current && slot <= source)
            page->setPageIndex(slot - 1);
        else if (source < current && slot >= source && slot < current)
            page->setPageIndex(slot + 1);
    }
    m_movingPageView->setPageIndex(source);
}

void MPScannedPagesPreviewView::handleNewMovingPageViewPosition()
{
    if (!m_movingPageView)
        return;
    const auto q = m_movingPageView->pageIndex();
    // The page's centre decides, so a neighbour gives way once the centre crosses the border
    // between slots.
    const auto t = pageIndexAtContentPoint(m_movingPageView->frame().center());
    if (t == q)
        return;
    // Closes the gap left behind and opens one at the target: going from 1 to 3, the pages in 2
    // and 3 move to 1 and 2. Labels keep their slots, as they number positions.
    for (const auto& page : pageViews()) {
        if (page == m_movingPageView)
            continue;
        const auto slot = page->pageIndex();
        if (q < t && slot >= q + 1 && slot <= t)
            page->setPageIndex(slot - 1);
        else if (t < q && slot >= t && slot + 1 <= q)
            page->setPageIndex(slot + 1);
    }
    setNeedsLayout();
    layoutIfNeeded();
    m_movingPageView->setPageIndex(t);
}

void MPScannedPagesPreviewView::autoScrollIfNeeded()
{
    using scanned_pages_detail::kEpsilon;
    if (!m_movingPageView)
        return;
    const double W = bounds().width();
    const double c = m_movingPageView->frame().midX();
    const double o = contentOffset().x;
    const double left = c - o;
    const double right = o + W - c;
    const double d = std::min(left, right);
    if (d >= kAutoScrollEdge)
        return;
    // Speed grows by a point per 10 points of depth into the edge zone: 25 deep gives a step of 3.
    const double step = std::ceil((kAutoScrollEdge - d) / 10);
    double distance = 0;
    if (std::abs(d - left) <= kEpsilon) {
        // The step is cut at the content's start; with offset 2 and step 5 it is -2.
        distance = o - step < 0 ? -o : -step;
    } else {
        const double content = contentSize().width;
        // Likewise at the end: with content 640, W 320 and offset 318, a step of 5 becomes 2.
        // Content that fits the screen does not scroll right.
        if (content > W)
            distance = o + step > content - W ? content - W - o : step;
    }
    if (std::abs(distance) < kEpsilon)
        return;
    autoScrollByDistance(distance);
    // Drag events and timer ticks both come here, so the pending timer is dropped before a new one
    // starts and no two chains run together. The timer fires once; scrolling goes on because every
    // tick schedules the next, and it ends when the page leaves the edge or the content runs out.
    cancelAutoScroll();
    m_autoScrollTimer = platform::Timer::scheduled(kAutoScrollInterval, false, [this](platform::Timer&) { autoScrollIfNeeded(); });
}

void MPScannedPagesPreviewView::autoScrollByDistance(double distance)
{
    setContentOffset({ contentOffset().x + distance, contentOffset().y });
    if (!m_movingPageView)
        return;
    // Shifted as far as the content, so the page stays under a finger that does not move.
    m_movingPageView->setFrame(m_movingPageView->frame().offsetBy(distance, 0));
    const auto& glow = currentPageGlowView();
    glow->setFrame(glow->frame().offsetBy(distance, 0));
    // The same finger position now has a larger or smaller content x; without this the next change
    // would add the distance a second time.
    m_previousTouchLocation.x += distance;
    // Scrolling may have installed new pages on top, so the lifted page and its glow are brought
    // forward again.
    bringSubviewToFront(m_movingPageView.get());
    bringSubviewToFront(glow.get());
    handleNewMovingPageViewPosition();
}

void MPScannedPagesPreviewView::cancelAutoScroll()
{
    if (m_autoScrollTimer) {
        m_autoScrollTimer->invalidate();
        m_autoScrollTimer.reset();
    }
}
