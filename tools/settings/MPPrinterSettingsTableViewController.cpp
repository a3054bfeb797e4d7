#include "tools/settings/MPPrinterSettingsTableViewController.h"

#include <algorithm>
#include <cctype>

#include "app/home/MPDeviceInfoHolder.h"
#include "devices/MPBasicDeviceInfo.h"
#include "devices/MPFeaturesAvailabilityManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Color.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "tools/MPToolsAnalytics.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPPrinterSettingsTableViewController);
PLATFORM_DEFINE_CLASS(MPiPhonzAdadeerSettingsViewController);
PLATFORM_DEFINE_CLASS(MPiPadPrinterSettingsViewController);

namespace printer_settings_menu {

std::string upperCased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace printer_settings_menu

MPPrinterSettingsTableViewController::MPPrinterSettingsTableViewController(platform::TableViewStyle style)
    : platform::TableViewController(style)
{
}

MPPrinterSettingsTableViewController::~MPPrinterSettingsTableViewController()
{
    MPDevicesManager::defaultManager()->removeDelegate(this);
    if (m_deviceInfoHolders)
        for (auto& section : *m_deviceInfoHolders)
            for (auto& row : section.rows)
                row->setDelegate({});
    if (m_device)
        m_device->removeDelegate(this);
}

bool MPPrinterSettingsTableViewController::isPhone()
{
    return !platform::isPadIdiom();
}

std::vector<MPPrinterSettingsTableViewController::Section>& MPPrinterSettingsTableViewController::deviceInfoHolders()
{
    if (m_deviceInfoHolders)
        return *m_deviceInfoHolders;
    std::vector<std::shared_ptr<MPDeviceInfoHolder>> rows;
    if (isPhone())
        rows.push_back(MPDeviceInfoHolderRegistry::makeHolder(MPDeviceInfoHolderKind::Consumables));
    rows.push_back(std::make_shared<MPDeviceInfoHolder>("cPrinterInformation", "", std::string("MPPrinterInfoTableViewController")));
    rows.push_back(std::make_shared<MPDeviceInfoHolder>("cPrinterReports", "", std::string("MPPrintReportsViewController")));
    rows.push_back(std::make_shared<MPDeviceInfoHolder>("cPrinterTools", "", std::string("MPPrinterToolsViewController")));
    m_deviceInfoHolders = std::vector<Section> { Section { "cGeneralSettings", std::move(rows) } };
    auto self = std::dynamic_pointer_cast<MPDeviceInfoHolderDelegate>(shared_from_this());
    for (auto& section : *m_deviceInfoHolders)
        for (auto& row : section.rows)
            row->setDelegate(self);
    return *m_deviceInfoHolders;
}

std::shared_ptr<MPDeviceInfoHolder> MPPrinterSettingsTableViewController::holderAtIndexPath(const platform::IndexPath& path)
{
    auto& sections = deviceInfoHolders();
    if (path.section < 0 || path.section >= static_cast<int>(sections.size()))
        return nullptr;
    auto& rows = sections[static_cast<std::size_t>(path.section)].rows;
    if (path.row < 0 || path.row >= static_cast<int>(rows.size()))
        return nullptr;
    return rows[static_cast<std::size_t>(path.row)];
}

void MPPrinterSettingsTableViewController::updateWithDevice(const std::shared_ptr<MPDevice>& device)
{
    if (device != m_device) {
        if (m_device)
            m_device->removeDelegate(this);
        m_device = device;
        if (m_device)
            m_device->addDelegate(std::dynamic_pointer_cast<MPDeviceDelegate>(shared_from_this()));
        if (m_deviceInfoHolders)
            for (auto& section : *m_deviceInfoHolders)
                for (auto& row : section.rows)
                    row->setDelegate({});
        m_deviceInfoHolders.reset();
        updateFeaturesAvailability();
        if (isViewLoaded())
            tableView()->reloadData();
        if (!isPhone())
            selectFirstRow();
    }
    if (m_device && m_device->isAvailable()) {
        auto info = MPBasicDeviceInfo::basicDeviceInfoForDevice(m_device);
        for (auto& section : deviceInfoHolders())
            for (auto& row : section.rows)
                row->updateWithBasicInfo(info);
    }
}

void MPPrinterSettingsTableViewController::updateFeaturesAvailability()
{
    auto current = MPDevicesManager::defaultManager()->currentDevice();
    m_availabilityManager = current ? MPFeaturesAvailabilityManager::initWithDevice(current) : nullptr;
    if (!m_availabilityManager)
        return;
    std::weak_ptr<MPPrinterSettingsTableViewController> weakSelf = std::static_pointer_cast<MPPrinterSettingsTableViewController>(shared_from_this());
    // Type 4: the printer's e-mail print configuration allows the service.
    m_availabilityManager->availabilityWithType(4, [weakSelf, current](bool available, const std::optional<platform::Error>&) {
        auto self = weakSelf.lock();
        if (!self || !available || !current->isWendraCapable() || MPDevicesManager::defaultManager()->currentDevice() != current)
            return;
        auto& sections = self->deviceInfoHolders();
        for (const auto& section : sections)
            if (section.titleKey == "cWebServices")
                return;
        auto row = std::make_shared<MPWendraDeviceInfoHolder>("cVQWendra", "email", std::string("MPWendraDetailsViewController"));
        row->setDelegate(std::dynamic_pointer_cast<MPDeviceInfoHolderDelegate>(self));
        if (self->m_device && self->m_device->isAvailable())
            row->updateWithBasicInfo(MPBasicDeviceInfo::basicDeviceInfoForDevice(self->m_device));
        sections.insert(sections.begin() + std::min<std::ptrdiff_t>(1, std::ptrdiff_t(sections.size())), Section { "cWebServices", { row } });
        if (self->isViewLoaded())
            self->tableView()->reloadData();
    });
}

void MPPrinterSettingsTableViewController::selectFirstRow()
{
    if (!isViewLoaded() || deviceInfoHolders().empty() || deviceInfoHolders().front().rows.empty())
        return;
    auto table = tableView();
    const auto first = platform::IndexPath::forRow(0, 0);
    table->selectRow(first, false, platform::TableViewScrollPosition::None);
    didSelectRow(*table, first);
}

void MPPrinterSettingsTableViewController::viewDidLoad()
{
    platform::TableViewController::viewDidLoad();
    setTitle(platform::localized("cPrinterSettings"));
    auto table = tableView();
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::SingleLine);
    table->setBackgroundColor(platform::Color(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}

void MPPrinterSettingsTableViewController::viewWillAppear(bool animated)
{
    platform::TableViewController::viewWillAppear(animated);
    MPDevicesManager::defaultManager()->addDelegate(std::dynamic_pointer_cast<MPDevicesManagerDelegate>(shared_from_this()));
    updateWithDevice(MPDevicesManager::defaultManager()->currentDevice());
    MPToolsAnalytics::sendScreenView("/printer-settings");
}

void MPPrinterSettingsTableViewController::viewWillDisappear(bool animated)
{
    platform::TableViewController::viewWillDisappear(animated);
    if (isMovingFromParentViewController()) {
        MPDevicesManager::defaultManager()->removeDelegate(this);
        updateWithDevice(nullptr);
    }
}

int MPPrinterSettingsTableViewController::numberOfSections(platform::TableView&)
{
    return static_cast<int>(deviceInfoHolders().size());
}

int MPPrinterSettingsTableViewController::numberOfRows(platform::TableView&, int section)
{
    auto& sections = deviceInfoHolders();
    return section < static_cast<int>(sections.size()) ? static_cast<int>(sections[static_cast<std::size_t>(section)].rows.size()) : 0;
}

platform::TableViewCellRef MPPrinterSettingsTableViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto holder = holderAtIndexPath(path);
    if (!holder)
        return std::make_shared<platform::TableViewCell>();
    auto cell = holder->cellForTableView(table, path);
    holder->updateTableViewCell(*cell);
    cell->textLabel().setText(platform::localized(holder->title()));
    if (holder->contentViewControllerClass())
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

std::optional<std::string> MPPrinterSettingsTableViewController::titleForHeader(platform::TableView&, int section)
{
    auto& sections = deviceInfoHolders();
    if (section >= static_cast<int>(sections.size()))
        return std::nullopt;
    return printer_settings_menu::upperCased(platform::localized(sections[static_cast<std::size_t>(section)].titleKey));
}

double MPPrinterSettingsTableViewController::heightForRow(platform::TableView&, const platform::IndexPath&)
{
    return isPhone() ? 48 : 46;
}

double MPPrinterSettingsTableViewController::heightForHeader(platform::TableView&, int)
{
    return 44;
}

double MPPrinterSettingsTableViewController::heightForFooter(platform::TableView&, int)
{
    return 1;
}

void MPPrinterSettingsTableViewController::didSelectRow(platform::TableView&, const platform::IndexPath& path)
{
    auto holder = holderAtIndexPath(path);
    if (!holder)
        return;
    if (auto name = holder->GANName())
        MPToolsAnalytics::sendEvent("Hit " + *name + " from Printer Settings", std::nullopt, std::nullopt, 0);
    MPToolsAnalytics::sendEvent("Printer", std::string("Printers-setup"), std::string("Regular"), 0);
    if (auto screen = holder->contentViewController())
        if (auto listener = m_delegate.lock())
            listener->printerSettingsControllerWantsToShowController(*this, screen, true);
}

void MPPrinterSettingsTableViewController::devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager)
{
    updateWithDevice(manager.currentDevice());
}

void MPPrinterSettingsTableViewController::deviceInfoHolderDidUpdate(MPDeviceInfoHolder&)
{
    if (!isViewLoaded())
        return;
    auto table = tableView();
    auto selected = table->indexPathForSelectedRow();
    table->reloadData();
    if (isPhone())
        return;
    if (selected)
        table->selectRow(selected, false, platform::TableViewScrollPosition::None);
    else
        selectFirstRow();
}

void MPPrinterSettingsTableViewController::deviceStateDidChange(MPDevice& device)
{
    if (device.isAvailable() && m_device.get() == &device)
        updateWithDevice(m_device);
}

// ---- Phone

MPiPhonzAdadeerSettingsViewController::MPiPhonzAdadeerSettingsViewController()
    : MPPrinterSettingsTableViewController(platform::TableViewStyle::Plain)
{
}

void MPiPhonzAdadeerSettingsViewController::viewDidLoad()
{
    MPPrinterSettingsTableViewController::viewDidLoad();
    setDelegate(std::dynamic_pointer_cast<IMPPrinterSettingsTableViewControllerDelegate>(shared_from_this()));
}

void MPiPhonzAdadeerSettingsViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    MPPrinterSettingsTableViewController::didSelectRow(table, path);
    table.deselectRow(path, true);
}

void MPiPhonzAdadeerSettingsViewController::printerSettingsControllerWantsToShowController(MPPrinterSettingsTableViewController&,
    const platform::ViewControllerRef& controller, bool animated)
{
    if (auto navigation = navigationController())
        navigation->pushViewController(controller, animated);
}

// ---- Tablet

MPiPadPrinterSettingsViewController::MPiPadPrinterSettingsViewController()
    : MPPrinterSettingsTableViewController(platform::TableViewStyle::Grouped)
{
}

void MPiPadPrinterSettingsViewController::viewDidLoad()
{
    MPPrinterSettingsTableViewController::viewDidLoad();
    tableView()->reloadData();
}

void MPiPadPrinterSettingsViewController::viewWillAppear(bool animated)
{
    MPPrinterSettingsTableViewController::viewWillAppear(animated);
    selectFirstRow();
}
