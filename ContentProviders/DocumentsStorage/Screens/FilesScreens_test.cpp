// The sources screen on the phone and the tablet with stand-in print tasks
// registered under the real tasks' class names (the seam the print tasks
// use): rows from the tasks, taps that open a task's screen, URL routing
// (a received file first, the test-print URL, a URL handled twice), and the
// tablet's right pane showing a browser or a grid, the analytics screen
// views of the rows, and the phone list as a modal activity.

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentStorageController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPFilesTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPiPadFilesRootViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/ScreensTesting.h"
#include "devices/MPDeviceEnvironment.h"
#include "supplies/MPDeviceNotificationsController.h"
#include "supplies/MPNotificationOverlayViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/TemporaryContainer.h"

namespace files_screens_test {

using documents_screens_testing::NavigationStage;
using platform::IndexPath;
using platform::URL;
using platform::UserInterfaceIdiom;

// What the stand-in tasks did, by task.
struct TaskLog {
    // Absolute strings of the URLs passed to handleURL, in call order, so a test can compare the
    // whole list and notice an extra or missing call.
    std::vector<std::string> handled;
    int activations { 0 };
    int clears { 0 };
    // Holds the outcome of the last call only: true if the controller handed over was still alive
    // then, false again after a call with an empty or expired one.
    bool displayControllerSet { false };
};
TaskLog& logOf(const std::string& task)
{
    static std::map<std::string, TaskLog> logs;
    return logs[task];
}

class StandInTask : public MPFilesSourceTask {
public:
    explicit StandInTask(std::string name) : m_name(std::move(name)) { }
    std::string title() const override { return m_name + " task"; }
    std::shared_ptr<platform::Image> icon() const override { return nullptr; }
    std::shared_ptr<platform::Image> highlightedIcon() const override { return nullptr; }
    platform::ViewControllerRef contentViewController() override
    {
        // The screen is made on the first request and kept, so later requests get the same object,
        // as a navigation stack holding it would expect.
        if (!m_content) {
            m_content = std::make_shared<platform::ViewController>();
            m_content->setTitle(m_name + " screen");
        }
        return m_content;
    }
    // Accepts whatever it is given, so a URL's destination depends on canHandeURL and the screen's
    // routing, and a misrouted URL shows up in the wrong task's log.
    bool handleURL(const URL& url) override
    {
        logOf(m_name).handled.push_back(url.absoluteString());
        return true;
    }
    void setDocumentDisplayController(std::weak_ptr<MPDocumentDisplayController> controller) override
    {
        logOf(m_name).displayControllerSet = controller.lock() != nullptr;
    }
    void activate() override { ++logOf(m_name).activations; }
    void clearResources() override { ++logOf(m_name).clears; }
    // Held weakly: a task can outlive its section, and askToBeDismissed then has to notice that
    // nobody is left to tell.
    void setSourceDelegate(std::weak_ptr<MPFilesSourceTaskDelegate> delegate) override { m_delegate = std::move(delegate); }
    // What a task controller does when it is done: tells its delegate.
    bool askToBeDismissed()
    {
        // Locking keeps the delegate alive for the length of the call. The result tells whether
        // anyone was told: false means that no delegate was set or that it is gone.
        auto delegate = m_delegate.lock();
        if (delegate)
            delegate->taskControllerShouldDismiss(*this);
        return delegate != nullptr;
    }

private:
    std::string m_name;
    std::weak_ptr<MPFilesSourceTaskDelegate> m_delegate;
    platform::ViewControllerRef m_content;
};

// Declared inside this test's namespace, so the C++ type is distinct from a class of the same name
// elsewhere; the class macros supply the registration.
class MPPrintSavedFilesTaskController : public platform::Object, public StandInTask {
    PLATFORM_CLASS(MPPrintSavedFilesTaskController, platform::Object)
public:
    MPPrintSavedFilesTaskController() : StandInTask("saved") { }
    bool canHandeURL(const URL& url) const override { return url.isFileURL(); }
};
PLATFORM_DEFINE_CLASS(MPPrintSavedFilesTaskController);

class MPPrintPhotoAlbumsTaskController : public platform::Object, public StandInTask {
    PLATFORM_CLASS(MPPrintPhotoAlbumsTaskController, platform::Object)
public:
    MPPrintPhotoAlbumsTaskController() : StandInTask("photos") { }
    bool canHandeURL(const URL& url) const override { return url.scheme() == kMPApplicationURLScheme && url.host() == "testPrint"; }
};
PLATFORM_DEFINE_CLASS(MPPrintPhotoAlbumsTaskController);

class MPPrintInboxFileTaskController : public platform::Object, public StandInTask {
    PLATFORM_CLASS(MPPrintInboxFileTaskController, platform::Object)
public:
    MPPrintInboxFileTaskController() : StandInTask("inbox") { }
    // The slashes on both sides make this match a folder in the path, not part of a name:
    // /tmp/DQ-Inbox/Received.pdf matches, /home/user/Documents/Report.pdf does not.
    bool canHandeURL(const URL& url) const override { return url.isFileURL() && url.path().find("/DQ-Inbox/") != std::string::npos; }
};
PLATFORM_DEFINE_CLASS(MPPrintInboxFileTaskController);

// GoogleTest builds a new fixture for each test, so the container member is fresh each time,
// exists before SetUp runs and lasts until the test is over. The task logs are static and need the
// reset in SetUp instead.
class FilesScreens : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this, counts from an earlier test would carry over, and checks for exactly one
        // activation or one clear would depend on the order of the tests.
        for (const char* task : { "saved", "photos", "inbox" })
            logOf(task) = {};
        // Someone who has seen the how-to-print-documents banner: it would
        // lie over the rows tapped here. The banner's own test clears it.
        MPNotificationBannerController::shownBannerType(MPiPhoneFilesContentViewController::kBannerType);
    }
    static URL inboxFile() { return URL::fileURLWithPath("/tmp/DQ-Inbox/Received.pdf"); }
    static URL savedFile() { return URL::fileURLWithPath("/home/user/Documents/Report.pdf"); }
    static URL testPrint() { return *URL::parse("wexmoor://testPrint"); }
    // Reads the title through the section's own cell, without a layout pass. A section number
    // outside the list throws from at(), a negative one included, since the cast makes it huge; a
    // section of another type gives an empty string.
    static std::string cellTitle(MPFilesTableViewController& screen, int section)
    {
        auto source = std::dynamic_pointer_cast<MPFilesSourceSection>(screen.sections().at(static_cast<std::size_t>(section)));
        return source ? source->itemCell()->title() : std::string {};
    }
    // Taps the first row of a section. Layout comes first so that the table has its cells in place
    // when the row is looked up. False means that there was no cell or that the tap did not
    // succeed, so callers assert on it.
    static bool tapRow(NavigationStage& stage, MPFilesTableViewController& screen, int section)
    {
        stage.window->layoutIfNeeded();
        auto cell = screen.tableView()->cellForRow(IndexPath::forRow(0, section));
        return cell && stage.tap(*cell);
    }
    platform::testing::TemporaryContainer m_container;
};

TEST_F(FilesScreens, WhichURLsTheScreenTakes)
{
    NavigationStage stage(UserInterfaceIdiom::Phone);
    auto screen = std::make_shared<MPiPhoneFilesContentViewController>();
    stage.push(screen);
    struct Case {
        const char* url;
        bool taken;
    } cases[] = {
        { "file:///home/user/Documents/Report.pdf", true },
        { "wexmoor://files", true },
        { "wexmoor://testPrint", true },
        { "wexmoor://settings", false },
        { "https://example.com/Report.pdf", false },
        { "ftp://example.com/Report.pdf", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(screen->canHandleURL(*URL::parse(c.url)), c.taken) << c.url;
}

TEST_F(FilesScreens, PhoneRowsOpenTheTasksScreens)
{
    NavigationStage stage(UserInterfaceIdiom::Phone);
    auto screen = std::make_shared<MPiPhoneFilesContentViewController>();
    stage.push(screen);
    EXPECT_EQ(screen->title(), platform::localized("cPrintShare"));
    // Only the saved files and the photos are listed at first; the inbox section joins when a
    // received file is handled. This is an ASSERT because the lines below index into the list.
    ASSERT_EQ(screen->sections().size(), 2u);
    EXPECT_EQ(screen->sections()[0]->title(), platform::localized("cLocalFiles"));
    EXPECT_EQ(screen->sections()[1]->title(), platform::localized("cPhotos"));
    EXPECT_EQ(cellTitle(*screen, 0), "saved task");
    EXPECT_EQ(cellTitle(*screen, 1), "photos task");
    ASSERT_TRUE(tapRow(stage, *screen, 1));
    ASSERT_TRUE(stage.navigation->topViewController());
    EXPECT_EQ(stage.navigation->topViewController()->title(), "photos screen");
    EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow()) << "the phone never keeps a row selected";
}

// The rows that open a screen send their screen view while analytics are
// on: the saved documents on both devices; the photo row sends none.
TEST_F(FilesScreens, RowsThatOpenAScreenSendTheirScreenView)
{
    std::vector<std::string> views;
    // The sink's function writes to the local vector by reference, so it must not stay installed
    // once the vector is gone.
    MPDocumentsStorageAnalytics::setScreensSink({ {}, [&](const std::string& screen) { views.push_back(screen); } });
    auto defaults = platform::UserDefaults::standardUserDefaults();
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        // Four rounds in all, each device with analytics off and then on. The off rounds expect an
        // empty list, which shows that the setting, not the tap, decides whether a view is sent.
        for (bool enabled : { false, true }) {
            SCOPED_TRACE(std::string(idiom == UserInterfaceIdiom::Pad ? "tablet" : "phone") + (enabled ? ", analytics on" : ", analytics off"));
            defaults->setBool(enabled, "MPGANEnable");
            // The vector outlives the rounds; without this, the phone's view would still be in the
            // list when the tablet's rounds are compared.
            views.clear();
            NavigationStage stage(idiom);
            std::shared_ptr<MPFilesTableViewController> screen;
            if (idiom == UserInterfaceIdiom::Pad)
                screen = std::make_shared<MPiPadFilesContentViewController>();
            else
                screen = std::make_shared<MPiPhoneFilesContentViewController>();
            stage.push(screen);
            // The photo row is tapped first and the views are compared only after both taps. With
            // analytics on, the single "/print-share/documents" therefore also proves that the
            // photo row added nothing.
            ASSERT_TRUE(tapRow(stage, *screen, 1));
            (void)stage.navigation->popToRootViewController(false);
            // The photos screen was popped without animation just before, so the list is on top
            // again and its rows can be tapped.
            ASSERT_TRUE(tapRow(stage, *screen, 0));
            EXPECT_EQ(views, enabled ? std::vector<std::string> { "/print-share/documents" } : std::vector<std::string> {});
        }
    }
    // The setting is written to the shared standard defaults, so it is switched off again rather
    // than left on from the last round.
    defaults->setBool(false, "MPGANEnable");
    MPDocumentsStorageAnalytics::setScreensSink({});
}

// An incoming URL may always close what the phone list presents; a done
// task frees its resources and closes it too.
TEST_F(FilesScreens, PhoneListPresentingIsAnInterruptibleModalActivity)
{
    NavigationStage stage(UserInterfaceIdiom::Phone);
    auto screen = std::make_shared<MPiPhoneFilesContentViewController>();
    stage.push(screen);
    EXPECT_FALSE(screen->hasModalActivity());
    EXPECT_TRUE(screen->canInterruptModalActivity());
    screen->presentViewController(std::make_shared<platform::ViewController>(), false);
    EXPECT_TRUE(screen->hasModalActivity());
    screen->interruptModalActivity();
    // Closing may finish later than the call that asks for it, so the run loop is spun until the
    // screen reports no modal activity; the next presentation needs the earlier one gone.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !screen->hasModalActivity(); }, 10));

    // The saved-files and photo tasks ask through their sections; the
    // received file's section passes nothing on.
    struct Case {
        std::size_t section;
        const char* task;
    } cases[] = { { 0, "saved" }, { 1, "photos" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.task);
        // Each task needs something presented for its request to close, since the step before has
        // just closed the last one.
        screen->presentViewController(std::make_shared<platform::ViewController>(), false);
        auto task = std::dynamic_pointer_cast<StandInTask>(std::dynamic_pointer_cast<MPFilesSourceSection>(screen->sections().at(c.section))->task());
        ASSERT_TRUE(task);
        // The request goes from the task to its weakly held delegate and on to the screen, which
        // clears the task's resources and closes what it presents. True here proves only that a
        // delegate was alive; the two checks below prove that the screen acted.
        EXPECT_TRUE(task->askToBeDismissed());
        EXPECT_EQ(logOf(c.task).clears, 1);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !screen->hasModalActivity(); }, 10));
    }
    // The section can be reached through its own accessor although no file has been received and
    // the list does not hold it yet. False below means that its task has no delegate to tell.
    auto inbox = std::dynamic_pointer_cast<StandInTask>(screen->inboxFileSection()->task());
    ASSERT_TRUE(inbox);
    EXPECT_FALSE(inbox->askToBeDismissed());

    // A section that is gone passes nothing on.
    auto loose = std::make_shared<MPSavedFilesTableViewSection>();
    // A strong reference of the test's own, so the task is still there to ask after its section
    // has been destroyed.
    auto looseTask = std::dynamic_pointer_cast<StandInTask>(loose->task());
    // The section gets a live screen as its delegate, so the false below can only come from the
    // missing section, not from a missing screen. It also shows that the task does not keep its
    // section alive.
    loose->setDelegate(std::static_pointer_cast<MPiPhoneFilesContentViewController>(screen));
    loose.reset();
    EXPECT_FALSE(looseTask->askToBeDismissed());
}

TEST_F(FilesScreens, PhoneRoutesAReceivedFileToItsOwnSection)
{
    NavigationStage stage(UserInterfaceIdiom::Phone);
    auto screen = std::make_shared<MPiPhoneFilesContentViewController>();
    stage.push(screen);
    ASSERT_TRUE(screen->canHandleURL(inboxFile()));
    EXPECT_TRUE(screen->handleURL(inboxFile()));
    // The saved-files task accepts every file URL, yet the received file
    // goes to the inbox section, which joins the list once.
    EXPECT_EQ(logOf("inbox").handled, (std::vector<std::string> { inboxFile().absoluteString() }));
    // Both tasks would take this URL, so an empty log here shows that the inbox section is
    // preferred and that the file is not handled twice.
    EXPECT_TRUE(logOf("saved").handled.empty());
    // The new section goes to the end: the saved files and the photos keep indexes 0 and 1, and
    // the received file gets index 2.
    ASSERT_EQ(screen->sections().size(), 3u);
    EXPECT_EQ(screen->sections()[2], screen->inboxFileSection());
    EXPECT_FALSE(screen->canHandleURL(inboxFile())) << "while it is being handled";
    // A different file from the one being handled, so the refusal just checked does not apply to
    // it.
    EXPECT_TRUE(screen->handleURL(*URL::parse("file:///tmp/DQ-Inbox/Second.pdf")));
    EXPECT_EQ(screen->sections().size(), 3u) << "a second received file adds no second section";

    EXPECT_TRUE(screen->handleURL(savedFile()));
    // Exactly one entry after three handled URLs: neither received file reached this task, even
    // though it accepts file URLs.
    EXPECT_EQ(logOf("saved").handled, (std::vector<std::string> { savedFile().absoluteString() }));
    // The remembered URL follows the latest one handled; the received file no longer counts.
    EXPECT_EQ(screen->handledURL(), savedFile());
    EXPECT_FALSE(screen->canHandleURL(*URL::parse("https://example.com/a.pdf")));
}

TEST_F(FilesScreens, TestPrintOpensThePhotosAndIsNotRemembered)
{
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        // SetUp clears the logs once per test, not per round. Without this, the tablet's round
        // would find two handled URLs where one is expected.
        logOf("photos") = {};
        NavigationStage stage(idiom);
        std::shared_ptr<MPFilesTableViewController> screen;
        if (idiom == UserInterfaceIdiom::Pad)
            screen = std::make_shared<MPiPadFilesContentViewController>();
        else
            screen = std::make_shared<MPiPhoneFilesContentViewController>();
        stage.push(screen);
        EXPECT_TRUE(screen->handleURL(testPrint()));
        EXPECT_EQ(logOf("photos").handled, (std::vector<std::string> { testPrint().absoluteString() }));
        // A received file is remembered and then refused while it is being handled. The test-print
        // URL must leave nothing behind, or the second offer below would be turned down.
        EXPECT_FALSE(screen->handledURL());
        EXPECT_TRUE(screen->canHandleURL(testPrint())) << "offered again later";
        ASSERT_TRUE(stage.navigation->topViewController());
        EXPECT_EQ(stage.navigation->topViewController()->title(), "photos screen");
    }
}

TEST_F(FilesScreens, TabletRightPaneShowsABrowserOrAGrid)
{
    NavigationStage stage(UserInterfaceIdiom::Pad);
    auto root = std::make_shared<MPiPadFilesRootViewController>();
    stage.push(root);
    auto content = root->contentNavigationController()->contentViewController();
    (void)content->sections();
    // The flag is true only if the controller was alive when it was handed over, so this checks
    // for a usable split screen and not just for a call.
    EXPECT_TRUE(logOf("saved").displayControllerSet) << "the sections hand the tasks the split screen";
    EXPECT_TRUE(logOf("photos").displayControllerSet);

    const std::string documents = platform::Container::documentsDirectory();
    documents_storage_testing::writeFile(documents + "/Report.pdf", "%PDF-1.4\n");
    // The file is written before the folder is made over the same directory, so that childWithName
    // can find the document by its name.
    auto folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    auto browser = std::make_shared<MPiPadStoredDocumentBrowserController>(folder->childWithName("Report.pdf"));
    root->showBrowserController(browser);
    EXPECT_EQ(root->browserController(), browser);
    EXPECT_EQ(root->previewController()->topViewController(), browser.get());
    auto grid = MPAssetsGroupViewController::assetsGroupViewControllerWithPresentingStyle(0);
    root->showGridController(grid);
    // The test still holds the browser itself, so the empty browserController below means that the
    // root let go of it, not that a weak reference ran out.
    EXPECT_EQ(root->gridController(), grid);
    EXPECT_FALSE(root->browserController()) << "showing a grid drops the browser";
    EXPECT_EQ(root->previewController()->topViewController(), grid.get());
    // Showing the grid may still be animating. Hiding it starts only after the transition has
    // ended, and the stack is checked only after the second one has.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !root->previewController()->isTransitioning(); }, 10));
    root->hideGridController(grid);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !root->previewController()->isTransitioning(); }, 10));
    EXPECT_FALSE(root->gridController());
    // Hiding the grid takes it off the stack but does not leave the pane empty: one controller
    // remains.
    EXPECT_EQ(root->previewController()->viewControllers().size(), 1u);
}

TEST_F(FilesScreens, TabletHighlightsAReceivedFileAndStartsItsTask)
{
    NavigationStage stage(UserInterfaceIdiom::Pad);
    auto root = std::make_shared<MPiPadFilesRootViewController>();
    stage.push(root);
    auto content = root->contentNavigationController()->contentViewController();
    // The test talks to the split screen only; the checks on content further down show that the
    // URL was passed on to the list in the left pane.
    ASSERT_TRUE(root->canHandleURL(inboxFile()));
    EXPECT_TRUE(root->handleURL(inboxFile()));
    EXPECT_EQ(root->handledURL(), inboxFile());
    ASSERT_EQ(content->sections().size(), 3u);
    EXPECT_EQ(logOf("inbox").activations, 1) << "the received-file row starts its task on the tablet";
    // Section 2 is the received file's, added after the saved files and the photos, and row 0 is
    // its row. On the tablet it stays selected, unlike on the phone.
    EXPECT_EQ(content->selectedIndexPath(), IndexPath::forRow(0, 2));
    EXPECT_TRUE(content->hasHighlightedURL());
    EXPECT_TRUE(content->isItemShowedAtURL(inboxFile()));
    // Tapping the shown row again does nothing.
    stage.window->layoutIfNeeded();
    // Looked up only after a layout pass, because the section was added after the screen was
    // pushed.
    auto cell = content->tableView()->cellForRow(IndexPath::forRow(0, 2));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(stage.tap(*cell));
    // Still the one activation from handling the URL: a tap on the row already shown must not
    // start the task again.
    EXPECT_EQ(logOf("inbox").activations, 1);
    content->dismissHandledItem();
    // Dismissing the item takes the received file's section out again, from three sections back to
    // two.
    EXPECT_EQ(content->sections().size(), 2u);
}

// The tablet's left pane shows its own bar, not the owner's: a folder's
// list pushed there shows its Edit, which edits; leaving the split screen
// brings the owner's bar back.
TEST_F(FilesScreens, TabletLeftPaneShowsTheListsOwnBarWithEdit)
{
    NavigationStage stage(UserInterfaceIdiom::Pad);
    // Something has to lie under the split screen, so that popping it at the end returns to a
    // screen that shows the owner's bar.
    auto home = std::make_shared<platform::ViewController>();
    stage.push(home);
    auto root = std::make_shared<MPiPadFilesRootViewController>();
    stage.push(root);
    // The left pane has a navigation controller of its own inside the stage's; the two bars are
    // checked separately because one must be hidden while the other shows.
    auto pane = root->contentNavigationController()->contentNavigation();
    EXPECT_TRUE(stage.navigation->isNavigationBarHidden()) << "the owner's bar gives way to the panes' own";
    EXPECT_FALSE(pane->isNavigationBarHidden());

    const std::string documents = platform::Container::documentsDirectory();
    documents_storage_testing::writeFile(documents + "/Report.pdf", "%PDF-1.4\n");
    auto folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    auto list = std::make_shared<MPiPadMainDocumentsStorageController>(folder);
    pane->pushViewController(list, false);
    std::shared_ptr<platform::View> edit;
    // Three things must hold before the tap: the bar has made a view for the item, that view is in
    // the stage's window, and the button is enabled. The view is looked up again on each pass, and
    // the last one found is the one tapped.
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        stage.window->layoutIfNeeded();
        edit = pane->navigationBar().viewForItem(list->editBarButtonItem().get());
        return edit && edit->window() == stage.window.get() && list->editButton()->isEnabled();
    }, 10)) << "the list's Edit is not in the left pane";
    ASSERT_TRUE(stage.tap(*edit));
    EXPECT_TRUE(list->isEditing());

    (void)stage.navigation->popViewController(false);
    stage.window->layoutIfNeeded();
    EXPECT_FALSE(stage.navigation->isNavigationBarHidden()) << "back on the owner's screen";
}

// The device notifications as the banner sees them.
struct BannerCollector : MPDeviceEnvironmentNotificationsController, IMPBannerInfoCollector {
    void updateWithDevice(const std::shared_ptr<MPDevice>&) override { }
    void addBannerInfo(const MPBannerInfo& info) override { banners.push_back(info); }
    // One collector serves all cases, so each case empties this list before it starts.
    std::vector<MPBannerInfo> banners;
};

// A screen that hosts the learn-how-to-print-documents banner.
struct BannerHost {
    // Puts the tablet's split screen and the phone's list behind one shape, so the test body need
    // not know which it has. The expected top edge travels along because the two place the banner
    // differently.
    std::shared_ptr<platform::ViewController> screen;
    std::function<std::shared_ptr<MPNotificationBannerController>()> banner;
    std::function<bool()> shown;
    double top;
};

// Works for any screen type with bannerController and bannerShown; no common base class is needed.
// The lambdas hold strong references, so the screen lives at least as long as its host.
template <typename Screen>
BannerHost bannerHost(std::shared_ptr<Screen> screen, double top)
{
    return { screen, [screen] { return screen->bannerController(); }, [screen] { return screen->bannerShown(); }, top };
}

// The learn-how-to-print-documents banner, on the tablet's split screen and
// the phone's list: shown once, below the top; closed without "I know it",
// it joins the device notifications; closed with it, it does not; a later
// screen shows none.
TEST_F(FilesScreens, BannerShowsOnceAndJoinsTheNotificationsWhenClosed)
{
    auto collector = std::make_shared<BannerCollector>();
    MPDeviceEnvironment::setNotificationsControllerMaker([collector] { return collector; });
    auto environment = MPDeviceEnvironment::environment();
    // A controller the environment already holds would bypass the maker just set, so it is
    // released; the next one asked for is the collector.
    environment->releaseNotificationsController();
    struct Case {
        const char* what;
        UserInterfaceIdiom idiom;
        bool know;
        // How many banners the device notifications should hold afterwards: 1 when the banner was
        // merely closed, 0 when the user said it was known.
        std::size_t collected;
    } cases[] = {
        { "tablet, closed", UserInterfaceIdiom::Pad, false, 1 },
        { "tablet, known", UserInterfaceIdiom::Pad, true, 0 },
        { "phone, closed", UserInterfaceIdiom::Phone, false, 1 },
        { "phone, known", UserInterfaceIdiom::Phone, true, 0 },
    };
    // Both branches build a BannerHost from different screen types, which lets the lambda have a
    // single return type. The stage is needed only for the phone, where the banner's place depends
    // on the bar's lower edge.
    const auto makeHost = [](UserInterfaceIdiom idiom, const NavigationStage& stage) {
        if (idiom == UserInterfaceIdiom::Pad)
            return bannerHost(std::make_shared<MPiPadFilesRootViewController>(), MPiPadFilesRootViewController::kBannerTop);
        // The phone's banner sits right under the navigation bar.
        auto list = std::make_shared<MPiPhoneFilesContentViewController>();
        return bannerHost(list, stage.navigation->navigationBar().frame().maxY());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp has marked the banner as seen, and so does every case that shows it. Removing the
        // mark makes each case start as a first visit.
        platform::UserDefaults::standardUserDefaults()->removeObjectForKey(MPNotificationBannerController::defaultsKey("shown", 1));
        collector->banners.clear();
        NavigationStage stage(c.idiom);
        auto host = makeHost(c.idiom, stage);
        stage.push(host.screen);
        host.screen->viewDidAppear(false);
        auto banner = host.banner();
        ASSERT_TRUE(banner);
        EXPECT_TRUE(host.shown());
        auto overlay = banner->bannerViewController();
        // Waits for both effects together, since the overlay has to be in a window before its
        // position can be measured and its buttons tapped.
        ASSERT_TRUE(platform::testing::spinUntil([&] {
            stage.window->layoutIfNeeded();
            return overlay->view()->window() && !MPNotificationBannerController::shouldShowBannerType(1);
        }, 10)) << "shown, and marked shown";
        EXPECT_NEAR(overlay->view()->convertRectTo(overlay->view()->bounds(), nullptr).minY(), host.top, 0.5);
        EXPECT_EQ(banner->info().message, platform::localized("cLearnHowToPrintDocuments_Message"));
        ASSERT_TRUE(stage.tap(c.know ? *overlay->knowButton() : *overlay->closeButton()));
        // Waiting for the banner's controller to go is not enough: the screen must also take
        // touches again before the case moves on to the next screen.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return !host.banner() && host.screen->view()->isUserInteractionEnabled(); }, 10));
        EXPECT_EQ(collector->banners.size(), c.collected);

        // The shown mark is left in place this time, so a new screen of the same kind finds it and
        // makes no banner.
        auto later = makeHost(c.idiom, stage);
        stage.push(later.screen);
        later.screen->viewDidAppear(false);
        EXPECT_FALSE(later.banner()) << "once shown, not again";
    }
    // Undoes the setup in the shared environment: the collector is let go of and the maker
    // removed, so later tests do not get this test's collector.
    environment->releaseNotificationsController();
    MPDeviceEnvironment::setNotificationsControllerMaker(nullptr);
}

} // namespace files_screens_test
