#pragma once
// A detail flow helps the user with one printer alert. The factory picks
// the presentation: the alert style (a system alert view with the alert's
// title and details) for a non-zero mode, the modal style (a details
// screen shown by the main toolbar controller) for mode 0. The print
// progress opens the alert style for a paper-size mismatch and closes it
// when the job moves on.
//
// For now only the presentation: answering the printer from the offered
// actions is not built; every button closes the flow.
// Lives on the main thread.

#include <functional>
#include <memory>

#include "devices/MPDeviceStateInfo.h"
#include "platform/foundation/Object.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

class MPNotificationDetailFlowController : public platform::Object {
    PLATFORM_CLASS(MPNotificationDetailFlowController, platform::Object)
public:
    using Completion = std::function<void()>;

    // Alert style for a non-zero mode, modal style for 0; null without an alert.
    [[nodiscard]] static std::shared_ptr<MPNotificationDetailFlowController> notificationDetailFlowControllerWithAlertInfo(
        const std::shared_ptr<IMPDeviceAlertInfo>& alertInfo, int mode);

    [[nodiscard]] const std::shared_ptr<IMPDeviceAlertInfo>& alertInfo() const { return m_alertInfo; }
    // Completion or nil.
    virtual void showAnimated(bool animated, Completion completion) = 0;
    virtual void dismissAnimated(bool animated, Completion completion) = 0;
    [[nodiscard]] virtual bool isVisible() const = 0;

protected:
    explicit MPNotificationDetailFlowController(std::shared_ptr<IMPDeviceAlertInfo> alertInfo) : m_alertInfo(std::move(alertInfo)) { }

private:
    std::shared_ptr<IMPDeviceAlertInfo> m_alertInfo;
};

class MPNotificationDetailFlowAlertController final : public MPNotificationDetailFlowController, public platform::AlertViewDelegate {
    PLATFORM_CLASS(MPNotificationDetailFlowAlertController, MPNotificationDetailFlowController)
public:
    explicit MPNotificationDetailFlowAlertController(std::shared_ptr<IMPDeviceAlertInfo> alertInfo)
        : MPNotificationDetailFlowController(std::move(alertInfo))
    {
    }
    ~MPNotificationDetailFlowAlertController() override;

    // The completion is not called.
    void showAnimated(bool animated, Completion completion) override;
    // Closes the alert view with its cancel button (no button tap is
    // reported); the completion runs once it has gone, or at once.
    void dismissAnimated(bool animated, Completion completion) override;
    [[nodiscard]] bool isVisible() const override { return m_alertView && m_alertView->isVisible(); }
    [[nodiscard]] const std::shared_ptr<platform::AlertView>& alertView() const { return m_alertView; }

    void didDismissWithButtonIndex(platform::AlertView& alertView, int index) override;

private:
    void notifyCompletion();

    std::shared_ptr<platform::AlertView> m_alertView;
    Completion m_dismissCompletionBlock;
};

class MPNotificationDetailFlowModalController final : public MPNotificationDetailFlowController {
    PLATFORM_CLASS(MPNotificationDetailFlowModalController, MPNotificationDetailFlowController)
public:
    explicit MPNotificationDetailFlowModalController(std::shared_ptr<IMPDeviceAlertInfo> alertInfo);

    // Handed to the main toolbar controller's modal presentation; the
    // completion runs when it has finished.
    void showAnimated(bool animated, Completion completion) override;
    void dismissAnimated(bool animated, Completion completion) override;
    [[nodiscard]] bool isVisible() const override { return m_visibility; }
    // The details screen: the alert's title and details and a close button.
    [[nodiscard]] const std::shared_ptr<platform::ViewController>& detailsController() const { return m_detailsController; }

private:
    std::shared_ptr<platform::ViewController> m_detailsController;
    bool m_visibility { false };
};
