/*
 * Drives application objects through launch, activation, background and termination and checks
 * what the delegate and the observers see. Both append to one list of strings, so a single
 * comparison proves the calls and their interleaving. Most tests use a separate object from
 * create(); the test of main() uses the process's shared one, which can run only once. Where time
 * matters, the tests run the loop on their own thread, since expiry handlers and delayed calls
 * arrive there.
 */
#include "platform/foundation/Application.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/testing/SpinRunLoop.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

using platform::Application;
using platform::ApplicationState;
using platform::Date;
using platform::NotificationCenter;
using platform::RunLoop;
using platform::Value;

namespace {

// Appends an entry such as "active(A)" for a state callback: its label and the application's state
// at that moment. The list belongs to the caller and must stay alive as long as callbacks can
// arrive.
class RecordingDelegate : public platform::ApplicationDelegate {
public:
    explicit RecordingDelegate(std::vector<std::string>& log) : m_log(log) { }
    bool didFinishLaunching(Application& app, const Value&) override { return note("launch", app); }
    void didBecomeActive(Application& app) override { note("active", app); }
    void willResignActive(Application& app) override { note("resign", app); }
    void didEnterBackground(Application& app) override { note("background", app); }
    void willEnterForeground(Application& app) override { note("foreground", app); }
    void willTerminate(Application& app) override { note("terminate", app); }
    bool openURL(Application&, const std::string& url, const std::string& source, const Value&) override
    {
        m_log.push_back("url:" + url + " from " + source);
        return true;
    }

private:
    bool note(const char* what, Application& app)
    {
        // Indexed by the enum value, so the letters must keep the order of ApplicationState:
        // Active 0, Inactive 1, Background 2.
        static const char* states[] = { "A", "I", "B" };
        m_log.push_back(std::string(what) + "(" + states[static_cast<int>(app.applicationState())] + ")");
        return true;
    }
    std::vector<std::string>& m_log;
};

// Records the application notifications one application posts.
class NotificationLog {
public:
    NotificationLog(const Application& app, std::vector<std::string>& log)
    {
        for (const char* name : { platform::kApplicationDidFinishLaunchingNotification,
                 platform::kApplicationDidBecomeActiveNotification, platform::kApplicationWillResignActiveNotification,
                 platform::kApplicationDidEnterBackgroundNotification, platform::kApplicationWillEnterForegroundNotification,
                 platform::kApplicationWillTerminateNotification })
            m_tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, &app,
                [&log](const platform::Notification& n) { log.push_back(n.name); }));
    }
    // The handlers hold a reference to the list, so they have to be removed before it is
    // destroyed; a test therefore declares the list before this object.
    ~NotificationLog()
    {
        for (auto token : m_tokens)
            NotificationCenter::defaultCenter().removeObserver(token);
    }

private:
    std::vector<NotificationCenter::ObserverToken> m_tokens;
};

} // namespace

TEST(Application, StateChangesTellTheDelegateThenPostInThePlatformsOrder)
{
    auto app = Application::create();
    std::vector<std::string> log;
    app->setDelegate(std::make_shared<RecordingDelegate>(log)); // held strongly
    NotificationLog notifications(*app, log);
    EXPECT_EQ(app->applicationState(), ApplicationState::Inactive);

    app->finishLaunching();
    app->becomeActive();
    app->becomeActive(); // already active: nothing
    app->enterBackground(); // resigns first
    app->becomeActive(); // enters the foreground first
    app->terminate();
    app->becomeActive(); // terminated: nothing

    // The letter shows when the state changes: still A in the resign call and still B in the
    // foreground call, but already A in the active call and B in the background call. terminate()
    // resigns first when active, so its own entry reads I.
    std::vector<std::string> expected {
        "launch(I)", "UIApplicationDidFinishLaunchingNotification",
        "active(A)", "UIApplicationDidBecomeActiveNotification",
        "resign(A)", "UIApplicationWillResignActiveNotification",
        "background(B)", "UIApplicationDidEnterBackgroundNotification",
        "foreground(B)", "UIApplicationWillEnterForegroundNotification",
        "active(A)", "UIApplicationDidBecomeActiveNotification",
        "resign(A)", "UIApplicationWillResignActiveNotification",
        "terminate(I)", "UIApplicationWillTerminateNotification",
    };
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(app->isTerminated());
}

TEST(Application, BackgroundTasksExpireUnlessTheAppReturns)
{
    auto app = Application::create();
    EXPECT_EQ(app->backgroundTimeRemaining(), std::numeric_limits<double>::max());
    app->setBackgroundTimeAllowance(0.05);
    int expired = 0;
    platform::BackgroundTaskIdentifier task = platform::kInvalidBackgroundTask;
    // The handler captures the identifier by reference because it is built before
    // beginBackgroundTask returns. By the time it runs the assignment has been made, and it can
    // end its own task.
    task = app->beginBackgroundTask([&] {
        ++expired;
        app->endBackgroundTask(task);
    }, "upload");
    EXPECT_NE(task, platform::kInvalidBackgroundTask);
    auto ended = app->beginBackgroundTask([&] { ADD_FAILURE() << "an ended task is not told"; });
    app->endBackgroundTask(ended);
    app->endBackgroundTask(12345); // unknown: ignored

    app->becomeActive();
    app->enterBackground();
    double remaining = app->backgroundTimeRemaining();
    EXPECT_LE(remaining, 0.05);
    EXPECT_GE(remaining, 0.0);
    // Waiting has to run the loop, because the handler is delivered on this thread; a plain sleep
    // would hold it back.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return expired == 1; }));
    // Still in the background with the allowance spent: the value stops at zero and does not turn
    // negative.
    EXPECT_EQ(app->backgroundTimeRemaining(), 0.0);

    // Returning before the allowance runs out tells nobody.
    app->becomeActive();
    int told = 0;
    app->beginBackgroundTask([&] { ++told; });
    app->enterBackground();
    app->enterForeground();
    EXPECT_EQ(app->applicationState(), ApplicationState::Inactive);
    // Runs for 0.1 s, twice the 0.05 s allowance, so an expiry left armed by enterBackground()
    // would have fired by now.
    RunLoop::current()->runUntilDate(Date::now().addingTimeInterval(0.1));
    EXPECT_EQ(told, 0);
}

TEST(Application, FlagsAndURLs)
{
    auto app = Application::create();
    app->setApplicationIconBadgeNumber(3);
    app->setIdleTimerDisabled(true);
    app->setNetworkActivityIndicatorVisible(true);
    EXPECT_EQ(app->applicationIconBadgeNumber(), 3);
    EXPECT_TRUE(app->isIdleTimerDisabled());
    EXPECT_TRUE(app->isNetworkActivityIndicatorVisible());

    EXPECT_FALSE(app->openURL("https://example.com/help")) << "nothing installed to open it";
    std::vector<std::string> handed;
    app->setURLOpener([&](const std::string& url) {
        handed.push_back(url);
        return true;
    });
    EXPECT_TRUE(app->openURL("mailto:someone@example.com"));
    // The first URL is recorded even though nothing opened it, and installing an opener later does
    // not hand it over: two recorded, one handed.
    EXPECT_EQ(app->openedURLs(), (std::vector<std::string> { "https://example.com/help", "mailto:someone@example.com" }));
    EXPECT_EQ(handed, (std::vector<std::string> { "mailto:someone@example.com" }));

    EXPECT_FALSE(app->handleOpenURL("steward://home")) << "no delegate";
    std::vector<std::string> log;
    app->setDelegate(std::make_shared<RecordingDelegate>(log));
    EXPECT_TRUE(app->handleOpenURL("steward://home", "com.example.mail"));
    EXPECT_EQ(log, (std::vector<std::string> { "url:steward://home from com.example.mail" }));

    EXPECT_EQ(app->keyWindow(), nullptr);
    auto window = std::make_shared<platform::Object>();
    app->setKeyWindowProvider([window] { return window; });
    EXPECT_EQ(app->keyWindow(), window);
}

TEST(Application, MainLaunchesActivatesAndRunsUntilTerminated)
{
    // Termination is final for the shared object, so a repeated run in the same process would have
    // nothing to launch.
    if (Application::sharedApplication()->isTerminated())
        GTEST_SKIP() << "the process's application runs once";
    std::vector<std::string> log;
    struct Delegate : RecordingDelegate {
        using RecordingDelegate::RecordingDelegate;
        void didBecomeActive(Application& app) override
        {
            RecordingDelegate::didBecomeActive(app);
            auto shared = Application::sharedApplication();
            // main() does not return until terminate(), so the end has to be scheduled from inside
            // a callback. The short delay puts it in the running loop rather than in the middle of
            // activation.
            RunLoop::main()->performAfterDelay(0.02, nullptr, [shared] { shared->terminate(); });
        }
    };
    char arg0[] = "steward";
    char arg1[] = "--flag";
    char* argv[] = { arg0, arg1, nullptr };
    int status = Application::main(2, argv, [&] { return std::make_shared<Delegate>(log); });
    EXPECT_EQ(status, 0);
    // No observer is attached here, so only delegate entries appear.
    EXPECT_EQ(log, (std::vector<std::string> { "launch(I)", "active(A)", "resign(A)", "terminate(I)" }));
    auto shared = Application::sharedApplication();
    EXPECT_TRUE(shared->isTerminated());
    EXPECT_EQ(shared->arguments(), (std::vector<std::string> { "steward", "--flag" }));

    // The main loop is usable afterwards: nothing left behind stops it.
    auto result = RunLoop::main()->runInMode(platform::kDefaultRunLoopMode, 0.05);
    EXPECT_EQ(result, RunLoop::RunResult::TimedOut);
}

TEST(Application, NotificationSettingsAndLocalNotifications)
{
    auto app = platform::Application::create();
    EXPECT_EQ(app->currentUserNotificationTypes(), platform::UserNotificationTypeNone);
    app->registerUserNotificationSettings(platform::UserNotificationTypeBadge | platform::UserNotificationTypeAlert);
    // Badge is 1 and alert is 4, so the mask is 1 | 4 = 5.
    EXPECT_EQ(app->currentUserNotificationTypes(), 5u);
    app->presentLocalNotificationNow({ "first", "" });
    std::vector<std::string> shown;
    app->setLocalNotificationPoster([&](const platform::Application::LocalNotification& n) { shown.push_back(n.alertBody + "/" + n.alertAction); });
    app->presentLocalNotificationNow({ "second", "Open" });
    ASSERT_EQ(app->scheduledLocalNotifications().size(), 2u);
    EXPECT_EQ(app->scheduledLocalNotifications()[0].alertBody, "first");
    // The first notice came before the poster was installed: it is recorded but not shown
    // afterwards.
    EXPECT_EQ(shown, (std::vector<std::string> { "second/Open" }));
}
