#pragma once
// The scan toolbar on a tablet: one row with the device header, the
// settings summary and the Preview and Scan buttons. While a job runs the
// toolbar swaps its buttons for the scan progress panel, which fills the
// strip, until the scan screen's finishScanning calls showButtons.
// Lives on the main thread.

#include <memory>
#include <string>

#include "scanning/toolbar/MPScanToolbarController.h"

class MPiPadScanProgressController;
class MPScanJob;

// What the tablet scan screen asks of its toolbar beyond the base.
class IMPiPadScanToolbarController {
public:
    virtual ~IMPiPadScanToolbarController() = default;
    virtual void showButtons() = 0;
    virtual void hideButtons() = 0;
    // Whether the progress panel exists and is on screen.
    [[nodiscard]] virtual bool isProgressActive() const = 0;
    virtual void showProgressForScanJob(const std::shared_ptr<MPScanJob>& job) = 0;
    // Closes after 2 s.
    virtual void showProgressMessage(const std::string& message) = 0;
};

class MPiPadScanToolbarController final : public MPScanToolbarController, public IMPiPadScanToolbarController {
    PLATFORM_CLASS(MPiPadScanToolbarController, MPScanToolbarController)
public:
    static constexpr double kToolbarHeight = 64;

    MPiPadScanToolbarController() = default;
    ~MPiPadScanToolbarController() override;

    [[nodiscard]] double toolbarHeight() const override { return kToolbarHeight; }
    // Made on first use with the toolbar's owner.
    [[nodiscard]] const std::shared_ptr<MPiPadScanProgressController>& progressController();

    void viewDidLoad() override;
    void updateWithScanInfo(const std::shared_ptr<MPScanInfo>& scanInfo) override;

    void showButtons() override;
    void hideButtons() override;
    [[nodiscard]] bool isProgressActive() const override;
    void showProgressForScanJob(const std::shared_ptr<MPScanJob>& job) override;
    void showProgressMessage(const std::string& message) override;

protected:
    void buildInterface() override;

private:
    std::shared_ptr<MPiPadScanProgressController> m_progressController;
    // The settings' scanner offers only its document feeder: no preview.
    bool m_onlyFeeder { false };
};
