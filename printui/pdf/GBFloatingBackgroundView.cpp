/*
 * Paints one capsule over the view's bounds, filled and edged in the same translucent colour. The
 * setters store a value and ask for a redraw, and draw then builds path and colour afresh. Frame
 * and bounds changes compare the size before and after, so a mere move asks for nothing.
 */
#include "printui/pdf/GBFloatingBackgroundView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"

PLATFORM_DEFINE_CLASS(GBFloatingBackgroundView);

// Not opaque, because the corners outside the capsule stay unpainted and must show what lies
// behind.
GBFloatingBackgroundView::GBFloatingBackgroundView() { setOpaque(false); }

GBFloatingBackgroundView::GBFloatingBackgroundView(platform::Rect frame) : View(frame) { setOpaque(false); }

void GBFloatingBackgroundView::setViewColor(const platform::Color& color)
{
    m_viewColor = color;
    setNeedsDisplay();
}

void GBFloatingBackgroundView::setViewAlpha(double alpha)
{
    m_viewAlpha = alpha;
    setNeedsDisplay();
}

void GBFloatingBackgroundView::setFrame(const platform::Rect& frame)
{
    // Taken before the base call, which may already change the bounds.
    platform::Size old = bounds().size;
    View::setFrame(frame);
    redrawIfResized(old);
}

void GBFloatingBackgroundView::setBounds(const platform::Rect& newBounds)
{
    platform::Size old = bounds().size;
    View::setBounds(newBounds);
    redrawIfResized(old);
}

void GBFloatingBackgroundView::redrawIfResized(platform::Size oldSize)
{
    platform::Size now = bounds().size;
    if (std::fabs(now.width - oldSize.width) > 1 || std::fabs(now.height - oldSize.height) > 1)
        setNeedsDisplay();
}

platform::Path GBFloatingBackgroundView::capsulePath(const platform::Rect& r)
{
    constexpr double pi = std::numbers::pi;
    // For 200 by 40 at the origin the radius is 20 and the arc centres lie at x 20 and 180, all at
    // y 20, so each pair of quarter arcs forms a half circle.
    double radius = std::min(r.width(), r.height()) / 2;
    platform::Path path;
    path.moveTo({ r.minX() + radius, r.minY() });
    path.arc({ r.maxX() - radius, r.minY() + radius }, radius, 3 * pi / 2, 2 * pi);
    path.arc({ r.maxX() - radius, r.maxY() - radius }, radius, 0, pi / 2);
    path.arc({ r.minX() + radius, r.maxY() - radius }, radius, pi / 2, pi);
    path.arc({ r.minX() + radius, r.minY() + radius }, radius, pi, 3 * pi / 2);
    path.close();
    return path;
}

void GBFloatingBackgroundView::draw(platform::GraphicsContext& context, const platform::Rect&)
{
    platform::Path path = capsulePath(bounds());
    platform::Color color = m_viewColor.withAlpha(m_viewAlpha);
    context.setFillColor(color);
    context.fillPath(path);
    context.setStrokeColor(color);
    context.setLineWidth(0.5);
    context.strokePath(path);
}
