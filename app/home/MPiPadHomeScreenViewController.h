#pragma once
// The tablet form of the home screen: landscape only; the brief device
// header is the title view and opens the printer list in a popover; the
// application settings open in a popover under the settings button; the
// application name label is left out. The printer list's connection and
// connect-a-printer screens open modally 0.2 s after the list closed.
// Main thread only.

#include <memory>

#include "app/home/MPHomeScreenViewController.h"
#include "ui/MPPopoverController.h"

class MPiPadHomeScreenViewController : public MPHomeScreenViewController, public MPPopoverControllerDelegate {
    PLATFORM_CLASS(MPiPadHomeScreenViewController, MPHomeScreenViewController)
public:
    MPiPadHomeScreenViewController();

    [[nodiscard]] bool isVisible() const override;
    unsigned supportedInterfaceOrientations() const override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void showAvailablePrintersList(platform::Object* sender) override;
    void presentAppSettingsController(platform::Object* sender) override;
    void dismissAppSettingsControllerAnimated(bool animated) override;
    void dismissDevicesListControllerAnimated(bool animated);
    // Shows `controller` modally, animated.
    void presentModalController(const platform::ViewControllerRef& controller);
    // The modal screen's close button.
    void close(platform::Object* sender);

    void printerConnectionControllerDidFinish() override;
    void printerConnectionControllerWantsToShowConnection() override;
    void printerConnectionControllerRequestsToConnectDevice() override;
    void printerConnectionControllerWantsNewPrinterSetup() override;

    void popoverControllerDidDismissPopover(MPPopoverController& popover) override;
    bool implementsShouldDismissPopover() const override { return true; }
    bool popoverControllerShouldDismissPopover(MPPopoverController&) override { return true; }

    [[nodiscard]] const std::shared_ptr<MPPopoverController>& devicesListPopover() const { return m_devicesListPopover; }
    [[nodiscard]] const std::shared_ptr<MPPopoverController>& appSettingsPopover() const { return m_appSettingsPopover; }
    [[nodiscard]] const platform::ViewControllerRef& briefDeviceInfoViewController() const { return m_briefDeviceInfoViewController; }

protected:
    void handleCurrentDeviceDidChange() override;
    void settingsListDidChange() override;

private:
    static constexpr double kModalPresentationDelay = 0.2;
    void presentModalControllerLater(const platform::ViewControllerRef& controller);
    void updateBriefHeader();

    std::shared_ptr<MPPopoverController> m_devicesListPopover;
    std::shared_ptr<MPPopoverController> m_appSettingsPopover;
    platform::ViewControllerRef m_briefDeviceInfoViewController;
    std::shared_ptr<platform::View> m_titleView;
};
