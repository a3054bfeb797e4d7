// The usage-data collection client against the simulator: when the setting
// is written and with what, how the consent source is read, and failures.

#include <gtest/gtest.h>

#include "platform/foundation/testing/SpinRunLoop.h"
#include "setup/onboarding/MPWendraUsageDataCollection.h"
#include "setup/testing/OnboardingPrinterFixture.h"

using namespace onboardingtest;

namespace {

// The texts of one written setting, compared field by field. Cases without employee numbers expect
// "(none)" in min and max.
struct Written {
    std::string admin, consent, source, collectedBy, purpose, min, max;
};

// The order of the lookups must follow the order of the members in Written, since the aggregate is
// filled by position and a swap would still compile.
Written writtenIn(const std::string& body)
{
    return { elementText(body, "AdminSetting"), elementText(body, "UserConsent"), elementText(body, "UserConsentSource"),
        elementText(body, "CollectedBy"), elementText(body, "DevicePurpose"), elementText(body, "Min"), elementText(body, "Max") };
}

class UsageDataCollectionTest : public OnboardingPrinterTest { };

} // namespace

// Runs each case against a printer holding the given administrator setting and consent, then
// compares the PUT bodies sent to the setting's path with what the case expects.
TEST_F(UsageDataCollectionTest, WritesOnlyWhatThePrinterNeedsAndRecordsTheConsentGiven)
{
    // enable false runs disable, which takes no values. An empty written means that the run must
    // succeed without any PUT.
    struct Case {
        const char* name;
        const char* admin;
        const char* consent;
        bool enable;
        std::optional<std::string> givenConsent;
        std::optional<std::string> purpose;
        platform::Value min, max;
        std::optional<Written> written;
    };
    // The opt-in that is withdrawn and the printer already out differ only in the stored consent:
    // "optedIn" with a given "optedOut" needs a PUT, "optedOut" with the same needs none. The
    // "removed" case shows that an administrator setting other than "enabled" stops even an
    // opt-out.
    const Case cases[] = {
        { "never asked, enabled", "enabled", "neverOffered", true, {}, {}, {}, {},
            Written { "enabled", "optedIn", "mobileApp", "cloud", "homePersonal", "(none)", "(none)" } },
        { "already opted out", "enabled", "optedOut", true, {}, {}, {}, {}, std::nullopt },
        { "administrator disabled", "disabled", "neverOffered", true, {}, {}, {}, {}, std::nullopt },
        { "business with employees", "enabled", "neverOffered", true, std::string("optedIn"), std::string("business"), 10, 49,
            Written { "enabled", "optedIn", "mobileApp", "cloud", "business", "10", "49" } },
        { "unknown purpose", "enabled", "neverOffered", true, std::string("optedIn"), std::string("spaceship"), {}, {},
            Written { "enabled", "optedIn", "mobileApp", "cloud", "undefined", "(none)", "(none)" } },
        { "opt-out given on a never asked printer", "enabled", "neverOffered", true, std::string("optedOut"), {}, {}, {},
            Written { "enabled", "optedOut", "mobileApp", "cloud", "homePersonal", "(none)", "(none)" } },
        { "opt-out given withdraws an opt-in", "enabled", "optedIn", true, std::string("optedOut"), {}, {}, {},
            Written { "enabled", "optedOut", "mobileApp", "cloud", "homePersonal", "(none)", "(none)" } },
        { "opt-out given, already out", "enabled", "optedOut", true, std::string("optedOut"), {}, {}, {}, std::nullopt },
        { "opt-out given, administrator removed it", "removed", "neverOffered", true, std::string("optedOut"), {}, {}, {}, std::nullopt },
        { "disable a decided printer", "enabled", "optedIn", false, {}, {}, {}, {},
            Written { "enabled", "optedOut", "printerUI", "cloud", "undefined", "(none)", "(none)" } },
        { "disable a never asked printer", "enabled", "neverOffered", false, {}, {}, {}, {}, std::nullopt },
    };
    for (const auto& c : cases) {
        // Exactly one PUT is expected further down, so a case must not see the requests of the
        // case before it.
        freshPrinter();
        printer().setDocument(kUsageSettingPath, usageSetting(c.admin, c.consent));
        auto client = MPWendraUsageDataCollection::initWithDeviceURIs(addresses());
        ASSERT_TRUE(client);
        int calls = 0;
        std::optional<platform::Error> error;
        auto done = [&](const std::optional<platform::Error>& e) {
            ++calls;
            error = e;
        };
        // A case that gives any value takes the longer call and the others plain enable, so both
        // entries are covered. Only min is tested here; a case giving max alone would run without
        // it.
        if (!c.enable)
            client->disable(done);
        else if (c.givenConsent || c.purpose || !c.min.isNull())
            client->enableForUserConsent(c.givenConsent, c.purpose, c.min, c.max, done);
        else
            client->enable(done);
        // The block arrives through this thread's run loop, so the wait has to spin that loop
        // rather than sleep.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return calls > 0; })) << c.name;
        EXPECT_FALSE(error) << c.name;
        // The path stays readable after the run has ended, also when nothing was written.
        EXPECT_EQ(client->usageDataCollectionTreePath(), std::optional<std::string>(kUsageSettingPath)) << c.name;
        auto puts = bodies("PUT", kUsageSettingPath);
        if (!c.written) {
            EXPECT_TRUE(puts.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(puts.size(), 1u) << c.name;
        auto w = writtenIn(puts[0]);
        EXPECT_EQ(w.admin, c.written->admin) << c.name;
        EXPECT_EQ(w.consent, c.written->consent) << c.name;
        EXPECT_EQ(w.source, c.written->source) << c.name;
        EXPECT_EQ(w.collectedBy, c.written->collectedBy) << c.name;
        EXPECT_EQ(w.purpose, c.written->purpose) << c.name;
        EXPECT_EQ(w.min, c.written->min) << c.name;
        EXPECT_EQ(w.max, c.written->max) << c.name;
        // Spins a further 0.2 seconds to let a second call show itself. Running into the time
        // limit is the good outcome, so the result is not asserted.
        platform::testing::spinUntil([&] { return calls > 1; }, 0.2);
        EXPECT_EQ(calls, 1) << c.name;
    }
}

// Asks for the source only, for known texts, an unknown text and a read that fails.
TEST_F(UsageDataCollectionTest, ReadsTheConsentSourceOrReportsTheFailure)
{
    // A status of 0 leaves the printer without a fault; any other is the HTTP status it answers
    // with for the setting.
    struct Case {
        const char* source;
        int status;
        unsigned expected;
        bool fails;
    };
    // A source text the setting does not know reads as 0 without an error, whereas a failed read
    // gives the unknown constant together with one.
    const Case cases[] = {
        { "EWS", 0, 1, false },
        { "mobileApp", 0, 4, false },
        { "somewhereElse", 0, 0, false },
        { "EWS", 500, kMPUsageDataConsentSourceUnknown, true },
    };
    for (const auto& c : cases) {
        freshPrinter();
        printer().setDocument(kUsageSettingPath, usageSetting("enabled", "optedIn", c.source));
        if (c.status) {
            testsupport::PrinterSimulator::Fault fault;
            fault.status = c.status;
            printer().setFault(kUsageSettingPath, fault);
        }
        auto client = MPWendraUsageDataCollection::initWithDeviceURIs(addresses());
        // Empty until the block has run, so it also serves as the sign that the call came.
        std::optional<unsigned> source;
        std::optional<platform::Error> error;
        client->getUserConsentSourceWithCompletion([&](unsigned s, const std::optional<platform::Error>& e) {
            source = s;
            error = e;
        });
        ASSERT_TRUE(platform::testing::spinUntil([&] { return source.has_value(); })) << c.source;
        EXPECT_EQ(*source, c.expected) << c.source;
        EXPECT_EQ(error.has_value(), c.fails) << c.source;
        // The printer holds an opt-in, which a disable would overwrite. The query starts with the
        // same false wish, so this guards the branch that separates the two.
        EXPECT_EQ(count("PUT", kUsageSettingPath), 0u) << c.source;
    }
}

TEST_F(UsageDataCollectionTest, APrinterWithoutTheSettingFails)
{
    // The manifest is well formed but its resource map is empty, so the run fails at the path,
    // before any setting is read.
    printer().setDocument("/Wendra/WendraManifest.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><man:Manifest xmlns:man=\"http://schemas.steward.example/schemas/imaging/con/tova/manifest/1.0/\" "
        "xmlns:map=\"http://schemas.steward.example/schemas/imaging/con/tova/resourcemap/2009/01/27\"><map:ResourceMap/></man:Manifest>");
    auto client = MPWendraUsageDataCollection::initWithDeviceURIs(addresses());
    // The outer optional tells whether the block ran, the inner one whether it got an error. A
    // success would fill the outer with an empty inner.
    std::optional<std::optional<platform::Error>> outcome;
    client->enable([&](const std::optional<platform::Error>& e) { outcome = e; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->has_value()) << "the path could not be resolved";
    // An empty address list gives no client at all, rather than one that fails later.
    EXPECT_FALSE(MPWendraUsageDataCollection::initWithDeviceURIs({}));
}

// The printer was never asked, so an enable left alone would write. That makes the missing PUT
// proof that cancel stopped the run.
TEST_F(UsageDataCollectionTest, CancelCallsNothingAndWritesNothing)
{
    printer().setDocument(kUsageSettingPath, usageSetting("enabled", "neverOffered"));
    // Holds back one answer for the setting by 0.3 seconds, which leaves time to cancel while the
    // read is under way.
    testsupport::PrinterSimulator::Fault slow;
    slow.delaySeconds = 0.3;
    slow.count = 1;
    printer().setFault(kUsageSettingPath, slow);
    auto client = MPWendraUsageDataCollection::initWithDeviceURIs(addresses());
    int calls = 0;
    client->enable([&](const std::optional<platform::Error>&) { ++calls; });
    // The path is resolved by now and the read has reached the printer, so the cancel falls
    // between the read and the write.
    ASSERT_TRUE(platform::testing::spinUntil([] { return printer().requestCount(kUsageSettingPath) == 1; }));
    client->cancel();
    // The delayed answer must be over before the run loop is spun again, or a late block could
    // arrive after the checks.
    ASSERT_TRUE(printer().waitUntilIdle(10));
    platform::testing::spinUntil([&] { return calls > 0; }, 0.5);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(count("PUT", kUsageSettingPath), 0u);
}
