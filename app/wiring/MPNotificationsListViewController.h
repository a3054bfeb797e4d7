#pragma once
// The notifications list the bell opens: the banners on top, the printer's
// states below, or "no notifications" when there are none; Close dismisses
// it. The detail flows of a state are not offered yet. Main thread only.

#include <functional>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "supplies/MPDeviceNotificationsController.h"

class MPNotificationsListViewController : public platform::ViewController {
public:
    MPNotificationsListViewController(std::vector<MPBannerInfo> banners, MPDeviceNotificationsController::StateList states);

    void loadView() override;
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }
    // The texts shown, top to bottom.
    [[nodiscard]] const std::vector<std::shared_ptr<platform::Label>>& rows() const { return m_rows; }
    void close();

private:
    std::vector<MPBannerInfo> m_banners;
    MPDeviceNotificationsController::StateList m_states;
    std::vector<std::shared_ptr<platform::Label>> m_rows;
    std::function<void()> m_onClose;
};

// The first-time hint next to the bell: the stop or exclamation sign and a message.
class MPNotificationHintViewController : public platform::ViewController {
public:
    MPNotificationHintViewController(MPNotificationHint hint, std::function<void()> didShow);
    void loadView() override;
    void viewDidAppear(bool animated) override;
    [[nodiscard]] const MPNotificationHint& hint() const { return m_hint; }

    [[nodiscard]] const std::shared_ptr<platform::Label>& messageLabel() const { return m_message; }

private:
    static constexpr double kWidth = 260;
    static constexpr double kPadding = 8;
    MPNotificationHint m_hint;
    std::function<void()> m_didShow;
    std::shared_ptr<platform::Label> m_message;
};
