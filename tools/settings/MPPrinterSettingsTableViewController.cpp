/*
 * Builds the printer settings table from holder objects, one per row, and keeps it in step with
 * the current device. A device change discards the rows, which are rebuilt on demand, and starts
 * two chained availability queries whose answers may add further sections. Holder updates come
 * back through deviceInfoHolderDidUpdate, which adjusts the sections before it reloads the table.
 * Selecting a row asks its holder for a screen and passes that to the delegate: the phone form
 * pushes it itself, the tablet form relies on a delegate set from outside. An incoming address
 * waits in m_handledURL until the advanced settings holder can take it or a timer drops it.
 */
#include "tools/settings/MPPrinterSettingsTableViewController.h"

#include <algorithm>
#include <cctype>

#include "app/home/MPDeviceInfoHolder.h"
#include "devices/MPBasicDeviceInfo.h"
#include "devices/MPFeaturesAvailabilityManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Color.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "tools/MPToolsAnalytics.h"
#include "tools/ews/MPEWSDeviceInfoHolder.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/MPDynamicStyleTableViewCell.h"
#include "ui/MPSelfAligningTableViewCell.h"
#include "ui/shell/MPUIScreenBuilding.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPPrinterSettingsTableViewController);
PLATFORM_DEFINE_CLASS(MPiPhonzAdadeerSettingsViewController);
PLATFORM_DEFINE_CLASS(MPiPadPrinterSettingsViewController);

namespace printer_settings_menu {

std::string upperCased(std::string text)
{
    // The lambda takes unsigned char because std::toupper is undefined for negative values other
    // than EOF, which a plain char can hold for non-ASCII bytes. The conversion goes byte by byte,
    // so the length of the text stays the same.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// In seconds, and shared by all menus. handleURL reads it when it starts a wait, so a new value
// does not affect a wait already running.
double urlWaitLimit = 30;
// Settings access allowed: the control panel's access level is below 2 and
// no administrator password is set.
constexpr unsigned kSettingsAccessAllowed = 2;

// Whether another screen lies over `screen` in its navigation (the
// advanced settings pushed over the tablet's menu in the left pane).
bool coveredInNavigation(const platform::ViewController& screen)
{
    auto* navigation = screen.navigationController();
    auto* top = navigation ? navigation->topViewController() : nullptr;
    if (!top)
        return false;
    // The top entry may be a container that holds the screen rather than the screen itself, so the
    // parents are compared too. With the menu inside a master that is on top, the first pass
    // compares the menu and fails, the second compares the master and matches, and the menu counts
    // as uncovered.
    for (const platform::ViewController* level = &screen; level; level = level->parentViewController())
        if (level == top)
            return false;
    return true;
}

} // namespace printer_settings_menu

MPPrinterSettingsTableViewController::MPPrinterSettingsTableViewController(platform::TableViewStyle style)
    : platform::TableViewController(style)
{
}

MPPrinterSettingsTableViewController::~MPPrinterSettingsTableViewController()
{
    // The delayed call is keyed by the address of m_handledURLToken, so it has to be cancelled
    // while that member still exists.
    platform::RunLoop::main()->cancelPerforms(&m_handledURLToken);
    if (m_progressController)
        m_progressController->dismiss();
    if (m_EWSDeviceInfoHolder)
        m_EWSDeviceInfoHolder->setDelegate({});
    MPDevicesManager::defaultManager()->removeDelegate(this);
    // The holders are shared and can outlive the menu, so each one is detached here. The member is
    // read directly because deviceInfoHolders() would build the rows when there are none, and that
    // needs shared_from_this(), which no longer works in a destructor.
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

// An empty optional means "not built yet". The menu must already be owned by a shared_ptr, since
// the rows get it as their delegate through shared_from_this(); a call from the constructor would
// throw. The returned reference holds only until updateWithDevice resets the list for another
// device.
std::vector<MPPrinterSettingsTableViewController::Section>& MPPrinterSettingsTableViewController::deviceInfoHolders()
{
    if (m_deviceInfoHolders)
        return *m_deviceInfoHolders;
    std::vector<std::shared_ptr<MPDeviceInfoHolder>> rows;
    // The consumables row exists only on a phone, so the general section starts with four rows
    // there and three on a tablet, and row 0 differs between the two.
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

// Returns null for a path outside the current sections or rows, so callers must check the result.
// Sections come and go as the printer answers, so a path that was valid earlier may no longer be.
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

// Has two separate halves. A different device, or null, swaps the delegates, drops all rows and
// restarts the availability queries. The second half also runs for the same device and only hands
// fresh basic information to the holders, which is how deviceStateDidChange refreshes the menu
// without rebuilding it.
void MPPrinterSettingsTableViewController::updateWithDevice(const std::shared_ptr<MPDevice>& device)
{
    if (device != m_device) {
        if (m_device)
            m_device->removeDelegate(this);
        m_device = device;
        if (m_device)
            m_device->addDelegate(std::dynamic_pointer_cast<MPDeviceDelegate>(shared_from_this()));
        // The old holders are detached before the list is dropped, so that one kept alive
        // elsewhere cannot report into a menu that now shows another device.
        if (m_deviceInfoHolders)
            for (auto& section : *m_deviceInfoHolders)
                for (auto& row : section.rows)
                    row->setDelegate({});
        m_deviceInfoHolders.reset();
        if (m_EWSDeviceInfoHolder)
            m_EWSDeviceInfoHolder->setDelegate({});
        m_EWSDeviceInfoHolder.reset();
        // The permission belonged to the previous printer. It is cleared before the new queries
        // start, so the advanced settings section stays out until the new printer has answered.
        m_EWSAvailable = false;
        updateFeaturesAvailability();
        if (isViewLoaded())
            tableView()->reloadData();
        if (!isPhone())
            selectFirstRow();
    }
    if (m_device && m_device->isAvailable()) {
        auto info = MPBasicDeviceInfo::basicDeviceInfoForDevice(m_device);
        // This holder is updated on its own because it stands in no section until it has become
        // available, so the loop below would miss it at first.
        EWSDeviceInfoHolder()->updateWithBasicInfo(info);
        for (auto& section : deviceInfoHolders())
            for (auto& row : section.rows)
                row->updateWithBasicInfo(info);
    }
}

// Asks two questions in sequence, the second from within the reply to the first. The replies may
// come after the menu is gone or the printer has changed, so each callback locks a weak pointer
// and compares the current device with the one captured when the query was made; a stale answer is
// ignored.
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
        if (!self || MPDevicesManager::defaultManager()->currentDevice() != current)
            return;
        // Then, whatever the answer, whether the printer allows its settings to be changed.
        if (auto manager = self->m_availabilityManager)
            manager->availabilityWithType(printer_settings_menu::kSettingsAccessAllowed,
                [weakSelf, current](bool allowed, const std::optional<platform::Error>&) {
                    auto self = weakSelf.lock();
                    if (!self || MPDevicesManager::defaultManager()->currentDevice() != current)
                        return;
                    // Set before the call below, which reads it to decide whether the section may
                    // be added.
                    self->m_EWSAvailable = allowed;
                    self->updateEWSDeviceInfoHolder();
                    if (self->isViewLoaded())
                        self->tableView()->reloadData();
                });
        // Only the web services row depends on the first answer. The settings query above has
        // already been sent by now, so a refusal here does not hold back the advanced settings.
        if (!available || !current->isWendraCapable())
            return;
        auto& sections = self->deviceInfoHolders();
        // The section is looked up by its key so that a repeated answer does not add it twice.
        for (const auto& section : sections)
            if (section.titleKey == "cWebServices")
                return;
        auto row = std::make_shared<MPWendraDeviceInfoHolder>("cVQWendra", "email", std::string("MPWendraDetailsViewController"));
        row->setDelegate(std::dynamic_pointer_cast<MPDeviceInfoHolderDelegate>(self));
        // This row joins after updateWithDevice has handed out the basic information, so it gets
        // its copy here rather than waiting for the next state change.
        if (self->m_device && self->m_device->isAvailable())
            row->updateWithBasicInfo(MPBasicDeviceInfo::basicDeviceInfoForDevice(self->m_device));
        // Index 1 puts the section right after the general one whichever answer is handled first.
        // With general and advanced settings present, min(1, 2) gives 1 and the order becomes
        // general, web services, advanced settings. The min keeps the position valid for an empty
        // list, where it gives 0.
        sections.insert(sections.begin() + std::min<std::ptrdiff_t>(1, std::ptrdiff_t(sections.size())), Section { "cWebServices", { row } });
        if (self->isViewLoaded())
            self->tableView()->reloadData();
    });
}

const std::shared_ptr<MPEWSDeviceInfoHolder>& MPPrinterSettingsTableViewController::EWSDeviceInfoHolder()
{
    if (!m_EWSDeviceInfoHolder) {
        m_EWSDeviceInfoHolder = std::make_shared<MPEWSDeviceInfoHolder>();
        m_EWSDeviceInfoHolder->setDelegate(std::dynamic_pointer_cast<MPDeviceInfoHolderDelegate>(shared_from_this()));
    }
    return m_EWSDeviceInfoHolder;
}

bool MPPrinterSettingsTableViewController::isAdvancedSettingsAvailable()
{
    // Relies on the holder's own state alone. m_EWSAvailable, the answer about access, is
    // consulted only when the section is added to the table.
    return EWSDeviceInfoHolder()->isAvailable();
}

void MPPrinterSettingsTableViewController::setURLWaitLimitForTesting(double seconds)
{
    printer_settings_menu::urlWaitLimit = seconds;
}

void MPPrinterSettingsTableViewController::updateEWSDeviceInfoHolder()
{
    // A copy of the shared pointer rather than a reference to the member, so the holder stays
    // alive to the end of this method even if the member is reset meanwhile.
    auto holder = EWSDeviceInfoHolder();
    auto& sections = deviceInfoHolders();
    // Finds the section by the identity of the holder in its rows, not by title. The section holds
    // just this one row, so erasing it whole leaves no empty header behind.
    auto container = std::find_if(sections.begin(), sections.end(), [&](const Section& section) {
        return std::find(section.rows.begin(), section.rows.end(), holder) != section.rows.end();
    });
    if (container == sections.end() && holder->isAvailable() && m_EWSAvailable)
        sections.push_back(Section { "cAdvancedSettings", { holder } });
    else if (container != sections.end() && !holder->isAvailable())
        sections.erase(container);
    if (m_handledURL) {
        // Copied because handleURLByDeviceInfoHolder ends by resetting m_handledURL, and a
        // reference into it would then dangle.
        auto url = *m_handledURL;
        handleURLByDeviceInfoHolder(url, holder);
    }
}

bool MPPrinterSettingsTableViewController::canHandleURL(const platform::URL& url)
{
    // Both parts must match exactly, including case. The rest of the address is left to the screen
    // that receives it.
    return url.scheme() == "wexmoor" && url.host() == std::string("EWS");
}

// Returns true in either case: the address is handed on at once or kept for later. Only one
// address can wait. A second one replaces the first, reuses the dialog already shown and restarts
// the time limit.
bool MPPrinterSettingsTableViewController::handleURL(const platform::URL& url)
{
    if (isAdvancedSettingsAvailable()) {
        handleURLByDeviceInfoHolder(url, EWSDeviceInfoHolder());
        return true;
    }
    // The row is not known yet: the address waits under a progress dialog,
    // and is dropped when the printer has not answered in time.
    m_handledURL = url;
    if (!m_progressController) {
        m_progressController = std::make_shared<MPDecoratedProgressViewController>();
        m_progressController->setMessage(platform::localized("cProcessingEllipsis"));
        m_progressController->setAnimating(true);
        m_progressController->show();
    }
    std::weak_ptr<MPPrinterSettingsTableViewController> weakSelf = std::static_pointer_cast<MPPrinterSettingsTableViewController>(shared_from_this());
    // Without this cancel, the timer of an earlier address would drop the newer one too soon. With
    // a 30 s limit, an address arriving at 0 s and another at 20 s, the wait ends at 50 s, not at
    // 30 s.
    platform::RunLoop::main()->cancelPerforms(&m_handledURLToken);
    platform::RunLoop::main()->performAfterDelay(printer_settings_menu::urlWaitLimit, &m_handledURLToken, [weakSelf] {
        if (auto self = weakSelf.lock())
            self->dropHandledURL();
    });
    return true;
}

// The screen is shown through the delegate first, without animation, and only then given the
// address. A null holder, or a screen that is no MPURLHandler, opens nothing. Any waiting address,
// its timer and the dialog are cleared in every case.
void MPPrinterSettingsTableViewController::handleURLByDeviceInfoHolder(const platform::URL& url, const std::shared_ptr<MPDeviceInfoHolder>& holder)
{
    auto screen = holder ? holder->contentViewController() : nullptr;
    if (auto handler = std::dynamic_pointer_cast<MPURLHandler>(screen)) {
        if (auto listener = m_delegate.lock())
            listener->printerSettingsControllerWantsToShowController(*this, screen, false);
        handler->handleURL(url);
    }
    dropHandledURL();
}

// The single place where a wait ends, whether by timeout or because the address was dealt with. It
// does no harm when nothing is waiting: handleURLByDeviceInfoHolder also calls it for an address
// that was opened directly.
void MPPrinterSettingsTableViewController::dropHandledURL()
{
    platform::RunLoop::main()->cancelPerforms(&m_handledURLToken);
    if (m_progressController) {
        m_progressController->setAnimating(false);
        m_progressController->dismiss();
    }
    m_progressController.reset();
    m_handledURL.reset();
}

// Does nothing before the view is loaded or when there is no first row. didSelectRow is called
// explicitly so that the row's screen opens as well as the row being marked; the analytics events
// of a tap are therefore sent too.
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
    // The divisor is a double on purpose: 245 / 255 in integers would give 0 and a black
    // background, while this gives about 0.96, a light grey.
    table->setBackgroundColor(platform::Color(245 / 255.0, 245 / 255.0, 245 / 255.0, 1));
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}

void MPPrinterSettingsTableViewController::viewWillAppear(bool animated)
{
    platform::TableViewController::viewWillAppear(animated);
    // Registered before the current device is read, and the device is read on each appearance, so
    // a change made while the menu was not listening is picked up here.
    MPDevicesManager::defaultManager()->addDelegate(std::dynamic_pointer_cast<MPDevicesManagerDelegate>(shared_from_this()));
    updateWithDevice(MPDevicesManager::defaultManager()->currentDevice());
    MPToolsAnalytics::sendScreenView("/printer-settings");
}

void MPPrinterSettingsTableViewController::viewWillDisappear(bool animated)
{
    platform::TableViewController::viewWillDisappear(animated);
    // True only when the menu itself is leaving its parent. When another screen merely covers it,
    // it stays registered and keeps following the device.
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
    // A section index past the end counts as empty instead of reading outside the list.
    return section < static_cast<int>(sections.size()) ? static_cast<int>(sections[static_cast<std::size_t>(section)].rows.size()) : 0;
}

platform::TableViewCellRef MPPrinterSettingsTableViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto holder = holderAtIndexPath(path);
    // An unknown path still yields a cell, a blank one, so the table does not receive null.
    if (!holder)
        return std::make_shared<platform::TableViewCell>();
    auto cell = holder->cellForTableView(table, path);
    holder->updateTableViewCell(*cell);
    // A row's cell of its own style has its own title label: the built-in
    // one stays empty (whatever the holder put there), or it shows the
    // title a second time, over the first, and apart from it once the row
    // grows to hold a long value under its title.
    const std::string title = platform::localized(holder->title());
    if (auto* styled = dynamic_cast<MPDynamicStyleTableViewCell*>(cell.get())) {
        styled->textLabel()->setText(title);
        cell->textLabel().setText({});
    } else {
        cell->textLabel().setText(title);
    }
    // The arrow appears only on rows whose holder names a screen class to open.
    if (holder->contentViewControllerClass())
        cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

std::optional<std::string> MPPrinterSettingsTableViewController::titleForHeader(platform::TableView&, int section)
{
    auto& sections = deviceInfoHolders();
    if (section >= static_cast<int>(sections.size()))
        return std::nullopt;
    // Upper-cased after translation, because titleKey is a lookup key and not display text.
    return printer_settings_menu::upperCased(platform::localized(sections[static_cast<std::size_t>(section)].titleKey));
}

double MPPrinterSettingsTableViewController::heightForRow(platform::TableView& table, const platform::IndexPath& path)
{
    // The theme's rule, the cell's own height (on a phone a value too long
    // to sit beside its title goes under it, and the row grows to hold
    // both), but at least 48 points on a phone and 46 on a tablet.
    double height = 0;
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        height = builder->heightForRowAtIndexPath(path, table);
    else if (auto* cell = dynamic_cast<MPSelfAligningTableViewCell*>(cellForRow(table, path).get()))
        height = cell->calculateHeigthForWidth(table.frame().size.width);
    // The floor also covers the case where no height was found and it is still 0. A height of 30
    // becomes 48 on a phone and 46 on a tablet, while 61 stays 61 on both.
    return std::max(height, isPhone() ? 48.0 : 46.0);
}

double MPPrinterSettingsTableViewController::heightForHeader(platform::TableView&, int)
{
    return 44;
}

double MPPrinterSettingsTableViewController::heightForFooter(platform::TableView&, int)
{
    return 1;
}

// Reports the choice first, then opens the screen, so a row without a screen is still counted. The
// screen goes to the delegate; with no delegate set, nothing is shown.
void MPPrinterSettingsTableViewController::didSelectRow(platform::TableView&, const platform::IndexPath& path)
{
    auto holder = holderAtIndexPath(path);
    if (!holder)
        return;
    if (auto name = holder->GANName())
        MPToolsAnalytics::sendEvent("Hit " + *name + " from Printer Settings", std::nullopt, std::nullopt, 0);
    // The advanced settings row is recognised by pointer. If that holder has not been made yet,
    // the member is null and cannot equal the non-null holder, so the label is "Regular".
    MPToolsAnalytics::sendEvent("Printer", std::string("Printers-setup"), std::string(holder == m_EWSDeviceInfoHolder ? "EWS" : "Regular"), 0);
    if (auto screen = holder->contentViewController())
        if (auto listener = m_delegate.lock())
            listener->printerSettingsControllerWantsToShowController(*this, screen, true);
}

void MPPrinterSettingsTableViewController::devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager)
{
    updateWithDevice(manager.currentDevice());
}

void MPPrinterSettingsTableViewController::deviceInfoHolderDidUpdate(MPDeviceInfoHolder& holder)
{
    // The section list has to be brought up to date before reloadData below, which reads the
    // number of sections and rows from it.
    if (&holder == m_EWSDeviceInfoHolder.get())
        updateEWSDeviceInfoHolder();
    if (!isViewLoaded())
        return;
    auto table = tableView();
    // Read before the reload, which can clear the table's selection. The row is then marked again
    // through selectRow alone, without didSelectRow, so the screen already open in the right pane
    // is not replaced each time a row's value changes.
    auto selected = table->indexPathForSelectedRow();
    table->reloadData();
    if (isPhone())
        return;
    if (selected)
        table->selectRow(selected, false, platform::TableViewScrollPosition::None);
    else if (!printer_settings_menu::coveredInNavigation(*this))
        // The right pane belongs to a screen over the menu while it is up
        // (an advanced settings page): an update of a row leaves it there.
        selectFirstRow();
}

void MPPrinterSettingsTableViewController::deviceStateDidChange(MPDevice& device)
{
    // Reacts only when the shown device is available. A change to unavailable is passed over, so
    // the rows keep the information they were last given.
    if (device.isAvailable() && m_device.get() == &device)
        updateWithDevice(m_device);
}

// ---- Phone

MPiPhonzAdadeerSettingsViewController::MPiPhonzAdadeerSettingsViewController()
    : MPPrinterSettingsTableViewController(platform::TableViewStyle::Plain)
{
}

// The phone menu acts as its own delegate. This is set up here rather than in the constructor,
// where shared_from_this() is not usable yet; the delegate is held weakly, so the menu does not
// keep itself alive.
void MPiPhonzAdadeerSettingsViewController::viewDidLoad()
{
    MPPrinterSettingsTableViewController::viewDidLoad();
    setDelegate(std::dynamic_pointer_cast<IMPPrinterSettingsTableViewControllerDelegate>(shared_from_this()));
}

void MPiPhonzAdadeerSettingsViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    MPPrinterSettingsTableViewController::didSelectRow(table, path);
    // The pushed screen covers the menu, so the highlight is removed now and the row is not still
    // marked when the user comes back. The tablet form keeps it, to show which row the right pane
    // belongs to.
    table.deselectRow(path, true);
}

void MPiPhonzAdadeerSettingsViewController::printerSettingsControllerWantsToShowController(MPPrinterSettingsTableViewController&,
    const platform::ViewControllerRef& controller, bool animated)
{
    // Set before the push, so that a composite screen can already reach this menu when it asks for
    // further screens.
    if (auto* composite = dynamic_cast<IMPCompositeContentViewController*>(controller.get()))
        composite->setCompositeDelegate(std::static_pointer_cast<platform::ViewController>(shared_from_this()));
    if (auto navigation = navigationController())
        navigation->pushViewController(controller, animated);
}

// Replaces whatever lies above the asking screen. With the stack menu, A, B and a request from A
// to show C, B is cut off and the result is menu, A, C. If the asking screen is not in the stack,
// nothing is removed and the new screen goes on top. The stack is set once, so the user sees a
// single transition.
void MPiPhonzAdadeerSettingsViewController::compositeControllerWantsToShowController(platform::ViewController& composite,
    const platform::ViewControllerRef& controller, bool animated)
{
    auto navigation = navigationController();
    if (!navigation || !controller)
        return;
    // The stack up to the asking screen, then the new one.
    auto stack = navigation->viewControllers();
    auto at = std::find_if(stack.begin(), stack.end(), [&](const platform::ViewControllerRef& c) { return c.get() == &composite; });
    if (at != stack.end())
        stack.erase(std::next(at), stack.end());
    stack.push_back(controller);
    navigation->setViewControllers(stack, animated);
}

// Unlike compositeControllerWantsToShowController, this keeps all the screens in place and adds
// one on top. A controller already anywhere in the stack is left where it is, so a repeated
// request does not add it twice.
void MPiPhonzAdadeerSettingsViewController::compositeControllerWantsToPushController(platform::ViewController&,
    const platform::ViewControllerRef& controller, bool animated)
{
    auto navigation = navigationController();
    if (!navigation || !controller)
        return;
    auto stack = navigation->viewControllers();
    if (std::find(stack.begin(), stack.end(), controller) == stack.end())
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
    // Runs after the base method, which may have rebuilt the rows for a new device. The base
    // selects a row only when the device has changed, so this call is what fills the right pane
    // when the menu returns with the same one.
    selectFirstRow();
}
