#pragma once
// The banner view: the banner's message, a "I know" button and a close
// button on a light panel. The buttons report to the two callbacks the
// owner sets. Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "supplies/MPDeviceNotificationsController.h"

class MPNotificationOverlayViewController : public platform::ViewController {
public:
    // Tags of the two buttons.
    static constexpr int kKnowButtonTag = 3107;
    static constexpr int kCloseButtonTag = 1703;
    static constexpr double kBannerHeight = 56;

    explicit MPNotificationOverlayViewController(MPBannerInfo info) : m_info(std::move(info)) { }

    void loadView() override;

    [[nodiscard]] const MPBannerInfo& info() const { return m_info; }
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }
    void setOnKnow(std::function<void()> onKnow) { m_onKnow = std::move(onKnow); }

    [[nodiscard]] const std::shared_ptr<platform::Label>& messageLabel() { view(); return m_messageLabel; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& knowButton() { view(); return m_knowButton; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& closeButton() { view(); return m_closeButton; }

    // A button's action: the close button closes, the "I know" button confirms; other senders do nothing.
    void tapUp(int senderTag);

private:
    MPBannerInfo m_info;
    std::function<void()> m_onClose;
    std::function<void()> m_onKnow;
    std::shared_ptr<platform::Label> m_messageLabel;
    std::shared_ptr<platform::Button> m_knowButton;
    std::shared_ptr<platform::Button> m_closeButton;
};
