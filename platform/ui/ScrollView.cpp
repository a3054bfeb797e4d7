#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/GestureRecognizer.h"

namespace platform {

PLATFORM_DEFINE_CLASS(ScrollView);

ScrollView::ScrollView() { init(); }
ScrollView::ScrollView(Rect frame) : View(frame) { init(); }

void ScrollView::init()
{
    setClipsToBounds(true);
    // The recogniser calls back through a weak link: the view owns it.
    m_pan = std::make_shared<PanGestureRecognizer>();
    m_pan->setCancelsTouchesInView(true);
    View* self = this;
    // The recogniser forgets its view when the view goes, even mid-drag.
    m_pan->addAction([self](GestureRecognizer& g) {
        if (g.view() == self)
            static_cast<ScrollView*>(self)->handlePan(static_cast<PanGestureRecognizer&>(g));
    });
    addGestureRecognizer(m_pan);
}

void ScrollView::setContentSize(Size size)
{
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    setNeedsDisplay();
}

void ScrollView::setContentInset(const EdgeInsets& insets)
{
    m_contentInset = insets;
    applyOffset(clamp(contentOffset()));
}

void ScrollView::setScrollEnabled(bool e)
{
    m_scrollEnabled = e;
    m_pan->setEnabled(e);
}

Point ScrollView::minimumContentOffset() const { return { -m_contentInset.left, -m_contentInset.top }; }

Point ScrollView::maximumContentOffset() const
{
    Point min = minimumContentOffset();
    double maxX = m_contentSize.width + m_contentInset.right - bounds().width();
    double maxY = m_contentSize.height + m_contentInset.bottom - bounds().height();
    return { std::max(min.x, maxX), std::max(min.y, maxY) };
}

Point ScrollView::clamp(Point p) const
{
    Point min = minimumContentOffset(), max = maximumContentOffset();
    return { std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y) };
}

void ScrollView::applyOffset(Point offset)
{
    if (offset == contentOffset())
        return;
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    setNeedsLayout();
    contentOffsetDidChange();
    if (auto d = delegate())
        d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated)
{
    applyOffset(offset);
    if (animated)
        if (auto d = delegate())
            d->scrollViewDidEndScrollingAnimation(*this);
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated)
{
    Point o = contentOffset();
    Rect b = bounds();
    if (rect.maxY() > b.maxY())
        o.y = rect.maxY() - b.height();
    if (rect.minY() < o.y)
        o.y = rect.minY();
    if (rect.maxX() > b.maxX())
        o.x = rect.maxX() - b.width();
    if (rect.minX() < o.x)
        o.x = rect.minX();
    setContentOffset(clamp(o), animated);
}

void ScrollView::scrollBy(double dx, double dy)
{
    if (!m_scrollEnabled)
        return;
    Point o = contentOffset();
    Point target = clamp({ o.x + dx, o.y + dy });
    if (m_pagingEnabled && bounds().width() > 0) {
        double page = bounds().width();
        double current = std::round(o.x / page);
        if (std::abs(dx) > 0)
            target.x = clamp({ (current + (dx > 0 ? 1 : -1)) * page, target.y }).x;
    }
    applyOffset(target);
    if (auto d = delegate())
        d->scrollViewDidEndDecelerating(*this);
}

void ScrollView::handlePan(PanGestureRecognizer& pan)
{
    switch (pan.state()) {
    case GestureState::Began:
        m_dragging = true;
        m_dragStartOffset = contentOffset();
        if (auto d = delegate())
            d->scrollViewWillBeginDragging(*this);
        [[fallthrough]];
    case GestureState::Changed: {
        Point t = pan.translationInView(nullptr);
        Point o { m_dragStartOffset.x - t.x, m_dragStartOffset.y - t.y };
        if (m_contentSize.width <= bounds().width() && !m_alwaysBounceHorizontal)
            o.x = m_dragStartOffset.x;
        applyOffset(clamp(o));
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        m_dragging = false;
        bool paging = m_pagingEnabled && bounds().width() > 0;
        if (auto d = delegate())
            d->scrollViewDidEndDragging(*this, paging);
        if (paging) {
            double page = bounds().width();
            double start = std::round(m_dragStartOffset.x / page);
            double moved = contentOffset().x - m_dragStartOffset.x;
            double target = start;
            if (moved > page * 0.15)
                target = start + 1;
            else if (moved < -page * 0.15)
                target = start - 1;
            applyOffset(clamp({ target * page, contentOffset().y }));
            if (auto d = delegate())
                d->scrollViewDidEndDecelerating(*this);
        }
        break;
    }
    default: break;
    }
}

void ScrollView::setMinimumZoomScale(double s)
{
    m_minZoom = s;
    setMaximumZoomScale(m_maxZoom);
}

void ScrollView::setMaximumZoomScale(double s)
{
    m_maxZoom = s;
    if (m_maxZoom > m_minZoom && !m_pinch) {
        m_pinch = std::make_shared<PinchGestureRecognizer>();
        View* self = this;
        m_pinch->addAction([self](GestureRecognizer& g) {
            if (g.view() == self)
                static_cast<ScrollView*>(self)->handlePinch(static_cast<PinchGestureRecognizer&>(g));
        });
        addGestureRecognizer(m_pinch);
    }
}

void ScrollView::handlePinch(PinchGestureRecognizer& pinch)
{
    if (pinch.state() == GestureState::Began)
        m_pinchStartScale = m_zoomScale;
    m_zooming = pinch.state() == GestureState::Began || pinch.state() == GestureState::Changed;
    setZoomScale(m_pinchStartScale * pinch.scale());
    if (pinch.state() == GestureState::Ended)
        if (auto d = delegate())
            d->scrollViewDidEndZooming(*this, nullptr, m_zoomScale);
}

void ScrollView::setZoomScale(double scale, bool)
{
    auto d = delegate();
    std::shared_ptr<View> target = d ? d->viewForZooming(*this) : nullptr;
    scale = std::clamp(scale, m_minZoom, std::max(m_minZoom, m_maxZoom));
    if (!target) {
        m_zoomScale = scale;
        return;
    }
    m_zoomScale = scale;
    Size natural = target->bounds().size;
    target->setTransform(AffineTransform::scale(scale, scale));
    Rect f = target->frame();
    target->setCenter({ f.width() / 2, f.height() / 2 });
    setContentSize({ natural.width * scale, natural.height * scale });
    applyOffset(clamp(contentOffset()));
    d->scrollViewDidZoom(*this);
}

void ScrollView::drawOverlay(GraphicsContext& context)
{
    if (!m_dragging || !m_showsV)
        return;
    Rect b = bounds();
    if (m_contentSize.height <= b.height())
        return;
    double ratio = b.height() / m_contentSize.height;
    double h = std::max(36.0, b.height() * ratio);
    double y = b.y() + (b.height() - h) * (contentOffset().y / std::max(1.0, m_contentSize.height - b.height()));
    context.setFillColor(m_indicatorStyle == ScrollIndicatorStyle::White ? Color(1, 1, 1, 0.6) : Color(0, 0, 0, 0.35));
    context.fillPath(Path::roundedRect({ b.maxX() - 5, y, 2.5, h }, 1.25));
}

} // namespace platform
