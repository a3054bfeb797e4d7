#pragma once
// The phone form of the home screen: the printer list as a modal screen
// with a close button, the application settings in a dropdown under the
// settings button. Main thread only.

#include <memory>

#include "app/home/MPHomeScreenViewController.h"
#include "ui/MPDropdownController.h"

class MPiPhoneHomeScreenViewController : public MPHomeScreenViewController {
    PLATFORM_CLASS(MPiPhoneHomeScreenViewController, MPHomeScreenViewController)
public:
    MPiPhoneHomeScreenViewController() = default;

    void showAvailablePrintersList(platform::Object* sender) override;
    void presentAppSettingsController(platform::Object* sender) override;
    void dismissAppSettingsControllerAnimated(bool animated) override;
    void closeView(platform::Object* sender);
    [[nodiscard]] const std::shared_ptr<MPDropdownController>& appSettingsDropdown() const { return m_appSettingsDropdown; }

protected:
    void settingsListDidChange() override;

private:
    std::shared_ptr<MPDropdownController> m_appSettingsDropdown;
};
