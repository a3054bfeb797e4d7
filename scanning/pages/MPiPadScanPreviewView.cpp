/*
 * Keeps the strip centred by recomputing its frame at each layout, so a switch of reorder mode
 * shows at the next one. Touches that land on the wrapper itself are handed to the strip.
 */
#include "scanning/pages/MPiPadScanPreviewView.h"

#include <cmath>

#include "platform/ui/Screen.h"

PLATFORM_DEFINE_CLASS(MPiPadScanPreviewView);

MPiPadScanPreviewView::MPiPadScanPreviewView(platform::Rect frame)
    : platform::View(frame)
{
    setBackgroundColor(platform::Color::white(0.96, 1));
    m_pagesView = platform::makeView<MPScannedPagesPreviewView>(pagesViewFrame());
    addSubview(m_pagesView);
    setClipsToBounds(true);
}

platform::Rect MPiPadScanPreviewView::pagesViewFrame() const
{
    const auto area = bounds();
    // The constructor calls this before the strip exists, hence the null check.
    if (m_pagesView && m_pagesView->inReorderMode())
        return area;
    const double f = platform::isPadIdiom() ? 0.5 : 0.75;
    return { std::round((1 - f) * area.width() * 0.5), 0, std::round(f * area.width()), area.height() };
}

void MPiPadScanPreviewView::layoutSubviews()
{
    platform::View::layoutSubviews();
    m_pagesView->setFrame(pagesViewFrame());
}

platform::ViewRef MPiPadScanPreviewView::hitTest(platform::Point point, const platform::Event* event)
{
    auto hit = platform::View::hitTest(point, event);
    // Only touches inside the wrapper: one that misses it is not the strip's.
    if (hit.get() != this)
        return hit;
    // The touch's own point lies beside the strip, so the strip is asked at a fixed point instead.
    if (auto inStrip = m_pagesView->hitTest({ 0, 0 }, event))
        return inStrip;
    return m_pagesView;
}
