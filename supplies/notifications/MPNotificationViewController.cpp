/*
 * Measures the message first and builds views later: the factory lays out the label, derives the
 * bubble's size from it and stores that as the preferred content size, which loadView reads back
 * to build the root. The label made by the factory is the one loadView adds, so a hint has to come
 * from initWithImageType before its view is loaded. Appearing and being tapped are passed on to a
 * weakly held delegate.
 */
#include "supplies/notifications/MPNotificationViewController.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizer.h"

PLATFORM_DEFINE_CLASS(MPNotificationViewController);

std::shared_ptr<MPNotificationViewController> MPNotificationViewController::initWithImageType(int type, std::string message)
{
    if (type != 0 && type != 1)
        return nullptr;
    auto hint = std::make_shared<MPNotificationViewController>();
    hint->m_imageName = type == 1 ? "Stop-icon" : "Exclamation-icon";
    hint->m_message = std::move(message);
    // The sign at the left, the whole message beside it: the bubble is as
    // high as the message needs, and never lower than the sign.
    const double left = kPadding + kImageSide + kPadding;
    hint->messageLabel = platform::makeView<platform::Label>(platform::Rect { left, kPadding, kWidth - left - 2 * kPadding, kImageSide });
    hint->messageLabel->setNumberOfLines(0);
    hint->messageLabel->setText(hint->m_message);
    const auto frame = hint->messageLabel->frame();
    // The label starts at 8 + 32 + 8 = 48 and is 260 - 48 - 16 = 196 wide; 10000 just leaves the
    // height open. Text needing 50.2 is rounded up to 51, which gives a bubble 67 high, while a
    // short text keeps the sign's 32 and gives 48.
    const double height = std::max(kImageSide, std::ceil(hint->messageLabel->sizeThatFits({ frame.size.width, 10000 }).height));
    hint->messageLabel->setFrame({ frame.x(), kPadding, frame.size.width, height });
    hint->setPreferredContentSize({ kWidth, height + 2 * kPadding });
    return hint;
}

void MPNotificationViewController::loadView()
{
    const auto size = preferredContentSize();
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, size.width, size.height });
    // Centred on the bubble's height: at 67 the sign sits at 17.5, at the lowest height of 48 at
    // 8.
    imageView = platform::makeView<platform::ImageView>(platform::Rect { kPadding, (size.height - kImageSide) / 2, kImageSide, kImageSide });
    root->addSubview(imageView);
    root->addSubview(messageLabel);
    // The controller owns the root and the root its recognizer, so a strong capture would be a
    // cycle.
    std::weak_ptr<MPNotificationViewController> weak = std::static_pointer_cast<MPNotificationViewController>(shared_from_this());
    root->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto hint = weak.lock())
            hint->onTap();
    }));
    setView(root);
}

void MPNotificationViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    imageView->setImage(platform::Image::named(m_imageName));
    messageLabel->setText(m_message);
}

void MPNotificationViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (auto delegate = m_delegate.lock())
        delegate->notificationViewControllerDidShow(*this);
}

void MPNotificationViewController::onTap()
{
    if (auto delegate = m_delegate.lock())
        delegate->notificationViewControllerDidRequireMoreInfo(*this);
}
