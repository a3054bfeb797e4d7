#pragma once
// The first-time hint next to the bell: the stop or exclamation sign and a
// message. Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "supplies/MPDeviceNotificationsController.h"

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
