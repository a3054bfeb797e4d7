/*
 * Runs the floating page capsule: it turns a page count, page number and orientation into a text,
 * a rotation and a frame, and fades the result in and out. The setters store their value and go
 * through updateViews, which redoes the layout and does nothing until both count and number are
 * above zero. The view's alpha doubles as the shown or hidden state, and showing, hiding and the
 * one-shot dismiss timer coordinate through it. Set the container size before the values that
 * trigger an update, and the page count before the page number, which is clamped to it.
 */
#include "printui/pdf/GBPageNavigationViewController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/values/NSString+MPDrawingExtension.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Screen.h"
#include "printui/pdf/GBFloatingBackgroundView.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(GBPageNavigationViewController);

namespace page_navigation_detail {

constexpr double kFontSize = 21;

// The two quarter turns, for which width and height swap between the view's frame and its bounds.
bool isLandscape(int orientation) { return orientation == 3 || orientation == 4; }

} // namespace page_navigation_detail

GBPageNavigationViewController::~GBPageNavigationViewController()
{
    if (m_dismissTimer)
        m_dismissTimer->invalidate();
    // Asks for the view only if it exists, so that destruction never builds one.
    if (auto view = viewIfLoaded())
        view->removeFromSuperview();
}

void GBPageNavigationViewController::loadView()
{
    auto view = platform::makeView<GBFloatingBackgroundView>(platform::Rect {});
    // Starts hidden, as showForTime goes ahead only when the alpha is below 1. The empty frame is
    // filled in by updateViews.
    view->setAlpha(0);
    view->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin);
    view->addSubview(messageLabel());
    setView(view);
}

std::shared_ptr<platform::Label> GBPageNavigationViewController::messageLabel()
{
    if (!m_messageLabel) {
        auto label = platform::makeView<platform::Label>();
        label->setOpaque(false);
        label->setBackgroundColor(std::nullopt);
        label->setTextColor(platform::Color::whiteColor());
        label->setTextAlignment(platform::TextAlignment::Center);
        label->setShadowOffset({ 0, 0 });
        auto builder = UIViewController_UIAdditions::UIBuilder(*this);
        label->setFont(builder ? builder->regularCustomFontWithSize(page_navigation_detail::kFontSize)
                               : platform::Font::systemFont(page_navigation_detail::kFontSize));
        m_messageLabel = label;
    }
    return m_messageLabel;
}

// The cases must agree with those in viewFrameForTextSize. A value outside 2 to 4 counts as
// upright in both.
platform::AffineTransform GBPageNavigationViewController::viewRotation() const
{
    switch (m_orientation) {
    case 4:
        return platform::AffineTransform::rotation(-std::numbers::pi / 2);
    case 3:
        return platform::AffineTransform::rotation(std::numbers::pi / 2);
    case 2:
        return platform::AffineTransform::rotation(std::numbers::pi);
    default:
        return platform::AffineTransform::identity();
    }
}

void GBPageNavigationViewController::setTotalPagesCount(unsigned long count)
{
    if (count == m_totalPagesCount)
        return;
    m_totalPagesCount = count;
    updateViews();
}

void GBPageNavigationViewController::setCurrentPageNumber(unsigned long number)
{
    if (number == m_currentPageNumber)
        return;
    // With a count of 12, page 15 becomes 12. While the count is still 0 the result is 0, and
    // updateViews then returns early.
    m_currentPageNumber = std::min(number, m_totalPagesCount);
    updateViews();
}

void GBPageNavigationViewController::setOrientation(int orientation)
{
    // Replaced before the comparison, so that 0 on an upright navigator counts as no change.
    if (orientation == 0)
        orientation = 1;
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    updateViews();
}

void GBPageNavigationViewController::updateContentWithOrientation(int orientation)
{
    // setContainerSize lays nothing out, so this call is the way to place the bar in a resized
    // container when the orientation stays the same.
    m_orientation = orientation == 0 ? 1 : orientation;
    updateViews();
}

void GBPageNavigationViewController::addToParentView(platform::View& parent)
{
    auto navigator = view();
    if (navigator->superview() == &parent)
        return;
    parent.addSubview(navigator);
    parent.bringSubviewToFront(navigator.get());
}

void GBPageNavigationViewController::removeFromParentView()
{
    // The alpha must go back to 0 here: left at 1, it would make the next showForTime return at
    // its alpha test, with no timer to fade the bar out.
    hide(false);
    if (auto navigator = viewIfLoaded())
        navigator->removeFromSuperview();
    replaceDismissTimer(nullptr);
}

void GBPageNavigationViewController::showForTime(double duration, bool animated)
{
    if (m_totalPagesCount == 0 || m_currentPageNumber == 0)
        return;
    auto navigator = view();
    // The alpha is the end state: 1 as soon as a fade-in has begun.
    if (navigator->alpha() >= 1)
        return;
    // The fade-in completion and the timer both hold weak references, so neither keeps the
    // controller alive nor runs on a destroyed one.
    std::weak_ptr<GBPageNavigationViewController> weakSelf = std::static_pointer_cast<GBPageNavigationViewController>(selfRef());
    auto startTimer = [weakSelf, duration](bool) {
        auto self = weakSelf.lock();
        // A hide that came during the fade-in wins.
        if (!self || !self->isViewLoaded() || self->view()->alpha() < 1)
            return;
        self->replaceDismissTimer(platform::Timer::scheduled(duration, false, [weakSelf](platform::Timer& timer) {
            if (auto owner = weakSelf.lock())
                owner->dismissNavigationView(timer);
        }));
    };
    if (animated) {
        platform::View::animate(kFadeDuration, [&] { navigator->setAlpha(1); }, startTimer);
    } else {
        platform::View::performWithoutAnimation([&] { navigator->setAlpha(1); });
        startTimer(true);
    }
}

void GBPageNavigationViewController::hide(bool animated)
{
    if (auto navigator = viewIfLoaded()) {
        if (animated)
            platform::View::animate(kFadeDuration, [&] { navigator->setAlpha(0); });
        else
            platform::View::performWithoutAnimation([&] { navigator->setAlpha(0); });
    }
    replaceDismissTimer(nullptr);
}

void GBPageNavigationViewController::dismissNavigationView(platform::Timer&) { hide(true); }

void GBPageNavigationViewController::replaceDismissTimer(std::shared_ptr<platform::Timer> timer)
{
    // Passing the timer already held must not stop it, hence the comparison. Passing null just
    // stops and drops the old one.
    if (m_dismissTimer && m_dismissTimer != timer)
        m_dismissTimer->invalidate();
    m_dismissTimer = std::move(timer);
}

platform::Rect GBPageNavigationViewController::viewFrameForTextSize(double textWidth) const
{
    double length = textWidth + 26;
    // Half of a whole length is then a whole number too: a text of 75 gives 101, raised to 102,
    // and half of that is 51.
    if (static_cast<long long>(std::floor(length)) % 2 != 0)
        length += 1;
    const double w = m_containerSize.width, h = m_containerSize.height;
    // Positions are in the container's coordinates, which do not turn with the content, so for 3
    // and 4 the bar stands along the right or left side.
    switch (m_orientation) {
    case 4:
        return { kEdgeDistance, h / 2 - length / 2, kBarThickness, length };
    case 3:
        return { w - kEdgeDistance - kBarThickness, h / 2 - length / 2, kBarThickness, length };
    case 2:
        return { w / 2 - length / 2, h - kEdgeDistance - kBarThickness, length, kBarThickness };
    default:
        return { w / 2 - length / 2, kEdgeDistance, length, kBarThickness };
    }
}

std::string GBPageNavigationViewController::messageText() const
{
    // The arguments are numbered, so a translation may name the count before the page.
    return NSString_MPExtension::stringWithPositionalArguments(platform::localized("cPage%1$dOf%2$d"),
        { std::to_string(m_currentPageNumber), std::to_string(m_totalPagesCount) });
}

void GBPageNavigationViewController::updateViews()
{
    if (m_totalPagesCount == 0 || m_currentPageNumber == 0)
        return;
    auto navigator = view();
    platform::AffineTransform rotation = viewRotation();
    if (!(navigator->transform() == rotation))
        navigator->setTransform(rotation);
    std::string text = messageText();
    auto label = messageLabel();
    platform::Size textSize = NSString_MPDrawingExtension::crossSystemSizeWithFont(text, label->font(),
        platform::Size { platform::Screen::main().bounds().width(), kLabelHeight });
    platform::Rect frame = viewFrameForTextSize(textSize.width);
    const bool landscape = page_navigation_detail::isLandscape(m_orientation);
    // The transform is already set here. The frame is in the parent's coordinates and the bounds
    // in the view's own: a landscape frame of 34 x 100 gets bounds of 100 x 34, so the content is
    // laid out as if upright and the transform turns it.
    navigator->setFrame(frame);
    navigator->setBounds(landscape ? platform::Rect { 0, 0, frame.height(), frame.width() } : platform::Rect { 0, 0, frame.width(), frame.height() });
    if (landscape)
        label->setBounds({ 0, 0, textSize.width, kLabelHeight });
    // The bar's thickness: the label sits 13 points from the bar's start
    // and 5 from its edge.
    double thickness = landscape ? frame.width() : frame.height();
    // With a thickness of 34, x is 17 - 4 = 13 and y is (34 - 24) / 2 = 5. The 26 points added to
    // the text width are 13 at each end; a point added to make the length even falls at the far
    // end.
    label->setFrame({ thickness / 2 - 4, (thickness - kLabelHeight) / 2, textSize.width, kLabelHeight });
    label->setText(text);
}
