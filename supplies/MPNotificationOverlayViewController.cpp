/*
 * Builds the banner's single row in code and passes taps on its three buttons to the owner's
 * callbacks. loadView() creates the views, lays them out with constraints and gives each button
 * the same action, which calls tapUp() with the sender's tag. The tag alone decides which callback
 * runs, so the tags must stay distinct.
 */
#include "supplies/MPNotificationOverlayViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"

namespace notification_overlay_detail {

std::shared_ptr<platform::Button> makeBannerButton(const std::string& key, int tag)
{
    auto button = platform::Button::withType(platform::ButtonType::System);
    button->setTitle(platform::Bundle::mainBundle()->localizedString(key, ""), platform::ControlStateNormal);
    button->setTag(tag);
    button->setExclusiveTouch(true);
    // Constraints made from the autoresizing mask would conflict with those loadView() activates.
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    return button;
}

} // namespace notification_overlay_detail

void MPNotificationOverlayViewController::loadView()
{
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, kBannerHeight });
    root->setBackgroundColor(platform::Color::fromRGB255(232, 240, 250));

    m_severityIcon = platform::makeView<platform::ImageView>();
    m_severityIcon->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_severityIcon->setContentMode(platform::ContentMode::ScaleAspectFit);
    m_severityIcon->setImage(platform::Image::named(severityIconName()));
    root->addSubview(m_severityIcon);

    m_messageLabel = platform::makeView<platform::Label>();
    m_messageLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Zero means no limit on lines, so a long message wraps instead of being cut to one line.
    m_messageLabel->setNumberOfLines(0);
    m_messageLabel->setFont(platform::Font::systemFont(14));
    m_messageLabel->setText(m_info.message);
    root->addSubview(m_messageLabel);

    m_knowButton = notification_overlay_detail::makeBannerButton("cIKnowIt", kKnowButtonTag);
    m_closeButton = notification_overlay_detail::makeBannerButton("cClose", kCloseButtonTag);
    // Lies over the message, without a title of its own.
    m_contentButton = platform::Button::withType(platform::ButtonType::Custom);
    m_contentButton->setTag(kContentButtonTag);
    m_contentButton->setExclusiveTouch(true);
    m_contentButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The controller owns the buttons and the buttons own their actions, so a strong pointer here
    // would keep all of them alive for good.
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    // These are added after the label, so the content button lies above the message and gets its
    // touches.
    for (const auto& button : { m_contentButton, m_knowButton, m_closeButton }) {
        button->addAction(
            [weakSelf](platform::Control& sender) {
                // The locked pointer keeps the controller alive until tapUp() returns, even if a
                // callback makes the owner let go of the banner.
                if (auto self = std::static_pointer_cast<MPNotificationOverlayViewController>(weakSelf.lock()))
                    self->tapUp(sender.tag());
            },
            platform::ControlEventTouchUpInside, "tapUp:");
        root->addSubview(button);
    }

    const std::map<std::string, platform::ViewRef> views {
        { "icon", m_severityIcon }, { "message", m_messageLabel }, { "content", m_contentButton }, { "know", m_knowButton },
        { "close", m_closeButton } };
    // The message takes the width the fixed parts leave. At 320 wide, 44 go to the left side (12 +
    // 24 + 8) and 160 to the right (8 + 80 + 4 + 60 + 8), which leaves 116.
    auto constraints
        = platform::LayoutConstraint::withVisualFormat("H:|-12-[icon(24)]-8-[message]-8-[know(80)]-4-[close(60)]-8-|", 0, {}, views);
    constraints.push_back(platform::LayoutConstraint::make(m_severityIcon, platform::LayoutAttribute::Height, platform::LayoutRelation::Equal, 24));
    constraints.push_back(platform::LayoutConstraint::make(m_severityIcon, platform::LayoutAttribute::CenterY, platform::LayoutRelation::Equal, root,
        platform::LayoutAttribute::CenterY));
    // The content button runs from the left edge up to the "know" button, so a tap on the icon or
    // the gaps counts as a tap on the message. At 320 wide it covers 0 to 168 and never overlaps
    // the other two buttons.
    auto content = platform::LayoutConstraint::withVisualFormat("H:|[content]-0-[know]", 0, {}, views);
    constraints.insert(constraints.end(), content.begin(), content.end());
    for (const char* format : { "V:|-4-[message]-4-|", "V:|[content]|", "V:|-4-[know]-4-|", "V:|-4-[close]-4-|" }) {
        auto vertical = platform::LayoutConstraint::withVisualFormat(format, 0, {}, views);
        constraints.insert(constraints.end(), vertical.begin(), vertical.end());
    }
    // Activated only after every view is under the root, because a constraint between two views
    // needs a common ancestor.
    platform::LayoutConstraint::activate(constraints);
    setView(root);
}

std::string MPNotificationOverlayViewController::severityIconName() const
{
    if (m_info.type == 1)
        return "Icon_Error";
    if (m_info.type == 2 || m_info.type == 3)
        return "Icon_Warning";
    return "Banner-Icon-Info";
}

// Each test also checks that the callback is set, so an owner may leave out those it doesn't need
// and the tap then does nothing.
void MPNotificationOverlayViewController::tapUp(int senderTag)
{
    if (senderTag == kCloseButtonTag && m_onClose)
        m_onClose();
    else if (senderTag == kKnowButtonTag && m_onKnow)
        m_onKnow();
    else if (senderTag == kContentButtonTag && m_onTap)
        m_onTap();
}
