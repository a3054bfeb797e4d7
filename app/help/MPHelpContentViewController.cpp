/*
 * Answers the table's questions from a list of help sections and passes a chosen page on to the
 * delegate. The lookups start from shownSections(), and the index helpers return null when out of
 * range, which the table callbacks turn into empty or zero answers. Row and header heights are
 * measured on the real views, so they follow the fonts and texts in use. A tap and a call to
 * selectSubSection() both end in didSelectRow(), the one place that informs the delegate.
 */
#include "app/help/MPHelpContentViewController.h"

#include <algorithm>

#include "app/analytics/MPGANEnvironment.h"
#include "app/analytics/MPGANVocabulary.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "ui/UIColor+KELColors.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPHelpContentViewController);

namespace help_table_detail {

bool isPad()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

std::shared_ptr<MPUIScreenBuilding> defaultBuilder()
{
    auto manager = MPUIManaging::sharedManager();
    return manager ? manager->defaultUIBuilder() : nullptr;
}

constexpr const char* kCellIdentifier = "MPHelpContentCell";

} // namespace help_table_detail

MPHelpContentViewController::MPHelpContentViewController()
    : TableViewController(platform::TableViewStyle::Grouped)
{
}

std::vector<std::shared_ptr<MPHelpSection>> MPHelpContentViewController::shownSections() const
{
    // A list that was set wins even when it is empty, in which case the table shows nothing; the
    // catalogue is used only when no list was set.
    if (m_sections)
        return *m_sections;
    if (auto manager = helpManager())
        return manager->helpContent()->sections();
    return {};
}

std::shared_ptr<MPHelpSection> MPHelpContentViewController::sectionWithIndex(int index) const
{
    auto sections = shownSections();
    // The sign is tested before the cast, because a negative index would turn into a huge unsigned
    // one.
    return index >= 0 && static_cast<std::size_t>(index) < sections.size() ? sections[static_cast<std::size_t>(index)] : nullptr;
}

std::optional<int> MPHelpContentViewController::indexOfSection(const std::shared_ptr<MPHelpSection>& section) const
{
    auto sections = shownSections();
    // Sections are compared by pointer, so an equal-looking section from another catalogue is not
    // found.
    auto it = std::find(sections.begin(), sections.end(), section);
    if (it == sections.end())
        return std::nullopt;
    return static_cast<int>(it - sections.begin());
}

std::shared_ptr<MPHelpSubsection> MPHelpContentViewController::subsectionWithIndex(int row, int sectionIndex) const
{
    auto section = sectionWithIndex(sectionIndex);
    // One check covers an unknown section, a negative row and a row past the end.
    if (!section || row < 0 || static_cast<std::size_t>(row) >= section->subsections().size())
        return nullptr;
    return section->subsections()[static_cast<std::size_t>(row)];
}

void MPHelpContentViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    auto table = tableView();
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupTableView(*table);
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::SingleLine);
    table->setBackgroundColor(UIColor_KELColors::lightGrayBackgroundColor());
    // An empty view, 20 high, keeps a gap above the first section.
    table->setTableHeaderView(platform::makeView<platform::View>(platform::Rect { 0, 0, table->bounds().size.width, 20 }));
    navigationItem().setTitle(platform::localized("cHelpCenter"));
    auto* navigation = navigationController();
    // As the first screen of its navigation stack, or outside one, there is nothing to go back to,
    // so it gets a close button; further up the stack it gets a back button.
    if (!navigation || navigation->viewControllers().size() < 2)
        UIViewController_UIAdditions::setupCloseButtonItem(*this);
    else
        UIViewController_UIAdditions::setupBackButtonItem(*this);
}

void MPHelpContentViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    // The bar belongs to the navigation controller and is shared with other screens, so its look
    // is applied again on each appearance.
    if (auto* navigation = navigationController())
        if (auto builder = help_table_detail::defaultBuilder())
            builder->setupNavigationBar(navigation->navigationBar());
    MPGANEnvironment::environment().trackScreenView(std::string(MPGANVocabularyText(MPGANText::ScreenAppSettingsHelp)));
}

unsigned MPHelpContentViewController::supportedInterfaceOrientations() const
{
    return help_table_detail::isPad() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

int MPHelpContentViewController::numberOfSections(platform::TableView&)
{
    return static_cast<int>(shownSections().size());
}

int MPHelpContentViewController::numberOfRows(platform::TableView&, int section)
{
    auto s = sectionWithIndex(section);
    return s ? static_cast<int>(s->subsections().size()) : 0;
}

platform::TableViewCellRef MPHelpContentViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = table.dequeueReusableCell(help_table_detail::kCellIdentifier);
    // The styling here is the same for all rows and is done once per cell; what differs between
    // rows has to be set below, after this block.
    if (!cell) {
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, help_table_detail::kCellIdentifier);
        auto& label = cell->textLabel();
        // Zero means no limit on lines, which lets long titles wrap; calculateHeigthForCell()
        // relies on this to give them taller rows.
        label.setNumberOfLines(0);
        label.setLineBreakMode(platform::LineBreakMode::WordWrap);
        label.setBackgroundColor(platform::Color::clear());
        label.setHighlightedTextColor(platform::Color::whiteColor());
        if (auto builder = help_table_detail::defaultBuilder()) {
            label.setFont(builder->regularCustomFontWithSize(help_table_detail::isPad() ? 20 : 17));
            cell->setAccessoryView(builder->accessoryDisclosureView());
            cell->setSelectedBackgroundView(builder->selectedBackgroundView());
        }
        cell->contentView().setBackgroundColor(platform::Color::clear());
    }
    auto subsection = subsectionWithIndex(path.row, path.section);
    // The text is written even when there is no page or name, since a reused cell still carries
    // the title of its former row.
    cell->textLabel().setText(subsection && subsection->name() ? platform::localized(*subsection->name()) : std::string());
    return cell;
}

std::optional<std::string> MPHelpContentViewController::titleForHeader(platform::TableView&, int section)
{
    auto s = sectionWithIndex(section);
    if (!s)
        return std::nullopt;
    // Title, view and height of a header all come from the section's cached header view, so they
    // agree with one another.
    return s->headerView()->title();
}

std::shared_ptr<platform::View> MPHelpContentViewController::viewForHeader(platform::TableView&, int section)
{
    auto s = sectionWithIndex(section);
    return s ? s->headerView() : nullptr;
}

double MPHelpContentViewController::heightForHeader(platform::TableView&, int section)
{
    auto s = sectionWithIndex(section);
    return s ? s->headerView()->frame().size.height : 0;
}

double MPHelpContentViewController::calculateHeigthForCell(platform::TableViewCell& cell)
{
    auto table = tableView();
    double accessory = cell.accessoryView() ? cell.accessoryView()->frame().size.width : 0;
    // The label gets what is left beside the accessory, three indentations and 9 points. With a
    // table 320 wide, an accessory of 10 and an indentation of 10, that is 320 - (10 + 30 + 9) =
    // 271.
    double width = table->bounds().size.width - (accessory + 3 * cell.indentationWidth() + 9);
    const auto& text = cell.textLabel().text();
    // The text height plus 12 is used, but never less than 48: a text 21 high gives 33 and so 48,
    // one 42 high gives 54. An empty label skips the measuring and ends at 48 too.
    double height = text.empty() ? 12 : cell.textLabel().sizeThatFits({ width, 1e9 }).height + 12;
    return std::max(height, 48.0);
}

double MPHelpContentViewController::heightForRow(platform::TableView& table, const platform::IndexPath& path)
{
    // The row is filled exactly as for display and then measured, so changes to the cell's font or
    // text need no second place to be kept in step.
    auto cell = cellForRow(table, path);
    return calculateHeigthForCell(*cell);
}

void MPHelpContentViewController::didSelectRow(platform::TableView&, const platform::IndexPath& path)
{
    // The delegate is held weakly; if it is gone, or the path names no page, the tap has no
    // effect.
    if (auto delegate = m_delegate.lock())
        if (auto subsection = subsectionWithIndex(path.row, path.section))
            delegate->helpContentViewController(*this, subsection);
}

void MPHelpContentViewController::selectSubSection(const std::shared_ptr<MPHelpSubsection>& subsection)
{
    if (!subsection)
        return;
    auto section = subsection->helpSection();
    auto sectionIndex = indexOfSection(section);
    // The page may have lost its section, or its section may not be among those shown; there is
    // then no row to select.
    if (!section || !sectionIndex)
        return;
    const auto& rows = section->subsections();
    auto it = std::find(rows.begin(), rows.end(), subsection);
    if (it == rows.end())
        return;
    auto path = platform::IndexPath::forRow(static_cast<int>(it - rows.begin()), *sectionIndex);
    auto table = tableView();
    // The row is marked and scrolled into view first, then the tap handler is called directly so
    // that the delegate hears of the choice.
    table->selectRow(path, false, platform::TableViewScrollPosition::Middle);
    didSelectRow(*table, path);
}
