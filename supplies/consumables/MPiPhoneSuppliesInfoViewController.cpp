/*
 * Stacks a gauge strip, a collapsible table and a purchase panel in one vertical scroll view. When
 * the list arrives, onDidRetrieveSuppliesInfo rebuilds the strip, the panel and the cartridge
 * cells, then reloads the table and forces a layout. A tap flips m_expanded, which decides how
 * many rows numberOfRows reports. viewDidLayoutSubviews adds up the same rows to size the table,
 * so row count, row heights and frames must stay in step.
 */
#include "supplies/consumables/MPiPhoneSuppliesInfoViewController.h"

#include <algorithm>

#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "supplies/consumables/MPSuppliesFonts.h"
#include "supplies/consumables/MPSuppliesInfoInkViewController.h"
#include "supplies/consumables/MPSuppliesScreenParts.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPiPhoneSuppliesInfoViewController);

namespace iphone_supplies_screen {

constexpr double kHeaderRowHeight = 40;
// Keeps a cartridge row with little text tall enough for its icon.
constexpr double kMinimumRowHeight = 54;
constexpr double kIconSize = 26;

} // namespace iphone_supplies_screen

std::string MPiPhoneSuppliesInfoViewController::mainTextForInfo(const MPSupplyConsumableInfo& info)
{
    auto name = info.supplyName();
    // A name counts only while the cartridge is present; otherwise the state message stands alone,
    // without the bracketed word, or the text is empty.
    if (!info.isMissing() && name)
        return *name + " (" + platform::localized("cInstalled") + ")";
    return info.supplyStateMessage().value_or("");
}

std::string MPiPhoneSuppliesInfoViewController::detailTextForInfo(const MPSupplyConsumableInfo& info)
{
    std::string text;
    if (!info.supportedSelectibilities())
        return text;
    auto installed = info.isMissing() ? std::nullopt : info.supplyName();
    for (const auto& number : *info.supportedSelectibilities()) {
        // The number is compared in its written form, prefix included, since the installed name is
        // matched whole. With brand VQ, numbers 301 and 302 and "VQ 301" installed, the result is
        // "VQ 302". For a missing cartridge nothing is left out.
        std::string written = info.brand() == "VQ" ? "VQ " + number : number;
        if (installed && written == *installed)
            continue;
        if (!text.empty())
            text += ", ";
        text += written;
    }
    return text;
}

void MPiPhoneSuppliesInfoViewController::loadView()
{
    // These frames are only starting values; viewDidLayoutSubviews sets the real ones for the
    // three parts and the scroll view.
    auto root = platform::makeView<platform::View>(platform::Rect { 0, 0, 320, 568 });
    contentScrollView = platform::makeView<platform::ScrollView>();
    inkViewHolder = platform::makeView<platform::ScrollView>();
    suppliesInfoTableView = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 320, 0 }, platform::TableViewStyle::Plain);
    merrowHolderView = platform::makeView<platform::View>();
    contentScrollView->addSubview(inkViewHolder);
    contentScrollView->addSubview(suppliesInfoTableView);
    contentScrollView->addSubview(merrowHolderView);
    root->addSubview(contentScrollView);
    setView(root);
}

void MPiPhoneSuppliesInfoViewController::viewDidLoad()
{
    MPSuppliesInfoViewController::viewDidLoad();
    setupNavigation();
    setTitle(platform::localized("cSuppliesInfo_Title"));
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupTableView(*suppliesInfoTableView);
    view()->setBackgroundColor(platform::Color(0.96, 0.96, 0.96, 1));
    // The table is given its full height and the outer view scrolls, so the table must not scroll
    // within it.
    suppliesInfoTableView->setScrollEnabled(false);
    // This header and the footer below, 10 points each, are the 20 that viewDidLayoutSubviews adds
    // to the table's height. Change them together.
    suppliesInfoTableView->setTableHeaderView(platform::makeView<platform::View>(platform::Rect { 0, 0, 1, 10 }));
    suppliesInfoTableView->setTableFooterView(platform::makeView<platform::View>(platform::Rect { 0, 0, 1, 10 }));
    auto self = std::static_pointer_cast<MPiPhoneSuppliesInfoViewController>(shared_from_this());
    // The pointer shares ownership with self but points at the data source base of this object.
    // The delegate below is made the same way.
    suppliesInfoTableView->setDataSource(std::shared_ptr<platform::TableViewDataSource>(self, static_cast<platform::TableViewDataSource*>(this)));
    suppliesInfoTableView->setDelegate(std::shared_ptr<platform::TableViewDelegate>(self, static_cast<platform::TableViewDelegate*>(this)));
}

void MPiPhoneSuppliesInfoViewController::setupNavigation()
{
    // The handler holds the screen weakly, so the navigation button does not keep it alive; a tap
    // after the screen is gone does nothing.
    std::weak_ptr<MPiPhoneSuppliesInfoViewController> weak = std::static_pointer_cast<MPiPhoneSuppliesInfoViewController>(shared_from_this());
    MPSuppliesScreenParts::setupNavigation(*this, [weak] {
        if (auto screen = weak.lock())
            screen->supplyAction();
    });
}

void MPiPhoneSuppliesInfoViewController::supplyAction()
{
    actionController()->presentFromRect({}, view(), true);
}

bool MPiPhoneSuppliesInfoViewController::isConsumableInfoAvailable()
{
    return !consumableInfos().empty();
}

void MPiPhoneSuppliesInfoViewController::onDidRetrieveSuppliesInfo()
{
    // The order matters: the purchase panel's controller must exist before showMerrowView takes
    // its view, and the cells must be built before reloadData asks for them. The layout comes
    // last, since it needs the new row heights.
    MPSuppliesInfoViewController::onDidRetrieveSuppliesInfo();
    MPSuppliesScreenParts::makeMerrowViewController(*this);
    showInkView();
    showMerrowView();
    setupDetailedSuppliesCells();
    suppliesInfoTableView->reloadData();
    view()->setNeedsLayout();
    view()->layoutIfNeeded();
}

void MPiPhoneSuppliesInfoViewController::showInkView()
{
    if (!isConsumableInfoAvailable())
        return;
    // Works on a copy of the list, as removing a child changes the holder's own list during the
    // loop.
    for (const auto& child : std::vector<std::shared_ptr<platform::View>>(inkViewHolder->subviews()))
        child->removeFromSuperview();
    // The old strip's controller leaves its parent before m_ink is replaced, so only one strip is
    // a child at a time.
    if (m_ink)
        m_ink->removeFromParentViewController();
    m_ink = MPSuppliesInfoInkViewController::suppliesInfoInkWithInfo(deviceSuppliesInfo());
    addChildViewController(m_ink);
    inkViewHolder->addSubview(m_ink->view());
}

void MPiPhoneSuppliesInfoViewController::showMerrowView()
{
    if (!isConsumableInfoAvailable())
        return;
    for (const auto& child : std::vector<std::shared_ptr<platform::View>>(merrowHolderView->subviews()))
        child->removeFromSuperview();
    merrowHolderView->addSubview(merrowViewController()->view());
}

void MPiPhoneSuppliesInfoViewController::setupDetailedSuppliesCells()
{
    using namespace iphone_supplies_screen;
    m_detailedCells.clear();
    m_detailedHeights.clear();
    // The width left for text beside the icon and the margins: a 320-point screen gives 320 - 26 -
    // 44 = 250. It is taken from the screen, so heights can be computed before the table is laid
    // out.
    const double textWidth = std::max(0.0, platform::Screen::main().bounds().size.width - kIconSize - 44);
    for (const auto& info : consumableInfos()) {
        auto cell = platform::makeView<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle, kDetailedSuppliesCellIdentifier);
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        cell->textLabel().setText(mainTextForInfo(*info));
        cell->textLabel().setFont(MPSuppliesFonts::regularFont(this, 14));
        cell->textLabel().setNumberOfLines(0);
        const std::string detail = detailTextForInfo(*info);
        if (auto* label = cell->detailTextLabel()) {
            label->setText(detail);
            label->setFont(MPSuppliesFonts::lightFont(this, 13));
            label->setNumberOfLines(0);
        }
        cell->imageView().setImage(MPSupplyConsumableInfo::inkLevelIconForColorName(info->colorName()));
        // An empty text adds no height of its own, so a blank line does not make the row taller.
        double height = cell->textLabel().text().empty() ? 0 : cell->textLabel().sizeThatFits({ textWidth, 10000 }).height;
        if (!detail.empty() && cell->detailTextLabel())
            height += cell->detailTextLabel()->sizeThatFits({ textWidth, 10000 }).height;
        // Heights and cells are pushed in pairs, so one index serves both lists. Texts of 17 and
        // 16 points give 33 + 28 = 61; a single line of 17 gives 45 and is raised to 54.
        m_detailedHeights.push_back(std::max(kMinimumRowHeight, height + 28));
        m_detailedCells.push_back(cell);
    }
}

platform::TableViewCellRef MPiPhoneSuppliesInfoViewController::supportedCartridgesCell()
{
    // The heading cell is made once and kept across reloads; only its arrow is replaced at each
    // request, to follow m_expanded.
    if (!m_headerCell) {
        m_headerCell = platform::makeView<platform::TableViewCell>(platform::TableViewCellStyle::Default, kSuppliesCellIdentifier);
        m_headerCell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        m_headerCell->textLabel().setNumberOfLines(0);
        m_headerCell->textLabel().setHighlightedTextColor(platform::Color::whiteColor());
        m_headerCell->textLabel().setFont(MPSuppliesFonts::regularFont(this, 14));
        m_headerCell->textLabel().setText(platform::localized("cSupportedCartridges"));
    }
    auto arrow = platform::makeView<platform::ImageView>(platform::Image::named(m_expanded ? "Ctrl_Arrow_Up" : "Ctrl_Arrow_Down"));
    arrow->setFrame({ 0, 0, 20, 20 });
    m_headerCell->setAccessoryView(arrow);
    return m_headerCell;
}

int MPiPhoneSuppliesInfoViewController::numberOfRows(platform::TableView&, int)
{
    // Closed, there is only the heading row, and none at all without cartridges. Open, four
    // cartridges give five rows.
    if (!m_expanded)
        return isConsumableInfoAvailable() ? 1 : 0;
    return int(m_detailedCells.size()) + 1;
}

platform::TableViewCellRef MPiPhoneSuppliesInfoViewController::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    if (path.row == 0)
        return supportedCartridgesCell();
    // Row 0 is the heading, so row 1 shows cartridge 0. A row past the end gets the heading cell
    // rather than a null one.
    auto index = std::size_t(path.row - 1);
    return index < m_detailedCells.size() ? m_detailedCells[index] : supportedCartridgesCell();
}

double MPiPhoneSuppliesInfoViewController::rowHeight(int row)
{
    if (row == 0)
        return iphone_supplies_screen::kHeaderRowHeight;
    auto index = std::size_t(row - 1);
    return index < m_detailedHeights.size() ? m_detailedHeights[index] : 0;
}

double MPiPhoneSuppliesInfoViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    return rowHeight(path.row);
}

void MPiPhoneSuppliesInfoViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, false);
    // A tap on any row flips the list, cartridge rows included. The screen view is tracked on
    // opening only, not on closing.
    m_expanded = !m_expanded;
    if (m_expanded)
        MPGANEnvironment::environment().trackScreenView(std::string("/supplies/supported-cartridges"));
    updateSuppliesInfoTableView();
}

void MPiPhoneSuppliesInfoViewController::updateSuppliesInfoTableView()
{
    suppliesInfoTableView->reloadData();
    // A reload alone would leave the table at its old height; the layout gives it the new one and
    // moves the panel below it.
    view()->setNeedsLayout();
    view()->layoutIfNeeded();
}

void MPiPhoneSuppliesInfoViewController::viewDidLayoutSubviews()
{
    MPSuppliesInfoViewController::viewDidLayoutSubviews();
    const auto bounds = view()->bounds();
    const double width = bounds.size.width;
    contentScrollView->setFrame({ 0, 0, width, bounds.size.height });
    double y = 0;
    if (m_ink && m_ink->view()->superview()) {
        const auto ink = m_ink->fittingSize(width);
        inkViewHolder->setFrame({ 0, y, width, ink.height });
        m_ink->view()->setFrame({ 0, 0, ink.width, ink.height });
        inkViewHolder->setContentSize({ ink.width, ink.height });
        // A strip wider than the screen starts scrolled to its middle: 480 points on a 320-point
        // screen give an offset of 80. Each layout pass sets this again.
        if (ink.width > width)
            inkViewHolder->setContentOffset({ (ink.width - width) * 0.5, 0 });
        y += ink.height;
    } else {
        inkViewHolder->setFrame({ 0, y, width, 0 });
    }
    const int rows = numberOfRows(*suppliesInfoTableView, 0);
    // The 20 stands for the table's header and footer. Open with three cartridges of 54 points,
    // the height is 20 + 40 + 162 = 222; with no rows the table takes no space.
    double tableHeight = rows > 0 ? 20 : 0;
    for (int row = 0; row < rows; ++row)
        tableHeight += rowHeight(row);
    suppliesInfoTableView->setFrame({ 0, y, width, tableHeight });
    y += tableHeight;
    if (const auto& merrow = merrowViewController(); merrow && merrow->isViewLoaded() && merrow->view()->superview()) {
        const double needed = merrow->heightForWidth(width);
        // The panel fills what is left of the screen, or takes its full height if that is more. On
        // a 568-point screen with 300 used, a panel needing 200 gets 268, while one needing 400
        // gets 400 and the column scrolls.
        const double height = std::max(needed, bounds.size.height - y);
        merrowHolderView->setFrame({ 0, y, width, height });
        merrow->view()->setFrame({ 0, 0, width, height });
        y += height;
    } else {
        merrowHolderView->setFrame({ 0, y, width, 0 });
    }
    contentScrollView->setContentSize({ width, y });
}

unsigned MPiPhoneSuppliesInfoViewController::supportedInterfaceOrientations() const
{
    return platform::OrientationMaskPortrait;
}
