#pragma once
// The phone form of the home screen: the printer list as a modal screen
// with a close button, the application settings in a dropdown under the
// settings button. The printer list's connection and connect-a-printer
// screens open modally once the list is hidden. Main thread only.

#include <functional>
#include <memory>

#include "app/home/MPHomeScreenViewController.h"
#include "ui/MPDropdownController.h"

class MPiPhoneHomeScreenViewController : public MPHomeScreenViewController {
    PLATFORM_CLASS(MPiPhoneHomeScreenViewController, MPHomeScreenViewController)
public:
    MPiPhoneHomeScreenViewController() = default;

    void showAvailablePrintersList(platform::Object* sender) override;
    void devicePanelTapped() override { showAvailablePrintersList(this); }
    void presentAppSettingsController(platform::Object* sender) override;
    void dismissAppSettingsControllerAnimated(bool animated) override;
    void closeView(platform::Object* sender);
    // The connection screen's close button.
    void closeExt(platform::Object* sender);

    void printerConnectionControllerDidFinish() override { closeView(nullptr); }
    void printerConnectionControllerWantsToShowConnection() override;
    void printerConnectionControllerRequestsToConnectDevice() override;
    void printerConnectionControllerWantsNewPrinterSetup() override;
    [[nodiscard]] const std::shared_ptr<MPDropdownController>& appSettingsDropdown() const { return m_appSettingsDropdown; }

protected:
    void settingsListDidChange() override;

private:
    // Hides the modal screen without animation, then runs `then`.
    void hideModalThen(std::function<void()> then);

private:
    std::shared_ptr<MPDropdownController> m_appSettingsDropdown;
};
