/*
 * Describes the rows for one adapter record, resolves their values and draws the cells of the name
 * rows. Plain rows carry a key that valueForKey resolves, first in the subclass and then in the
 * record, while cellForRow leaves the texts of name rows to the subclass. The record decides which
 * rows exist, so it has to be set before cellsValuesAndKeys is called. That call also replaces the
 * name editor, which a later change of record re-seeds without rebuilding the rows.
 */
#include "tools/connections/MPNetworkCellsInfo.h"

#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "tools/connections/MPConnectionTableCellQueueManager.h"
#include "tools/screens/MPPrintReportsViewController.h"
#include "ui/MPCellTheme.h"
#include "ui/UIColor+KELColors.h"
#include "ui/shell/MPUIScreenBuilding.h"

using namespace platform;

namespace network_cells_detail {

constexpr unsigned kNormalState = 0;

// The shared manager may be absent; the helpers below then give null views, and the cell goes
// without them.
std::shared_ptr<MPUIScreenBuilding> builder()
{
    auto manager = MPUIManaging::sharedManager();
    return manager ? manager->defaultUIBuilder() : nullptr;
}

std::shared_ptr<View> disclosureView()
{
    auto b = builder();
    return b ? std::static_pointer_cast<View>(b->accessoryDisclosureView()) : nullptr;
}

std::shared_ptr<View> selectedBackgroundView()
{
    auto b = builder();
    return b ? b->selectedBackgroundView() : nullptr;
}

} // namespace network_cells_detail

// MARK: - Base

std::string MPNetworkCellsInfo::localized(const char* key)
{
    return Bundle::mainBundle()->localizedString(key, "");
}

// A missing value or a missing capability counts as read-only, just like unknown access, which is
// how an administrator's lock shows up.
bool MPNetworkCellsInfo::isEditable(const std::shared_ptr<IMPStringValue>& value)
{
    auto capability = value ? value->capability() : nullptr;
    return capability && capability->access() != MPCapabilityAccessUnknown;
}

// A null value key leaves the descriptor's key at its default, as for the reports row, which has a
// title but no value.
MPKeyValueRowDescriptor MPNetworkCellsInfo::row(const char* titleKey, const char* valueKey)
{
    MPKeyValueRowDescriptor descriptor;
    descriptor.name = localized(titleKey);
    if (valueKey)
        descriptor.valueKey = valueKey;
    return descriptor;
}

void MPNetworkCellsInfo::setNetworkInfo(std::shared_ptr<MPNetworkInfo> info)
{
    // Compares the pointers, not the contents: passing the same record after changing its fields
    // does nothing here.
    if (info == m_networkInfo)
        return;
    m_networkInfo = std::move(info);
    // networkName() reads the stored record, so the record has to be replaced first. With no
    // record the editor is given a null value.
    if (m_nameViewController)
        m_nameViewController->setValueName(networkName());
}

std::optional<std::string> MPNetworkCellsInfo::valueForKey(const std::string& key) const
{
    // The subclass is asked before the record is tested, because it has answers even without one,
    // such as "N/A" or the text for off.
    if (auto own = ownValueForKey(key))
        return own;
    if (!m_networkInfo)
        return std::nullopt;
    if (key == "IPAddress")
        return m_networkInfo->IPAddress();
    if (key == "hostName")
        return m_networkInfo->hostName();
    if (key == "humanReadableHardwareAddress")
        return m_networkInfo->humanReadableHardwareAddress();
    if (key == "humanReadableSSID")
        return m_networkInfo->humanReadableSSID();
    if (key == "humanReadablePassPhrase")
        return m_networkInfo->humanReadablePassPhrase();
    // An unknown key gives no value instead of an error, so a key used in a row descriptor has to
    // be added here or in the subclass.
    return std::nullopt;
}

TableViewCellRef MPNetworkCellsInfo::cellForRow(TableView& tableView, const IndexPath& indexPath)
{
    TableViewCellRef cell = tableView.dequeueReusableCell(kCellID);
    // Fonts and backgrounds are the same for each name cell and are set once, on creation.
    if (!cell) {
        cell = makeView<TableViewCell>(TableViewCellStyle::Subtitle, kCellID);
        if (MPCellTheme::isPad()) {
            cell->setBackgroundView(MPConnectionTableCellQueueManager::backgroundView("Cell-connection"));
            cell->textLabel().setBackgroundColor(Color::clear());
            if (Label* value = cell->detailTextLabel())
                value->setBackgroundColor(Color::clear());
        }
        cell->textLabel().setFont(MPCellTheme::regularCustomFontWithSize(16));
        cell->textLabel().setTextColor(MPConnectionTableCellQueueManager::titleColor());
        cell->textLabel().setHighlightedTextColor(Color::whiteColor());
        if (Label* value = cell->detailTextLabel()) {
            value->setFont(MPCellTheme::regularCustomFontWithSize(15));
            value->setHighlightedTextColor(Color::whiteColor());
        }
        cell->setSelectedBackgroundView(network_cells_detail::selectedBackgroundView());
        cell->setAccessoryView(network_cells_detail::disclosureView());
    }
    // Runs for pooled cells too, since texts, colour and accessory may still be those of another
    // row.
    fillCustomCell(*cell, indexPath);
    return cell;
}

void MPNetworkCellsInfo::setupNameCell(TableViewCell& cell, bool editable)
{
    Label* value = cell.detailTextLabel();
    if (editable) {
        cell.setSelectionStyle(TableViewCellSelectionStyle::Blue);
        // The selected background is not cleared in the read-only branch, where selection style
        // None keeps it from showing.
        cell.setSelectedBackgroundView(network_cells_detail::selectedBackgroundView());
        cell.setAccessoryView(network_cells_detail::disclosureView());
        if (value)
            value->setTextColor(UIColor_KELColors::controlGrayColorForState(network_cells_detail::kNormalState));
    } else {
        // A reused cell may have been an editable one.
        cell.setSelectionStyle(TableViewCellSelectionStyle::None);
        cell.setAccessoryView(nullptr);
        if (value)
            value->setTextColor(UIColor_KELColors::controlBlueColorForState(network_cells_detail::kNormalState));
    }
}

// MARK: - Wired or Wi-Fi adapter

std::string MPWirelessNetworkCellsInfo::availability() const
{
    const auto& info = networkInfo();
    // A connected wired adapter is on whatever its power flag says. Otherwise the power flag
    // decides, so Wi-Fi that is powered but not joined reads as on, and no record reads as off.
    if (info && info->networkType() == MPNetworkTypeWired && info->isConnected())
        return localized("cOn");
    return localized(info && info->isPowerOn() ? "cOn" : "cOff");
}

std::string MPWirelessNetworkCellsInfo::bonjourName() const
{
    const auto& info = networkInfo();
    if (info && info->bonjourName())
        return info->bonjourName()->value().value_or("");
    return localized("cUnknown");
}

std::shared_ptr<IMPStringValue> MPWirelessNetworkCellsInfo::networkName() const
{
    return networkInfo() ? networkInfo()->bonjourName() : nullptr;
}

std::optional<std::string> MPWirelessNetworkCellsInfo::ownValueForKey(const std::string& key) const
{
    if (key == "availability")
        return availability();
    if (key == "bonjourName")
        return bonjourName();
    return std::nullopt;
}

// The indexes used below give this order for Wi-Fi: availability, Bonjour name, network name, IP
// address, MAC address, host name, reports. A wired adapter or a missing record leaves out the
// network name, making six rows.
std::vector<MPKeyValueRowDescriptor> MPWirelessNetworkCellsInfo::cellsValuesAndKeys()
{
    const auto& info = networkInfo();
    const bool pad = MPCellTheme::isPad();
    std::vector<MPKeyValueRowDescriptor> rows {
        row(info && info->networkType() == MPNetworkTypeWired ? "cWired" : "cWireless", "availability"),
        row("cIPAddress", "IPAddress"),
        row("cMacAddress", "humanReadableHardwareAddress"),
        row("cHostName", "hostName"),
    };

    MPKeyValueRowDescriptor bonjour;
    bonjour.customStyle = true;
    // Cleared first, so that a name that has become read-only does not keep the editor of an
    // earlier call.
    m_nameViewController = nullptr;
    if (isEditable(networkName())) {
        auto editor = std::make_shared<MPBonjourNameViewController>();
        editor->setValueName(networkName());
        m_nameViewController = editor;
        bonjour.detailsController = editor;
    }
    // A phone's Bonjour row carries neither title nor key; its texts come from fillCustomCell.
    if (pad) {
        bonjour.height = 65;
        bonjour.name = localized("cBonjourName");
        bonjour.valueKey = "bonjourName";
    }
    rows.insert(rows.begin() + 1, std::move(bonjour));

    // The tablet shows the same two reports as the phone.
    auto reports = row("cNetworkReports", nullptr);
    // Without a record the reports row is still listed but opens nothing.
    if (info)
        reports.detailsController = std::make_shared<MPNetworkReportsViewController>();
    rows.push_back(std::move(reports));

    if (info && info->networkType() != MPNetworkTypeWired) {
        MPKeyValueRowDescriptor networkNameRow;
        if (pad) {
            networkNameRow = row("cNetworkName(SSID)", "humanReadableSSID");
        } else {
            networkNameRow.customStyle = true;
        }
        // Goes in after the Bonjour row, which must stay at index 1 because fillCustomCell
        // recognises it by that position.
        rows.insert(rows.begin() + 2, std::move(networkNameRow));
    }
    return rows;
}

void MPWirelessNetworkCellsInfo::fillCustomCell(TableViewCell& cell, const IndexPath& indexPath)
{
    Label* value = cell.detailTextLabel();
    // Row 1 is the Bonjour name by the order built in cellsValuesAndKeys; any other row that
    // arrives here is taken for the network name. A change of order there has to be made here as
    // well.
    if (indexPath.row == 1) {
        cell.textLabel().setText(localized("cBonjourName"));
        if (value)
            value->setText(bonjourName());
        setupNameCell(cell, isEditable(networkName()));
        return;
    }
    cell.textLabel().setText(localized("cNetworkName(SSID)"));
    if (value)
        value->setText(networkInfo() ? networkInfo()->humanReadableSSID().value_or("") : "");
    // The Wi-Fi network name is shown but not edited here, so it gets the read-only look whatever
    // its capability.
    setupNameCell(cell, false);
}

// MARK: - Wireless direct access point

std::string MPWirelessDirectCellsInfo::wirelessDirect() const
{
    if (!networkInfo())
        return kNotAvailable;
    // The access point counts as on when connected; its power flag is not consulted, unlike for
    // the Wi-Fi adapter.
    return localized(networkInfo()->isConnected() ? "cOn" : "cOff");
}

std::string MPWirelessDirectCellsInfo::security() const
{
    if (!networkInfo())
        return kNotAvailable;
    return localized(networkInfo()->encryptionType() != MPEncryptionTypeNone ? "cOn" : "cOff");
}

std::shared_ptr<IMPStringValue> MPWirelessDirectCellsInfo::networkName() const
{
    // The editor works on the SSID value, while the cell shows the readable form kept beside it in
    // the record.
    return networkInfo() ? networkInfo()->SSID() : nullptr;
}

std::optional<std::string> MPWirelessDirectCellsInfo::ownValueForKey(const std::string& key) const
{
    if (key == "wirelessDirect")
        return wirelessDirect();
    if (key == "security")
        return security();
    return std::nullopt;
}

// Both forms have to change together: the cell reads the readable one, so writing the SSID alone
// would leave the old name on screen. A record without an SSID value gets just the readable form.
void MPWirelessDirectCellsInfo::writeName(MPNetworkInfo& info, const std::string& name)
{
    if (info.SSID())
        info.SSID()->setValue(NSString_MPExtension::hexadecimalRepresentationString(name));
    info.setHumanReadableSSID(name);
}

std::vector<MPKeyValueRowDescriptor> MPWirelessDirectCellsInfo::cellsValuesAndKeys()
{
    std::vector<MPKeyValueRowDescriptor> rows {
        row("cVQWirelessDirect", "wirelessDirect"),
        row("cSecurity", "security"),
    };
    MPKeyValueRowDescriptor name;
    name.customStyle = true;
    // As for the Wi-Fi adapter, an editor from an earlier call must not survive a name that is now
    // read-only.
    m_nameViewController = nullptr;
    if (isEditable(networkName())) {
        auto editor = std::make_shared<MPWirelessDirectNameViewController>();
        editor->setValueName(networkName());
        m_nameViewController = editor;
        name.detailsController = editor;
    }
    rows.push_back(std::move(name));
    // The passcode row goes in before the name, which moves from index 2 to 3. Without a pass
    // phrase the row is left out altogether.
    if (networkInfo() && networkInfo()->passPhrase())
        rows.insert(rows.begin() + 2, row("cSecurityPasscode", "humanReadablePassPhrase"));
    return rows;
}

void MPWirelessDirectCellsInfo::fillCustomCell(TableViewCell& cell, const IndexPath&)
{
    // The name is the one custom row in this table, so the index path is not needed, and the row
    // may stand at 2 or 3.
    cell.textLabel().setText(localized("cVQWirelessDirectName"));
    if (Label* value = cell.detailTextLabel())
        value->setText(networkInfo() ? networkInfo()->humanReadableSSID().value_or("") : "");
    setupNameCell(cell, isEditable(networkName()));
}
