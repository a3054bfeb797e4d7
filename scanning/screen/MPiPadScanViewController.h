#pragma once
// The scan screen on a tablet: landscape only; the scan toolbar is a child
// controller at the bottom and shows a job's progress inside it while a
// dimming view covers the rest of the window; the scan settings are a
// popover whose every change applies at once.
// Lives on the main thread.

#include <memory>

#include "platform/ui/NavigationController.h"
#include "scanning/screen/MPScanViewController.h"
#include "ui/MPPopoverController.h"

class MPiPadScanToolbarController;

class MPiPadScanViewController : public MPScanViewController, public platform::NavigationControllerDelegate {
    PLATFORM_CLASS(MPiPadScanViewController, MPScanViewController)
public:
    MPiPadScanViewController() = default;
    ~MPiPadScanViewController() override;

    [[nodiscard]] const std::shared_ptr<MPPopoverController>& settingsPopover() const { return m_settingsPopover; }
    [[nodiscard]] const std::shared_ptr<platform::View>& translucentView() const { return m_translucentView; }

    [[nodiscard]] unsigned supportedInterfaceOrientations() const override;
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    void startScanning() override;
    void startPreviewScanning() override;
    void configureScanning() override;
    void finishConfiguration() override;
    void changeScanInfo() override;
    void finishScanning() override;
    void onJobDidStart(const std::shared_ptr<MPScanJob>& job) override;
    void onCurrentScannerDidChange() override;
    void handleScanWorkflowAvailability() override;
    void showDisabledScanWorkflowView() override;
    void scannersManagerScannerIsAvailable(MPScannersManager& manager, const std::shared_ptr<MPScanner>& scanner, bool available) override;

    // The settings popover's stack: a pushed or popped table reloads.
    void didShowViewController(platform::NavigationController& navigation, platform::ViewController& controller, bool animated) override;

    // The dimming view over the main toolbar controller's view (over the
    // navigation stack, or this screen, where there is none), less the
    // scan toolbar's height at the bottom.
    void installTranslucentView();
    void removeTranslucentView();

private:
    // The toolbar as the tablet's; null when it was made for a phone.
    [[nodiscard]] MPiPadScanToolbarController* padToolbar();
    [[nodiscard]] bool isToolbarProgressActive();
    [[nodiscard]] std::shared_ptr<platform::View> navigationStackView();

    std::shared_ptr<MPPopoverController> m_settingsPopover;
    std::shared_ptr<platform::View> m_translucentView;
};
