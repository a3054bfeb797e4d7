#pragma once
// The scan progress on a tablet: it fills the scan toolbar in place of the
// Preview and Scan buttons, with a spinner, the status line and Cancel
// right of the device header.
// Lives on the main thread.

#include "scanning/progress/MPScanProgressController.h"

class MPiPadScanProgressController final : public MPScanProgressController {
    PLATFORM_CLASS(MPiPadScanProgressController, MPScanProgressController)
public:
    // Where the panel's own strip starts, leaving the toolbar's device
    // header in sight.
    static constexpr double kContentLeftInset = 290;

    MPiPadScanProgressController();
    // A new panel for the scan screen, registered as a background task.
    [[nodiscard]] static std::shared_ptr<MPiPadScanProgressController> makeWithOwner(const std::shared_ptr<MPScanning>& owner);

    [[nodiscard]] const std::shared_ptr<platform::View>& activityIndicatorHolder() const { return m_activityIndicatorHolder; }

    [[nodiscard]] std::string statusMessage() const override;
    void setStatusMessage(const std::string& message) override;
    [[nodiscard]] const std::shared_ptr<MPActivityIndicatorView>& activityIndicator() override;

    void viewDidLoad() override;
    void showInView(const std::shared_ptr<platform::View>& view) override;

protected:
    void buildInterface() override;

private:
    std::shared_ptr<platform::View> m_activityIndicatorHolder;
    std::shared_ptr<MPActivityIndicatorView> m_activityIndicator;
};
