#pragma once
// One cartridge as an item of the supplies strip: its level gauge, under it
// the colour's icon and the condition icon.
// Main thread only.

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class MPSupplyConsumableInfo;
class MPSupplyLevelView;

class MPSupplyLevelItemViewController : public platform::ViewController {
    PLATFORM_CLASS(MPSupplyLevelItemViewController, platform::ViewController)
public:
    [[nodiscard]] static std::shared_ptr<MPSupplyLevelItemViewController> supplyLevelItemWithSupplyInfo(
        std::shared_ptr<MPSupplyConsumableInfo> info);
    MPSupplyLevelItemViewController() = default;

    const std::shared_ptr<MPSupplyConsumableInfo>& supplyConsumableInfo() const { return m_info; }
    // The item's size: larger on a tablet.
    [[nodiscard]] static platform::Size itemSize();

    void loadView() override;
    void viewDidLoad() override;

    // Outlets.
    std::shared_ptr<platform::View> levelView;
    std::shared_ptr<platform::ImageView> inkLevelIcon;
    std::shared_ptr<platform::ImageView> stateIcon;
    std::shared_ptr<MPSupplyLevelView> gauge;

private:
    std::shared_ptr<MPSupplyConsumableInfo> m_info;
};
