/*
 * Runs the scan settings table: it maps table sections to section objects, opens a value list when
 * a list row is tapped, and stores each change. Sections are built when first asked for and thrown
 * away when new scan info arrives. Switch cells and the opened value list both report to this
 * table, which writes the new value into the scan info and then tells its own delegate.
 */
#include "scanning/settings/MPScannerConfigurationTableViewController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "printui/settings/GBSettingValues.h"
#include "scanning/MPScanInfo.h"
#include "scanning/settings/MPScanSettingsConfigurationSection.h"

PLATFORM_DEFINE_CLASS(MPScannerConfigurationTableViewController);

namespace scanner_configuration_table_detail {

constexpr double kRowHeight = 44;

} // namespace scanner_configuration_table_detail

MPScannerConfigurationTableViewController::MPScannerConfigurationTableViewController(std::shared_ptr<MPScanInfo> scanInfo,
    std::int32_t options)
    : MPChangeableSettingsTableViewController(platform::TableViewStyle::Grouped)
    , m_scanInfo(std::move(scanInfo))
    , m_configOptions(options)
{
    setTitle(platform::localized("cScanSettings"));
}

MPScannerConfigurationTableViewController::~MPScannerConfigurationTableViewController()
{
    // The navigation stack may hold the value list a little longer than this table lives, so the
    // link back is cut here.
    if (m_settingsViewController)
        m_settingsViewController->setDelegate({});
}

void MPScannerConfigurationTableViewController::updateWithScanInfo(std::shared_ptr<MPScanInfo> scanInfo)
{
    m_scanInfo = std::move(scanInfo);
    // The old sections and their cells are tied to the former scan info. Clearing them makes
    // configSections build new ones, so this must come after m_scanInfo is set and before the
    // reload asks for rows.
    m_configSections.clear();
    tableView()->reloadData();
}

const std::vector<std::shared_ptr<MPScannerConfigurationSection>>& MPScannerConfigurationTableViewController::configSections()
{
    // Empty can only mean "not built yet", since a build adds two sections, even if one of them
    // has no rows.
    if (m_configSections.empty()) {
        auto table = tableView();
        // Needs a shared_ptr that already owns this object, so configSections must not be called
        // from the constructor. The sections keep the pointer weakly, so there is no ownership
        // cycle.
        auto self = std::dynamic_pointer_cast<MPSettingsChangeNotifierDelegate>(shared_from_this());
        // The order here is the order on screen: section 0 holds the list rows, section 1 the
        // background noise switch.
        m_configSections.push_back(
            MPScanSettingsConfigurationSection::sectionWithScanInfo<MPScanSettingsConfigurationSectionGeneric>(m_scanInfo, table, self));
        m_configSections.push_back(
            MPScanSettingsConfigurationSection::sectionWithScanInfo<MPScanSettingsConfigurationSectionRemoveNoise>(m_scanInfo, table, self));
    }
    return m_configSections;
}

std::shared_ptr<MPScannerConfigurationSection> MPScannerConfigurationTableViewController::sectionAt(int section)
{
    const auto& sections = configSections();
    if (section < 0 || static_cast<std::size_t>(section) >= sections.size())
        return nullptr;
    return sections[static_cast<std::size_t>(section)];
}

void MPScannerConfigurationTableViewController::setSettingsViewController(std::shared_ptr<MPChangeableSettingsTableViewController> controller)
{
    // The former list is detached before it is replaced, so that a list still held elsewhere can
    // no longer report changes to this table. A null controller just clears the current one.
    if (m_settingsViewController)
        m_settingsViewController->setDelegate({});
    m_settingsViewController = std::move(controller);
    if (m_settingsViewController)
        m_settingsViewController->setDelegate(std::dynamic_pointer_cast<MPSettingsChangeNotifierDelegate>(shared_from_this()));
}

// Gives the analytics path of a setting's value list. Settings without a list of their own, such
// as backgroundNoiseRemoval, have no path.
std::optional<std::string> MPScannerConfigurationTableViewController::screenViewForSettingName(const std::string& name)
{
    if (name == "contentType")
        return "/scan/settings/type";
    if (name == "inputSourceType")
        return "/scan/settings/source";
    if (name == "quality")
        return "/scan/settings/quality";
    if (name == "colorSpace")
        return "/scan/settings/color";
    return std::nullopt;
}

// Life cycle

void MPScannerConfigurationTableViewController::viewDidLoad()
{
    MPChangeableSettingsTableViewController::viewDidLoad();
    auto table = tableView();
    table->setScrollEnabled(true);
    table->setRowHeight(scanner_configuration_table_detail::kRowHeight);
    if (isTablet())
        interfaceBuilder()->setupBackgroundForPopoverTableView(*table);
}

void MPScannerConfigurationTableViewController::viewWillAppear(bool animated)
{
    MPChangeableSettingsTableViewController::viewWillAppear(animated);
    // Coming back from a value list also passes through here, and the reload makes the row show
    // the value just chosen.
    tableView()->reloadData();
    MPGANEnvironment::environment().trackScreenView(std::string("/scan/settings"));
}

// Data source and delegate

int MPScannerConfigurationTableViewController::numberOfSections(platform::TableView&)
{
    return static_cast<int>(configSections().size());
}

int MPScannerConfigurationTableViewController::numberOfRows(platform::TableView&, int section)
{
    auto found = sectionAt(section);
    // A section out of range has no rows, rather than being an error.
    return found ? found->numberOfRows() : 0;
}

platform::TableViewCellRef MPScannerConfigurationTableViewController::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    auto found = sectionAt(path.section);
    auto cell = found ? found->cellForRowAtIndex(path.row) : nullptr;
    // The table view is always handed a cell, so a path that matches no row gets a blank one
    // instead of null.
    return cell ? cell : std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "");
}

std::optional<std::string> MPScannerConfigurationTableViewController::titleForFooter(platform::TableView&, int section)
{
    auto found = sectionAt(section);
    return found ? found->titleForFooter() : std::nullopt;
}

std::shared_ptr<platform::View> MPScannerConfigurationTableViewController::viewForFooter(platform::TableView& tableView, int section)
{
    return interfaceBuilder()->footerForSection(section, tableView);
}

void MPScannerConfigurationTableViewController::willDisplayCell(platform::TableView& tableView, platform::TableViewCell& cell,
    const platform::IndexPath& path)
{
    interfaceBuilder()->setupCell(cell, tableView, path);
}

void MPScannerConfigurationTableViewController::didSelectRow(platform::TableView& tableView, const platform::IndexPath& path)
{
    // Done before anything else, so a row that opens nothing does not stay highlighted either.
    tableView.deselectRow(path, false);
    auto found = sectionAt(path.section);
    if (!found)
        return;
    // Called even when the row opens nothing: a tap on a switch row passes null, which lets go of
    // the list opened before.
    setSettingsViewController(found->configurationControllerForRowAtIndex(path.row));
    if (!m_settingsViewController)
        return;
    // Without a navigation controller nothing is pushed, though the list stays in
    // m_settingsViewController.
    if (auto* navigation = navigationController())
        navigation->pushViewController(m_settingsViewController, true);
    // Reached only when a list was made, so a tap on a switch row tracks no screen. For
    // "colorSpace" the path is "/scan/settings/color".
    if (auto name = found->configurationControllerScanSettingNameForRowAtIndex(path.row))
        MPGANEnvironment::environment().trackScreenView(screenViewForSettingName(*name));
}

void MPScannerConfigurationTableViewController::settingsChangeNotifierDidChangeSetting(MPSettingsChangeNotifier&,
    const std::string& settingName, const platform::Value& from, const platform::Value& to)
{
    // The value is stored before anyone is told, because the delegate may read the scan info at
    // once, as the tablet popover's owner is prompted to do.
    if (m_scanInfo)
        GBSettingValues::setValueForKeyAndValidate(*m_scanInfo, to, settingName);
    // Passes on the reported old and new values as they came, for example "Color" and "Gray" for
    // "colorSpace", even when there is no scan info to write to.
    notifyDelegateDidChangeSetting(settingName, from, to);
}
