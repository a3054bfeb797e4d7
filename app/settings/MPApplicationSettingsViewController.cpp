/*
 * Builds a grouped table from section objects and turns row choices and URLs into pushed screens.
 * The section list is made on first use, and the table callbacks, the refresh on appearing and the
 * URL routing read it through the same accessor. A chosen row goes to its section, which supplies
 * a controller, and then to one presenting method that records the screen and pushes it. That
 * method also remembers the navigation controller, which lets the next appearance tell a return
 * from a new showing.
 */
#include "app/settings/MPApplicationSettingsViewController.h"

#include <algorithm>

#include "app/analytics/MPGANEnvironment.h"
#include "app/analytics/MPGANVocabulary.h"
#include "app/settings/MPSettingsSeams.h"
#include "app/settings/MPSettingsSharingSection.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPApplicationSettingsViewController);

namespace application_settings_detail {

constexpr double kSectionSpace = 30;
// Used where a header or footer should take next to no room; small, but kept above zero.
constexpr double kNoSpace = 0.1;

} // namespace application_settings_detail

MPApplicationSettingsViewController::MPApplicationSettingsViewController()
    : TableViewController(platform::TableViewStyle::Grouped)
{
    navigationItem().setTitle(platform::localized("cAppSettings"));
    // The manager is handed a plain pointer to this object, so the destructor has to take it out
    // again. The flag records that the registration took place; without a manager there is nothing
    // to undo.
    if (auto manager = MPModalActivityTaskManaging::defaultManager()) {
        manager->addModalActivityTask(this);
        m_registered = true;
    }
}

MPApplicationSettingsViewController::~MPApplicationSettingsViewController()
{
    if (m_registered)
        if (auto manager = MPModalActivityTaskManaging::defaultManager())
            manager->removeModalActivityTask(this);
}

const std::vector<std::shared_ptr<MPTableViewSection>>& MPApplicationSettingsViewController::sections()
{
    // An empty list means "not built yet". The sharing section is added unconditionally, so the
    // list is built once, and a maker installed later has no effect on this controller. A missing
    // maker, or one that returns null, moves the later sections up: without accounts, e-mail
    // printing becomes section 0.
    if (m_sections.empty()) {
        if (const auto& maker = MPSettingsSeams::accountSectionMaker())
            if (auto section = maker())
                m_sections.push_back(section);
        if (const auto& maker = MPSettingsSeams::emailPrintingSectionMaker())
            if (auto section = maker())
                m_sections.push_back(section);
        m_sections.push_back(MPSettingsSharingSection::create());
        // The sections get a shared pointer to this controller as their delegate, so the list is
        // built on demand and not in the constructor, where no shared pointer owns the object yet.
        auto self = std::static_pointer_cast<MPApplicationSettingsViewController>(selfRef());
        for (const auto& section : m_sections)
            section->setDelegate(self);
    }
    return m_sections;
}

// Gives null for an index outside the list, which the callers treat as a section with no rows and
// no screens. With three sections, 2 is the last valid index; -1 and 3 give null.
MPTableViewSection* MPApplicationSettingsViewController::sectionAt(int index)
{
    const auto& all = sections();
    return index >= 0 && static_cast<std::size_t>(index) < all.size() ? all[static_cast<std::size_t>(index)].get() : nullptr;
}

// Matches on the class name as text, so renaming one of these classes without changing its string
// here ends its tracking with no build error. With nullopt the screen is still pushed, but no view
// is recorded for it.
std::optional<std::string> MPApplicationSettingsViewController::GANScreenNameForApplicationSettingName(const std::string& className)
{
    if (className == "MPSettingsAccountProviderPickerViewController")
        return std::string(MPGANVocabularyText(MPGANText::ScreenAppSettingsAccounts));
    if (className == "MPPrintJobHistoryViewController")
        return std::string(MPGANVocabularyText(MPGANText::ScreenAppSettingsVqWendraJobs));
    if (className == "MPSharingConfigurationViewController")
        return std::string(MPGANVocabularyText(MPGANText::ScreenAppSettingsSharing));
    return std::nullopt;
}

void MPApplicationSettingsViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    UIViewController_UIAdditions::setupCloseButtonItem(*this);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this)) {
        if (auto* navigation = navigationController())
            builder->setupNavigationBar(navigation->navigationBar());
        builder->setupTableView(*tableView());
    }
    // Only didSelectRow sets this path, so it is empty on a first load. Should the view be loaded
    // again after a choice, the chosen row's screen is opened again.
    if (m_currentItemPath)
        handleSettingItemAtIndexPath(*m_currentItemPath);
}

void MPApplicationSettingsViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    // Newly shown, not back from a screen it pushed: the sections catch up.
    auto pushedFrom = m_pushedFrom.lock();
    // The settings list wraps this screen in a new navigation controller at each presentation. A
    // push made in an earlier presentation therefore names a different controller, or one already
    // gone, and the sections are updated.
    bool returning = pushedFrom && pushedFrom.get() == navigationController();
    // One push accounts for one return. Left in place, the mark would make a later showing in the
    // same navigation controller look like a return and skip the update.
    m_pushedFrom.reset();
    if (!returning)
        for (const auto& section : sections())
            section->update();
    MPGANEnvironment::environment().trackScreenView(std::string(MPGANVocabularyText(MPGANText::ScreenAppSettings)));
}

int MPApplicationSettingsViewController::numberOfSections(platform::TableView&)
{
    return static_cast<int>(sections().size());
}

int MPApplicationSettingsViewController::numberOfRows(platform::TableView&, int section)
{
    auto* s = sectionAt(section);
    return s ? static_cast<int>(s->cells().size()) : 0;
}

platform::TableViewCellRef MPApplicationSettingsViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto* s = sectionAt(path.section);
    // A blank cell stands in for a path outside the sections, because heightForRow dereferences
    // the result without a check.
    if (!s || path.row < 0 || static_cast<std::size_t>(path.row) >= s->cells().size())
        return std::make_shared<platform::TableViewCell>();
    // The section keeps one cell object per row, so nothing is dequeued and a cell's switch or
    // text survives a reload. The builder's setup runs on that same object every time the row is
    // asked for.
    auto cell = s->cells()[static_cast<std::size_t>(path.row)];
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupCell(*cell, table, path);
    return cell;
}

std::shared_ptr<platform::View> MPApplicationSettingsViewController::viewForHeader(platform::TableView& table, int section)
{
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    return builder ? builder->headerForSection(section, table) : nullptr;
}

std::shared_ptr<platform::View> MPApplicationSettingsViewController::viewForFooter(platform::TableView& table, int section)
{
    auto builder = UIViewController_UIAdditions::UIBuilder(*this);
    return builder ? builder->footerForSection(section, table) : nullptr;
}

double MPApplicationSettingsViewController::heightForHeader(platform::TableView&, int section)
{
    auto* s = sectionAt(section);
    // A section without cells gets almost no header, so it leaves no gap in the table.
    return s && !s->cells().empty() ? application_settings_detail::kSectionSpace : application_settings_detail::kNoSpace;
}

double MPApplicationSettingsViewController::heightForFooter(platform::TableView&, int section)
{
    // Only the last section has a real footer; between sections the gap comes from the next
    // header. With three sections, index 2 gets 30 and the others 0.1.
    return section + 1 == static_cast<int>(sections().size()) ? application_settings_detail::kSectionSpace
                                                              : application_settings_detail::kNoSpace;
}

// The label is measured at the width left beside the accessory view and three indentations: a
// 320-point table, a 50-point accessory and an indentation of 10 leave 240. The height limit of
// 1e9 lets the text wrap freely. A text height of 40 gives 52, while 20 gives 32 and is raised to
// 48, as is an empty label.
double MPApplicationSettingsViewController::calculateHeigthForCell(platform::TableViewCell& cell)
{
    auto table = tableView();
    double accessory = cell.accessoryView() ? cell.accessoryView()->frame().size.width : 0;
    double width = table->bounds().size.width - (accessory + 3 * cell.indentationWidth());
    const auto& text = cell.textLabel().text();
    double height = text.empty() ? 12 : cell.textLabel().sizeThatFits({ width, 1e9 }).height + 12;
    return std::max(height, 48.0);
}

double MPApplicationSettingsViewController::heightForRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Measures the row's own cell after the builder has set it up, so the styling applied there
    // counts towards the height.
    return calculateHeigthForCell(*cellForRow(table, path));
}

bool MPApplicationSettingsViewController::shouldHighlightRow(platform::TableView&, const platform::IndexPath& path)
{
    auto* s = sectionAt(path.section);
    return s && s->isSelectionAllowedForRowAtIndex(static_cast<std::size_t>(path.row));
}

void MPApplicationSettingsViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    // Kept before the screen is opened, and kept even when the section has no screen for the row.
    m_currentItemPath = path;
    handleSettingItemAtIndexPath(path);
}

void MPApplicationSettingsViewController::handleSettingItemAtIndexPath(const platform::IndexPath& path)
{
    auto* s = sectionAt(path.section);
    if (!s)
        return;
    presentContentController(s->contentViewControllerForRowAtIndex(static_cast<std::size_t>(path.row)));
}

void MPApplicationSettingsViewController::presentContentController(const platform::ViewControllerRef& controller)
{
    // Null is an ordinary answer here: a section returns it for a row that opens nothing, such as
    // the feedback switch.
    if (!controller)
        return;
    if (auto screen = GANScreenNameForApplicationSettingName(controller->objectClass().name()))
        MPGANEnvironment::environment().trackScreenView(*screen);
    if (auto* navigation = navigationController()) {
        // Set before the push, so the mark is already in place whenever this screen next appears.
        // It is held weakly and does not prolong the navigation controller's life.
        m_pushedFrom = navigation->selfRef();
        navigation->pushViewController(controller, true);
    }
}

void MPApplicationSettingsViewController::tableViewSectionNeedsReload(MPTableViewSection&)
{
    tableView()->reloadData();
}

bool MPApplicationSettingsViewController::canHandleURL(const platform::URL& url)
{
    for (const auto& section : sections())
        if (auto* handler = dynamic_cast<MPURLHandler*>(section.get()))
            return handler->canHandleURL(url);
    return false;
}

bool MPApplicationSettingsViewController::handleURL(const platform::URL& url)
{
    for (const auto& section : sections()) {
        // Taking URLs is optional for a section, so the interface is looked up at run time and a
        // section without it is passed over.
        auto* handler = dynamic_cast<MPURLHandler*>(section.get());
        if (!handler)
            continue;
        if (auto* provider = dynamic_cast<MPSettingsURLContentProvider*>(section.get()))
            presentContentController(provider->contentViewControllerForURL(url));
        if (handler->canHandleURL(url))
            return handler->handleURL(url);
    }
    return false;
}
