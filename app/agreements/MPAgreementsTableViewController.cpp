/*
 * Feeds a table with four agreement sections and answers which of their checkboxes are ticked.
 * Each section is built on first request and kept, and viewDidLoad puts them into m_sections, from
 * which the data source methods read. Selecting a row is handed to its section, which calls back
 * here when rows were inserted or deleted, and the table animates the change. Links in rows and in
 * section headers arrive by separate callbacks and leave through the same delegate call. The ticks
 * live in the cells themselves, so the cells are kept and not recycled.
 */
#include "app/agreements/MPAgreementsTableViewController.h"

#include <cmath>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/Window.h"
#include "ui/MPHeaderFooterTableView.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPAgreementsTableViewController);

namespace agreements_table_detail {

bool isPad()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

// A link's address from the application's information, else the neutral default.
platform::URL configuredURL(std::string_view key, const char* fallback)
{
    // A missing key, a value that is not text and text that does not parse as a URL all lead to
    // the fallback.
    auto value = platform::Bundle::mainBundle()->objectForInfoDictionaryKey(key);
    if (auto text = value.asString())
        if (auto url = platform::URL::parse(*text))
            return *url;
    // The result is dereferenced without a check, so a fallback passed in must be a literal that
    // parses.
    return *platform::URL::parse(fallback);
}

constexpr double kInsertionAnimationDuration = 0.3;

} // namespace agreements_table_detail

platform::URL MPAgreementsLinks::licenseAgreementURL()
{
    return agreements_table_detail::configuredURL("MPLicenseAgreementURL", "https://support.example.com/eula.html");
}

platform::URL MPAgreementsLinks::privacyStatementURL()
{
    return agreements_table_detail::configuredURL("MPPrivacyStatementURL", "https://www.example.com/privacy");
}

MPAgreementsTableViewController::MPAgreementsTableViewController(platform::TableViewStyle style)
    : TableViewController(style)
{
}

void MPAgreementsTableViewController::loadView()
{
    TableViewController::loadView();
    auto table = tableView();
    table->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    table->setTranslatesAutoresizingMaskIntoConstraints(false);
}

std::shared_ptr<MPAgreementsChildTableViewCell> MPAgreementsTableViewController::checkboxCell(const std::string& key)
{
    auto cell = std::make_shared<MPAgreementsChildTableViewCell>();
    // No delegate is set, because a checkbox row reports nothing: its state is read through
    // isChecked when someone asks.
    cell->setupWithCheckboxWithText(platform::localized(key));
    return cell;
}

std::shared_ptr<MPAgreementsChildTableViewCell> MPAgreementsTableViewController::privacyLinkCell(bool indent)
{
    auto cell = std::make_shared<MPAgreementsChildTableViewCell>();
    // The indent suits a link that follows a checkbox row. The web services section passes false,
    // as its link follows a plain text.
    cell->setupWithLinkWithText(platform::localized("cVQOnlinePrivacyStatement"), MPAgreementsLinks::privacyStatementURL(), indent);
    cell->setDelegate(std::static_pointer_cast<MPAgreementsTableViewController>(selfRef()));
    return cell;
}

std::shared_ptr<MPAgreementsTableViewSection> MPAgreementsTableViewController::makeSection(const std::string& title,
    const std::string& headerTitle, const std::string& headerMessage, const MPTableViewSection::Cells& children)
{
    // The title arrives already localized, or empty, while the header title and message arrive as
    // keys and are localized here.
    auto section = MPAgreementsTableViewSection::create(title, "", children);
    section->setHeaderTitle(platform::localized(headerTitle));
    section->setHeaderMessage(platform::localized(headerMessage));
    return section;
}

const std::shared_ptr<MPAgreementsTableViewSection>& MPAgreementsTableViewController::endUserLicenseAgreementSection()
{
    // Has no child rows; its link sits in the header instead. The header's texts and link are set
    // before the header is updated for the table's width, so that the update works with them. The
    // URL handler is this controller too, and is set apart from the delegate that hears of row
    // changes.
    if (!m_endUserLicenseAgreementSection) {
        auto section = makeSection("", "cEndUserLicenseAgreement", "cTheLegalAgreement_Message", {});
        section->setHeaderLinkTitle(platform::localized("cReadTheAgreement"));
        section->setHeaderLinkURL(MPAgreementsLinks::licenseAgreementURL());
        section->setURLHandler(std::static_pointer_cast<MPAgreementsTableViewController>(selfRef()));
        section->updateHeaderViewForWidth(tableView()->bounds().size.width);
        section->setDelegate(std::static_pointer_cast<MPAgreementsTableViewController>(selfRef()));
        m_endUserLicenseAgreementSection = section;
    }
    return m_endUserLicenseAgreementSection;
}

const std::shared_ptr<MPAgreementsTableViewSection>& MPAgreementsTableViewController::webServicesEnablementSection()
{
    if (!m_webServicesEnablementSection) {
        auto text = std::make_shared<MPAgreementsChildTableViewCell>();
        text->setupWithLabelWithText(platform::localized("cByAcceptingAtLeastOne_Message"));
        // The order of the children is relied on elsewhere: enableWebServices reads child 0 and
        // automaticallyRegisterPrinter child 1. A row placed before them would shift both answers.
        auto section = makeSection(platform::localized("cReviewSettingsAndPrivacyStatement"), "cWedServicesEnablement",
            "cWebServicesWillBeEnabledThzAdadeer",
            { checkboxCell("cEnableWebServices"), checkboxCell("cAutomaticallyRegisterThzAdadeer"), text, privacyLinkCell(false) });
        section->updateHeaderViewForWidth(tableView()->bounds().size.width);
        section->setDelegate(std::static_pointer_cast<MPAgreementsTableViewController>(selfRef()));
        m_webServicesEnablementSection = section;
    }
    return m_webServicesEnablementSection;
}

const std::shared_ptr<MPAgreementsTableViewSection>& MPAgreementsTableViewController::usageTrackingSection()
{
    if (!m_usageTrackingSection) {
        // The checkbox has to stay the first child, since allowSendData reads index 0.
        auto section = makeSection(platform::localized("cReviewSettingsAndPrivacyStatement"), "cUsageTracking",
            "cToImproveFutureVersions_Message", { checkboxCell("cAllowAppAndPrinterToSend_Message"), privacyLinkCell(true) });
        section->updateHeaderViewForWidth(tableView()->bounds().size.width);
        section->setDelegate(std::static_pointer_cast<MPAgreementsTableViewController>(selfRef()));
        m_usageTrackingSection = section;
    }
    return m_usageTrackingSection;
}

const std::shared_ptr<MPAgreementsTableViewSection>& MPAgreementsTableViewController::supplyShoppingSection()
{
    if (!m_supplyShoppingSection) {
        // As in the usage section, the checkbox must come first: allowSendPrinterInfo reads child
        // 0.
        auto section = makeSection(platform::localized("cReviewSettingsAndPrivacyStatement"), "cVQSuppliesShopping",
            "cToHelpImproveShoppingExp", { checkboxCell("cSendprinterinfotoVQ"), privacyLinkCell(true) });
        section->updateHeaderViewForWidth(tableView()->bounds().size.width);
        section->setDelegate(std::static_pointer_cast<MPAgreementsTableViewController>(selfRef()));
        m_supplyShoppingSection = section;
    }
    return m_supplyShoppingSection;
}

bool MPAgreementsTableViewController::isChecked(const std::shared_ptr<MPAgreementsTableViewSection>& section, std::size_t child)
{
    // The index counts the section's child cells, not the table rows, in which a title row can
    // come first. An index past the end, a cell of another type and a row without a checkbox all
    // answer false.
    const auto& children = section->childCells();
    if (child >= children.size())
        return false;
    auto* cell = dynamic_cast<MPAgreementsChildTableViewCell*>(children[child].get());
    return cell && cell->isChecked();
}

// Each of these four getters builds its section if it does not exist yet. New checkboxes are
// ticked, so the answer is true until the user unticks the box, even if the section was never
// shown.
bool MPAgreementsTableViewController::enableWebServices() { return isChecked(webServicesEnablementSection(), 0); }
bool MPAgreementsTableViewController::automaticallyRegisterPrinter() { return isChecked(webServicesEnablementSection(), 1); }
bool MPAgreementsTableViewController::allowSendData() { return isChecked(usageTrackingSection(), 0); }
bool MPAgreementsTableViewController::allowSendPrinterInfo() { return isChecked(supplyShoppingSection(), 0); }

void MPAgreementsTableViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    bool pad = agreements_table_detail::isPad();
    auto table = tableView();
    table->setBackgroundColor(platform::Color::whiteColor());
    table->setContentInset({ pad ? 17.0 : 12.0, 0, 0, 0 });
    // The position here is the section index the table uses. Until this line runs the list is
    // empty and the table is told it has no sections.
    m_sections = { endUserLicenseAgreementSection(), webServicesEnablementSection(), usageTrackingSection(), supplyShoppingSection() };

    auto header = platform::makeView<MPHeaderFooterTableView>();
    if (auto manager = MPUIManaging::sharedManager())
        if (auto builder = manager->defaultUIBuilder())
            header->setTitleFont(builder->lightCustomFontWithSize(29));
    header->setTitle(platform::localized("cAgreements"));
    header->setTitleColor(platform::Color::darkGray());
    double width = table->bounds().size.width;
    header->setEstimatedWidth(width);
    double left = 20;
    // The title is lined up with the 500-point column the cells centre on the tablet. The width
    // comes from the key window's root view if there is one, else from the table: 1024 gives (1024
    // - 500) / 2 = 262, and 1025 gives 262.5, rounded up to 263.
    if (pad) {
        double rootWidth = width;
        if (auto window = platform::ApplicationWindows::shared().keyWindow(); window && window->rootViewController())
            rootWidth = window->rootViewController()->view()->bounds().size.width;
        left = std::ceil((rootWidth - 500) / 2);
    }
    header->setInsets({ 0, left, pad ? 22.0 : 10.0, 0 });
    // Measured last, because font, title and insets all count towards the size; 1e9 stands for
    // unlimited height. The frame is set before the table receives the header, as a table takes
    // the header's height from its frame.
    auto size = header->sizeThatFits({ width, 1e9 });
    header->setFrame({ 0, 0, size.width, size.height });
    table->setTableHeaderView(header);
}

MPAgreementsTableViewSection* MPAgreementsTableViewController::sectionAt(int index) const
{
    // An index outside the list gives null, which the callers turn into an empty answer: no rows,
    // zero height or no header. The pointer is borrowed; m_sections keeps the section alive.
    if (index < 0 || static_cast<std::size_t>(index) >= m_sections.size())
        return nullptr;
    return m_sections[static_cast<std::size_t>(index)].get();
}

int MPAgreementsTableViewController::numberOfSections(platform::TableView&)
{
    return static_cast<int>(m_sections.size());
}

int MPAgreementsTableViewController::numberOfRows(platform::TableView&, int section)
{
    auto* s = sectionAt(section);
    return s ? static_cast<int>(s->cells().size()) : 0;
}

platform::TableViewCellRef MPAgreementsTableViewController::cellForRow(platform::TableView&, const platform::IndexPath& path)
{
    auto* s = sectionAt(path.section);
    if (!s || path.row < 0 || static_cast<std::size_t>(path.row) >= s->cells().size())
        return std::make_shared<platform::TableViewCell>();
    // Hands out the section's own cell object each time, so a tick survives scrolling and
    // reloading. A path outside the section gets a blank cell instead.
    return s->cells()[static_cast<std::size_t>(path.row)];
}

double MPAgreementsTableViewController::heightForRow(platform::TableView&, const platform::IndexPath& path)
{
    auto* s = sectionAt(path.section);
    return s ? s->heightForCellAtIndex(static_cast<std::size_t>(path.row)) : 0;
}

double MPAgreementsTableViewController::heightForHeader(platform::TableView&, int section)
{
    auto* s = sectionAt(section);
    return s ? s->heightForHeaderView() : 0;
}

std::shared_ptr<platform::View> MPAgreementsTableViewController::viewForHeader(platform::TableView&, int section)
{
    auto* s = sectionAt(section);
    return s ? s->headerView() : nullptr;
}

void MPAgreementsTableViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto* s = sectionAt(path.section);
    if (!s)
        return;
    // In a section with children, row 0 opens or closes it. Touches are blocked first so that a
    // second tap cannot start another change during the animation; the completion handlers of the
    // insert and delete callbacks unblock them. A section without children is left alone, since no
    // such callback would follow to restore touches.
    if (!s->childCells().empty() && path.row == 0)
        table.setUserInteractionEnabled(false);
    s->rowWasSelectedAtIndex(static_cast<std::size_t>(path.row));
}

std::vector<platform::IndexPath> MPAgreementsTableViewController::indexPathsForRows(
    const std::vector<std::size_t>& rows, const MPTableViewSection& section) const
{
    // Sections are told apart by address, not by content. One that is not in m_sections keeps
    // index 0.
    int index = 0;
    for (std::size_t i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].get() == &section)
            index = static_cast<int>(i);
    std::vector<platform::IndexPath> paths;
    for (auto row : rows)
        paths.push_back(platform::IndexPath::forRow(static_cast<int>(row), index));
    return paths;
}

void MPAgreementsTableViewController::tableViewSectionDidInsertRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows)
{
    auto table = tableView();
    auto paths = indexPathsForRows(rows, section);
    std::weak_ptr<platform::TableView> weakTable = table;
    // Taken now, because the completion runs later and must not touch the section or the local
    // paths. The section already holds its new rows: with a title row and four children,
    // cells().size() is 5 and the last row is 4.
    int sectionIndex = paths.empty() ? 0 : paths.front().section;
    int lastRow = static_cast<int>(section.cells().size()) - 1;
    // The first block captures by reference and so depends on being run before this method
    // returns. The completion outlives the call, hence its copies and the weak table pointer,
    // which lets it do nothing if the table is gone.
    platform::View::animate(agreements_table_detail::kInsertionAnimationDuration, [&] {
        table->beginUpdates();
        table->insertRows(paths, platform::TableViewRowAnimation::Automatic);
        table->endUpdates();
    }, [weakTable, sectionIndex, lastRow](bool) {
        auto t = weakTable.lock();
        if (!t)
            return;
        // Ends the block on touches set in didSelectRow, then scrolls to the last row of the
        // opened section. A lastRow of -1 means the section has no rows, and there is nothing to
        // scroll to.
        t->setUserInteractionEnabled(true);
        if (lastRow >= 0)
            t->scrollToRow(platform::IndexPath::forRow(lastRow, sectionIndex), platform::TableViewScrollPosition::None, true);
    });
    table->reloadData();
}

void MPAgreementsTableViewController::tableViewSectionDidDeleteRowsAtIndexes(MPTableViewSection& section, const std::vector<std::size_t>& rows)
{
    auto table = tableView();
    auto paths = indexPathsForRows(rows, section);
    std::weak_ptr<platform::TableView> weakTable = table;
    // Works like the insertion, with the same duration, but without scrolling. The completion must
    // still turn touches back on, or the table would stay dead after a section is closed.
    platform::View::animate(agreements_table_detail::kInsertionAnimationDuration, [&] {
        table->beginUpdates();
        table->deleteRows(paths, platform::TableViewRowAnimation::Automatic);
        table->endUpdates();
    }, [weakTable](bool) {
        if (auto t = weakTable.lock())
            t->setUserInteractionEnabled(true);
    });
    table->reloadData();
}

void MPAgreementsTableViewController::childTableViewCell(MPAgreementsChildTableViewCell&, const platform::URL& url)
{
    // A link tapped in a row. The cell is not passed on, so the delegate has only the URL to tell
    // links apart.
    if (auto delegate = m_delegate.lock())
        delegate->agreementsTableViewController(*this, url);
}

void MPAgreementsTableViewController::agreementsTableViewSection(MPAgreementsTableViewSection&, const platform::URL& url)
{
    // A link tapped in a section header, passed on in the same way as one in a row; without a
    // delegate the tap is dropped.
    if (auto delegate = m_delegate.lock())
        delegate->agreementsTableViewController(*this, url);
}
