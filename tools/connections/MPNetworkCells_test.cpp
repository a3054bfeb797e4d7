// The rows and cells that show one printer network adapter in the
// connection screens' key/value tables.

#include <gtest/gtest.h>

#include "app/shell/MPUIManager.h"
#include "app/shell/MPUIScreenBuilder.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/TableView.h"
#include "tools/connections/MPConnectionTableCellQueueManager.h"
#include "tools/connections/MPNetworkCellsInfo.h"
#include "tools/screens/MPPrintReportsViewController.h"
#include "tova/resources/MPStringValue.h"

namespace network_cells_test {

using platform::UserInterfaceIdiom;

// Expected texts are looked up by key in the main bundle, so the cases don't depend on the wording
// of one language.
std::string text(const char* key)
{
    return platform::Bundle::mainBundle()->localizedString(key, "");
}

// A string capability in which only the access varies. The length is fixed and each value passes
// as valid, so a difference between two cases comes from the access alone.
class Capability final : public IMPStringCapability {
public:
    explicit Capability(MPCapabilityAccess access) : m_access(access) { }
    std::uint32_t length() const override { return 32; }
    bool isValidValue(const std::optional<std::string>&) const override { return true; }
    MPCapabilityAccess access() const override { return m_access; }
    MPCapabilityType type() const override { return MPCapabilityTypeString; }

private:
    MPCapabilityAccess m_access;
};

// A value with a capability of that access; none for no capability.
std::shared_ptr<IMPStringValue> value(const std::string& text, std::optional<MPCapabilityAccess> access)
{
    // A null capability is a different case from one whose access is MPCapabilityAccessUnknown:
    // the first leaves nothing to ask, the second answers Unknown. LinkAndBonjourValues runs both.
    return MPStringValue::initWithValue(text, access ? std::make_shared<Capability>(*access) : nullptr);
}

// Both flags are parameters because the link text weighs them by type: a wired adapter with either
// flag set is expected to read On, while a Wi-Fi adapter that is connected but powered off reads
// Off. The remaining fields are constants, so the expected rows can spell them out.
std::shared_ptr<MPNetworkInfo> adapter(MPNetworkType type, bool connected, bool powerOn)
{
    auto record = std::make_shared<MPNetworkInfo>();
    record->setNetworkType(type);
    record->setConnected(connected);
    record->setPowerOn(powerOn);
    record->setIPAddress(std::string("192.0.2.20"));
    record->setHostName(std::string("printer-example"));
    record->setHardwareAddress(std::string("02005E10000A"));
    record->setHumanReadableSSID(std::string("ExampleNet"));
    record->setBonjourName(value("Office Printer", MPCapabilityAccessReadWrite));
    return record;
}

// Title and value text of each row as the table shows them; custom rows as "*".
std::vector<std::pair<std::string, std::string>> shown(MPNetworkCellsInfo& info, const std::vector<MPKeyValueRowDescriptor>& rows)
{
    std::vector<std::pair<std::string, std::string>> texts;
    // A missing name or value is listed as an empty string, so a row without a valueKey and a row
    // whose key yields nothing look alike in the result.
    for (const auto& row : rows) {
        // The style alone doesn't decide. On the tablet the Bonjour row has customStyle set but
        // still carries a name, so it is listed with its text; only a nameless custom row, as on
        // the phone, becomes "*".
        if (row.customStyle && !row.name)
            texts.emplace_back("*", "*");
        else
            texts.emplace_back(row.name.value_or(""), row.valueKey ? info.valueForKey(*row.valueKey).value_or("") : "");
    }
    return texts;
}

class NetworkCellsTest : public ::testing::Test {
protected:
    // Runs before each test body, so the screen builder and the shared manager are in place before
    // a cells info is asked for rows and their editors.
    void SetUp() override
    {
        MPUIManager::sharedManager()->setDefaultUIBuilder(std::make_shared<MPUIScreenBuilder>());
        MPUIManaging::setSharedManager(MPUIManager::sharedManager());
    }
    // The idiom is set on the shared device and would outlive the test. Both idiom loops end on
    // the tablet, so without this reset a later test that chooses no idiom would run as a tablet.
    void TearDown() override { platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
    static void useIdiom(UserInterfaceIdiom idiom) { platform::Device::currentDevice()->setUserInterfaceIdiom(idiom); }
};

// Runs both adapter kinds in both idioms. The idiom changes how the name rows are described, the
// kind changes the first title and whether there is a network name row; address, host and reports
// rows stay the same.
TEST_F(NetworkCellsTest, AdapterRowsFollowTheKindAndTheIdiom)
{
    using Rows = std::vector<std::pair<std::string, std::string>>;
    const auto ip = std::pair { text("cIPAddress"), std::string("192.0.2.20") };
    // The record holds the address as twelve digits without separators, 02005E10000A; the row is
    // expected to show it in pairs with colons.
    const auto mac = std::pair { text("cMacAddress"), std::string("02:00:5E:10:00:0A") };
    const auto host = std::pair { text("cHostName"), std::string("printer-example") };
    const auto reports = std::pair { text("cNetworkReports"), std::string() };
    const auto bonjourPad = std::pair { text("cBonjourName"), std::string("Office Printer") };
    const auto custom = std::pair { std::string("*"), std::string("*") };
    const auto ssidPad = std::pair { text("cNetworkName(SSID)"), std::string("ExampleNet") };
    struct Case {
        const char* name;
        UserInterfaceIdiom idiom;
        MPNetworkType type;
        Rows expected;
    };
    // Wi-Fi has seven rows against six for wired: the network name comes in at index 2, right
    // after the Bonjour name, and pushes the rest down by one.
    const Case cases[] {
        { "wired phone", UserInterfaceIdiom::Phone, MPNetworkTypeWired, { { text("cWired"), text("cOn") }, custom, ip, mac, host, reports } },
        { "wired tablet", UserInterfaceIdiom::Pad, MPNetworkTypeWired, { { text("cWired"), text("cOn") }, bonjourPad, ip, mac, host, reports } },
        { "Wi-Fi phone", UserInterfaceIdiom::Phone, MPNetworkTypeWireless, { { text("cWireless"), text("cOn") }, custom, custom, ip, mac, host, reports } },
        { "Wi-Fi tablet", UserInterfaceIdiom::Pad, MPNetworkTypeWireless, { { text("cWireless"), text("cOn") }, bonjourPad, ssidPad, ip, mac, host, reports } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the rows are built, since their names and heights depend on the idiom
        // at that moment.
        useIdiom(c.idiom);
        MPWirelessNetworkCellsInfo info;
        info.setNetworkInfo(adapter(c.type, true, true));
        const auto rows = info.cellsValuesAndKeys();
        EXPECT_EQ(shown(info, rows), c.expected);
        // The Bonjour row is custom and opens its editor; the reports row opens the phone's report screen.
        ASSERT_GE(rows.size(), 2u);
        EXPECT_TRUE(rows[1].customStyle);
        // The phone leaves the height unset. On the tablet,
        // MPiPadWirelessNetworkViewController::heightForRow takes the 65 from here and uses its
        // base height for rows without one.
        EXPECT_EQ(rows[1].height, c.idiom == UserInterfaceIdiom::Pad ? std::optional<double>(65) : std::nullopt);
        EXPECT_TRUE(std::dynamic_pointer_cast<MPBonjourNameViewController>(rows[1].detailsController));
        EXPECT_EQ(rows[1].detailsController, info.nameViewController());
        // Compares pointers: the editor holds the record's own value object, not a copy with the
        // same text.
        EXPECT_EQ(info.nameViewController()->valueName(), info.networkInfo()->bonjourName());
        EXPECT_TRUE(std::dynamic_pointer_cast<MPNetworkReportsViewController>(rows.back().detailsController));
        // The last row is left out because the reports screen was checked above, and index 1
        // because it holds the editor. On Wi-Fi this leaves the network name at index 2, which
        // opens nothing.
        for (std::size_t i = 0; i + 1 < rows.size(); ++i)
            if (i != 1)
                EXPECT_FALSE(rows[i].detailsController) << i;
        // Every call builds a new editor.
        const auto again = info.cellsValuesAndKeys();
        // Both row lists are still alive here, so the two editors can't have the same address
        // through reuse of freed memory.
        EXPECT_NE(again[1].detailsController, rows[1].detailsController);
    }
}

// Checks the link text and the Bonjour text through valueForKey, and whether the name can be
// edited through the presence of an editor.
TEST_F(NetworkCellsTest, LinkAndBonjourValues)
{
    struct Case {
        const char* name;
        std::shared_ptr<MPNetworkInfo> record;
        std::string link;
        std::string bonjour;
        bool editable;
    };
    // Access Unknown and a missing capability both lock the name, while WriteOnly counts as
    // editable. The name's text is shown in all three cases.
    auto readOnly = adapter(MPNetworkTypeWireless, true, true);
    readOnly->setBonjourName(value("Read Only", MPCapabilityAccessUnknown));
    auto noCapability = adapter(MPNetworkTypeWireless, true, true);
    noCapability->setBonjourName(value("Loose", std::nullopt));
    auto writeOnly = adapter(MPNetworkTypeWired, false, true);
    writeOnly->setBonjourName(value("Write Only", MPCapabilityAccessWriteOnly));
    // Without a name value there is no text to show and nothing to edit, so the row reads Unknown
    // and gets no editor, even though the record itself exists.
    auto nameless = adapter(MPNetworkTypeWired, true, false);
    nameless->setBonjourName(nullptr);
    // For wired, one flag is enough for On and only the case with neither reads Off. For Wi-Fi,
    // being connected doesn't make up for missing power. No record at all reads Off and Unknown.
    const Case cases[] {
        { "wired, connected, powered off", nameless, text("cOn"), text("cUnknown"), false },
        { "wired, not connected, powered on", writeOnly, text("cOn"), "Write Only", true },
        { "wired, neither", adapter(MPNetworkTypeWired, false, false), text("cOff"), "Office Printer", true },
        { "Wi-Fi connected but powered off", adapter(MPNetworkTypeWireless, true, false), text("cOff"), "Office Printer", true },
        { "read-only name", readOnly, text("cOn"), "Read Only", false },
        { "name without capability", noCapability, text("cOn"), "Loose", false },
        { "no record", nullptr, text("cOff"), text("cUnknown"), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MPWirelessNetworkCellsInfo info;
        info.setNetworkInfo(c.record);
        EXPECT_EQ(info.valueForKey("availability"), c.link);
        EXPECT_EQ(info.valueForKey("bonjourName"), c.bonjour);
        const auto rows = info.cellsValuesAndKeys();
        // Index 1 is the Bonjour row in each case, with or without a record; only its editor comes
        // and goes.
        EXPECT_EQ(rows[1].detailsController != nullptr, c.editable);
        // Asked after cellsValuesAndKeys, because building the rows is what creates the editor.
        EXPECT_EQ(info.nameViewController() != nullptr, c.editable);
        // Without a record the reports row stays but opens nothing, and the address is nullopt,
        // not an empty string.
        if (!c.record) {
            EXPECT_FALSE(rows.back().detailsController);
            EXPECT_EQ(info.valueForKey("IPAddress"), std::nullopt);
        }
    }
}

// The wireless direct rows are on/off, security, the passphrase if there is one, and last the
// name.
TEST_F(NetworkCellsTest, WirelessDirectRows)
{
    const auto direct = [](bool on, std::int32_t encryption, bool passPhrase, std::optional<MPCapabilityAccess> access) {
        auto record = std::make_shared<MPNetworkInfo>();
        record->setNetworkType(MPNetworkTypeWirelessDirect);
        record->setConnected(on);
        record->setEncryptionType(encryption);
        record->setHumanReadableSSID(std::string("DIRECT-ab-Example"));
        // The access sits on the SSID value, and it decides in the cases below whether the name
        // row has an editor.
        record->setSSID(value("4449524543542D61622D4578616D706C65", access));
        // The passphrase row exists only when the record has a passphrase, and it shows the
        // readable text. With it the name row is at index 3, otherwise at index 2.
        if (passPhrase) {
            record->setPassPhrase(value("3132333435363738", std::nullopt));
            record->setHumanReadablePassPhrase(std::string("12345678"));
        }
        return record;
    };
    using Rows = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* name;
        std::shared_ptr<MPNetworkInfo> record;
        Rows expected;
        bool editable;
    };
    const auto custom = std::pair { std::string("*"), std::string("*") };
    const auto on = text("cOn");
    const auto off = text("cOff");
    // Security reads On for WPA2, WEP and WPA, and Off for no encryption, whatever the link state:
    // the WPA case is Off but secured. Without a record both rows say "N/A", unlike the adapter's
    // link text, which falls back to Off.
    const Case cases[] {
        { "WPA2 with a passphrase", direct(true, MPEncryptionTypeWPA2, true, MPCapabilityAccessReadWrite),
            { { text("cVQWirelessDirect"), on }, { text("cSecurity"), on }, { text("cSecurityPasscode"), "12345678" }, custom }, true },
        { "WEP", direct(true, MPEncryptionTypeWEP, false, MPCapabilityAccessReadWrite), { { text("cVQWirelessDirect"), on }, { text("cSecurity"), on }, custom }, true },
        { "WPA", direct(false, MPEncryptionTypeWPAPSK, false, MPCapabilityAccessUnknown), { { text("cVQWirelessDirect"), off }, { text("cSecurity"), on }, custom }, false },
        { "open", direct(true, MPEncryptionTypeNone, false, std::nullopt), { { text("cVQWirelessDirect"), on }, { text("cSecurity"), off }, custom }, false },
        { "no record", nullptr, { { text("cVQWirelessDirect"), "N/A" }, { text("cSecurity"), "N/A" }, custom }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MPWirelessDirectCellsInfo info;
        info.setNetworkInfo(c.record);
        const auto rows = info.cellsValuesAndKeys();
        EXPECT_EQ(shown(info, rows), c.expected);
        // Taken from the end because the name row's index shifts with the passphrase row.
        EXPECT_EQ(rows.back().detailsController != nullptr, c.editable);
        // The cast gives null for a null pointer as well as for another type, so one comparison
        // covers both a missing editor and a wrong one.
        EXPECT_EQ(std::dynamic_pointer_cast<MPWirelessDirectNameViewController>(info.nameViewController()) != nullptr, c.editable);
    }
}

// Once rows have been built, a new record must reach the editor they already hand out, without a
// rebuild of the rows.
TEST_F(NetworkCellsTest, ANewRecordReseedsThePlacedEditor)
{
    MPWirelessNetworkCellsInfo info;
    auto first = adapter(MPNetworkTypeWireless, true, true);
    info.setNetworkInfo(first);
    (void)info.cellsValuesAndKeys();
    auto editor = info.nameViewController();
    ASSERT_TRUE(editor);

    auto second = adapter(MPNetworkTypeWireless, true, true);
    second->setBonjourName(value("Renamed", MPCapabilityAccessReadWrite));
    info.setNetworkInfo(second);
    // The editor may already be on screen, so it has to stay the same object; only the value it
    // edits changes to the new record's.
    EXPECT_EQ(info.nameViewController(), editor);
    EXPECT_EQ(editor->valueName(), second->bonjourName());

    // The same record again leaves the editor alone.
    editor->setValueName(nullptr);
    // The null set above serves as a mark: had the second call seeded the editor again, it would
    // hold the record's name instead.
    info.setNetworkInfo(second);
    EXPECT_EQ(editor->valueName(), nullptr);
}

// Builds cells first from the queue manager alone, then through the data source, which also fills
// in the texts.
TEST_F(NetworkCellsTest, TableCellsByPlaceAndEditability)
{
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        SCOPED_TRACE(idiom == UserInterfaceIdiom::Pad ? "tablet" : "phone");
        useIdiom(idiom);
        auto table = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 320, 480 }, platform::TableViewStyle::Plain);
        auto source = std::make_shared<MPKeyValueTableDataSource>();
        auto queue = std::make_shared<MPConnectionTableCellQueueManager>();
        auto info = std::make_shared<MPWirelessDirectCellsInfo>();
        auto record = std::make_shared<MPNetworkInfo>();
        record->setNetworkType(MPNetworkTypeWirelessDirect);
        record->setConnected(true);
        record->setHumanReadableSSID(std::string("DIRECT-ab-Example"));
        record->setSSID(value("4449524543542D61622D4578616D706C65", MPCapabilityAccessReadWrite));
        info->setNetworkInfo(record);
        source->cellsValuesAndKeys = info->cellsValuesAndKeys(); // three rows: on/off, security, name
        source->keyValueDataSource = info;
        source->tableCellQueueManager = queue;
        table->setDataSource(source);

        // Ordinary rows: the last row of the section has its own identifier and background.
        const char* expectedIDs[] { MPConnectionTableCellQueueManager::kCommonCellID, MPConnectionTableCellQueueManager::kBottomCellID };
        // For row 1 the last row keeps its custom flag; for row 2 the flag is cleared, so the last
        // row is asked for as an ordinary one. The expected identifiers are then common for row 1
        // and bottom for row 2.
        for (int row = 1; row <= 2; ++row) {
            source->cellsValuesAndKeys[2].customStyle = row != 2;
            auto cell = queue->reusedCellForRow(*table, platform::IndexPath { 0, row });
            EXPECT_EQ(cell->reuseIdentifier(), expectedIDs[row - 1]) << row;
            // Only the tablet gives ordinary cells a background view.
            EXPECT_EQ(cell->backgroundView() != nullptr, idiom == UserInterfaceIdiom::Pad) << row;
        }
        // The last pass of the loop cleared the flag, and the name row below must be custom again.
        source->cellsValuesAndKeys[2].customStyle = true;
        auto ordinary = source->cellForRow(*table, platform::IndexPath { 0, 0 });
        EXPECT_EQ(ordinary->reuseIdentifier(), MPConnectionTableCellQueueManager::kCommonCellID);
        EXPECT_EQ(ordinary->textLabel().text(), text("cVQWirelessDirect"));
        EXPECT_EQ(ordinary->detailTextLabel()->text(), text("cOn"));
        EXPECT_EQ(ordinary->detailTextLabel()->lineBreakMode(), platform::LineBreakMode::TruncateMiddle);

        // The editable name row is a custom cell with a disclosure.
        auto name = source->cellForRow(*table, platform::IndexPath { 0, 2 });
        EXPECT_EQ(name->reuseIdentifier(), MPNetworkCellsInfo::kCellID);
        EXPECT_EQ(name->textLabel().text(), text("cVQWirelessDirectName"));
        EXPECT_EQ(name->detailTextLabel()->text(), "DIRECT-ab-Example");
        EXPECT_EQ(name->selectionStyle(), platform::TableViewCellSelectionStyle::Blue);
        EXPECT_TRUE(name->accessoryView());

        // Read-only: no selection, no disclosure.
        record->setSSID(value("4449524543542D61622D4578616D706C65", MPCapabilityAccessUnknown));
        auto locked = source->cellForRow(*table, platform::IndexPath { 0, 2 });
        EXPECT_EQ(locked->selectionStyle(), platform::TableViewCellSelectionStyle::None);
        EXPECT_FALSE(locked->accessoryView());
    }
}

// The queue manager must not restyle a cell that the table hands back, so whatever a row needs on
// a reused cell has to be set by the caller.
TEST_F(NetworkCellsTest, ADequeuedCellIsReturnedAsItIs)
{
    auto table = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 320, 480 }, platform::TableViewStyle::Plain);
    auto source = std::make_shared<MPKeyValueTableDataSource>();
    // Three rows make row 0 an ordinary row and not the last one, so the common identifier is the
    // one looked up.
    source->numberOfCells = 3;
    table->setDataSource(source);
    auto pooled = platform::makeView<platform::TableViewCell>(platform::TableViewCellStyle::Default, MPConnectionTableCellQueueManager::kCommonCellID);
    // Red is the mark: if the queue manager applied its own text style to the reused cell, the
    // colour would be gone at the end.
    pooled->textLabel().setTextColor(platform::Color::redColor());
    // The factory returns the same cell each time, which lets the test compare pointers.
    table->registerCell(MPConnectionTableCellQueueManager::kCommonCellID, [pooled] { return pooled; });
    MPConnectionTableCellQueueManager queue;
    auto cell = queue.reusedCellForRow(*table, platform::IndexPath { 0, 0 });
    EXPECT_EQ(cell, pooled);
    EXPECT_EQ(cell->textLabel().textColor(), platform::Color::redColor());
}

} // namespace network_cells_test
