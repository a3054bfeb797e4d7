// The demo printer's chosen status conditions: the model's rules, the
// ProductStatusDyn it builds, and the status observer of the demo device
// reporting each chosen condition through the virtual resources registry.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/xml/MPXMLCoder.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPDeviceStatusInfo.h"
#include "devices/MPStatusObserver.h"
#include "devices/virtual/MPVirtualRawService.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/net/NetworkFacts.h"
#include "tova/MPTOVARequestScheduler.h"
#include "tova/resources/MPTOVAMarkerColor.h"
#include "tova/resources/MPTOVAProductStatusDyn.h"
#include "tova/resources/MPVirtualPrinterStates.h"

namespace virtual_printer_states_test {

using platform::testing::spinUntil;
using State = MPVirtualPrinterState;

// A null icon leaves the "icon" key out altogether, which is a different case from an unknown icon
// text. The consolidateGroup key is what marks a condition as having cartridges: the tests expect
// such a record to start with colour 0 instead of kNoCartridge.
platform::Value entry(const char* ref, const char* icon, bool cartridges)
{
    platform::Value made = platform::Value::dictionary({ { "title", std::string("c") + ref }, { "TOVARef", ref } });
    if (icon)
        made.set("icon", icon);
    if (cartridges)
        made.set("consolidateGroup", 1);
    return made;
}

// Keys chosen so that the text order differs from the numeric order.
platform::Value masterList()
{
    // Two records share the reference "paperJam", so their order can come only from the key text.
    // "coverOpen" has no icon and covers the default severity.
    return platform::Value::dictionary({
        { "99", entry("paperJam", "Error", false) },
        { "100", entry("paperJam", "StrictWarning", false) },
        { "7", entry("inkLow", "Warning", true) },
        { "8", entry("coverOpen", nullptr, false) },
    });
}

// Gives null when no coder can be made from the bytes, so callers assert the result before they
// read through it.
std::shared_ptr<MPTOVAProductStatusDyn> decode(const platform::Data& bytes)
{
    auto coder = MPXMLCoder::initWithXMLData(bytes);
    if (!coder)
        return nullptr;
    return (*coder)->deserializeRootObject<MPTOVAProductStatusDyn>();
}

// Looks the resource up again on each call, so it returns what is installed at that moment. No
// resource and a resource without data both come back as an empty string, the same as an empty
// document.
std::string body(const std::string& key)
{
    auto resource = MPVirtualResourcesManager::defaultManager().resourceForMethod("GET", key);
    auto data = resource ? resource->data() : std::nullopt;
    return data ? std::string(data->begin(), data->end()) : std::string();
}

platform::Data bytesOf(const std::string& text)
{
    return platform::Data(text.begin(), text.end());
}

// The registry is shared by the whole process, so it is reset on both sides of each test. The
// container is a member, so it is made before SetUp and outlives TearDown; both resets therefore
// run while the temporary container is in place.
class VirtualPrinterStates : public testing::Test {
protected:
    void SetUp() override
    {
        MPVirtualResourcesManager::defaultManager().reset();
    }
    void TearDown() override
    {
        MPVirtualResourcesManager::defaultManager().reset();
    }
    platform::testing::TemporaryContainer m_container;
};

TEST_F(VirtualPrinterStates, AvailableConditionsFollowTheMasterList)
{
    MPVirtualPrinterStatesModel model(masterList());
    ASSERT_EQ(model.availableStates().size(), 4u);
    struct Expected {
        std::uint32_t stringID;
        std::uint32_t color;
        std::int32_t severity;
    };
    // By reference, then by key text ("100" before "99").
    const Expected expected[] = {
        { 8, State::kNoCartridge, 4 },
        { 7, 0, 3 },
        { 100, State::kNoCartridge, 4 },
        { 99, State::kNoCartridge, 1 },
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model.availableStates()[i]->stringID(), expected[i].stringID);
        EXPECT_EQ(model.availableStates()[i]->color(), expected[i].color);
        EXPECT_EQ(model.availableStates()[i]->severity(), expected[i].severity);
    }
    EXPECT_TRUE(model.activeStates().empty());
    // A null master list gives an empty model, not a failure.
    EXPECT_TRUE(MPVirtualPrinterStatesModel(platform::Value()).availableStates().empty());
}

TEST_F(VirtualPrinterStates, ColoursAndSeverities)
{
    EXPECT_EQ(MPVirtualPrinterStatesModel::severityFromString(std::string("Warning")), 3);
    EXPECT_EQ(MPVirtualPrinterStatesModel::severityFromString(std::string("Error")), 1);
    EXPECT_EQ(MPVirtualPrinterStatesModel::severityFromString(std::string("StrictWarning")), 4);
    EXPECT_EQ(MPVirtualPrinterStatesModel::severityFromString(std::nullopt), 4);
    auto state = State::stateWithStringID(1, State::kCyan | State::kBlack, 3, "t", "r");
    // The bits are 1 | 8 = 9, and the names are joined in bit order with no separator.
    EXPECT_EQ(MPVirtualPrinterStatesModel::colorStringForState(*state), "CyanBlack");
    EXPECT_TRUE(MPVirtualPrinterStatesModel::markerColorsFromVirtualPrinterColor(0).empty());
    auto all = MPVirtualPrinterStatesModel::markerColorsFromVirtualPrinterColor(State::kAllCartridges);
    ASSERT_EQ(all.size(), 4u);
    // The markers follow the bit order cyan, magenta, yellow, black, so index 2 is yellow.
    EXPECT_EQ(all[2]->name(), "Yellow");
}

TEST_F(VirtualPrinterStates, ChoosingColoursAndRemovingAConditionWithCartridges)
{
    MPVirtualPrinterStatesModel model(masterList());
    // Index 1 is "inkLow", the only condition here with cartridges. It stays available while some
    // colour is still unchosen, so the same index can be chosen again to add magenta: 1 | 2 = 3.
    model.selectStateAtIndex(1, State::kCyan);
    model.selectStateAtIndex(1, State::kMagenta);
    ASSERT_EQ(model.activeStates().size(), 1u);
    EXPECT_EQ(model.activeStates()[0]->color(), State::kCyan | State::kMagenta);
    // Both lists hold the same object, not two copies, so a colour added through one shows in the
    // other.
    EXPECT_EQ(model.availableStates()[1], model.activeStates()[0]);
    // 3 | 4 | 8 = 15 equals kAllCartridges, and with no colour left to add the condition leaves
    // the available list.
    model.selectStateAtIndex(1, State::kYellow | State::kBlack);
    EXPECT_EQ(model.availableStates().size(), 3u) << "all four chosen: no longer available";

    // Index 0 is "coverOpen". Having no cartridges it moves over at once, and it lands behind
    // "inkLow" in the active list, which is why index 1 is removed next.
    model.selectStateAtIndex(0, State::kNoCartridge);
    EXPECT_EQ(model.activeStates().size(), 2u);
    model.removeActiveStateAtIndex(1);
    EXPECT_EQ(model.availableStates().back()->stringID(), 8u) << "appended, not sorted in";
    model.removeActiveStateAtIndex(0);
    EXPECT_EQ(model.availableStates().back()->stringID(), 7u);
    // The colour is cleared on return; a condition still holding 15 would have nothing left to
    // choose.
    EXPECT_EQ(model.availableStates().back()->color(), 0u);
    EXPECT_TRUE(model.activeStates().empty());
}

TEST_F(VirtualPrinterStates, TheStatusAnswerCarriesOneAlertPerCartridge)
{
    MPVirtualPrinterStatesModel model(masterList());
    model.applyVirtualresources();
    auto empty = decode(bytesOf(body("/DevMgmt/ProductStatusDyn.xml")));
    ASSERT_TRUE(empty);
    // With nothing chosen the status list may be absent or empty after decoding, but the alert
    // table itself has to be there.
    EXPECT_TRUE(!empty->statusList() || empty->statusList()->empty());
    ASSERT_TRUE(empty->alertTable());
    EXPECT_TRUE(empty->alertTable()->alertList().empty());

    // Colour 1 | 8 = 9 has two bits set, so this single condition must give two status entries and
    // two alerts.
    model.selectStateAtIndex(1, State::kCyan | State::kBlack);
    auto resource = MPVirtualResourcesManager::defaultManager().resourceForMethod("GET", "/DevMgmt/ProductStatusDyn.xml");
    ASSERT_TRUE(std::dynamic_pointer_cast<MPMutableFileVirtualResource>(resource));
    auto status = decode(bytesOf(body("/DevMgmt/ProductStatusDyn.xml")));
    ASSERT_TRUE(status && status->statusList() && status->alertTable());
    ASSERT_EQ(status->statusList()->size(), 2u);
    ASSERT_EQ(status->alertTable()->alertList().size(), 2u);
    const char* colors[] = { "Cyan", "Black" };
    // Alerts come in bit order, cyan before black, and differ only in their marker colour; name,
    // string id and severity repeat the condition's own.
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto alert = status->alertTable()->alertList()[i];
        EXPECT_EQ(alert->name(), "inkLow");
        EXPECT_EQ(alert->stringID(), 7u);
        EXPECT_EQ(alert->severity(), 3);
        EXPECT_EQ((*status->statusList())[i]->name(), "inkLow");
        auto marker = alert->details()["AlertDetailsMarkerColor"].at(0).as<MPTOVAMarkerColor>();
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->name(), colors[i]);
        EXPECT_EQ(alert->details()["AlertDetailsConsumableTypeEnum"].at(0).stringValue(), "ink");
    }
}

TEST_F(VirtualPrinterStates, ReadyMadeFilesAreServedUnchangedUntilTheCannedStateReturns)
{
    MPVirtualPrinterStatesModel model(masterList());
    // Taken before the model installs anything, so it can be compared with what
    // returnToCannedState() brings back. The check that it is not empty keeps that comparison
    // meaningful.
    std::string canned = body("/DevMgmt/ProductStatusDyn.xml");
    ASSERT_FALSE(canned.empty());
    std::filesystem::create_directories(model.statusDumpDirrectory());
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the model reads the file. The content is deliberately no ProductStatusDyn, to show that it
    // is passed on without being decoded.
    std::ofstream(std::filesystem::path(model.statusDumpDirrectory()) / "mine.xml") << "<not-checked/>";
    std::ofstream(std::filesystem::path(model.statusDumpDirrectory()) / "notes.txt") << "x";
    ASSERT_EQ(model.xmlStates(), std::vector<std::string> { "mine.xml" });
    // Gives loadStateFromFile() an active condition to clear; otherwise the empty list checked
    // below would prove nothing.
    model.selectStateAtIndex(0, State::kNoCartridge);
    model.loadStateFromFile("mine.xml");
    EXPECT_EQ(body("/DevMgmt/ProductStatusDyn.xml"), "<not-checked/>");
    EXPECT_TRUE(model.activeStates().empty());
    EXPECT_EQ(model.currentStateFile(), "mine.xml");
    model.loadStateFromFile("missing.xml");
    // An unreadable file replaces the earlier answer with an empty one; neither "mine.xml" nor the
    // canned document shows through.
    EXPECT_EQ(body("/DevMgmt/ProductStatusDyn.xml"), "");
    model.returnToCannedState();
    EXPECT_EQ(body("/DevMgmt/ProductStatusDyn.xml"), canned);
    EXPECT_FALSE(model.currentStateFile());
}

// Text for the failure message of a wait that ran out: the names the observer holds at that point,
// with "-" for an entry without a name.
std::string describe(const MPStatusObserver& observer)
{
    std::string text = "status:";
    for (const auto& state : observer.status())
        text += " " + state->name().value_or("-");
    text += " alerts:";
    for (const auto& alert : observer.alerts())
        text += " " + alert->name().value_or("-");
    return text;
}

// What the demo device's status observer last reported.
class ObserverRecorder : public MPStatusObserverDelegate {
public:
    // Nothing is recorded, because the test reads the observer's own lists while it spins the run
    // loop.
    void statusObserverDidChangeAttribute(MPStatusObserver&, const std::string&) override { }
};

// Runs the whole path: a chosen condition is installed in the registry, fetched by the demo
// device's observer and decoded into its alerts. Each condition starts from the canned state, so
// none can pass on the alerts of the one before.
TEST_F(VirtualPrinterStates, TheDemoDevicesObserverReportsEachChosenCondition)
{
    // The host and network overrides are in place before the manager starts the virtual device,
    // and both are cleared at the end because they are static and would carry over into later
    // tests.
    MPVirtualRawService::setVirtualHostForTesting(std::string("127.0.0.78"));
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
    auto manager = MPDevicesManager::initWithServiceType(std::nullopt);
    manager->startVirtualDevice();
    ASSERT_TRUE(spinUntil([&] { return manager->currentDevice() != nullptr; }, 60));
    auto device = manager->currentDevice();
    auto observer = MPStatusObserver::statusObserverWithDeviceStatusInfo(MPDeviceStatusInfo::deviceStatusInfoWithDevice(device), 0.05);
    ASSERT_TRUE(observer);
    auto recorder = std::make_shared<ObserverRecorder>();
    observer->subscribeDelegate(recorder, { kMPDeviceStatusInfoStatusKey, kMPDeviceStatusInfoAlertsKey });

    MPVirtualPrinterStatesModel model; // the application's master list
    ASSERT_FALSE(model.availableStates().empty());
    // A copy of the list, not a reference: returnToCannedState() rebuilds the model's list inside
    // the loop, while these shared pointers keep the first records alive.
    const auto conditions = model.availableStates();
    for (const auto& condition : conditions) {
        SCOPED_TRACE(condition->TOVAReference());
        model.returnToCannedState();
        // The reset made new records; the same condition is at the same place.
        std::size_t index = std::size_t(&condition - conditions.data());
        // The index is the element's distance from the start of the vector, which works because
        // the loop variable is a reference into it.
        ASSERT_EQ(model.availableStates()[index]->stringID(), condition->stringID());
        const bool cartridges = condition->color() != State::kNoCartridge;
        // One colour only, so that a condition with cartridges also gives a single alert, as the
        // wait below requires.
        model.selectStateAtIndex(index, cartridges ? State::kMagenta : State::kNoCartridge);
        // The name is compared as well as the count, since an answer fetched earlier may still be
        // showing when the wait begins.
        ASSERT_TRUE(spinUntil(
            [&] {
                const auto& alerts = observer->alerts();
                return alerts.size() == 1 && alerts[0]->name() == condition->TOVAReference() && observer->status().size() == 1;
            },
            60))
            << describe(*observer);
        EXPECT_EQ(observer->alerts()[0]->stringID(), condition->stringID());
        EXPECT_EQ(observer->alerts()[0]->severity(), condition->severity());
        EXPECT_EQ(observer->status()[0]->name(), condition->TOVAReference());
        if (cartridges) {
            auto marker = observer->alerts()[0]->details()["AlertDetailsMarkerColor"].at(0).as<MPTOVAMarkerColor>();
            ASSERT_TRUE(marker);
            EXPECT_EQ(marker->name(), "Magenta");
        }
    }
    model.returnToCannedState();
    // The canned document carries two alerts, so this count cannot be met by the last chosen
    // condition, which gave one.
    ASSERT_TRUE(spinUntil([&] { return observer->alerts().size() == 2; }, 60)) << "the canned status comes back";

    // The observer goes before the manager is stopped, and the scheduler's thread is ended last,
    // when neither of them is in use here any more.
    observer->unsubscribeDelegate(recorder.get());
    observer.reset();
    manager->stop();
    // The thread is taken before the reset, since the default scheduler is the way to reach it;
    // waiting on it then ensures its work is over before the overrides are cleared.
    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    MPVirtualRawService::setVirtualHostForTesting(std::nullopt);
}

} // namespace virtual_printer_states_test
