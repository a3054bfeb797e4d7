/*
 * Turns a still picture by redrawing it at a new angle about thirty times a second. startAnimating
 * stores a start time and begins a chain of delayed frames; each frame asks for a redraw, and draw
 * works out the angle from the clock, so a late frame does not slow the turn. The stored entry and
 * the hidden flag together decide whether the view counts as animating, while m_viewAnimating
 * remembers that it should turn when the application becomes active again.
 */
#include "ui/MPActivityIndicatorView.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "platform/foundation/Application.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AnimationClock.h"

PLATFORM_DEFINE_CLASS(MPActivityIndicatorView);

namespace mp_activity_indicator_detail {
constexpr const char* kRotationKey = "rotation";
} // namespace mp_activity_indicator_detail

MPActivityIndicatorView::~MPActivityIndicatorView()
{
    // The observer is registered under this view's address, so it has to go before that address
    // can be reused.
    if (m_observing)
        platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

std::shared_ptr<MPActivityIndicatorView> MPActivityIndicatorView::create(unsigned style)
{
    auto view = platform::makeView<MPActivityIndicatorView>();
    view->m_style = style;
    auto image = imageForSizeStyle(style);
    view->setImage(image);
    // MPActivityView reads this frame's width to place its text. Without a picture the frame stays
    // as makeView left it.
    if (image)
        view->setFrame({ 0, 0, image->size().width, image->size().height });
    return view;
}

std::shared_ptr<platform::Image> MPActivityIndicatorView::imageForSizeStyle(unsigned style)
{
    switch (style) {
    case Medium:
        return platform::Image::named("Ctrl_Spin_M");
    case Small:
        return platform::Image::named("Ctrl_Spin_S");
    case Large:
        return platform::Image::named("Ctrl_Spin_L");
    default:
        return nullptr;
    }
}

void MPActivityIndicatorView::setStyle(unsigned style)
{
    if (style == m_style)
        return;
    m_style = style;
    setImage(imageForSizeStyle(style));
}

// setStyle returns early for an unchanged style, so asking for the default Medium there would load
// no picture.
void MPActivityIndicatorView::awakeFromNib() { setImage(imageForSizeStyle(m_style)); }

const MPBasicAnimation& MPActivityIndicatorView::activityIndicatorViewAnimation()
{
    if (!m_animation)
        m_animation = MPBasicAnimation { "transform.rotation.z", static_cast<float>(2 * std::numbers::pi), 0.75, true,
            std::numeric_limits<float>::max() };
    return *m_animation;
}

void MPActivityIndicatorView::startAnimating()
{
    // Starting again overwrites the entry, so the turn begins afresh at angle 0.
    m_animations[mp_activity_indicator_detail::kRotationKey] = { activityIndicatorViewAnimation(), platform::AnimationClock::now() };
    m_viewAnimating = true;
    setHidden(false);
    scheduleFrame();
}

void MPActivityIndicatorView::stopAnimating()
{
    m_animations.erase(mp_activity_indicator_detail::kRotationKey);
    m_viewAnimating = false;
    ++m_frameGeneration;
    setHidden(true);
}

bool MPActivityIndicatorView::isAnimating() const
{
    return hasAnimationForKey(mp_activity_indicator_detail::kRotationKey) && !isHidden();
}

double MPActivityIndicatorView::rotationAngleAt(double time) const
{
    auto found = m_animations.find(mp_activity_indicator_detail::kRotationKey);
    if (found == m_animations.end() || found->second.first.duration <= 0)
        return 0;
    const auto& [animation, start] = found->second;
    const double turns = (time - start) / animation.duration;
    // Keeps only the fraction of the current turn: 0.9375 s after the start is 1.25 turns, which
    // leaves 0.25 × 2π, a quarter turn.
    return std::fmod(turns, 1.0) * animation.toValue;
}

void MPActivityIndicatorView::applicationDidBecomeActive()
{
    if (m_viewAnimating)
        startAnimating();
}

// A move undoes an earlier start, so startAnimating has to come after the view is added to its
// superview. The observer is registered at the first move and kept through later ones.
void MPActivityIndicatorView::willMoveToSuperview(platform::View* newSuperview)
{
    ImageView::willMoveToSuperview(newSuperview);
    setHidden(true);
    m_viewAnimating = false;
    // The platform drops its animations from a view that leaves its window.
    m_animations.erase(mp_activity_indicator_detail::kRotationKey);
    if (m_observing)
        return;
    m_observing = true;
    std::weak_ptr<platform::View> weak = self();
    platform::NotificationCenter::defaultCenter().addObserver(static_cast<const void*>(this),
        platform::kApplicationDidBecomeActiveNotification, nullptr, [weak](const platform::Notification&) {
            if (auto view = std::static_pointer_cast<MPActivityIndicatorView>(weak.lock()))
                view->applicationDidBecomeActive();
        });
}

void MPActivityIndicatorView::draw(platform::GraphicsContext& context, const platform::Rect& rect)
{
    const double angle = rotationAngleAt(platform::AnimationClock::now());
    const auto centre = bounds().center();
    context.save();
    // Moves the origin to the centre and back around the rotation, so the picture turns in place
    // and not about its corner.
    context.translate(centre.x, centre.y);
    context.rotate(angle);
    context.translate(-centre.x, -centre.y);
    ImageView::draw(context, rect);
    context.restore();
}

void MPActivityIndicatorView::scheduleFrame()
{
    if (!platform::View::hasDeferredCallScheduler())
        return;
    // A new number makes any frame still waiting out of date, so repeated starts leave one chain
    // running, not several. The chain also ends once the view is hidden, stopped or gone.
    const unsigned generation = ++m_frameGeneration;
    std::weak_ptr<platform::View> weak = self();
    platform::View::performAfterDelay(1.0 / 30, [weak, generation] {
        auto view = std::static_pointer_cast<MPActivityIndicatorView>(weak.lock());
        if (!view || generation != view->m_frameGeneration || !view->isAnimating())
            return;
        view->setNeedsDisplay();
        view->scheduleFrame();
    });
}
