/*
 * Checks how an incoming URL or an opened file is answered, from the busy check through the
 * printer switch to the screen the root controller presents. RequestKit sets up a window, a root
 * controller and an application delegate, and gives the manager a FakeDevices that only records a
 * search, so the test itself plays the printer's answer by calling the set-up controller's
 * callbacks. BusyWork and StubbornScreen stand for work and screens in the way; they register with
 * process-wide managers by address and have to be taken out before they leave scope. The file
 * tests compare paths, contents and what stays at the source.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/launch/MPAppRequestManager.h"
#include "app/launch/MPTaskHomeScreen.h"
#include "app/shell/MPBackgroundTaskManager.h"
#include "app/shell/MPMainViewController.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "app/tasks/MPInboxFolder.h"
#include "capture/task/MPScanByCameraTaskController.h"
#include "ui/MPDisabledWorkflowViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/ui/Window.h"
#include "ui/MPContainers.h"
#include "ui/MPWebViewController.h"

namespace app_request_manager_test {

using platform::testing::spinUntil;

// The devices manager as the set-up flow sees it.
class FakeDevices : public MPCurrentDeviceSetupDevices {
public:
    // Tests change this directly to play a printer switch. setCurrentDevice writes the same field,
    // so a printer chosen by the code under test can be read back here.
    std::shared_ptr<MPDevice> current;
    std::vector<std::shared_ptr<MPDevice>> list;
    std::vector<std::string> searched;
    int cancels { 0 };
    std::shared_ptr<MPDevice> currentDevice() const override { return current; }
    std::vector<std::shared_ptr<MPDevice>> devices() const override { return list; }
    void setCurrentDevice(const std::shared_ptr<MPDevice>& device) override { current = device; }
    // The delegate is not kept, so a search stays open until the test calls currentDeviceDidChange
    // or currentDeviceSetupDidFail on the set-up controller.
    void startCurrentDeviceSetup(const std::string& name, const std::shared_ptr<MPDevicesManagerDelegate>&) override { searched.push_back(name); }
    void cancelStartedCurrentDeviceSetup() override { ++cancels; }
    void removeDelegate(const MPDevicesManagerDelegate*) override { }
};

// Each call makes a new object, and the tests compare devices by pointer, so a test has to keep
// the one it wants to find again. The last argument follows the name: "Last" gives "SN-Last".
std::shared_ptr<MPDevice> makeDevice(const std::string& name)
{
    return MPDevice::initWithModelName(std::string("Model"), name, "SN-" + name);
}

// The application delegate as the shared screens reach it.
class RootOwner : public platform::ApplicationDelegate, public MPMainViewControllerOwner, public MPApplicationWindowOwner {
public:
    std::shared_ptr<MPMainViewController> root;
    std::shared_ptr<platform::Window> appWindow;
    std::shared_ptr<platform::Object> mainViewController() const override { return root; }
    std::shared_ptr<platform::View> window() const override { return appWindow; }
};

// Work that counts as active until it is told to finish. While interruptible is false it refuses
// every URL, which must lead to the busy alert; once it is true the manager is expected to finish
// the work and go on.
struct BusyWork : MPBackgroundTask {
    bool interruptible { false };
    int finished { 0 };
    bool active { true };
    bool canBeInterruptedByOpeningURL(const platform::URL&) override { return interruptible; }
    void finishBackgroundActivity() override
    {
        // The counter tells a test how often the work was ended; clearing active makes
        // hasBackgroundActivity answer no from then on.
        ++finished;
        active = false;
    }
    bool hasBackgroundActivity() const override { return active; }
};

// A modal screen that is always open and always refuses: it says that it answers the interruption
// question, and its answer is no.
struct StubbornScreen : MPModalActivityTask {
    bool hasModalActivity() const override { return true; }
    bool implementsCanInterruptModalActivity() const override { return true; }
    bool canInterruptModalActivity() const override { return false; }
};

// Builds a fresh application around the manager and takes it down again. It changes process-wide
// state (the first-launch flag, the home screen factory, the environment starter and the
// application delegate), so only one kit should be alive at a time.
class RequestKit {
public:
    RequestKit()
    {
        // Switched off before the root controller exists, so that first-launch screens cannot
        // stand where shownTask looks for a task.
        platform::UserDefaults::standardUserDefaults()->setBool(false, "ShouldPresentFirstLaunchScreens");
        MPMainViewController::setHomeScreenFactory([] { return std::make_shared<MPTaskHomeScreen>(); });
        MPMainViewController::setEnvironmentStarter(nullptr);
        owner = std::make_shared<RootOwner>();
        owner->root = std::make_shared<MPMainViewController>();
        owner->appWindow = platform::makeView<platform::Window>(platform::Rect { 0, 0, 320, 568 });
        owner->appWindow->setRootViewController(owner->root);
        owner->appWindow->makeKeyAndVisible();
        // The shared application outlives the kit, so the destructor puts this delegate back.
        m_previousDelegate = platform::Application::sharedApplication()->delegate();
        platform::Application::sharedApplication()->setDelegate(owner);
        devices = std::make_shared<FakeDevices>();
        // The kit starts with one known printer that is also the current one: a URL naming "Office
        // Printer" needs no search, one naming "Lab Printer" does.
        devices->current = makeDevice("Office Printer");
        devices->list = { devices->current };
        // The manager derives from enable_shared_from_this, so a shared_ptr has to own it before
        // it can hand out references to itself.
        manager = std::make_shared<MPAppRequestManager>(devices);
    }
    ~RequestKit()
    {
        // An alert left open by a test is cancelled without animation, so that it is not still on
        // screen when the next kit puts up its window.
        if (auto alert = manager->alert(); alert && alert->isVisible())
            alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), false);
        if (auto progress = manager->currentDeviceSetupController()->progressController())
            progress->dismiss();
        // Released while the window and the delegate are still in place, because the end of the
        // set-up controller can cancel a search and dismiss its progress screen.
        manager.reset();
        owner->appWindow->setHidden(true);
        platform::Application::sharedApplication()->setDelegate(m_previousDelegate);
        MPMainViewController::setHomeScreenFactory(nullptr);
    }
    // The title of the task screen the root controller shows now.
    std::string shownTask() const
    {
        // A null pointer passes through the casts as null, so nothing presented, an empty
        // navigation stack and a screen of another kind all give the empty string. The tests read
        // "" as "no task is shown", also while the busy alert is up.
        auto* presented = owner->root->presentedViewController();
        auto* navigation = dynamic_cast<platform::NavigationController*>(presented);
        // A task whose screen keeps its own navigation stack in a content container.
        if (auto* content = dynamic_cast<MPContentNavigationViewController*>(presented))
            navigation = content->contentNavigation().get();
        // Capture without a camera says the feature is missing, on a screen of its own.
        if (auto* missing = dynamic_cast<MPDisabledWorkflowViewController*>(presented))
            return missing->title();
        return navigation && navigation->topViewController() ? navigation->topViewController()->title() : std::string();
    }
    // Makes missing parent folders first, so it also serves for an inbox that does not exist yet.
    // A failed write fails the test, but the path is still returned.
    std::string writeFile(const std::string& folder, const std::string& name, const std::string& content)
    {
        std::filesystem::create_directories(folder);
        const auto path = folder + "/" + name;
        platform::Data data(content.begin(), content.end());
        EXPECT_TRUE(platform::FileManager::writeAtomically(path, data).ok());
        return path;
    }
    // The place where the platform puts files handed over by other applications. Being directly in
    // here is what the tests use to tell a file that may be moved from one that must be copied.
    std::string platformInbox() const { return platform::Container::documentsDirectory() + "/Inbox"; }

    // Declared first and so destroyed last, after the objects that may still use paths inside the
    // container.
    platform::testing::TemporaryContainer m_container;
    std::shared_ptr<RootOwner> owner;
    std::shared_ptr<FakeDevices> devices;
    std::shared_ptr<MPAppRequestManager> manager;

private:
    std::shared_ptr<platform::ApplicationDelegate> m_previousDelegate;
};

// A text that does not parse fails the test but still yields a usable URL. The fallback is
// evaluated on every call, also when it is not needed, so it has to parse itself.
platform::URL url(const std::string& text)
{
    auto parsed = platform::URL::parse(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(*platform::URL::parse("wexmoor://invalid"));
}

// How the printer in the URL relates to the kit's current one. None names no printer and Current
// names "Office Printer"; the other three name another printer and say how its search ends.
enum class Printer { None, Current, Other, NotFound, Unsupported };
enum class Busy { No, BackgroundWork, ModalScreen };

// Each row is checked in three stages: the immediate answer, the state while a search runs, and
// the screen left at the end. A new kit for each row keeps a printer switch or an open screen from
// reaching the next row.
TEST(AppRequestManager, URLsByHostBusyStateAndPrinter)
{
    struct Case {
        const char* url;
        Busy busy;
        Printer printer;
        // What doHandleURL returns at once. Starting a search already counts as handled, so the
        // NotFound and Unsupported rows expect true although no task screen follows.
        bool answer;
        const char* shownTask; // after the flow ends
        bool alert;
    };
    // "%20" stands for a blank, so "Lab%20Printer" is searched as "Lab Printer". The row that
    // joins BackgroundWork with another printer shows that a busy application does not even start
    // the search.
    const Case cases[] = {
        { "wexmoor://scan", Busy::No, Printer::None, true, "Scan", false },
        { "wexmoor://capture", Busy::No, Printer::None, true, "Capture", false },
        { "wexmoor://unknown", Busy::No, Printer::None, false, "", false },
        { "wexmoor://scan?bonjour_name=Office%20Printer", Busy::No, Printer::Current, true, "Scan", false },
        { "wexmoor://scan?bonjour_name=Lab%20Printer", Busy::No, Printer::Other, true, "Scan", false },
        { "wexmoor://capture?bonjour_name=Lab%20Printer", Busy::No, Printer::NotFound, true, "", false },
        { "wexmoor://scan?bonjour_name=Lab%20Printer", Busy::No, Printer::Unsupported, true, "", false },
        { "wexmoor://scan", Busy::BackgroundWork, Printer::None, false, "", true },
        { "wexmoor://scan?bonjour_name=Lab%20Printer", Busy::BackgroundWork, Printer::Other, false, "", true },
        { "wexmoor://scan", Busy::ModalScreen, Printer::None, false, "", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        RequestKit kit;
        BusyWork work;
        StubbornScreen stubborn;
        if (c.busy == Busy::BackgroundWork)
            MPBackgroundTaskManager::sharedManager()->addBackgroundTask(&work);
        if (c.busy == Busy::ModalScreen)
            MPModalActivityTaskManager::defaultManager()->addModalActivityTask(&stubborn);
        // Observed before the call, because the count is read right after doHandleURL returns. The
        // manager is given as the sender, so only its own notifications count.
        int started = 0;
        auto token = platform::NotificationCenter::defaultCenter().addObserver(kMPStartedCurrentDeviceSetupNotification, kit.manager.get(),
            [&](const platform::Notification&) { ++started; });

        EXPECT_EQ(kit.manager->doHandleURL(url(c.url)), c.answer);
        EXPECT_EQ(kit.manager->alert() && kit.manager->alert()->isVisible(), c.alert);
        auto setup = kit.manager->currentDeviceSetupController();
        // A search is expected only for a printer other than the current one, and only when
        // nothing is busy. For the "Lab Printer" row with BackgroundWork this is false, so started
        // has to stay 0.
        const bool searching = c.printer != Printer::None && c.printer != Printer::Current && c.busy == Busy::No;
        EXPECT_EQ(started, searching ? 1 : 0);
        if (searching) {
            EXPECT_EQ(kit.devices->searched, std::vector<std::string> { "Lab Printer" });
            ASSERT_TRUE(setup->progressController());
            EXPECT_EQ(setup->progressController()->message(), "Searching for printer...");
            EXPECT_EQ(kit.shownTask(), ""); // not handed over yet
        }
        // The device has to change before the callback, because currentDeviceDidChange reads the
        // current device and passes it on as the result.
        if (c.printer == Printer::Other && searching) {
            kit.devices->current = makeDevice("Lab Printer");
            setup->currentDeviceDidChange();
        }
        // Two failures in a row: the first has a foreign domain and must leave the search running,
        // the second has the set-up domain and ends it. "Office Printer" is current before and
        // after, so closing the connection screen reports no device and the capture request is not
        // carried out.
        if (c.printer == Printer::NotFound) {
            setup->currentDeviceSetupDidFail(std::string("Lab Printer"), platform::Error("SomeOtherDomain", 1));
            EXPECT_TRUE(setup->progressController()->isAnimating()); // other failures are ignored
            setup->currentDeviceSetupDidFail(std::string("Lab Printer"), platform::Error(kMPCurrentDeviceSetupErrorDomain, 1000));
            ASSERT_TRUE(kit.owner->root->presentedViewController()); // the printer connection screen
            EXPECT_EQ(kit.shownTask(), "Printer not found");
            setup->connectDeviceControllerShouldDismiss(); // the current printer did not change: dropped
        }
        // Code 1001 leads to the screen for unsupported printers. Its done button finishes with no
        // device, so the scan task never opens.
        if (c.printer == Printer::Unsupported) {
            setup->currentDeviceSetupDidFail(std::string("Lab Printer"), platform::Error(kMPCurrentDeviceSetupErrorDomain, 1001));
            EXPECT_EQ(kit.shownTask(), "Printer not supported");
            setup->doneButtonTapped();
        }
        // Handing over the request and closing the screens may take further turns of the run loop,
        // so the test waits for the final title and prints the last one seen if it never comes.
        EXPECT_TRUE(spinUntil([&] { return kit.shownTask() == c.shownTask; })) << kit.shownTask();
        platform::NotificationCenter::defaultCenter().removeObserver(token);
        // Both objects live in this loop body and were registered by address, so they have to be
        // out of the managers before the row ends. The removal also runs in rows that added
        // nothing and must do no harm there.
        MPBackgroundTaskManager::sharedManager()->removeBackgroundTask(&work);
        MPModalActivityTaskManager::defaultManager()->removeModalActivityTask(&stubborn);
    }
}

// Web pages are taken for http and https only; ftp is refused and presents nothing. The page is
// looked for directly after the call, without waiting, so it has to be presented before
// doHandleURL returns.
TEST(AppRequestManager, AWebAddressNoScreenTakesOpensInTheWebPageScreen)
{
    struct Case {
        const char* url;
        bool opened;
    };
    // Loopback addresses on the discard port: nothing answers, nothing leaves the machine.
    const Case cases[] = {
        { "http://127.0.0.1:9/page.html", true },
        { "https://127.0.0.1:9/", true },
        { "ftp://127.0.0.1:9/page.html", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        RequestKit kit;
        EXPECT_EQ(kit.manager->doHandleURL(url(c.url)), c.opened);
        auto* navigation = dynamic_cast<platform::NavigationController*>(kit.owner->root->presentedViewController());
        auto* page = navigation ? dynamic_cast<MPWebViewController*>(navigation->topViewController()) : nullptr;
        EXPECT_EQ(page != nullptr, c.opened);
        if (!page)
            continue;
        // The address has to reach the page unchanged, with its port and its closing slash.
        EXPECT_EQ(page->url(), c.url);
        kit.owner->root->dismissViewController(false);
    }
}

// Follows one alert through its life: a second refusal uses it again, going to the background
// closes and drops it, and the next request is judged afresh.
TEST(AppRequestManager, OneBusyAlertAtATimeClosedByTheBackground)
{
    RequestKit kit;
    BusyWork work;
    MPBackgroundTaskManager::sharedManager()->addBackgroundTask(&work);
    EXPECT_FALSE(kit.manager->doHandleURL(url("wexmoor://scan")));
    auto first = kit.manager->alert();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title(), "Application is busy");
    EXPECT_FALSE(kit.manager->doHandleURL(url("file:///nowhere/report.pdf")));
    // Compared by pointer: a refused file request after a refused scan must not make a second
    // alert.
    EXPECT_EQ(kit.manager->alert(), first);
    EXPECT_EQ(kit.owner->root->presentedViewController(), first->controller().get()); // the one alert
    // Sent as a notification rather than by calling applicationDidEnterBackground, so the
    // manager's own subscription is tested too.
    platform::NotificationCenter::defaultCenter().post(platform::kApplicationDidEnterBackgroundNotification, nullptr);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(kit.manager->alert());
    // Work that may be interrupted is finished and the request goes through.
    work.interruptible = true;
    EXPECT_TRUE(kit.manager->doHandleURL(url("wexmoor://scan")));
    // Exactly one, so the two refused requests before must not have finished the work.
    EXPECT_EQ(work.finished, 1);
    MPBackgroundTaskManager::sharedManager()->removeBackgroundTask(&work);
}

// A screen that refuses to close blocks ordinary URLs, but it must not block a sign-in callback,
// which does not need the modal screens closed.
TEST(AppRequestManager, ACloudCallbackPassesAStubbornModalScreen)
{
    RequestKit kit;
    StubbornScreen stubborn;
    MPModalActivityTaskManager::defaultManager()->addModalActivityTask(&stubborn);
    int signIns = 0;
    // The registration is static and its handler refers to the local signIns, so it has to be
    // withdrawn with a null handler before the test returns.
    MPMainViewController::registerCloudCallbackScheme("db-example", [&](const platform::URL&) { ++signIns; });
    (void)kit.manager->doHandleURL(url("db-example://1/connect?oauth_token=t"));
    EXPECT_EQ(signIns, 1);
    EXPECT_FALSE(kit.manager->alert());
    MPMainViewController::registerCloudCallbackScheme("db-example", nullptr);
    MPModalActivityTaskManager::defaultManager()->removeModalActivityTask(&stubborn);
}

// With no current printer there is nothing to compare at the end, and the set-up finishes with no
// device. The manager must then choose the last entry of the list, so that the application is not
// left without a printer.
TEST(AppRequestManager, WithoutADeviceTheLastKnownPrinterBecomesCurrent)
{
    RequestKit kit;
    auto last = makeDevice("Last");
    kit.devices->current.reset();
    // Two entries, so that choosing the last can be told from choosing the first.
    kit.devices->list = { makeDevice("First"), last };
    EXPECT_TRUE(kit.manager->doHandleURL(url("wexmoor://scan?bonjour_name=Lab")));
    kit.manager->currentDeviceSetupController()->currentDeviceSetupDidFail(std::string("Lab"),
        platform::Error(kMPCurrentDeviceSetupErrorDomain, 1000));
    kit.manager->currentDeviceSetupController()->connectDeviceControllerShouldDismiss();
    EXPECT_EQ(kit.devices->current, last);
    // The replacement printer does not carry the request through: it asked for "Lab", so no scan
    // screen may appear.
    EXPECT_TRUE(spinUntil([&] { return kit.shownTask().empty(); }));
}

// A refused name comes back as the empty string, and isValidDeviceSetupURL has to agree with that
// in every row.
TEST(AppRequestManager, HostileQueriesNameNoPrinter)
{
    struct Case {
        std::string query;
        std::string name;
    };
    // The first rows are accepted: UTF-8 is decoded, blanks at the ends go ("%0A%20Office%09"
    // gives "Office"), and the first of two equal parameters counts. Then come a bad hex digit,
    // bytes that are not valid UTF-8, a NUL, blanks only, and missing or malformed values. The
    // last two frame the length rule: 63 letters pass, 65536 do not.
    const Case cases[] = {
        { "bonjour_name=%E2%82%AC%20Office", "\xE2\x82\xAC Office" },
        { "bonjour_name=%0A%20Office%09", "Office" },
        { "bonjour_name=First&bonjour_name=Second", "First" },
        { "bonjour_name=%G1Office", "" },
        { "bonjour_name=%FF%FEOffice", "" },
        { "bonjour_name=%C0%AF", "" },
        { "bonjour_name=Off%00ice", "" },
        { "bonjour_name=%20%20", "" },
        { "bonjour_name=", "" },
        { "bonjour_name", "" },
        { "bonjour_name=a=b", "" },
        { "bonjour_name=" + std::string(65536, 'A'), "" },
        { "bonjour_name=" + std::string(63, 'A'), std::string(63, 'A') },
    };
    for (const auto& c : cases) {
        auto parsed = platform::URL::parse("wexmoor://scan?" + c.query);
        if (!parsed) {
            // Refused by the URL parser already: never reaches the application.
            EXPECT_TRUE(c.name.empty()) << c.query.substr(0, 40);
            continue;
        }
        EXPECT_EQ(MPCurrentDeviceSetupController::bonjourNameForURL(*parsed), c.name) << c.query.substr(0, 40);
        EXPECT_EQ(MPCurrentDeviceSetupController::isValidDeviceSetupURL(*parsed), !c.name.empty()) << c.query.substr(0, 40);
    }
    // A URL whose name is refused is handled without a printer search.
    RequestKit kit;
    EXPECT_TRUE(kit.manager->doHandleURL(url("wexmoor://scan?bonjour_name=Off%00ice")));
    EXPECT_TRUE(kit.devices->searched.empty());
    EXPECT_TRUE(spinUntil([&] { return kit.shownTask() == "Scan"; }));
    // A good name is not enough; the scheme has to be the application's own.
    EXPECT_FALSE(MPCurrentDeviceSetupController::isValidDeviceSetupURL(url("other://scan?bonjour_name=Office")));
}

TEST(AppRequestManager, OpenedFilesMoveIntoFreshInboxFolders)
{
    RequestKit kit;
    const auto inbox = MPInboxFolderPath();
    // Has to exist before a file arrives, because the fresh folders are made inside it.
    EXPECT_TRUE(platform::FileManager::isDirectory(inbox));
    const auto first = kit.writeFile(kit.platformInbox(), "report.pdf", "%PDF-1.4 first");
    ASSERT_TRUE(kit.manager->doHandleURL(platform::URL::fileURLWithPath(first)));
    ASSERT_TRUE(kit.manager->handledURL());
    const auto firstMoved = kit.manager->handledURL()->path();
    EXPECT_EQ(platform::FileManager::lastPathComponent(firstMoved), "report.pdf");
    // Taking off the file name and then the fresh folder has to lead back to the inbox, so the
    // file lies exactly one folder deep and keeps its own name.
    EXPECT_EQ(platform::FileManager::deletingLastPathComponent(platform::FileManager::deletingLastPathComponent(firstMoved)), inbox);
    EXPECT_FALSE(platform::FileManager::fileExists(first));
    // The print tile's sources screen is shown as it is.
    EXPECT_TRUE(spinUntil([&] {
        auto* presented = kit.owner->root->presentedViewController();
        return presented && presented->title() == platform::localized("cPrintShare");
    }));

    kit.owner->root->hideModalViewControllerAnimated(false, nullptr);
    // A file of unknown kind is taken in just the same.
    const auto second = kit.writeFile(kit.platformInbox(), "notes.xyz", "unknown kind");
    ASSERT_TRUE(kit.manager->doHandleURL(platform::URL::fileURLWithPath(second)));
    const auto secondMoved = kit.manager->handledURL()->path();
    // Two files must not share a folder, because the old folder is removed as a whole when the
    // next file is set and would take the new file with it.
    EXPECT_NE(platform::FileManager::deletingLastPathComponent(secondMoved), platform::FileManager::deletingLastPathComponent(firstMoved));
    EXPECT_TRUE(platform::FileManager::fileExists(secondMoved));
    EXPECT_FALSE(platform::FileManager::fileExists(platform::FileManager::deletingLastPathComponent(firstMoved)));
}

// Only what the platform put into its inbox is moved; a file anywhere else
// is the user's and is copied (also a stored document, and one a link in
// the platform's inbox leads to), and it stays unchanged after the next
// file arrives.
TEST(AppRequestManager, OnlyThePlatformsInboxFilesMove)
{
    RequestKit kit;
    platform::testing::TemporaryFolder home;
    const auto linked = kit.writeFile(home.path(), "linked.pdf", "%PDF linked");
    // The link needs its parent folder now; writeFile creates it only later, when the cases are
    // built.
    std::filesystem::create_directories(kit.platformInbox());
    // The link lies in the platform's inbox but its target does not. Moving would take the user's
    // file or carry the bare link along, so a copy of the contents is expected.
    std::filesystem::create_symlink(linked, kit.platformInbox() + "/link.pdf");
    struct Case {
        std::string path;
        std::string contents;
        bool moves;
    };
    // Building the array writes the files before the first one is opened. "stored.pdf" lies in the
    // documents folder, directly above the inbox, and shows that being in the container is not
    // enough for a move.
    const Case cases[] = {
        { kit.writeFile(kit.platformInbox(), "handed.pdf", "%PDF handed"), "%PDF handed", true },
        { kit.writeFile(home.path(), "mine.pdf", "%PDF mine"), "%PDF mine", false },
        { kit.platformInbox() + "/link.pdf", "%PDF linked", false },
        { kit.writeFile(platform::Container::documentsDirectory(), "stored.pdf", "%PDF stored"), "%PDF stored", false },
        { kit.writeFile(home.path(), "next.pdf", "%PDF next"), "%PDF next", false },
    };
    for (const auto& c : cases) {
        kit.owner->root->hideModalViewControllerAnimated(false, nullptr);
        ASSERT_TRUE(kit.manager->doHandleURL(platform::URL::fileURLWithPath(c.path))) << c.path;
        ASSERT_TRUE(kit.manager->handledURL()) << c.path;
        const auto taken = kit.manager->handledURL()->path();
        EXPECT_TRUE(MPIsInboxFileURL(*kit.manager->handledURL())) << c.path;
        // A link taken into the inbox would still lead to the user's file, so later changes to it
        // would reach the original.
        EXPECT_FALSE(std::filesystem::is_symlink(taken)) << c.path;
        EXPECT_EQ(*platform::FileManager::contentsOfFile(taken), platform::Data(c.contents.begin(), c.contents.end())) << c.path;
        EXPECT_EQ(platform::FileManager::fileExists(c.path), !c.moves) << c.path;
    }
    // Checked again after the whole series, because each new file removes the folder of the
    // previous one; a source still tied to its taken copy would show the damage only now.
    for (const auto& c : cases) {
        if (!c.moves) {
            EXPECT_EQ(*platform::FileManager::contentsOfFile(c.path), platform::Data(c.contents.begin(), c.contents.end())) << c.path;
        }
    }
}

// A folder, a missing file and an unreadable file are each refused with a plain no. The busy alert
// must stay away, since nothing is running.
TEST(AppRequestManager, FilesThatCannotBeTakenStayWhereTheyAre)
{
    RequestKit kit;
    const auto folder = kit.platformInbox() + "/Album";
    const auto inside = kit.writeFile(folder, "photo.jpg", "jpeg");
    const auto unreadable = kit.writeFile(kit.platformInbox(), "secret.pdf", "%PDF");
    ::chmod(unreadable.c_str(), 0);
    // Mode 0 does not stop root, so the expected answer for this file comes from asking the system
    // and not from assuming an ordinary user.
    const bool rootReadsAll = ::access(unreadable.c_str(), R_OK) == 0; // as root every file is readable
    struct Case {
        std::string path;
        bool taken;
    };
    const Case cases[] = {
        { folder, false },
        { kit.platformInbox() + "/missing.pdf", false },
        { unreadable, rootReadsAll },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kit.manager->doHandleURL(platform::URL::fileURLWithPath(c.path)), c.taken) << c.path;
        // The folder is refused and stays (true); "missing.pdf" never existed (false); the
        // unreadable file stays for an ordinary user (true) but is moved away when root runs the
        // test (false).
        EXPECT_EQ(platform::FileManager::fileExists(c.path), !c.taken && c.path.find("missing") == std::string::npos) << c.path;
        EXPECT_FALSE(kit.manager->alert()) << c.path;
    }
    EXPECT_TRUE(platform::FileManager::fileExists(inside));
    // A refusal must also clear the fresh folder made for the file. For root the last file was
    // taken and lies in the inbox, so the check does not apply.
    if (!rootReadsAll) {
        auto left = platform::FileManager::contentsOfDirectory(MPInboxFolderPath());
        ASSERT_TRUE(left.ok());
        EXPECT_TRUE(left.value().empty()); // no empty folder left behind
    }
    ::chmod(unreadable.c_str(), 0600);
}

} // namespace app_request_manager_test
