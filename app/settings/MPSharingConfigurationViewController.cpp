#include "app/settings/MPSharingConfigurationViewController.h"

#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationItem.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPSharingConfigurationViewController);

MPSharingConfigurationViewController::MPSharingConfigurationViewController(std::shared_ptr<MPLocalStorageSharingManager> manager)
    : TableViewController(platform::TableViewStyle::Grouped)
    , m_manager(std::move(manager))
{
    navigationItem().setTitle(platform::localized("cSharing"));
    platform::NotificationCenter::defaultCenter().addObserver(this, platform::kApplicationWillEnterForegroundNotification, nullptr,
        [this](const platform::Notification&) { applicationWillEnterForeground(); });
}

MPSharingConfigurationViewController::~MPSharingConfigurationViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    for (const auto& section : m_sections)
        section->setDelegate({});
}

std::shared_ptr<MPSharingConfigurationViewController> MPSharingConfigurationViewController::self()
{
    return std::static_pointer_cast<MPSharingConfigurationViewController>(selfRef());
}

const std::vector<std::shared_ptr<MPTableViewSection>>& MPSharingConfigurationViewController::sections()
{
    if (m_sections.empty()) {
        m_syncSection = MPSyncDocumentsTableViewSection::create();
        m_sharingSection = MPSharingTableViewSection::create(m_manager);
        m_sections = { m_syncSection, m_sharingSection };
        if (m_sharingSection->sharingState()) {
            m_securitySection = MPSecurityTableViewSection::create(m_manager);
            m_sections.push_back(m_securitySection);
        }
        auto host = self();
        for (const auto& section : m_sections)
            section->setDelegate(host);
        m_sharingSection->setSharingDisabled(MPSyncDocumentsTableViewSection::syncDocumentsState());
    }
    return m_sections;
}

void MPSharingConfigurationViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupTableView(*tableView());
    tableView()->setAllowsSelection(false);
}

void MPSharingConfigurationViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    // A copy: the sharing section's update may add or drop the security section.
    const auto shown = sections();
    for (const auto& section : shown)
        section->update();
}

void MPSharingConfigurationViewController::applicationWillEnterForeground()
{
    if (m_sharingSection)
        m_sharingSection->update();
    if (m_securitySection)
        m_securitySection->update();
}

int MPSharingConfigurationViewController::indexOfSection(const MPTableViewSection& section)
{
    const auto& all = sections();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == &section)
            return static_cast<int>(i);
    return -1;
}

std::vector<platform::IndexPath> MPSharingConfigurationViewController::paths(int section, const std::vector<std::size_t>& rows) const
{
    std::vector<platform::IndexPath> result;
    for (auto row : rows)
        result.push_back(platform::IndexPath::forRow(static_cast<int>(row), section));
    return result;
}

int MPSharingConfigurationViewController::numberOfSections(platform::TableView&)
{
    return static_cast<int>(sections().size());
}

int MPSharingConfigurationViewController::numberOfRows(platform::TableView&, int section)
{
    const auto& all = sections();
    return section >= 0 && static_cast<std::size_t>(section) < all.size() ? static_cast<int>(all[static_cast<std::size_t>(section)]->cells().size()) : 0;
}

platform::TableViewCellRef MPSharingConfigurationViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    const auto& all = sections();
    if (path.section < 0 || static_cast<std::size_t>(path.section) >= all.size())
        return std::make_shared<platform::TableViewCell>();
    const auto& cells = all[static_cast<std::size_t>(path.section)]->cells();
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= cells.size())
        return std::make_shared<platform::TableViewCell>();
    auto cell = cells[static_cast<std::size_t>(path.row)];
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupCell(*cell, table, path);
    return cell;
}

std::optional<std::string> MPSharingConfigurationViewController::titleForHeader(platform::TableView&, int section)
{
    const auto& all = sections();
    // The first section has no header.
    if (section <= 0 || static_cast<std::size_t>(section) >= all.size() || all[static_cast<std::size_t>(section)]->title().empty())
        return std::nullopt;
    return all[static_cast<std::size_t>(section)]->title();
}

std::optional<std::string> MPSharingConfigurationViewController::titleForFooter(platform::TableView&, int section)
{
    const auto& all = sections();
    if (section < 0 || static_cast<std::size_t>(section) >= all.size() || all[static_cast<std::size_t>(section)]->footerTitle().empty())
        return std::nullopt;
    return all[static_cast<std::size_t>(section)]->footerTitle();
}

void MPSharingConfigurationViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Choosing a row only puts the focus in its field.
    if (auto cell = cellForRow(table, path); cell && cell->canBecomeFirstResponder())
        (void)cell->becomeFirstResponder();
}

void MPSharingConfigurationViewController::tableViewSectionDidReloadRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows)
{
    const int index = indexOfSection(section);
    if (index < 0 || !isViewLoaded())
        return;
    tableView()->reloadRows(paths(index, rows), platform::TableViewRowAnimation::None);
    tableView()->reloadSections({ index }, platform::TableViewRowAnimation::None);
}

void MPSharingConfigurationViewController::tableViewSectionDidInsertRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows)
{
    const int index = indexOfSection(section);
    if (index >= 0 && isViewLoaded())
        tableView()->insertRows(paths(index, rows), platform::TableViewRowAnimation::Fade);
}

void MPSharingConfigurationViewController::tableViewSectionDidDeleteRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows)
{
    const int index = indexOfSection(section);
    if (index >= 0 && isViewLoaded())
        tableView()->deleteRows(paths(index, rows), platform::TableViewRowAnimation::Fade);
}

void MPSharingConfigurationViewController::tableViewSectionNeedsReload(MPTableViewSection& section)
{
    const int index = indexOfSection(section);
    if (index >= 0 && isViewLoaded())
        tableView()->reloadSections({ index }, platform::TableViewRowAnimation::Automatic);
}

void MPSharingConfigurationViewController::sharingSectionDidUpdate(MPSharingTableViewSection& section)
{
    if (m_sections.empty())
        return; // still being built: the list is made from the section's state
    if (section.sharingState() && !m_securitySection) {
        m_securitySection = MPSecurityTableViewSection::create(m_manager);
        m_securitySection->setDelegate(self());
        m_sections = { m_syncSection, m_sharingSection, m_securitySection };
        if (isViewLoaded())
            tableView()->insertSections({ 2 }, platform::TableViewRowAnimation::Fade);
        m_securitySection->update();
    } else if (!section.sharingState() && m_securitySection) {
        m_sections = { m_syncSection, m_sharingSection };
        m_securitySection->setDelegate({});
        m_securitySection.reset();
        if (isViewLoaded())
            tableView()->deleteSections({ 2 }, platform::TableViewRowAnimation::Fade);
    }
}

void MPSharingConfigurationViewController::syncDocumentSectionDidSwitchSync(MPSyncDocumentsTableViewSection&)
{
    if (m_sharingSection)
        m_sharingSection->setSharingDisabled(MPSyncDocumentsTableViewSection::syncDocumentsState());
}
