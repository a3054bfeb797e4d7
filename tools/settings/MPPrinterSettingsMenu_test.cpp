// The printer settings menu of each idiom: its rows, the screens they open
// and the tablet's first row shown on appear.

#include <gtest/gtest.h>

#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/NavigationController.h"
#include "tools/screens/MPPrinterToolsViewController.h"
#include "tools/settings/MPGeneralSettingsDeviceInfoHolder.h"
#include "tools/settings/MPPrinterInfoTableViewController.h"
#include "tools/settings/MPPrinterSettingsTableViewController.h"
#include "tools/settings/MPiPadSettingsMasterViewController.h"
#include "tools/testing/ToolsJobsFixture.h"
#include "tova/testing/TOVAResourceCoding.h"
#include "ui/MPDynamicStyleTableViewCell.h"

namespace printer_settings_menu_test {

// Sets the idiom for one test and clears the override when the scope ends, also when an ASSERT
// leaves the test early. It does not bring back an earlier override, so scopes must not be nested.
class IdiomScope {
public:
    explicit IdiomScope(platform::UserInterfaceIdiom idiom) { platform::Device::currentDevice()->setUserInterfaceIdiom(idiom); }
    ~IdiomScope() { platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
};

// Flattens the sections into one list in display order. The entries are the text keys the rows
// were made with, not localized words.
std::vector<std::string> titles(MPPrinterSettingsTableViewController& menu)
{
    std::vector<std::string> found;
    for (const auto& section : menu.deviceInfoHolders())
        for (const auto& row : section.rows)
            found.push_back(row->title());
    return found;
}

// Stands in for the split view and keeps the controllers the menu wants shown in the right pane,
// in the order they were asked for. Requests to push are ignored, so they cannot disturb the
// counts.
class ShownScreens : public IMPiPadSettingsMasterViewControllerDelegate {
public:
    void settingsMasterViewControllerWantsToShowControllerAnimated(platform::ViewController&, const platform::ViewControllerRef& controller,
        bool) override
    {
        shown.push_back(controller);
    }
    void settingsMasterViewControllerWantsToPushControllerAnimated(platform::ViewController&, const platform::ViewControllerRef&, bool) override { }
    std::vector<platform::ViewControllerRef> shown;
};

TEST(MPPrinterSettingsMenu, ThePhoneMenuListsSuppliesFirstAndPushesTheToolsScreen)
{
    IdiomScope phone(platform::UserInterfaceIdiom::Phone);
    auto tile = std::make_shared<MPGeneralSettingsDeviceInfoHolder>();
    EXPECT_EQ(tile->presentationStyle(), 1);
    auto menu = std::dynamic_pointer_cast<MPiPhonzAdadeerSettingsViewController>(tile->contentViewController());
    ASSERT_TRUE(menu);
    // A second call must return the same object; a new menu each time would lose its state
    // whenever the tile is asked again.
    EXPECT_EQ(tile->contentViewController(), menu) << "made once";
    // Selecting a row pushes onto the menu's navigation controller, so the menu needs one even
    // though nothing is displayed.
    auto navigation = std::make_shared<platform::NavigationController>(menu);
    menu->view();
    // There is no window to drive the screen here, so the test loads the view and announces its
    // appearance itself.
    menu->viewWillAppear(false);
    EXPECT_EQ(menu->title(), platform::localized("cPrinterSettings"));
    ASSERT_EQ(menu->deviceInfoHolders().size(), 1u);
    EXPECT_EQ(menu->deviceInfoHolders()[0].titleKey, "cGeneralSettings");
    // The order counts as well as the content, because rows are selected by index below: row 3 is
    // the tools screen.
    EXPECT_EQ(titles(*menu), (std::vector<std::string> { "cSupplies", "cPrinterInformation", "cPrinterReports", "cPrinterTools" }));
    auto table = menu->tableView();
    // The header is the localized text in capitals, while the section itself still holds the key.
    EXPECT_EQ(menu->titleForHeader(*table, 0), "GENERAL SETTINGS");
    menu->didSelectRow(*table, platform::IndexPath::forRow(3, 0));
    EXPECT_TRUE(std::dynamic_pointer_cast<MPPrinterToolsViewController>(navigation->viewControllers().back()));
}

// A row whose value (a registered printer's e-mail address) is too long
// to sit beside its title on a phone: its cell puts the value under the
// title and the row grows to hold both, and the title shows once.
TEST(MPPrinterSettingsMenu, ARowWithALongValueGrowsToHoldItAndShowsItsTitleOnce)
{
    // Sets nothing but the value, so the title seen below must have been put there by the code
    // under test.
    struct LongValue : MPDeviceInfoHolder {
        using MPDeviceInfoHolder::MPDeviceInfoHolder;
        void updateTableViewCell(platform::TableViewCell& cell) override
        {
            if (auto* styled = dynamic_cast<MPDynamicStyleTableViewCell*>(&cell))
                styled->detailTextLabel()->setText("walk-printer@print.example.com");
        }
    };
    IdiomScope phone(platform::UserInterfaceIdiom::Phone);
    auto tile = std::make_shared<MPGeneralSettingsDeviceInfoHolder>();
    auto menu = std::dynamic_pointer_cast<MPiPhonzAdadeerSettingsViewController>(tile->contentViewController());
    ASSERT_TRUE(menu);
    auto navigation = std::make_shared<platform::NavigationController>(menu);
    menu->view();
    menu->viewWillAppear(false);
    // Adds the section straight to the menu's own list, which deviceInfoHolders returns by
    // reference. With one section before, the list now has two and the path below points at
    // section 1, row 0.
    menu->deviceInfoHolders().push_back({ "cWebServices", { std::make_shared<LongValue>("cVQWendra", "email") } });
    auto table = menu->tableView();
    table->reloadData();
    const auto path = platform::IndexPath::forRow(0, static_cast<int>(menu->deviceInfoHolders().size()) - 1);
    auto cell = std::dynamic_pointer_cast<MPDynamicStyleTableViewCell>(menu->cellForRow(*table, path));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), platform::localized("cVQWendra"));
    // The qualified call reaches the label of the base cell, not the one this cell type offers
    // under the same name. Text in both would draw the title twice.
    EXPECT_TRUE(cell->platform::TableViewCell::textLabel().text().empty()) << "no second title";
    const double height = menu->heightForRow(*table, path);
    // 48 is the least row height, so only a greater value shows that the row grew. The next check
    // asks for at least what the cell needs at this table width.
    EXPECT_GT(height, 48.0) << "the value goes under the title";
    EXPECT_GE(height, cell->calculateHeigthForWidth(table->frame().size.width));
    EXPECT_EQ(menu->heightForRow(*table, platform::IndexPath::forRow(0, 0)), 48.0) << "a short row keeps the least height";
}

TEST(MPPrinterSettingsMenu, TheTabletMenuShowsItsFirstRowsScreenOnAppear)
{
    IdiomScope pad(platform::UserInterfaceIdiom::Pad);
    auto master = std::make_shared<MPiPadSettingsMasterViewController>();
    auto shown = std::make_shared<ShownScreens>();
    master->setDelegate(shown);
    master->view();
    auto menu = master->contentViewController();
    EXPECT_EQ(titles(*menu), (std::vector<std::string> { "cPrinterInformation", "cPrinterReports", "cPrinterTools" }));
    // The tablet list has no supplies row, so the tools screen is row 2 here and not row 3 as on
    // the phone.
    menu->didSelectRow(*menu->tableView(), platform::IndexPath::forRow(2, 0));
    // Exactly one request, the one made by the selection: loading the view alone must not have
    // asked for a screen.
    ASSERT_EQ(shown->shown.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<MPPrinterToolsViewController>(shown->shown[0]));
}

// On the tablet a screen pushed over the menu in the left pane (the
// advanced settings) owns the right pane: a row's update while it is up
// does not bring the first row's screen back over its page.
TEST(MPPrinterSettingsMenu, ARowUpdateLeavesTheRightPaneToTheScreenOverTheMenu)
{
    IdiomScope pad(platform::UserInterfaceIdiom::Pad);
    auto master = std::make_shared<MPiPadSettingsMasterViewController>();
    auto shown = std::make_shared<ShownScreens>();
    master->setDelegate(shown);
    auto navigation = std::make_shared<platform::NavigationController>(master);
    master->view();
    auto menu = master->contentViewController();
    auto table = menu->tableView();
    // Clears the selection before each update, so that a row still selected cannot be the reason
    // why nothing is shown.
    auto unselect = [&] {
        if (auto selected = table->indexPathForSelectedRow())
            table->deselectRow(*selected, false);
    };
    auto& row = *menu->deviceInfoHolders()[0].rows[0];

    // A bare view controller will do, since it matters only that something lies over the menu.
    navigation->pushViewController(std::make_shared<platform::ViewController>(), false);
    // Drops what was requested during loading, so that the list holds just the effect of the
    // update that follows.
    shown->shown.clear();
    unselect();
    menu->deviceInfoHolderDidUpdate(row);
    EXPECT_TRUE(shown->shown.empty()) << "the screen over the menu keeps the right pane";

    // Repeats the same update with the menu on top again. This shows that the first check passed
    // because of the covering screen and not because updates never show anything.
    navigation->popViewController(false);
    unselect();
    menu->deviceInfoHolderDidUpdate(row);
    ASSERT_EQ(shown->shown.size(), 1u) << "the menu on top shows its first row's screen";
    EXPECT_TRUE(std::dynamic_pointer_cast<MPPrinterInfoTableViewController>(shown->shown[0]));
}

} // namespace printer_settings_menu_test

namespace printer_info_screen_test {

class PrinterInfoTest : public toolstest::ToolsJobsTest {
protected:
    void TearDown() override
    {
        // The devices manager is shared by the whole process, so a device left current would carry
        // over into the next test.
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        ToolsJobsTest::TearDown();
    }
};

// Asks the screen for a fresh cell, so it sees a row's present value without waiting for the table
// to reload. A missing label or another kind of cell gives an empty string, which makes the
// function fit for polling.
std::string detail(MPPrinterInfoTableViewController& screen, int section, int row)
{
    auto table = screen.tableView();
    auto cell = std::dynamic_pointer_cast<MPDynamicStyleTableViewCell>(screen.cellForRow(*table, platform::IndexPath::forRow(row, section)));
    return cell && cell->detailTextLabel() ? cell->detailTextLabel()->text() : std::string();
}

TEST_F(PrinterInfoTest, TheRowsShowThePrintersIdentityAfterOneReloadForTheBurst)
{
    // Set before the screen exists, because viewWillAppear is where the screen picks up the
    // current device.
    MPDevicesManager::defaultManager()->setCurrentDevice(simulatedDevice());
    auto screen = std::make_shared<MPPrinterInfoTableViewController>();
    auto navigation = std::make_shared<platform::NavigationController>(screen);
    screen->view();
    screen->viewWillAppear(false);
    EXPECT_EQ(screen->title(), platform::localized("cPrinterInformation"));
    ASSERT_EQ(screen->deviceInfoHolders().size(), 2u);
    // The indices used below depend on this layout: in section 0, row 2 is the model name, 3 the
    // product number and 4 the serial number; in section 1, row 0 is the language and 1 the
    // country.
    EXPECT_EQ(screen->deviceInfoHolders()[0].rows.size(), 7u);
    EXPECT_EQ(screen->deviceInfoHolders()[1].rows.size(), 2u);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return detail(*screen, 0, 4) == "Virtual_EXAMPLE0000001"; }));
    EXPECT_EQ(detail(*screen, 0, 2), "Steward Demo Printer 100 series");
    EXPECT_EQ(detail(*screen, 0, 3), "SDP100");
    // The preferences may arrive later than the identity, so they get a wait of their own.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !detail(*screen, 1, 1).empty(); }));
    EXPECT_EQ(detail(*screen, 1, 0), "English") << "the language by name, not the printer's code";
    EXPECT_EQ(detail(*screen, 1, 1), "United States") << "the country by name, not the printer's code";
    // The reload follows the last update by 0.5 s, so the values can be right before the counter
    // has moved.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return screen->refreshCount() >= 1; })) << "reloaded after the updates";
    // Seven and two rows make nine, so a reload for each would reach about 9. The limit of 5
    // leaves room for updates that come in several separate bursts.
    EXPECT_LT(screen->refreshCount(), 5) << "updates arriving together give one reload, not one each";
}

// On a phone the model name does not fit beside its title: the row must be
// tall enough for the value to sit whole under the title.
TEST_F(PrinterInfoTest, APhoneRowTooNarrowForTitleAndValueShowsTheValueWhole)
{
    // The idiom must be set before the screen is made and loaded, since the layout depends on it.
    printer_settings_menu_test::IdiomScope phone(platform::UserInterfaceIdiom::Phone);
    MPDevicesManager::defaultManager()->setCurrentDevice(simulatedDevice());
    auto screen = std::make_shared<MPPrinterInfoTableViewController>();
    auto navigation = std::make_shared<platform::NavigationController>(screen);
    screen->view();
    screen->viewWillAppear(false);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return detail(*screen, 0, 2) == "Steward Demo Printer 100 series"; }));
    // Waits for the delayed reload too, so that it does not fall into the measuring below.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return screen->refreshCount() >= 1; }));
    auto table = screen->tableView();
    // The width of 320 is what forces the model name under its title.
    table->setFrame({ 0, 0, 320, 1000 }); // every row on screen
    table->reloadData();
    // The label frames read below are set by layout, so it has to run now and not at some later
    // turn of the run loop.
    table->layoutIfNeeded();
    struct Case {
        int row;
        bool wraps;
    } cases[] = { { 2, true }, { 3, false }, { 4, true } }; // model name, product number, serial number
    for (const auto& c : cases) {
        const auto path = platform::IndexPath::forRow(c.row, 0);
        // Takes the cell from the table, unlike the detail helper, because a newly made cell would
        // not have been laid out in its row.
        auto cell = std::dynamic_pointer_cast<MPDynamicStyleTableViewCell>(table->cellForRow(path));
        ASSERT_TRUE(cell);
        const auto& label = *cell->detailTextLabel();
        const platform::Rect value = label.frame(), title = cell->textLabel()->frame();
        // Works out the height the wrapped text needs at the width the label was given, to compare
        // it with the height it got.
        const double needed = platform::TextLayout::measure(label.text(), label.font(), value.size.width, 0, platform::LineBreakMode::WordWrap).height;
        EXPECT_GT(value.size.width, 0) << label.text();
        // The half point here and below allows for rounding in the layout.
        EXPECT_GE(value.size.height, needed - 0.5) << label.text() << ": the value is cut";
        EXPECT_GE(value.origin.y, 0) << label.text();
        // The lower edge must lie inside the row: a value at 24 with a height of 20 ends at 44 and
        // fits a row of 44, but not one of 40.
        EXPECT_LE(value.origin.y + value.size.height, cell->contentView().bounds().size.height + 0.5) << label.text() << ": the value runs out of its row";
        // The short product number has to stay beside its title, so a layout that moved every
        // value below would fail as well.
        EXPECT_EQ(cell->style() == MPDynamicStyleTableViewCell::kSubtitleStyle, c.wraps) << label.text();
        if (c.wraps)
            EXPECT_GE(value.origin.y, title.origin.y + title.size.height - 0.5) << "the value sits under its title";
    }
}
} // namespace printer_info_screen_test

namespace printer_settings_web_services_test {

class WebServicesTest : public toolstest::ToolsJobsTest {
protected:
    void TearDown() override
    {
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        // The test sets the idiom directly and can leave early through an ASSERT, so the override
        // is cleared here, where it happens in either case.
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
        ToolsJobsTest::TearDown();
    }
};

// Gives the section keys before localization, so the expected lists do not depend on the language.
std::vector<std::string> sectionTitles(MPPrinterSettingsTableViewController& menu)
{
    std::vector<std::string> titles;
    for (const auto& section : menu.deviceInfoHolders())
        titles.push_back(section.titleKey);
    return titles;
}

TEST_F(WebServicesTest, TheWebServicesSectionComesSecondWhenThePrinterAllowsEmailPrinting)
{
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    struct Case {
        const char* name;
        bool capable;
        bool allowed;
    };
    // Both conditions are needed for the section; the second and third rows each take away one of
    // them.
    const Case cases[] = { { "capable and allowed", true, true }, { "capable, not allowed", true, false }, { "not capable", false, true } };
    for (const auto& c : cases) {
        printer().reset();
        std::string config = tovatest::demoPrinterDocument("/Wendra/WendraConfigDyn.xml");
        const std::string off = "<ep:EmailService>disabled</ep:EmailService>";
        auto at = config.find(off);
        // Should the demo document stop containing this text, the allowed case would quietly run
        // with e-mail printing off; this stops the test instead.
        ASSERT_NE(at, std::string::npos);
        if (c.allowed)
            config.replace(at, off.size(), "<ep:EmailService>enabled</ep:EmailService>");
        // Both the document and the capability are in place before the device becomes current, so
        // the menu cannot start from the state of the case before.
        printer().setDocument("/Wendra/WendraConfigDyn.xml", config);
        auto device = simulatedDevice();
        device->setIsWendraCapable(c.capable);
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
        auto menu = std::make_shared<MPiPhonzAdadeerSettingsViewController>();
        auto navigation = std::make_shared<platform::NavigationController>(menu);
        menu->view();
        menu->viewWillAppear(false);
        if (c.capable && c.allowed) {
            // The section depends on the printer's answer, so it appears some time after the menu
            // does.
            ASSERT_TRUE(platform::testing::spinUntil([&] { return menu->deviceInfoHolders().size() == 2; })) << c.name;
            EXPECT_EQ(sectionTitles(*menu), (std::vector<std::string> { "cGeneralSettings", "cWebServices" })) << c.name;
            // The row comes first and the section second: this is the first row of the web
            // services section.
            menu->didSelectRow(*menu->tableView(), platform::IndexPath::forRow(0, 1));
            EXPECT_EQ(navigation->viewControllers().back()->title(), platform::localized("cVQWendra")) << c.name;
        } else {
            // An absent section proves something only once the configuration has been asked for,
            // which is expected even of a printer that is not capable. The further 0.5 s gives the
            // answer time to add the section wrongly; running out of time is the good outcome.
            ASSERT_TRUE(platform::testing::spinUntil([] { return printer().requestCount("/Wendra/WendraConfigDyn.xml") > 0; })) << c.name;
            platform::testing::spinUntil([&] { return menu->deviceInfoHolders().size() > 1; }, 0.5);
            EXPECT_EQ(sectionTitles(*menu), (std::vector<std::string> { "cGeneralSettings" })) << c.name;
        }
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
    }
}

} // namespace printer_settings_web_services_test
