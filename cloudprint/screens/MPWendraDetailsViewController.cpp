/*
 * Shows the printer's e-mail address and its registration switch as sections of a grouped table,
 * and turns section events into table updates. sections() caches the list of sections that have
 * rows, and the table callbacks and index lookups read that list; clearing m_sectionsBuilt makes
 * the next read rebuild it. The sections and the contact screen are made on first use, and device
 * subscriptions begin in viewDidLoad(). Tapping the address row opens a contact screen, in a modal
 * sheet on the iPad and pushed onto the navigation stack otherwise.
 */
#include "cloudprint/screens/MPWendraDetailsViewController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "cloudprint/screens/MPCloudPrintScreenSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Color.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "ui/MPBarItemButton.h"
#include "ui/MPNavigationController.h"
#include "ui/MPSelfAligningTableViewCell.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPWendraDetailsViewController);

MPWendraDetailsViewController::MPWendraDetailsViewController()
    : TableViewController(platform::TableViewStyle::Grouped)
{
    // The subscriptions need the shared object: they start when the view
    // loads, before anything is shown.
    m_device = MPDevicesManager::defaultManager()->currentDevice();
    setTitle(platform::localized("cVQWendra"));
}

MPWendraDetailsViewController::~MPWendraDetailsViewController()
{
    // Delegates are removed by plain pointer, since no shared pointer to this object can be made
    // any more. The members below are tested directly because their getters would create the
    // missing objects.
    MPDevicesManager::defaultManager()->removeDelegate(this);
    if (m_device)
        m_device->removeDelegate(this);
    if (m_unknownPersonViewController)
        m_unknownPersonViewController->setUnknownPersonViewDelegate({});
    if (m_mailSection)
        m_mailSection->setDelegate({});
    if (m_infoSection) {
        m_infoSection->setDelegate({});
        m_infoSection->setWendraStatusListener({});
    }
}

// Gives the shared pointer that delegate registration takes. It needs an object already owned by a
// shared pointer, so it cannot be used in the constructor or the destructor.
std::shared_ptr<MPWendraDetailsViewController> MPWendraDetailsViewController::self()
{
    return std::static_pointer_cast<MPWendraDetailsViewController>(selfRef());
}

void MPWendraDetailsViewController::subscribe()
{
    // The flag keeps the delegates from being added twice, and it also tells setDevice() whether a
    // new device is to be subscribed to.
    if (m_subscribed)
        return;
    m_subscribed = true;
    MPDevicesManager::defaultManager()->addDelegate(self());
    if (m_device)
        m_device->addDelegate(self());
}

void MPWendraDetailsViewController::setDevice(std::shared_ptr<MPDevice> device)
{
    // The same device again changes nothing, which saves removing and adding the delegate.
    if (device == m_device)
        return;
    if (m_device)
        m_device->removeDelegate(this);
    m_device = std::move(device);
    // Before the view has loaded the device is only stored; subscribe() adds the delegate to it
    // later.
    if (m_device && m_subscribed)
        m_device->addDelegate(self());
}

const std::shared_ptr<MPWendraMailTableViewSection>& MPWendraDetailsViewController::WendraMailSection()
{
    if (!m_mailSection) {
        m_mailSection = MPWendraMailTableViewSection::create(MPDevicesManager::defaultManager()->currentDevice());
        m_mailSection->setDelegate(self());
    }
    return m_mailSection;
}

const std::shared_ptr<MPWendraInfoTableViewSection>& MPWendraDetailsViewController::WendraInfoSection()
{
    // create() may give null, so the pointer alone cannot show whether it was tried. The flag
    // makes that a lasting answer instead of a new attempt on every call.
    if (!m_infoSectionMade) {
        m_infoSectionMade = true;
        m_infoSection = MPWendraInfoTableViewSection::create();
        if (m_infoSection) {
            m_infoSection->setDelegate(self());
            m_infoSection->setWendraStatusListener(self());
        }
    }
    return m_infoSection;
}

const std::vector<std::shared_ptr<MPTableViewSection>>& MPWendraDetailsViewController::sections()
{
    // A flag is used because an empty list is a valid result. It is set before the sections are
    // made, so a nested call during the building returns the list as it stands instead of starting
    // over.
    if (!m_sectionsBuilt) {
        m_sectionsBuilt = true;
        m_sections.clear();
        // The address comes first: with both sections filled it is index 0 and the registration is
        // 1. If the address has no row, the registration moves up to 0.
        if (WendraMailSection()->numberOfRows() > 0)
            m_sections.push_back(WendraMailSection());
        if (WendraInfoSection() && WendraInfoSection()->numberOfRows() > 0)
            m_sections.push_back(WendraInfoSection());
    }
    return m_sections;
}

void MPWendraDetailsViewController::reloadData()
{
    // Only the cached list is dropped, not the sections themselves; the next call of sections()
    // picks again those that have rows.
    m_sectionsBuilt = false;
    if (isViewLoaded())
        tableView()->reloadData();
}

void MPWendraDetailsViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    subscribe();
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    if (builder && navigationController())
        builder->setupNavigationBar(navigationController()->navigationBar());
    UIViewController_UIAdditions::setupBackButtonItemWithUIBuilder(*this, builder);
    tableView()->setScrollEnabled(false);
    // The list may have been built before the view loaded, so it is dropped and read afresh.
    reloadData();
    tableView()->setSeparatorStyle(cloudprint_screens::isPad() ? platform::TableViewCellSeparatorStyle::None
                                                               : platform::TableViewCellSeparatorStyle::SingleLine);
    tableView()->setBackgroundColor(platform::Color::fromRGB255(245, 245, 245));
}

void MPWendraDetailsViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    // A copy: an update may take a section out of the list.
    const auto shown = sections();
    for (const auto& section : shown)
        section->update();
    MPGANEnvironment::environment().trackScreenView(std::string("/printer-settings/vq-wendra"));
}

// Compares by identity and gives -1 for a section that was left out for having no rows. It reads
// sections(), so after m_sectionsBuilt is cleared this call is what rebuilds the list; the insert
// event below relies on that.
int MPWendraDetailsViewController::indexOfSection(const MPTableViewSection& section)
{
    const auto& all = sections();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == &section)
            return static_cast<int>(i);
    return -1;
}

std::vector<platform::IndexPath> MPWendraDetailsViewController::paths(int section, const std::vector<std::size_t>& rows)
{
    return platform::IndexPath::forRows(rows, section);
}

int MPWendraDetailsViewController::numberOfSections(platform::TableView&)
{
    return static_cast<int>(sections().size());
}

int MPWendraDetailsViewController::numberOfRows(platform::TableView&, int section)
{
    const auto& all = sections();
    return section >= 0 && static_cast<std::size_t>(section) < all.size()
        ? static_cast<int>(all[static_cast<std::size_t>(section)]->numberOfRows())
        : 0;
}

platform::TableViewCellRef MPWendraDetailsViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    const auto& all = sections();
    // A path outside the list gets an empty cell, so the table receives a valid cell in every
    // case.
    if (path.section < 0 || static_cast<std::size_t>(path.section) >= all.size())
        return std::make_shared<platform::TableViewCell>();
    const auto& cells = all[static_cast<std::size_t>(path.section)]->cells();
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= cells.size())
        return std::make_shared<platform::TableViewCell>();
    // The cell belongs to the section and is not taken from a reuse queue. The iPad margins and
    // background are therefore applied to that same object each time the table asks for it.
    auto cell = cells[static_cast<std::size_t>(path.row)];
    if (cloudprint_screens::isPad()) {
        if (auto* aligning = dynamic_cast<MPSelfAligningTableViewCell*>(cell.get()))
            aligning->setHasMargins(true);
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
            builder->setupRoundedBackgroundForCell(*cell, table, path);
    }
    return cell;
}

double MPWendraDetailsViewController::heightForRow(platform::TableView& table, const platform::IndexPath& path)
{
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        return builder->heightForRowAtIndexPath(path, table);
    return platform::kTableViewUseDefault;
}

double MPWendraDetailsViewController::heightForHeader(platform::TableView&, int)
{
    return cloudprint_screens::isPad() ? 44 : 0;
}

void MPWendraDetailsViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    const auto& all = sections();
    // Only the section matters, not the row. A tap in the registration section is just deselected.
    if (path.section >= 0 && static_cast<std::size_t>(path.section) < all.size()
        && all[static_cast<std::size_t>(path.section)] == m_mailSection)
        addToAddressBookEmail(m_mailSection->email());
}

// ---- Section events

void MPWendraDetailsViewController::tableViewSectionNeedsReload(MPTableViewSection& section)
{
    const int index = indexOfSection(section);
    // A section that is not in the list has no place in the table, and without a loaded view there
    // is no table to update.
    if (index >= 0 && isViewLoaded())
        tableView()->reloadSections({ index }, platform::TableViewRowAnimation::None);
}

void MPWendraDetailsViewController::tableViewSectionDidReloadRowsAtIndexes(MPTableViewSection& section,
    const std::vector<std::size_t>& rows)
{
    const int index = indexOfSection(section);
    if (index >= 0 && isViewLoaded())
        tableView()->reloadRows(paths(index, rows), platform::TableViewRowAnimation::None);
}

void MPWendraDetailsViewController::tableViewSectionDidInsertRowsAtIndexes(MPTableViewSection& section,
    const std::vector<std::size_t>& rows)
{
    // An index found here means the table already has the section, so only the rows are added.
    const int index = indexOfSection(section);
    if (index >= 0) {
        if (isViewLoaded())
            tableView()->insertRows(paths(index, rows), platform::TableViewRowAnimation::Fade);
        return;
    }
    // It had no rows and was left out: it comes back as a whole section.
    m_sectionsBuilt = false;
    // The rebuilt list gives the section's new place. For example, with only the registration
    // shown at 0, an address that arrives goes in front: the list becomes address, registration,
    // and the table inserts section 0.
    const int added = indexOfSection(section);
    if (added >= 0 && isViewLoaded())
        tableView()->insertSections({ added }, platform::TableViewRowAnimation::Fade);
}

void MPWendraDetailsViewController::tableViewSectionDidDeleteRowsAtIndexes(MPTableViewSection& section,
    const std::vector<std::size_t>& rows)
{
    // The index is taken before the list is rebuilt, because the table needs the position the
    // section had until now.
    const int index = indexOfSection(section);
    if (index < 0)
        return;
    // The section has already removed its rows when it reports this, so the count is what is left.
    // If some remain, the section stays and only rows are deleted.
    if (section.numberOfRows() > 0) {
        if (isViewLoaded())
            tableView()->deleteRows(paths(index, rows), platform::TableViewRowAnimation::Fade);
        return;
    }
    // The list is rebuilt before the table is told, because the table asks for the number of
    // sections during the deletion and must find it one lower.
    m_sectionsBuilt = false;
    (void)sections();
    if (isViewLoaded())
        tableView()->deleteSections({ index }, platform::TableViewRowAnimation::Fade);
}

void MPWendraDetailsViewController::tableViewSectionNeedsRevealRowAtIndex(MPTableViewSection& section, long row)
{
    const int index = indexOfSection(section);
    // The limits come from the table and not from the section, which may already count rows the
    // table has not taken in. A row the table does not have is ignored.
    if (index < 0 || !isViewLoaded() || index >= tableView()->numberOfSections() || row < 0
        || row >= tableView()->numberOfRowsInSection(index))
        return;
    tableView()->scrollToRow(platform::IndexPath::forRow(static_cast<int>(row), index), platform::TableViewScrollPosition::Bottom, true);
}

void MPWendraDetailsViewController::WendraActivationStatusDidChange()
{
    WendraMailSection()->update();
}

// ---- Devices

void MPWendraDetailsViewController::devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager)
{
    // The subscription moves to the new printer first; then the list is rebuilt, since the
    // sections with rows may differ.
    setDevice(manager.currentDevice());
    reloadData();
}

// ---- Address book

std::optional<platform::Person> MPWendraDetailsViewController::newAddressBookRecordForDevice(const MPDevice* device,
    const std::optional<std::string>& email)
{
    // A contact needs both a name and an address. A printer named "Hall" gives a contact "Hall"
    // with the one address under the label "other"; a null device, or a missing or empty name or
    // address, gives nothing.
    if (!device || !device->name() || device->name()->empty() || !email || email->empty())
        return std::nullopt;
    return platform::Person { *device->name(), { { platform::kPersonOtherLabel, *email } } };
}

const std::shared_ptr<platform::UnknownPersonViewController>& MPWendraDetailsViewController::unknownPersonViewController()
{
    // One contact screen is made and reused, so the person it shows has to be set before each
    // opening.
    if (!m_unknownPersonViewController) {
        m_unknownPersonViewController = std::make_shared<platform::UnknownPersonViewController>();
        m_unknownPersonViewController->setAllowsAddingToAddressBook(true);
        m_unknownPersonViewController->setUnknownPersonViewDelegate(self());
        m_unknownPersonViewController->setTitle(platform::localized("cPrinter"));
        if (cloudprint_screens::isPad()) {
            // This screen owns the contact screen, which holds the button and its action. A strong
            // pointer in the action would close that circle and neither screen would ever be
            // freed.
            std::weak_ptr<MPWendraDetailsViewController> weak = self();
            auto close = MPBarItemButton::create(1, platform::localized("cClose"), [weak] {
                if (auto screen = weak.lock())
                    screen->dismissAddressBookController();
            });
            close->setExclusiveTouch(true);
            m_unknownPersonViewController->navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(close));
        }
    }
    return m_unknownPersonViewController;
}

void MPWendraDetailsViewController::addToAddressBookEmail(const std::optional<std::string>& email)
{
    // The plain pointer is good for this call, because the temporary shared pointer lives until
    // the end of the statement. The record holds what is needed afterwards.
    auto record = newAddressBookRecordForDevice(MPDevicesManager::defaultManager()->currentDevice().get(), email);
    if (!record)
        return;
    const auto& contact = unknownPersonViewController();
    contact->setDisplayedPerson(std::move(record));
    if (cloudprint_screens::isPad()) {
        // The contact screen gets a navigation controller of its own, which supplies the bar for
        // its title and Close button.
        auto navigation = std::make_shared<MPNavigationController>(contact);
        navigation->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
            builder->setupModalNavigationBar(navigation->navigationBar());
        // The sheet is shown by the main toolbar controller; if there is none, nothing opens.
        if (auto main = UIViewController_UIAdditions::mainToolbarController())
            main->showModalController(navigation, true, {});
    } else if (auto* navigation = navigationController()) {
        navigation->pushViewController(contact, true);
        UIViewController_UIAdditions::setupBackButtonItemWithUIBuilder(*contact, UIViewController_UIAdditions::UIBuilder(*this));
    }
}

void MPWendraDetailsViewController::dismissAddressBookController()
{
    // Closes the sheet through the same controller that showed it in addToAddressBookEmail(). The
    // Close button on the iPad calls this.
    if (auto main = UIViewController_UIAdditions::mainToolbarController())
        main->hideModalViewControllerAnimated(true, {});
}
