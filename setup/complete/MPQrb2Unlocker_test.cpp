// The ink-offer lock against the simulator: when a printer counts as
// locked, what lifting the lock writes, and the failures.

#include <gtest/gtest.h>

#include "platform/foundation/testing/SpinRunLoop.h"
#include "setup/complete/MPQrb2Unlocker.h"
#include "setup/testing/OnboardingPrinterFixture.h"

using namespace onboardingtest;
using testsupport::PrinterSimulator;

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class Qrb2UnlockerTest : public OnboardingPrinterTest { };

} // namespace

TEST_F(Qrb2UnlockerTest, LockedOnlyWithATrialCartridgeAndAnUndeclaredOffer)
{
    struct Case {
        const char* name;
        std::vector<Cartridge> cartridges;
        std::string offer; // empty: the offer read fails
        bool locked;
        bool error;
        // Expected GETs of the offer status. It is 0 when no cartridge is a trial one, because the
        // cartridges are read first and already settle the answer.
        std::size_t offerReads;
    };
    // The trial flag counts as set for "true", "TRUE" and "1", but not for "false" or an empty
    // text, and one trial cartridge among several is enough. "Undeclared" locks just as
    // "undeclared" does, so letter case must not matter there either.
    const Case cases[] = {
        { "trial, undeclared", { { "K", "50", "ok", "false", "" }, { "CMY", "50", "ok", "TRUE", "" } }, "undeclared", true, false, 1 },
        { "trial written 1", { { "K", "50", "ok", "1", "" } }, "undeclared", true, false, 1 },
        { "offer in another case", { { "K", "50", "ok", "true", "" } }, "Undeclared", true, false, 1 },
        { "offer declared", { { "K", "50", "ok", "true", "" } }, "overridden", false, false, 1 },
        { "no trial cartridge", { { "K", "50", "ok", "false", "" }, { "CMY", "50", "ok", "", "" } }, "undeclared", false, false, 0 },
        { "offer unreadable", { { "K", "50", "ok", "true", "" } }, "", false, false, 1 },
    };
    for (const auto& c : cases) {
        // The read counts below are exact for each case, so every round needs a printer whose log
        // starts empty.
        freshPrinter();
        printer().setDocument(kConsumablesPath, consumables(c.cartridges));
        if (c.offer.empty()) {
            PrinterSimulator::Fault fault;
            fault.status = 500;
            printer().setFault(kOfferStatusPath, fault);
        } else {
            printer().setDocument(kOfferStatusPath, offerStatus(c.offer));
        }
        auto unlocker = MPQrb2Unlocker::initWithDeviceURIs(addresses());
        ASSERT_TRUE(unlocker);
        int calls = 0;
        bool locked = false;
        std::optional<platform::Error> error;
        unlocker->retrieveQrb2LockState([&](bool l, const std::optional<platform::Error>& e) {
            ++calls;
            locked = l;
            error = e;
        });
        ASSERT_TRUE(platform::testing::spinUntil([&] { return calls > 0; })) << c.name;
        EXPECT_EQ(locked, c.locked) << c.name;
        // No row expects an error, not even the one whose offer read gets a 500: that failure is
        // answered as "not locked" and is not passed on.
        EXPECT_EQ(error.has_value(), c.error) << c.name;
        EXPECT_EQ(count("GET", kOfferStatusPath), c.offerReads) << c.name;
    }
}

TEST_F(Qrb2UnlockerTest, ALockStateThatCannotBeReadCarriesTheError)
{
    PrinterSimulator::Fault fault;
    fault.status = 500;
    printer().setFault(kConsumablesPath, fault);
    auto unlocker = MPQrb2Unlocker::initWithDeviceURIs(addresses());
    // The outer optional tells whether the handler has run, the inner one is the error it was
    // given.
    std::optional<std::optional<platform::Error>> outcome;
    unlocker->retrieveQrb2LockState([&](bool locked, const std::optional<platform::Error>& e) {
        EXPECT_FALSE(locked);
        outcome = e;
    });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->has_value());
}

TEST_F(Qrb2UnlockerTest, UnlockingWritesTheOfferStatusAtTheManifestsPath)
{
    struct Case {
        std::optional<std::string> value; // none: the default
        std::string written;
    };
    const Case cases[] = { { std::nullopt, "overridden" }, { std::string("enrolled"), "enrolled" } };
    for (const auto& c : cases) {
        freshPrinter();
        auto unlocker = MPQrb2Unlocker::initWithDeviceURIs(addresses());
        std::optional<std::optional<platform::Error>> outcome;
        // Assigning an empty error still fills the outer optional, so a success ends the wait
        // below just as a failure does.
        auto done = [&](const std::optional<platform::Error>& e) { outcome = e; };
        if (c.value)
            unlocker->unlockQrb2WithSubscriptionDeclareValue(*c.value, done);
        else
            unlocker->unlockQrb2WithCompletionHandler(done);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return outcome.has_value(); })) << c.written;
        EXPECT_FALSE(outcome->has_value()) << c.written;
        auto puts = bodies("PUT", kOfferStatusPath);
        // Must stop the test on a mismatch, since puts[0] is read next.
        ASSERT_EQ(puts.size(), 1u) << c.written;
        EXPECT_EQ(elementText(puts[0], "TindleOfferStatus"), c.written);
        // The element's text is looked up by its bare name, so the cs: prefix in the body needs a
        // check of its own.
        EXPECT_NE(puts[0].find("cs:TindleOfferStatus"), std::string::npos);
    }
}

TEST_F(Qrb2UnlockerTest, APathThatCannotBeFoundIsAFailureNotASuccess)
{
    // The manifest no longer names the resource.
    printer().setDocument("/ConsumableSubscription/ConsumableSubscriptionManifest.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><man:Manifest xmlns:man=\"http://schemas.steward.example/schemas/imaging/con/tova/manifest/1.0/\" "
        "xmlns:map=\"http://schemas.steward.example/schemas/imaging/con/tova/resourcemap/2009/01/27\"><map:ResourceMap/></man:Manifest>");
    // With an empty resource map there is no path to write to. The handler must then carry an
    // error, and no PUT may go to the usual path as a fallback.
    auto unlocker = MPQrb2Unlocker::initWithDeviceURIs(addresses());
    std::optional<std::optional<platform::Error>> outcome;
    unlocker->unlockQrb2WithCompletionHandler([&](const std::optional<platform::Error>& e) { outcome = e; });
    ASSERT_TRUE(platform::testing::spinUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->has_value());
    EXPECT_EQ(count("PUT", kOfferStatusPath), 0u);
}

TEST_F(Qrb2UnlockerTest, CancelledOrReleasedUnlockersCallNoHandler)
{
    PrinterSimulator::Fault slow;
    // The delay keeps the cartridge reads unanswered long enough for the cancel and the release to
    // arrive first.
    slow.delaySeconds = 0.3;
    printer().setFault(kConsumablesPath, slow);
    int calls = 0;
    auto unlocker = MPQrb2Unlocker::initWithDeviceURIs(addresses());
    unlocker->retrieveQrb2LockState([&](bool, const std::optional<platform::Error>&) { ++calls; });
    auto released = MPQrb2Unlocker::initWithDeviceURIs(addresses());
    released->retrieveQrb2LockState([&](bool, const std::optional<platform::Error>&) { ++calls; });
    // Waits for a request to reach the printer, so that work already under way is being stopped
    // and not work that never began.
    ASSERT_TRUE(platform::testing::spinUntil([] { return printer().requestCount(kConsumablesPath) >= 1; }));
    unlocker->cancel();
    released.reset();
    // Lets the delayed answers go out first; only after that could a handler be called by mistake.
    ASSERT_TRUE(printer().waitUntilIdle(10));
    // Expected to time out, so its result is ignored: it turns the run loop for a while to give a
    // wrong call the chance to show up.
    platform::testing::spinUntil([&] { return calls > 0; }, 0.5);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(MPQrb2Unlocker::initWithDeviceURIs({}));
}
