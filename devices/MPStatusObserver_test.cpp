// The status observer over a status holder that answers on the run loop,
// as the data-model realisation does.

#include <gtest/gtest.h>

#include "devices/MPStatusObserver.h"
#include "devices/testing/DevicesTestDoubles.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace status_observer_test {

using platform::testing::spinUntil;

// Answers each request on the next run-loop turn with the values it holds,
// or fails "status" when told to.
class ScriptedStatusHolder : public MPDeviceStatusInfo {
public:
    // The request is counted before returning, while the answer is posted from a later run-loop
    // turn. Tests can thus check the count straight after subscribing but must spin the loop for
    // results.
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override
    {
        ++requests[name.value_or("")];
        // The queued block may outlive the test's holder, so it must not own it or assume it is
        // still there.
        std::weak_ptr<ScriptedStatusHolder> weakSelf = std::static_pointer_cast<ScriptedStatusHolder>(shared_from_this());
        unsigned generation = m_generation;
        platform::RunLoop::current()->perform([weakSelf, name, generation] {
            auto self = weakSelf.lock();
            // A block queued at generation 0 finds 1 after one cancel and returns without posting
            // anything. Requests made after the cancel capture 1 and are answered.
            if (!self || generation != self->m_generation)
                return; // cancelled
            // A failure is posted under the "status" name whichever attribute was asked for, so
            // even a request for "alerts" yields a "status" failure.
            if (self->failWith)
                self->postDidFailWithError(self->failWith, std::string(kMPDeviceStatusInfoStatusKey));
            else
                self->postDidRetrieveAttributeWithName(name);
        });
    }
    void cancelRetrievingAllAttributes() override { ++m_generation; }
    int total() const
    {
        int sum = 0;
        for (const auto& [name, count] : requests)
            sum += count;
        return sum;
    }

    // Requests per attribute name, with an unnamed request counted under the empty string.
    // Cancelled requests stay counted.
    std::map<std::string, int> requests;
    std::optional<platform::Error> failWith;

private:
    unsigned m_generation { 0 };
};

// Keeps the attribute names in the order they were told, repeats included, so tests can check both
// how often and for what the observer called.
class ObserverRecorder : public MPStatusObserverDelegate {
public:
    void statusObserverDidChangeAttribute(MPStatusObserver&, const std::string& attribute) override { changes.push_back(attribute); }
    void statusObserverDidFailRetreivingAttribute(MPStatusObserver&, const std::string& attribute,
        const std::optional<platform::Error>& error) override
    {
        failures.push_back(attribute);
    }
    std::vector<std::string> changes;
    std::vector<std::string> failures;
};

// Each call makes a separate object, so two alerts built with the same arguments can match only
// through isEqual, not by pointer.
std::shared_ptr<MPAlertInfo> alert(const char* name, int severity)
{
    auto made = std::make_shared<MPAlertInfo>(name, 0);
    made->setSeverity(severity);
    return made;
}

class StatusObserver : public testing::Test {
protected:
    void SetUp() override
    {
        device = MPDevice::initWithModelName("Example Laser 5", "Office", "SN1");
        device->setIPAddresses({ devices_testing::address("127.0.0.10") });
        holder = std::make_shared<ScriptedStatusHolder>();
        ASSERT_TRUE(holder->initWithDevice(device));
        // An interval of 0 is the lowest the factory accepts and spares the tests the five-second
        // wait between rounds.
        observer = MPStatusObserver::statusObserverWithDeviceStatusInfo(holder, 0);
        ASSERT_TRUE(observer);
        recorder = std::make_shared<ObserverRecorder>();
    }
    int count(const std::string& attribute) const { return static_cast<int>(std::count(recorder->changes.begin(), recorder->changes.end(), attribute)); }

    std::shared_ptr<MPDevice> device;
    std::shared_ptr<ScriptedStatusHolder> holder;
    std::shared_ptr<MPStatusObserver> observer;
    std::shared_ptr<ObserverRecorder> recorder;
};

TEST_F(StatusObserver, CreationRules)
{
    EXPECT_FALSE(MPStatusObserver::statusObserverWithDeviceStatusInfo(holder, -1));
    EXPECT_FALSE(MPStatusObserver::statusObserverWithDeviceStatusInfo(nullptr, 5));
    // This holder never had initWithDevice called, so it stands for the case of a holder without a
    // device.
    EXPECT_FALSE(MPStatusObserver::statusObserverWithDeviceStatusInfo(std::make_shared<ScriptedStatusHolder>(), 5));
    auto observerOfDevice = MPStatusObserver::statusObserverWithDevice(device);
    ASSERT_TRUE(observerOfDevice);
    EXPECT_EQ(observerOfDevice->observationInterval(), 5.0);
}

TEST_F(StatusObserver, FirstAnswerIsToldThenOnlyChanges)
{
    holder->setAlerts({ alert("low", 3) });
    observer->subscribeDelegate(recorder, { "status", "alerts" });
    // Both counts are already 1 here with no turn of the run loop, so the first round is asked
    // from within subscribeDelegate.
    EXPECT_EQ(holder->requests["status"], 1);
    EXPECT_EQ(holder->requests["alerts"], 1);
    // The status list is empty both in the observer and in the answer, yet "status" is told once,
    // because the recorder was still in the requesting table.
    ASSERT_TRUE(spinUntil([&] { return count("status") == 1 && count("alerts") == 1; }, 10));

    // Equal answers (the status list was empty before and after) tell nobody.
    int requestsBefore = holder->total();
    // Four further requests show that polling went on; the count of changes staying at two then
    // means silence, not a stopped timer.
    ASSERT_TRUE(spinUntil([&] { return holder->total() >= requestsBefore + 4; }, 10));
    EXPECT_EQ(recorder->changes.size(), 2u);

    // A changed severity is a change of "alerts".
    holder->setAlerts({ alert("low", 2) });
    ASSERT_TRUE(spinUntil([&] { return count("alerts") == 2; }, 10));
    EXPECT_EQ(count("status"), 1);
    EXPECT_EQ(observer->alerts().front()->severity(), 2);
    EXPECT_EQ(observer->generalState(), kMPDeviceGeneralStateWarning);
}

TEST_F(StatusObserver, DeviceWithoutAddressesIsNotPolled)
{
    // SetUp gave the device an address, so it is cleared before subscribing; startObservation then
    // returns without creating a timer.
    device->setIPAddresses({});
    observer->subscribeDelegate(recorder, { "status" });
    EXPECT_FALSE(observer->isObserving());
    EXPECT_EQ(holder->total(), 0);
}

TEST_F(StatusObserver, NoRequestAfterTheLastSubscriberLeaves)
{
    observer->subscribeDelegate(recorder, { "status" });
    ASSERT_TRUE(spinUntil([&] { return count("status") == 1; }, 10));
    observer->unsubscribeDelegate(recorder.get());
    EXPECT_FALSE(observer->isObserving());
    // Read after the unsubscription, so this is the number that must not grow while the other
    // observer runs.
    int requests = holder->total();

    // A second observer polling with no delay shows time passing.
    auto other = std::make_shared<ScriptedStatusHolder>();
    ASSERT_TRUE(other->initWithDevice(device));
    auto otherObserver = MPStatusObserver::statusObserverWithDeviceStatusInfo(other, 0);
    auto otherRecorder = std::make_shared<ObserverRecorder>();
    otherObserver->subscribeDelegate(otherRecorder, { "status" });
    // Both observers share the run loop, so ten requests by this one give any leftover timer of
    // the first a chance to fire.
    ASSERT_TRUE(spinUntil([&] { return other->total() >= 10; }, 10));
    EXPECT_EQ(holder->total(), requests);
}

TEST_F(StatusObserver, FailuresReachTheStatusListenersOnly)
{
    auto alertsOnly = std::make_shared<ObserverRecorder>();
    holder->failWith = platform::Error("kMPTOVAProviderDomain", 2);
    observer->subscribeDelegate(recorder, { "status" });
    observer->subscribeDelegate(alertsOnly, { "alerts" });
    // Waiting for two failures rather than one proves that a failure does not end the polling.
    ASSERT_TRUE(spinUntil([&] { return recorder->failures.size() >= 2; }, 10));
    EXPECT_EQ(recorder->failures.front(), "status");
    EXPECT_TRUE(recorder->changes.empty());
    // Requests for "alerts" fail too, but the failure carries the name "status", and the observer
    // looks up listeners by that name.
    EXPECT_TRUE(alertsOnly->failures.empty());
    // Still waiting: the first good answer is told.
    holder->failWith.reset();
    // The answer is an empty list equal to the stored one. It is told only because the failures
    // left the recorder in the requesting table.
    ASSERT_TRUE(spinUntil([&] { return count("status") == 1; }, 10));
}

TEST_F(StatusObserver, DeviceChangesRestartPolling)
{
    device->setIPAddresses({});
    observer->subscribeDelegate(recorder, { "status" });
    // The subscription is held although nothing is asked, which is what lets the announcement
    // below start the polling without subscribing again.
    EXPECT_EQ(holder->total(), 0);
    device->setIPAddresses({ devices_testing::address("127.0.0.10") });
    // Makes sure the observer's deviceStateDidChange runs, where the addresses are looked at
    // again. The next line expects polling to be on as soon as this returns.
    device->postDeviceStateDidChange();
    EXPECT_TRUE(observer->isObserving());
    ASSERT_TRUE(spinUntil([&] { return count("status") == 1; }, 10));
}

} // namespace status_observer_test
