/*
 * Checks, with a minimal subclass and a manager that records its calls, that a session needs a
 * device, has its own request reference and leaves the manager both on finishing and on
 * destruction.
 */
#include "core/http/MPFetchSession.h"

#include <gtest/gtest.h>

using platform::URL;

namespace {

class HelpSession : public MPFetchSession {
public:
    static std::shared_ptr<HelpSession> create(std::shared_ptr<platform::Object> device)
    {
        if (!isValidDevice(device))
            return nullptr;
        // The inherited constructor stays protected, so std::make_shared could not call it.
        return std::shared_ptr<HelpSession>(new HelpSession(std::move(device)));
    }
    void startSessionWithCompletion(Completion) override { setupBackgroundActivity(); }
    void cancel() override { finishBackgroundTask(); }

private:
    using MPFetchSession::MPFetchSession;
};

struct RecordingManager : MPBackgroundTaskManaging, MPBackgroundTaskDelegate {
    std::vector<MPBackgroundTask*> removed;
    int finished { 0 };
    void removeBackgroundTask(MPBackgroundTask* task) override { removed.push_back(task); }
    void backgroundTaskDidFinish(MPBackgroundTask&) override { ++finished; }
    void backgroundTaskStateChanged(MPBackgroundTask&) override { }
};

TEST(FetchSession, BelongsToADeviceAndFinishesItsBackgroundTask)
{
    EXPECT_FALSE(HelpSession::create(nullptr));
    auto device = std::make_shared<platform::Object>();
    auto first = HelpSession::create(device);
    auto second = HelpSession::create(device);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->requestReferenceID(), second->requestReferenceID());
    // A UUID in text form has 32 hexadecimal digits and 4 hyphens, 36 characters.
    EXPECT_EQ(first->requestReferenceID().size(), 36u);
    EXPECT_EQ(first->device(), device);

    auto manager = std::make_shared<RecordingManager>();
    MPBackgroundTaskManaging::setSharedManager(manager);
    first->setBackgroundTaskDelegate(manager);
    first->startSessionWithCompletion(nullptr);
    EXPECT_TRUE(first->hasBackgroundActivity());
    EXPECT_TRUE(first->canBeInterruptedByOpeningURL(*URL::parse("wexmoor://setupNewDevice")));
    first->cancel();
    EXPECT_FALSE(first->hasBackgroundActivity());
    EXPECT_EQ(manager->finished, 1);
    ASSERT_EQ(manager->removed.size(), 1u);
    EXPECT_EQ(manager->removed[0], first.get());
    // This session never started any activity, yet its destructor still reports to the manager,
    // which takes the count from 1 to 2.
    second.reset();
    EXPECT_EQ(manager->removed.size(), 2u) << "a session going away leaves the manager";
    // The slot outlives the test, so it is emptied here; the first session, destroyed later, then
    // finds no manager to call.
    MPBackgroundTaskManaging::setSharedManager(nullptr);
}

} // namespace
