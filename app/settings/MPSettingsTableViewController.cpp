/*
 * Shows a compact list of entries that does not scroll, and opens the chosen one in a modal
 * navigation controller. The entries are collected once, but the visible ones are filtered afresh
 * at each use, so rows, size and URL matches follow the entries' current states. Row choices and
 * URLs meet in presentSettingAtIndex, which wraps the entry's screen, styles its bar, tells the
 * delegate that the list is done and passes the result to the main toolbar controller. A static
 * initialiser also installs the makers for this list and for the settings and help screens.
 */
#include "app/settings/MPSettingsTableViewController.h"

#include <algorithm>
#include <cmath>

#include "app/home/MPHomeScreenSeams.h"
#include "app/home/MPSendFeedbackContentSource.h"
#include "app/help/MPHelpViewController.h"
#include "app/help/MPiPadHelpSplitViewController.h"
#include "app/home/MPSettingsListEntries.h"
#include "app/settings/MPApplicationSettingsViewController.h"
#include "app/settings/MPSettingsSeams.h"
#include "core/values/NSString+MPDrawingExtension.h"
#include "platform/foundation/Device.h"
#include "ui/MPNavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPSettingsTableViewController);

namespace settings_list_detail {

constexpr double kRowHeight = 42;
constexpr double kWidthPadding = 60;
constexpr const char* kCellIdentifier = "SettingsCellID";

// Used both to measure the titles and to draw them. If the two differed, the computed width would
// no longer fit the text.
platform::Font entryFont(const platform::ViewController& controller)
{
    if (auto builder = UIViewController_UIAdditions::UIBuilder(controller))
        return builder->regularCustomFontWithSize(15);
    return platform::Font::systemFont(15);
}

// The home screen's settings button opens this list; its application
// settings and help entries open the screens built here.
const bool kInstalledInHomeScreen = [] {
    // Runs during static initialisation; the constant exists only to trigger it. Makers are stored
    // here and no controller is created until one of them is called.
    MPHomeScreenSeams::settingsViewControllerMaker() = [] { return std::make_shared<MPSettingsTableViewController>(); };
    MPContentScreenMakers::applicationSettings()
        = []() -> platform::ViewControllerRef { return std::make_shared<MPApplicationSettingsViewController>(); };
    MPContentScreenMakers::help() = []() -> platform::ViewControllerRef { return MPHelpViewController::create(); };
    MPContentScreenMakers::helpSplitView() = []() -> platform::ViewControllerRef { return MPiPadHelpSplitViewController::create(); };
    return true;
}();

} // namespace settings_list_detail

MPSettingsTableViewController::MPSettingsTableViewController()
    : TableViewController(platform::TableViewStyle::Plain)
{
}

const MPSettingsTableViewController::Entries& MPSettingsTableViewController::settings()
{
    // Three entries are added unconditionally, so an empty list can only mean "not built yet". The
    // order of the calls below is the order on screen, and a maker installed after the first call
    // is not picked up. With no makers at all the list holds settings, help and feedback.
    if (m_settings.empty()) {
        auto add = [this](const MPSettingsSeams::EntryMaker& maker) {
            if (maker)
                if (auto entry = maker())
                    m_settings.push_back(entry);
        };
        m_settings.push_back(std::make_shared<MPSettingsContentSource>());
        add(MPSettingsSeams::sharePrinterEntryMaker());
        add(MPSettingsSeams::tourEntryMaker());
        add(MPSettingsSeams::resourceHubEntryMaker());
        m_settings.push_back(std::make_shared<MPHelpContentSource>());
        add(MPSettingsSeams::aboutEntryMaker());
        m_settings.push_back(std::make_shared<MPSendFeedbackContentSource>());
    }
    return m_settings;
}

// Row numbers count visible entries only: if the second entry is hidden, row 1 is the third one.
// An index must therefore be looked up in this list and not in settings().
MPSettingsTableViewController::Entries MPSettingsTableViewController::availableSettings()
{
    Entries available;
    for (const auto& entry : settings())
        if (entry->interactionState() != MPContentInteractionStateHidden)
            available.push_back(entry);
    return available;
}

// The width is the widest title plus icon, with 60 added, and the height is 42 for each visible
// entry, both rounded down. A widest title of 100.6 with a 24-point icon gives 184.6, so 184; five
// entries give 210. With nothing visible the size is 60 by 0.
platform::Size MPSettingsTableViewController::computePreferredContentSize()
{
    auto available = availableSettings();
    double width = settings_list_detail::kWidthPadding;
    if (!available.empty()) {
        auto font = settings_list_detail::entryFont(*this);
        double widest = 0;
        for (const auto& entry : available) {
            // A missing title is measured as empty text and a missing icon counts as zero width,
            // so neither stops the calculation.
            double text = NSString_MPDrawingExtension::crossSystemSizeWithFont(entry->title().value_or(""), font).width;
            double icon = entry->icon() ? entry->icon()->size().width : 0;
            widest = std::max(widest, text + icon);
        }
        width += widest;
    }
    platform::Size size { std::floor(width), std::floor(settings_list_detail::kRowHeight * static_cast<double>(available.size())) };
    setPreferredContentSize(size);
    return size;
}

void MPSettingsTableViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    auto table = tableView();
    // The preferred size is computed to hold all the rows, which leaves nothing to scroll to.
    table->setScrollEnabled(false);
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    table->setBackgroundColor(platform::Color::clear());
    (void)computePreferredContentSize();
}

void MPSettingsTableViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    (void)computePreferredContentSize();
    // Entries may have become hidden or visible since the last showing. The size has just been
    // computed again, and the rows have to be read again to match it.
    tableView()->reloadData();
}

int MPSettingsTableViewController::numberOfRows(platform::TableView&, int)
{
    return static_cast<int>(availableSettings().size());
}

platform::TableViewCellRef MPSettingsTableViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = table.dequeueReusableCell(settings_list_detail::kCellIdentifier);
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, settings_list_detail::kCellIdentifier);
    auto available = availableSettings();
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= available.size())
        return cell;
    const auto& entry = available[static_cast<std::size_t>(path.row)];
    // A reused cell still carries its previous entry's content, so image, text, font and
    // background are all set again for this one.
    cell->setAccessoryType(platform::TableViewCellAccessoryType::None);
    // Hidden entries are already filtered out, so anything not usable here is visible but disabled
    // and shows its disabled icon.
    cell->imageView().setImage(entry->interactionState() != MPContentInteractionStateUsable ? entry->disabledIcon() : entry->icon());
    cell->imageView().setHighlightedImage(entry->highlightedIcon());
    cell->textLabel().setText(entry->title().value_or(""));
    cell->textLabel().setFont(settings_list_detail::entryFont(*this));
    cell->setBackgroundColor(platform::Color::clear());
    return cell;
}

bool MPSettingsTableViewController::isUsable(const platform::IndexPath& path)
{
    auto available = availableSettings();
    return path.row >= 0 && static_cast<std::size_t>(path.row) < available.size()
        && available[static_cast<std::size_t>(path.row)]->interactionState() == MPContentInteractionStateUsable;
}

bool MPSettingsTableViewController::shouldHighlightRow(platform::TableView&, const platform::IndexPath& path)
{
    return isUsable(path);
}

std::optional<platform::IndexPath> MPSettingsTableViewController::willSelectRow(platform::TableView&, const platform::IndexPath& path)
{
    // Returning no path refuses the selection, as in UIKit, so an entry that is shown but disabled
    // does not reach didSelectRow.
    if (!isUsable(path))
        return std::nullopt;
    return path;
}

void MPSettingsTableViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    presentSettingAtIndex(static_cast<std::size_t>(path.row), true);
}

void MPSettingsTableViewController::presentSettingAtIndex(std::size_t index, bool animated)
{
    auto available = availableSettings();
    if (index >= available.size())
        return;
    const auto& entry = available[index];
    auto content = entry->contentViewController();
    if (!content)
        return;
    // The wrapper is new at each presentation although the entry may hand back a kept screen. The
    // application settings screen relies on this to tell a new showing from a return.
    auto navigation = std::make_shared<MPNavigationController>(content);
    // Full screen is the only style singled out; any other value is shown as a form sheet.
    navigation->setModalPresentationStyle(entry->presentationStyle() == MPContentPresentationStyleFullScreen
            ? platform::ModalPresentationStyle::FullScreen
            : platform::ModalPresentationStyle::FormSheet);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this)) {
        // A phone, or a device that does not tell its idiom, takes the standard bar.
        const auto idiom = platform::Device::currentDevice()->userInterfaceIdiom();
        if (idiom == platform::UserInterfaceIdiom::Pad)
            builder->setupModalNavigationBar(navigation->navigationBar());
        else
            builder->setupNavigationBar(navigation->navigationBar());
    }
    // The delegate hears that the list is done before the new screen is shown, so it can put the
    // list away first. It is told even if there is no main toolbar controller to show the screen.
    notifyDidFinish();
    if (auto main = UIViewController_UIAdditions::mainToolbarController())
        main->showModalController(navigation, animated, {});
}

void MPSettingsTableViewController::notifyDidFinish()
{
    if (auto delegate = m_delegate.lock())
        delegate->settingsControllerDidFinish(*this);
}

// The first visible entry that accepts the URL wins, so list order settles a tie. Hidden entries
// are not asked.
std::optional<std::size_t> MPSettingsTableViewController::indexOfItemCanHandleURL(const platform::URL& url)
{
    auto available = availableSettings();
    for (std::size_t i = 0; i < available.size(); ++i)
        if (available[i]->canHandleURL(url))
            return i;
    return std::nullopt;
}

bool MPSettingsTableViewController::canHandleURL(const platform::URL& url)
{
    return indexOfItemCanHandleURL(url).has_value();
}

bool MPSettingsTableViewController::handleURL(const platform::URL& url)
{
    auto index = indexOfItemCanHandleURL(url);
    if (!index)
        return false;
    // Presenting comes first because it puts the entry's screen into a navigation controller. The
    // application settings screen pushes onto that controller while handling a URL, and without
    // one it would push nothing.
    presentSettingAtIndex(*index, true);
    return availableSettings()[*index]->handleURL(url);
}
