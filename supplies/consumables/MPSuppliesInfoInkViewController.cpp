/*
 * Turns the cartridge records of a supplies holder into a centred row of gauges above a wrapped
 * note. loadView creates the root view and the empty containers, viewDidLoad makes one child
 * controller per record, and StripView places them on each layout pass from the controller's item
 * list. fittingSize repeats the margins and gaps of that layout to tell a parent how much room to
 * give, so a change to one must be made in the other too.
 */
#include "supplies/consumables/MPSuppliesInfoInkViewController.h"

#include <algorithm>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "supplies/consumables/MPDeviceSuppliesInfo.h"
#include "supplies/consumables/MPSuppliesFonts.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"
#include "supplies/consumables/MPSupplyLevelItemViewController.h"
#include "ui/UIColor+KELColors.h"

PLATFORM_DEFINE_CLASS(MPSuppliesInfoInkViewController);

namespace supplies_info_ink {

constexpr double kNoteGap = 12;
constexpr double kMargin = 10;

// A row of n items has n - 1 gaps: three items on a phone take three item widths plus 2 * 35 = 70
// points. Zero is answered first because count - 1 is unsigned and would wrap to a huge number.
double stripWidth(std::size_t count)
{
    if (count == 0)
        return 0;
    return double(count) * MPSupplyLevelItemViewController::itemSize().width
        + double(count - 1) * MPSuppliesInfoInkViewController::spacing();
}

class StripView final : public platform::View {
public:
    // A plain back pointer, since the controller already holds this view. It is null until
    // loadView sets it, and layout stops after the base pass while it is.
    MPSuppliesInfoInkViewController* owner { nullptr };
    void layoutSubviews() override
    {
        View::layoutSubviews();
        if (!owner)
            return;
        const auto size = bounds().size;
        const auto item = MPSupplyLevelItemViewController::itemSize();
        const double width = stripWidth(owner->items().size());
        owner->suppliesInksHolder->setFrame({ 0, kMargin, size.width, item.height });
        // Centres the row but never starts it left of the edge: in a width of 320 a row of 200
        // starts at 60, while a row of 400 starts at 0 and runs past the right side.
        owner->suppliesInksView->setFrame({ std::max(0.0, (size.width - width) / 2), 0, width, item.height });
        double x = 0;
        for (const auto& each : owner->items()) {
            // The frames are relative to suppliesInksView, which is already centred, so x counts
            // from 0.
            each->view()->setFrame({ x, 0, item.width, item.height });
            x += item.width + MPSuppliesInfoInkViewController::spacing();
        }
        const double noteWidth = std::max(0.0, size.width - 2 * kMargin);
        // The height of 10000 leaves the label practically unbounded, so it answers with the
        // height its wrapped text needs.
        const double noteHeight = owner->estimateLevelTitle->sizeThatFits({ noteWidth, 10000 }).height;
        owner->estimateLevelTitle->setFrame({ kMargin, kMargin + item.height + kNoteGap, noteWidth, noteHeight });
    }
};

} // namespace supplies_info_ink

std::shared_ptr<MPSuppliesInfoInkViewController> MPSuppliesInfoInkViewController::suppliesInfoInkWithInfo(
    std::shared_ptr<MPDeviceSuppliesInfo> info)
{
    auto strip = std::make_shared<MPSuppliesInfoInkViewController>();
    strip->m_info = std::move(info);
    return strip;
}

double MPSuppliesInfoInkViewController::spacing()
{
    return MPSuppliesFonts::isTablet() ? 45 : 35;
}

std::string MPSuppliesInfoInkViewController::noteText() const
{
    // Without a current device the estimate wording is used.
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    bool laser = device && device->isRowlite();
    return platform::localized(laser ? "cApproximateOnly_Message" : "cEstimateOnly_Message");
}

platform::Size MPSuppliesInfoInkViewController::fittingSize(double width)
{
    using namespace supplies_info_ink;
    // Loading the view creates the label and fills m_items, both of which the sums below rely on.
    view();
    const double strip = stripWidth(m_items.size());
    // The width grows when the row needs more: asked for 200 with a row of 300, the result is 320
    // and the note wraps at 300.
    const double total = std::max(width, strip + 2 * kMargin);
    const double noteHeight = estimateLevelTitle->sizeThatFits({ total - 2 * kMargin, 10000 }).height;
    return { total, kMargin + MPSupplyLevelItemViewController::itemSize().height + kNoteGap + noteHeight + kMargin };
}

void MPSuppliesInfoInkViewController::loadView()
{
    auto root = platform::makeView<supplies_info_ink::StripView>();
    root->owner = this;
    root->setFrame({ 0, 0, 320, 220 });
    suppliesInksHolder = platform::makeView<platform::View>();
    suppliesInksView = platform::makeView<platform::View>();
    estimateLevelTitle = platform::makeView<platform::Label>();
    estimateLevelTitle->setNumberOfLines(0);
    estimateLevelTitle->setTextAlignment(platform::TextAlignment::Center);
    suppliesInksHolder->addSubview(suppliesInksView);
    root->addSubview(suppliesInksHolder);
    root->addSubview(estimateLevelTitle);
    setView(root);
}

void MPSuppliesInfoInkViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // A repeated load starts from an empty list, so items are not doubled. Without a holder or an
    // answered list the row stays empty and only the note shows.
    m_items.clear();
    const platform::Value records = m_info ? m_info->consumableInfoList() : platform::Value();
    if (const auto* list = records.asArray())
            for (const auto& entry : *list)
                if (auto record = entry.as<MPSupplyConsumableInfo>()) {
                    auto item = MPSupplyLevelItemViewController::supplyLevelItemWithSupplyInfo(record);
                    addChildViewController(item);
                    suppliesInksView->addSubview(item->view());
                    m_items.push_back(std::move(item));
                }
    estimateLevelTitle->setText(noteText());
    estimateLevelTitle->setTextColor(platform::Color::gray());
    estimateLevelTitle->setFont(MPSuppliesFonts::isTablet() ? MPSuppliesFonts::lightFont(this, 15) : MPSuppliesFonts::regularFont(this, 13));
}

void MPSuppliesInfoInkViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    estimateLevelTitle->setPreferredMaxLayoutWidth(estimateLevelTitle->bounds().size.width);
}
