/*
 * Runs the picker: cells are filled from the print info, and a chosen or edited range goes back
 * into it. A tap sets the active state of the rows, which in turn decides their heights. Ranges
 * from the expanding cells arrive through pageRangeCellDidChangeValue, while the all-pages row is
 * stored directly by didSelectRow. Both ways end in storePageRange, which drops a range that is
 * already stored.
 */
#include "printui/settings/MPPageRangeTableViewController.h"

PLATFORM_DEFINE_CLASS(MPPageRangeTableViewController);

namespace page_range_picker_detail {

constexpr double kRowHeight = 44;
constexpr double kExpandedMultiplePagesHeight = 94;
// The 44 point title row plus the 141 points of the wheel below it; a change to the wheel's height
// in the cell has to be matched here.
constexpr double kExpandedSinglePageHeight = 185;

// A value that is not an integer becomes -1, which matches none of the kinds 0, 1 and 2.
int rowValue(const GBSettingTableViewController& picker, int row)
{
    return static_cast<int>(picker.valueAtRow(row).integerValue(-1));
}

} // namespace page_range_picker_detail

MPPageRangeTableViewController::MPPageRangeTableViewController(const std::shared_ptr<GBPrintInfo>& printInfo, std::string settingName,
    platform::Value values, GBSettingValues::ItemTitles itemTitles, platform::TableViewStyle style)
    : GBSettingTableViewController(printInfo, std::move(settingName), std::move(values), std::move(itemTitles), style)
    , m_printInfo(printInfo)
{
}

MPPageRangeTableViewController::~MPPageRangeTableViewController()
{
    if (m_multiplePagesRangeCell)
        m_multiplePagesRangeCell->setDelegate({});
    if (m_singlePageRangeCell)
        m_singlePageRangeCell->setDelegate({});
}

// The old cell is detached before the new one is taken, so a replaced row can no longer write into
// the print info.
void MPPageRangeTableViewController::setMultiplePagesRangeCell(std::shared_ptr<MPMultiplePagesRangeCell> cell)
{
    if (m_multiplePagesRangeCell == cell)
        return;
    if (m_multiplePagesRangeCell)
        m_multiplePagesRangeCell->setDelegate({});
    m_multiplePagesRangeCell = std::move(cell);
    // shared_from_this needs the controller to be owned by a shared_ptr, so a cell cannot be set
    // from the constructor.
    if (m_multiplePagesRangeCell)
        m_multiplePagesRangeCell->setDelegate(std::dynamic_pointer_cast<MPPageRangeCellDelegate>(shared_from_this()));
}

void MPPageRangeTableViewController::setSinglePageRangeCell(std::shared_ptr<MPSinglePageRangeCell> cell)
{
    if (m_singlePageRangeCell == cell)
        return;
    if (m_singlePageRangeCell)
        m_singlePageRangeCell->setDelegate({});
    m_singlePageRangeCell = std::move(cell);
    if (m_singlePageRangeCell)
        m_singlePageRangeCell->setDelegate(std::dynamic_pointer_cast<MPPageRangeCellDelegate>(shared_from_this()));
}

// Empty once the print info is gone; cellForRow reads that as -1, so neither expanding row counts
// as current.
platform::Value MPPageRangeTableViewController::currentValue() const
{
    auto info = printInfo();
    return info ? platform::Value(info->pageRangeEnum()) : platform::Value();
}

void MPPageRangeTableViewController::viewDidLoad()
{
    GBSettingTableViewController::viewDidLoad();
    auto table = tableView();
    table->registerCell(kConfigurationMultiplePageCellID, [] { return MPMultiplePagesRangeCell::create(); });
    table->registerCell(kConfigurationSinglePageCellID, [] { return MPSinglePageRangeCell::create(); });
}

void MPPageRangeTableViewController::viewWillAppear(bool animated)
{
    GBSettingTableViewController::viewWillAppear(animated);
    // The heights follow the rows' state.
    refreshRowHeights(*tableView());
}

void MPPageRangeTableViewController::refreshRowHeights(platform::TableView& table)
{
    table.beginUpdates();
    table.endUpdates();
    // The toolkit's empty batch measures nothing; setting the row height
    // measures every row again without asking for the cells anew.
    table.setRowHeight(table.rowHeight());
}

void MPPageRangeTableViewController::viewWillDisappear(bool animated)
{
    GBSettingTableViewController::viewWillDisappear(animated);
    if (m_multiplePagesRangeCell)
        m_multiplePagesRangeCell->editingDidFinish();
}

platform::TableViewCellRef MPPageRangeTableViewController::cellForRow(platform::TableView& tableView, const platform::IndexPath& path)
{
    auto info = printInfo();
    const int value = page_range_picker_detail::rowValue(*this, path.row);
    const auto current = static_cast<int>(currentValue().integerValue(-1));
    if (info && value == 2) {
        auto cell = std::dynamic_pointer_cast<MPMultiplePagesRangeCell>(tableView.dequeueReusableCell(kConfigurationMultiplePageCellID, path));
        // When all pages are chosen the fields start at page 1 instead of the whole document.
        cell->setPageRange(info->pageRangeEnum() != 0 ? info->pageRange() : GBRange { 0, 1 });
        cell->setDocumentPageCount(info->documentPageCount());
        // An earlier cell's state wins over the stored kind. Typing 1 to 5 in a five-page document
        // stores kind 0, yet the row being edited must stay open. A new cell has no delegate until
        // the next line, so making it active while the table is being filled stores nothing.
        cell->setActive(m_multiplePagesRangeCell ? m_multiplePagesRangeCell->isActive() : current == 2);
        setMultiplePagesRangeCell(cell);
        return cell;
    }
    if (info && value == 1) {
        auto cell = std::dynamic_pointer_cast<MPSinglePageRangeCell>(tableView.dequeueReusableCell(kConfigurationSinglePageCellID, path));
        // Only a one-page range suits the wheel; with pages 2 to 4 stored it starts at page 1.
        cell->setPageRange(info->pageRangeEnum() == 1 ? info->pageRange() : GBRange { 0, 1 });
        cell->setDocumentPageCount(info->documentPageCount());
        // The page count is set before this call because becoming active limits the remembered
        // page to it.
        cell->setActive(m_singlePageRangeCell ? m_singlePageRangeCell->isActive() : current == 1);
        setSinglePageRangeCell(cell);
        return cell;
    }
    return valueCellForRow(tableView, path);
}

// Goes by row number, so the values must be listed in the order 0, 1, 2.
double MPPageRangeTableViewController::heightOfRow(int row) const
{
    if (row == 2 && m_multiplePagesRangeCell && m_multiplePagesRangeCell->isActive())
        return page_range_picker_detail::kExpandedMultiplePagesHeight;
    if (row == 1 && m_singlePageRangeCell && m_singlePageRangeCell->isActive())
        return page_range_picker_detail::kExpandedSinglePageHeight;
    return page_range_picker_detail::kRowHeight;
}

double MPPageRangeTableViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    return heightOfRow(path.row);
}

bool MPPageRangeTableViewController::shouldHighlightRow(platform::TableView&, const platform::IndexPath& path)
{
    // An open row is 50 or 141 points taller than a closed one, so a difference below 1 means
    // closed. Comparing with a margin avoids testing doubles for equality.
    if (path.row == 1 || path.row == 2)
        return heightOfRow(path.row) - page_range_picker_detail::kRowHeight < 1;
    return true;
}

// Visits every value, so opening one row closes the other. Making the wheel row active reports its
// page at once, which means the print info may already have changed when this returns.
void MPPageRangeTableViewController::updateSelectedCellWithRow(int row)
{
    auto table = tableView();
    for (int index = 0; index < static_cast<int>(values().count()); ++index) {
        switch (page_range_picker_detail::rowValue(*this, index)) {
        case 0:
            // The table may have no cell for the row at the moment, in which case there is nothing
            // to tick.
            if (auto cell = table->cellForRow({ 0, 0 }))
                GBSettingTicks::setTicked(*cell, row == 0);
            break;
        case 1:
            if (m_singlePageRangeCell)
                m_singlePageRangeCell->setActive(row == 1);
            break;
        case 2:
            if (m_multiplePagesRangeCell)
                m_multiplePagesRangeCell->setActive(row == 2);
            break;
        default:
            break;
        }
    }
}

void MPPageRangeTableViewController::didSelectRow(platform::TableView& tableView, const platform::IndexPath& path)
{
    // Must come before the heights are refreshed, since heightOfRow reads the active flags set
    // here.
    updateSelectedCellWithRow(path.row);
    tableView.deselectRow(path, true);
    refreshRowHeights(tableView);
    if (path.row == 0)
        if (auto info = printInfo())
            storePageRange({ 0, static_cast<std::size_t>(info->documentPageCount()) });
    if (m_multiplePagesRangeCell)
        m_multiplePagesRangeCell->validateKeyboard();
}

void MPPageRangeTableViewController::pageRangeCellDidChangeValue(MPPageRangeCell&, GBRange range)
{
    storePageRange(range);
}

void MPPageRangeTableViewController::storePageRange(GBRange range)
{
    auto info = printInfo();
    if (!info || range == info->pageRange())
        return;
    // Read before the range is replaced, because currentValue is derived from the print info.
    // Turning the wheel from page 1 to page 3 reports 1 and 1: the kind stays the same though the
    // range moved.
    auto oldValue = currentValue();
    info->setPageRange(range);
    notifyDelegateDidChangeSetting(settingName(), oldValue, currentValue());
}
