#include "app/wiring/MPNotificationHintViewController.h"

#include <cmath>

#include "platform/foundation/Bundle.h"

MPNotificationHintViewController::MPNotificationHintViewController(MPNotificationHint hint, std::function<void()> didShow)
    : m_hint(std::move(hint))
    , m_didShow(std::move(didShow))
{
    // The bubble is as high as the whole message needs.
    m_message = platform::makeView<platform::Label>(platform::Rect { 16, 0, kWidth - 32, 44 });
    m_message->setText(platform::Bundle::mainBundle()->localizedString(m_hint.messageKey, m_hint.messageKey));
    m_message->setNumberOfLines(0);
    const auto frame = m_message->frame();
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

void MPNotificationHintViewController::viewDidAppear(bool)
{
    if (m_didShow)
        m_didShow();
}
