// The tablet's printer connections screen against the printer simulator:
// the picture follows each link's state, the administrator's lock makes a
// name read-only, editing one pane covers the other, and a rename comes
// back into the pane's row.

#include <gtest/gtest.h>

#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/net/NetworkFacts.h"
#include "tools/MPPrinterConnectionsViewController.h"
#include "tools/testing/ToolsJobsFixture.h"
#include "tova/resources/MPStringValue.h"
#include "ui/MPNavigationController.h"

namespace tablet_connections_test {

using platform::testing::spinUntil;

// Looks the expected text up in the bundle, so the comparisons hold in whatever language the tests
// run.
std::string text(const char* key)
{
    return platform::Bundle::mainBundle()->localizedString(key, "");
}

// Power defaults to on, so a case spells it out just where the radio is switched off. The access
// point's picture follows the connected flag, while a Wi-Fi adapter that is powered but not
// connected still counts as on.
std::shared_ptr<MPNetworkInfo> adapter(MPNetworkType type, bool connected, bool powerOn = true)
{
    auto record = std::make_shared<MPNetworkInfo>();
    record->setNetworkType(type);
    record->setConnected(connected);
    record->setPowerOn(powerOn);
    return record;
}

// The picture's images for one list: a link that is off shows a cross and
// dashed lines, one on but not in use a check with the outer line dashed,
// one in use solid lines throughout.
TEST(MPiPadConnectionSchemeViewController, ThePictureFollowsEachLinksState)
{
    struct Case {
        const char* name;
        MPNetworkSchemeDataProvider::NetworkInfoList list;
        std::vector<std::string> network;       // indicator, ring, in-printer line, out-printer line, rule
        std::vector<std::string> wirelessDirect; // the same
    };
    // The lists differ in few places: on but not in use changes just the fourth entry to a dashed
    // line, and off changes the first four. The grey rule stays the same in all three.
    const std::vector<std::string> inUse { "SchemeBig_indicator_Check", "ShemeB_Circle_Small_Solid", "ShemeB_Line_Small_Solid",
        "ShemeB_Line_Small_Solid", "ShemeB_GrayLine" };
    const std::vector<std::string> onNotUsed { "SchemeBig_indicator_Check", "ShemeB_Circle_Small_Solid", "ShemeB_Line_Small_Solid",
        "ShemeB_Line_Small_Dash", "ShemeB_GrayLine" };
    const std::vector<std::string> off { "SchemeBig_indicator_Cross", "ShemeB_Circle_Small_Dash", "ShemeB_Line_Small_Dash",
        "ShemeB_Line_Small_Dash", "ShemeB_GrayLine" };
    // A link without an adapter record has no pictures at all, not even the rule, which is
    // different from a link that is off.
    const std::vector<std::string> none { "", "", "", "", "" };
    const Case cases[] {
        { "wired connected, access point off", { adapter(MPNetworkTypeWired, true), adapter(MPNetworkTypeWirelessDirect, false) }, inUse, off },
        { "Wi-Fi on but not joined, access point on", { adapter(MPNetworkTypeWireless, false), adapter(MPNetworkTypeWirelessDirect, true) },
            onNotUsed, onNotUsed },
        { "Wi-Fi off, no access point", { adapter(MPNetworkTypeWireless, false, false) }, off, none },
        { "no adapters", {}, none, none },
    };
    for (const auto& c : cases) {
        MPNetworkSchemeDataProvider provider;
        provider.setNetworkInfoList(c.list);
        // A new controller for each case keeps pictures set by the previous case from satisfying
        // this one.
        auto scheme = std::make_shared<MPiPadConnectionSchemeViewController>();
        scheme->updateWithNetworkSchemaDataProvider(provider);
        const std::vector<std::string> network { scheme->imageNameOf(scheme->networkIndicator), scheme->imageNameOf(scheme->networkIndicatorBorder),
            scheme->imageNameOf(scheme->networkInPrinter), scheme->imageNameOf(scheme->networkOutPrinter),
            scheme->imageNameOf(scheme->networkTableLine) };
        const std::vector<std::string> direct { scheme->imageNameOf(scheme->wirelessDirectIndicator),
            scheme->imageNameOf(scheme->wirelessDirectIndicatorBorder), scheme->imageNameOf(scheme->wirelessDirectInPrinter),
            scheme->imageNameOf(scheme->wirelessDirectOutPrinter), scheme->imageNameOf(scheme->wirelessDirectTableLine) };
        EXPECT_EQ(network, c.network) << c.name;
        EXPECT_EQ(direct, c.wirelessDirect) << c.name;
        // Every named image exists as artwork; an empty entry shows none.
        EXPECT_EQ(static_cast<bool>(scheme->networkIndicator->image()), !c.network[0].empty()) << c.name;
        // The router picture is expected in each case, even with no adapters.
        EXPECT_TRUE(scheme->routerConnection->image()) << c.name;
        // Finding the prefix at position 0 means the label starts with it. The network name after
        // the colon is left open, since this test sets no name of its own.
        EXPECT_EQ(scheme->SSIDLabel->text().rfind(text("cNetworkName") + ": ", 0), 0u) << c.name;
    }
    // These two pairs of key and value have no picture, so the lookup must give an empty result.
    EXPECT_FALSE(MPiPadConnectionSchemeViewController::imageForKey("routerAvailabilityImageName", 2));
    EXPECT_FALSE(MPiPadConnectionSchemeViewController::imageForKey("connectionAvailabilityIndicatorImageNames", 0));
    // Without a record the pane still gets its four row heights.
    EXPECT_EQ(MPiPadWirelessDirectViewController::rowHeightsWithNetworkInfo(nullptr), (std::vector<double> { 44, 44, 65, 176 }));
}

// Gives each test a simulated printer as the current device, a tablet idiom and a fixed Wi-Fi
// name. All three are set on shared objects or static overrides, so whatever SetUp changes
// TearDown has to put back.
class TabletConnectionsTest : public toolstest::ToolsJobsTest {
protected:
    // The base fixture goes first, and the idiom and network name are in place before a test body
    // creates a screen.
    void SetUp() override
    {
        ToolsJobsTest::SetUp();
        platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
        device = simulatedDevice();
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
    }
    // Undoes SetUp in reverse order: the manager lets go of the device before the base fixture is
    // torn down, and clearing the overrides keeps them from leaking into other tests.
    void TearDown() override
    {
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
        ToolsJobsTest::TearDown();
    }
    // The screen shown and its retrieval and administrator questions done.
    std::shared_ptr<MPConnectionDetailedViewController> open()
    {
        auto screen = std::make_shared<MPConnectionDetailedViewController>();
        // Held in the fixture so that the navigation controller outlives this call; a second
        // open() replaces it.
        navigation = std::make_shared<MPNavigationController>(screen);
        screen->view();
        // No window drives the screen here, so the test makes the appearance call itself. Progress
        // must show as soon as it returns, before any answer has been processed.
        screen->viewWillAppear(false);
        EXPECT_TRUE(screen->showsProgress());
        // EXPECT is used since gtest's ASSERT macros return without a value and so cannot stand in
        // a function that returns the screen.
        EXPECT_TRUE(spinUntil([&] { return !screen->showsProgress(); }, 30));
        return screen;
    }
    // The administrator's switch in the adapter's hardware configuration.
    void setAdminDisabled(const char* resourceType)
    {
        const char* path = "/IoMgmt/Adapters.xml";
        // Works on a copy of the simulator's document; nothing changes for the printer until
        // setDocument puts the copy back.
        auto document = *printer().document(path);
        // The angle brackets make this match the whole text of an element, not a longer name that
        // merely contains the type.
        auto type = document.find(std::string(">") + resourceType + "<");
        ASSERT_NE(type, std::string::npos) << resourceType;
        // The type stands after the hardware configuration, so the search goes back to the start
        // of the adapter and then forward to the end of its configuration.
        auto start = document.rfind("<io:Adapter>", type);
        auto end = document.find("</io:HardwareConfig>", start);
        // If this adapter had no configuration, the search would have run on to a later adapter's,
        // or to npos, and end would lie behind the type.
        ASSERT_LT(end, type) << resourceType;
        const std::string off = "<dd:AdminDisabled>false</dd:AdminDisabled>";
        // An explicit false is removed first so that the flag does not appear twice. The
        // comparison with end also rejects npos and a flag of a later adapter. The erased text is
        // 42 characters long and lies before end, so an end of 500 becomes 458.
        if (auto flag = document.find(off, start); flag < end) {
            document.erase(flag, off.size());
            end -= off.size();
        }
        // Inserting at end puts the flag just inside the closing tag of the configuration.
        document.insert(end, "<dd:AdminDisabled>true</dd:AdminDisabled>");
        printer().setDocument(path, document);
    }

    std::shared_ptr<MPDevice> device;
    std::shared_ptr<MPNavigationController> navigation;
};

TEST_F(TabletConnectionsTest, TheAdministratorsLockMakesTheNameReadOnly)
{
    struct Case {
        bool wifiLocked;
        bool accessPointLocked;
    };
    // The reset removes the flags written by an earlier pass, since setAdminDisabled changes the
    // simulator's stored document.
    for (const Case c : { Case { false, false }, Case { true, true } }) {
        printer().reset();
        if (c.wifiLocked)
            setAdminDisabled("WifiAdapter");
        if (c.accessPointLocked)
            setAdminDisabled("AccessPointAdapter");
        auto screen = open();
        EXPECT_FALSE(screen->showsError());
        auto network = screen->wirelessNetworkViewController();
        ASSERT_TRUE(network->networkInfo()) << c.wifiLocked;
        EXPECT_FALSE(screen->networkNavigation()->view()->isHidden());
        // The title depends on the kind of adapter the simulator reports, so the expected text is
        // chosen from the same record.
        EXPECT_EQ(network->title(), text(network->networkInfo()->networkType() == MPNetworkTypeWired ? "cWiredNetwork" : "cWirelessNetwork"));
        auto bonjour = network->networkInfo()->bonjourName();
        ASSERT_TRUE(bonjour && bonjour->capability());
        // A lock leaves the capability in place and turns its access to unknown. Comparing two
        // booleans checks both directions: locked names are unknown and unlocked ones are not.
        EXPECT_EQ(bonjour->capability()->access() == MPCapabilityAccessUnknown, c.wifiLocked);
        // A locked name opens no editor.
        EXPECT_EQ(static_cast<bool>(network->cellsInfo().nameViewController()), !c.wifiLocked);
        auto direct = screen->wirelessDirectViewController();
        // The access point's name is compared just when its record, SSID and capability are all
        // present.
        if (direct->networkInfo() && direct->networkInfo()->SSID() && direct->networkInfo()->SSID()->capability())
            EXPECT_EQ(direct->networkInfo()->SSID()->capability()->access() == MPCapabilityAccessUnknown, c.accessPointLocked);
        // The Bonjour row is 65 points high, the others 44.
        auto& table = *network->tableView();
        // Seven rows are the four plain ones, the Bonjour name, the network name and the reports;
        // a wired adapter would have six, without the network name.
        EXPECT_EQ(table.numberOfRowsInSection(0), 7);
        EXPECT_EQ(network->heightForRow(table, platform::IndexPath { 0, 1 }), 65);
        EXPECT_EQ(network->heightForRow(table, platform::IndexPath { 0, 0 }), 44);
        // Takes the screen through its disappearance before the next pass resets the printer and
        // opens another one.
        screen->viewWillDisappear(false);
        screen->viewDidDisappear(false);
    }
}

TEST_F(TabletConnectionsTest, ABonjourRenameCoversTheOtherPaneAndComesBackIntoItsRow)
{
    auto screen = open();
    auto network = screen->wirelessNetworkViewController();
    ASSERT_TRUE(network->networkInfo());
    auto& table = *network->tableView();
    // The cover starts hidden, so its later appearance is owed to the selection.
    EXPECT_TRUE(screen->dimView()->isHidden());
    // Row 1 is the Bonjour row, and selecting it pushes the editor that was placed in its
    // descriptor.
    network->didSelectRow(table, platform::IndexPath { 0, 1 });
    // The cast gives null if another kind of screen is on top, such as the reports.
    auto editor = std::dynamic_pointer_cast<MPBonjourNameViewController>(screen->networkNavigation()->viewControllers().back());
    ASSERT_TRUE(editor);
    EXPECT_FALSE(screen->dimView()->isHidden());
    EXPECT_EQ(screen->dimView()->frame(), screen->wirelessDirectView()->frame());

    const auto before = table.cellForRow(platform::IndexPath { 0, 0 });
    // Loads the editor's view and announces its appearance before editing starts, as a real
    // presentation would.
    editor->view();
    editor->viewWillAppear(false);
    editor->edit();
    editor->textField()->setText("Office");
    editor->save();
    // The save finishes later. Waiting for either outcome lets a refused rename fail at the next
    // line instead of using up the whole wait.
    ASSERT_TRUE(spinUntil([&] { return editor->isModified() || editor->failureAlert(); }, 30));
    ASSERT_TRUE(editor->isModified());
    // Popping without animation and then announcing the appearance stands for the user's way back;
    // this is when the cover must go and the row take the new name.
    screen->networkNavigation()->popViewController(false);
    network->viewWillAppear(false);
    EXPECT_TRUE(screen->dimView()->isHidden());
    // Compared with the name the editor holds after saving, not with the typed text.
    EXPECT_EQ(network->networkInfo()->bonjourName()->value(), std::optional<std::string>(editor->name()));
    // Asks the data source for the cell again, so the text checked is filled from the current
    // record.
    auto cell = network->dataSource()->cellForRow(table, platform::IndexPath { 0, 1 });
    ASSERT_TRUE(cell->detailTextLabel());
    EXPECT_EQ(cell->detailTextLabel()->text(), editor->name());
}

TEST_F(TabletConnectionsTest, NoPrinterOrAFailedRetrievalShowsTheErrorView)
{
    // Takes away the device that SetUp made current, so there is nothing to retrieve from.
    MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
    auto screen = std::make_shared<MPConnectionDetailedViewController>();
    screen->view();
    // open() cannot be used here because it expects progress to show; the error has to be there at
    // once, without waiting.
    screen->viewWillAppear(false);
    EXPECT_TRUE(screen->showsError());
    EXPECT_FALSE(screen->showsProgress());
    // No links: both panes hidden.
    EXPECT_TRUE(screen->networkNavigation()->view()->isHidden());
    EXPECT_TRUE(screen->directNavigation()->view()->isHidden());
    // The screen stays landscape even when it has nothing but the error to show.
    EXPECT_EQ(screen->supportedInterfaceOrientations(), static_cast<unsigned>(platform::OrientationMaskLandscape));
}

} // namespace tablet_connections_test
