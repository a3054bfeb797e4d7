/*
 * Drives the background task manager through a platform application object and checks what it
 * leaves behind: the badge number, the held system task, the posted notifications and the messages
 * each task received. State changes go from the application through a forwarding delegate to the
 * manager and on to the tasks, while a task that ends by itself calls the manager through its own
 * delegate. Ending the system task after the last task finishes, and running out of background
 * time, need turns of the run loop, so those tests spin until the result shows.
 */
#include <gtest/gtest.h>

#include "app/shell/MPBackgroundTaskManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/testing/SpinRunLoop.h"

namespace background_task_manager_test {

using platform::testing::spinUntil;

// A task whose activity is a plain flag and which counts the messages it gets, so a test can tell
// which callback ran and how often.
struct Work : MPBackgroundTask {
    bool active { false };
    int told { 0 };
    int finished { 0 };
    int foreground { 0 };
    int terminated { 0 };
    // Makes the task go idle inside the background message itself. The manager has to count active
    // tasks after telling them: counted before, such a task would put 1 on the badge and hold a
    // system task for nothing.
    bool stopWhenTold { false };
    std::optional<std::string> alert;
    // Weak, so a registered task does not keep the manager alive. No test sets it by hand; it is
    // filled when the task is added, and finishOnItsOwn depends on that.
    std::weak_ptr<MPBackgroundTaskDelegate> delegate;
    void backgroundTaskDidEnterBackground() override
    {
        ++told;
        if (stopWhenTold)
            active = false;
    }
    void backgroundTaskWillEnterForeground() override { ++foreground; }
    void backgroundTaskWillTerminate() override { ++terminated; }
    void finishBackgroundActivity() override
    {
        ++finished;
        active = false;
    }
    std::shared_ptr<MPBackgroundTaskDelegate> backgroundTaskDelegate() const override { return delegate.lock(); }
    void setBackgroundTaskDelegate(const std::shared_ptr<MPBackgroundTaskDelegate>& d) override { delegate = d; }
    bool hasBackgroundActivity() const override { return active; }
    std::optional<std::string> backgroundTaskAlertMessage() const override { return alert; }
    // The task ends its work while in the background.
    void finishOnItsOwn()
    {
        // The flag drops before the delegate is told, so that a count taken during the call
        // already leaves this task out.
        active = false;
        if (auto d = delegate.lock())
            d->backgroundTaskDidFinish(*this);
    }
};

// Forwards the application's state changes as the application delegate does.
class Forwarder : public platform::ApplicationDelegate {
public:
    explicit Forwarder(std::shared_ptr<MPBackgroundTaskManager> manager) : m_manager(std::move(manager)) { }
    void didBecomeActive(platform::Application& app) override { m_manager->applicationDidBecomeActive(app); }
    void didEnterBackground(platform::Application& app) override { m_manager->applicationDidEnterBackground(app); }
    void willEnterForeground(platform::Application& app) override { m_manager->applicationWillEnterForeground(app); }
    void willTerminate(platform::Application& app) override { m_manager->applicationWillTerminate(app); }

private:
    std::shared_ptr<MPBackgroundTaskManager> m_manager;
};

// An application that is active and reports to a fresh manager. The forwarder shares ownership of
// the manager, so the manager lives at least as long as the delegate does.
struct Kit {
    std::shared_ptr<MPBackgroundTaskManager> manager = std::make_shared<MPBackgroundTaskManager>();
    std::shared_ptr<platform::Application> app = platform::Application::create();
    Kit(unsigned notificationTypes = platform::UserNotificationTypeBadge | platform::UserNotificationTypeAlert)
    {
        app->registerUserNotificationSettings(notificationTypes);
        app->setDelegate(std::make_shared<Forwarder>(manager));
        app->becomeActive();
        // Seven is neither zero nor a task count used here, so a test can tell a badge that was
        // cleared or set from one nobody touched. It is set after becomeActive, which may write
        // the badge itself.
        app->setApplicationIconBadgeNumber(7);
    }
};

TEST(BackgroundTaskManagerLifeCycle, NoActiveTaskClearsTheBadgeAndHoldsNoSystemTask)
{
    struct Case {
        int tasks;
        bool active;
        bool stopWhenTold;
    };
    // Three ways to have nothing active: no task registered, two idle tasks, and one that is
    // active until it is told about the background.
    for (const Case c : { Case { 0, false, false }, Case { 2, false, false }, Case { 1, true, true } }) {
        Kit kit;
        // Sized in full before the loop, because the manager keeps the address of each element and
        // a growing vector would move them.
        std::vector<Work> work(c.tasks);
        for (auto& w : work) {
            w.active = c.active;
            w.stopWhenTold = c.stopWhenTold;
            kit.manager->addBackgroundTask(&w);
        }
        kit.app->enterBackground();
        EXPECT_EQ(kit.app->applicationIconBadgeNumber(), 0) << c.tasks;
        EXPECT_EQ(kit.manager->backgroundIdentifier(), platform::kInvalidBackgroundTask) << c.tasks;
        EXPECT_TRUE(kit.manager->isInBackground());
        for (const auto& w : work)
            EXPECT_EQ(w.told, 1);
    }
}

TEST(BackgroundTaskManagerLifeCycle, TwoActiveTasksKeepOneSystemTaskUntilBothFinish)
{
    Kit kit;
    Work first, second;
    first.active = second.active = true;
    kit.manager->addBackgroundTask(&first);
    kit.manager->addBackgroundTask(&second);
    kit.app->enterBackground();
    EXPECT_EQ(kit.app->applicationIconBadgeNumber(), 2);
    // Kept for the comparison after the first task ends: an equal identifier shows that the same
    // system task is still held, not a new one begun for the remaining task.
    const auto held = kit.manager->backgroundIdentifier();
    EXPECT_NE(held, platform::kInvalidBackgroundTask);

    first.finishOnItsOwn();
    EXPECT_EQ(kit.app->applicationIconBadgeNumber(), 1);
    EXPECT_EQ(kit.manager->backgroundIdentifier(), held);

    second.finishOnItsOwn();
    EXPECT_EQ(kit.app->applicationIconBadgeNumber(), 0);
    // The waiting worker wakes and ends the system task on the main queue.
    EXPECT_TRUE(spinUntil([&] { return kit.manager->backgroundIdentifier() == platform::kInvalidBackgroundTask; }));
    // Tasks that ended by themselves must not be asked to finish as well.
    EXPECT_EQ(first.finished + second.finished, 0);
}

TEST(BackgroundTaskManagerLifeCycle, BecomingActiveEndsTheSystemTaskAndClearsTheBadge)
{
    Kit kit;
    Work job;
    job.active = true;
    kit.manager->addBackgroundTask(&job);
    kit.app->enterBackground();
    ASSERT_NE(kit.manager->backgroundIdentifier(), platform::kInvalidBackgroundTask);
    // Checked without spinning: on this path the system task has already ended when becomeActive
    // returns, unlike the end through the waiting worker. The foreground count of 1 shows that the
    // task was told on the way.
    kit.app->becomeActive();
    EXPECT_EQ(job.foreground, 1);
    EXPECT_FALSE(kit.manager->isInBackground());
    EXPECT_EQ(kit.manager->backgroundIdentifier(), platform::kInvalidBackgroundTask);
    EXPECT_EQ(kit.app->applicationIconBadgeNumber(), 0);
    // Entering the background again holds a new one.
    kit.app->enterBackground();
    EXPECT_NE(kit.manager->backgroundIdentifier(), platform::kInvalidBackgroundTask);
    // Ends the second system task before the job and the kit go out of scope.
    kit.app->becomeActive();
}

TEST(BackgroundTaskManagerLifeCycle, WhenTheSystemTimeRunsOutTheTasksAreFinished)
{
    Kit kit;
    // A short allowance, set before the application enters the background, so that the time runs
    // out while the test spins.
    kit.app->setBackgroundTimeAllowance(0.05);
    Work job;
    job.active = true;
    kit.manager->addBackgroundTask(&job);
    kit.app->enterBackground();
    ASSERT_EQ(kit.app->applicationIconBadgeNumber(), 1);
    EXPECT_TRUE(spinUntil([&] { return job.finished == 1; }));
    EXPECT_EQ(kit.manager->backgroundIdentifier(), platform::kInvalidBackgroundTask);
    EXPECT_EQ(kit.app->applicationIconBadgeNumber(), 0);
}

TEST(BackgroundTaskManagerLifeCycle, TheBadgeStaysWhenTheUserAllowsNoBadges)
{
    // Without the badge type neither the count of 1 nor a later clearing may be written, so 7
    // survives both entering the background and terminating. The system task is held all the same,
    // as it does not depend on the notification settings.
    Kit kit(platform::UserNotificationTypeAlert);
    Work job;
    job.active = true;
    kit.manager->addBackgroundTask(&job);
    kit.app->enterBackground();
    EXPECT_EQ(kit.app->applicationIconBadgeNumber(), 7);
    EXPECT_NE(kit.manager->backgroundIdentifier(), platform::kInvalidBackgroundTask);
    kit.app->terminate();
    EXPECT_EQ(job.terminated, 1);
    EXPECT_EQ(kit.app->applicationIconBadgeNumber(), 7);
}

TEST(BackgroundTaskManagerLifeCycle, AlertTextsBecomeLocalNotificationsOnlyInTheBackground)
{
    Kit kit;
    Work job;
    job.alert = "Printing done";
    kit.manager->addBackgroundTask(&job);
    kit.manager->backgroundTaskStateChanged(job); // active: nothing
    EXPECT_TRUE(kit.app->scheduledLocalNotifications().empty());
    kit.app->enterBackground();
    kit.manager->backgroundTaskStateChanged(job);
    job.alert.reset();
    kit.manager->backgroundTaskStateChanged(job); // no text: nothing
    auto posted = kit.app->scheduledLocalNotifications();
    // Three calls, one notification: the first came in the foreground and the third had no text.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].alertBody, "Printing done");
    EXPECT_EQ(posted[0].alertAction, "");
}

TEST(BackgroundTaskManagerLifeCycle, FinishingReachesOnlyActiveTasks)
{
    Kit kit;
    Work idle, busy;
    busy.active = true;
    kit.manager->addBackgroundTask(&idle);
    kit.manager->addBackgroundTask(&busy);
    // Called while the application is active, so finishing tasks does not depend on a held system
    // task.
    kit.manager->finishActiveTasks();
    EXPECT_EQ(idle.finished, 0);
    EXPECT_EQ(busy.finished, 1);
    EXPECT_EQ(kit.manager->numberOfActiveTasks(), 0);
    EXPECT_TRUE(kit.manager->activeTasksCanBeInterruptedByOpeningURL(*platform::URL::parse("wexmoor://home")));
}

} // namespace background_task_manager_test
