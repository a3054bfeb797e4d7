#pragma once
// The scan toolbar on a phone: the device header on top, the settings
// summary under it and the Preview and Scan buttons side by side at the
// bottom. For a scanner that has only a document feeder the Preview button
// goes and the Scan button takes the whole row: its two left-edge
// constraints swap priorities.
// Lives on the main thread.

#include "scanning/toolbar/MPScanToolbarController.h"

class MPiPhoneScanToolbarController : public MPScanToolbarController {
    PLATFORM_CLASS(MPiPhoneScanToolbarController, MPScanToolbarController)
public:
    static constexpr double kToolbarHeight = 116;

    MPiPhoneScanToolbarController() = default;

    [[nodiscard]] double toolbarHeight() const override { return kToolbarHeight; }
    // Scan button's left edge at the middle of the strip (Preview shown) or
    // at the strip's left margin (Preview hidden).
    [[nodiscard]] const platform::LayoutConstraintRef& scanButtonCenterConstraint() const { return m_scanButtonCenterConstraint; }
    [[nodiscard]] const platform::LayoutConstraintRef& scanButtonLeftConstraint() const { return m_scanButtonLeftConstraint; }

    void viewDidLoad() override;
    void updateWithScanInfo(const std::shared_ptr<MPScanInfo>& scanInfo) override;
    void setPreviewButtonHidden(bool hidden);

protected:
    void buildInterface() override;

private:
    platform::LayoutConstraintRef m_scanButtonCenterConstraint;
    platform::LayoutConstraintRef m_scanButtonLeftConstraint;
};
