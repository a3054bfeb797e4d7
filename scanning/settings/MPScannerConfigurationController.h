#pragma once
// The scan settings screen: a navigation stack whose root is the scan
// settings table, owned by the scan screen (held weakly). The phone
// variant is a sheet with a Done button that tells the owner the settings
// were closed; the tablet variant is a popover that hands every change to
// the owner at once.
// Main thread only.

#include <cstdint>
#include <memory>

#include "printui/settings/MPSettingsChangeNotifier.h"
#include "scanning/MPScanning.h"
#include "scanning/settings/MPScannerConfigurationTableViewController.h"
#include "ui/MPNavigationController.h"

class MPScanInfo;

class MPScannerConfigurationController : public MPNavigationController, public MPSettingsChangeNotifierDelegate {
    PLATFORM_CLASS(MPScannerConfigurationController, MPNavigationController)
public:
    // initWithScanInfo:owner:options: the table over `scanInfo` (the scan
    // screen's own record, so every change applies to it) as the root of
    // the stack, this stack its delegate. `options` is the screen's
    // allowsChangeScanner flag (1 or 0).
    [[nodiscard]] static std::shared_ptr<MPScannerConfigurationController> create(const std::shared_ptr<MPScanInfo>& scanInfo,
        std::weak_ptr<MPScanning> owner, std::int32_t options);
    MPScannerConfigurationController() = default;
    ~MPScannerConfigurationController() override;

    [[nodiscard]] std::shared_ptr<MPScanning> owner() const { return m_owner.lock(); }
    [[nodiscard]] const std::shared_ptr<MPScannerConfigurationTableViewController>& rootController() const { return m_rootController; }
    // Hands new settings to the table.
    void updateWithScanInfo(const std::shared_ptr<MPScanInfo>& scanInfo);

protected:
    // The table, the stack and the owner; for the variants' create.
    void setUp(const std::shared_ptr<MPScanInfo>& scanInfo, std::weak_ptr<MPScanning> owner, std::int32_t options);

private:
    std::shared_ptr<MPScannerConfigurationTableViewController> m_rootController;
    std::weak_ptr<MPScanning> m_owner;
};

// The phone's sheet: a themed navigation bar and a Done button.
class MPIPhoneScannerConfigurationController : public MPScannerConfigurationController {
    PLATFORM_CLASS(MPIPhoneScannerConfigurationController, MPScannerConfigurationController)
public:
    [[nodiscard]] static std::shared_ptr<MPIPhoneScannerConfigurationController> create(const std::shared_ptr<MPScanInfo>& scanInfo,
        std::weak_ptr<MPScanning> owner, std::int32_t options);

    // "cDone", made once; its action is finishConfiguration.
    [[nodiscard]] const std::shared_ptr<platform::BarButtonItem>& doneButton();
    // The owner's finishConfiguration.
    void finishConfiguration();

private:
    std::shared_ptr<platform::BarButtonItem> m_doneButton;
};

// The tablet's popover: not modal, 320 by 360 points, every change handed
// to the owner at once.
class MPIPadScannerConfigurationController : public MPScannerConfigurationController {
    PLATFORM_CLASS(MPIPadScannerConfigurationController, MPScannerConfigurationController)
public:
    [[nodiscard]] static std::shared_ptr<MPIPadScannerConfigurationController> create(const std::shared_ptr<MPScanInfo>& scanInfo,
        std::weak_ptr<MPScanning> owner, std::int32_t options);

    static constexpr platform::Size kPopoverSize { 320, 360 };

    // The owner's changeScanInfo.
    void settingsChangeNotifierDidChangeSetting(MPSettingsChangeNotifier& notifier, const std::string& settingName,
        const platform::Value& from, const platform::Value& to) override;
    // Always the popover size, whatever the screens on the stack ask.
    void setPreferredContentSize(platform::Size size) override;
};
