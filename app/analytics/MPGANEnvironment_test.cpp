/*
 * Drives an analytics environment against a client whose transport appends hits to an in-memory
 * list, then checks which hits leave and what fields they carry. The fixture gives each test its
 * own container directory, stored identifier and client, so nothing kept in the defaults carries
 * over. Tests act on the environment, read a copy of the list and, where needed, edit the stored
 * defaults to stand in for an earlier run or for elapsed time. The death test builds its own
 * client, and the last test uses a client with no environment.
 */
#include "app/analytics/MPGANEnvironment.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Container.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/UserDefaults.h"

namespace mpgan_environment_test {

// The recording sink: every hit that leaves the client.
struct RecordedHits {
    std::mutex mutex;
    std::vector<MPGANHit> hits;

    // Copies under the lock, so a caller can index or iterate the result while further hits are
    // being recorded.
    std::vector<MPGANHit> snapshot()
    {
        std::lock_guard lock(mutex);
        return hits;
    }
};

// Fixed values let a test compare the launch events literally: 170000 becomes the action of the
// "OS version" event.
MPGANLaunchFacts fixedLaunchFacts()
{
    return { "170000", "1.2.3", "en", "iPhone" };
}

class AnalyticsEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = std::filesystem::path(::testing::TempDir()) / ("mpgan-" + std::to_string(::getpid()) + "-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The name can come up again if a process id is reused after a run that died before
        // TearDown, so old contents go first.
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        platform::Container::setRoot(root.string());
        platform::UserDefaults::resetStandardUserDefaults();
        // The identifier is cached apart from the defaults. Without this reset, one cached by an
        // earlier test could be sent in place of user-7.
        MPGANResetUniqueUserIdentifierCacheForTesting();
        platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(std::string("user-7")), kMPUniqueUserIdentifierKey);
        {
            // The table test calls SetUp again on the same fixture object, so the list can still
            // hold the previous row's hits.
            std::lock_guard lock(recorded.mutex);
            recorded.hits.clear();
        }
        client = MPGANClient::create();
        // The closure keeps a raw pointer to the fixture, so no hit may be sent once the fixture
        // is gone.
        client->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(recorded.mutex);
            recorded.hits.push_back(hit);
        });
        environment = std::make_unique<MPGANEnvironment>(client, fixedLaunchFacts);
    }

    void TearDown() override
    {
        // The environment goes first, while the defaults and container it works with are still in
        // place.
        environment.reset();
        MPGANResetUniqueUserIdentifierCacheForTesting();
        platform::UserDefaults::resetStandardUserDefaults();
        platform::Container::setRoot("");
        std::filesystem::remove_all(root);
    }

    // Opts in and forgets the launch facts that switching on sends.
    void optIn()
    {
        environment->enableGATracking(true);
        // Relies on the launch hits being recorded by the time enableGATracking returns. A
        // transport that delivered later would slip them in after this clear.
        std::lock_guard lock(recorded.mutex);
        recorded.hits.clear();
    }

    std::filesystem::path root;
    std::shared_ptr<MPGANClient> client;
    std::unique_ptr<MPGANEnvironment> environment;
    RecordedHits recorded;
};

// Turns a missing key into a visible marker, so an expectation can tell a field that was left out
// from one sent empty.
std::string field(const MPGANHit& hit, const std::string& key)
{
    auto found = hit.find(key);
    return found == hit.end() ? std::string("<absent>") : found->second;
}

// Which hits leave in each opt-in state.
struct SendCase {
    const char* name;
    bool optedIn;
    std::function<void(MPGANEnvironment&)> send;
    std::vector<std::string> expectedTypes; // "&t" of each hit that leaves
    // Queue lengths expected after the call. In the table only a save made while opted out leaves
    // 1, and a nil view leaves 0 even then.
    size_t heldBackViews;
    size_t heldBackEvents;
};

// The rows separate three behaviours: tracked events and screens are dropped while opted out,
// saved ones are held back, and a print transaction leaves as two hits even if the user never
// opted in.
TEST_F(AnalyticsEnvironment, HitsThatLeaveInEachOptInState)
{
    const std::vector<SendCase> cases {
        { "event, opted out", false, [](auto& env) { env.trackEvent("Home", "Hit %@", std::nullopt, 0); }, {}, 0, 0 },
        { "event, opted in", true, [](auto& env) { env.trackEvent("Home", "Hit %@", std::nullopt, 0); }, { "event" }, 0, 0 },
        { "screen, opted out", false, [](auto& env) { env.trackScreenView("/home"); }, {}, 0, 0 },
        { "screen, opted in", true, [](auto& env) { env.trackScreenView("/home"); }, { "screenview" }, 0, 0 },
        { "nil screen, opted in", true, [](auto& env) { env.trackScreenView(std::nullopt); }, {}, 0, 0 },
        { "saved view, opted out", false, [](auto& env) { env.saveView("/home"); }, {}, 1, 0 },
        { "saved view, opted in", true, [](auto& env) { env.saveView("/home"); }, { "screenview" }, 0, 0 },
        { "nil saved view, opted out", false, [](auto& env) { env.saveView(std::nullopt); }, {}, 0, 0 },
        { "saved event, opted out", false, [](auto& env) { env.saveEvent("Home", std::nullopt, std::nullopt, 2); }, {}, 0, 1 },
        { "saved event, opted in", true, [](auto& env) { env.saveEvent("Home", std::nullopt, std::nullopt, 2); }, { "event" }, 0, 0 },
        { "transaction, never opted in", false,
            [](auto& env) { env.trackPrintFileTransaction("PDF", 3, std::string("color"), "Files", "Printer A"); },
            { "transaction", "item" }, 0, 0 },
        { "transaction, opted in", true,
            [](auto& env) { env.trackPrintFileTransaction("PDF", 3, std::string("color"), "Files", "Printer A"); },
            { "transaction", "item" }, 0, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The framework has already run SetUp once. Starting over here gives each row a new
        // environment and empty defaults, so one row's opt-in can't reach the next, and the
        // framework's own TearDown cleans up after the last row.
        TearDown();
        SetUp();
        if (testCase.optedIn)
            optIn();
        testCase.send(*environment);
        std::vector<std::string> types;
        for (const auto& hit : recorded.snapshot())
            types.push_back(field(hit, "&t"));
        EXPECT_EQ(types, testCase.expectedTypes);
        EXPECT_EQ(environment->savedViews().size(), testCase.heldBackViews);
        EXPECT_EQ(environment->savedEvents().size(), testCase.heldBackEvents);
    }
}

// The saves run view, event, view, view, yet the event is expected last: views and events are held
// in separate lists, and the views keep their own order.
TEST_F(AnalyticsEnvironment, OptingInSendsLaunchFactsThenHeldBackViewsThenEvents)
{
    environment->saveView("/home");
    environment->saveEvent("Home", "Hit %@", std::nullopt, 4);
    environment->saveView("/scan");
    environment->saveView("/print-preview");
    ASSERT_TRUE(recorded.snapshot().empty());

    environment->enableGATracking(true);

    std::vector<std::string> sequence;
    for (const auto& hit : recorded.snapshot()) {
        // Reduces a hit to one text, category=action for an event and the screen name otherwise,
        // so a single comparison checks order, kind and number of hits.
        sequence.push_back(field(hit, "&t") == "event" ? field(hit, "&ec") + "=" + field(hit, "&ea") : field(hit, "&cd"));
        // Held-back hits must carry the same common fields as the launch events.
        EXPECT_EQ(field(hit, "&cd1"), "user-7");
        EXPECT_EQ(field(hit, "&tid"), "UA-00000000-0");
        EXPECT_EQ(field(hit, "&aip"), "1");
    }
    const std::vector<std::string> expected { "OS version=170000", "Application version=1.2.3",
        "Application language=en", "Device model=iPhone", "/home", "/scan", "/print-preview", "Home=Hit %@" };
    EXPECT_EQ(sequence, expected);
    EXPECT_TRUE(environment->savedViews().empty());
    EXPECT_TRUE(environment->savedEvents().empty());
    // The last hit is the event saved with value 4. Its nil label must leave the key out, not send
    // an empty text.
    EXPECT_EQ(field(recorded.snapshot().back(), "&ev"), "4");
    EXPECT_EQ(field(recorded.snapshot().back(), "&el"), "<absent>");
}

// Launch events follow the change from off to on, so a second true sends nothing. An explicit
// opt-out also sets the client's own switch, which stops even the print transaction that passes
// when the user never chose.
TEST_F(AnalyticsEnvironment, SwitchingOnTwiceSendsNoLaunchFactsAndSwitchingOffSilencesTheClient)
{
    optIn();
    environment->enableGATracking(true);
    EXPECT_TRUE(recorded.snapshot().empty());

    environment->enableGATracking(false);
    EXPECT_FALSE(environment->isTrackingEnabled());
    EXPECT_TRUE(client->optOut());
    environment->trackPrintFileTransaction("jpg", 1, std::nullopt, "Gallery", "Printer A");
    environment->trackEvent("Home", std::nullopt, std::nullopt, 0);
    EXPECT_TRUE(recorded.snapshot().empty());

    // Switching on again clears the opt-out switch.
    environment->enableGATracking(true);
    EXPECT_FALSE(client->optOut());
    // Four hits are the launch events alone: what was tracked while off is lost, not sent late.
    EXPECT_EQ(recorded.snapshot().size(), 4u);
}

// Dimensions are keyed by index, so { 6, "Scan" } becomes &cd6. Index 1 is where the identifier
// goes, and the caller's entry wins: the second hit carries "replaced" instead of user-7.
TEST_F(AnalyticsEnvironment, ExtraDimensionsJoinTheIdentifier)
{
    optIn();
    environment->trackEvent("Scan", "Perform scan", std::nullopt, 0, { { 6, "Scan" } });
    environment->trackScreenView("/scan", { { 1, "replaced" } });
    auto hits = recorded.snapshot();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(field(hits[0], "&cd1"), "user-7");
    EXPECT_EQ(field(hits[0], "&cd6"), "Scan");
    EXPECT_EQ(field(hits[1], "&cd"), "/scan");
    EXPECT_EQ(field(hits[1], "&cd1"), "replaced");
}

// The colour mode is matched exactly, case included: "color" gives 0.1, while "Color",
// "monochrome" and no mode give 0.015. The price is not multiplied by the pages: with 7 pages &tr
// is still 0.1, and the 7 appears only in &iq.
TEST_F(AnalyticsEnvironment, PrintTransactionPricesPerPageByColourMode)
{
    struct PriceCase {
        std::optional<std::string> colorMode;
        const char* price;
    };
    const std::vector<PriceCase> cases { { std::string("color"), "0.1" }, { std::string("Color"), "0.015" },
        { std::string("monochrome"), "0.015" }, { std::nullopt, "0.015" } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.colorMode.value_or("<none>"));
        {
            // Emptying the list for each row makes hits 0 and 1 that row's transaction and item.
            std::lock_guard lock(recorded.mutex);
            recorded.hits.clear();
        }
        environment->trackPrintFileTransaction("JPEG", 7, testCase.colorMode, "Gallery", "Printer A");
        auto hits = recorded.snapshot();
        ASSERT_EQ(hits.size(), 2u);
        const auto& transaction = hits[0];
        const auto& item = hits[1];
        EXPECT_EQ(field(transaction, "&tr"), testCase.price);
        EXPECT_EQ(field(transaction, "&ta"), "Printer A");
        EXPECT_EQ(field(transaction, "&tt"), "0");
        // Unlike events and screen views, neither hit of a transaction may carry the user
        // identifier.
        EXPECT_EQ(field(transaction, "&cd1"), "<absent>");
        // The item repeats the transaction's id, which is what joins the two hits.
        EXPECT_EQ(field(item, "&ti"), field(transaction, "&ti"));
        EXPECT_EQ(field(item, "&ti").size(), 36u);
        EXPECT_EQ(field(item, "&ip"), testCase.price);
        EXPECT_EQ(field(item, "&iq"), "7");
        // The file type was passed in upper case and must come out in lower case.
        EXPECT_EQ(field(item, "&in"), "jpeg");
        EXPECT_EQ(field(item, "&iv"), "Gallery");
        EXPECT_EQ(field(item, "&cd1"), "<absent>");
    }
}

// With the fixture's user-7 removed, the first call has to create and store an identifier. The
// final comparison then shows that three opt-in changes neither replaced nor removed it.
TEST_F(AnalyticsEnvironment, UniqueIdentifierIsWrittenOnceAndSurvivesOptInChanges)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(kMPUniqueUserIdentifierKey);
    // A cached identifier would hide the removal from the defaults, so both have to go.
    MPGANResetUniqueUserIdentifierCacheForTesting();
    const auto first = MPGANUniqueUserIdentifier();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(defaults->stringForKey(kMPUniqueUserIdentifierKey), first);
    environment->enableGATracking(true);
    environment->enableGATracking(false);
    environment->enableGATracking(true);
    // A new process reads the stored identifier.
    MPGANResetUniqueUserIdentifierCacheForTesting();
    EXPECT_EQ(MPGANUniqueUserIdentifier(), first);
}

// A new environment with no mark counts as out of day. Marking ends that, and moving the date back
// 86400 seconds, which is 24 hours, brings it back.
TEST_F(AnalyticsEnvironment, DateIsOutOfDayBeforeMarkingAndADayAfter)
{
    EXPECT_TRUE(environment->isDateOutOfDay());
    environment->markDate();
    EXPECT_FALSE(environment->isDateOutOfDay());
    environment->setDateForTesting(std::chrono::system_clock::now() - std::chrono::seconds(86400));
    EXPECT_TRUE(environment->isDateOutOfDay());
}

// Reads the defaults again on each call, so a test sees what is stored now. The result is null
// when there is no record.
platform::Value screenRecord()
{
    return platform::UserDefaults::standardUserDefaults()->dictionaryForKey(kMPGANTrackingScreenInfoKey);
}

TEST_F(AnalyticsEnvironment, BackgroundPeriodOfTheTrackedScreenIsTimed)
{
    optIn();
    int state = 0;
    // The closure reads the local by reference, so assigning to state below changes what the
    // environment is told at its next query.
    environment->setApplicationStateSource([&state] { return state; });
    environment->startTrackingAppStateChangesForScreen("/scan");
    EXPECT_EQ(screenRecord()[kMPGANTrackingScreenKey].stringValue(), "/scan");
    EXPECT_EQ(screenRecord()[kMPGANTrackingScreenStateKey].integerValue(), 0);

    state = 2;
    environment->handleAppDidEnterBackground();
    EXPECT_EQ(screenRecord()[kMPGANTrackingScreenStateKey].integerValue(), 2);
    ASSERT_TRUE(screenRecord()[kMPGANTrackingScreenTimeStampKey].asDate());
    // The application went to the background 90 seconds ago.
    auto record = screenRecord();
    // Moving the stored time back stands in for a 90 second wait. The foreground handler works
    // from the stored record, so the edited copy has to be written back before it runs.
    record.set(kMPGANTrackingScreenTimeStampKey, platform::Value(platform::Date(platform::Date::now().timeIntervalSince1970() - 90)));
    platform::UserDefaults::standardUserDefaults()->setObject(record, kMPGANTrackingScreenInfoKey);
    // Leaving a screen while in the background keeps the record.
    environment->stopTrackingAppStateChangesForScreen("/scan");
    EXPECT_TRUE(screenRecord().isDictionary());

    state = 0;
    environment->handleAppWillEnterForeground();
    auto hits = recorded.snapshot();
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(field(hits[0], "&ec"), "App goes background on /scan");
    EXPECT_EQ(field(hits[0], "&ea"), "<absent>");
    EXPECT_EQ(field(hits[1], "&ec"), "App goes foreground on /scan");
    const auto action = field(hits[1], "&ea");
    double seconds = 0;
    ASSERT_EQ(std::sscanf(action.c_str(), "background time = %lf s", &seconds), 1) << action;
    // Only a lower bound, because the time the test itself takes is added to the 90 seconds.
    EXPECT_GE(seconds, 90.0);
    // From the point onwards the text must be 9 characters long, like ".000000 s", which fixes six
    // decimals without fixing their digits.
    EXPECT_EQ(action.substr(action.find('.')).size(), std::string(".000000 s").size()) << action;
    EXPECT_EQ(screenRecord()[kMPGANTrackingScreenStateKey].integerValue(), 0);
    // The timestamp goes once the period is reported, so the same period can't be reported twice.
    EXPECT_FALSE(screenRecord().contains(kMPGANTrackingScreenTimeStampKey));

    // Back in the foreground with state 0: nothing is sent.
    environment->handleAppWillEnterForeground();
    EXPECT_EQ(recorded.snapshot().size(), 2u);
    environment->stopTrackingAppStateChangesForScreen("/scan");
    EXPECT_TRUE(screenRecord().isNull());
}

// A record still present at launch means the last run ended while a screen was tracked. The start
// call plants it without sending a hit; the first launch call reports and removes it, and the
// second finds nothing.
TEST_F(AnalyticsEnvironment, RecordLeftByTheLastRunYieldsOneTerminationEvent)
{
    optIn();
    environment->setApplicationStateSource([] { return 1; });
    environment->startTrackingAppStateChangesForScreen("/print-preview");
    environment->handleAppDidFinishLaunching();
    environment->handleAppDidFinishLaunching();
    auto hits = recorded.snapshot();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(field(hits[0], "&ec"), "App was terminated on /print-preview");
    EXPECT_TRUE(screenRecord().isNull());
}

TEST_F(AnalyticsEnvironment, SwitchingOffWhileOffStillRemovesTheRecord)
{
    environment->setApplicationStateSource([] { return 0; });
    environment->startTrackingAppStateChangesForScreen("/home"); // opted out: no record
    EXPECT_TRUE(screenRecord().isNull());
    // An opted-out start writes no record, so one is planted directly, as if left from a time when
    // tracking was on.
    platform::UserDefaults::standardUserDefaults()->setObject(
        platform::Value::dictionary({ { kMPGANTrackingScreenKey, platform::Value(std::string("/home")) } }), kMPGANTrackingScreenInfoKey);
    environment->enableGATracking(false);
    EXPECT_TRUE(screenRecord().isNull());
    // The choice is stored although it changes nothing, so an explicit refusal can be told apart
    // from no choice at all.
    EXPECT_FALSE(platform::UserDefaults::standardUserDefaults()->objectForKey(kMPGANEnableKey).isNull());
    EXPECT_FALSE(environment->isTrackingEnabled());
    environment->handleAppDidEnterBackground();
    EXPECT_TRUE(recorded.snapshot().empty());
}

// The hits of a dying process: written to stderr for the death test to read.
void crashWithUncaughtException(bool optedIn)
{
    auto client = MPGANClient::create();
    // The death test matches the child's stderr, so hits are printed; a list in memory would be
    // lost with the process.
    client->setTransport([](const MPGANHit& hit) {
        std::fprintf(stderr, "hit ec=[%s] ea=[%s] cd1=[%s]\n", field(hit, "&ec").c_str(), field(hit, "&ea").c_str(), field(hit, "&cd1").c_str());
    });
    MPGANEnvironment environment(client, fixedLaunchFacts);
    // Written straight to the defaults, the flag looks like a choice made in an earlier run, and
    // the switch-on path with its launch events is not taken.
    platform::UserDefaults::standardUserDefaults()->setBool(optedIn, kMPGANEnableKey);
    environment.startTracking();
    // Marks where the crash output begins: the expected pattern wants the hit directly after it,
    // or the end of the output when opted out.
    std::fprintf(stderr, "started\n");
    // An exception that leaves a thread's function ends in std::terminate, so join does not
    // return. Thrown on the calling thread, it could be caught by the test framework instead.
    std::thread([] { throw std::runtime_error("disk full"); }).join();
}

TEST_F(AnalyticsEnvironment, UncaughtExceptionIsReportedWhileOptedIn)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // In the threadsafe style the child starts the binary again and runs SetUp itself, so it has a
    // directory under its own process id and its own stored user-7.
    EXPECT_DEATH(crashWithUncaughtException(true), "started\nhit ec=\\[Crash was happened\\] ea=\\[std::runtime_error\\. disk full\\] cd1=\\[user-7\\]");
    // Opted out: the process dies without a hit (the last line is the marker).
    EXPECT_DEATH(crashWithUncaughtException(false), "started\n$");
}

// Asking twice for one id gives the same tracker, and creating it doesn't make it the default.
// With a transport in place, the opt-out switch still drops the hit, so only the event sent after
// clearing it arrives.
TEST(AnalyticsClient, WithoutATransportNothingLeaves)
{
    // The shared client has no transport: the placeholder id sends nowhere.
    auto client = MPGANClient::create();
    auto tracker = client->trackerWithTrackingId(kMPGANTrackingID);
    EXPECT_EQ(client->trackerWithTrackingId(kMPGANTrackingID), tracker);
    EXPECT_EQ(client->defaultTracker(), nullptr);
    tracker->send(MPGANHitBuilder::screenView()); // must not crash; nothing to observe
    std::vector<MPGANHit> hits;
    // Set after the tracker was created, so the tracker has to use the client's present transport,
    // not one captured at creation.
    client->setTransport([&](const MPGANHit& hit) { hits.push_back(hit); });
    client->setOptOut(true);
    tracker->send(MPGANHitBuilder::screenView());
    EXPECT_TRUE(hits.empty());
    client->setOptOut(false);
    // A field set on the tracker joins its later hits, so &an shows up on an event whose builder
    // was not given it.
    tracker->set("&an", "1.0");
    tracker->send(MPGANHitBuilder::event("c", std::nullopt, std::string("l"), -3));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].at("&an"), "1.0");
    EXPECT_EQ(hits[0].at("&ev"), "-3");
    EXPECT_EQ(hits[0].at("&el"), "l");
    EXPECT_EQ(hits[0].count("&ea"), 0u);
}

} // namespace mpgan_environment_test
