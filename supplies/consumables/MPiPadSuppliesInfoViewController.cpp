/*
 * Shows the device name, an ink level view, a supplies table and a further panel, one below the
 * other in a scroll view. loadView makes empty holders; when supplies have been retrieved,
 * onDidRetrieveSuppliesInfo empties them, builds new child controllers from the current data and
 * forces a layout. viewDidLayoutSubviews stacks whichever children exist, so it also works before
 * the first answer. The children stay while another screen covers this one and are dropped when it
 * leaves its parent.
 */
#include "supplies/consumables/MPiPadSuppliesInfoViewController.h"

#include <algorithm>

#include "devices/MPDevice.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "supplies/consumables/MPSuppliesFonts.h"
#include "supplies/consumables/MPSuppliesInfoInkViewController.h"
#include "supplies/consumables/MPSuppliesScreenParts.h"
#include "supplies/consumables/MPiPadSupplyTableViewController.h"

PLATFORM_DEFINE_CLASS(MPiPadSuppliesInfoViewController);

namespace ipad_supplies_screen {

constexpr double kTop = 20;
constexpr double kGap = 10;
constexpr double kMerrowWidth = 800;

std::string deviceName()
{
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    // The name goes through the localisation lookup; no current device, or one without a name,
    // gives an empty text.
    return device && device->name() ? platform::localized(*device->name()) : std::string();
}

} // namespace ipad_supplies_screen

void MPiPadSuppliesInfoViewController::loadView()
{
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, 768, 1024 });
    root->setBackgroundColor(platform::Color::whiteColor());
    contentScrollView = platform::makeView<platform::ScrollView>();
    deviceNameLabel = platform::makeView<platform::Label>();
    deviceNameLabel->setTextAlignment(platform::TextAlignment::Center);
    suppliesLevelInkHolder = platform::makeView<platform::ScrollView>();
    supplyTableViewHolder = platform::makeView<platform::View>();
    contentScrollView->addSubview(deviceNameLabel);
    contentScrollView->addSubview(suppliesLevelInkHolder);
    contentScrollView->addSubview(supplyTableViewHolder);
    root->addSubview(contentScrollView);
    setView(root);
}

void MPiPadSuppliesInfoViewController::viewDidLoad()
{
    MPSuppliesInfoViewController::viewDidLoad();
    setupNavigation();
    view()->setBackgroundColor(platform::Color::whiteColor());
    setTitle(platform::localized("cSuppliesInfo_Title"));
    deviceNameLabel->setFont(MPSuppliesFonts::lightFont(this, 22));
}

void MPiPadSuppliesInfoViewController::setupNavigation()
{
    // The handler outlives this call, so it holds the screen weakly and does nothing once the
    // screen is gone.
    std::weak_ptr<MPiPadSuppliesInfoViewController> weak = std::static_pointer_cast<MPiPadSuppliesInfoViewController>(shared_from_this());
    MPSuppliesScreenParts::setupNavigation(*this, [weak] {
        if (auto screen = weak.lock())
            screen->supplyAction();
    });
}

void MPiPadSuppliesInfoViewController::supplyAction()
{
    // From the share button's place at the top right of the screen.
    const auto bounds = view()->bounds();
    // On a 1024 wide view the anchor starts at x = 980, a strip 44 wide and 1 high along the top
    // edge.
    actionController()->presentFromRect({ bounds.size.width - 44, 0, 44, 1 }, view(), false);
}

void MPiPadSuppliesInfoViewController::viewWillAppear(bool animated)
{
    MPSuppliesInfoViewController::viewWillAppear(animated);
    // True when the screen is being added, not when it reappears after being covered.
    if (isMovingToParentViewController())
        deviceNameLabel->setText(ipad_supplies_screen::deviceName());
}

void MPiPadSuppliesInfoViewController::viewWillDisappear(bool animated)
{
    MPSuppliesInfoViewController::viewWillDisappear(animated);
    // Being covered by another screen also ends up here; the children must survive that, because
    // coming back does not rebuild them.
    if (!isMovingFromParentViewController())
        return;
    // Must come before the resets, since it needs both pointers to detach the controllers from
    // this parent.
    removeViewsFromHolders();
    m_ink.reset();
    m_table.reset();
}

void MPiPadSuppliesInfoViewController::removeViewsFromHolders()
{
    // The cast gives both elements the same pointer type, which the braced list needs.
    for (const auto& holder : { std::static_pointer_cast<platform::View>(suppliesLevelInkHolder), supplyTableViewHolder }) {
        // A copy, because removing a child changes the holder's own list during the loop.
        auto children = holder->subviews();
        for (const auto& child : children)
            child->removeFromSuperview();
    }
    if (m_ink)
        m_ink->removeFromParentViewController();
    if (m_table)
        m_table->removeFromParentViewController();
    // This panel sits in the scroll view, not in a holder, so the loop above misses it. The loaded
    // check avoids creating a view just to remove it.
    if (const auto& merrow = merrowViewController(); merrow && merrow->isViewLoaded())
        merrow->view()->removeFromSuperview();
}

void MPiPadSuppliesInfoViewController::onDidRetrieveSuppliesInfo()
{
    MPSuppliesInfoViewController::onDidRetrieveSuppliesInfo();
    deviceNameLabel->setText(ipad_supplies_screen::deviceName());
    // Supplies can be retrieved again while the screen is up. The old children have to go before
    // m_ink and m_table are overwritten, or their views would pile up in the holders.
    removeViewsFromHolders();
    m_ink = MPSuppliesInfoInkViewController::suppliesInfoInkWithInfo(deviceSuppliesInfo());
    addChildViewController(m_ink);
    suppliesLevelInkHolder->addSubview(m_ink->view());
    m_table = MPiPadSupplyTableViewController::initWithConsumableInfos(consumableInfos());
    addChildViewController(m_table);
    supplyTableViewHolder->addSubview(m_table->tableView());
    m_table->tableView()->reloadData();
    // Has to run before merrowViewController() is used on the next line.
    MPSuppliesScreenParts::makeMerrowViewController(*this);
    contentScrollView->addSubview(merrowViewController()->view());
    view()->setNeedsLayout();
    // Runs the layout pass now, so the new children get their frames before this method returns.
    view()->layoutIfNeeded();
}

void MPiPadSuppliesInfoViewController::viewDidLayoutSubviews()
{
    using namespace ipad_supplies_screen;
    MPSuppliesInfoViewController::viewDidLayoutSubviews();
    const auto bounds = view()->bounds();
    const double width = bounds.size.width;
    contentScrollView->setFrame({ 0, 0, width, bounds.size.height });
    double y = kTop;
    const double nameHeight = deviceNameLabel->sizeThatFits({ width - 40, 10000 }).height;
    deviceNameLabel->setFrame({ 20, y, width - 40, nameHeight });
    y += nameHeight + kGap;
    if (m_ink) {
        const auto ink = m_ink->fittingSize(width);
        suppliesLevelInkHolder->setFrame({ 0, y, width, ink.height });
        m_ink->view()->setFrame({ 0, 0, ink.width, ink.height });
        // The ink view keeps its own fitting width; if that exceeds the screen, the holder scrolls
        // sideways.
        suppliesLevelInkHolder->setContentSize({ ink.width, ink.height });
        y += ink.height + kGap;
    } else {
        // y is not advanced, so what follows moves up into the space.
        suppliesLevelInkHolder->setFrame({ 0, y, width, 0 });
    }
    if (m_table) {
        // The first cell's width is taken as the width of the whole table.
        const double tableWidth = m_table->sizeOfCellAtIndex(0).width;
        const double tableHeight = m_table->totalCellsHeight() + 1;
        // A 900 wide table on a 1024 wide screen is centred at x = 62. A table wider than the
        // screen keeps its width inside a holder of screen width, and the clipping set below cuts
        // off the rest.
        const double holderWidth = std::min(width, tableWidth);
        supplyTableViewHolder->setFrame({ (width - holderWidth) / 2, y, holderWidth, tableHeight });
        supplyTableViewHolder->setClipsToBounds(true);
        m_table->tableView()->setFrame({ 0, 0, tableWidth, tableHeight });
        y += tableHeight + kGap;
    }
    // A panel that was taken out of the view tree must not take up room, hence the superview
    // check.
    if (const auto& merrow = merrowViewController(); merrow && merrow->isViewLoaded() && merrow->view()->superview()) {
        const double panelWidth = std::min(width, kMerrowWidth);
        const double panelHeight = merrow->heightForWidth(panelWidth);
        // The panel reaches at least to the bottom of the screen. With a height of 768 and y =
        // 500, a panel needing 200 gets 268 and the content just fills the screen; one needing 400
        // keeps 400, and the content grows to 900 and scrolls.
        const double below = std::max(panelHeight, bounds.size.height - y);
        merrow->view()->setFrame({ (width - panelWidth) / 2, y, panelWidth, below });
        y += below;
    }
    contentScrollView->setContentSize({ width, y });
}

unsigned MPiPadSuppliesInfoViewController::supportedInterfaceOrientations() const
{
    return platform::OrientationMaskLandscape;
}
