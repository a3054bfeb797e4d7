/*
 * Places the pages' views in a row and ties scroll position, indicator and delegate together.
 * Appearing sets the frames, then places the pages, then passes the offset on. After that control
 * runs both ways: scrolling works out the page for the indicator and the delegate, while a change
 * of the indicator scrolls. m_pageControlUsed keeps the second from disturbing itself. Page
 * controllers are not stored here but asked of the data source by index whenever needed.
 */
#include "ui/MPScrollViewController.h"

#include <cmath>

#include "ui/shell/MPParallaxItemsHolder.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPScrollViewController);

MPScrollViewController::~MPScrollViewController()
{
    // The scroll view is shared and may outlive this controller, so it is told to forget its
    // delegate.
    if (m_scrollView)
        m_scrollView->setDelegate({});
}

const std::shared_ptr<ScrollView>& MPScrollViewController::scrollView()
{
    // Loading the view asks for the scroll view again: load it first.
    const Rect frame = view()->frame();
    // Tested only after view(), whose loading may have come through here already; a second scroll
    // view would then replace the one in use.
    if (!m_scrollView) {
        // A view lower than the strip gives 0 instead of a negative height.
        const double height = std::max(0.0, frame.height() - kPageControlHeight);
        m_scrollView = makeView<ScrollView>(Rect { 0, 0, frame.width(), height });
        // Three pages at a width of 320 make 960. The height equals the frame's, so there is
        // nothing to scroll vertically.
        m_scrollView->setContentSize({ frame.width() * static_cast<double>(m_numberOfPages), height });
        m_scrollView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        m_scrollView->setPagingEnabled(true);
        m_scrollView->setShowsHorizontalScrollIndicator(false);
        m_scrollView->setShowsVerticalScrollIndicator(false);
        m_scrollView->setScrollsToTop(false);
        m_scrollView->setBounces(false);
        m_scrollView->setDelegate(std::static_pointer_cast<MPScrollViewController>(selfRef()));
    }
    return m_scrollView;
}

const std::shared_ptr<MPPageControl>& MPScrollViewController::pageControl()
{
    const Rect frame = view()->frame();
    if (!m_pageControl) {
        m_pageControl = makeView<MPPageControl>(Rect { 0, 0, frame.width(), kPageControlHeight });
        m_pageControl->setNumberOfPages(static_cast<long>(m_numberOfPages));
        // The controller owns the page control, which owns this action; a strong reference would
        // close a cycle and neither would be freed.
        std::weak_ptr<MPScrollViewController> weak = std::static_pointer_cast<MPScrollViewController>(selfRef());
        m_pageControl->addAction([weak](Control&) {
            if (auto self = weak.lock())
                self->pageControlValueDidChange();
        }, ControlEventValueChanged);
    }
    return m_pageControl;
}

void MPScrollViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    view()->addSubview(scrollView());
    view()->addSubview(pageControl());
}

void MPScrollViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Frames come first, because a page takes its width and position from the scroll view when it
    // is placed.
    updateControlFrames();
    reloadPages();
    updateSubviewsWithContentOffset(scrollView()->contentOffset());
}

void MPScrollViewController::updateControlFrames()
{
    const Rect frame = view()->frame();
    const double height = frame.height() - kPageControlHeight;
    scrollView()->setFrame({ 0, 0, frame.width(), height });
    scrollView()->setContentSize({ frame.width() * static_cast<double>(m_numberOfPages), height });
    pageControl()->setFrame({ 0, height, frame.width(), kPageControlHeight });
}

void MPScrollViewController::setNumberOfPages(unsigned long count)
{
    if (count == m_numberOfPages)
        return;
    m_numberOfPages = count;
    pageControl()->setNumberOfPages(static_cast<long>(count));
    // Walks a copy, as removal changes the scroll view's own list. Losing the superview is also
    // what lets reloadPages place a view again.
    for (auto subviews = scrollView()->subviews(); const auto& subview : subviews)
        subview->removeFromSuperview();
    reloadPages();
    moveToPage(0, false);
}

void MPScrollViewController::reloadPages()
{
    for (unsigned long i = 0; i < m_numberOfPages; ++i)
        loadViewControllerAtIndex(static_cast<long>(i));
}

void MPScrollViewController::loadViewControllerAtIndex(long index)
{
    // The sign is tested before the cast, which would turn -1 into a huge number.
    if (index < 0 || static_cast<unsigned long>(index) >= m_numberOfPages)
        return;
    auto source = scrollDataSource();
    // A data source that is gone or answers null leaves the place at this index empty; a later
    // reload tries again.
    auto controller = source ? source->viewControllerAtIndex(static_cast<unsigned long>(index)) : nullptr;
    if (!controller)
        return;
    auto page = controller->view();
    // Already placed: repeated reloads neither add the view twice nor announce its appearance
    // again.
    if (page->superview())
        return;
    const Rect scrollFrame = scrollView()->frame();
    // At a width of 320, index 2 starts at x 640. The page keeps its own height.
    page->setFrame({ scrollFrame.width() * static_cast<double>(index), 0, scrollFrame.width(), page->frame().height() });
    scrollView()->addSubview(page);
    // The controller is not made a child here, so its appearance is announced by hand, once, on
    // placing rather than on scrolling to it.
    controller->beginAppearanceTransition(true, false);
    controller->endAppearanceTransition();
}

void MPScrollViewController::moveToPage(long page, bool animated)
{
    const Rect frame = scrollView()->frame();
    scrollView()->scrollRectToVisible({ frame.width() * static_cast<double>(page), 0, frame.width(), frame.height() }, animated);
}

void MPScrollViewController::pageControlValueDidChange()
{
    // Set before the move, whose scroll callbacks read it. Otherwise a jump from page 0 to 2 would
    // set the indicator back to the pages passed on the way.
    m_pageControlUsed = true;
    moveToPage(pageControl()->currentPage(), true);
}

void MPScrollViewController::notifyDelegateAboutScrollToPageAtIndex(long page)
{
    if (auto d = scrollViewControllerDelegate())
        d->scrollViewControllerDidScrollToPageAtIndex(page);
}

void MPScrollViewController::updateSubviewsWithContentOffset(Point)
{
    if (m_numberOfPages == 0)
        return;
    auto source = scrollDataSource();
    if (!source)
        return;
    for (unsigned long i = 0; i < m_numberOfPages; ++i) {
        auto controller = source->viewControllerAtIndex(i);
        // Gives null for a missing controller as well as for one that does not follow the offset.
        // Below, isViewLoaded is asked before view(), which would load the view.
        auto* holder = dynamic_cast<MPParallaxItemsHolder*>(controller.get());
        // The offset is read for each page: an earlier page may have moved it.
        if (holder && controller->isViewLoaded() && controller->view()->superview() == scrollView().get())
            holder->updateWithContentOffset(scrollView()->contentOffset());
    }
}

void MPScrollViewController::scrollViewDidScroll(ScrollView& scroll)
{
    const double width = scroll.frame().width();
    // The page changes at half a width. At 320, offset 150 gives floor(-10 / 320) + 1 = 0 and
    // offset 170 gives floor(10 / 320) + 1 = 1. A width of 0 gives page 0 and avoids the division.
    const long page = width > 0 ? static_cast<long>(std::floor((scroll.contentOffset().x - 0.5 * width) / width)) + 1 : 0;
    if (!m_pageControlUsed)
        pageControl()->setCurrentPage(page);
    updateSubviewsWithContentOffset(scroll.contentOffset());
    // Told even while the indicator is held, so during a jump the delegate hears the pages in
    // between.
    notifyDelegateAboutScrollToPageAtIndex(page);
}

// A finger on the pages takes over from the indicator, which follows the scrolling again.
void MPScrollViewController::scrollViewWillBeginDragging(ScrollView&) { m_pageControlUsed = false; }

void MPScrollViewController::scrollViewDidEndDecelerating(ScrollView&) { m_pageControlUsed = false; }
