/*
 * Draws a bell with a count over a coloured badge and runs an action on a tap. The setters store
 * their value first and then refresh the views, and the refreshing methods do nothing until the
 * view is loaded; viewDidLoad calls them once to catch up. Count and severity may therefore be set
 * at any time. A changed count other than 0 also starts a chain of short animations, each one
 * started by the end of the last.
 */
#include "supplies/notifications/MPDeviceNotificationsBadgeViewController.h"

#include <string>

#include "platform/graphics/Image.h"

PLATFORM_DEFINE_CLASS(MPDeviceNotificationsBadgeViewController);

namespace notifications_badge {

// Three points on each edge keep their shape while the middle of the badge picture stretches.
constexpr platform::EdgeInsets kBadgeCaps { 3, 3, 3, 3 };
// Three swings, each to one side and back to the other.
constexpr int kSwingSteps = 6;

} // namespace notifications_badge

// The constructor is public as well, so a badge made without this function has no action;
// doTapButtonUp checks for that.
std::shared_ptr<MPDeviceNotificationsBadgeViewController> MPDeviceNotificationsBadgeViewController::initWithAction(std::function<void()> action)
{
    if (!action)
        return nullptr;
    auto badge = std::make_shared<MPDeviceNotificationsBadgeViewController>();
    badge->m_action = std::move(action);
    return badge;
}

void MPDeviceNotificationsBadgeViewController::loadView()
{
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, 80, 20 });
    bellImage = platform::makeView<platform::ImageView>(platform::Image::named("icon-notification-bell"));
    bellImage->setFrame({ 0, 4, 24, 24 });
    bellImage->setUserInteractionEnabled(false);
    severityImage = platform::makeView<platform::ImageView>();
    severityImage->setFrame({ 24, 0, 24, 20 });
    severityImage->setUserInteractionEnabled(false);
    numberLabel = platform::makeView<platform::Label>(platform::Rect { 24, 0, 24, 20 });
    numberLabel->setTextAlignment(platform::TextAlignment::Center);
    numberLabel->setTextColor(platform::Color::whiteColor());
    numberLabel->setUserInteractionEnabled(false);
    button = platform::Button::withType(platform::ButtonType::Custom);
    button->setFrame({ 0, 0, 80, 20 });
    // The holder in the bar sizes the badge: the button follows, so taps
    // anywhere on the holder reach it.
    button->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    // Order matters: later views lie on top, so the number covers the badge picture and the button
    // covers everything and receives the taps.
    root->addSubview(bellImage);
    root->addSubview(severityImage);
    root->addSubview(numberLabel);
    root->addSubview(button);
    setView(root);
}

void MPDeviceNotificationsBadgeViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::clear());
    view()->setExclusiveTouch(true);
    // The badge owns the button and the button owns this action, so a strong capture would keep
    // the badge alive for good.
    std::weak_ptr<MPDeviceNotificationsBadgeViewController> weak =
        std::static_pointer_cast<MPDeviceNotificationsBadgeViewController>(shared_from_this());
    button->addAction([weak](platform::Control&) {
        if (auto badge = weak.lock())
            badge->doTapButtonUp();
    }, platform::ControlEventTouchUpInside, "doTapButtonUp:");
    // Brings in the count and severity set before loading, when the setters could not touch the
    // outlets.
    updateButtonBackgroundImage();
    updateButton();
}

void MPDeviceNotificationsBadgeViewController::doTapButtonUp()
{
    if (m_action)
        m_action();
}

const char* MPDeviceNotificationsBadgeViewController::badgeImageName() const
{
    return m_topSeverity == 1 ? "icon-notification-number-badge" : "icon-notification-number-badge-orange";
}

void MPDeviceNotificationsBadgeViewController::updateButtonBackgroundImage()
{
    if (!isViewLoaded())
        return;
    auto image = platform::Image::named(badgeImageName());
    // A picture that cannot be found clears the image instead of leaving the previous colour in
    // place.
    severityImage->setImage(image ? image->resizable(notifications_badge::kBadgeCaps, platform::ImageResizingMode::Stretch) : nullptr);
}

void MPDeviceNotificationsBadgeViewController::updateButton()
{
    if (!isViewLoaded())
        return;
    severityImage->setHidden(m_count == 0);
    // The number follows the badge picture, so the two are shown or hidden together; at 0 the
    // label still gets the text "0" but stays hidden.
    numberLabel->setHidden(severityImage->isHidden());
    numberLabel->setText(std::to_string(m_count));
    view()->setNeedsLayout();
}

void MPDeviceNotificationsBadgeViewController::setTopSeverity(unsigned severity)
{
    if (severity == m_topSeverity)
        return;
    m_topSeverity = severity;
    updateButtonBackgroundImage();
    if (isViewLoaded())
        view()->setNeedsLayout();
}

void MPDeviceNotificationsBadgeViewController::setNumberOfNotifications(unsigned count)
{
    if (count == m_count)
        return;
    m_count = count;
    updateButton();
    // Going from 2 to 3 swings, 3 to 0 does not, and 0 to 1 does again. Before the view is loaded
    // there is no bell to turn, so the count is stored without a swing and swings() stays the
    // same.
    if (count != 0 && isViewLoaded()) {
        ++m_swings;
        swing(0);
    }
}

// Runs one step and lets its completion start the next. Steps 0 to 5 turn to -15, 15, -15, 15, -15
// and 15 degrees, and step 6 sets the bell upright without animation; at 0.06 s a step the turning
// lasts about 0.36 s.
void MPDeviceNotificationsBadgeViewController::swing(int step)
{
    if (step >= notifications_badge::kSwingSteps) {
        bellImage->setTransform(platform::AffineTransform::identity());
        return;
    }
    const double angle = step % 2 == 0 ? -kSwingAngle : kSwingAngle;
    std::weak_ptr<MPDeviceNotificationsBadgeViewController> weak =
        std::static_pointer_cast<MPDeviceNotificationsBadgeViewController>(shared_from_this());
    platform::View::animate(kSwingDuration, [this, angle] { bellImage->setTransform(platform::AffineTransform::rotation(angle)); },
        [weak, step](bool) {
            if (auto badge = weak.lock())
                badge->swing(step + 1);
        });
}
