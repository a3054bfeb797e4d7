// Local notifications on the desktop, against python3-dbusmock's
// notification daemon on a private session bus started here: a notice
// reaches the service's Notify with its text and a default action, and the
// user invoking that action hands the notice's text to the handler; another
// program's notice, or another action, does not.

#include "platform/foundation/DesktopNotifications.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/Application.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "tests/support/ChildProcess.h"

namespace desktop_notifications_test {

constexpr const char* kPython = "/usr/bin/python3";

std::string notificationsCall(const std::string& method, const std::string& arguments)
{
    return platform::testing::commandOutput(
        "gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications --method " + method + " "
        + arguments + " 2>&1");
}

std::string invoke(unsigned id, const std::string& action)
{
    return notificationsCall("org.freedesktop.DBus.Mock.EmitSignal",
        "org.freedesktop.Notifications ActionInvoked us \"[<uint32 " + std::to_string(id) + ">, <'" + action + "'>]\"");
}

TEST(DesktopNotifications, ANoticeGoesToTheServiceAndItsActionComesBack)
{
    if (testsupport::runCommand({ kPython, "-c", "import dbusmock" }) != 0 || testsupport::runCommand({ "which", "dbus-daemon" }) != 0)
        GTEST_SKIP() << "python3-dbusmock or dbus-daemon is not installed";
    // A session bus of this test's own, before anything in the process
    // asks for one.
    testsupport::TemporaryDirectory dir("notifications");
    const std::string socket = dir.path() + "/bus";
    testsupport::ChildProcess bus;
    ASSERT_TRUE(bus.start({ "dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket }));
    ASSERT_TRUE(platform::testing::spinUntil([&] { return testsupport::runCommand({ "test", "-S", socket }) == 0; }, 60));
    platform::environment::set("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str());
    testsupport::ChildProcess daemon;
    ASSERT_TRUE(daemon.start({ kPython, "-m", "dbusmock", "--template", "notification_daemon" }));
    ASSERT_TRUE(platform::testing::spinUntil(
        [] { return notificationsCall("org.freedesktop.Notifications.GetServerInformation", "").find("mock-notify") != std::string::npos; }, 60));

    auto application = platform::Application::create();
    std::vector<std::string> handed;
    auto notifications = platform::DesktopNotifications::install(*application, [&](const std::string& body) { handed.push_back(body); });
    ASSERT_TRUE(notifications);

    application->presentLocalNotificationNow({ "The printer set-up is not finished.", "" });
    ASSERT_TRUE(platform::testing::spinUntil([] {
        return notificationsCall("org.freedesktop.DBus.Mock.GetMethodCalls", "Notify").find("The printer set-up is not finished.") != std::string::npos;
    }, 60));
    const auto calls = notificationsCall("org.freedesktop.DBus.Mock.GetMethodCalls", "Notify");
    EXPECT_NE(calls.find("'Steward'"), std::string::npos) << calls;
    EXPECT_NE(calls.find("'default'"), std::string::npos) << calls;

    // Another program's notice (id 7) and another action change nothing;
    // the default action of ours (the daemon's first id, 1) is handed over.
    invoke(7, "default");
    invoke(1, "dismiss");
    invoke(1, "default");
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !handed.empty(); }, 60));
    EXPECT_EQ(handed, std::vector<std::string> { "The printer set-up is not finished." });
    EXPECT_EQ(application->scheduledLocalNotifications().size(), 1u);

    notifications.reset();
    platform::environment::unset("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace desktop_notifications_test
