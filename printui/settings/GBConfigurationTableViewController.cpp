/*
 * Shows a print screen's settings as a table and opens a picker for each row that has a choice.
 * The screen's option flags, the printer and the document decide which sections and rows exist;
 * the two resulting name lists are cached, and the data source methods index into them. A change
 * of printer, or the view appearing again, must therefore drop both lists before the table
 * reloads. A tapped row pushes a picker that edits the shared print info and reports back through
 * this object, which passes the change to its own delegate. The print screen is held weakly, so
 * once it has gone there are no print info and no options, and the table falls back to a single
 * empty section.
 */
#include "printui/settings/GBConfigurationTableViewController.h"

#include <algorithm>

#include "app/analytics/MPGANEnvironment.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "printui/settings/GBOrientationCell.h"
#include "printui/settings/GBPapersTableViewController.h"
#include "printui/settings/GBSettingTableViewController.h"
#include "printui/settings/MPPageRangeTableViewController.h"

PLATFORM_DEFINE_CLASS(GBConfigurationTableViewController);

namespace configuration_table_detail {

// These identify cells for reuse. Setting rows use the setting's name as their identifier instead,
// which reloadPageRangeCell relies on.
constexpr const char* kPaperCellID = "GBPaperCellID";
constexpr const char* kOrientationCellID = "GBOrientationCellID";
constexpr const char* kCopiesCellID = "GBCopiesCellID";
constexpr double kRowHeight = 44;
constexpr double kSectionSpacing = 35;

// Pairs a setting's name with the flag by which the print screen allows it. The name serves as the
// key for the printer's settings, the localized texts and the cell identifier, so it must match
// them exactly.
struct Candidate {
    const char* name;
    GBConfigurationOptions option;
};
// The print settings section's candidates, in order.
constexpr Candidate kCandidates[] = {
    { "media", GBConfigurationOptionMedia },
    { "quality", GBConfigurationOptionQuality },
    { "colorMode", GBConfigurationOptionColorMode },
    { "pageRange", GBConfigurationOptionPageRange },
    { "paperSource", GBConfigurationOptionPaperSource },
    { "duplex-mode", GBConfigurationOptionDuplexMode },
    { "numberOfCopies", GBConfigurationOptionNumberOfCopies },
    { "pageOrder", GBConfigurationOptionPageOrder },
};

// A missing text becomes an empty value, which configurationCellForSetting shows as a blank detail
// instead of looking up a label.
platform::Value optionalText(const std::optional<std::string>& text)
{
    return text ? platform::Value(*text) : platform::Value();
}

} // namespace configuration_table_detail

GBConfigurationTableViewController::GBConfigurationTableViewController(std::weak_ptr<GBPrinting> controller, platform::TableViewStyle style)
    : MPChangeableSettingsTableViewController(style)
    , m_controller(std::move(controller))
{
}

// viewDidDisappear also leaves the printers manager, but the object may be destroyed without that
// call. The picker may outlive this object too, so its delegate is cleared here.
GBConfigurationTableViewController::~GBConfigurationTableViewController()
{
    GBPrintersManager::defaultManager()->removeDelegate(this);
    if (m_settingsController)
        m_settingsController->setDelegate({});
}

// Null once the print screen has gone, so callers test the result before use.
std::shared_ptr<GBPrintInfo> GBConfigurationTableViewController::printInfo() const
{
    auto screen = controller();
    return screen ? screen->printInfo() : nullptr;
}

// With no screen no flag is set, which leaves both name lists empty.
GBConfigurationOptions GBConfigurationTableViewController::options() const
{
    auto screen = controller();
    return screen ? screen->configurationOptions() : 0;
}

platform::TableView& GBConfigurationTableViewController::table()
{
    return *tableView();
}

// Lists the setting rows in candidate order. A setting needs the screen's flag and must be
// offered: pageRange by a document of more than one page, the others by the printer. For example,
// with media, quality and pageRange allowed, a printer that can change only media and a document
// of 5 pages, the result is media, pageRange; with 1 page it is media alone.
const std::vector<std::string>& GBConfigurationTableViewController::configurableSettingNames()
{
    // An empty list counts as not yet computed, so when nothing is offered the work is done again
    // at each call.
    if (!m_configurableSettingNames.empty())
        return m_configurableSettingNames;
    // Row positions may shift when the list is rebuilt, so the remembered path is no longer valid.
    // cellForSettingAtIndex sets it again when the row is next built.
    m_pageRangeCellIndexPath.reset();
    auto info = printInfo();
    if (!info)
        return m_configurableSettingNames;
    std::vector<std::string> changeable;
    // Without a printer the list stays empty, and only pageRange can still be offered.
    if (const auto& printer = info->printer())
        changeable = printer->namesOfChangeableSettings();
    const auto chosen = options();
    for (const auto& candidate : configuration_table_detail::kCandidates) {
        if (!(chosen & candidate.option))
            continue;
        const std::string name = candidate.name;
        const bool offered = name == "pageRange" ? info->documentPageCount() > 1
                                                 : std::find(changeable.begin(), changeable.end(), name) != changeable.end();
        if (offered)
            m_configurableSettingNames.push_back(name);
    }
    return m_configurableSettingNames;
}

// Builds the section order on first use: page format, document layout, print settings. The order
// here is the order on screen, as nameForSection looks sections up by position. It has to be
// forgotten together with the setting names whenever the printer may have changed.
const std::vector<std::string>& GBConfigurationTableViewController::sectionNames()
{
    if (!m_sectionNames.empty())
        return m_sectionNames;
    const auto chosen = options();
    auto info = printInfo();
    // Either flag is enough for the section; numberOfRows then decides between one row and two.
    if (chosen & (GBConfigurationOptionPaper | GBConfigurationOptionOrientation))
        m_sectionNames.emplace_back(kGBPageFormatSection);
    // The layout section also needs a composition to be set, because its only row shows that
    // composition's name.
    if ((chosen & GBConfigurationOptionDocumentLayout) && info && info->contentComposition())
        m_sectionNames.emplace_back(kGBDocumentLayoutSection);
    // Left out when no setting is offered, so there is never a print settings section without rows
    // at the time the list is built.
    if (!configurableSettingNames().empty())
        m_sectionNames.emplace_back(kGBPrintSettingsSection);
    return m_sectionNames;
}

// Turns an index outside the list into the invalid section name, which matches none of the
// comparisons in the callers. This happens when no printer is available and the table's single
// section has no name behind it.
std::string GBConfigurationTableViewController::nameForSection(int section)
{
    const auto& names = sectionNames();
    if (section < 0 || static_cast<std::size_t>(section) >= names.size())
        return kGBInvalidSection;
    return names[static_cast<std::size_t>(section)];
}

// Keeps at most one picker reporting to this table. The former picker loses its delegate before
// the new one is stored, so a late change in it no longer arrives here.
void GBConfigurationTableViewController::setSettingsController(std::shared_ptr<MPChangeableSettingsTableViewController> picker)
{
    if (m_settingsController == picker)
        return;
    if (m_settingsController)
        m_settingsController->setDelegate({});
    m_settingsController = std::move(picker);
    // The cast gives a delegate that shares ownership with this object, so the controller must
    // already be held by a shared pointer.
    if (m_settingsController)
        m_settingsController->setDelegate(std::dynamic_pointer_cast<MPSettingsChangeNotifierDelegate>(shared_from_this()));
}

// False for a missing print info, for no printer, for a printer that is not a GBPrinter, and for
// one that is not available. The row count, section count and footers all depend on this one
// answer.
bool GBConfigurationTableViewController::isPrinterAvailable() const
{
    auto info = printInfo();
    auto printer = info ? std::dynamic_pointer_cast<GBPrinter>(info->printer()) : nullptr;
    return printer && printer->isAvailable();
}

// Guards work that makes sense only while this table is the visible one, not while a picker lies
// over it.
bool GBConfigurationTableViewController::isTopOfStack() const
{
    auto* navigation = navigationController();
    return navigation && navigation->topViewController() == this;
}

// Cells

void GBConfigurationTableViewController::setTextToConfigurationCell(const std::string& text, platform::TableViewCell& cell)
{
    if (auto* detail = cell.detailTextLabel())
        detail->setText(text);
}

// Reuses a cell or makes one in the style with a detail text on the right. Fonts and truncation
// are set only at creation, as they are the same for every cell of an identifier, but the title is
// set each time.
platform::TableViewCellRef GBConfigurationTableViewController::configurationCellWithTitle(const std::string& title, const std::string& identifier)
{
    auto cell = table().dequeueReusableCell(identifier);
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Value1, identifier);
        if (auto* detail = cell->detailTextLabel()) {
            detail->setFont(platform::Font::systemFont(16));
            detail->setLineBreakMode(platform::LineBreakMode::TruncateMiddle);
            detail->setBackgroundColor(platform::Color::clear());
        }
    }
    cell->textLabel().setBackgroundColor(platform::Color::clear());
    cell->textLabel().setText(title);
    return cell;
}

platform::TableViewCellRef GBConfigurationTableViewController::configurationCellForSetting(const std::string& settingName,
    const platform::Value& currentValue, std::size_t availableValuesCount)
{
    auto info = printInfo();
    std::string title = info ? info->localizedSettingNames()[settingName].stringValue() : std::string();
    auto cell = configurationCellWithTitle(title, settingName);
    // One value leaves nothing to choose, so the row shows no arrow and no selection. With 2 or
    // more it shows both, in line with the picker, which refuses fewer than 2 values.
    const bool choosable = availableValuesCount > 1;
    // Reused cells keep their former look, so accessory, type and selection style are set in both
    // directions.
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(choosable ? platform::TableViewCellAccessoryType::DisclosureIndicator : platform::TableViewCellAccessoryType::None);
    cell->setSelectionStyle(choosable ? platform::TableViewCellSelectionStyle::Default : platform::TableViewCellSelectionStyle::None);
    std::string valueText;
    // The value's text is the key into the labels of this setting. A value that is neither text
    // nor number has no such key, and the detail is then cleared so that a reused cell does not
    // show an old value.
    if (info && (currentValue.isString() || currentValue.isNumber()))
        valueText = info->localizedSettingValues()[settingName][currentValue.stringValue()].stringValue();
    setTextToConfigurationCell(valueText, *cell);
    return cell;
}

platform::TableViewCellRef GBConfigurationTableViewController::paperCell()
{
    auto info = printInfo();
    auto cell = table().dequeueReusableCell(configuration_table_detail::kPaperCellID);
    // The title is the same for each cell with this identifier, so it is set only when one is
    // made.
    if (!cell)
        cell = configurationCellWithTitle(platform::localized("cPaperSize"), configuration_table_detail::kPaperCellID);
    auto option = info ? info->paperOption() : nullptr;
    setTextToConfigurationCell(option ? option->humanReadableName() : platform::localized("cNotAvailable"), *cell);
    auto screen = controller();
    // More than one paper is not enough: the screen must also support choosing a size.
    // didSelectRow tests the same two conditions, and they need to stay alike or the arrow would
    // promise a picker that does not open.
    const bool choosable = info && info->availablePaperOptions().size() > 1 && screen && screen->isPageSizeSelectionSupported();
    cell->setAccessoryView(nullptr);
    cell->setAccessoryType(choosable ? platform::TableViewCellAccessoryType::DisclosureIndicator : platform::TableViewCellAccessoryType::None);
    cell->setSelectionStyle(choosable ? platform::TableViewCellSelectionStyle::Default : platform::TableViewCellSelectionStyle::None);
    return cell;
}

platform::TableViewCellRef GBConfigurationTableViewController::orientationCell()
{
    // The cast gives null both when there is nothing to reuse and when the cell is of another
    // type; either way a new one is made.
    auto cell = std::dynamic_pointer_cast<GBOrientationCell>(table().dequeueReusableCell(configuration_table_detail::kOrientationCellID));
    if (!cell) {
        cell = GBOrientationCell::create(printInfo(), { 0, 0, table().bounds().size.width, table().rowHeight() },
            configuration_table_detail::kOrientationCellID);
        // The cell changes the orientation in place and reports it to this object just as a picker
        // does, so the row cannot be selected.
        cell->setDelegate(std::dynamic_pointer_cast<MPSettingsChangeNotifierDelegate>(shared_from_this()));
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    }
    // Run for new and reused cells alike, as the orientation may have changed since the cell was
    // last shown.
    cell->update();
    return cell;
}

// Uses the common setting cell with the composition's name as its value. Without a print info the
// count is 0, so the row cannot be selected.
platform::TableViewCellRef GBConfigurationTableViewController::contentSizeCell()
{
    auto info = printInfo();
    auto composition = info ? info->contentComposition() : nullptr;
    return configurationCellForSetting("content-composition", composition ? platform::Value(composition->name()) : platform::Value(),
        info ? info->availableContentCompositions().size() : 0);
}

// Keeps one cell in a member instead of the table's reuse pool, so its control survives reloads
// while the table is visible. The value is read from the print info only when the cell is made;
// viewDidDisappear drops the cell so that the next appearance reads it again.
std::shared_ptr<MPNumbersControlCell> GBConfigurationTableViewController::numberOfCopiesCell()
{
    if (!m_numberOfCopiesCell) {
        m_numberOfCopiesCell = MPNumbersControlCell::create(configuration_table_detail::kCopiesCellID);
        m_numberOfCopiesCell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        m_numberOfCopiesCell->setDelegate(std::dynamic_pointer_cast<MPNumbersControlCellDelegate>(shared_from_this()));
        m_numberOfCopiesCell->setMinValue(1);
        m_numberOfCopiesCell->setMaxValue(10);
        if (auto info = printInfo())
            m_numberOfCopiesCell->setValue(static_cast<long>(info->numberOfCopies()));
    }
    return m_numberOfCopiesCell;
}

// Builds the row for a position in the name list. An index outside the list gives a plain blank
// cell instead of failing, since the table must receive a cell for any row it asks for.
platform::TableViewCellRef GBConfigurationTableViewController::cellForSettingAtIndex(const platform::IndexPath& path)
{
    const auto& names = configurableSettingNames();
    auto info = printInfo();
    if (!info || path.row < 0 || static_cast<std::size_t>(path.row) >= names.size())
        return std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "");
    const std::string name = names[static_cast<std::size_t>(path.row)];
    using configuration_table_detail::optionalText;
    // Counts the values on offer for a setting, which decides whether its row can be chosen.
    auto countOf = [&](const char* key) { return info->availableValuesForPrintSetting(key).count(); };
    if (name == "media")
        return configurationCellForSetting(name, optionalText(info->mediaType()), countOf("media"));
    if (name == "quality")
        return configurationCellForSetting(name, optionalText(info->quality()), countOf("quality"));
    if (name == "colorMode")
        return configurationCellForSetting(name, optionalText(info->colorMode()), countOf("colorMode"));
    if (name == "pageRange") {
        // Remembered so that reloadPageRangeCell can refresh just this row later.
        m_pageRangeCellIndexPath = path;
        // The fixed count of 3 is above 1, so this row is always drawn as choosable, without
        // asking for the available values. The page order row does the same with 2.
        return configurationCellForSetting(name, platform::Value(info->pageRangeEnum()), 3);
    }
    if (name == "paperSource")
        return configurationCellForSetting(name, optionalText(info->paperSource()), countOf("paperSource"));
    if (name == "duplex-mode")
        return configurationCellForSetting(name, optionalText(info->duplexMode()), countOf("duplex-mode"));
    if (name == "numberOfCopies")
        return numberOfCopiesCell();
    if (name == "pageOrder")
        return configurationCellForSetting(name, platform::Value(info->pageOrder()), 2);
    return std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "");
}

// Pickers

std::shared_ptr<MPChangeableSettingsTableViewController> GBConfigurationTableViewController::viewControllerForSettingWithName(
    const std::optional<std::string>& name)
{
    // Makes the picker for a named setting, or gives null when there is nothing to choose, in
    // which case didSelectRow pushes nothing. It needs a localized title, a dictionary of labels
    // and at least 2 values.
    auto info = printInfo();
    if (!name || !info)
        return nullptr;
    auto values = info->availableValuesForPrintSetting(*name);
    const platform::Value labels = info->localizedSettingValues()[*name];
    const platform::Value title = info->localizedSettingNames()[*name];
    if (!title.isString() || !labels.isDictionary() || !values.isArray() || values.count() < 2)
        return nullptr;
    // Pairs each value with its label, so the picker can show texts and still store the values
    // themselves.
    auto titles = GBSettingValues::titlesFromLabels(values, labels);
    std::shared_ptr<MPChangeableSettingsTableViewController> picker;
    // The page range has a picker of its own; the other settings share the general one, built from
    // the same arguments.
    if (*name == "pageRange")
        picker = std::make_shared<MPPageRangeTableViewController>(info, *name, values, titles, style());
    else
        picker = std::make_shared<GBSettingTableViewController>(info, *name, values, titles, style());
    picker->setTitle(title.stringValue());
    // Only names with a known screen path are tracked; for the rest the lookup gives nothing.
    if (auto screen = GANScreenNameForConfigurableSettingName(*name))
        MPGANEnvironment::environment().trackScreenView(*screen);
    return picker;
}

// An index past the end becomes a missing name, for which the method above returns null.
std::shared_ptr<MPChangeableSettingsTableViewController> GBConfigurationTableViewController::viewControllerForSettingAtIndex(std::size_t index)
{
    const auto& names = configurableSettingNames();
    return viewControllerForSettingWithName(index < names.size() ? std::optional<std::string>(names[index]) : std::nullopt);
}

// Compositions are objects, not texts, so this picker is built here and not through
// viewControllerForSettingWithName. The conditions are similar: with one composition or none there
// is no picker.
std::shared_ptr<MPChangeableSettingsTableViewController> GBConfigurationTableViewController::contentCompositionsViewController()
{
    auto info = printInfo();
    if (!info)
        return nullptr;
    auto compositions = info->availableContentCompositions();
    if (compositions.size() <= 1)
        return nullptr;
    const platform::Value labels = info->localizedSettingValues()["content-composition"];
    platform::Value values = platform::Value::array();
    GBSettingValues::ItemTitles titles;
    for (const auto& composition : compositions) {
        // Null entries are skipped, so values and titles stay the same length and in the same
        // order.
        if (!composition)
            continue;
        // The value wraps the composition object itself, while the label is looked up by its name.
        platform::Value value(std::static_pointer_cast<platform::Object>(composition));
        values.append(value);
        const auto& label = labels[composition->name()];
        // A composition without a localized label is listed under its plain name, so no entry is
        // left out.
        titles.emplace_back(value, label.isString() ? label.stringValue() : composition->name());
    }
    auto picker = std::make_shared<GBSettingTableViewController>(info, "content-composition", values, titles, style());
    picker->setTitle(info->localizedSettingNames()["content-composition"].stringValue());
    // The dereference relies on GANScreenNameForConfigurableSettingName having a path for this
    // very name; removing that branch would break this line.
    MPGANEnvironment::environment().trackScreenView(*GANScreenNameForConfigurableSettingName("content-composition"));
    return picker;
}

// Maps a setting to the path under which its picker is tracked. Settings without a path give an
// empty result, which callers must test unless they pass a name handled here.
std::optional<std::string> GBConfigurationTableViewController::GANScreenNameForConfigurableSettingName(const std::string& name)
{
    if (name == "quality")
        return "/print-preview/print-settings/quality";
    if (name == "duplex-mode")
        return "/print-preview/print-settings/two-sided";
    if (name == "content-composition")
        return "/print-preview/print-settings/image-size";
    return std::nullopt;
}

// Page range

void GBConfigurationTableViewController::reloadPageRangeCell()
{
    auto info = printInfo();
    // Nothing to do while a picker covers the table: viewWillAppear rebuilds everything on the way
    // back.
    if (!info || !isTopOfStack() || !(options() & GBConfigurationOptionPageRange))
        return;
    auto& tableView = table();
    bool hasRow = false;
    // The remembered path may by now belong to another row, so the cell found there counts only if
    // its identifier is the setting's name. A row that is scrolled away or not yet built has no
    // cell and counts as missing.
    if (m_pageRangeCellIndexPath)
        if (auto cell = tableView.cellForRow(*m_pageRangeCellIndexPath))
            hasRow = cell->reuseIdentifier() == "pageRange";
    const auto pages = info->documentPageCount();
    bool rebuild = false;
    // Three outcomes. With the row present and 1 page, the row must go, so the table is rebuilt.
    // With the row present and, say, 4 pages, only that row is reloaded. With no row and 2 pages
    // or more, the row must appear, so the table is rebuilt.
    if (hasRow && pages == 1)
        rebuild = true;
    else if (hasRow)
        tableView.reloadRows({ *m_pageRangeCellIndexPath }, platform::TableViewRowAnimation::Fade);
    else if (pages >= 2)
        rebuild = true;
    if (!rebuild)
        return;
    // The cached names still reflect the former page count, so they are dropped before the reload
    // asks for rows.
    forgetConfigurableSettingNames();
    // The row count and the popover's size change together here, without animating the reload. The
    // size is computed after the reload because it depends on the table's new content height.
    platform::View::performWithoutAnimation([&] {
        tableView.reloadData();
        if (auto* navigation = navigationController())
            navigation->setPreferredContentSize(preferredPopoverContentSize());
    });
}

// Headers, footers and size

std::string GBConfigurationTableViewController::noPrintersLabelText()
{
    return platform::localized("cMakeSureThzAdadeerIs_Message74");
}

std::shared_ptr<platform::View> GBConfigurationTableViewController::noPrintersFooterView()
{
    // Lays out a label of any number of lines with margins of 10 at the sides and 5 above and
    // below. For a width of 320 the label is 300 wide; if its text then needs a height of 34, the
    // holder is 44 high. heightForFooter reads that height from a view built in the same way.
    const double width = view()->bounds().size.width;
    auto builder = interfaceBuilder();
    auto label = platform::makeView<platform::Label>();
    label->setFont(builder->regularCustomFontWithSize(14));
    label->setNumberOfLines(0);
    label->setAdjustsFontSizeToFitWidth(false);
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setTextColor(platform::Color::white(0.5));
    label->setBackgroundColor(platform::Color::clear());
    label->setText(noPrintersLabelText());
    builder->setupLabel(*label);
    // Kept from going negative when the view is narrower than the two margins, for example before
    // its first layout.
    const double labelWidth = std::max(0.0, width - 20);
    const double labelHeight = label->sizeThatFits({ labelWidth, 100000 }).height;
    label->setFrame({ 10, 5, labelWidth, labelHeight });
    auto holder = platform::makeView<platform::View>(platform::Rect { 0, 0, width, labelHeight + 10 });
    holder->setBackgroundColor(platform::Color::clear());
    holder->addSubview(label);
    return holder;
}

double GBConfigurationTableViewController::heightForHeader(platform::TableView&, int section)
{
    return section == 0 ? configuration_table_detail::kSectionSpacing : 0;
}

double GBConfigurationTableViewController::heightForFooter(platform::TableView& tableView, int section)
{
    // Without an available printer the footer carries the message. The tablet uses the table's
    // default height for a text footer, while the phone measures the custom view, which must
    // therefore match what viewForFooter returns.
    if (section == 0 && !isPrinterAvailable())
        return isTablet() ? platform::kTableViewUseDefault : noPrintersFooterView()->frame().size.height;
    // With a printer, only the last section gets the closing space of 35; the sections between get
    // none.
    return section == numberOfSections(tableView) - 1 ? configuration_table_detail::kSectionSpacing : 0;
}

std::shared_ptr<platform::View> GBConfigurationTableViewController::viewForFooter(platform::TableView&, int section)
{
    // Phones only. On tablets the same message comes from titleForFooter, so the two methods never
    // both supply a footer.
    if (section == 0 && !isPrinterAvailable() && !isTablet())
        return noPrintersFooterView();
    return nullptr;
}

std::optional<std::string> GBConfigurationTableViewController::titleForFooter(platform::TableView&, int section)
{
    if (section != 0 || isPrinterAvailable() || !isTablet())
        return std::nullopt;
    auto info = printInfo();
    // On a tablet the message is for having no printer at all; one that is chosen but not
    // available gets no text here.
    if (info && info->printer())
        return std::nullopt;
    return noPrintersLabelText();
}

// The popover has to hold the navigation bar as well as the rows, so the bar's height is added to
// the table's. With content 300 high and a bar of 44 the result is 344.
platform::Size GBConfigurationTableViewController::preferredPopoverContentSize()
{
    auto tableView = this->tableView();
    auto* navigation = navigationController();
    double barHeight = navigation ? navigation->navigationBar().frame().size.height : 0;
    return { tableView->contentSize().width, tableView->contentSize().height + barHeight };
}

// Life cycle

void GBConfigurationTableViewController::viewDidLoad()
{
    MPChangeableSettingsTableViewController::viewDidLoad();
    auto tableView = this->tableView();
    tableView->setRowHeight(configuration_table_detail::kRowHeight);
    setTitle(platform::localized("cPrintSettings"));
    interfaceBuilder()->setupTableView(*tableView);
    if (isTablet())
        interfaceBuilder()->setupBackgroundForPopoverTableView(*tableView);
    // The table does not scroll by itself; on a tablet the popover is sized to the full content
    // instead.
    tableView->setScrollEnabled(false);
}

void GBConfigurationTableViewController::viewWillAppear(bool animated)
{
    MPChangeableSettingsTableViewController::viewWillAppear(animated);
    auto tableView = this->tableView();
    // Raises a row height that has become smaller since loading, but leaves a larger one alone.
    if (tableView->rowHeight() < configuration_table_detail::kRowHeight)
        tableView->setRowHeight(configuration_table_detail::kRowHeight);
    // Returning from a picker also passes through here, so the rows show what was chosen there.
    forgetNamesAndReload();
    // Registered only while the view is on show; viewDidDisappear removes it again. The table has
    // just been reloaded, so it starts from the current printer.
    GBPrintersManager::defaultManager()->addDelegate(std::dynamic_pointer_cast<GBPrintersManagerDelegate>(shared_from_this()));
    MPGANEnvironment::environment().trackScreenView(std::string("/print-preview/print-settings"));
}

void GBConfigurationTableViewController::viewDidAppear(bool animated)
{
    MPChangeableSettingsTableViewController::viewDidAppear(animated);
    // Waits until the view has appeared, when the table's content height after the reload is there
    // to be measured.
    if (auto* navigation = navigationController())
        navigation->setPreferredContentSize(preferredPopoverContentSize());
}

void GBConfigurationTableViewController::viewWillDisappear(bool animated)
{
    MPChangeableSettingsTableViewController::viewWillDisappear(animated);
    tableView()->setContentInset({});
}

void GBConfigurationTableViewController::viewDidDisappear(bool animated)
{
    MPChangeableSettingsTableViewController::viewDidDisappear(animated);
    // Dropped so that the next appearance makes a new cell with the print info's current number of
    // copies.
    m_numberOfCopiesCell.reset();
    GBPrintersManager::defaultManager()->removeDelegate(this);
}

// Both lists go together, because the print settings section exists only if there are setting
// names. Clearing them after the reload would let the table build itself from the old ones.
void GBConfigurationTableViewController::forgetNamesAndReload()
{
    forgetConfigurableSettingNames();
    forgetSectionNames();
    tableView()->reloadData();
}

// Data source and delegate

int GBConfigurationTableViewController::numberOfSections(platform::TableView&)
{
    // Without an available printer one section remains, with no rows, so that its footer has a
    // place to show the message.
    return isPrinterAvailable() ? static_cast<int>(sectionNames().size()) : 1;
}

int GBConfigurationTableViewController::numberOfRows(platform::TableView&, int section)
{
    // Tested before the section names, since the screen's options could still yield sections
    // without a usable printer.
    if (!isPrinterAvailable())
        return 0;
    const std::string name = nameForSection(section);
    const auto chosen = options();
    // Two rows need both flags. The section exists only if at least one is set, so otherwise there
    // is exactly one row.
    if (name == kGBPageFormatSection)
        return (chosen & GBConfigurationOptionPaper) && (chosen & GBConfigurationOptionOrientation) ? 2 : 1;
    if (name == kGBDocumentLayoutSection)
        return 1;
    if (name == kGBPrintSettingsSection)
        return static_cast<int>(configurableSettingNames().size());
    return 0;
}

platform::TableViewCellRef GBConfigurationTableViewController::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    const std::string name = nameForSection(path.section);
    const auto chosen = options();
    if (name == kGBPageFormatSection) {
        // With both flags, row 0 is the paper and row 1 the orientation. With orientation alone,
        // row 0 fails this test and falls through to the next, which accepts row 0 as well.
        if (path.row == 0 && (chosen & GBConfigurationOptionPaper))
            return paperCell();
        if (path.row < 2 && (chosen & GBConfigurationOptionOrientation))
            return orientationCell();
    } else if (name == kGBDocumentLayoutSection) {
        return contentSizeCell();
    } else if (name == kGBPrintSettingsSection) {
        return cellForSettingAtIndex(path);
    }
    return std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, "");
}

void GBConfigurationTableViewController::willDisplayCell(platform::TableView& tableView, platform::TableViewCell& cell,
    const platform::IndexPath& path)
{
    interfaceBuilder()->setupCell(cell, tableView, path);
}

void GBConfigurationTableViewController::didSelectRow(platform::TableView& tableView, const platform::IndexPath& path)
{
    tableView.deselectRow(path, true);
    // While a picker is already on top, a second tap must not push another. This also proves that
    // there is a navigation controller for the push at the end.
    if (!isTopOfStack())
        return;
    auto info = printInfo();
    auto screen = controller();
    if (!info || !screen)
        return;
    const std::string name = nameForSection(path.section);
    std::shared_ptr<MPChangeableSettingsTableViewController> picker;
    if (name == kGBPageFormatSection) {
        // The orientation row never gets past this test: it is row 1 beside the paper row, or row
        // 0 without the paper flag.
        if (path.row == 0 && (options() & GBConfigurationOptionPaper)) {
            auto paperOptions = info->availablePaperOptions();
            if (paperOptions.size() > 1 && screen->isPageSizeSelectionSupported())
                picker = std::make_shared<GBPapersTableViewController>(info, style(), options(), paperOptions);
        }
    } else if (name == kGBPrintSettingsSection) {
        // The row is kept from being negative before the cast, which would otherwise turn it into
        // a huge index.
        picker = viewControllerForSettingAtIndex(static_cast<std::size_t>(std::max(path.row, 0)));
    } else if (name == kGBDocumentLayoutSection) {
        picker = contentCompositionsViewController();
    }
    if (!picker)
        return;
    // Connected before the push, so the picker has its delegate by the time the user can change
    // anything in it.
    setSettingsController(picker);
    navigationController()->pushViewController(picker, true);
}

// Delegates

void GBConfigurationTableViewController::numbersControllCellDidChangeValue(MPNumbersControlCell&, long value)
{
    // A negative value is raised to 0 before the cast, as it would wrap round to a very large
    // number of copies.
    if (auto info = printInfo())
        info->setNumberOfCopies(static_cast<unsigned long>(std::max(value, 0L)));
}

// Changes from the pickers and the orientation cell arrive here and go on unchanged to this
// controller's own delegate, so the print screen need not know which of them was used.
void GBConfigurationTableViewController::settingsChangeNotifierDidChangeSetting(MPSettingsChangeNotifier&, const std::string& settingName,
    const platform::Value& from, const platform::Value& to)
{
    notifyDelegateDidChangeSetting(settingName, from, to);
}

// Another printer may offer other settings, so the lists are rebuilt as well as the rows.
void GBConfigurationTableViewController::printersManagerCurrentPrinterDidChange(GBPrintersManager&, const std::shared_ptr<GBPrinter>&, int)
{
    forgetNamesAndReload();
}

void GBConfigurationTableViewController::printersManagerPrinterAvailabilityDidChange(GBPrintersManager&,
    const std::shared_ptr<GBPrinter>& printer, int)
{
    auto info = printInfo();
    // News of other printers is ignored. For the one in the print info, availability switches the
    // table between its full sections and the single empty one with the message.
    if (!info || !printer || std::dynamic_pointer_cast<GBPrinter>(info->printer()) != printer)
        return;
    forgetNamesAndReload();
}
