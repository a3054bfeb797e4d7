#pragma once
// The first-time hint next to the bell: the stop sign (an error) or the
// exclamation sign (a warning) beside a message. Its delegate learns when
// it has been shown and when the user tapped it for more.
// Main thread only.

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPNotificationViewController;

class IMPNotificationViewControllerDelegate {
public:
    virtual ~IMPNotificationViewControllerDelegate() = default;
    virtual void notificationViewControllerDidShow(MPNotificationViewController& hint) = 0;
    virtual void notificationViewControllerDidRequireMoreInfo(MPNotificationViewController& hint) = 0;
};

class MPNotificationViewController : public platform::ViewController {
    PLATFORM_CLASS(MPNotificationViewController, platform::ViewController)
public:
    inline static constexpr double kWidth = 260;
    inline static constexpr double kPadding = 8;
    inline static constexpr double kImageSide = 32;

    // Image type 1 the stop sign, 0 the exclamation sign; null for any
    // other type.
    [[nodiscard]] static std::shared_ptr<MPNotificationViewController> initWithImageType(int type, std::string message);
    MPNotificationViewController() = default;

    [[nodiscard]] const std::string& imageName() const { return m_imageName; }
    [[nodiscard]] const std::string& message() const { return m_message; }
    void setDelegate(std::weak_ptr<IMPNotificationViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // A tap on the hint.
    void onTap();

    // Outlets.
    std::shared_ptr<platform::ImageView> imageView;
    std::shared_ptr<platform::Label> messageLabel;

private:
    std::string m_imageName;
    std::string m_message;
    std::weak_ptr<IMPNotificationViewControllerDelegate> m_delegate;
};
