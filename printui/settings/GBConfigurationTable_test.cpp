// The print settings table and its stack: which rows the options and the
// printer give, what touching them opens, what reaches the print info and
// the print screen, the analytics, and how the screen looks.

#include <gtest/gtest.h>

#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "printui/settings/GBConfigurationViewController.h"
#include "printui/settings/GBOrientationCell.h"
#include "printui/settings/GBPapersTableViewController.h"
#include "printui/settings/GBSettingTableViewController.h"
#include "printui/settings/MPPageRangeTableViewController.h"
#include "printui/settings/testing/HitRecorder.h"
#include "printui/settings/testing/SettingsStage.h"
#include "printui/settings/testing/SettingsTestKit.h"
#include "ui/testing/UITestStage.h"

namespace configuration_table_test {

using platform::UserInterfaceIdiom;
using printui_settings_testing::FakePrintScreen;
using printui_settings_testing::HitRecorder;
using printui_settings_testing::StackStage;

// With these eleven bits set, the options hold back none of the rows tested here, so a row missing
// from such a case is down to the printer or the page count.
constexpr GBConfigurationOptions kEverySetting = GBConfigurationOptionPaper | GBConfigurationOptionOrientation
    | GBConfigurationOptionColorMode | GBConfigurationOptionPageOrder | GBConfigurationOptionMedia | GBConfigurationOptionPaperSource
    | GBConfigurationOptionDocumentLayout | GBConfigurationOptionDuplexMode | GBConfigurationOptionQuality
    | GBConfigurationOptionNumberOfCopies | GBConfigurationOptionPageRange;

// The printer allows only the listed values of a setting.
class ListedConstrains : public GBPrintSettingsConstrains {
public:
    // False even while `allowed` has no entries, so the answer does not depend on what a test has
    // listed.
    bool isEmpty() const override { return false; }
    platform::Value availableValuesForSetting(std::string_view key) const override { return allowed[key]; }
    platform::Value allowed { platform::Value::Dictionary {} };
};

// Each test calls makeScreen() first and show() second: show() builds the stack from the info and
// options that makeScreen() put on the shared screen. Print info values set between the two calls
// are in place when the table first appears. After show(), a test has to touch a row, send a
// notification or ask the stack to update before it can expect different rows.
class ConfigurationTable : public ::testing::Test {
protected:
    // A print screen whose print info is on a printer that lets the user
    // change `changeable`, for a document of `pages` pages.
    void makeScreen(GBConfigurationOptions options, std::vector<std::string> changeable, unsigned long pages = 1, bool available = true)
    {
        // The kit is kept because tests later change the printer's service, such as its
        // availability or its constrains, behind the table's back.
        m_kit = printui_settings_testing::makePrinter(std::move(changeable), available);
        // A new print info each time, so values set by one case of a loop do not reach the next.
        // The screen's `calls` and `pageSizeSelection` are not reset here; a looping test that
        // depends on them sets them itself.
        m_screen->info = printui_settings_testing::makePrintInfo(m_kit.printer, pages);
        m_screen->options = options;
    }
    void show(UserInterfaceIdiom idiom, platform::Size size = { 320, 568 })
    {
        // Drops the previous case's window before anything new is built. Without this, make_unique
        // below would build the new stage while the old one still existed.
        m_stage.reset();
        // Set before the stack is made, so that code asking the device for its idiom during
        // construction already gets this case's answer.
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        m_stack = GBConfigurationViewController::configurationViewControllerForController(m_screen);
        m_stack->setInitialPrintInfo(m_screen->info);
        m_stage = std::make_unique<StackStage>(m_stack, idiom, size);
        m_table = m_stack->configurationContentController();
        // Fetched again on every show(), since each call makes a new stack; a table view kept from
        // an earlier case would belong to the old one.
        m_tableView = m_table->tableView();
    }
    // Each section's name with the reuse identifiers of its rows.
    std::vector<std::pair<std::string, std::vector<std::string>>> rows()
    {
        std::vector<std::pair<std::string, std::vector<std::string>>> shown;
        for (int section = 0; section < m_tableView->numberOfSections(); ++section) {
            std::vector<std::string> ids;
            // The cells are asked of the controller and not of the table view, so a row is listed
            // even when the table view holds no cell for it.
            for (int row = 0; row < m_tableView->numberOfRowsInSection(section); ++row)
                ids.push_back(m_table->cellForRow(*m_tableView, { section, row })->reuseIdentifier());
            shown.emplace_back(m_table->nameForSection(section), ids);
        }
        return shown;
    }
    // The index path of the row shown under `identifier`.
    std::optional<platform::IndexPath> rowOf(const std::string& identifier)
    {
        // Searches the cells the table view holds and returns the first match. A row for which it
        // gives no cell is skipped, so a row that exists can still go unfound here although rows()
        // lists it.
        for (int section = 0; section < m_tableView->numberOfSections(); ++section)
            for (int row = 0; row < m_tableView->numberOfRowsInSection(section); ++row)
                if (auto cell = m_tableView->cellForRow({ section, row }); cell && cell->reuseIdentifier() == identifier)
                    return platform::IndexPath { section, row };
        // Several tests dereference the result unchecked, so there the options and the printer
        // must have produced the row; tap() does check it.
        return std::nullopt;
    }
    bool tap(const std::string& identifier)
    {
        auto path = rowOf(identifier);
        // False both when the row is not found and when the touch fails, so tests assert the
        // result before looking at what the touch did.
        return path && m_stage->tapRow(*m_tableView, *path);
    }

    // Declared first, so it is constructed before the other members and destroyed after them: the
    // container outlasts the screen, the stack and the window.
    platform::testing::TemporaryContainer m_container;
    // The table holds its print controller only weakly, so the fixture has to own the screen for
    // as long as the stack is in use.
    std::shared_ptr<FakePrintScreen> m_screen = std::make_shared<FakePrintScreen>();
    printui_settings_testing::PrinterKit m_kit;
    std::shared_ptr<GBConfigurationViewController> m_stack;
    // Declared after m_stack, so the stage is destroyed while the fixture still holds the stack it
    // shows.
    std::unique_ptr<StackStage> m_stage;
    std::shared_ptr<GBConfigurationTableViewController> m_table;
    std::shared_ptr<platform::TableView> m_tableView;
};

using Rows = std::vector<std::pair<std::string, std::vector<std::string>>>;

// A printer setting needs both its option and the printer's consent, except the page range, which
// needs its option and more than one page. A section left without rows is absent altogether, not
// shown empty.
TEST_F(ConfigurationTable, RowsFollowTheOptionsThePrinterAndThePageCount)
{
    struct Case {
        const char* name;
        GBConfigurationOptions options;
        std::vector<std::string> changeable;
        unsigned long pages;
        Rows expected;
    };
    // Leaves out "pageRange", yet the first case expects that row: its three pages are enough.
    // "numberOfCopies" comes back as "GBCopiesCellID", because the copies row has its own kind of
    // cell.
    const std::vector<std::string> printerSettings { "media", "quality", "colorMode", "paperSource", "duplex-mode", "numberOfCopies", "pageOrder" };
    // In the orientation case the printer can change quality and colorMode, but the options ask
    // only for quality, so one print setting is left. In the last case the options ask for colour
    // and duplex while the printer offers only quality; nothing overlaps, so the expected list is
    // empty.
    const Case cases[] = {
        { "everything", kEverySetting, printerSettings, 3,
            { { "PageFormatSection", { "GBPaperCellID", "GBOrientationCellID" } },
                { "DocumentLayoutSection", { "content-composition" } },
                { "PrintSettingsSection",
                    { "media", "quality", "colorMode", "pageRange", "paperSource", "duplex-mode", "GBCopiesCellID", "pageOrder" } } } },
        { "a one-page document has no page range", kEverySetting, { "quality" }, 1,
            { { "PageFormatSection", { "GBPaperCellID", "GBOrientationCellID" } },
                { "DocumentLayoutSection", { "content-composition" } },
                { "PrintSettingsSection", { "quality" } } } },
        { "the printer is not asked about the page range", GBConfigurationOptionPageRange, {}, 2,
            { { "PrintSettingsSection", { "pageRange" } } } },
        { "orientation without paper comes first", GBConfigurationOptionOrientation | GBConfigurationOptionQuality, { "quality", "colorMode" }, 1,
            { { "PageFormatSection", { "GBOrientationCellID" } }, { "PrintSettingsSection", { "quality" } } } },
        { "paper alone", GBConfigurationOptionPaper, printerSettings, 1, { { "PageFormatSection", { "GBPaperCellID" } } } },
        { "settings the printer cannot change", GBConfigurationOptionColorMode | GBConfigurationOptionDuplexMode, { "quality" }, 1, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeScreen(c.options, c.changeable, c.pages);
        show(UserInterfaceIdiom::Phone);
        EXPECT_EQ(rows(), c.expected);
        // No case has more than three sections, so 5 is past the end in all of them. Both calls
        // must cope with such an index and not read beyond the list.
        EXPECT_EQ(m_table->nameForSection(5), "Invalid");
        EXPECT_EQ(m_table->numberOfRows(*m_tableView, 5), 0);
    }
}

TEST_F(ConfigurationTable, WithoutAnAvailablePrinterOneEmptySectionSaysSo)
{
    struct Case {
        const char* name;
        bool hasPrinter;
        UserInterfaceIdiom idiom;
        bool footerView;
        bool footerTitle;
    };
    // A phone gets a footer view in both situations. A tablet gets a footer title, and only when
    // there is no printer at all; an unavailable printer there gives neither.
    const Case cases[] = {
        { "no printer, phone", false, UserInterfaceIdiom::Phone, true, false },
        { "unavailable printer, phone", true, UserInterfaceIdiom::Phone, true, false },
        { "no printer, tablet", false, UserInterfaceIdiom::Pad, false, true },
        { "unavailable printer, tablet", true, UserInterfaceIdiom::Pad, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeScreen(kEverySetting, { "quality" }, 3, false);
        // Replaces the info just made with one that has no printer. The last case keeps the kit's
        // printer, and the check after the loop relies on that.
        if (!c.hasPrinter)
            m_screen->info = printui_settings_testing::makePrintInfo(nullptr, 3);
        show(c.idiom);
        EXPECT_EQ(m_tableView->numberOfSections(), 1);
        EXPECT_EQ(m_tableView->numberOfRowsInSection(0), 0);
        auto footer = m_table->viewForFooter(*m_tableView, 0);
        EXPECT_EQ(static_cast<bool>(footer), c.footerView);
        if (footer) {
            // 320 is the default stage width in show(), so the footer spans the table; the height
            // reported for it must equal the view's own.
            EXPECT_EQ(footer->frame().size.width, 320);
            EXPECT_EQ(m_table->heightForFooter(*m_tableView, 0), footer->frame().size.height);
        }
        auto title = m_table->titleForFooter(*m_tableView, 0);
        EXPECT_EQ(title.has_value(), c.footerTitle);
        if (title) {
            EXPECT_EQ(*title, GBConfigurationTableViewController::noPrintersLabelText());
        }
    }
    // The printer coming back brings the rows.
    m_kit.service->available = true;
    // The service is marked available before the notification goes out, because the table works
    // out its sections again when it is notified. The stack still on show is the last case's,
    // whose current printer is this one; a notification about another printer would be ignored.
    GBPrintersManager::defaultManager()->notifyPrinterAvailabilityChanged(m_kit.printer, 1);
    EXPECT_EQ(m_tableView->numberOfSections(), 3);
}

TEST_F(ConfigurationTable, ValueRowsShowTheirLabelsAndOnlyChoicesOpenAPicker)
{
    makeScreen(kEverySetting, { "quality", "colorMode", "numberOfCopies" }, 1);
    auto constrains = std::make_shared<ListedConstrains>();
    // A single listed value: the colour row still appears, but with nothing to choose from.
    constrains->allowed.set("colorMode", platform::Value::array({ "color" }));
    m_kit.service->constrains = constrains;
    // The service got its constrains after the print info was made. Taking the printer off first
    // makes the next call a real change of printer, so the info meets the printer with the new
    // constrains in place.
    m_screen->info->setPrinter(nullptr);
    m_screen->info->setPrinter(m_kit.printer);
    // Set after the printer was put back, so that the swap cannot affect the value the row is
    // expected to show.
    m_screen->info->setQuality("normal");
    show(UserInterfaceIdiom::Pad, { 1024, 768 });
    auto quality = m_tableView->cellForRow(*rowOf("quality"));
    EXPECT_EQ(quality->textLabel().text(), "Quality");
    ASSERT_TRUE(quality->detailTextLabel());
    EXPECT_EQ(quality->detailTextLabel()->text(), "Normal");
    // Quality has no entry in `allowed` and still counts as a choice; it is the single value
    // listed for colorMode that takes the arrow away there.
    EXPECT_EQ(quality->accessoryType(), platform::TableViewCellAccessoryType::DisclosureIndicator);
    auto colour = m_tableView->cellForRow(*rowOf("colorMode"));
    EXPECT_EQ(colour->accessoryType(), platform::TableViewCellAccessoryType::None) << "one colour mode is no choice";
    EXPECT_EQ(colour->selectionStyle(), platform::TableViewCellSelectionStyle::None);

    // The touch itself must succeed on all three rows, including the colour row with no selection
    // style; what matters is that the settings table stays on top.
    for (const char* still : { "colorMode", "GBCopiesCellID", "GBOrientationCellID" }) {
        ASSERT_TRUE(tap(still)) << still;
        EXPECT_EQ(m_stack->topViewController(), m_table.get()) << still << " opens nothing";
    }
}

TEST_F(ConfigurationTable, AChoiceInAPickerReachesThePrintInfoAndOnATabletTheScreenAtOnce)
{
    // Created before show(), so that the hit for the settings table itself is recorded too.
    HitRecorder hits;
    makeScreen(kEverySetting, { "quality", "duplex-mode" }, 1);
    m_screen->info->setQuality("normal");
    show(UserInterfaceIdiom::Pad, { 1024, 768 });
    ASSERT_TRUE(tap("quality"));
    auto picker = std::dynamic_pointer_cast<GBSettingTableViewController>(m_table->settingsController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(m_stack->topViewController(), picker.get());
    EXPECT_EQ(picker->title(), "Quality");
    // The picker has only just been pushed; laying out the window gives its table rows that can be
    // touched.
    m_stage->window->layoutIfNeeded();
    // The third row is "best". The quality was set to "normal" above, so this is a real change and
    // the final event says YES.
    ASSERT_TRUE(m_stage->tapRow(*picker->tableView(), { 0, 2 }));
    EXPECT_EQ(m_screen->info->quality(), "best");
    EXPECT_EQ(m_screen->calls, std::vector<std::string> { "onChangzAdadeInfo" });

    // A touch on the settings table while the picker is on top only deselects.
    m_table->didSelectRow(*m_tableView, *rowOf("duplex-mode"));
    // With the settings table on top, touching duplex-mode would have made a new picker; the same
    // picker object shows that nothing was pushed.
    EXPECT_EQ(m_table->settingsController(), picker);
    EXPECT_EQ(m_stack->topViewController(), picker.get());

    m_stack->finishConfiguration();
    EXPECT_EQ(m_screen->calls, std::vector<std::string> { "onChangzAdadeInfo" }) << "the tablet's finish tells the screen nothing";
    // There is no "two-sided" entry, so the touch on the covered table left no trace in the
    // analytics either.
    EXPECT_EQ(hits.screens(), (std::vector<std::string> { "/print-preview/print-settings", "/print-preview/print-settings/quality" }));
    EXPECT_EQ(hits.events(), std::vector<std::string> { "Printing/Settings applied/YES/0" });
    EXPECT_TRUE(hits.allCarryTheUserIdentifier());
}

TEST_F(ConfigurationTable, OnAPhoneTheScreenHearsOfChangesWhenDoneIsTouched)
{
    struct Case {
        const char* name;
        bool change;
        const char* event;
    };
    // Done makes the same two calls to the screen in both cases, in the same order, whether or not
    // anything changed. Only the analytics event tells them apart.
    const Case cases[] = { { "changed", true, "Printing/Settings applied/YES/0" }, { "unchanged", false, "Printing/Settings applied/NO/0" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One recorder per case, so the hits of the first case are not counted in the second.
        HitRecorder hits;
        makeScreen(GBConfigurationOptionOrientation | GBConfigurationOptionDuplexMode, { "duplex-mode" }, 1);
        m_screen->info->setDuplexMode("off");
        // The screen outlives each case and makeScreen() leaves `calls` alone; without this the
        // two calls that end the first case would still be there in the second.
        m_screen->calls.clear();
        show(UserInterfaceIdiom::Phone);
        if (c.change) {
            ASSERT_TRUE(tap("duplex-mode"));
            auto picker = std::dynamic_pointer_cast<GBSettingTableViewController>(m_table->settingsController());
            ASSERT_TRUE(picker);
            m_stage->window->layoutIfNeeded();
            ASSERT_TRUE(m_stage->tapRow(*picker->tableView(), { 0, 2 }));
            EXPECT_EQ(m_screen->info->duplexMode(), "long-edge-binding");
            EXPECT_TRUE(m_screen->calls.empty()) << "nothing before Done";
        }
        // In the changed case the picker is still on top of the stack. The button is therefore
        // taken from the settings table's own navigation item and its action sent directly,
        // without going back first.
        auto done = m_table->navigationItem().leftBarButtonItem();
        ASSERT_TRUE(done && done->customView());
        auto button = std::dynamic_pointer_cast<platform::Button>(done->customView());
        ASSERT_TRUE(button);
        EXPECT_EQ(button->titleForState(platform::ControlStateNormal), "Done");
        button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
        EXPECT_EQ(m_screen->calls, (std::vector<std::string> { "onFinishPrintingConfiguration", "onChangzAdadeInfo" }));
        EXPECT_EQ(hits.events(), std::vector<std::string> { c.event });
        auto screens = hits.screens();
        // The "two-sided" screen is recorded when the picker opens, so the unchanged case, which
        // opens none, must have no such hit.
        EXPECT_EQ(std::count(screens.begin(), screens.end(), "/print-preview/print-settings/two-sided"), c.change ? 1 : 0);
    }
}

TEST_F(ConfigurationTable, TheImageSizeRowOffersThePaperOptionsCompositions)
{
    HitRecorder hits;
    // The printer's list of changeable settings is empty: the image size row needs only the
    // document layout option, since its choices come from the print info.
    makeScreen(GBConfigurationOptionDocumentLayout, {}, 1);
    auto compositions = m_screen->info->availableContentCompositions();
    // With a single composition there would be no picker to open and no other value to choose
    // below.
    ASSERT_GT(compositions.size(), 1u) << "the 4 x 6 paper option offers several image sizes";
    show(UserInterfaceIdiom::Pad, { 1024, 768 });
    auto row = m_tableView->cellForRow(*rowOf("content-composition"));
    EXPECT_EQ(row->textLabel().text(), "Image size");
    ASSERT_TRUE(tap("content-composition"));
    auto picker = std::dynamic_pointer_cast<GBSettingTableViewController>(m_table->settingsController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->settingName(), "content-composition");
    EXPECT_EQ(picker->title(), "Image size");
    // Equal counts let an index into `compositions` serve as a row number in the picker, which the
    // touch below relies on.
    ASSERT_EQ(picker->values().count(), compositions.size());
    // Choose a composition other than the current one.
    auto current = m_screen->info->contentComposition();
    int other = 0;
    // Stops at the first composition that differs from the current one: if the current one is at
    // index 0, `other` ends as 1. With no current composition the loop does not run and `other`
    // stays 0.
    while (static_cast<std::size_t>(other) < compositions.size() && current && compositions[static_cast<std::size_t>(other)]->isEqualToObject(*current))
        ++other;
    // Guards the indexing below: `other` equals the size when every composition matched the
    // current one.
    ASSERT_LT(static_cast<std::size_t>(other), compositions.size());
    m_stage->window->layoutIfNeeded();
    ASSERT_TRUE(m_stage->tapRow(*picker->tableView(), { 0, other }));
    ASSERT_TRUE(m_screen->info->contentComposition());
    EXPECT_EQ(m_screen->info->contentComposition()->name(), compositions[static_cast<std::size_t>(other)]->name());
    EXPECT_EQ(m_screen->calls, std::vector<std::string> { "onChangzAdadeInfo" });
    auto screens = hits.screens();
    EXPECT_EQ(std::count(screens.begin(), screens.end(), "/print-preview/print-settings/image-size"), 1);
}

TEST_F(ConfigurationTable, ANewCurrentPrinterRebuildsTheRows)
{
    // The options ask for two settings but this printer changes only one, so the second row can
    // come only from the printer that replaces it.
    makeScreen(GBConfigurationOptionQuality | GBConfigurationOptionColorMode, { "quality" }, 1);
    show(UserInterfaceIdiom::Phone);
    EXPECT_EQ(rows(), (Rows { { "PrintSettingsSection", { "quality" } } }));
    auto other = printui_settings_testing::makePrinter({ "quality", "colorMode" });
    // The print info gets the new printer before the notification, so that the rebuild it sets off
    // reads the new printer's settings.
    m_screen->info->setPrinter(other.printer);
    GBPrintersManager::defaultManager()->notifyCurrentPrinterChanged(other.printer, 0);
    EXPECT_EQ(rows(), (Rows { { "PrintSettingsSection", { "quality", "colorMode" } } }));
    // Another printer's availability changes nothing here.
    other.service->available = false;
    GBPrintersManager::defaultManager()->notifyPrinterAvailabilityChanged(m_kit.printer, 1);
    // The current printer is unavailable by now, so a reload would leave one section with no rows.
    // The section count would be 1 either way; it is the two rows below that prove the
    // notification about the former printer was ignored.
    EXPECT_EQ(m_tableView->numberOfSections(), 1);
    EXPECT_EQ(m_tableView->numberOfRowsInSection(0), 2);
}

TEST_F(ConfigurationTable, ThePaperRowOpensThePaperPickerOnlyWhenThereIsAChoice)
{
    struct Case {
        const char* name;
        bool pageSizeSelection;
        bool opens;
    };
    // The second case still has the paper row with its paper name, and the touch still lands; only
    // the picker is held back.
    const Case cases[] = { { "allowed", true, true }, { "not allowed by the screen", false, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeScreen(GBConfigurationOptionPaper | GBConfigurationOptionOrientation, {}, 1);
        // makeScreen() does not touch this flag, so each case sets it, and does so before the
        // table is shown.
        m_screen->pageSizeSelection = c.pageSizeSelection;
        show(UserInterfaceIdiom::Phone);
        auto paper = m_tableView->cellForRow({ 0, 0 });
        ASSERT_TRUE(paper->detailTextLabel());
        EXPECT_EQ(paper->detailTextLabel()->text(), m_screen->info->paperOption()->humanReadableName());
        ASSERT_TRUE(tap("GBPaperCellID"));
        auto papers = std::dynamic_pointer_cast<GBPapersTableViewController>(m_table->settingsController());
        // show() made a new table for this case, so a picker left from the first case cannot be
        // mistaken for one opened here.
        EXPECT_EQ(static_cast<bool>(papers), c.opens);
        EXPECT_EQ(m_stack->topViewController() != m_table.get(), c.opens);
        if (papers) {
            EXPECT_EQ(papers->availablePaperOptions().size(), m_screen->info->availablePaperOptions().size());
        }
    }
}

TEST_F(ConfigurationTable, TheOrientationAndCopiesRowsWriteThePrintInfo)
{
    makeScreen(kEverySetting, { "numberOfCopies" }, 1);
    m_screen->info->setPrintOrientation(0);
    // Deliberately out of range and set before show(): merely showing the table must write the
    // corrected count back, so 25 becomes 10 with no touch.
    m_screen->info->setNumberOfCopies(25);
    show(UserInterfaceIdiom::Pad, { 1024, 768 });
    EXPECT_EQ(m_screen->info->numberOfCopies(), 10u) << "the copies row brings the count into 1 to 10";
    auto copies = std::dynamic_pointer_cast<MPNumbersControlCell>(m_tableView->cellForRow(*rowOf("GBCopiesCellID")));
    ASSERT_TRUE(copies);
    // Changes the value on the cell itself; the table is the cell's delegate, and that is how the
    // new count gets to the print info.
    copies->setValue(3);
    EXPECT_EQ(m_screen->info->numberOfCopies(), 3u);
    // Covers the correction from 25 to 10 as well: neither that nor the new count is reported,
    // even on a tablet, where other changes are reported at once.
    EXPECT_TRUE(m_screen->calls.empty()) << "the count is not reported";

    auto orientation = std::dynamic_pointer_cast<GBOrientationCell>(m_tableView->cellForRow(*rowOf("GBOrientationCellID")));
    ASSERT_TRUE(orientation);
    orientation->segmentedControl()->setSelectedSegmentIndex(1);
    // Setting the index in code does not stand in for a touch, so the event that a touch would
    // send is sent by hand.
    orientation->segmentedControl()->sendActionsForControlEvents(platform::ControlEventValueChanged);
    EXPECT_EQ(m_screen->info->printOrientation(), 1u);
    EXPECT_EQ(m_screen->calls, std::vector<std::string> { "onChangzAdadeInfo" });
}

TEST_F(ConfigurationTable, ThePageRangeRowFollowsTheDocumentsPageCount)
{
    // The option is set from the start, so the single page is the only thing that keeps the page
    // range row away.
    makeScreen(GBConfigurationOptionQuality | GBConfigurationOptionPageRange, { "quality" }, 1);
    show(UserInterfaceIdiom::Phone);
    EXPECT_EQ(rows(), (Rows { { "PrintSettingsSection", { "quality" } } }));
    m_screen->info->setDocumentPageCount(4);
    // The page count was changed on the print info alone; this call is what makes the table take
    // it up and add the row.
    m_stack->updateConfigurationSettings();
    EXPECT_EQ(rows(), (Rows { { "PrintSettingsSection", { "quality", "pageRange" } } }));
    // Section 0 because the print settings are the only section here, row 1 because quality comes
    // first.
    EXPECT_EQ(m_table->pageRangeCellIndexPath(), (platform::IndexPath { 0, 1 }));
    ASSERT_TRUE(tap("pageRange"));
    EXPECT_TRUE(std::dynamic_pointer_cast<MPPageRangeTableViewController>(m_table->settingsController()));
    // Goes back to the settings table without animation and lays it out, so the next update finds
    // that table on top and not the picker.
    m_stack->popViewController(false);
    m_stage->window->layoutIfNeeded();
    m_screen->info->setDocumentPageCount(1);
    m_stack->updateConfigurationSettings();
    EXPECT_EQ(rows(), (Rows { { "PrintSettingsSection", { "quality" } } }));
}

TEST_F(ConfigurationTable, OnATabletThePopoverIs320WideAndFitsTheMainView)
{
    makeScreen(kEverySetting, { "quality" }, 1);
    ui_testing::MainWindowStage main({ 1024, 768 }, UserInterfaceIdiom::Pad);
    auto stack = MPIPadConfigurationViewController::create(m_screen);
    ASSERT_TRUE(stack);
    EXPECT_FALSE(stack->isModalInPopover());
    // The popover stays 80 below the height of the main view; with a root view 768 high the limit
    // is 688.
    const double limit = main.root->view()->bounds().size.height - 80;
    EXPECT_EQ(stack->maxPreferredContentHeight(), limit);
    // Too large both ways: the width comes down to 320 and the height to the limit.
    stack->setPreferredContentSize({ 500, 2000 });
    EXPECT_EQ(stack->preferredContentSize(), (platform::Size { 320, limit }));
    // The width is fixed, not just capped, so 200 is raised to 320. The height is only capped, so
    // 300, which is under the limit, stays as it is.
    stack->setPreferredContentSize({ 200, 300 });
    EXPECT_EQ(stack->preferredContentSize(), (platform::Size { 320, 300 }));
    EXPECT_EQ(stack->popoverContentSize().width, 320);
    EXPECT_LE(stack->popoverContentSize().height, limit);
}

TEST_F(ConfigurationTable, LooksRightOnAPhoneAndATablet)
{
    struct Case {
        UserInterfaceIdiom idiom;
        const char* reference;
    };
    const Case cases[] = {
        { UserInterfaceIdiom::Phone, "print-settings-table-phone.png" },
        { UserInterfaceIdiom::Pad, "print-settings-table-pad.png" },
    };
    for (const auto& c : cases) {
        // Three pages, so that the page range row is in the picture as well.
        makeScreen(kEverySetting, { "quality", "colorMode", "duplex-mode", "numberOfCopies" }, 3);
        // Quality, copies and orientation are given fixed values so that the picture does not hang
        // on their defaults.
        m_screen->info->setQuality("normal");
        m_screen->info->setNumberOfCopies(2);
        m_screen->info->setPrintOrientation(0);
        // The same size for both idioms, so the two reference images differ because of the idiom
        // and not because of the window.
        show(c.idiom, { 320, 568 });
        // The snapshot draws the window as it stands, so the layout has to be finished first.
        m_stage->window->layoutIfNeeded();
        auto image = platform::snapshotView(*m_stage->window, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), c.reference);
    }
}

} // namespace configuration_table_test
