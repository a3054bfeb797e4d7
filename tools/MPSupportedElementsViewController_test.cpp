// The language and region picker: the rows it lists and ticks, what a
// confirmed choice writes, and its hand-over from the information rows.

#include <gtest/gtest.h>

#include "core/network/MPIPAddress.h"
#include "devices/screens/MPDeviceInfoHolder.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/NetworkFacts.h"
#include "platform/net/SocketAddress.h"
#include "tools/MPSupportedElementsViewController.h"

namespace supported_elements_test {

// A basic holder whose values the test sets and whose requests and writes it records.
class BasicInfo : public MPBasicDeviceInfo {
public:
    // Requests are only noted, in order, and never answered. Each test plays the printer by
    // calling infoDidRetrieveAttribute itself.
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override { asked.push_back(name.value_or("")); }
    bool isAttributeSelective(const std::string&) const override { return true; }
    // Accepts each write without reporting a new value, so the tick and the change dialog stay put
    // until the test sends one.
    [[nodiscard]] platform::Status putProductSettings(const platform::Value& settings) override
    {
        written.push_back(settings);
        return {};
    }
    std::vector<std::string> asked;
    std::vector<platform::Value> written;
};

// The address is what makes this printer count as available; one test empties the list later to
// take that away.
std::shared_ptr<BasicInfo> availableInfo()
{
    auto device = MPDevice::initWithModelName("Example Inkline 3", "Hall", "SN-LANG");
    device->setIPAddresses({ MPIPAddress::addressWithString("127.0.71.1", 9100) });
    auto info = std::make_shared<BasicInfo>();
    // EXPECT, not ASSERT, because a fatal check cannot be used in a function that returns a value.
    EXPECT_TRUE(info->initWithDevice(device));
    return info;
}

platform::Value languages(std::initializer_list<const char*> codes)
{
    platform::Value list = platform::Value::array();
    // Stored as plain platform objects, the form from which the picker casts each entry back to a
    // locale element.
    for (const char* code : codes)
        list.mutableArray().emplace_back(std::static_pointer_cast<platform::Object>(std::make_shared<MPDeviceLanguageInfo>(code)));
    return list;
}

platform::Value language(const char* code)
{
    return platform::Value(std::static_pointer_cast<platform::Object>(std::make_shared<MPDeviceLanguageInfo>(code)));
}

// Turned into strings so that a comparison looks at the codes; comparing the shared pointers would
// only compare identity.
std::vector<std::string> codes(const MPSupportedElementsViewController& picker)
{
    std::vector<std::string> out;
    for (const auto& element : picker.elements())
        out.push_back(element->deviceRep());
    return out;
}

// Keeps the required order, type before holder, so both requests are already recorded when the
// picker is returned. It has to be made as a shared pointer, because attaching the holder calls
// shared_from_this.
std::shared_ptr<MPSupportedElementsViewController> languagePicker(const std::shared_ptr<BasicInfo>& info)
{
    auto picker = std::make_shared<MPSupportedElementsViewController>();
    picker->setupWithSupportedElementsType(0);
    picker->updateWithDeviceInfo(info);
    return picker;
}

TEST(MPSupportedElementsViewController, TheTwoKindsNameTheirAttributes)
{
    struct Case {
        long type;
        const char* list;
        const char* value;
    };
    const Case cases[] = { { 0, "supportedLanguages", "language" }, { 1, "countriesAndRegions", "region" } };
    for (const auto& c : cases) {
        // A fresh holder for each kind keeps the recorded requests apart.
        auto info = availableInfo();
        auto picker = std::make_shared<MPSupportedElementsViewController>();
        picker->setupWithSupportedElementsType(c.type);
        picker->updateWithDeviceInfo(info);
        // The order counts: the list is asked for before the current value.
        EXPECT_EQ(info->asked, (std::vector<std::string> { c.list, c.value })) << c.type;
        // Handing over the same holder returns early, so the count stays at two.
        picker->updateWithDeviceInfo(info);
        EXPECT_EQ(info->asked.size(), 2u) << "the same holder is not asked again";
    }
}

TEST(MPSupportedElementsViewController, OnlyTheFirstUnknownIsDroppedAndTheCurrentValueIsTicked)
{
    auto info = availableInfo();
    auto picker = languagePicker(info);
    // The un at index 1 goes and the one at index 3 stays, which leaves three rows.
    picker->infoDidRetrieveAttribute(*info, languages({ "en", "un", "fr", "un" }), std::string("supportedLanguages"));
    EXPECT_EQ(codes(*picker), (std::vector<std::string> { "en", "fr", "un" }));

    // Both steps are needed: the row index comes from the reported value, while the tick drawn in
    // the cell comes from the holder.
    info->setLanguage(std::make_shared<MPDeviceLanguageInfo>("fr"));
    picker->infoDidRetrieveAttribute(*info, language("fr"), std::string("language"));
    EXPECT_EQ(picker->selectedRowIndex(), 1u);
    auto table = picker->tableView();
    // Fatal on failure, since the cells below are fetched by fixed row numbers.
    ASSERT_EQ(picker->numberOfRows(*table, 0), 3);
    EXPECT_FALSE(picker->cellForRow(*table, platform::IndexPath::forRow(0, 0))->accessoryView());
    EXPECT_TRUE(picker->cellForRow(*table, platform::IndexPath::forRow(1, 0))->accessoryView());
    EXPECT_EQ(picker->cellForRow(*table, platform::IndexPath::forRow(0, 0))->reuseIdentifier(), "supportedElementsCellIdentifierTop");
    EXPECT_EQ(picker->cellForRow(*table, platform::IndexPath::forRow(2, 0))->reuseIdentifier(), "supportedElementsCellIdentifierBottom");

    // Shrinking to one row checks that row 0 changes from the top look to the single one.
    picker->infoDidRetrieveAttribute(*info, languages({ "de" }), std::string("supportedLanguages"));
    EXPECT_EQ(picker->cellForRow(*table, platform::IndexPath::forRow(0, 0))->reuseIdentifier(), "supportedElementsCellIdentifierSingle");
}

// Lists of nothing but the unknown language: only its first entry goes;
// an empty list shows no rows and nothing is asked or written.
TEST(MPSupportedElementsViewController, ListsOfOnlyTheUnknownLanguage)
{
    auto info = availableInfo();
    auto picker = languagePicker(info);
    auto table = picker->tableView();
    picker->infoDidRetrieveAttribute(*info, languages({ "un" }), std::string("supportedLanguages"));
    EXPECT_TRUE(codes(*picker).empty());
    EXPECT_EQ(picker->numberOfRows(*table, 0), 0);
    // Reported while the list is empty, so no row can match and the selected index becomes
    // kNotFound.
    picker->infoDidRetrieveAttribute(*info, language("un"), std::string("language"));
    // Of three equal entries only the first is dropped, so two rows remain.
    picker->infoDidRetrieveAttribute(*info, languages({ "un", "un", "un" }), std::string("supportedLanguages"));
    EXPECT_EQ(codes(*picker), (std::vector<std::string> { "un", "un" }));
    ASSERT_EQ(picker->numberOfRows(*table, 0), 2);
    picker->didSelectRow(*table, platform::IndexPath::forRow(1, 0));
    // The test accepts the tap with or without an alert. One that came up is cancelled, and in
    // both cases nothing may be written.
    if (picker->alertView())
        picker->clickedButtonAtIndex(*picker->alertView(), picker->alertView()->cancelButtonIndex());
    EXPECT_TRUE(info->written.empty());
}

TEST(MPSupportedElementsViewController, AConfirmedChoiceIsWrittenAndCancelWritesNothing)
{
    auto info = availableInfo();
    auto picker = languagePicker(info);
    picker->infoDidRetrieveAttribute(*info, languages({ "en", "fr", "de" }), std::string("supportedLanguages"));
    info->setLanguage(std::make_shared<MPDeviceLanguageInfo>("en"));
    picker->infoDidRetrieveAttribute(*info, language("en"), std::string("language"));
    auto table = picker->tableView();

    // Row 0 holds en, the current value, so the tap only deselects it.
    picker->didSelectRow(*table, platform::IndexPath::forRow(0, 0));
    EXPECT_FALSE(picker->hasModalActivity()) << "the ticked row asks nothing";

    picker->didSelectRow(*table, platform::IndexPath::forRow(1, 0));
    ASSERT_TRUE(picker->alertView());
    EXPECT_FALSE(table->isUserInteractionEnabled());
    // Cancel has to unlock the table as well, or the next tap could not reach it in the running
    // program.
    picker->clickedButtonAtIndex(*picker->alertView(), picker->alertView()->cancelButtonIndex());
    EXPECT_TRUE(info->written.empty());
    EXPECT_TRUE(table->isUserInteractionEnabled());

    picker->didSelectRow(*table, platform::IndexPath::forRow(2, 0));
    ASSERT_TRUE(picker->alertView());
    // The first other button is the confirming one. Row 2 of en, fr, de is de, which is the code
    // expected in the write.
    picker->clickedButtonAtIndex(*picker->alertView(), picker->alertView()->firstOtherButtonIndex());
    ASSERT_EQ(info->written.size(), 1u);
    EXPECT_EQ(info->written[0], platform::Value::dictionary({ { "language", "de" } }));
    // The alert ends with the tap itself and does not wait for the printer to confirm the value.
    EXPECT_FALSE(picker->hasModalActivity());
}

TEST(MPSupportedElementsViewController, GoingToTheBackgroundCancelsTheConfirmation)
{
    auto info = availableInfo();
    auto picker = languagePicker(info);
    picker->infoDidRetrieveAttribute(*info, languages({ "en", "fr" }), std::string("supportedLanguages"));
    picker->infoDidRetrieveAttribute(*info, language("en"), std::string("language"));
    auto table = picker->tableView();
    picker->didSelectRow(*table, platform::IndexPath::forRow(1, 0));
    ASSERT_TRUE(picker->hasModalActivity());
    // Reaches the picker through the observer set in its constructor. The checks follow directly,
    // so the cancelling has to happen while the notification is being posted.
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationDidEnterBackgroundNotification);
    EXPECT_FALSE(picker->hasModalActivity());
    EXPECT_TRUE(info->written.empty());
    EXPECT_TRUE(table->isUserInteractionEnabled());
}

TEST(MPSupportedElementsViewController, TheRegionRowHandsItsHolderToThePicker)
{
    auto info = availableInfo();
    // The row gets the picker's class by name and creates it from that, so this also covers the
    // class registration.
    auto row = std::make_shared<MPSelectiveDeviceInfoHolder>("cCountryRegion", "region", "MPSupportedElementsViewController");
    row->updateWithBasicInfo(info);
    auto picker = std::dynamic_pointer_cast<MPSupportedElementsViewController>(row->contentViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(row->supportedElementsController(), picker.get());
    // Type 1 shows that the row turned its region attribute into the matching kind of picker.
    EXPECT_EQ(picker->elementsType(), 1);
    EXPECT_EQ(picker->deviceInfo(), info);
    // A second request must return the same object, or the later hand-over would go to a picker
    // that is not on screen.
    EXPECT_EQ(row->contentViewController(), picker) << "made once";

    auto next = availableInfo();
    row->updateWithBasicInfo(next);
    EXPECT_EQ(picker->deviceInfo(), next);
    // The picker asks for the list and then the value, which accounts for the closing region
    // request and one of the list requests. The other two come from the row itself.
    EXPECT_EQ(next->asked, (std::vector<std::string> { "region", "countriesAndRegions", "countriesAndRegions", "region" }));
}

} // namespace supported_elements_test

namespace supported_elements_panels_test {

// Describes a device with loopback and one wireless interface, so the outcome does not depend on
// the machine running the test. The address records are dereferenced directly because the literals
// are well formed.
platform::NetworkConnectivity onWiFi()
{
    platform::NetworkConnectivity facts;
    facts.interfaces = { { "lo", *platform::ipv4AddressRecord("127.0.0.1", 0), *platform::ipv4AddressRecord("255.0.0.0", 0), true, true },
        { "wlan0", *platform::ipv4AddressRecord("192.168.1.20", 0), *platform::ipv4AddressRecord("255.255.255.0", 0), true, false } };
    facts.hasDefaultRoute = true;
    return facts;
}

// Clears the override in the destructor, so it also ends when a fatal check leaves a test early.
// The tests declare it before the picker, and it is therefore destroyed after it.
class ConnectivityScope {
public:
    explicit ConnectivityScope(platform::NetworkConnectivity facts) { platform::NetworkFacts::setConnectivityOverrideForTesting(std::move(facts)); }
    ~ConnectivityScope() { platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt); }
};

TEST(MPSupportedElementsViewController, WithoutWiFiTheErrorPanelShowsAtOnce)
{
    // Facts without interfaces: the printer itself is still available, so the missing Wi-Fi alone
    // has to bring up the panel.
    ConnectivityScope offline { platform::NetworkConnectivity {} };
    auto info = supported_elements_test::availableInfo();
    auto picker = supported_elements_test::languagePicker(info);
    // The view must be loaded first, because installErrorController does nothing without one.
    picker->view();
    picker->viewWillAppear(false);
    EXPECT_TRUE(picker->showsError());
    EXPECT_FALSE(picker->showsProgress());
}

TEST(MPSupportedElementsViewController, TheListReplacesTheProgressAndAChangeWaitsForTheNewValue)
{
    ConnectivityScope online { onWiFi() };
    auto info = supported_elements_test::availableInfo();
    auto picker = supported_elements_test::languagePicker(info);
    picker->view();
    // With Wi-Fi, an available printer and no rows yet, appearing starts the wait instead of
    // showing the panel.
    picker->viewWillAppear(false);
    EXPECT_TRUE(picker->showsProgress());
    EXPECT_FALSE(picker->showsError());
    // The list alone ends the progress view; the current value has not been reported yet.
    picker->infoDidRetrieveAttribute(*info, supported_elements_test::languages({ "en", "fr" }), std::string("supportedLanguages"));
    EXPECT_FALSE(picker->showsProgress());
    info->setLanguage(std::make_shared<MPDeviceLanguageInfo>("en"));
    picker->infoDidRetrieveAttribute(*info, supported_elements_test::language("en"), std::string("language"));

    auto table = picker->tableView();
    picker->didSelectRow(*table, platform::IndexPath::forRow(1, 0));
    ASSERT_TRUE(picker->alertView());
    picker->clickedButtonAtIndex(*picker->alertView(), picker->alertView()->firstOtherButtonIndex());
    // The write is recorded but no new value follows, so the dialog must still be up at this
    // point.
    EXPECT_EQ(info->written.size(), 1u);
    EXPECT_TRUE(picker->showsChangeDialog());
    // The holder is updated before the report, the order the picker relies on when it moves the
    // tick.
    info->setLanguage(std::make_shared<MPDeviceLanguageInfo>("fr"));
    picker->infoDidRetrieveAttribute(*info, supported_elements_test::language("fr"), std::string("language"));
    EXPECT_FALSE(picker->showsChangeDialog()) << "the new value ends the change dialog";
    EXPECT_EQ(picker->selectedRowIndex(), 1u);
}

TEST(MPSupportedElementsViewController, AChangeForAnUnavailablePrinterWritesNothing)
{
    ConnectivityScope online { onWiFi() };
    auto info = supported_elements_test::availableInfo();
    auto picker = supported_elements_test::languagePicker(info);
    picker->view();
    picker->infoDidRetrieveAttribute(*info, supported_elements_test::languages({ "en", "fr" }), std::string("supportedLanguages"));
    picker->infoDidRetrieveAttribute(*info, supported_elements_test::language("en"), std::string("language"));
    // Taking the addresses away makes the printer unavailable only after the list is in, so there
    // is still a row to choose.
    info->device()->setIPAddresses({});
    picker->didSelectRow(*picker->tableView(), platform::IndexPath::forRow(1, 0));
    ASSERT_TRUE(picker->alertView());
    picker->clickedButtonAtIndex(*picker->alertView(), picker->alertView()->firstOtherButtonIndex());
    EXPECT_TRUE(info->written.empty());
    // The dialog shows although nothing was written. The error panel is due 5 s later, and the
    // test does not wait for it.
    EXPECT_TRUE(picker->showsChangeDialog());
}

} // namespace supported_elements_panels_test
