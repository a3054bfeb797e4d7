/*
 * Shows the current printer's details as a grouped table whose rows are holders that fetch and
 * draw their own values. The rows are built on first use and thrown away when the device changes;
 * updateWithDevice then hands the new ones a shared basic information object to fill themselves
 * from. Holder updates come back through the delegate and lead to a delayed reload, while changes
 * of the current device or its state go through updateWithDevice again. The screen must be owned
 * by a shared_ptr before its rows are built, since it registers itself as their delegate.
 */
#include "tools/settings/MPPrinterInfoTableViewController.h"

#include <algorithm>
#include <cctype>

#include "devices/MPBasicDeviceInfo.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "tools/MPToolsAnalytics.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/MPSelfAligningTableViewCell.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPPrinterInfoTableViewController);

MPPrinterInfoTableViewController::MPPrinterInfoTableViewController()
    : platform::TableViewController(platform::TableViewStyle::Grouped)
{
}

MPPrinterInfoTableViewController::~MPPrinterInfoTableViewController()
{
    platform::RunLoop::main()->cancelPerforms(&m_refreshToken);
    MPDevicesManager::defaultManager()->removeDelegate(this);
    if (m_device)
        m_device->removeDelegate(this);
    // Detaching is allowed here because it passes an empty pointer; attaching would call
    // shared_from_this, which no longer works in a destructor.
    setDelegateForDeviceHolders(false);
}

// The returned reference points into the optional, so it dangles once updateWithDevice has dropped
// the rows for another device. Fetch it anew after a device change.
std::vector<MPPrinterInfoTableViewController::Section>& MPPrinterInfoTableViewController::deviceInfoHolders()
{
    if (m_deviceInfoHolders)
        return *m_deviceInfoHolders;
    auto plain = [](const char* title, const char* attribute) { return std::make_shared<MPBasicDeviceInfoHolder>(title, attribute); };
    m_deviceInfoHolders = std::vector<Section> {
        { "cPrinterDetails",
            { plain("cPrinterName", "name"), plain("cStatus", "status"), plain("cModelName", "makeAndModel"),
                plain("cProductNumber", "productNumber"), plain("cSerialNumber", "serialNumber"), plain("cServiceId", "serviceID"),
                plain("cFirmwareVersion", "fwVersion") } },
        { "cPreferences",
            { std::make_shared<MPSelectiveDeviceInfoHolder>("cLanguage", "language", std::string("MPSupportedElementsViewController")),
                std::make_shared<MPSelectiveDeviceInfoHolder>("cCountryRegion", "region", std::string("MPSupportedElementsViewController")) } },
    };
    // Must follow the assignment above, since the call does nothing while there are no rows.
    setDelegateForDeviceHolders(true);
    return *m_deviceInfoHolders;
}

void MPPrinterInfoTableViewController::setDelegateForDeviceHolders(bool attached)
{
    // Lets the destructor and a device change detach without first building rows just for that.
    if (!m_deviceInfoHolders)
        return;
    // Rows hold the screen weakly, so they do not keep it alive; the pointer left empty is what
    // detaches them.
    std::weak_ptr<MPDeviceInfoHolderDelegate> delegate;
    if (attached)
        delegate = std::dynamic_pointer_cast<MPDeviceInfoHolderDelegate>(shared_from_this());
    for (auto& section : *m_deviceInfoHolders)
        for (auto& row : section.rows)
            row->setDelegate(delegate);
}

std::shared_ptr<MPDeviceInfoHolder> MPPrinterInfoTableViewController::holderAt(const platform::IndexPath& path)
{
    auto& sections = deviceInfoHolders();
    // Signs are checked before the casts, as a negative index would turn into a huge unsigned one.
    // The first section has 7 rows, so row 6 is found and row 7 gives null.
    if (path.section < 0 || path.section >= static_cast<int>(sections.size()))
        return nullptr;
    auto& rows = sections[static_cast<std::size_t>(path.section)].rows;
    if (path.row < 0 || path.row >= static_cast<int>(rows.size()))
        return nullptr;
    return rows[static_cast<std::size_t>(path.row)];
}

void MPPrinterInfoTableViewController::updateWithDevice(const std::shared_ptr<MPDevice>& device)
{
    // For the same device the rows stay and are only filled again; another device, or null, moves
    // the delegate registration and discards them.
    if (device != m_device) {
        if (m_device)
            m_device->removeDelegate(this);
        m_device = device;
        if (m_device)
            m_device->addDelegate(std::dynamic_pointer_cast<MPDeviceDelegate>(shared_from_this()));
        // Has to come before the reset, while the rows can still be reached. A holder that
        // something else keeps alive would otherwise go on reporting to this screen.
        setDelegateForDeviceHolders(false);
        m_deviceInfoHolders.reset();
    }
    // Without an available device nothing is filled or reloaded; deviceStateDidChange comes back
    // here once the printer is available.
    if (!m_device || !m_device->isAvailable())
        return;
    auto info = MPBasicDeviceInfo::basicDeviceInfoForDevice(m_device);
    for (auto& section : deviceInfoHolders())
        for (auto& row : section.rows)
            row->updateWithBasicInfo(info);
    if (isViewLoaded())
        tableView()->reloadData();
}

void MPPrinterInfoTableViewController::viewDidLoad()
{
    platform::TableViewController::viewDidLoad();
    setTitle(platform::localized("cPrinterInformation"));
    // Keeps a view that is loaded a second time from registering the screen again.
    if (!m_registered) {
        m_registered = true;
        MPDevicesManager::defaultManager()->addDelegate(std::dynamic_pointer_cast<MPDevicesManagerDelegate>(shared_from_this()));
    }
    auto table = tableView();
    table->setSeparatorStyle(platform::isPadIdiom() ? platform::TableViewCellSeparatorStyle::None : platform::TableViewCellSeparatorStyle::SingleLine);
    table->setBackgroundColor(platform::Color(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
}

void MPPrinterInfoTableViewController::viewWillAppear(bool animated)
{
    platform::TableViewController::viewWillAppear(animated);
    if (!platform::isPadIdiom())
        UIViewController_UIAdditions::setupBackButtonItem(*this);
    // Undoes the detaching of viewWillDisappear, and does so before the update below so that the
    // rows' answers to it are heard.
    setDelegateForDeviceHolders(true);
    updateWithDevice(MPDevicesManager::defaultManager()->currentDevice());
    MPToolsAnalytics::sendScreenView("/printer-settings/printer-info");
}

void MPPrinterInfoTableViewController::viewWillDisappear(bool animated)
{
    platform::TableViewController::viewWillDisappear(animated);
    setDelegateForDeviceHolders(false);
}

int MPPrinterInfoTableViewController::numberOfSections(platform::TableView&)
{
    return static_cast<int>(deviceInfoHolders().size());
}

int MPPrinterInfoTableViewController::numberOfRows(platform::TableView&, int section)
{
    auto& sections = deviceInfoHolders();
    return section < static_cast<int>(sections.size()) ? static_cast<int>(sections[static_cast<std::size_t>(section)].rows.size()) : 0;
}

platform::TableViewCellRef MPPrinterInfoTableViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto holder = holderAt(path);
    // The table needs a cell in any case, so a path outside the rows gets a blank one.
    if (!holder)
        return std::make_shared<platform::TableViewCell>();
    auto cell = holder->cellForTableView(table, path);
    holder->updateTableViewCell(*cell);
    return cell;
}

std::optional<std::string> MPPrinterInfoTableViewController::titleForHeader(platform::TableView&, int section)
{
    auto& sections = deviceInfoHolders();
    if (section >= static_cast<int>(sections.size()))
        return std::nullopt;
    std::string title = platform::localized(sections[static_cast<std::size_t>(section)].titleKey);
    // The parameter is unsigned because toupper is undefined for negative values, which the bytes
    // of non-ASCII text can be where char is signed.
    std::transform(title.begin(), title.end(), title.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return title;
}

double MPPrinterInfoTableViewController::heightForHeader(platform::TableView&, int)
{
    return 44;
}

double MPPrinterInfoTableViewController::heightForRow(platform::TableView& table, const platform::IndexPath& path)
{
    // The theme's rule when one is installed: the cell answers its own
    // height. On a phone a value too long to sit beside its title goes under
    // it, and the row must grow to hold both.
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        return builder->heightForRowAtIndexPath(path, table);
    auto* cell = dynamic_cast<MPSelfAligningTableViewCell*>(cellForRow(table, path).get());
    const double height = cell ? cell->calculateHeigthForWidth(table.frame().size.width) : 0;
    // A cell of another kind, or one that works out no height, gets 44; a computed 60 stays 60.
    return height > 0 ? height : 44;
}

void MPPrinterInfoTableViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    auto holder = holderAt(path);
    // The disclosure arrow decides whether a row can be opened, so a plain row is just deselected.
    if (!holder || holder->cellAccessoryType() != platform::TableViewCellAccessoryType::DisclosureIndicator)
        return;
    auto screen = holder->contentViewController();
    auto navigation = navigationController();
    // The last test stops a quick second tap from pushing the same screen twice.
    if (!screen || !navigation || navigation->topViewController() == screen.get())
        return;
    navigation->pushViewController(screen, true);
}

void MPPrinterInfoTableViewController::devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager)
{
    updateWithDevice(manager.currentDevice());
}

void MPPrinterInfoTableViewController::deviceInfoHolderDidUpdate(MPDeviceInfoHolder&)
{
    // One reload for a burst of updates, 0.5 s after the last.
    auto self = std::static_pointer_cast<MPPrinterInfoTableViewController>(shared_from_this());
    // Cancelling first restarts the wait: updates at 0, 0.2 and 0.4 s give a single reload at 0.9
    // s.
    platform::RunLoop::main()->cancelPerforms(&m_refreshToken);
    // The block owns the screen, which therefore lives at least until the reload has run or been
    // cancelled. The common modes let it fire while the user is scrolling.
    platform::RunLoop::main()->performAfterDelay(kRefreshDelay, &m_refreshToken, [self] {
        // Counted before the view is checked, so the number also rises when there is no loaded
        // table to reload.
        ++self->m_refreshCount;
        if (self->isViewLoaded())
            self->tableView()->reloadData();
    }, platform::kRunLoopCommonModes);
}

void MPPrinterInfoTableViewController::deviceStateDidChange(MPDevice& device)
{
    // Ignores printers other than the one shown, and the shown one while it is unavailable, so its
    // last values stay on screen.
    if (device.isAvailable() && m_device.get() == &device)
        updateWithDevice(m_device);
}
