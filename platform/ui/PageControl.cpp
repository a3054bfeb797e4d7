/*
 * Draws a centred row of page dots and moves the current page by one when a touch ends beside the
 * current dot. Drawing and touch handling work out the dot positions with the same spacing, so a
 * change to it in one must be made in the other.
 */
#include "platform/ui/PageControl.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

PLATFORM_DEFINE_CLASS(PageControl);

PageControl::PageControl() { setOpaque(false); }
PageControl::PageControl(Rect frame) : Control(frame) { setOpaque(false); }

void PageControl::setNumberOfPages(int n)
{
    m_pages = std::max(0, n);
    // Going from 5 pages to 3 pulls current page 4 back to 2. With no pages the inner max keeps
    // the upper bound at 0, since std::clamp needs it no lower than the lower bound.
    m_current = std::clamp(m_current, 0, std::max(0, m_pages - 1));
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void PageControl::setCurrentPage(int page)
{
    m_current = std::clamp(page, 0, std::max(0, m_pages - 1));
    setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool h)
{
    m_hidesForSingle = h;
    setNeedsDisplay();
}

void PageControl::setPageIndicatorTintColor(std::optional<Color> c)
{
    m_tint = c;
    setNeedsDisplay();
}

void PageControl::setCurrentPageIndicatorTintColor(std::optional<Color> c)
{
    m_currentTint = c;
    setNeedsDisplay();
}

void PageControl::endTracking(const Touch* touch, const Event*)
{
    if (!touch || m_pages < 2)
        return;
    double x = touch->locationInView(this).x;
    double dotsWidth = m_pages * 16.0 - 9;
    // Centre of the current dot: dots are 7 wide and start 16 apart, so 5 pages span 71. With midX
    // 160 and page 2 current this gives 160 - 35.5 + 32 + 3.5 = 160; a touch exactly there counts
    // as right.
    double current = bounds().midX() - dotsWidth / 2 + m_current * 16 + 3.5;
    int next = std::clamp(m_current + (x < current ? -1 : 1), 0, m_pages - 1);
    // At either end the clamp leaves the page as it was, and no event is sent.
    if (next == m_current)
        return;
    m_current = next;
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventValueChanged);
}

void PageControl::draw(GraphicsContext& context, const Rect&)
{
    if (m_pages == 0 || (m_hidesForSingle && m_pages == 1))
        return;
    double dotsWidth = m_pages * 16.0 - 9;
    double x = std::round(bounds().midX() - dotsWidth / 2);
    double y = std::round(bounds().midY() - 3.5);
    for (int i = 0; i < m_pages; ++i) {
        context.setFillColor(i == m_current ? m_currentTint.value_or(Color::whiteColor()) : m_tint.value_or(Color(1, 1, 1, 0.2)));
        context.fillPath(Path::ellipse({ x + i * 16.0, y, 7, 7 }));
    }
}

} // namespace platform
