// The e-mail printing switch section: its display states (rows and
// message) as the switch, the sign-in and the searches' outcomes move it.

#include <gtest/gtest.h>

#include "cloudprint/screens/CloudPrintScreensTestSupport.h"
#include "cloudprint/screens/MPWendraInfoTableViewSection.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/HeldClockRun.h"

using namespace cloudprint_screens_testing;

namespace {

// Makes a new device the shared manager's current one for the length of a scope and sets the
// current device to none at its end. Declare it before the section, because the sections in these
// tests are made and updated for whatever device is current at that moment. The destructor clears
// the current device; it does not put back one that was set earlier.
struct Current {
    explicit Current(bool capable)
    {
        device = MPDevice::initWithModelName("Example Inkline 3", std::string("Hall"), "SN-INFO");
        device->setIsWendraCapable(capable);
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
    }
    ~Current() { MPDevicesManager::defaultManager()->setCurrentDevice(nullptr); }
    // A copy would run the destructor too and clear the current device while the test still needs
    // it.
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;
    std::shared_ptr<MPDevice> device;
};

enum Row { Header, Entry, Info, Step };

// Turns the section's cells into row names, in display order, so a test can compare a whole layout
// with one list. Cells are matched by identity, which relies on each accessor handing back the
// same cell object on every call.
std::vector<Row> rowsOf(MPWendraInfoTableViewSection& section)
{
    std::vector<Row> rows;
    for (const auto& cell : section.cells()) {
        if (cell == section.WendraInfoTableViewCell())
            rows.push_back(Header);
        else if (cell == section.WendraerSearchCell())
            rows.push_back(Entry);
        else if (cell == section.WendraerSearchInfoCell())
            rows.push_back(Info);
        else if (cell == section.firstStepCell())
            rows.push_back(Step);
    }
    return rows;
}

} // namespace

TEST(WendraInfoSection, NoSectionForAPrinterWithoutEmailPrinting)
{
    Stage stage;
    // Declared after the stage, so it is destroyed first: the current device is cleared while the
    // stage still stands.
    Current current(false);
    EXPECT_EQ(MPWendraInfoTableViewSection::create(), nullptr);
}

// The display states of the section, each reached from the switch.
TEST(WendraInfoSection, DisplayStates)
{
    struct Case {
        const char* name;
        bool signedIn;
        bool on;
        // None checks the state right after update(). NotFound also reports the failure of the one
        // automatic provider. NotFoundThenRestore goes on to run the delayed steps until the
        // message row leaves.
        enum { None, NotFound, NotFoundThenRestore } outcome;
        std::vector<Row> rows;
        // An empty string means that the message is not compared.
        std::string message;
    };
    const std::string notFound = platform::localized("cCouldNotFindTheVQWendra_Message");
    const Case cases[] = {
        { "switch off: header only", true, false, Case::None, { Header }, "" },
        { "on, signed out: asks to register", false, true, Case::None, { Header, Info },
            platform::localized("cToEnableVQWendraRegister_Message") },
        { "on, signed in: searching", true, true, Case::None, { Header, Entry, Info, Step },
            platform::localized("cSearchingPrinterEmailEllipsis") },
        { "every provider finished: not found", true, true, Case::NotFound, { Header, Entry, Info, Step }, notFound },
        { "after the restore delay: the entry", true, true, Case::NotFoundThenRestore, { Header, Entry, Step }, notFound },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage stage;
        Current current(true);
        // The clock is held, so the delayed steps run when the test asks for the next one, not as
        // real time passes.
        platform::testing::ManualClock clock(platform::Date(1000000000.0), platform::testing::ManualClock::Mode::Held);
        // The sign-in and the stored switch are both set before the section is made, so its first
        // update() already works from them.
        stage.center->authorized = c.signedIn;
        platform::UserDefaults::standardUserDefaults()->setBool(c.on, kMPWendraEnabledForCurrentDeviceKey);
        auto section = MPWendraInfoTableViewSection::create();
        ASSERT_NE(section, nullptr);
        section->update();
        EXPECT_EQ(section->WendraSwitch()->isOn(), c.on);
        if (c.outcome != Case::None) {
            // The printer is not on the network: the white list alone searches.
            ASSERT_EQ(section->automatedCPServiceProviders().size(), 1u);
            auto provider = section->automatedCPServiceProviders().front();
            EXPECT_TRUE(provider->isStarted());
            // The provider is stopped before the section is told, so the outcome comes from a
            // provider that is no longer searching. Being the only provider, it leaves the section
            // with nothing more to wait for.
            provider->cancel();
            section->WendraServiceProviderDidNotFindService(*provider);
            if (c.outcome == Case::NotFoundThenRestore) {
                // The not-found message stays until the restore delay has passed.
                EXPECT_EQ(section->cells().size(), 4u);
                const auto start = clock.now();
                // Each pass looks at the rows first and only then runs one more delayed step. The
                // clock therefore stops at the step that takes the list from four rows to three,
                // and no later step can move it on.
                ASSERT_TRUE(platform::testing::spinUntil([&] {
                    if (section->cells().size() == 3)
                        return true;
                    (void)clock.runNextDelayedPerform();
                    return false;
                }, 10));
                // The start was read after the failure was reported, so the difference is the
                // restore delay alone.
                EXPECT_DOUBLE_EQ(clock.now().timeIntervalSince(start), MPWendraInfoTableViewSection::statusRestoreDelay());
                EXPECT_EQ(section->firstStepCell()->textLabel().text(), platform::localized("cEnterTheVQWendraEmail_Message308"));
            }
        }
        EXPECT_EQ(rowsOf(*section), c.rows);
        // In the last case the message row is gone from the list, yet its cell still holds the
        // not-found text; the accessor reaches the cell either way.
        if (!c.message.empty()) {
            EXPECT_EQ(section->WendraerSearchInfoCell()->linkLabel()->text(), c.message);
        }
        // Takes the automatic providers away from the section before this case's device and stage
        // are torn down.
        section->setAutomatedCPServiceProviders({});
    }
}

TEST(WendraInfoSection, TheEntryIsPrefilledWithTheMailDomainOnce)
{
    Stage stage;
    Current current(true);
    (void)platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(std::string("print.example.com")),
        kMPWendraMailDomainDefaultsKey);
    auto section = MPWendraInfoTableViewSection::create();
    ASSERT_NE(section, nullptr);
    auto& field = *section->WendraerSearchCell()->textField();
    section->didBeginEditing(field);
    EXPECT_EQ(field.text(), "@print.example.com");
    field.setText("hall@print.example.com");
    section->didBeginEditing(field);
    EXPECT_EQ(field.text(), "hall@print.example.com");
    // An address that is not one raises the tag-1 alert and starts nothing.
    field.setText("hall print");
    EXPECT_FALSE(section->shouldReturn(field));
    ASSERT_NE(section->alertView(), nullptr);
    EXPECT_EQ(section->alertView()->tag(), MPWendraInfoTableViewSection::kInvalidAddressAlert);
    EXPECT_FALSE(section->emailCPServiceProvider()->isStarted());
    // Going to the background dismisses the alert and forgets it.
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationDidEnterBackgroundNotification);
    // Nothing waits between the post and this check, so the section has to drop the alert while
    // the notification is being delivered.
    EXPECT_EQ(section->alertView(), nullptr);
}

TEST(WendraInfoSection, SwitchingOffStopsTheSearchAndClearsTheEntry)
{
    Stage stage;
    Current current(true);
    platform::testing::ManualClock clock(platform::Date(1000000000.0), platform::testing::ManualClock::Mode::Held);
    stage.center->authorized = true;
    platform::UserDefaults::standardUserDefaults()->setBool(true, kMPWendraEnabledForCurrentDeviceKey);
    auto section = MPWendraInfoTableViewSection::create();
    ASSERT_NE(section, nullptr);
    section->update();
    // Fatal on failure, since the checks below prove nothing unless a search was running first.
    ASSERT_TRUE(section->isSearching());
    section->WendraerSearchCell()->textField()->setText("hall@print.example.com");
    section->WendraSwitch()->setOn(false);
    // The argument marks the change as the user's own, so the stored default, set to true above,
    // must read false afterwards.
    section->WendraEnabledStateDidChange(true);
    EXPECT_FALSE(section->isSearching());
    EXPECT_EQ(rowsOf(*section), std::vector<Row> { Header });
    EXPECT_EQ(section->WendraerSearchCell()->textField()->text(), "");
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()->boolForKey(kMPWendraEnabledForCurrentDeviceKey));
    // Whatever was still due changes nothing: no step comes back.
    for (int due = 0; due < 100 && clock.runNextDelayedPerform(); ++due)
        (void)platform::testing::spinUntil([&] { return false; }, 0.2);
    // The loop ends when no delayed step is left or after 100 of them. Its wait condition is never
    // true, so each step gets the full short spin for the work it queued. A leftover restore step
    // would show here as extra rows.
    EXPECT_EQ(rowsOf(*section), std::vector<Row> { Header });
    EXPECT_FALSE(section->isSearching());
}
