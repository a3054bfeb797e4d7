// The data-model e-mail printing holder against the printer simulator: the
// factory gives it, one read answers every attribute, the older resource
// stands in for the current one, and failures and a printer leaving the
// network report every name.

#include <gtest/gtest.h>

#include "cloudprint/tova/MPTOVAWendraDeviceInfo.h"
#include "devices/MPBasicDeviceInfo.h"
#include "devices/MPPrintInterface.h"
#include "devices/testing/RegisteredEmailFavorites.h"
#include "devices/screens/MPDeviceInfoHolder.h"
#include "platform/ui/TableView.h"
#include "ui/MPDynamicStyleTableViewCell.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace tova_wendra_device_info_test {

using platform::testing::spinUntil;
using tovatest::TOVASimulatorSession;

// Only the delay has to be given. `fault(0, 500)` fails the request with status 500 straight away,
// `fault(5)` only holds the answer back, and `fault(0.5, 0, 1)` sets a count of 1 as well.
testsupport::PrinterSimulator::Fault fault(double delay, int status = 0, int count = -1)
{
    testsupport::PrinterSimulator::Fault made;
    made.delaySeconds = delay;
    made.status = status;
    made.count = count;
    return made;
}

constexpr const char* kConfigPath = "/Wendra/WendraConfigDyn.xml";

using Favorites = devices_testing::RegisteredEmailFavorites;

// "got NAME=VALUE" or "failed NAME code CODE", in order.
struct Answers : MPInfoDelegate {
    // Null is tested before the string and the string before the boolean, so "YES" or "NO" appears
    // only for a value that is neither null nor a string. A missing name is written as "<nil>"
    // rather than dropped, so the tests would see it.
    void infoDidRetrieveAttribute(MPInfo&, const platform::Value& value, const std::optional<std::string>& name) override
    {
        const std::string text = value.isNull() ? "<null>" : value.asString() ? *value.asString() : value.boolValue() ? "YES" : "NO";
        events.push_back("got " + name.value_or("<nil>") + "=" + text);
    }
    void infoDidFailWithError(MPInfo&, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override
    {
        // -1 stands for a report without an error object, which keeps it apart from a real error
        // with code 0, as an unknown name gives.
        events.push_back("failed " + name.value_or("<nil>") + " code " + std::to_string(error ? error->code() : -1));
    }
    std::vector<std::string> events;
};

class TOVAWendraDeviceInfo : public testing::Test {
protected:
    // The session starts first because the device takes the simulator's address. The device and
    // its print interface carry the same serial number, and that number is also the key under
    // which tests put an address into `favorites`.
    void SetUp() override
    {
        session.setUp();
        favorites = std::make_shared<Favorites>();
        MPPrintInterface::setCloudPrintFavorites(favorites);
        device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"), std::string("Virtual_EXAMPLE0000001"));
        device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
        device->addInterface(MPInterface::interfaceWithIdentifier(MPPrintInterface::kIdentifier, std::string("Virtual_EXAMPLE0000001")));
        answers = std::make_shared<Answers>();
    }
    // The favourites are installed through a static setter and would outlast this fixture, so they
    // are taken out again for the next test.
    void TearDown() override
    {
        device.reset();
        MPPrintInterface::setCloudPrintFavorites(nullptr);
        session.tearDown();
    }
    // The check is an EXPECT because gtest's ASSERT macros work only in functions returning void.
    // The result can therefore be null, and the delegate is added only when the cast succeeded.
    std::shared_ptr<MPTOVAWendraDeviceInfo> holder()
    {
        auto info = std::dynamic_pointer_cast<MPTOVAWendraDeviceInfo>(MPWendraDeviceInfo::WendraDeviceInfoForDevice(device));
        EXPECT_TRUE(info) << "the factory gives the data-model holder";
        if (info)
            info->addDelegate(answers);
        return info;
    }

    TOVASimulatorSession session;
    std::shared_ptr<Favorites> favorites;
    std::shared_ptr<MPDevice> device;
    std::shared_ptr<Answers> answers;
};

// The order counts, since whole event lists are compared, and it is the order of
// `supportedAttributeNames`. `email` fails and `isWendraActivated` is "NO" because `favorites` is
// empty in the tests that use this list; neither answer comes from the printer's document.
const std::vector<std::string> kEveryNameFromTheShippedDocument {
    "got beaconState=enabled",
    "got deviceID=sim0000001@print.example.com",
    "failed email code 27966412",
    "got isEmailActivated=YES",
    "got isWendraActivated=NO",
};

TEST_F(TOVAWendraDeviceInfo, OneReadAnswersEveryNameAskedWhileItRuns)
{
    auto info = holder();
    ASSERT_TRUE(info);
    EXPECT_EQ(*info->supportedAttributeNames(),
        (MPInfo::AttributeNames { "beaconState", "deviceID", "email", "isEmailActivated", "isWendraActivated" }));
    // Three calls ask for two different names, one of them twice, yet the one read reports all
    // five supported names. Five events and a single request show that the later calls joined the
    // read already running.
    info->scheduleRetrievingAttributeWithName(std::string("beaconState"));
    info->scheduleRetrievingAttributeWithName(std::string("beaconState"));
    info->scheduleRetrievingAttributeWithName(std::string("deviceID"));
    EXPECT_TRUE(info->isLoading());
    ASSERT_TRUE(spinUntil([&] { return answers->events.size() >= 5; }, 60));
    EXPECT_FALSE(info->isLoading());
    EXPECT_EQ(answers->events, kEveryNameFromTheShippedDocument) << "reported once";
    EXPECT_EQ(TOVASimulatorSession::printer().requestCount(kConfigPath), 1u);
    EXPECT_EQ(info->beaconState(), "enabled");
    EXPECT_TRUE(info->isEmailActivated());
}

TEST_F(TOVAWendraDeviceInfo, RegistrationStatesOtherThanRegisteredAreNotActivated)
{
    // Only the exact word "registered" may count as activated; "bogus" covers a word that is not a
    // known state.
    const std::pair<const char*, bool> states[] = {
        { "registered", true }, { "error", false }, { "registering", false }, { "unregistered", false }, { "bogus", false },
    };
    // Copied once before the loop, so each round edits the shipped text and not the previous
    // round's result.
    auto shipped = *TOVASimulatorSession::printer().document(kConfigPath);
    for (const auto& [state, activated] : states) {
        SCOPED_TRACE(state);
        // A fresh data-model client each time: its caches keep answers.
        session.tearDown();
        session.setUp();
        auto document = shipped;
        // The angle brackets in the search pin the whole element text. Adding 1 skips the ">", and
        // 10 is the length of "registered", so ">registered<" becomes for example ">error<" with
        // the markup intact.
        document.replace(document.find(">registered<") + 1, 10, state);
        TOVASimulatorSession::printer().setDocument(kConfigPath, document);
        // `answers` is shared by all rounds. Without this the five events of the round before
        // would satisfy the wait below at once, and the state would be checked too early.
        answers->events.clear();
        auto info = holder();
        info->scheduleRetrievingAttributeWithName(std::string("isEmailActivated"));
        ASSERT_TRUE(spinUntil([&] { return answers->events.size() >= 5; }, 60));
        EXPECT_EQ(info->isEmailActivated(), activated);
        info->cancelRetrievingAllAttributes();
    }
}

TEST_F(TOVAWendraDeviceInfo, NamesOfThePrintInterfaceAreAnsweredAtOnce)
{
    // With an entry for the device's serial number, both the address and the activation can be
    // answered without the printer.
    favorites->emails["Virtual_EXAMPLE0000001"] = "demo@print.example.com";
    auto info = holder();
    info->scheduleRetrievingAttributeWithName(std::string("email"));
    info->scheduleRetrievingAttributeWithName(std::string("isWendraActivated"));
    info->scheduleRetrievingAttributeWithName(std::string("noSuchName"));
    // There is no wait before this comparison: the three answers must have been delivered inside
    // the calls themselves. Only the names asked for are reported, in the order asked, and the
    // unknown one fails with code 0.
    EXPECT_EQ(answers->events, (std::vector<std::string> {
                                   "got email=demo@print.example.com",
                                   "got isWendraActivated=YES",
                                   "failed noSuchName code 0",
                               }));
    EXPECT_FALSE(info->isLoading());
    EXPECT_EQ(TOVASimulatorSession::printer().requestCount(kConfigPath), 0u);
}

TEST_F(TOVAWendraDeviceInfo, TheOlderResourceAnswersWhenTheCurrentOneIsNotListed)
{
    auto tree = *TOVASimulatorSession::printer().document("/DevMgmt/DiscoveryTree.xml");
    // 21 is the length of "tova:vqWendraManifest", so the whole type name including its prefix is
    // swapped for the older one. The edited tree is in place before the holder is made, so the
    // holder finds only the older resource.
    tree.replace(tree.find("tova:vqWendraManifest"), 21, "vqCnxWendraManifest");
    TOVASimulatorSession::printer().setDocument("/DevMgmt/DiscoveryTree.xml", tree);
    auto info = holder();
    info->scheduleRetrievingAttributeWithName(std::string("beaconState"));
    ASSERT_TRUE(spinUntil([&] { return answers->events.size() >= 5; }, 60));
    EXPECT_EQ(answers->events, kEveryNameFromTheShippedDocument);
}

TEST_F(TOVAWendraDeviceInfo, WhenBothResourcesFailEveryNameReportsTheError)
{
    // The count keeps its default of -1, and the status makes the read of the configuration fail.
    TOVASimulatorSession::printer().setFault(kConfigPath, fault(0, 500));
    auto info = holder();
    info->scheduleRetrievingAttributeWithName(std::string("deviceID"));
    ASSERT_TRUE(spinUntil([&] { return answers->events.size() >= 5; }, 60));
    ASSERT_EQ(answers->events.size(), 5u);
    // A failed read fails `isWendraActivated` too, which a successful read reports as "NO".
    // `rfind` with position 0 can match only at the start, so this is a prefix test.
    for (const auto& event : answers->events)
        EXPECT_EQ(event.rfind("failed ", 0), 0u) << event;
    EXPECT_FALSE(info->isLoading());
    EXPECT_EQ(TOVASimulatorSession::printer().requestCount(kConfigPath), 1u)
        << "the older resource is tried too, but this printer does not list it";
}

TEST_F(TOVAWendraDeviceInfo, ADeviceWithoutAddressAnswersAtOnceFromWhatIsKnown)
{
    // The addresses go before the holder is made, so it never gets a provider and has nothing to
    // read from.
    device->setIPAddresses({});
    auto info = holder();
    EXPECT_FALSE(info->TOVAProvider());
    info->scheduleRetrievingAttributeWithName(std::string("deviceID"));
    info->scheduleRetrievingAttributeWithName(std::string("isEmailActivated"));
    // Without a read only the two names asked for are reported, not all five. An unknown text
    // comes back as null and an unknown flag as "NO", both as answers and not as failures.
    EXPECT_EQ(answers->events, (std::vector<std::string> { "got deviceID=<null>", "got isEmailActivated=NO" }));
}

TEST_F(TOVAWendraDeviceInfo, APrinterLeavingTheNetworkMidReadReportsItsNamesUnavailable)
{
    // Five seconds keep the read running while the address is taken away below; an answer at once
    // could end it first.
    TOVASimulatorSession::printer().setFault(kConfigPath, fault(5));
    auto info = holder();
    info->scheduleRetrievingAttributeWithName(std::string("beaconState"));
    ASSERT_TRUE(info->isLoading());
    device->setIPAddresses({});
    // The holder learns of the lost address through this call, and the checks that follow directly
    // show that it drops the read and reports before the call returns.
    device->postDeviceStateDidChange();
    EXPECT_FALSE(info->isLoading());
    // Only the three names that come from the printer's document are reported. `email` and
    // `isWendraActivated` are missing because the print interface answers them, with or without
    // the network.
    EXPECT_EQ(answers->events, (std::vector<std::string> {
                                   "failed beaconState code 27966412",
                                   "failed deviceID code 27966412",
                                   "failed isEmailActivated code 27966412",
                               }));
    EXPECT_FALSE(info->TOVAProvider());
    TOVASimulatorSession::printer().clearFaults();
}

TEST_F(TOVAWendraDeviceInfo, CancelDropsTheReadAndALaterOneSendsAnew)
{
    // The half second makes sure the first read is still unanswered when it is cancelled; the
    // count of 1 is meant for that read, leaving the second one undelayed.
    TOVASimulatorSession::printer().setFault(kConfigPath, fault(0.5, 0, 1));
    auto info = holder();
    info->scheduleRetrievingAttributeWithName(std::string("beaconState"));
    info->cancelRetrievingAllAttributes();
    EXPECT_FALSE(info->isLoading());
    info->scheduleRetrievingAttributeWithName(std::string("beaconState"));
    ASSERT_TRUE(spinUntil([&] { return answers->events.size() >= 5; }, 60));
    // A report from the cancel or from the first read would stand ahead of these five and break
    // the equality.
    EXPECT_EQ(answers->events, kEveryNameFromTheShippedDocument) << "only the second read reports";
}

// The device information screen's e-mail printing row reads the
// data-model holder: its address while the printer is registered, "Off"
// otherwise; the same holder answers the printer's own state.
TEST_F(TOVAWendraDeviceInfo, TheDeviceInformationRowFollowsTheDataModelHolder)
{
    struct Redraws : MPDeviceInfoHolderDelegate {
        void deviceInfoHolderDidUpdate(MPDeviceInfoHolder&) override { ++count; }
        int count { 0 };
    };
    // A cell of another class yields a marker text, so a wrong cell shows up as a readable
    // mismatch instead of a null dereference.
    auto detail = [](const platform::TableViewCellRef& cell) {
        auto dynamic = std::dynamic_pointer_cast<MPDynamicStyleTableViewCell>(cell);
        return dynamic ? dynamic->detailTextLabel()->text() : std::string("<not a value cell>");
    };
    auto basic = std::make_shared<MPBasicDeviceInfo>();
    ASSERT_TRUE(basic->initWithDevice(device));
    auto redraws = std::make_shared<Redraws>();
    auto row = std::make_shared<MPWendraDeviceInfoHolder>("cVQWendra", "email");
    row->setDelegate(redraws);
    row->updateWithBasicInfo(basic);
    auto info = std::dynamic_pointer_cast<MPTOVAWendraDeviceInfo>(row->WendraInfo());
    ASSERT_TRUE(info) << "the realisation";
    auto table = platform::makeView<platform::TableView>(platform::Rect { 0, 0, 320, 480 }, platform::TableViewStyle::Grouped);
    // Nothing is in `favorites` yet, so the row has no address to show.
    EXPECT_EQ(detail(row->cellForTableView(*table, platform::IndexPath::forRow(0, 0))), "Off");

    // The row is given the same basic info again after the entry is added, and the cell is then
    // asked for anew; the earlier cell is not expected to change by itself.
    favorites->emails["Virtual_EXAMPLE0000001"] = "demo@print.example.com";
    row->updateWithBasicInfo(basic);
    EXPECT_EQ(detail(row->cellForTableView(*table, platform::IndexPath::forRow(0, 0))), "demo@print.example.com");
    EXPECT_EQ(TOVASimulatorSession::printer().requestCount(kConfigPath), 0u) << "the address needs no data-model read";

    // Taken from the row again instead of using `info`, so the checks below run on the holder the
    // row has after its second update.
    auto shown = std::dynamic_pointer_cast<MPTOVAWendraDeviceInfo>(row->WendraInfo());
    shown->addDelegate(answers);
    shown->scheduleRetrievingAttributeWithName(std::string("beaconState"));
    ASSERT_TRUE(spinUntil([&] { return answers->events.size() >= 5; }, 60));
    EXPECT_EQ(shown->beaconState(), "enabled");
    EXPECT_TRUE(shown->isEmailActivated());
    EXPECT_EQ(shown->deviceID(), "sim0000001@print.example.com");
}

} // namespace tova_wendra_device_info_test
