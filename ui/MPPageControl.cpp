/*
 * Shows a centred row of dots, one per page, and steps through the pages when a touch ends on
 * either half. The setters just store clamped values and ask for layout; layoutSubviews() then
 * matches the number of dots to the count, places them and highlights the current one.
 * Value-changed actions are sent from endTracking() alone, so setting the page in code sends none.
 */
#include "ui/MPPageControl.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Device.h"
#include "platform/ui/Event.h"
#include "platform/ui/ImageView.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPPageControl);

MPPageControl::MPPageControl(Rect frame)
    : Control(frame)
{
}

std::shared_ptr<Image> MPPageControl::image() { return Image::named("PageControl_GrayDot"); }

std::shared_ptr<Image> MPPageControl::highlightedImage() { return Image::named("PageControl_BlueDot"); }

double MPPageControl::pagesGap()
{
    return Device::currentDevice()->userInterfaceIdiom() == UserInterfaceIdiom::Phone ? 9.0 : 10.0;
}

void MPPageControl::setNumberOfPages(long count)
{
    count = std::max(0L, count);
    if (count == m_numberOfPages)
        return;
    m_numberOfPages = count;
    // Clamps the old page against the new count, so the count must be stored first: page 4 of 5
    // becomes 2 when the count drops to 3.
    setCurrentPage(m_currentPage);
    setNeedsLayout();
}

void MPPageControl::setCurrentPage(long page)
{
    // The inner max keeps the upper bound at 0 when there are no pages; std::clamp requires that
    // it not be below the lower one.
    page = std::clamp(page, 0L, std::max(0L, m_numberOfPages - 1));
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    setNeedsLayout();
}

void MPPageControl::layoutSubviews()
{
    Control::layoutSubviews();
    if (m_numberOfPages == 0)
        return;
    // Existing dots are reused and only the difference is added or removed. The count covers all
    // subviews, so any other subview would be taken for a dot.
    while (static_cast<long>(subviews().size()) < m_numberOfPages) {
        auto dot = makeView<ImageView>(image());
        dot->setHighlightedImage(highlightedImage());
        addSubview(dot);
    }
    while (static_cast<long>(subviews().size()) > m_numberOfPages)
        subviews().back()->removeFromSuperview();

    const auto& dots = subviews();
    const Size dot = dots.front()->frame().size;
    const double gap = pagesGap();
    const double n = static_cast<double>(m_numberOfPages);
    const Rect b = bounds();
    // Half the row, rounded: three 7-point dots with gaps of 9 make 39, half is 19.5, rounded to
    // 20. In 100 points the dots start at 30, 46 and 62.
    const double halfWidth = std::round((dot.width * n + gap * (n - 1)) / 2);
    const double y = std::trunc(b.midY() - std::round(dot.height / 2));
    double x = b.midX() - halfWidth;
    for (long i = 0; i < m_numberOfPages; ++i) {
        auto& view = dots[static_cast<std::size_t>(i)];
        view->setFrame({ std::trunc(x), y, view->frame().size.width, view->frame().size.height });
        if (auto* imageView = dynamic_cast<ImageView*>(view.get()))
            imageView->setHighlighted(i == m_currentPage);
        x += dot.width + gap;
    }
}

void MPPageControl::endTracking(const Touch* touch, const Event* event)
{
    Control::endTracking(touch, event);
    // Without a touch there is no position to choose a half by.
    if (!touch)
        return;
    const double x = touch->locationInView(this).x;
    const double middle = bounds().midX();
    // The midpoint itself counts as forward. At either end of the range neither branch runs, so no
    // action is sent.
    if (x >= middle && m_currentPage < m_numberOfPages - 1) {
        setCurrentPage(m_currentPage + 1);
        sendActionsForControlEvents(ControlEventValueChanged, event);
    } else if (x < middle && m_currentPage > 0) {
        setCurrentPage(m_currentPage - 1);
        sendActionsForControlEvents(ControlEventValueChanged, event);
    }
}
