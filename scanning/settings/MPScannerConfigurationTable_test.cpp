// The scan settings table in its phone sheet and tablet popover, driven as
// a user would: which rows the scanner's capabilities give, what touching
// a row opens and which screen views it sends, how a change reaches the
// settings and the scan screen, and how the screen looks.

#include <gtest/gtest.h>

#include "app/shell/MPUIManager.h"
#include "app/shell/MPUIScreenBuilder.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "printui/settings/GBSettingTableViewController.h"
#include "printui/settings/testing/HitRecorder.h"
#include "printui/settings/testing/SettingsStage.h"
#include "scanning/settings/MPScanSettingCell.h"
#include "scanning/settings/MPScanSettingSwitcherCell.h"
#include "scanning/settings/MPScannerConfigurationController.h"
#include "scanning/settings/testing/ScanSettingsTestKit.h"
#include "ui/MPPopoverController.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/testing/UITestStage.h"

namespace scanner_configuration_table_test {

using platform::UserInterfaceIdiom;
using printui_settings_testing::HitRecorder;
using printui_settings_testing::StackStage;
using scanning_settings_testing::RecordingScanScreen;
using scanning_settings_testing::ScannerSpec;

// Fixture that runs the real table inside its navigation stack. A test calls makeScreen() to
// choose the scanner and then show() to build the stack on it; the tap helpers work on the table
// show() stored last, so they need a show() first. Tests read the outcome from m_screen->info and
// m_screen->calls.
class ScannerConfigurationTable : public ::testing::Test {
protected:
    // The application's theme, as its root controller installs it.
    void SetUp() override
    {
        // The UI manager is shared by the whole process, so the builder found here is kept and put
        // back in TearDown(); otherwise the theme would leak into tests that run later.
        m_previousBuilder = MPUIManager::sharedManager()->defaultUIBuilder();
        MPUIManager::sharedManager()->setDefaultUIBuilder(std::make_shared<MPUIScreenBuilder>());
    }
    void TearDown() override
    {
        // The window goes first, while the theme it was built with is still installed; only then
        // is the earlier builder put back.
        m_stage.reset();
        MPUIManager::sharedManager()->setDefaultUIBuilder(m_previousBuilder);
    }
    // Replaces the scanner and the settings but leaves a table already on screen with its old
    // ones. Call show() afterwards to see the new scanner.
    void makeScreen(const ScannerSpec& spec)
    {
        m_kit = scanning_settings_testing::makeScanner(spec);
        m_screen->info = scanning_settings_testing::makeScanInfo(m_kit);
    }
    // Builds a new stack on m_screen->info and shows it in a window of the given size. It may be
    // called repeatedly in one test: m_stack, m_table and m_tableView are replaced each time, so
    // pointers taken from an earlier show() refer to the old screen.
    void show(UserInterfaceIdiom idiom, platform::Size size = { 320, 568 })
    {
        // Takes the old window down before the device changes its idiom, so that a phone screen is
        // not on display while the device already reports a tablet.
        m_stage.reset();
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        if (idiom == UserInterfaceIdiom::Pad)
            m_stack = MPIPadScannerConfigurationController::create(m_screen->info, m_screen, 1);
        else
            m_stack = MPIPhoneScannerConfigurationController::create(m_screen->info, m_screen, 1);
        m_stage = std::make_unique<StackStage>(m_stack, idiom, size);
        m_table = m_stack->rootController();
        m_tableView = m_table->tableView();
    }
    // Each section's setting names, in row order.
    std::vector<std::vector<std::string>> rows()
    {
        // Asks the controller itself for each cell, so the result is what the data source gives,
        // wherever the table is scrolled. A cell of another class shows up as "?" and makes the
        // comparison fail instead of being passed over.
        std::vector<std::vector<std::string>> shown;
        for (int section = 0; section < m_tableView->numberOfSections(); ++section) {
            std::vector<std::string> names;
            for (int row = 0; row < m_tableView->numberOfRowsInSection(section); ++row) {
                auto cell = std::dynamic_pointer_cast<MPScanSettingCell>(m_table->cellForRow(*m_tableView, { section, row }));
                names.push_back(cell ? cell->settingName() : "?");
            }
            shown.push_back(names);
        }
        return shown;
    }
    // Searches the cells of the table view, not fresh ones from the controller as rows() does,
    // because the taps have to land on what is on display. The first match wins; nullopt means
    // that no such row was found.
    std::optional<platform::IndexPath> rowOf(const std::string& setting)
    {
        for (int section = 0; section < m_tableView->numberOfSections(); ++section)
            for (int row = 0; row < m_tableView->numberOfRowsInSection(section); ++row)
                if (auto cell = std::dynamic_pointer_cast<MPScanSettingCell>(m_tableView->cellForRow({ section, row }));
                    cell && cell->settingName() == setting)
                    return platform::IndexPath { section, row };
        return std::nullopt;
    }
    bool tap(const std::string& setting)
    {
        // A missing row gives false without touching anything, so ASSERT_TRUE(tap(...)) also
        // checks that the row exists.
        auto path = rowOf(setting);
        return path && m_stage->tapRow(*m_tableView, *path);
    }
    // Null when the scanner offers no noise row or when the row's cell is of another class;
    // tapSwitch() turns that into false.
    std::shared_ptr<MPScanSettingSwitcherCell> switcherCell()
    {
        auto path = rowOf("backgroundNoiseRemoval");
        return path ? std::dynamic_pointer_cast<MPScanSettingSwitcherCell>(m_tableView->cellForRow(*path)) : nullptr;
    }
    // A finger's tap in the middle of the noise switch.
    bool tapSwitch()
    {
        auto cell = switcherCell();
        if (!cell)
            return false;
        // The switch gets its frame from layout, so layout must be done before its rectangle is
        // converted; a stale frame would send the tap elsewhere.
        m_stage->window->layoutIfNeeded();
        auto& switcher = *cell->switcher();
        // The window takes taps in its own coordinates, while bounds() is in those of the switch,
        // hence the conversion.
        auto rect = switcher.convertRectTo(switcher.bounds(), m_stage->window.get());
        // Each tap gets a later timestamp than the one before: the first is at 101, the second at
        // 102. Two taps in one test therefore stay two separate touches.
        m_time += 1;
        m_stage->window->tap({ rect.midX(), rect.midY() }, m_time);
        m_stage->window->layoutIfNeeded();
        return true;
    }

    // Declared first, so it is set up before the other members and destroyed after them; whatever
    // they still do on the way out finds the container in place.
    platform::testing::TemporaryContainer m_container;
    // The test holds the strong reference to the scan screen; the stack knows it only weakly as
    // its owner. Resetting this member is how a test makes the scan screen go away.
    std::shared_ptr<RecordingScanScreen> m_screen = std::make_shared<RecordingScanScreen>();
    scanning_settings_testing::ScannerKit m_kit;
    std::shared_ptr<MPScannerConfigurationController> m_stack;
    std::unique_ptr<StackStage> m_stage;
    std::shared_ptr<MPScannerConfigurationTableViewController> m_table;
    std::shared_ptr<platform::TableView> m_tableView;
    double m_time { 100 };
    std::shared_ptr<MPUIScreenBuilding> m_previousBuilder;
};

using Rows = std::vector<std::vector<std::string>>;

// Two rules show in the cases: the source row needs at least two sources to choose from, and the
// switch row depends on noise support alone. Both sections exist even when they have no rows, so
// section numbers stay fixed.
TEST_F(ScannerConfigurationTable, RowsFollowTheScannersCapabilities)
{
    struct Case {
        const char* name;
        ScannerSpec spec;
        Rows rows;
        const char* noiseFooter;
    };
    const char* explanation = "Cleans up specks and faint shading behind the text of the page.";
    // The braces of a spec are sources, noise support and availability. The first case has two
    // sources and noise support but is not available, and so must lose all its rows, the switch
    // and its explanation included.
    const Case cases[] = {
        { "unavailable scanner", { { "Platen", "Adf" }, true, false }, { {}, {} }, "" },
        { "single input source", { { "Platen" }, false }, { { "contentType", "quality", "colorSpace" }, {} }, "" },
        { "no input source list", { {}, false }, { { "contentType", "quality", "colorSpace" }, {} }, "" },
        { "two sources", { { "Platen", "Adf" }, false }, { { "contentType", "inputSourceType", "quality", "colorSpace" }, {} }, "" },
        { "noise removal", { { "Platen", "Adf" }, true },
            { { "contentType", "inputSourceType", "quality", "colorSpace" }, { "backgroundNoiseRemoval" } }, explanation },
        { "noise removal, one source", { { "Adf" }, true }, { { "contentType", "quality", "colorSpace" }, { "backgroundNoiseRemoval" } },
            explanation },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeScreen(c.spec);
        show(UserInterfaceIdiom::Phone);
        EXPECT_EQ(m_table->title(), "Scan Settings");
        EXPECT_EQ(m_tableView->style(), platform::TableViewStyle::Grouped);
        EXPECT_EQ(m_tableView->numberOfSections(), 2);
        EXPECT_EQ(rows(), c.rows);
        // The two footers differ when there is nothing to say: the first section has no footer
        // text at all (nullopt), while the noise section answers with an empty string if its
        // switch is absent.
        EXPECT_EQ(m_table->titleForFooter(*m_tableView, 0), std::nullopt);
        EXPECT_EQ(m_table->titleForFooter(*m_tableView, 1), c.noiseFooter);
    }
}

// The table builds its sections once and keeps them, so new settings must drop them. The first
// rows() call makes sure that they were already built for the one-source scanner; show() is not
// called again, so the change has to come from updateWithScanInfo().
TEST_F(ScannerConfigurationTable, NewSettingsRebuildTheRows)
{
    makeScreen({ { "Platen" }, false });
    show(UserInterfaceIdiom::Phone);
    EXPECT_EQ(rows(), (Rows { { "contentType", "quality", "colorSpace" }, {} }));
    auto richer = scanning_settings_testing::makeScanner({ { "Platen", "Adf" }, true });
    m_stack->updateWithScanInfo(scanning_settings_testing::makeScanInfo(richer));
    EXPECT_EQ(rows(), (Rows { { "contentType", "inputSourceType", "quality", "colorSpace" }, { "backgroundNoiseRemoval" } }));
}

TEST_F(ScannerConfigurationTable, TouchingAListRowPushesItsValueListAndSendsItsScreenView)
{
    struct Case {
        const char* setting;
        const char* title;
        const char* screen;
    };
    const Case cases[] = {
        { "contentType", "Type", "/scan/settings/type" },
        { "inputSourceType", "Source", "/scan/settings/source" },
        { "quality", "Quality", "/scan/settings/quality" },
        { "colorSpace", "Color", "/scan/settings/color" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // Created before show(), because the table's own "/scan/settings" view is sent while the
        // screen appears. A new recorder for each case keeps the expected list at exactly two
        // entries.
        HitRecorder hits;
        makeScreen({ { "Platen", "Adf" }, true });
        show(UserInterfaceIdiom::Phone);
        ASSERT_TRUE(tap(c.setting));
        auto list = std::dynamic_pointer_cast<GBSettingTableViewController>(m_table->settingsViewController());
        ASSERT_TRUE(list);
        EXPECT_EQ(m_stack->topViewController(), list.get());
        EXPECT_EQ(list->settingName(), c.setting);
        EXPECT_EQ(list->title(), c.title);
        // The table has several base classes, and its delegate part need not start at the same
        // address as the object. The cast picks that part so that the two pointers can be
        // compared.
        EXPECT_EQ(list->delegate().get(), static_cast<MPSettingsChangeNotifierDelegate*>(m_table.get()));
        EXPECT_EQ(hits.screens(), (std::vector<std::string> { "/scan/settings", c.screen }));
        EXPECT_TRUE(hits.allCarryTheUserIdentifier());
    }
}

// A list is opened and closed first, because the point is what happens to a list the table still
// holds: touching the switch row must let go of it and clear its delegate.
TEST_F(ScannerConfigurationTable, TouchingTheSwitchRowPushesNothingAndSendsNoScreenView)
{
    HitRecorder hits;
    makeScreen({ { "Platen", "Adf" }, true });
    show(UserInterfaceIdiom::Phone);
    ASSERT_TRUE(tap("quality"));
    // This copy keeps the list alive after the table has dropped it; without it there would be no
    // object left whose delegate could be checked.
    auto earlier = m_table->settingsViewController();
    ASSERT_TRUE(earlier);
    m_stack->popViewController(false);
    m_stage->window->layoutIfNeeded();
    // Counted after the return to the table, so that views sent by opening the list or by coming
    // back are not blamed on the switch row.
    const auto screensBefore = hits.screens().size();

    ASSERT_TRUE(tap("backgroundNoiseRemoval"));
    EXPECT_EQ(m_stack->topViewController(), m_table.get());
    EXPECT_FALSE(m_table->settingsViewController());
    EXPECT_FALSE(earlier->delegate()) << "the earlier list no longer reports to the table";
    EXPECT_EQ(hits.screens().size(), screensBefore);
}

TEST_F(ScannerConfigurationTable, TheNoiseSwitchSetsTheSettingAndReportsTheChangeAsNumbers)
{
    makeScreen({ { "Platen", "Adf" }, true });
    // Gives the switch a known start before the table is built, so that the first tap is sure to
    // go from off to on.
    m_screen->info->setBackgroundNoiseRemoval(false);
    show(UserInterfaceIdiom::Phone);
    auto log = std::make_shared<std::vector<scanning_settings_testing::ReportedChange>>();
    auto recorder = std::make_shared<scanning_settings_testing::ChangeLogDelegate>(log);
    // Takes the place of the navigation controller as the table's delegate, so the reports land in
    // the log and do not reach the scan screen in this test.
    m_table->setDelegate(recorder);

    struct Step {
        bool from;
        bool to;
    };
    // The second step starts where the first ended, so its "from" value shows that the table
    // reports the setting as it stood before the tap and not a value remembered from the start.
    const Step steps[] = { { false, true }, { true, false } };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.to);
        const auto before = log->size();
        ASSERT_TRUE(tapSwitch());
        // Exactly one report for a tap; a second one, for example from both the switch and its
        // row, would fail here.
        ASSERT_EQ(log->size(), before + 1);
        const auto& change = log->back();
        EXPECT_EQ(change.name, "backgroundNoiseRemoval");
        EXPECT_TRUE(change.from.isNumber() && change.to.isNumber());
        EXPECT_EQ(change.from.boolValue(), step.from);
        EXPECT_EQ(change.to.boolValue(), step.to);
        EXPECT_EQ(m_screen->info->backgroundNoiseRemoval(), std::optional<bool>(step.to));
    }
}

TEST_F(ScannerConfigurationTable, AChangedSettingGoesIntoTheSettingsAndAnUnknownOneIntoItsAttributes)
{
    makeScreen({ { "Platen", "Adf" }, true });
    show(UserInterfaceIdiom::Phone);
    auto log = std::make_shared<std::vector<scanning_settings_testing::ReportedChange>>();
    auto recorder = std::make_shared<scanning_settings_testing::ChangeLogDelegate>(log);
    m_table->setDelegate(recorder);
    auto& info = *m_screen->info;

    struct Case {
        const char* setting;
        platform::Value to;
    };
    const Case cases[] = {
        { "inputSourceType", platform::Value("Adf") },
        { "colorSpace", platform::Value("Gray") },
        { "exampleEdgeFill", platform::Value("White") },
        { "exampleCount", platform::Value(3) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        // Calls the table as a value list would, with the table standing in as the notifier and an
        // empty old value. This allows keys that no row offers, such as "exampleCount".
        m_table->settingsChangeNotifierDidChangeSetting(*m_table, c.setting, platform::Value(), c.to);
        // Known and unknown keys alike must be found in the attribute dictionary; the typed
        // getters checked after the loop show that the known ones also arrived as real settings.
        EXPECT_EQ(info.attributes()[c.setting], c.to);
        ASSERT_FALSE(log->empty());
        EXPECT_EQ(log->back().name, c.setting);
        EXPECT_EQ(log->back().to, c.to);
    }
    EXPECT_EQ(info.inputSourceType(), "Adf");
    EXPECT_EQ(info.colorSpace(), "Gray");
    EXPECT_EQ(log->size(), 4u);
}

// A choice goes through the settings' own setters: a new quality brings
// the scanner's preset resolution for it (draft: the smallest resolution,
// normal: the highest up to 300 dpi).
TEST_F(ScannerConfigurationTable, AChosenQualityBringsItsPresetResolution)
{
    makeScreen({ { "Platen", "Adf" }, false });
    // The scanner's resolutions are set before the source and the quality, because choosing a
    // quality picks from them. Of 75, 150, 300 and 600, "Normal" gives 300, since 600 is above its
    // limit, and "Draft" gives 75.
    m_kit.service->resolutions = scanning_testing::FakeScanService::resolutionsOf({ 75, 150, 300, 600 });
    m_kit.service->minimumResolution = { 75, 75 };
    m_screen->info->setInputSourceType("Platen");
    m_screen->info->setQuality("Normal");
    // Makes sure that the start is 300 by 300, so that 75 by 75 at the end can only come from the
    // choice in the list.
    ASSERT_EQ(m_screen->info->scanResolution(), (platform::Size { 300, 300 }));
    show(UserInterfaceIdiom::Phone);
    ASSERT_TRUE(tap("quality"));
    auto list = std::dynamic_pointer_cast<GBSettingTableViewController>(m_table->settingsViewController());
    ASSERT_TRUE(list);
    m_stage->window->layoutIfNeeded();
    // Row 0 of the quality list is "Draft". The tap goes through the list, its delegate (the
    // table) and the settings, the same way as a user's choice.
    ASSERT_TRUE(m_stage->tapRow(*list->tableView(), { 0, 0 }));
    EXPECT_EQ(m_screen->info->quality(), "Draft");
    EXPECT_EQ(m_screen->info->scanResolution(), (platform::Size { 75, 75 }));
}

TEST_F(ScannerConfigurationTable, OnATabletEveryChangeReachesTheScanScreenAtOnce)
{
    makeScreen({ { "Platen", "Adf" }, true });
    // Starts from another quality than the one chosen below, so that tapping "Draft" is a real
    // change.
    m_screen->info->setQuality("Normal");
    show(UserInterfaceIdiom::Pad, MPIPadScannerConfigurationController::kPopoverSize);
    EXPECT_FALSE(m_stack->isModalInPopover());
    EXPECT_EQ(m_stack->preferredContentSize(), (platform::Size { 320, 360 }));
    EXPECT_FALSE(m_table->navigationItem().leftBarButtonItem()) << "no Done button in the popover";

    ASSERT_TRUE(tap("quality"));
    auto list = std::dynamic_pointer_cast<GBSettingTableViewController>(m_table->settingsViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(m_stack->preferredContentSize(), (platform::Size { 320, 360 })) << "a pushed list keeps the popover's size";
    m_stage->window->layoutIfNeeded();
    ASSERT_TRUE(m_stage->tapRow(*list->tableView(), { 0, 0 }));
    EXPECT_EQ(m_screen->info->quality(), "Draft");
    // One call for one change, although the list is still open: the popover does not wait for the
    // user to go back or to close it.
    EXPECT_EQ(m_screen->calls, std::vector<std::string> { "changeScanInfo" });

    // The switch sits in the root table, so the quality list must be popped and the table laid out
    // again before the switch can be tapped.
    m_stack->popViewController(false);
    m_stage->window->layoutIfNeeded();
    ASSERT_TRUE(tapSwitch());
    EXPECT_EQ(m_screen->info->backgroundNoiseRemoval(), std::optional<bool>(true));
    // The list holds both changes, so the second entry comes from the switch; one entry would mean
    // that only value lists are announced.
    EXPECT_EQ(m_screen->calls, (std::vector<std::string> { "changeScanInfo", "changeScanInfo" }));
}

// Makes one change through a list and one through the switch, since both must be written into the
// settings without a call to the scan screen. Done is then the first and only call.
TEST_F(ScannerConfigurationTable, OnAPhoneTheScanScreenHearsOnlyOfDone)
{
    makeScreen({ { "Platen", "Adf" }, true });
    show(UserInterfaceIdiom::Phone);
    ASSERT_TRUE(tap("colorSpace"));
    auto list = std::dynamic_pointer_cast<GBSettingTableViewController>(m_table->settingsViewController());
    ASSERT_TRUE(list);
    m_stage->window->layoutIfNeeded();
    ASSERT_TRUE(m_stage->tapRow(*list->tableView(), { 0, 1 }));
    EXPECT_EQ(m_screen->info->colorSpace(), "Gray");
    m_stack->popViewController(false);
    m_stage->window->layoutIfNeeded();
    ASSERT_TRUE(tapSwitch());
    EXPECT_TRUE(m_screen->calls.empty()) << "changes are written at once but not announced before Done";

    auto done = m_table->navigationItem().leftBarButtonItem();
    // The bar item wraps a button as its custom view, and the touch has to be sent to that button,
    // not to the item.
    ASSERT_TRUE(done && done->customView());
    auto* phone = dynamic_cast<MPIPhoneScannerConfigurationController*>(m_stack.get());
    ASSERT_TRUE(phone);
    EXPECT_EQ(done, phone->doneButton());
    auto button = std::dynamic_pointer_cast<platform::Button>(done->customView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->titleForState(platform::ControlStateNormal), "Done");
    button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_EQ(m_screen->calls, std::vector<std::string> { "finishConfiguration" });

    // The owner is held weakly: once the scan screen is gone, Done tells nobody.
    auto calls = m_screen->calls;
    // Drops the last strong reference to the scan screen. From here on m_screen is null and must
    // not be used in this test.
    m_screen.reset();
    EXPECT_FALSE(m_stack->owner());
    // No expectation follows: the check is that the action returns normally although its owner is
    // gone.
    button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
}

TEST_F(ScannerConfigurationTable, LooksRightInThePhoneSheetAndTheTabletPopover)
{
    // Sets the values that the rows display, so that the pictures do not depend on the defaults.
    // It runs once for each picture, because each needs fresh settings.
    auto prepare = [&] {
        makeScreen({ { "Platen", "Adf" }, true });
        m_screen->info->setContentType("Document");
        m_screen->info->setInputSourceType("Platen");
        m_screen->info->setBackgroundNoiseRemoval(true);
    };
    {
        SCOPED_TRACE("phone sheet");
        prepare();
        show(UserInterfaceIdiom::Phone);
        m_stage->window->layoutIfNeeded();
        // Scale 1 gives one pixel per point, so the picture's size follows from the window's size
        // alone.
        auto image = platform::snapshotView(*m_stage->window, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), "scan-settings-table-phone.png");
    }
    // Removes the phone window before the stage below switches to the tablet idiom.
    m_stage.reset();
    {
        // As the tablet scan screen shows it: in a popover under its settings button.
        SCOPED_TRACE("tablet popover");
        prepare();
        // The window leaves room for the whole popover: the button's rectangle ends at 20 + 30 =
        // 50, and 360 points of content below it reach about 410 of 480.
        ui_testing::MainWindowStage main({ 480, 480 }, UserInterfaceIdiom::Pad);
        main.root->view()->setBackgroundColor(platform::Color::whiteColor());
        auto stack = MPIPadScannerConfigurationController::create(m_screen->info, m_screen, 1);
        UIViewController_UIAdditions::setupNavigationBarForPopover(*stack->rootController());
        auto popover = MPPopoverController::create(stack);
        popover->presentPopoverFromRect({ 220, 20, 40, 30 }, main.root->view(), platform::PopoverArrowDirectionUp, false, {});
        main.window->layoutIfNeeded();
        // Checked after layout, to show that presenting the stack has not changed the size it asks
        // for.
        EXPECT_EQ(stack->preferredContentSize(), (platform::Size { 320, 360 }));
        auto image = platform::snapshotView(*main.window, 1);
        ASSERT_TRUE(image.ok());
        platform::testing::expectMatchesReference(*image.value(), "scan-settings-table-pad.png");
        // Closes the popover while the window it hangs in still exists; the window goes at the end
        // of this block.
        popover->dismissPopoverAnimated(false, {});
    }
}

} // namespace scanner_configuration_table_test
