/*
 * Lists a setting's values as rows and writes the touched one to the service info. The list and
 * titles are fixed at construction, while the current value is read from the info each time it is
 * needed, through GBSettingValues, which also does the writing. Building a cell compares its value
 * with the current one to decide the tick; a touch stores the value, tells the delegate and then
 * moves the tick on the cells already there. The info is held weakly, so once it is gone nothing
 * is stored or reported.
 */
#include "printui/settings/GBSettingTableViewController.h"

#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"

PLATFORM_DEFINE_CLASS(GBSettingTableViewController);

namespace GBSettingTicks {

// Makes a new view on each call, because a view can sit in only one cell at a time. The white
// image takes over while the row is highlighted.
std::shared_ptr<platform::View> tickView()
{
    auto tick = platform::makeView<platform::ImageView>(platform::Image::named("icon-tick-blue"));
    tick->setHighlightedImage(platform::Image::named("icon-tick-white"));
    return tick;
}

// Type and view change together: the view is what draws the tick image, and the type lets other
// code ask whether the cell is ticked.
void setTicked(platform::TableViewCell& cell, bool ticked)
{
    cell.setAccessoryType(ticked ? platform::TableViewCellAccessoryType::Checkmark : platform::TableViewCellAccessoryType::None);
    cell.setAccessoryView(ticked ? tickView() : nullptr);
}

} // namespace GBSettingTicks

// Anything but an array becomes an empty array, which gives a picker without rows and lets the
// other methods count and index without checking the type again.
GBSettingTableViewController::GBSettingTableViewController(const std::shared_ptr<MPServiceInfo>& serviceInfo, std::string settingName,
    platform::Value values, GBSettingValues::ItemTitles itemTitles, platform::TableViewStyle style)
    : MPChangeableSettingsTableViewController(style)
    , m_serviceInfo(serviceInfo)
    , m_settingName(std::move(settingName))
    , m_values(values.isArray() ? std::move(values) : platform::Value::array())
    , m_itemTitles(std::move(itemTitles))
{
}

// The negative check must come before the cast, which would turn -1 into a huge index. With three
// values, rows 0 to 2 give a value and row 3 gives null.
platform::Value GBSettingTableViewController::valueAtRow(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_values.count())
        return {};
    return m_values.at(static_cast<std::size_t>(row));
}

platform::Value GBSettingTableViewController::currentValue() const
{
    auto info = serviceInfo();
    return info ? GBSettingValues::valueForKey(*info, m_settingName) : platform::Value();
}

void GBSettingTableViewController::viewDidLoad()
{
    MPChangeableSettingsTableViewController::viewDidLoad();
    auto table = tableView();
    interfaceBuilder()->setupTableView(*table);
    interfaceBuilder()->setupBackgroundForPopoverTableView(*table);
    table->setScrollEnabled(false);
}

int GBSettingTableViewController::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(m_values.count());
}

// A reused cell still carries its former row's content, so text, accessory view and type are all
// set again, even when the value has no title or no tick.
platform::TableViewCellRef GBSettingTableViewController::valueCellForRow(platform::TableView& tableView, const platform::IndexPath& path)
{
    auto cell = tableView.dequeueReusableCell(kGBConfigurationCellID);
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, kGBConfigurationCellID);
    auto value = valueAtRow(path.row);
    const auto* title = GBSettingValues::titleForValue(m_itemTitles, value);
    cell->textLabel().setText(title ? *title : std::string());
    cell->textLabel().setNumberOfLines(0);
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(GBSettingValues::areEqual(value, currentValue()) ? platform::TableViewCellAccessoryType::Checkmark
                                                                             : platform::TableViewCellAccessoryType::None);
    interfaceBuilder()->setupCell(*cell, tableView, path);
    return cell;
}

platform::TableViewCellRef GBSettingTableViewController::cellForRow(platform::TableView& tableView, const platform::IndexPath& path)
{
    return valueCellForRow(tableView, path);
}

// The old value has to be read before the write. The new one is read back from the info
// afterwards, not taken from the row, because validation may have replaced it. Touching the
// current value again is stored and reported like any other touch.
void GBSettingTableViewController::didSelectRow(platform::TableView& tableView, const platform::IndexPath& path)
{
    tableView.deselectRow(path, true);
    auto info = serviceInfo();
    if (!info || path.row < 0 || static_cast<std::size_t>(path.row) >= m_values.count())
        return;
    auto oldValue = currentValue();
    GBSettingValues::setValueForKeyAndValidate(*info, valueAtRow(path.row), m_settingName);
    notifyDelegateDidChangeSetting(m_settingName, oldValue, currentValue());
    markChosenRow(tableView, path.row);
}

// Goes by row number and compares no values. Rows that have no cell are skipped; they get their
// tick when their cell is built.
void GBSettingTableViewController::markChosenRow(platform::TableView& tableView, int chosenRow)
{
    for (int row = 0; row < tableView.numberOfRowsInSection(0); ++row)
        if (auto cell = tableView.cellForRow({ 0, row }))
            GBSettingTicks::setTicked(*cell, row == chosenRow);
}
