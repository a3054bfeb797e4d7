/*
 * Each layout pass turns the scroll offset into a page index and keeps view controllers for that
 * page and its direct neighbours. layoutSubviews first makes the content size match the page count
 * and page size, then setupVisiblePages reuses, requests and removes controllers and reports a
 * changed index. The current index, the page count and the controller list belong together: the
 * list is addressed through the range computed from the index, so the index is updated only after
 * the list has been rebuilt. The data source and the paging delegate are held weakly and locked on
 * each use.
 */
#include "printui/screens/MPImageScrollView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ui/Screen.h"
#include "printui/screens/MPImageScrollGeometry.h"

namespace image_scroll_view_detail {

bool isAboutQuarterTurn(double angle)
{
    // The tolerance is 0.1 radian, and a quarter turn back arrives as 3π/2 and not as a negative
    // angle. An upright view gives about 2π, which matches neither value.
    return std::fabs(angle - std::numbers::pi / 2) < 0.1 || std::fabs(angle - 3 * std::numbers::pi / 2) < 0.1;
}

} // namespace image_scroll_view_detail

MPImageScrollView::MPImageScrollView(platform::Rect frame)
    : platform::ScrollView(frame)
{
    setPagingEnabled(true);
    setShowsHorizontalScrollIndicator(false);
    setShowsVerticalScrollIndicator(false);
    setScrollsToTop(false);
}

std::shared_ptr<MPImageScrollView> MPImageScrollView::initWithFrame(platform::Rect frame)
{
    auto view = platform::makeView<MPImageScrollView>(frame);
    // The view needs a shared pointer to itself for this, which does not exist yet while the
    // constructor runs.
    view->setDelegate(std::static_pointer_cast<platform::ScrollViewDelegate>(view));
    return view;
}

void MPImageScrollView::setDataSource(const std::shared_ptr<MPImageScrollViewDataSource>& dataSource)
{
    m_dataSource = dataSource;
    // The count is read once, here; a source whose count changes later needs another call to this
    // or to setNumberOfPages. A null source resets the count to unknown.
    m_numberOfPages = dataSource && dataSource->implementsNumberOfPages() ? dataSource->numberOfPagesInImageScrollView(*this) : kUnknownPageCount;
}

platform::Size MPImageScrollView::pageSize() const
{
    platform::Size size = frame().size;
    const double angle = MPAffineTransformGetRotationAngle(transform());
    if (image_scroll_view_detail::isAboutQuarterTurn(angle) && !platform::isPadIdiom())
        std::swap(size.width, size.height);
    return size;
}

MPPageRange MPImageScrollView::rangeForPageAtIndex(long index) const
{
    const long pages = static_cast<long>(m_numberOfPages);
    // With 4 pages, page 0 gives {0, 2}, page 1 gives {0, 3} and page 3 gives {2, 2}. The index
    // itself is not clamped, so callers check it first.
    return { index > 0 ? index - 1 : index, 1 + (index > 0 ? 1 : 0) + (index < pages - 1 ? 1 : 0) };
}

long MPImageScrollView::calculateIndexOfCurrentPage()
{
    const double width = pageSize().width;
    // Without a width the division below has no meaning, so the current page stands.
    if (width <= 0)
        return m_currentPageIndex;
    // This rounds to the nearest page: at width 300 an offset of 140 gives floor(-0.03) + 1 = 0,
    // and 150 gives 1. Pulling back past half a page before the first one gives -1, which
    // setupVisiblePages ignores.
    const auto index = static_cast<long>(std::floor((contentOffset().x - width / 2) / width)) + 1;
    if (std::labs(index - m_currentPageIndex) < 2)
        return index;
    // A jump of two pages or more in one pass (an offset set by code) is
    // refused: pages are reached one at a time.
    setContentOffset({ static_cast<double>(m_currentPageIndex) * width, 0 }, false);
    return m_currentPageIndex;
}

void MPImageScrollView::setupVisiblePages()
{
    auto source = dataSource();
    if (!source || !source->implementsViewControllerForPage())
        return;
    const long index = calculateIndexOfCurrentPage();
    if (index < 0 || index >= static_cast<long>(m_numberOfPages))
        return;
    const MPPageRange oldRange = rangeForPageAtIndex(m_currentPageIndex);
    const MPPageRange newRange = rangeForPageAtIndex(index);
    const platform::Size size = pageSize();
    const double gap = m_distanceBetweenImages;
    std::vector<std::shared_ptr<platform::ViewController>> visible;
    for (long i = newRange.location; i < newRange.location + newRange.length; ++i) {
        std::shared_ptr<platform::ViewController> controller;
        // The list starts at the first page of the old range, so a page's slot is its distance
        // from there. On the first pass the list is empty, and the size check sends every page to
        // the data source.
        const long position = i - oldRange.location;
        if (oldRange.contains(i) && position >= 0 && position < static_cast<long>(m_visibleViewControllers.size())) {
            controller = m_visibleViewControllers[static_cast<size_t>(position)];
        } else {
            controller = source->imageScrollViewViewControllerForPageAtIndex(*this, i);
            // An empty controller fills the slot, since a skipped page would shift the slots of
            // those after it.
            if (!controller)
                controller = std::make_shared<platform::ViewController>();
            controller->viewWillAppear(false);
            addSubview(controller->view());
            controller->viewDidAppear(false);
        }
        // Reused pages are framed again too, because the page size may have changed. With width
        // 300 and gap 5, page 1 starts at 305 and is 290 wide.
        controller->view()->setFrame({ static_cast<double>(i) * size.width + gap, 0, size.width - 2 * gap, size.height });
        visible.push_back(std::move(controller));
    }
    // The old list still owns the controllers that drop out, which keeps them alive through their
    // disappearance calls.
    for (const auto& old : m_visibleViewControllers) {
        if (std::find(visible.begin(), visible.end(), old) != visible.end())
            continue;
        old->viewWillDisappear(false);
        old->view()->removeFromSuperview();
        old->viewDidDisappear(false);
    }
    m_visibleViewControllers = std::move(visible);
    if (index != m_currentPageIndex) {
        // The index and the list are both up to date before the delegate is called, so it can
        // query the view.
        m_currentPageIndex = index;
        if (auto delegate = pagingDelegate())
            delegate->scrollViewDidChangeVisiblePageIndex(*this, index);
    }
}

void MPImageScrollView::layoutSubviews()
{
    platform::ScrollView::layoutSubviews();
    if (m_numberOfPages != kUnknownPageCount) {
        const platform::Size page = pageSize();
        const platform::Size content { page.width * m_numberOfPages, page.height };
        const platform::Size current = contentSize();
        // Rounding to whole units keeps tiny differences from resetting the offset in the middle
        // of a swipe.
        if (std::lround(content.height) == std::lround(current.height) && std::lround(content.width) == std::lround(current.width)) {
            setupVisiblePages();
        } else {
            setContentSize(content);
            // The offset must follow the new page width before the pages are set up. Otherwise
            // page 3 at offset 900 would, after a change of width from 300 to 400, be taken for
            // page 2.
            setContentOffset({ static_cast<double>(m_currentPageIndex) * page.width, 0 }, false);
            setupVisiblePages();
        }
    }
    // Clearing the inset on every pass keeps page offsets at exact multiples of the page width.
    setContentInset({});
}

void MPImageScrollView::touchesBegan(const platform::TouchSet& touches, const platform::Event& event)
{
    if (auto* next = nextResponder())
        next->touchesBegan(touches, event);
}

void MPImageScrollView::touchesEnded(const platform::TouchSet& touches, const platform::Event& event)
{
    if (auto* next = nextResponder())
        next->touchesEnded(touches, event);
}

void MPImageScrollView::scrollViewDidScroll(platform::ScrollView&)
{
    // This is reached because the factory makes the view its own scroll delegate; another delegate
    // set on the view would cut off these reports.
    if (auto delegate = pagingDelegate())
        delegate->imageScrollViewDidScroll(*this);
}
