/*
 * Shows the manager's printers in a table of up to two sections and lets the user pick one. The
 * manager's delegate calls change the holders or the unsupported devices first and then tell the
 * table which rows or sections changed, so the model and the table must be kept in step. A section
 * is listed in m_sections only while it has rows, with the supported printers first. Holders
 * report status changes, which redraw their row. Choosing a supported printer makes it current and
 * finishes; choosing an unsupported one is passed to the delegate.
 */
#include "discovery/screens/MPSetupDeviczAdadeersListTableViewController.h"

#include <algorithm>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/foundation/Application.h"
#include "platform/graphics/Image.h"
#include "platform/ui/TableView.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPSetupDeviczAdadeersListTableViewController);

using platform::IndexPath;
using platform::TableViewRowAnimation;

// Registration happens here and not in the constructor because both the weak pointer and the
// manager's delegate list need a shared pointer that already owns the object. The manager is
// fetched once and kept, so the list leaves the same manager that it joined.
std::shared_ptr<MPSetupDeviczAdadeersListTableViewController> MPSetupDeviczAdadeersListTableViewController::create(bool showUnsupportedDevices)
{
    auto list = std::make_shared<MPSetupDeviczAdadeersListTableViewController>();
    list->m_showUnsupportedDevices = showUnsupportedDevices;
    list->m_manager = selection_screens::devicesManager();
    // The observer's closure holds the list weakly; a strong pointer would keep it alive for as
    // long as the observation lasts, and the destructor that ends the observation would not run.
    std::weak_ptr<MPSetupDeviczAdadeersListTableViewController> weak = list;
    list->m_foregroundObservation = platform::NotificationCenter::defaultCenter().addObserver(
        platform::kApplicationWillEnterForegroundNotification, platform::Application::sharedApplication().get(),
        [weak](const platform::Notification&) {
            if (auto self = weak.lock())
                self->applicationWillEnterForeground();
        });
    list->m_manager->addDelegate(list);
    list->setTitle(selection_screens::localized("cPrinters"));
    return list;
}

MPSetupDeviczAdadeersListTableViewController::MPSetupDeviczAdadeersListTableViewController()
    : TableViewController(platform::TableViewStyle::Plain)
{
}

MPSetupDeviczAdadeersListTableViewController::~MPSetupDeviczAdadeersListTableViewController()
{
    // Null when the object was constructed directly and not through create().
    if (m_manager)
        m_manager->removeDelegate(this);
    if (m_foregroundObservation)
        platform::NotificationCenter::defaultCenter().removeObserver(*m_foregroundObservation);
    if (m_unsupportedDevices)
        for (const auto& device : *m_unsupportedDevices)
            device->removeDelegate(this);
    // A holder can outlive the list if someone else shares it, so it is told to stop reporting
    // here.
    for (const auto& holder : m_holders)
        holder->setDelegate({});
}

// The device must not be null: the factory would return null and the next line would dereference
// it. Appending means a holder's place in m_holders is also its row. The list must already be
// owned by a shared pointer for shared_from_this to work.
std::shared_ptr<MPSetupDeviceHolder> MPSetupDeviczAdadeersListTableViewController::makeHolder(const std::shared_ptr<MPDevice>& device)
{
    auto holder = MPSetupDeviceHolder::deviceHolderForDevice(device);
    holder->setDelegate(std::dynamic_pointer_cast<MPDeviceHolderDelegate>(shared_from_this()));
    m_holders.push_back(holder);
    return holder;
}

// The position depends on what is shown: the unsupported section is 0 while there are no supported
// printers and 1 once there are. Callers that dereference the result must know that the section is
// present.
std::optional<int> MPSetupDeviczAdadeersListTableViewController::sectionIndex(Section section) const
{
    auto it = std::find(m_sections.begin(), m_sections.end(), section);
    if (it == m_sections.end())
        return std::nullopt;
    return static_cast<int>(it - m_sections.begin());
}

void MPSetupDeviczAdadeersListTableViewController::viewDidLoad()
{
    tableView()->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    TableViewController::viewDidLoad();
    // The manager may have reported printers between create() and the loading of the view, and
    // those already have holders; the check keeps them from getting a second row.
    for (const auto& device : m_manager->devices())
        if (device->isAvailable() && !indexOfHolderContainsDevice(device))
            makeHolder(device);
    // Sections are worked out afresh, since insertDevice and deleteDevice leave them alone until
    // the view is loaded. Supported printers must come first: the row code for holders addresses
    // section 0 directly.
    m_sections.clear();
    if (!m_holders.empty())
        m_sections.push_back(Section::Holders);
    if (m_showUnsupportedDevices) {
        // Until this copy is taken the optional is empty, which makes the unsupported-device
        // callbacks return early; anything the manager found before now is in the copy.
        m_unsupportedDevices = m_manager->unsupportedDevices();
        if (!m_unsupportedDevices->empty())
            m_sections.push_back(Section::Unsupported);
    }
}

void MPSetupDeviczAdadeersListTableViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    selection_screens::startDevicesBrowsing();
    onAppear();
}

void MPSetupDeviczAdadeersListTableViewController::viewDidAppear(bool animated)
{
    TableViewController::viewDidAppear(animated);
    tableView()->reloadData();
}

void MPSetupDeviczAdadeersListTableViewController::applicationWillEnterForeground()
{
    onAppear();
}

// Brings the current printer's row to the middle, or the first row if the current printer is not
// listed. It also runs when the app returns to the foreground, which can happen before the view is
// loaded, and an empty list has no row to scroll to.
void MPSetupDeviczAdadeersListTableViewController::onAppear()
{
    if (m_holders.empty() || !isViewLoaded())
        return;
    const auto row = indexOfHolderContainsDevice(m_manager->currentDevice()).value_or(0);
    tableView()->scrollToRow(IndexPath { 0, static_cast<int>(row) }, platform::TableViewScrollPosition::Middle, false);
}

// A printer that is found but not available gets no row.
void MPSetupDeviczAdadeersListTableViewController::devicesManagerDidFindDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>& device)
{
    if (device && device->isAvailable())
        insertDevice(device);
}

void MPSetupDeviczAdadeersListTableViewController::devicesManagerDidRemoveDevice(MPDevicesManager&, const std::shared_ptr<MPDevice>& device)
{
    deleteDevice(device);
}

void MPSetupDeviczAdadeersListTableViewController::devicesManagerDidFindUnsupportedDevice(MPDevicesManager&,
    const std::shared_ptr<MPDevice>& device)
{
    if (!m_showUnsupportedDevices || !device || !m_unsupportedDevices)
        return;
    auto& list = *m_unsupportedDevices;
    // Compares pointers, so the same object reported twice is listed once.
    if (std::find(list.begin(), list.end(), device) != list.end())
        return;
    // The count before the append is the new row's index: with two devices listed, the third goes
    // in at row 2.
    const int before = static_cast<int>(list.size());
    list.push_back(device);
    // The first device brings its section with it, so the table is reloaded as a whole; later ones
    // only insert a row into a section that exists.
    if (list.size() == 1) {
        m_sections.push_back(Section::Unsupported);
        tableView()->reloadData();
        return;
    }
    const IndexPath path { *sectionIndex(Section::Unsupported), before };
    tableView()->beginUpdates();
    tableView()->insertRows({ path }, rowAnimationForIndexPath(path));
    tableView()->endUpdates();
}

void MPSetupDeviczAdadeersListTableViewController::devicesManagerDidRemoveUnsupportedDevice(MPDevicesManager&,
    const std::shared_ptr<MPDevice>& device)
{
    if (!m_showUnsupportedDevices || !m_unsupportedDevices)
        return;
    auto& list = *m_unsupportedDevices;
    auto it = std::find(list.begin(), list.end(), device); // identity
    if (it == list.end())
        return;
    const int row = static_cast<int>(it - list.begin());
    // Looked up before the list shrinks, because the section may be dropped below and could not be
    // found afterwards.
    const int section = *sectionIndex(Section::Unsupported);
    list.erase(it);
    const IndexPath path { section, row };
    tableView()->beginUpdates();
    tableView()->deleteRows({ path }, rowAnimationForIndexPath(path));
    if (list.empty()) {
        // The unsupported section is the last one whenever it is present, so removing the back
        // entry removes it. This must happen before endUpdates, when the table's counts should
        // match the model again.
        m_sections.pop_back();
        tableView()->deleteSections({ section }, isInBackgroundMode() ? TableViewRowAnimation::None : TableViewRowAnimation::Fade);
    }
    tableView()->endUpdates();
}

// Unlike a found printer, the current one is added without asking whether it is available, so the
// user's choice has a row even when it is switched off.
void MPSetupDeviczAdadeersListTableViewController::devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager)
{
    if (manager.currentDevice() && !indexOfHolderContainsDevice(manager.currentDevice()))
        insertDevice(manager.currentDevice());
}

void MPSetupDeviczAdadeersListTableViewController::deviceHolderDidUpdate(MPDeviceHolder& holder)
{
    refreshCellForHolder(holder);
}

int MPSetupDeviczAdadeersListTableViewController::numberOfRows(platform::TableView&, int section)
{
    if (section < 0 || section >= static_cast<int>(m_sections.size()))
        return 0;
    if (m_sections[section] == Section::Holders)
        return static_cast<int>(m_holders.size());
    return m_unsupportedDevices ? static_cast<int>(m_unsupportedDevices->size()) : 0;
}

platform::TableViewCellRef MPSetupDeviczAdadeersListTableViewController::cellForRow(platform::TableView& table, const IndexPath& path)
{
    const bool supported = m_sections[path.section] == Section::Holders;
    // The two kinds of row use separate reuse identifiers because the unsupported fill sets a
    // disclosure indicator that the supported fill does not clear; a shared pool would carry it
    // over to supported rows.
    const std::string identifier = supported ? kPrintersTableViewPrinterCellIdentifier : kPrintersTableViewUnsupportedPrinterCellIdentifier;
    auto cell = table.dequeueReusableCell(identifier);
    if (!cell) {
        if (supported)
            cell = m_holders[path.row]->tableViewCellWithIdentifier(identifier);
        else
            cell = platform::makeView<platform::TableViewCell>(platform::TableViewCellStyle::Default, identifier);
    }
    fillTableViewCell(*cell, path, supported);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupBackgroundForCell(*cell, table, path);
    return cell;
}

double MPSetupDeviczAdadeersListTableViewController::heightForRow(platform::TableView&, const IndexPath&)
{
    return selection_screens::isPadIdiom() ? 54.0 : 44.0;
}

double MPSetupDeviczAdadeersListTableViewController::heightForHeader(platform::TableView&, int)
{
    return selection_screens::isPadIdiom() ? 30.0 : 20.0;
}

std::shared_ptr<platform::View> MPSetupDeviczAdadeersListTableViewController::viewForHeader(platform::TableView&, int section)
{
    if (section < 0 || section >= static_cast<int>(m_sections.size()))
        return nullptr;
    auto header = platform::makeView<platform::View>();
    header->setBackgroundColor(platform::Color::gray());
    // Both views start without a size; the label's flexible width and height take up the growth
    // when the table sizes the header, with its left edge 7 points in.
    auto label = platform::makeView<platform::Label>(platform::Rect { { 7.0, 0 }, { 0, 0 } });
    label->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    label->setFont(selection_screens::regularFont(selection_screens::isPadIdiom() ? 18.0 : 12.0));
    label->setTextColor(platform::Color::whiteColor());
    label->setBackgroundColor(platform::Color::clear());
    label->setText(selection_screens::localized(m_sections[section] == Section::Unsupported ? "cUnsupportedPrinters" : "cAvailablzAdadeers"));
    header->addSubview(label);
    return header;
}

void MPSetupDeviczAdadeersListTableViewController::willDisplayCell(platform::TableView&, platform::TableViewCell& cell, const IndexPath&)
{
    cell.setBackgroundColor(platform::Color::clear());
}

void MPSetupDeviczAdadeersListTableViewController::didSelectRow(platform::TableView& table, const IndexPath& path)
{
    table.deselectRow(path, true);
    if (path.section < 0 || path.section >= static_cast<int>(m_sections.size()))
        return;
    if (m_sections[path.section] == Section::Holders) {
        if (path.row >= static_cast<int>(m_holders.size()))
            return;
        // A shared pointer of its own keeps the holder alive if the manager's callbacks alter
        // m_holders during the next call.
        auto holder = m_holders[path.row];
        // The manager is updated before the rows are redrawn and the delegate is told, because the
        // text colour is worked out from the manager's current device and the delegate may ask for
        // it too.
        m_manager->setCurrentDevice(holder->device());
        setCurrentDeviceHolder(holder);
        notifyDidFinish();
    } else if (m_unsupportedDevices && path.row < static_cast<int>(m_unsupportedDevices->size())) {
        // Choosing an unsupported printer leaves the current device as it is.
        auto device = (*m_unsupportedDevices)[path.row];
        if (auto d = delegate())
            d->printersListTableViewControllerDidChooseUnsupportedDevice(*this, device);
    }
}

// Matches with isEqual and not by pointer, so a different object that stands for the same printer
// still finds its row. A null device matches nothing, which lets callers pass the current device
// unchecked.
std::optional<std::size_t> MPSetupDeviczAdadeersListTableViewController::indexOfHolderContainsDevice(const std::shared_ptr<MPDevice>& device) const
{
    if (!device)
        return std::nullopt;
    for (std::size_t i = 0; i < m_holders.size(); ++i)
        if (m_holders[i]->device() && m_holders[i]->device()->isEqual(*device))
            return i;
    return std::nullopt;
}

TableViewRowAnimation MPSetupDeviczAdadeersListTableViewController::rowAnimationForIndexPath(const IndexPath& path)
{
    // Tested before the position, so that nothing is animated while the app is in the background.
    if (isInBackgroundMode())
        return TableViewRowAnimation::None;
    if (path.row == 0)
        return TableViewRowAnimation::Bottom;
    if (isViewLoaded() && path.row < tableView()->numberOfRowsInSection(0))
        return TableViewRowAnimation::Middle;
    return TableViewRowAnimation::Top;
}

void MPSetupDeviczAdadeersListTableViewController::insertDevice(const std::shared_ptr<MPDevice>& device)
{
    if (!device || indexOfHolderContainsDevice(device))
        return;
    // Taken before makeHolder appends: with two holders present the new one becomes row 2.
    const IndexPath path { 0, static_cast<int>(m_holders.size()) };
    makeHolder(device);
    // Before the view is loaded the holder alone is enough; viewDidLoad builds the sections from
    // m_holders.
    if (!isViewLoaded())
        return;
    const auto animation = isInBackgroundMode() ? TableViewRowAnimation::None : TableViewRowAnimation::Fade;
    tableView()->beginUpdates();
    // One holder after the append means the list was empty. Its section goes to the front, which
    // moves an unsupported section from 0 to 1, and the table hears of the new section in the same
    // batch as the new row.
    if (m_holders.size() == 1) {
        m_sections.insert(m_sections.begin(), Section::Holders);
        tableView()->insertSections({ 0 }, animation);
    }
    tableView()->insertRows({ path }, animation);
    tableView()->endUpdates();
}

void MPSetupDeviczAdadeersListTableViewController::deleteDevice(const std::shared_ptr<MPDevice>& device)
{
    const auto index = indexOfHolderContainsDevice(device);
    if (!index)
        return;
    // The holder may live on as m_currentDeviceHolder, so it is cut off from the list before it is
    // erased.
    m_holders[*index]->setDelegate({});
    m_holders.erase(m_holders.begin() + static_cast<std::ptrdiff_t>(*index));
    if (!isViewLoaded())
        return;
    if (!m_holders.empty()) {
        const IndexPath path { 0, static_cast<int>(*index) };
        tableView()->deleteRows({ path }, rowAnimationForIndexPath(path));
    } else {
        // With the last holder gone the whole section goes instead of a single row. It is the
        // first entry because supported printers are placed at the front.
        m_sections.erase(m_sections.begin());
        tableView()->deleteSections({ 0 }, isInBackgroundMode() ? TableViewRowAnimation::None : TableViewRowAnimation::Fade);
    }
}

void MPSetupDeviczAdadeersListTableViewController::refreshCellForHolder(MPDeviceHolder& holder)
{
    if (!isViewLoaded())
        return;
    // The holder is looked up by address; one that has already been removed from the list matches
    // nothing and the call has no effect.
    for (std::size_t i = 0; i < m_holders.size(); ++i) {
        if (m_holders[i].get() != &holder)
            continue;
        const IndexPath path { 0, static_cast<int>(i) };
        if (auto cell = tableView()->cellForRow(path))
            fillTableViewCell(*cell, path, true);
        tableView()->reloadRows({ path }, TableViewRowAnimation::None);
        return;
    }
}

void MPSetupDeviczAdadeersListTableViewController::fillTableViewCell(platform::TableViewCell& cell, const IndexPath& path, bool isSupported)
{
    std::shared_ptr<MPDevice> device;
    std::string statusImage;
    if (isSupported) {
        // The row must be within m_holders; there is no check here.
        const auto& holder = m_holders[path.row];
        device = holder->device();
        // The status information's light: 2 a warning, 4 fine, red otherwise.
        const int state = holder->deviceStatus() ? holder->deviceStatus()->generalState() : kMPDeviceGeneralStateUnavailable;
        statusImage = state == 2 ? "Status_Yellow" : state == 4 ? "Status_Green" : "Status_Red";
        // Compares pointers with the manager's current device. Both branches set the text colour,
        // so a reused cell does not keep the highlight of the row it showed before.
        const bool current = device && device == m_manager->currentDevice();
        cell.textLabel().setTextColor(current ? platform::Color(0.23, 0.67, 1.0, 1.0) : platform::Color::darkGray());
    } else {
        device = (*m_unsupportedDevices)[path.row];
        cell.textLabel().setTextColor(platform::Color::darkGray());
        cell.setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
        statusImage = "Status_Gray";
    }
    cell.textLabel().setHighlightedTextColor(platform::Color::whiteColor());
    cell.textLabel().setText(selection_screens::localized(device && device->name() ? *device->name() : std::string()));
    cell.imageView().setImage(platform::Image::named(statusImage));
    cell.textLabel().setFont(selection_screens::regularFont(selection_screens::isPadIdiom() ? 18.0 : 15.0));
    // Zero means no limit, so a long name wraps instead of being cut to one line.
    cell.textLabel().setNumberOfLines(0);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        cell.setSelectedBackgroundView(builder->selectedBackgroundView());
}

void MPSetupDeviczAdadeersListTableViewController::setCurrentDeviceHolder(const std::shared_ptr<MPSetupDeviceHolder>& holder)
{
    // Choosing the same printer again needs no redraw.
    if (holder == m_currentDeviceHolder)
        return;
    // The highlight belongs to two rows at once: the old one has to lose it and the new one to
    // gain it, so both are refreshed. The local copy keeps the old holder alive after the member
    // is replaced.
    auto old = m_currentDeviceHolder;
    m_currentDeviceHolder = holder;
    if (old)
        refreshCellForHolder(*old);
    if (holder)
        refreshCellForHolder(*holder);
}

void MPSetupDeviczAdadeersListTableViewController::notifyDidFinish()
{
    if (auto d = delegate())
        d->printersListTableViewControllerDidFinish(*this);
}

bool MPSetupDeviczAdadeersListTableViewController::isInBackgroundMode()
{
    // Only the background state counts; an app that is inactive but still on screen keeps its
    // animations.
    return platform::Application::sharedApplication()->applicationState() == platform::ApplicationState::Background;
}
