/*
 * Lists the available paper sizes, ticks the one the print info holds and stores the user's pick.
 * The tick and the scroll position both come from indexOfCurrentOption(), which looks up the print
 * info's paper in the list given at construction. A tap stores the option, has the print info
 * validate itself, notifies the delegate and then moves the tick on the loaded cells. Once on
 * screen, the list gives its preferred size to the navigation stack that holds it.
 */
#include "printui/settings/GBPapersTableViewController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "printui/settings/GBSettingTableViewController.h"

PLATFORM_DEFINE_CLASS(GBPapersTableViewController);

GBPapersTableViewController::GBPapersTableViewController(const std::shared_ptr<GBPrintInfo>& printInfo, platform::TableViewStyle style,
    GBConfigurationOptions configurationOptions, GBPrintInfo::PaperOptions paperOptions)
    : MPChangeableSettingsTableViewController(style)
    , m_printInfo(printInfo)
    , m_configurationOptions(configurationOptions)
    , m_availablePaperOptions(std::move(paperOptions))
{
    setTitle(platform::localized("cPaperSize"));
}

std::optional<std::size_t> GBPapersTableViewController::indexOfCurrentOption() const
{
    auto info = printInfo();
    auto current = info ? info->paperOption() : nullptr;
    if (!current)
        return std::nullopt;
    // Papers are matched by value, since the print info may hold a different object for the same
    // paper. Null entries are skipped and the first match wins.
    for (std::size_t i = 0; i < m_availablePaperOptions.size(); ++i)
        if (m_availablePaperOptions[i] && m_availablePaperOptions[i]->isEqualToObject(*current))
            return i;
    return std::nullopt;
}

platform::Size GBPapersTableViewController::preferredPopoverContentSize()
{
    auto table = tableView();
    auto* navigation = navigationController();
    double barHeight = navigation ? navigation->navigationBar().frame().size.height : 0;
    platform::Size own { table->contentSize().width, table->contentSize().height + barHeight };
    // The root check also prevents endless recursion: as the root, this screen would ask itself
    // for its size.
    if (!isNavigationRoot() && navigation) {
        auto* root = dynamic_cast<MPChangeableSettingsTableViewController*>(navigation->viewControllers().front().get());
        platform::Size rootSize = root ? root->preferredPopoverContentSize() : navigation->viewControllers().front()->preferredContentSize();
        // A pushed list is at least as high as the root screen, so the popover doesn't shrink on
        // the way in. With a list of 220 plus a bar of 44, own height is 264; a root of 400 wins
        // and its whole size is returned, width included.
        if (rootSize.height > own.height)
            return rootSize;
    }
    return own;
}

void GBPapersTableViewController::viewDidLoad()
{
    MPChangeableSettingsTableViewController::viewDidLoad();
    auto table = tableView();
    interfaceBuilder()->setupTableView(*table);
    interfaceBuilder()->setupBackgroundForPopoverTableView(*table);
    table->setBounces(false);
}

void GBPapersTableViewController::viewWillAppear(bool animated)
{
    MPChangeableSettingsTableViewController::viewWillAppear(animated);
    auto index = indexOfCurrentOption();
    auto table = tableView();
    // Scrolling needs a row that exists, so an index the table doesn't have, or no current paper,
    // ends here.
    if (!index || static_cast<int>(*index) >= table->numberOfRowsInSection(0))
        return;
    table->scrollToRow({ 0, static_cast<int>(*index) }, platform::TableViewScrollPosition::Middle, false);
    MPGANEnvironment::environment().trackScreenView(std::string("/print-preview/print-settings/paper-size"));
}

void GBPapersTableViewController::viewDidAppear(bool animated)
{
    MPChangeableSettingsTableViewController::viewDidAppear(animated);
    // The stack may adjust the size it is given; the tablet settings stack fixes the width and
    // caps the height.
    if (auto* navigation = navigationController())
        navigation->setPreferredContentSize(preferredPopoverContentSize());
}

int GBPapersTableViewController::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(m_availablePaperOptions.size());
}

platform::TableViewCellRef GBPapersTableViewController::cellForRow(platform::TableView& tableView, const platform::IndexPath& path)
{
    auto cell = tableView.dequeueReusableCell(kGBConfigurationCellID);
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, kGBConfigurationCellID);
    const bool inList = path.row >= 0 && static_cast<std::size_t>(path.row) < m_availablePaperOptions.size();
    // The conditional yields a temporary shared_ptr, and binding it to a const reference keeps it
    // alive until the method ends. A row outside the list gives null and so an empty title.
    const auto& option = inList ? m_availablePaperOptions[static_cast<std::size_t>(path.row)] : nullptr;
    cell->textLabel().setText(option ? option->humanReadableName() : std::string());
    // Cells are reused. An accessory view left over from earlier use would hide the checkmark, so
    // it is cleared, and the type is set for both cases below.
    cell->setAccessoryView(nullptr);
    auto index = indexOfCurrentOption();
    cell->setAccessoryType(index && static_cast<int>(*index) == path.row ? platform::TableViewCellAccessoryType::Checkmark
                                                                          : platform::TableViewCellAccessoryType::None);
    interfaceBuilder()->setupCell(*cell, tableView, path);
    return cell;
}

void GBPapersTableViewController::didSelectRow(platform::TableView& tableView, const platform::IndexPath& path)
{
    tableView.deselectRow(path, true);
    auto info = printInfo();
    if (!info || path.row < 0 || static_cast<std::size_t>(path.row) >= m_availablePaperOptions.size())
        return;
    auto toValue = [](const std::shared_ptr<GBPaperOption>& option) {
        return option ? platform::Value(std::static_pointer_cast<platform::Object>(option)) : platform::Value();
    };
    // The old paper must be read before the new one is stored, or the delegate would get the new
    // one twice.
    auto oldOption = info->paperOption();
    info->setPaperOption(m_availablePaperOptions[static_cast<std::size_t>(path.row)]);
    // Validation runs before the delegate is told, and the paper is read again afterwards, so the
    // reported value is the one that stands after validation.
    info->validateForSelectedSetting(std::nullopt);
    notifyDelegateDidChangeSetting("paper-option", toValue(oldOption), toValue(info->paperOption()));
    for (int row = 0; row < tableView.numberOfRowsInSection(0); ++row)
        if (auto cell = tableView.cellForRow({ 0, row }))
            GBSettingTicks::setTicked(*cell, row == path.row);
}
