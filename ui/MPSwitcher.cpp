/*
 * Implements a switch as a strip that carries two backgrounds and a thumb and slides inside a
 * rounded clipping view. m_turnedOn is the state, and layoutSubviews derives the resting look from
 * it. Drags and animations move the strip and the opacities directly, and the next layout pass
 * puts the resting look back. Taps and released drags both end in the two-argument setOn, which
 * sends the value-changed event.
 */
#include "ui/MPSwitcher.h"

#include <algorithm>

#include "platform/foundation/Application.h"
#include "platform/graphics/Image.h"
#include "ui/UIColor+KELColors.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPSwitcher);

namespace switcher_detail {

constexpr const char* kOnImage = "switcher-bg-on";
constexpr const char* kOffImage = "switcher-bg-off";
constexpr const char* kThumbImage = "switcher-button";
// The strip ends 27 points short of the switch's width; the thumb sits at (13.5, 15).
constexpr double kThumbSpan = 27;
constexpr Point kThumbCentre { 13.5, 15 };
constexpr double kSnapDuration = 0.2;
constexpr double kDisabledOffOpacity = 0.4;
// Used only while the artwork is missing, so the switch keeps a size and a look.
constexpr Size kFallbackSize { 51, 31 };

Size onImageSize()
{
    auto image = MPSwitcher::onImageResource();
    return image ? image->size() : kFallbackSize;
}

// Without artwork the view gets a flat colour, so the control can still be seen and used.
std::shared_ptr<ImageView> imageView(const char* name, const Color& standIn, double cornerRadius)
{
    auto image = Image::named(name);
    auto view = makeView<ImageView>(image);
    if (!image)
        view->setBackgroundColor(standIn);
    view->setCornerRadius(cornerRadius);
    return view;
}

} // namespace switcher_detail

// Lets the recognisers begin only while the switch is enabled.
class MPSwitcher::RecognizerGate : public GestureRecognizerDelegate {
public:
    explicit RecognizerGate(MPSwitcher& owner) : m_owner(owner) { }
    // Both recognisers ask here when about to begin, so setEnabled has no need to touch them.
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { return m_owner.isEnabled(); }

private:
    MPSwitcher& m_owner;
};

std::shared_ptr<Image> MPSwitcher::onImageResource()
{
    return Image::named(switcher_detail::kOnImage);
}

std::shared_ptr<Image> MPSwitcher::offImageResource()
{
    return Image::named(switcher_detail::kOffImage);
}

double MPSwitcher::width()
{
    return switcher_detail::onImageSize().width;
}

double MPSwitcher::height()
{
    return switcher_detail::onImageSize().height;
}

MPSwitcher::MPSwitcher()
    : Control(Rect { 0, 0, width(), height() })
{
    setUpSwitcher();
    // The callback holds a bare pointer to this switch, so the token is kept for the destructor to
    // end the observation.
    m_backgroundObservation = NotificationCenter::defaultCenter().addObserver(
        kApplicationDidEnterBackgroundNotification, nullptr, [this](const Notification&) { applicationDidEnterBackground(); });
}

MPSwitcher::~MPSwitcher()
{
    NotificationCenter::defaultCenter().removeObserver(m_backgroundObservation);
}

void MPSwitcher::setUpSwitcher()
{
    const double w = width(), h = height();
    m_maskView = makeView<View>(Rect { 0, 0, w, h });
    m_maskView->setCornerRadius(h * 0.5);
    m_maskView->setClipsToBounds(true);
    // Touches pass the inner views by and land on the switch itself, which carries the
    // recognisers.
    m_maskView->setUserInteractionEnabled(false);

    m_offImage = switcher_detail::imageView(switcher_detail::kOffImage, Color::lightGray(), h * 0.5);
    m_onImage = switcher_detail::imageView(switcher_detail::kOnImage, UIColor_KELColors::controlBlueColorForState(0), h * 0.5);
    m_thumb = switcher_detail::imageView(switcher_detail::kThumbImage, Color::whiteColor(), 0);
    m_offImage->setFrame({ 0, 0, w, h });
    m_onImage->setFrame({ 0, 0, w, h });
    m_thumb->sizeToFit();
    // With no image there is nothing to fit, so the thumb becomes a disc 4 points smaller than the
    // switch: a height of 31 gives 27 across and a radius of 13.5.
    if (!m_thumb->image()) {
        m_thumb->setFrame({ 0, 0, h - 4, h - 4 });
        m_thumb->setCornerRadius((h - 4) * 0.5);
    }

    m_mainView = makeView<View>(Rect { 0, 0, w, h });
    // Order matters: the thumb goes in last to stay in front, and animateOpacity counts on the two
    // backgrounds being subviews 0 and 1.
    m_mainView->addSubview(m_offImage);
    m_mainView->addSubview(m_onImage);
    m_mainView->addSubview(m_thumb);
    m_maskView->addSubview(m_mainView);
    addSubview(m_maskView);

    m_centerOFFState = centerWithX(w * 0.5);
    // The strip travels w − 27. For w = 51 its centre goes from 25.5 to 49.5, a move of 24.
    m_centerONState = centerWithX(w * 0.5 + (w - switcher_detail::kThumbSpan));
    m_offImage->setCenter(m_centerOFFState);
    // Offset to the left by the travel, so it lines up with the mask once the strip is on. For w =
    // 51 it sits at 1.5, and 1.5 + 24 = 25.5 is the middle. The thumb likewise goes from 13.5 to
    // 37.5, which is 13.5 from the right edge.
    m_onImage->setCenter(centerWithX(switcher_detail::kThumbSpan - w * 0.5));
    m_thumb->setCenter(switcher_detail::kThumbCentre);

    m_gate = std::make_shared<RecognizerGate>(*this);
    m_pan = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& g) { handlePan(g); });
    m_pan->setDelegate(m_gate);
    addGestureRecognizer(m_pan);
    m_tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) { handleTap(g); });
    m_tap->setDelegate(m_gate);
    addGestureRecognizer(m_tap);
    m_turnedOn = false;
    // The first layout pass sets the opacities; until then neither background has been hidden.
    setNeedsLayout();
}

void MPSwitcher::setOn(bool on)
{
    if (on == m_turnedOn)
        return;
    m_turnedOn = on;
    setNeedsLayout();
}

void MPSwitcher::setOn(bool on, bool animated)
{
    // An equal value is not skipped: a drag that returns to its starting side still needs the
    // strip moved back to its end.
    m_turnedOn = on;
    if (animated) {
        animatePosition();
        animateOpacity();
    } else {
        // This only marks the layout as due, so the event goes out before the strip has moved.
        setNeedsLayout();
        sendActionsForControlEvents(ControlEventValueChanged);
    }
}

void MPSwitcher::setEnabled(bool enabled)
{
    Control::setEnabled(enabled);
    // The off background's opacity depends on the enabled state, so the look has to be worked out
    // again.
    setNeedsLayout();
}

void MPSwitcher::layoutSubviews()
{
    Control::layoutSubviews();
    // The shown background goes to the back and the hidden one lies over it at zero opacity, ready
    // for animateOpacity to fade in after a tap.
    if (m_turnedOn) {
        m_onImage->setAlpha(1);
        m_offImage->setAlpha(0);
        m_mainView->sendSubviewToBack(m_onImage.get());
        m_mainView->setCenter(m_centerONState);
    } else {
        m_offImage->setAlpha(isEnabled() ? 1 : switcher_detail::kDisabledOffOpacity);
        m_onImage->setAlpha(0);
        m_mainView->sendSubviewToBack(m_offImage.get());
        m_mainView->setCenter(m_centerOFFState);
    }
}

void MPSwitcher::handleTap(GestureRecognizer& recognizer)
{
    if (recognizer.state() == GestureState::Ended)
        setOn(!m_turnedOn, true);
}

void MPSwitcher::handlePan(GestureRecognizer& recognizer)
{
    const double on = m_centerONState.x, off = m_centerOFFState.x;
    double x0;
    // The background of the starting state must lie in front during a drag: it covers the other up
    // to the midpoint and then fades to reveal it.
    if (m_turnedOn) {
        m_mainView->sendSubviewToBack(m_offImage.get());
        x0 = on;
    } else {
        m_mainView->sendSubviewToBack(m_onImage.get());
        x0 = off;
    }
    const auto& pan = static_cast<PanGestureRecognizer&>(recognizer);
    // The translation is added to the resting centre of the current state, not to the last
    // position. The clamp needs off ≤ on, which holds for widths of at least 27.
    const double x = std::clamp(x0 + pan.translationInView(this).x, off, on);
    m_mainView->setCenter(centerWithX(x));
    // Same as 2x ≥ on + off, so the exact midpoint counts as on. For w = 51 that point is 37.5.
    const bool target = x - on >= off - x;
    // Guards the divisions below, as a width of 27 leaves no travel.
    if (on > off) {
        if (target) {
            // With ends 25.5 and 49.5, x = 43.5 gives the off image 1 − 12 / 24 = 0.5. On the
            // other half, x = 31.5 gives the on image 12 / 24 = 0.5.
            m_offImage->setAlpha(1 - (2 * x - on - off) / (on - off));
            m_onImage->setAlpha(1);
        } else {
            m_onImage->setAlpha((2 * x - 2 * off) / (on - off));
            m_offImage->setAlpha(1);
        }
    }
    if (recognizer.state() == GestureState::Ended)
        setOn(target, true);
}

void MPSwitcher::animatePosition()
{
    const Point target = m_turnedOn ? m_centerONState : m_centerOFFState;
    View::animate(switcher_detail::kSnapDuration, [&] { m_mainView->setCenter(target); });
}

void MPSwitcher::animateOpacity()
{
    // The background in front of the other one; the thumb is always front-most.
    const auto& subviews = m_mainView->subviews();
    // Nothing to fade, but the event must still be sent.
    if (subviews.size() < 2)
        return animationDidStop();
    ViewRef animated = subviews[1];
    // After a tap the front background belongs to the new state and fades in. After a drag it
    // belongs to the starting state, so it fades out if the state changed and comes back to full
    // if not.
    const bool showing = (animated == m_onImage && m_turnedOn) || (animated == m_offImage && !m_turnedOn);
    // The switch may be gone before the animation ends; the completion then does nothing.
    std::weak_ptr<View> weak = self();
    View::animate(
        switcher_detail::kSnapDuration, [&] { animated->setAlpha(showing ? 1 : 0); },
        [weak](bool) {
            if (auto view = weak.lock())
                static_cast<MPSwitcher&>(*view).animationDidStop();
        });
}

void MPSwitcher::animationDidStop()
{
    // The backgrounds are still in their animation order here; the layout pass restores the
    // resting order and opacities.
    setNeedsLayout();
    sendActionsForControlEvents(ControlEventValueChanged);
}

void MPSwitcher::applicationDidEnterBackground()
{
    // Laid out at once instead of at the next pass, so a strip caught in mid-drag returns to the
    // end that matches m_turnedOn. The state is not changed and no event is sent.
    setNeedsLayout();
    layoutIfNeeded();
}
