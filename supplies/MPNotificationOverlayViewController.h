#pragma once
// The banner view: the banner's severity picture and message, a "I know"
// button and a close button on a light panel; a tap on the message asks
// for its help page.
// The buttons report to the callbacks the owner sets. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "supplies/MPDeviceNotificationsController.h"

class MPNotificationOverlayViewController : public platform::ViewController {
public:
    // Tags of the buttons: the one over the message, "I know" and close.
    static constexpr int kContentButtonTag = 3107;
    static constexpr int kKnowButtonTag = 3106;
    static constexpr int kCloseButtonTag = 1703;
    static constexpr double kBannerHeight = 56;

    explicit MPNotificationOverlayViewController(MPBannerInfo info) : m_info(std::move(info)) { }

    void loadView() override;

    [[nodiscard]] const MPBannerInfo& info() const { return m_info; }
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }
    void setOnKnow(std::function<void()> onKnow) { m_onKnow = std::move(onKnow); }
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }

    // "Icon_Error" for type 1, "Icon_Warning" for 2 and 3, "Banner-Icon-Info" otherwise.
    [[nodiscard]] std::string severityIconName() const;

    [[nodiscard]] const std::shared_ptr<platform::ImageView>& severityIcon() { view(); return m_severityIcon; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& messageLabel() { view(); return m_messageLabel; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& knowButton() { view(); return m_knowButton; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& closeButton() { view(); return m_closeButton; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& contentButton() { view(); return m_contentButton; }

    // A button's action: the close button closes, the "I know" button
    // confirms, the message asks for help; other senders do nothing.
    void tapUp(int senderTag);

private:
    MPBannerInfo m_info;
    std::function<void()> m_onClose;
    std::function<void()> m_onKnow;
    std::function<void()> m_onTap;
    std::shared_ptr<platform::ImageView> m_severityIcon;
    std::shared_ptr<platform::Label> m_messageLabel;
    std::shared_ptr<platform::Button> m_knowButton;
    std::shared_ptr<platform::Button> m_closeButton;
    std::shared_ptr<platform::Button> m_contentButton;
};
