// The supplies holder against the printer simulator: which entries become
// records and with what, the supported numbers, the one request per holder,
// failures and a printer without an address.

#include "supplies/consumables/MPTOVADeviceSuppliesInfo.h"

#include <gtest/gtest.h>

#include <sstream>

#include "devices/MPDevice.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"
#include "supplies/consumables/testing/SuppliesDocuments.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace tova_device_supplies_info_test {

using platform::testing::spinUntil;
using suppliestest::Cartridge;
using suppliestest::Supported;
using tovatest::TOVASimulatorSession;
using OptString = std::optional<std::string>;

// The holder has to ask for exactly this path: the tests install documents, set faults and count
// requests under it.
constexpr const char* kConsumablesPath = "/DevMgmt/ConsumableConfigDyn.xml";

// Counts the two callbacks separately and keeps the arguments of the latest one, so a test can
// tell an answer with a null value (retrieved goes up) from a failure (failed goes up).
class Recorder : public MPInfoDelegate {
public:
    void infoDidRetrieveAttribute(MPInfo&, const platform::Value& value, const std::optional<std::string>& name) override
    {
        ++retrieved;
        lastValue = value;
        lastName = name;
    }
    void infoDidFailWithError(MPInfo&, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override
    {
        ++failed;
        lastError = error;
        lastName = name;
    }
    int retrieved { 0 };
    int failed { 0 };
    platform::Value lastValue;
    std::optional<platform::Error> lastError;
    std::optional<std::string> lastName;
};

// Gives each test its own simulator session, a device that points at it and a recorder with zero
// counts. recordsFor is the short way from a document to its records; tests that check loading,
// faults or cancelling build the holder themselves.
class TOVADeviceSuppliesInfo : public testing::Test {
protected:
    void SetUp() override
    {
        session.setUp();
        device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"),
            std::string("Virtual_EXAMPLE0000001"));
        // Without an address the holder answers with a null list and sends nothing, so the device
        // needs the simulator's address before a holder is made for it.
        device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
        recorder = std::make_shared<Recorder>();
    }
    void TearDown() override
    {
        // The device goes before the session whose address it carries.
        device.reset();
        session.tearDown();
    }

    // Asks a new holder for the list and waits for its answer.
    std::vector<std::shared_ptr<MPSupplyConsumableInfo>> recordsFor(const std::string& document)
    {
        // The document must be in place before the request below is scheduled.
        TOVASimulatorSession::printer().setDocument(kConsumablesPath, document);
        // A holder keeps its first answer, so reusing one across calls would return the records of
        // an earlier document.
        auto holder = MPDeviceSuppliesInfo::deviceSuppliesInfoForDevice(device);
        holder->addDelegate(recorder);
        holder->scheduleRetrievingAllAttributes();
        // Either callback ends the wait, so a failure does not use up the whole time limit. This
        // is EXPECT because gtest's fatal assertions need a function returning void.
        EXPECT_TRUE(spinUntil([&] { return recorder->retrieved + recorder->failed > 0; }, 60));
        std::vector<std::shared_ptr<MPSupplyConsumableInfo>> records;
        // A null or other non-array value leaves the vector empty.
        if (const auto* list = recorder->lastValue.asArray())
            for (const auto& item : *list)
                records.push_back(item.as<MPSupplyConsumableInfo>());
        // The next call waits for the sum of the counts to exceed zero; with the old recorder that
        // would already be true and the wait would end before its answer came.
        recorder = std::make_shared<Recorder>();
        return records;
    }

    TOVASimulatorSession session;
    std::shared_ptr<MPDevice> device;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(TOVADeviceSuppliesInfo, EntriesBecomeRecordsWithColourTypeStatesAndLevel)
{
    // When kept is false the remaining expectations are left unset and never compared.
    struct Case {
        const char* what;
        // The initialisers run: type, label code, consumable state, measured state, brand,
        // percentage. A seventh value of false, used in the last case, leaves out the life state.
        Cartridge entry;
        bool kept;
        OptString colorName, type, consumableState, measured, brand;
        std::optional<double> level;
    };
    // With measured state low the level is 20, and with veryLow, outOverrideActive or out it is
    // 10, although 55 percent was sent. When out comes with empty or reserveMode the percentage
    // decides again: 0 stays 0 and 5 becomes 10. With ok the percentage is raised, 62 to 70 and
    // 30.5 to 40. A missing cartridge loses measured state, brand and level, although low, VQ and
    // 40 were sent.
    const Case cases[] = {
        { "upper-case type and code", { "Ink", "CMY", "ok", "ok", "VQ", "40" }, true, "cTriColor", "ink", "ok", "ok", "VQ", 40 },
        { "toner", { "tonerCartridge", "K", "ok", "ok", "VQ", "62" }, true, "cBlack", "toner", "ok", "ok", "VQ", 70 },
        { "intro supply is ink", { "introinksupply", "c", "ok", "ok", "VQ", "55" }, true, "cCyan", "ink", "ok", "ok", "VQ", 60 },
        { "print head skipped", { "printhead", "K", "ok", "ok", "VQ", "50" }, false, {}, {}, {}, {}, {}, {} },
        { "unknown label code skipped", { "ink", "ZZ", "ok", "ok", "VQ", "50" }, false, {}, {}, {}, {}, {}, {} },
        { "no type skipped", { std::nullopt, "K", "ok", "ok", "VQ", "50" }, false, {}, {}, {}, {}, {}, {} },
        { "low wins over percentage", { "ink", "K", "ok", "low", "VQ", "55" }, true, "cBlack", "ink", "ok", "low", "VQ", 20 },
        { "very low", { "ink", "K", "ok", "veryLow", "VQ", "55" }, true, "cBlack", "ink", "ok", "veryLow", "VQ", 10 },
        { "override", { "ink", "K", "ok", "outOverrideActive", "VQ", "55" }, true, "cBlack", "ink", "ok", "outOverrideActive", "VQ", 10 },
        { "out", { "ink", "K", "ok", "out", "VQ", "55" }, true, "cBlack", "ink", "ok", "out", "VQ", 10 },
        { "out and empty reads the printer", { "ink", "K", "empty", "out", "VQ", "0" }, true, "cBlack", "ink", "empty", "out", "VQ", 0 },
        { "out in reserve mode reads the printer", { "ink", "K", "reserveMode", "out", "VQ", "5" }, true, "cBlack", "ink", "reserveMode", "out", "VQ", 10 },
        { "out and empty without percentage", { "ink", "K", "empty", "out", "VQ", std::nullopt }, true, "cBlack", "ink", "empty", "out", "VQ", std::nullopt },
        { "percentage 60", { "ink", "K", "ok", "ok", "VQ", "60" }, true, "cBlack", "ink", "ok", "ok", "VQ", 60 },
        { "percentage 0", { "ink", "K", "ok", "ok", "VQ", "0" }, true, "cBlack", "ink", "ok", "ok", "VQ", 0 },
        { "percentage 1", { "ink", "K", "ok", "ok", "VQ", "1" }, true, "cBlack", "ink", "ok", "ok", "VQ", 10 },
        { "percentage 91", { "ink", "K", "ok", "ok", "VQ", "91" }, true, "cBlack", "ink", "ok", "ok", "VQ", 100 },
        { "fractional", { "ink", "K", "ok", "ok", "VQ", "30.5" }, true, "cBlack", "ink", "ok", "ok", "VQ", 40 },
        { "negative held at 0", { "ink", "K", "ok", "ok", "VQ", "-15" }, true, "cBlack", "ink", "ok", "ok", "VQ", 0 },
        { "above 100 held at 100", { "ink", "K", "ok", "ok", "VQ", "180" }, true, "cBlack", "ink", "ok", "ok", "VQ", 100 },
        { "not a number", { "ink", "K", "ok", "ok", "VQ", "half" }, true, "cBlack", "ink", "ok", "ok", "VQ", std::nullopt },
        { "printer's genuine-unsupported", { "ink", "K", "geniuneVQUnsupported", "ok", "VQ", "50" }, true, "cBlack", "ink", "GeniuneVQUnsupported", "ok", "VQ", 50 },
        { "unknown states", { "ink", "K", "sparkling", "brimming", "clone", "50" }, true, "cBlack", "ink", std::nullopt, std::nullopt, "clone", 50 },
        { "upper-case state is unknown", { "ink", "K", "OK", "Low", "vq", "50" }, true, "cBlack", "ink", std::nullopt, std::nullopt, "vq", 50 },
        { "missing keeps no level", { "ink", "K", "missing", "low", "VQ", "40" }, true, "cBlack", "ink", "missing", std::nullopt, std::nullopt, std::nullopt },
        { "no life state", { "ink", "K", std::nullopt, std::nullopt, std::nullopt, "40", false }, true, "cBlack", "ink", std::nullopt, std::nullopt, std::nullopt, 40 },
    };
    for (const Case& c : cases) {
        // One entry per document, so the number of records alone tells whether that entry was
        // kept.
        auto records = recordsFor(suppliestest::consumableConfigDyn({ c.entry }));
        // Fatal because front() below is undefined on an empty vector; a wrong count therefore
        // also ends the cases that follow.
        ASSERT_EQ(records.size(), c.kept ? 1u : 0u) << c.what;
        if (!c.kept)
            continue;
        const auto& record = *records.front();
        // The colour is found for a lower-case code too: c gives cCyan, while the record's label
        // code stays c.
        EXPECT_EQ(record.colorName(), c.colorName) << c.what;
        EXPECT_EQ(record.labelCode(), c.entry.labelCode) << c.what << ": the code as sent";
        EXPECT_EQ(record.type(), c.type) << c.what;
        EXPECT_EQ(record.consumableState(), c.consumableState) << c.what;
        EXPECT_EQ(record.measuredQuantityState(), c.measured) << c.what;
        EXPECT_EQ(record.brand(), c.brand) << c.what;
        // Both sides are optionals, so no level differs from level 0: out and empty with 0 percent
        // expects 0, without a percentage it expects none.
        EXPECT_EQ(record.level(), c.level) << c.what;
        EXPECT_EQ(record.selectibilityNumber(), c.entry.selectibilityNumber) << c.what;
        EXPECT_EQ(record.productNumber(), c.entry.productNumber) << c.what;
    }
}

TEST_F(TOVADeviceSuppliesInfo, SupportedNumbersComeFromTheFirstEntryOfTheSameTypeAndCode)
{
    // The second K entry must be neither used nor merged into the first, and the missing number
    // inside the first must be dropped without ending the list. The toner C entry is there to show
    // that ink C does not borrow its numbers.
    const std::vector<Supported> supported {
        { "INK", "K", { "SIM-60", std::nullopt, "SIM-60XL" } },
        { "ink", "K", { "SIM-99" } },
        { "ink", "cmy", { "SIM-61" } },
        { "toner", "C", { "SIM-T1" } },
    };
    auto records = recordsFor(suppliestest::consumableConfigDyn(
        { { "ink", "K" }, { "ink", "CMY" }, { "ink", "C" }, { "Toner", "C" } }, supported));
    // Fatal because the records are read by index below.
    ASSERT_EQ(records.size(), 4u);
    using Numbers = std::optional<std::vector<std::string>>;
    EXPECT_EQ(records[0]->supportedSelectibilities(), Numbers({ "SIM-60", "SIM-60XL" })) << "the first entry, numbers only";
    // Numbers() is an optional without a value, not an empty list, so a cartridge with no matching
    // entry has no list at all.
    EXPECT_EQ(records[1]->supportedSelectibilities(), Numbers()) << "label codes compare with their case";
    EXPECT_EQ(records[2]->supportedSelectibilities(), Numbers()) << "no entry for ink C";
    EXPECT_EQ(records[3]->supportedSelectibilities(), Numbers({ "SIM-T1" })) << "types compare without case";
}

TEST_F(TOVADeviceSuppliesInfo, ZeroAndAHundredCartridgesKeepTheirOrder)
{
    EXPECT_TRUE(recordsFor(suppliestest::consumableConfigDyn({})).empty());
    EXPECT_EQ(recorder->failed, 0);

    const char* codes[] = { "C", "M", "Y", "K" };
    std::vector<Cartridge> many;
    // The label codes repeat every four entries, so the number SIM-i is what identifies a record's
    // place. The percentages run from 0 to 99.
    for (int i = 0; i < 100; ++i)
        many.push_back({ "ink", codes[i % 4], "ok", "ok", "VQ", std::to_string(i), true, "SIM-" + std::to_string(i) });
    auto records = recordsFor(suppliestest::consumableConfigDyn(many));
    ASSERT_EQ(records.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(records[std::size_t(i)]->selectibilityNumber(), OptString("SIM-" + std::to_string(i)));
}

TEST_F(TOVADeviceSuppliesInfo, OneRequestPerHolderAndLaterAnswersFromWhatWasKept)
{
    auto& printer = TOVASimulatorSession::printer();
    auto holder = MPDeviceSuppliesInfo::deviceSuppliesInfoForDevice(device);
    holder->addDelegate(recorder);
    holder->scheduleRetrievingAllAttributes();
    // A second call while the first is still loading joins it: the checks below find one answer
    // and one request for both calls.
    holder->scheduleRetrievingAllAttributes();
    // Read before spinUntil runs, while the answer is still outstanding.
    EXPECT_TRUE(holder->isLoading());
    ASSERT_TRUE(spinUntil([&] { return recorder->retrieved == 1; }, 60));
    EXPECT_FALSE(holder->isLoading());
    EXPECT_EQ(recorder->lastName, OptString("consumableInfoList"));
    EXPECT_EQ(recorder->lastValue.count(), 2u) << "the shipped printer has two cartridges";
    holder->scheduleRetrievingAttributeWithName(std::string("consumableInfoList"));
    // The first two calls gave one answer, so this one makes two. There is no wait in between,
    // which shows that the callback came from inside the schedule call.
    EXPECT_EQ(recorder->retrieved, 2) << "answered at once";
    // Three schedule calls have been made by now; the first alone reached the printer.
    EXPECT_EQ(printer.requestCount(kConsumablesPath), 1u);
    holder->scheduleRetrievingAttributeWithName(std::string("somethingElse"));
    EXPECT_EQ(recorder->retrieved + recorder->failed, 2) << "other names get no answer";
}

TEST_F(TOVADeviceSuppliesInfo, AFailureReachesTheListenersAndALaterRequestTriesAgain)
{
    auto& printer = TOVASimulatorSession::printer();
    testsupport::PrinterSimulator::Fault fault;
    fault.status = 500;
    // The fault is used up by the first request, so the retry below gets the shipped document.
    fault.count = 1;
    printer.setFault(kConsumablesPath, fault);
    auto holder = MPDeviceSuppliesInfo::deviceSuppliesInfoForDevice(device);
    holder->addDelegate(recorder);
    holder->scheduleRetrievingAllAttributes();
    ASSERT_TRUE(spinUntil([&] { return recorder->failed == 1; }, 60));
    EXPECT_TRUE(recorder->lastError);
    EXPECT_EQ(recorder->lastName, OptString("consumableInfoList"));
    EXPECT_FALSE(holder->isLoading());
    // A failure must leave no list behind, since a kept list would be handed out again instead of
    // being requested anew.
    EXPECT_TRUE(holder->consumableInfoList().isNull());
    holder->scheduleRetrievingAllAttributes();
    ASSERT_TRUE(spinUntil([&] { return recorder->retrieved == 1; }, 60));
    EXPECT_EQ(recorder->lastValue.count(), 2u);
}

TEST_F(TOVADeviceSuppliesInfo, APrinterWithoutAnAddressAnswersWithNoList)
{
    // No addresses are set on this device, which is the condition under test.
    auto bare = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Bare"), std::string("SIM2"));
    auto holder = MPDeviceSuppliesInfo::deviceSuppliesInfoForDevice(bare);
    holder->addDelegate(recorder);
    holder->scheduleRetrievingAllAttributes();
    // Checked without spinUntil: the answer arrives during the schedule call. It counts as
    // retrieved with a null value, not as a failure.
    EXPECT_EQ(recorder->retrieved, 1);
    EXPECT_TRUE(recorder->lastValue.isNull());
    // Without a device there is no holder, so callers have to check the result.
    EXPECT_FALSE(MPDeviceSuppliesInfo::deviceSuppliesInfoForDevice(nullptr));
}

TEST_F(TOVADeviceSuppliesInfo, CancellingReturnsToIdleWithoutAnAnswer)
{
    auto& printer = TOVASimulatorSession::printer();
    testsupport::PrinterSimulator::Fault slow;
    // Holds the answer back long enough for the cancel to come first.
    slow.delaySeconds = 30;
    printer.setFault(kConsumablesPath, slow);
    auto holder = MPDeviceSuppliesInfo::deviceSuppliesInfoForDevice(device);
    holder->addDelegate(recorder);
    holder->scheduleRetrievingAllAttributes();
    // Waits until the simulator has logged the request, so the cancel below hits one that was
    // really sent and not one still waiting to start.
    ASSERT_TRUE(printer.waitForLog([](const auto& log) {
        for (const auto& request : log)
            if (request.path == kConsumablesPath)
                return true;
        return false;
    }, 60));
    holder->cancelRetrievingAllAttributes();
    EXPECT_FALSE(holder->isLoading());
    // Otherwise the second request would be delayed like the first.
    printer.clearFaults();
    holder->scheduleRetrievingAllAttributes();
    ASSERT_TRUE(spinUntil([&] { return recorder->retrieved == 1; }, 60));
    // Checked after the second answer, so a late failure report from the cancelled request would
    // show up here as well.
    EXPECT_EQ(recorder->failed, 0);
}

TEST(MPTOVADeviceSuppliesInfoLevels, NormalisingRaisesToTheNextTen)
{
    struct Case {
        platform::Value in;
        std::optional<double> out;
    };
    // There is no tolerance above a multiple of ten: 20.0001 is 2.00001 tens and goes up to 30,
    // while 10 and 100 stay. Results are held within 0 to 100, so -3 gives 0 and 250 gives 100.
    // Text and booleans count as no number, even the text 40.
    const Case cases[] = { { platform::Value(), std::nullopt }, { platform::Value(0), 0.0 }, { platform::Value(10), 10.0 },
        { platform::Value(35), 40.0 }, { platform::Value(9), 10.0 }, { platform::Value(91), 100.0 },
        { platform::Value(100), 100.0 }, { platform::Value(20.0001), 30.0 }, { platform::Value(-3), 0.0 },
        { platform::Value(250), 100.0 }, { platform::Value("40"), std::nullopt }, { platform::Value(true), std::nullopt } };
    for (const Case& c : cases)
        EXPECT_EQ(MPTOVADeviceSuppliesInfo::normalizedLevel(c.in), c.out) << c.in;
}

} // namespace tova_device_supplies_info_test
