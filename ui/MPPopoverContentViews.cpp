/*
 * Stacks three picture parts into one popover background and settles where touches go for two
 * other views. The background's accessors create each part on first use, create() adds them, and
 * layoutSubviews stretches the centre between the fitted ends. The touch code works at two stages:
 * one view decides during hit testing whether a point is its own, the other forwards the events it
 * has already received up the responder chain.
 */
#include "ui/MPPopoverContentViews.h"

#include "platform/graphics/Image.h"

PLATFORM_DEFINE_CLASS(MPPopoverContentBackgroundView);
PLATFORM_DEFINE_CLASS(GBTouchResponderView);
PLATFORM_DEFINE_CLASS(MPTouchEventView);

std::shared_ptr<MPPopoverContentBackgroundView> MPPopoverContentBackgroundView::create(platform::Rect frame)
{
    auto view = platform::makeView<MPPopoverContentBackgroundView>(frame);
    // Runs after construction, so a subclass factory that calls addParts gets its own overrides of
    // the virtual resource names.
    view->addParts();
    return view;
}

void MPPopoverContentBackgroundView::addParts()
{
    // Called for its side effect: the accessor fills m_top, which addSubview needs on the next
    // line. The other two pairs work the same way.
    topBackgroundView();
    addSubview(m_top);
    centerBackgroundView();
    addSubview(m_center);
    bottomBackgroundView();
    addSubview(m_bottom);
}

platform::ImageView& MPPopoverContentBackgroundView::topBackgroundView()
{
    if (!m_top) {
        m_top = platform::makeView<platform::ImageView>(platform::Image::named(topResourceName()));
        m_top->sizeToFit();
    }
    return *m_top;
}

platform::View& MPPopoverContentBackgroundView::centerBackgroundView()
{
    if (!m_center) {
        m_center = platform::makeView<platform::View>();
        // Without the picture the centre view is still created and laid out, just with no
        // background colour set.
        if (auto image = platform::Image::named(centerResourceName()))
            m_center->setBackgroundColor(platform::Color::patternImage(image));
    }
    return *m_center;
}

platform::ImageView& MPPopoverContentBackgroundView::bottomBackgroundView()
{
    if (!m_bottom) {
        m_bottom = platform::makeView<platform::ImageView>(platform::Image::named(bottomResourceName()));
        m_bottom->sizeToFit();
    }
    return *m_bottom;
}

void MPPopoverContentBackgroundView::layoutSubviews()
{
    View::layoutSubviews();
    const double w = frame().size.width;
    const double h = frame().size.height;
    // The heights fitted at creation survive each pass, because setFrame below changes only the
    // width of these two parts.
    const double top = topBackgroundView().frame().size.height;
    const double bottom = bottomBackgroundView().frame().size.height;
    // With a height of 200, a top of 30 and a bottom of 20, the centre gets 150 and the bottom
    // part starts at 180.
    const double centre = h - top - bottom;
    m_top->setFrame({ 0, 0, w, top });
    centerBackgroundView().setFrame({ 0, top, w, centre });
    m_bottom->setFrame({ 0, top + centre, w, bottom });
}

void GBTouchResponderView::touchesBegan(const platform::TouchSet& touches, const platform::Event& event)
{
    if (auto* next = nextResponder())
        next->touchesBegan(touches, event);
}

void GBTouchResponderView::touchesMoved(const platform::TouchSet& touches, const platform::Event& event)
{
    if (auto* next = nextResponder())
        next->touchesMoved(touches, event);
}

void GBTouchResponderView::touchesEnded(const platform::TouchSet& touches, const platform::Event& event)
{
    if (auto* next = nextResponder())
        next->touchesEnded(touches, event);
}

void GBTouchResponderView::touchesCancelled(const platform::TouchSet& touches, const platform::Event& event)
{
    if (auto* next = nextResponder())
        next->touchesCancelled(touches, event);
}

bool MPTouchEventView::pointInside(platform::Point point, const platform::Event* event) const
{
    // Points outside the bounds are refused before the data source is asked, so it can only narrow
    // the touch area.
    if (!View::pointInside(point, event))
        return false;
    auto source = dataSource();
    if (!source || !source->implementsShouldViewHandleEvent())
        return true;
    // The cast is needed because hit testing is const while the data source takes a mutable view.
    return source->shouldViewHandleEvent(const_cast<MPTouchEventView&>(*this), event, point);
}
