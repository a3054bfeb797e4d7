// The phone's detail tables of a printer link: the rows they show and the
// screens their rows open.

#include <gtest/gtest.h>

#include "app/shell/MPUIManager.h"
#include "app/shell/MPUIScreenBuilder.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationController.h"
#include "tools/connections/MPiPhoneNetworkTableViewController.h"
#include "tools/screens/MPPrintReportsViewController.h"
#include "tova/resources/MPStringValue.h"

namespace phone_network_table_test {

// Looks strings up the way the controllers do, so the expected texts follow the bundle instead of
// being fixed in the test.
std::string text(const char* key)
{
    return platform::Bundle::mainBundle()->localizedString(key, "");
}

// A read-write string capability that accepts every value, an absent one included, and reports a
// length of 32. The record's Bonjour name is built with it.
class Writable final : public IMPStringCapability {
public:
    std::uint32_t length() const override { return 32; }
    bool isValidValue(const std::optional<std::string>&) const override { return true; }
    MPCapabilityAccess access() const override { return MPCapabilityAccessReadWrite; }
    MPCapabilityType type() const override { return MPCapabilityTypeString; }
};

// Counts the requests that reach it, so a test can tell one delivery from none or several.
class Delegate final : public MPiPhoneNetworkTableViewControllerDelegate {
public:
    void controllerWantsToUpdatePrinterConnectionInformation(MPiPhoneNetworkTableViewController&) override { ++requests; }
    int requests { 0 };
};

// Sets up the shared UI manager and the phone idiom before each test. These are shared objects, so
// TearDown clears the idiom override to keep it from reaching later tests; the screen builder and
// the shared manager stay in place.
class PhoneNetworkTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MPUIManager::sharedManager()->setDefaultUIBuilder(std::make_shared<MPUIScreenBuilder>());
        MPUIManaging::setSharedManager(MPUIManager::sharedManager());
        platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    }
    void TearDown() override { platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
};

// Builds the table on a Wi-Fi record, then checks its rows, its header and its selections. The
// navigation controller is needed for the last part, since didSelectRow pushes through
// navigationController() and opens nothing without one.
TEST_F(PhoneNetworkTableTest, WiFiRowsAndTheScreensTheyOpen)
{
    auto record = std::make_shared<MPNetworkInfo>();
    record->setNetworkType(MPNetworkTypeWireless);
    record->setPowerOn(true);
    record->setIPAddress(std::string("192.0.2.30"));
    record->setHumanReadableSSID(std::string("ExampleNet"));
    record->setBonjourName(MPStringValue::initWithValue(std::string("Office Printer"), std::make_shared<Writable>()));

    auto table = std::make_shared<MPiPhoneWirelessNetworkTableViewController>();
    auto navigation = std::make_shared<platform::NavigationController>(table);
    table->view();
    table->setNetworkInfo(record);

    // The record was given no MAC address or host name, yet their rows stay, with empty values.
    const std::vector<std::pair<std::string, std::string>> expected {
        { text("cWireless"), text("cOn") },
        { text("cBonjourName"), "Office Printer" },
        { text("cNetworkName(SSID)"), "ExampleNet" },
        { text("cIPAddress"), "192.0.2.30" },
        { text("cMacAddress"), "" },
        { text("cHostName"), "" },
        { text("cNetworkReports"), "" },
    };
    auto& tableView = *table->tableView();
    // Fatal on a mismatch, since cellForRow throws for a row past the built cells.
    ASSERT_EQ(tableView.numberOfRowsInSection(0), static_cast<int>(expected.size()));
    for (std::size_t row = 0; row < expected.size(); ++row) {
        auto cell = table->cellForRow(tableView, platform::IndexPath { 0, static_cast<int>(row) });
        const std::string value = cell->detailTextLabel() ? cell->detailTextLabel()->text() : "";
        EXPECT_EQ(std::make_pair(cell->textLabel().text(), value), expected[row]) << row;
        EXPECT_EQ(table->heightForRow(tableView, platform::IndexPath { 0, static_cast<int>(row) }), 48);
    }

    // The header names the link and says what it is for, above the rows.
    auto header = std::dynamic_pointer_cast<MPiPhoneAboutView>(table->viewForHeader(tableView, 0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->titleLabel()->text(), text("cNetwork"));
    EXPECT_EQ(header->summaryLabel()->text(), text("cConnectionsToThzAdadeerThrough_Message"));
    EXPECT_TRUE(header->connectionImage()->image());
    // The bound is the 64 point picture plus the title's font size, set to 18 by the view: 82
    // points.
    EXPECT_GT(table->heightForHeader(tableView, 0), MPiPhoneAboutView::kImageSize + header->titleLabel()->font().pointSize());

    // A plain row opens nothing.
    table->didSelectRow(tableView, platform::IndexPath { 0, 0 });
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // The Bonjour row opens a fresh editor of the record's name each time.
    table->didSelectRow(tableView, platform::IndexPath { 0, 1 });
    // Fatal, because the next step takes the last controller on the stack to be the editor.
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto editor = std::dynamic_pointer_cast<MPBonjourNameViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor, table->editViewController());
    // The editor works on the record's own value object, not on a copy of the name.
    EXPECT_EQ(editor->valueName(), record->bonjourName());
    navigation->popViewController(false);
    table->didSelectRow(tableView, platform::IndexPath { 0, 1 });
    // The first editor is still held here, so the second can't reuse its address and the
    // comparison does prove a new object.
    EXPECT_NE(navigation->viewControllers().back(), editor);
    navigation->popViewController(false);
    // The last row opens the network reports.
    table->didSelectRow(tableView, platform::IndexPath { 0, 6 });
    EXPECT_TRUE(std::dynamic_pointer_cast<MPNetworkReportsViewController>(navigation->viewControllers().back()));
}

// Covers the wireless direct table's rows, its header and the hand-over of a request to the
// delegate. No row is selected, so no navigation controller is needed.
TEST_F(PhoneNetworkTableTest, WirelessDirectTablePassesTheLookUpRequestOn)
{
    auto record = std::make_shared<MPNetworkInfo>();
    record->setNetworkType(MPNetworkTypeWirelessDirect);
    record->setConnected(true);
    record->setHumanReadableSSID(std::string("DIRECT-ab-Example"));
    auto table = std::make_shared<MPiPhoneWirelessDirectTableViewController>();
    table->view();
    table->setNetworkInfo(record);
    EXPECT_EQ(table->cells().size(), 3u);
    auto header = std::dynamic_pointer_cast<MPiPhoneAboutView>(table->viewForHeader(*table->tableView(), 0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->titleLabel()->text(), text("cVQWirelessDirect"));
    EXPECT_EQ(header->summaryLabel()->text(), text("cDirectConnectionsToThzAdadeer_Message"));
    // A narrow table wraps the summary onto more lines, so the header grows.
    auto narrow = platform::makeView<MPiPhoneAboutView>();
    // The two spaces cut the string into words of 50, 69 and 79 letters, giving the label places
    // to wrap. The text widths compared below are 200 - 32 = 168 and 2000 - 32 = 1968.
    narrow->setupWithTitle("Title", "icon-wdp-large", std::string(200, 'x').replace(50, 1, " ").replace(120, 1, " "));
    EXPECT_GT(narrow->sizeThatFits(platform::Size { 200, 0 }).height, narrow->sizeThatFits(platform::Size { 2000, 0 }).height);

    auto delegate = std::make_shared<Delegate>();
    // The table keeps only a weak reference, so the local shared_ptr has to live until the request
    // below.
    table->setDelegate(delegate);
    auto editor = std::make_shared<MPWirelessDirectNameViewController>();
    // Calls the delegate method directly, in the editor's place; the editor is only an argument
    // and is never shown.
    table->controllerRequestToUpdatePrinterConnectionInformation(*editor);
    EXPECT_EQ(delegate->requests, 1);
}

} // namespace phone_network_table_test
