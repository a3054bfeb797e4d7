#pragma once
// The strip of level gauges: one item per cartridge of an answered supplies
// holder, in the printer's order, side by side (45 points apart on a
// tablet, 35 on a phone), with the note that the levels are estimates.
// Main thread only.

#include <memory>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPDeviceSuppliesInfo;
class MPSupplyLevelItemViewController;

class MPSuppliesInfoInkViewController : public platform::ViewController {
    PLATFORM_CLASS(MPSuppliesInfoInkViewController, platform::ViewController)
public:
    [[nodiscard]] static std::shared_ptr<MPSuppliesInfoInkViewController> suppliesInfoInkWithInfo(
        std::shared_ptr<MPDeviceSuppliesInfo> info);
    MPSuppliesInfoInkViewController() = default;

    const std::shared_ptr<MPDeviceSuppliesInfo>& deviceSuppliesInfo() const { return m_info; }
    const std::vector<std::shared_ptr<MPSupplyLevelItemViewController>>& items() const { return m_items; }
    // "cApproximateOnly_Message" for the maker's laser line, else "cEstimateOnly_Message", localised.
    [[nodiscard]] std::string noteText() const;
    [[nodiscard]] static double spacing();
    // The strip's size: its items side by side, the note under them,
    // wrapped to at least `width`.
    [[nodiscard]] platform::Size fittingSize(double width);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Outlets.
    std::shared_ptr<platform::Label> estimateLevelTitle;
    std::shared_ptr<platform::View> suppliesInksHolder;
    std::shared_ptr<platform::View> suppliesInksView;

private:
    std::shared_ptr<MPDeviceSuppliesInfo> m_info;
    std::vector<std::shared_ptr<MPSupplyLevelItemViewController>> m_items;
};
