/*
 * Builds two small pages out of localized texts. The list page turns its banners and then its
 * states into labels stacked in one column while the view loads, and its Close button ends in a
 * callback that the owner sets. The hint page works the other way round: the constructor already
 * makes and measures the message, so the preferred size is known before a view exists, and
 * loadView only wraps the finished label.
 */
#include "app/wiring/MPNotificationsListViewController.h"

#include <cmath>

#include "platform/foundation/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"

namespace notifications_list_detail {

// Rows are placed by adding this to y, so two banners and one state sit at 0, 44 and 88.
constexpr double kRowHeight = 44;

std::string localized(const std::string& key) { return platform::Bundle::mainBundle()->localizedString(key, key); }

// The margin of 16 comes off both sides: a width of 320 gives a label 288 wide, and 260 gives one
// 228 wide.
std::shared_ptr<platform::Label> row(const std::string& text, double y, double width)
{
    auto label = platform::makeView<platform::Label>(platform::Rect { 16, y, width - 32, kRowHeight });
    label->setText(text);
    return label;
}

} // namespace notifications_list_detail

MPNotificationsListViewController::MPNotificationsListViewController(std::vector<MPBannerInfo> banners,
    MPDeviceNotificationsController::StateList states)
    : m_banners(std::move(banners))
    , m_states(std::move(states))
{
    setTitle(notifications_list_detail::localized("cNotifications"));
}

void MPNotificationsListViewController::loadView()
{
    constexpr double width = 320;
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, width, 480 });
    double y = 0;
    for (const auto& banner : m_banners) {
        m_rows.push_back(notifications_list_detail::row(notifications_list_detail::localized(banner.messageKey), y, width));
        y += notifications_list_detail::kRowHeight;
    }
    // y carries on from the last banner, so the first state sits right below it.
    for (const auto& state : m_states) {
        m_rows.push_back(notifications_list_detail::row(state->humanReadableName(), y, width));
        y += notifications_list_detail::kRowHeight;
    }
    // Reached with y still 0, so this text takes the first row, and rows() reports it like the
    // others.
    if (m_rows.empty())
        m_rows.push_back(notifications_list_detail::row(notifications_list_detail::localized("cNoNotifications"), y, width));
    for (const auto& label : m_rows)
        root->addSubview(label);
    setView(root);

    // The button's handler holds only a weak pointer; a strong one would let the controller's own
    // button keep it alive.
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(
        notifications_list_detail::localized("cClose"), platform::BarButtonItemStyle::Plain, [weakSelf](platform::BarButtonItem&) {
            // The static cast is needed because the weak pointer is to the base Object. Once the
            // controller is gone, a tap does nothing.
            if (auto self = std::static_pointer_cast<MPNotificationsListViewController>(weakSelf.lock()))
                self->close();
        }));
}

// Leaves the dismissing to the callback; with none set, the call has no effect.
void MPNotificationsListViewController::close()
{
    if (m_onClose)
        m_onClose();
}

MPNotificationHintViewController::MPNotificationHintViewController(MPNotificationHint hint, std::function<void()> didShow)
    : m_hint(std::move(hint))
    , m_didShow(std::move(didShow))
{
    // The bubble is as high as the whole message needs.
    m_message = notifications_list_detail::row(notifications_list_detail::localized(m_hint.messageKey), 0, kWidth);
    // Zero lifts the limit on lines. It has to be set before the measuring below, which would
    // otherwise not count the wrapped lines.
    m_message->setNumberOfLines(0);
    const auto frame = m_message->frame();
    // The width stays fixed and 10000 is just ample room. Rounding up keeps the last line whole:
    // 40.3 becomes 41, and the page is then 57 high.
    const double height = std::ceil(m_message->sizeThatFits({ frame.size.width, 10000 }).height);
    m_message->setFrame({ frame.x(), kPadding, frame.size.width, height });
    setPreferredContentSize({ kWidth, height + 2 * kPadding });
}

void MPNotificationHintViewController::loadView()
{
    const auto size = preferredContentSize();
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, size.width, size.height });
    root->addSubview(m_message);
    setView(root);
}

// The callback is kept after the call, so it runs again if the page appears again.
void MPNotificationHintViewController::viewDidAppear(bool)
{
    if (m_didShow)
        m_didShow();
}
