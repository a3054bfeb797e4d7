/*
 * Builds one cartridge's item: a tall gauge with two icons stacked under it, all sized from one
 * set of metrics that depends on the device. The factory only stores the supply record; loadView
 * then creates the views without data, and viewDidLoad fills them from the record. Controller and
 * root view share the same three outlets, so the root can place them without knowing the
 * controller.
 */
#include "supplies/consumables/MPSupplyLevelItemViewController.h"

#include "supplies/consumables/MPSuppliesFonts.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"
#include "supplies/consumables/MPSupplyLevelView.h"

PLATFORM_DEFINE_CLASS(MPSupplyLevelItemViewController);

namespace supply_level_item {

constexpr double kIconSize = 26;
constexpr double kStateIconSize = 20;
constexpr double kGap = 6;

struct Metrics {
    double width;
    double gaugeHeight;
};

Metrics metrics()
{
    return MPSuppliesFonts::isTablet() ? Metrics { 50, 150 } : Metrics { 40, 110 };
}

// Gauge on top, then the colour's icon and the condition icon, centred.
class ItemView final : public platform::View {
public:
    std::shared_ptr<platform::View> levelView;
    std::shared_ptr<platform::ImageView> inkLevelIcon;
    std::shared_ptr<platform::ImageView> stateIcon;

    void layoutSubviews() override
    {
        View::layoutSubviews();
        const auto m = metrics();
        const double width = bounds().size.width;
        levelView->setFrame({ (width - m.width) / 2, 0, m.width, m.gaugeHeight });
        // The gauge is a plain child of levelView, so it gets its size here, in the same pass as
        // its parent.
        for (const auto& child : levelView->subviews())
            child->setFrame({ 0, 0, m.width, m.gaugeHeight });
        double y = m.gaugeHeight + kGap;
        inkLevelIcon->setFrame({ (width - kIconSize) / 2, y, kIconSize, kIconSize });
        y += kIconSize + kGap;
        stateIcon->setFrame({ (width - kStateIconSize) / 2, y, kStateIconSize, kStateIconSize });
    }
};

} // namespace supply_level_item

std::shared_ptr<MPSupplyLevelItemViewController> MPSupplyLevelItemViewController::supplyLevelItemWithSupplyInfo(
    std::shared_ptr<MPSupplyConsumableInfo> info)
{
    auto item = std::make_shared<MPSupplyLevelItemViewController>();
    item->m_info = std::move(info);
    return item;
}

platform::Size MPSupplyLevelItemViewController::itemSize()
{
    using namespace supply_level_item;
    const auto m = metrics();
    // Adds up the same stack that layoutSubviews places, so the two must change together: 110 + 6
    // + 26 + 6 + 20 = 168 high, or 208 on a tablet.
    return { m.width, m.gaugeHeight + kGap + kIconSize + kGap + kStateIconSize };
}

void MPSupplyLevelItemViewController::loadView()
{
    auto root = platform::makeView<supply_level_item::ItemView>();
    const auto size = itemSize();
    root->setFrame({ 0, 0, size.width, size.height });
    levelView = platform::makeView<platform::View>();
    inkLevelIcon = platform::makeView<platform::ImageView>();
    stateIcon = platform::makeView<platform::ImageView>();
    for (const auto& image : { inkLevelIcon, stateIcon })
        image->setContentMode(platform::ContentMode::ScaleAspectFit);
    root->levelView = levelView;
    root->inkLevelIcon = inkLevelIcon;
    root->stateIcon = stateIcon;
    root->addSubview(levelView);
    root->addSubview(inkLevelIcon);
    root->addSubview(stateIcon);
    setView(root);
}

void MPSupplyLevelItemViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // Without a record the item keeps its empty views and gets no gauge.
    if (!m_info)
        return;
    // An unknown level is passed as 0, which the gauge still draws at its minimum height unless
    // the cartridge is missing.
    gauge = MPSupplyLevelView::viewWithLevel(float(m_info->level().value_or(0)), m_info->colorName(), m_info->isMissing());
    levelView->addSubview(gauge);
    stateIcon->setImage(m_info->supplyStateIcon());
    inkLevelIcon->setImage(MPSupplyConsumableInfo::inkLevelIconForColorName(m_info->colorName()));
    // The gauge joined the tree after the root was built, so a new layout pass is requested to
    // size it.
    view()->setNeedsLayout();
}
