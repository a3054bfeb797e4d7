// The network name editors: the byte count against the capability, the
// wireless-direct fixed part, what Save writes, and which outcomes rename
// the printer (only an accepted write does).

#include <gtest/gtest.h>

#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "tools/names/MPNetworkNameViewController.h"
#include "tools/testing/ToolsJobsFixture.h"
#include "tova/MPTOVAErrors.h"
#include "tova/resources/MPStringValue.h"

namespace network_name_editor_test {

using testsupport::PrinterSimulator;

// Limits nothing but the length: isValidValue() accepts every text, so a refusal in these tests
// cannot come from the stub's validity check.
class Length : public IMPStringCapability {
public:
    explicit Length(std::uint32_t length) : m_length(length) { }
    std::uint32_t length() const override { return m_length; }
    bool isValidValue(const std::optional<std::string>&) const override { return true; }
    MPCapabilityAccess access() const override { return MPCapabilityAccessReadWrite; }
    MPCapabilityType type() const override { return MPCapabilityTypeString; }

private:
    std::uint32_t m_length;
};

std::shared_ptr<IMPStringValue> value(const std::string& text, std::uint32_t length)
{
    return MPStringValue::initWithValue(text, std::make_shared<Length>(length));
}

// The current device is set before a test builds its editor, because MPNetworkNameWriter reads
// currentDevice() in its constructor and keeps that device.
class NameEditorTest : public toolstest::ToolsJobsTest {
protected:
    void SetUp() override
    {
        ToolsJobsTest::SetUp();
        device = simulatedDevice();
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
    }
    // The devices manager is shared between tests, so the device is taken out of it before the
    // base fixture is torn down.
    void TearDown() override
    {
        MPDevicesManager::defaultManager()->setCurrentDevice(nullptr);
        ToolsJobsTest::TearDown();
    }
    // Keeps the order the editor needs: value first, then view() to load the view, then
    // viewWillAppear(), called by hand because no window presents the editor.
    template <class Editor>
    std::shared_ptr<Editor> open(const std::string& current, std::uint32_t length)
    {
        auto editor = std::make_shared<Editor>();
        editor->setValueName(value(current, length));
        editor->view();
        editor->viewWillAppear(false);
        return editor;
    }
    std::shared_ptr<MPDevice> device;
};

TEST(MPNetworkNameViewController, OutcomesThatRenameThePrinter)
{
    struct Case {
        const char* name;
        std::optional<platform::Error> error;
        bool wirelessDirect;
        bool renamed;
    };
    // The presence of an error counts, not its number: code 0 is still a failure. Codes -1005 and
    // -1009 pass with the wireless-direct flag, and -1005 without it fails. The last row sets that
    // flag too, to show that it does not excuse the writer's own refusal.
    const Case cases[] = {
        { "accepted", std::nullopt, false, true },
        { "undecodable answer", platform::Error(kMPTOVAProviderDomain, 0), false, false },
        { "path not found", platform::Error(kMPTOVAProviderDomain, 1), false, false },
        { "no host answered", platform::Error(kMPTOVAProviderDomain, 2), false, false },
        { "refused authorisation", platform::Error(kMPTOVAProviderDomain, 3), false, false },
        { "another domain's 0", platform::Error("NSURLErrorDomain", 0), false, false },
        { "connection lost, Bonjour", platform::Error("NSURLErrorDomain", -1005), false, false },
        { "connection lost, wireless direct", platform::Error("NSURLErrorDomain", -1005), true, true },
        { "offline, wireless direct", platform::Error("NSURLErrorDomain", -1009), true, true },
        { "gate refused", platform::Error(kMPNetworkNameWriterErrorDomain, -1), true, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPNetworkNameViewController::isSuccessfulOutcome(c.error, c.wirelessDirect), c.renamed) << c.name;
}

// With a limit of 3, "ab" plus "é" takes 1 + 1 + 2 = 4 bytes, so the whole "é" goes and 2 bytes
// remain. The emoji text takes 1 + 4 + 1 = 6 bytes: dropping "z" leaves 5, still too many, and
// dropping the emoji leaves 1.
TEST(MPNetworkNameViewController, TrimmingNeverSplitsACharacter)
{
    const std::pair<std::string, std::string> cases[] = {
        { "abc", "abc" },
        { "abcd", "abc" },
        { "ab\xC3\xA9", "ab" }, // é would need 4 bytes
        { "a\xF0\x9F\x98\x80z", "a" }, // an emoji outside the basic plane is kept whole or cut whole
        { "", "" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(MPNetworkNameViewController::trimmedToBytes(text, 3), expected) << text;
}

// The dash at index 6, right after "DIRECT", does not end the fixed part, or "DIRECT-ab" would
// give 7 instead of its full length 9. Without a later dash the cut falls after 13 characters, so
// "DIRECT-abcdeHallPrinter" keeps "DIRECT-abcdeH" fixed. Shorter names are fixed as a whole.
TEST(MPWirelessDirectNameViewController, TheFixedPartEndsAfterTheDashOrTheThirteenthCharacter)
{
    const std::pair<std::string, std::size_t> cases[] = {
        { "DIRECT-abcd-Hall-Printer", 12 }, // "-" at index 11
        { "DIRECT-abcdeHallPrinter", 13 },
        { "DIRECT-ab", 9 },
        { "", 0 },
    };
    for (const auto& [name, boundary] : cases)
        EXPECT_EQ(MPWirelessDirectNameViewController::fixedPartBoundary(name), boundary) << name;
}

// The sums against 32 bytes: 30 + 1 leaves 1, 31 + 2 for "é" is 33 and is refused, 31 + 1 leaves
// 0, and 32 + 1 is refused again.
TEST_F(NameEditorTest, TheCounterFollowsTheCapabilityInBytes)
{
    auto editor = open<MPBonjourNameViewController>(std::string(30, 'n'), 32);
    editor->edit();
    auto& field = *editor->textField();
    EXPECT_TRUE(editor->shouldChangeCharacters(field, 30, 0, "a"));
    EXPECT_EQ(editor->leftLabel()->text(), "1 character left");
    // shouldChangeCharacters() answers and updates the counter but does not insert the text, so
    // the test has to put the accepted character into the field itself.
    field.setText(field.text() + "a");
    EXPECT_FALSE(editor->shouldChangeCharacters(field, 31, 0, "\xC3\xA9")) << "a two-byte character does not fit";
    EXPECT_TRUE(editor->shouldChangeCharacters(field, 31, 0, "b"));
    EXPECT_EQ(editor->leftLabel()->text(), "0 characters left");
    field.setText(field.text() + "b");
    EXPECT_FALSE(editor->shouldChangeCharacters(field, 32, 0, "c"));
}

TEST_F(NameEditorTest, AcceptedBonjourRenameRenamesTheDeviceAndARefusedOneDoesNot)
{
    struct Case {
        const char* name;
        int status; // 0: accepted
        bool renamed;
    };
    const Case cases[] = { { "accepted", 0, true }, { "refused authorisation", 401, false }, { "server error", 500, false } };
    for (const auto& c : cases) {
        printer().reset();
        if (c.status) {
            PrinterSimulator::Fault fault;
            fault.status = c.status;
            printer().setFault("/DevMgmt/NetAppsDyn.xml", fault);
        }
        // The accepted row leaves the device named "Office", so each round puts "Hall" back before
        // its editor opens.
        device->setName(std::string("Hall"));
        auto editor = open<MPBonjourNameViewController>("Hall", 63);
        editor->edit();
        editor->textField()->setText("Office");
        editor->save();
        // Either condition marks the end of the write. Waiting for isModified() alone would run
        // into the timeout on the 401 and 500 rows.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return editor->isModified() || editor->failureAlert(); })) << c.name;
        EXPECT_EQ(editor->isModified(), c.renamed) << c.name;
        EXPECT_EQ(device->name().value_or(""), c.renamed ? "Office" : "Hall") << c.name;
        EXPECT_EQ(editor->name(), c.renamed ? "Office" : "Hall") << c.name;
        if (!c.renamed) {
            EXPECT_EQ(editor->failureAlert()->title(), platform::localized("cOperationCannotBePerformed")) << c.name;
            EXPECT_EQ(editor->textField()->text(), "Hall") << c.name << ": the field goes back";
        }
    }
}

TEST_F(NameEditorTest, AWirelessDirectSaveWritesTheFixedPartAndTheFieldAsHexadecimal)
{
    // Sixteen bytes in 32 digits. The part up to the second dash goes to fixedPart() and the
    // remaining "48616C6C" becomes "Hall" in the field.
    auto editor = open<MPWirelessDirectNameViewController>("4449524543542D616263642D48616C6C", 32); // "DIRECT-abcd-Hall"
    EXPECT_EQ(editor->fixedPart(), "DIRECT-abcd-");
    EXPECT_EQ(editor->textField()->text(), "Hall");
    editor->edit();
    EXPECT_FALSE(editor->shouldChangeCharacters(*editor->textField(), 4, 0, "\xC3\xA9")) << "ASCII only";
    editor->textField()->setText("Desk");
    editor->save();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return editor->isModified() || editor->failureAlert(); }));
    EXPECT_TRUE(editor->isModified());
    auto written = bodies("PUT", "/IoMgmt/Adapters/Wifi1/Profiles/Active");
    // Exactly one write is expected, and the assertion also guards the access to written[0] below.
    ASSERT_EQ(written.size(), 1u);
    // The digits of "DIRECT-abcd-" come back unchanged, followed by 44 65 73 6B for "Desk".
    EXPECT_NE(written[0].find("<wifi:SSID>4449524543542D616263642D4465736B</wifi:SSID>"), std::string::npos) << written[0];
}

// Names the printer should not have sent: an odd number of digits or no
// hexadecimal at all for the wireless-direct name, a capability of no
// length or none for the Bonjour name. The editors open, take no
// character they cannot keep and write nothing unasked.
TEST_F(NameEditorTest, OddSSIDsAndCapabilitiesOfNoLengthWriteNothing)
{
    for (const char* ssid : { "444", "ZZ-not-hex", "" }) {
        SCOPED_TRACE(ssid);
        // Clears the log so that each name is judged by its own requests.
        printer().resetLog();
        auto editor = open<MPWirelessDirectNameViewController>(ssid, 32);
        editor->edit();
        editor->save();
        // A missing write can be checked only once the simulator has gone idle; sooner, a request
        // still on its way would go unnoticed.
        ASSERT_TRUE(printer().waitUntilIdle(10));
        EXPECT_TRUE(bodies("PUT", "/IoMgmt/Adapters/Wifi1/Profiles/Active").empty());
    }
    printer().resetLog();
    // Built by hand because open() attaches a Length to every value, while this case needs a null
    // capability.
    auto none = std::make_shared<MPBonjourNameViewController>();
    none->setValueName(MPStringValue::initWithValue(std::string("Hall"), nullptr));
    none->view();
    none->viewWillAppear(false);
    for (auto editor : { open<MPBonjourNameViewController>("Hall", 0), none }) {
        editor->edit();
        auto& field = *editor->textField();
        EXPECT_FALSE(editor->shouldChangeCharacters(field, field.text().size(), 0, "a"));
        editor->save();
    }
    ASSERT_TRUE(printer().waitUntilIdle(10));
    EXPECT_TRUE(bodies("PUT", "/DevMgmt/NetAppsDyn.xml").empty());
    EXPECT_TRUE(bodies("PUT", "/DevMgmt/IOConfigDyn.xml").empty());
}

TEST_F(NameEditorTest, SavingTheSameNameWritesNothing)
{
    auto editor = open<MPBonjourNameViewController>("Hall", 63);
    editor->edit();
    editor->save();
    // Checked without waiting: with nothing to write, save() has left editing mode by the time it
    // returns.
    EXPECT_FALSE(editor->isEditing());
    ASSERT_TRUE(printer().waitUntilIdle(10));
    EXPECT_TRUE(bodies("PUT", "/DevMgmt/NetAppsDyn.xml").empty());
}

} // namespace network_name_editor_test
