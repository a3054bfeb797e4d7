/*
 * Feeds a table from one vector of states. The cells on show and the cell used for measuring are
 * both filled by updateCell, so a row is measured with the content it will display. Replacing the
 * vector reloads a loaded table, which then asks again for counts, heights and cells. Heights
 * depend on the table's current width, so that width has to be set before the preferred size is
 * asked for.
 */
#include "supplies/notifications/MPNotificationsListViewController.h"

#include "platform/graphics/Image.h"
#include "platform/ui/TableView.h"

PLATFORM_DEFINE_CLASS(MPNotificationsListViewController);

MPNotificationsListViewController::MPNotificationsListViewController(StateList alerts)
    : TableViewController(platform::TableViewStyle::Plain)
    , m_statusInfo(std::move(alerts))
{
}

void MPNotificationsListViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    auto table = tableView();
    table->registerCell(MPStatusDetailsCell::kReuseIdentifier, [] { return std::make_shared<MPStatusDetailsCell>(); });
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    table->setBackgroundColor(platform::Color::whiteColor());
    table->setScrollEnabled(false);
}

void MPNotificationsListViewController::updateWithStatusInfo(StateList alerts)
{
    m_statusInfo = std::move(alerts);
    // Before loading, storing the vector is enough: the table reads it once it exists.
    if (isViewLoaded())
        tableView()->reloadData();
}

void MPNotificationsListViewController::updateCell(MPStatusDetailsCell& cell, const MPDeviceStateInfo& info)
{
    cell.messageLabel()->setText(info.humanReadableName());
    cell.severityImage()->setImage(platform::Image::named(info.severityIconName()));
    cell.setExclusiveTouch(true);
    // The object's type decides, not its severity: a plain state of severity 4 still gets no mark.
    const bool isAlert = dynamic_cast<const IMPDeviceAlertInfo*>(&info) != nullptr;
    // Both outcomes are written out because a reused cell, like the measuring one, still has the
    // look of its previous row.
    cell.setSelectionStyle(isAlert ? platform::TableViewCellSelectionStyle::Gray : platform::TableViewCellSelectionStyle::None);
    cell.setAccessoryType(isAlert ? platform::TableViewCellAccessoryType::DisclosureIndicator : platform::TableViewCellAccessoryType::None);
}

int MPNotificationsListViewController::numberOfRows(platform::TableView&, int)
{
    return int(m_statusInfo.size());
}

platform::TableViewCellRef MPNotificationsListViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<MPStatusDetailsCell>(table.dequeueReusableCell(MPStatusDetailsCell::kReuseIdentifier, path));
    // The cast turns a negative row into a huge number, so this one comparison covers both ends of
    // the range.
    if (cell && std::size_t(path.row) < m_statusInfo.size())
        updateCell(*cell, *m_statusInfo[std::size_t(path.row)]);
    return cell;
}

double MPNotificationsListViewController::rowHeight(std::size_t row)
{
    if (row >= m_statusInfo.size())
        return 0;
    if (!m_calculateCell)
        m_calculateCell = std::make_shared<MPStatusDetailsCell>();
    updateCell(*m_calculateCell, *m_statusInfo[row]);
    return m_calculateCell->heightForWidth(tableView()->bounds().size.width);
}

double MPNotificationsListViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    return rowHeight(std::size_t(path.row));
}

void MPNotificationsListViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    if (std::size_t(path.row) >= m_statusInfo.size())
        return;
    // Copying the pointer keeps the state alive even if the delegate replaces the list during the
    // call.
    auto info = m_statusInfo[std::size_t(path.row)];
    if (auto delegate = m_delegate.lock())
        delegate->notificationsListControllerWantsToShowDetailAlertInfo(*this, info);
}

platform::Size MPNotificationsListViewController::preferredListSize()
{
    double height = 0;
    // Rows are measured afresh on each call: heights of 44 and 60 give 104.
    for (std::size_t row = 0; row < m_statusInfo.size(); ++row)
        height += rowHeight(row);
    return { tableView()->bounds().size.width, height };
}
