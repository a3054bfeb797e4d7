#pragma once
// The scan screen on a phone: portrait only; while a job runs a progress
// sheet covers the navigation stack in place of the scan toolbar; the scan
// settings are a modal sheet that edits the screen's settings in place and
// shows its changes on the scan area and toolbar only after Done.
// Lives on the main thread.

#include <memory>
#include <vector>

#include "platform/ui/LayoutConstraint.h"
#include "scanning/screen/MPScanViewController.h"

class MPiPhoneScanProgressController;
class MPIPhoneScannerConfigurationController;

class MPiPhoneScanViewController : public MPScanViewController {
    PLATFORM_CLASS(MPiPhoneScanViewController, MPScanViewController)
public:
    MPiPhoneScanViewController() = default;
    ~MPiPhoneScanViewController() override;

    // Made on first use with this screen as owner.
    MPiPhoneScanProgressController& scanProgressController();
    // Made on first use over this screen's settings.
    MPIPhoneScannerConfigurationController& configurationController();

    [[nodiscard]] unsigned supportedInterfaceOrientations() const override;

    void startScanning() override;
    void startPreviewScanning() override;
    void configureScanning() override;
    void finishConfiguration() override;
    void changeScanInfo() override { }
    void finishScanning() override;
    void onJobDidStart(const std::shared_ptr<MPScanJob>& job) override;
    void onCurrentScannerDidChange() override;
    void handleScanWorkflowAvailability() override;
    // The base placement, then the phone toolbar (laid out by constraints)
    // pinned to the bottom edge of the screen at full width.
    void addToolbar() override;
    void scannersManagerScannerIsAvailable(MPScannersManager& manager, const std::shared_ptr<MPScanner>& scanner, bool available) override;

private:
    // The stack's view the sheets cover (this screen's own without a stack).
    [[nodiscard]] std::shared_ptr<platform::View> navigationStackView();
    void setFirstRightBarButtonEnabled(bool enabled);
    // While a sheet covers the screen the toolbar is off it.
    void removeToolbarView();
    [[nodiscard]] bool isConfigurationOnScreen() const;

    std::vector<platform::LayoutConstraintRef> m_toolbarConstraints;
    std::shared_ptr<MPiPhoneScanProgressController> m_scanProgressController;
    std::shared_ptr<MPIPhoneScannerConfigurationController> m_configurationController;
};
