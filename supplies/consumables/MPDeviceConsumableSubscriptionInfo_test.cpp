// The ink-subscription status holder against the printer simulator.

#include "supplies/consumables/MPDeviceConsumableSubscriptionInfo.h"

#include <gtest/gtest.h>

#include "devices/MPDevice.h"
#include "tova/testing/TOVASimulatorSession.h"

namespace consumable_subscription_info_test {

using platform::testing::spinUntil;
using tovatest::TOVASimulatorSession;

constexpr const char* kInfoPath = "/ConsumableSubscription/Info.xml";

// Counts the callbacks and keeps the latest arguments, so a test can tell a missing callback from
// one that carried a null value.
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

// The status goes in as raw XML, so callers must escape it themselves. With nullopt the whole
// Status element is left out, which differs from an empty one.
std::string infoDocument(const std::optional<std::string>& status)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cs:ConsumableSubscriptionInfo "
           "xmlns:cs=\"http://schemas.steward.example/schemas/imaging/con/tova/consumablesubscription/2012/06/18\">"
        + (status ? "<cs:Status>" + *status + "</cs:Status>" : std::string()) + "</cs:ConsumableSubscriptionInfo>";
}

// Gives each test a simulator session, a device pointing at the simulator's address and a fresh
// recorder.
class ConsumableSubscriptionInfo : public testing::Test {
protected:
    void SetUp() override
    {
        session.setUp();
        device = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Demo"),
            std::string("Virtual_EXAMPLE0000001"));
        device->setIPAddresses({ TOVASimulatorSession::printerAddress() });
        recorder = std::make_shared<Recorder>();
    }
    void TearDown() override
    {
        device.reset();
        session.tearDown();
    }
    TOVASimulatorSession session;
    std::shared_ptr<MPDevice> device;
    std::shared_ptr<Recorder> recorder;
};

TEST_F(ConsumableSubscriptionInfo, TheStatusIsTheAttributeAsTheprinterWritesIt)
{
    struct Case {
        std::optional<std::string> status;
        platform::Value expected;
    };
    // The fourth case is written with an XML entity and expected back as a plain "&", which shows
    // that the text is decoded. The last has no Status element and expects a null value, but still
    // a successful retrieval.
    const Case cases[] = {
        { "notSubscribed", platform::Value("notSubscribed") },
        { "subscribed", platform::Value("subscribed") },
        { "unsubscribed", platform::Value("unsubscribed") },
        { "Something &amp; odd", platform::Value("Something & odd") },
        { std::nullopt, platform::Value() },
    };
    for (const Case& c : cases) {
        TOVASimulatorSession::printer().setDocument(kInfoPath, infoDocument(c.status));
        // A new recorder starts the counts at zero for each case, and a new holder is needed
        // because a holder keeps its first answer.
        recorder = std::make_shared<Recorder>();
        auto holder = MPDeviceConsumableSubscriptionInfo::create(device);
        holder->addDelegate(recorder);
        holder->scheduleRetrievingAllAttributes();
        EXPECT_TRUE(holder->isLoading());
        // Waits for either callback, so a failure ends the wait too and then shows up as a
        // retrieved count of 0 instead of 1.
        ASSERT_TRUE(spinUntil([&] { return recorder->retrieved + recorder->failed > 0; }, 60));
        EXPECT_EQ(recorder->retrieved, 1);
        EXPECT_EQ(recorder->lastName, std::optional<std::string>("consumableSubscriptionState"));
        EXPECT_EQ(recorder->lastValue, c.expected) << c.status.value_or("(none)");
        EXPECT_EQ(holder->attributeWithName(std::string("consumableSubscriptionState")), c.expected);
    }
}

TEST_F(ConsumableSubscriptionInfo, TheFirstAnswerIsKept)
{
    auto& printer = TOVASimulatorSession::printer();
    auto holder = MPDeviceConsumableSubscriptionInfo::create(device);
    holder->addDelegate(recorder);
    holder->scheduleRetrievingAllAttributes();
    // The second call comes while the first is loading and is dropped, so the two calls together
    // give one request and one callback.
    holder->scheduleRetrievingAllAttributes();
    ASSERT_TRUE(spinUntil([&] { return recorder->retrieved == 1; }, 60));
    // The printer now says "subscribed", but the holder must go on giving the "notSubscribed" it
    // read first. The third schedule call posts that kept answer before it returns, taking the
    // count from 1 to 2 with no wait, while the printer has still seen a single request.
    printer.setDocument(kInfoPath, infoDocument("subscribed"));
    holder->scheduleRetrievingAllAttributes();
    EXPECT_EQ(recorder->retrieved, 2) << "answered at once";
    EXPECT_EQ(recorder->lastValue, platform::Value("notSubscribed"));
    EXPECT_EQ(printer.requestCount(kInfoPath), 1u);
}

TEST_F(ConsumableSubscriptionInfo, FailuresLeaveTheStateAbsent)
{
    auto& printer = TOVASimulatorSession::printer();
    // With the document gone the request fails, and the holder must end up neither loading nor
    // holding a state.
    printer.removeDocument(kInfoPath);
    auto holder = MPDeviceConsumableSubscriptionInfo::create(device);
    holder->addDelegate(recorder);
    holder->scheduleRetrievingAllAttributes();
    ASSERT_TRUE(spinUntil([&] { return recorder->failed == 1; }, 60));
    EXPECT_FALSE(holder->consumableSubscriptionState());
    EXPECT_FALSE(holder->isLoading());

    // This device gets no address, so no provider is made and the failure comes from MPInfo within
    // the schedule call; that is why no spinUntil is needed.
    auto bare = MPDevice::initWithModelName(std::string("Steward Demo Printer 100 series"), std::string("Bare"), std::string("SIM2"));
    auto unreachable = MPDeviceConsumableSubscriptionInfo::create(bare);
    auto second = std::make_shared<Recorder>();
    unreachable->addDelegate(second);
    unreachable->scheduleRetrievingAllAttributes();
    ASSERT_EQ(second->failed, 1) << "no address: a failure at once";
    EXPECT_EQ(second->lastError->domain(), "MPInfoDomain");
    EXPECT_EQ(second->lastError->code(), 0);
    unreachable->scheduleRetrievingAttributeWithName(std::string("other"));
    // The sum stays at the 1 failure from before, so the unknown name caused neither kind of
    // callback.
    EXPECT_EQ(second->failed + second->retrieved, 1) << "other names are ignored";
}

} // namespace consumable_subscription_info_test
