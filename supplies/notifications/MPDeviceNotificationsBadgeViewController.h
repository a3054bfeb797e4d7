#pragma once
// The bell of the home screen with the number of notifications: the count
// on a red badge when the worst state is an error, an orange one otherwise;
// no count at 0. A new count other than 0 swings the bell three times. A
// tap anywhere on the badge runs its action.
// Main thread only.

#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPDeviceNotificationsBadgeViewController : public platform::ViewController {
    PLATFORM_CLASS(MPDeviceNotificationsBadgeViewController, platform::ViewController)
public:
    inline static constexpr double kSwingAngle = 0.2617994; // 15 degrees
    inline static constexpr double kSwingDuration = 0.06;

    // Null without an action.
    [[nodiscard]] static std::shared_ptr<MPDeviceNotificationsBadgeViewController> initWithAction(std::function<void()> action);
    MPDeviceNotificationsBadgeViewController() = default;

    unsigned numberOfNotifications() const { return m_count; }
    void setNumberOfNotifications(unsigned count);
    // 1 (an error) shows the red badge, anything else the orange one.
    unsigned topSeverity() const { return m_topSeverity; }
    void setTopSeverity(unsigned severity);
    // The picture behind the count now.
    [[nodiscard]] const char* badgeImageName() const;
    // How many times the bell started swinging.
    unsigned swings() const { return m_swings; }

    void loadView() override;
    void viewDidLoad() override;
    void doTapButtonUp();

    // Outlets.
    std::shared_ptr<platform::Button> button;
    std::shared_ptr<platform::ImageView> severityImage;
    std::shared_ptr<platform::ImageView> bellImage;
    std::shared_ptr<platform::Label> numberLabel;

private:
    void updateButton();
    void updateButtonBackgroundImage();
    void swing(int step);

    std::function<void()> m_action;
    unsigned m_count { 0 };
    unsigned m_topSeverity { 1 };
    unsigned m_swings { 0 };
};
