// The print tasks driven as a user drives them, with stand-in print screens
// (the tasks' screen hooks): the print tile over the sources screen, the
// printing base (one screen at a time, job results, the closing slide), the
// sharing base (saving locally, a row chosen in the sharing sheet), the
// photo-album task (one photo, several, the test print) and the
// saved-document and inbox tasks (print, rename, the inbox's own files).

#include <gtest/gtest.h>

#include <filesystem>

#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFile.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "ContentProviders/DocumentsStorage/PhotoLibraryTesting.h"
#include "ContentProviders/DocumentsStorage/Screens/SavedDocumentRowTesting.h"
#include "ContentProviders/DocumentsStorage/Screens/MPAssetsGroupViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPDocumentTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPFilesSections.h"
#include "ContentProviders/DocumentsStorage/Screens/MPFilesTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPiPadFilesRootViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/ScreensTesting.h"
#include "PrintKit/PrintService/Processor/MPJobProcessor.h"
#include "app/home/rate/MPRateApplicationManager.h"
#include "app/tasks/MPInboxFolder.h"
#include "app/tasks/MPTaskControllerFactory.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPPrintInterface.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/ApplicationDelegate.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "printui/screens/MPMultiPhotoPrintScreen.h"
#include "printui/tasks/MPPrintInboxFileTaskController.h"
#include "printui/tasks/MPPrintPhotoAlbumsTaskController.h"
#include "printui/tasks/MPPrintSavedFilesTaskController.h"
#include "printui/tasks/MPPrintTaskController.h"
#include "tests/support/PhotoLibraryFixture.h"
#include "ui/shell/MPMainController.h"

namespace print_tasks_test {

using documents_screens_testing::NavigationStage;
using platform::IndexPath;
using platform::URL;
using platform::UserInterfaceIdiom;
using platform::testing::spinUntil;

// One container for the whole program: the main documents storage is made
// once and keeps its root.
class ContainerEnvironment : public ::testing::Environment {
private:
    // gtest owns the registered environment and deletes it only after the last test, so the
    // container outlasts every test body. Tests share it: files that one of them leaves under
    // Documents are still there for the next, which is why names are chosen per test or per idiom
    // where a leftover would matter.
    platform::testing::TemporaryContainer m_container;
};
// The constant exists so that its initializer runs before main starts the tests. The container is
// a member, not something made in SetUp, so it is built at this point, before a test body can ask
// for the main documents storage. gtest takes ownership, so the pointer must not be deleted here.
const auto* const kContainerEnvironment = ::testing::AddGlobalTestEnvironment(new ContainerEnvironment());

// A print screen as the tasks see it: what it was made with.
class FakePrintScreen : public GBPrintViewController {
public:
    // Inside the parentheses the names mean the constructor's arguments, outside them the members.
    // The parameters are only kept for comparison and do not go to the base class.
    FakePrintScreen(std::string kind, Parameters parameters) : kind(std::move(kind)), parameters(std::move(parameters)) { }
    std::string kind;
    Parameters parameters;
    // Stays 0 except on the multi-photo screen, which stores the number of assets it was handed.
    std::size_t photos { 0 };
};

// Deriving from FakePrintScreen is what lets this screen go into madeScreens() next to the
// single-document ones.
class FakeMultiPhotoScreen : public FakePrintScreen, public MPMultiPhotoPrintScreen {
public:
    FakeMultiPhotoScreen() : FakePrintScreen("multi", {}) { }
    // Takes the count only; the assets themselves and the parameters are dropped. Returning false
    // would make the hook in FakeAlbumsTask answer with no screen.
    bool initWithImages(const std::vector<MPAssetRef>& assets, const Parameters&) override
    {
        photos = assets.size();
        return true;
    }
};

// The screens every test task makes, newest last.
std::vector<std::shared_ptr<FakePrintScreen>>& madeScreens()
{
    // Made on the first call and shared by the whole program. The shared pointers keep a screen
    // alive after its task has let go of it, so a test can still inspect it. The PrintTasks
    // fixture empties the list around each of its tests; a plain TEST gets no such clearing and
    // should not rely on the count.
    static std::vector<std::shared_ptr<FakePrintScreen>> screens;
    return screens;
}

// Derives from the real task and replaces just the factory hooks, so choosing, holding and showing
// a screen all run the task's own code. A test tells which hook the task called from the recorded
// screen's kind, "image" or "document".
template <class Task>
class WithFakeScreens : public Task {
protected:
    // A null image gives no screen and leaves madeScreens() as it was, so a test that counts one
    // screen also knows the task had an image to pass. The second image is ignored.
    std::shared_ptr<GBPrintViewController> makeImagePrintScreen(const platform::ImageRef& image, const platform::ImageRef&,
        const GBPrintViewController::Parameters& parameters) override
    {
        if (!image)
            return nullptr;
        madeScreens().push_back(std::make_shared<FakePrintScreen>("image", parameters));
        return madeScreens().back();
    }
    // Answers with a screen for whatever it is given and never opens the URL, so a PDF holding
    // nothing but a header and an end mark is enough to reach this point.
    std::shared_ptr<GBPrintViewController> makeDocumentPrintScreen(const URL&, const std::string&,
        const std::shared_ptr<platform::WebView>&, const GBPrintViewController::Parameters& parameters) override
    {
        madeScreens().push_back(std::make_shared<FakePrintScreen>("document", parameters));
        return madeScreens().back();
    }
};

class FakeAlbumsTask : public WithFakeScreens<MPPrintPhotoAlbumsTaskController> {
protected:
    // The screen is recorded only after its initialization succeeded, so a refused one would not
    // show up in madeScreens().
    std::shared_ptr<GBPrintViewController> makeMultiPhotoPrintScreen(const std::vector<MPAssetRef>& assets) override
    {
        auto screen = std::make_shared<FakeMultiPhotoScreen>();
        if (!screen->initWithImages(assets, {}))
            return nullptr;
        madeScreens().push_back(screen);
        return screen;
    }
};
using FakeSavedFilesTask = WithFakeScreens<MPPrintSavedFilesTaskController>;
using FakeInboxTask = WithFakeScreens<MPPrintInboxFileTaskController>;

// A processor that never ran: its run did not complete successfully.
class UnfinishedProcessor : public MPJobProcessor {
protected:
    // With all three bodies empty no document is printed and no job state is updated. The
    // processor keeps the state it was constructed with, which the printing base takes for a job
    // that did not succeed.
    void increaseDocumentIndex() override { }
    void printNextDocument() override { }
    void updateJobState(platform::Value&) override { }
};

// The application delegate's window is the stage's: the saving indicator
// shows over it.
class WindowOwner : public platform::ApplicationDelegate, public MPApplicationWindowOwner {
public:
    std::shared_ptr<platform::View> window() const override { return stageWindow; }
    // Null until a test sets it. Being shared, it keeps the window alive for as long as the owner
    // holds it, even past the end of the stage it came from.
    std::shared_ptr<platform::View> stageWindow;
};

// Each TEST_P on this fixture runs once as a phone and once as a tablet, with the idiom as the
// parameter. Both runs share one container, so a test that looks for a particular file by name
// puts the idiom into the name or path when the other run's file would confuse it.
class PrintTasks : public ::testing::TestWithParam<UserInterfaceIdiom> {
protected:
    void SetUp() override { madeScreens().clear(); }
    void TearDown() override
    {
        madeScreens().clear();
        // The application object is shared by all tests. Without this reset the next test would
        // find a delegate whose window belongs to a finished stage, and the delegate itself goes
        // away with the fixture.
        platform::Application::sharedApplication()->setDelegate(nullptr);
    }
    bool pad() const { return GetParam() == UserInterfaceIdiom::Pad; }
    // Has to be called again for every new stage, because the owner holds one window at a time;
    // the saving test does so on each turn of its loop.
    void ownWindow(NavigationStage& stage)
    {
        m_owner->stageWindow = stage.window;
        platform::Application::sharedApplication()->setDelegate(m_owner);
    }
    static std::string documents() { return platform::Container::documentsDirectory(); }

    std::shared_ptr<WindowOwner> m_owner = std::make_shared<WindowOwner>();
};

// gtest accepts only letters, digits and underscores in these names, and they must differ within a
// suite. They end up at the tail of the test's name, as in
// Idioms/PrintTasks.OneScreenAtATimeAndAFailedJobResetsTheRateCounter/Phone.
std::string idiomName(const ::testing::TestParamInfo<UserInterfaceIdiom>& info)
{
    return info.param == UserInterfaceIdiom::Pad ? "Tablet" : "Phone";
}

// ---------------------------------------------------------------------------
// The print tile.

TEST(PrintTile, ThePrintInterfaceListsThreeTasksAndOnlyThePrintTileIsComposite)
{
    // The result can be empty for an interface without tasks, so it is asserted before the loop
    // dereferences it.
    auto classes = MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier(MPPrintInterface::kIdentifier);
    ASSERT_TRUE(classes);
    std::vector<std::string> names;
    for (const auto* cls : *classes)
        names.push_back(cls->name());
    // Comparing whole vectors checks the number and the order as well as the names: a fourth task
    // or two swapped ones would fail. The inbox task is not in this list and is reached by name
    // further down.
    EXPECT_EQ(names, (std::vector<std::string> { "MPPrintTaskController", "MPPrintPhotoAlbumsTaskController", "MPPrintSavedFilesTaskController" }));
    EXPECT_TRUE(MPTaskController::isCompositeControllerClass(MPPrintTaskController::staticClass()));
    EXPECT_FALSE(MPTaskController::isCompositeControllerClass(MPPrintPhotoAlbumsTaskController::staticClass()));
    EXPECT_FALSE(MPTaskController::isCompositeControllerClass(MPPrintSavedFilesTaskController::staticClass()));
    // The sources screen's sections find the real tasks by name.
    for (const char* name : { "MPPrintSavedFilesTaskController", "MPPrintPhotoAlbumsTaskController", "MPPrintInboxFileTaskController" })
        EXPECT_TRUE(MPFilesSourceTask::taskOfClassNamed(name)) << name;
}

// Follows one tile through its life: the content is made once, foreign URLs are accepted without
// effect, the test print URL is passed down to a section's task, and clearResources ends the
// cached content.
TEST_P(PrintTasks, ThePrintTileShowsTheSourcesScreenAndRoutesURLs)
{
    NavigationStage stage(GetParam());
    auto tile = std::make_shared<MPPrintTaskController>();
    EXPECT_EQ(tile->title(), platform::localized("cPrintShare"));
    auto content = tile->contentViewController();
    ASSERT_TRUE(content);
    EXPECT_EQ(tile->contentViewController(), content) << "made once";
    EXPECT_EQ(content->title(), platform::localized("cPrintShare"));
    if (pad())
        EXPECT_TRUE(std::dynamic_pointer_cast<MPiPadFilesRootViewController>(content));
    else
        EXPECT_TRUE(std::dynamic_pointer_cast<MPiPhoneFilesContentViewController>(content));
    stage.push(content);

    // Another program's URL: answered yes, nothing happens.
    EXPECT_TRUE(tile->handleURL(*URL::parse("other://somewhere")));
    // This URL has the program's own scheme but is no business of the tile. It is answered with
    // yes as well, and the next check shows that the screen on top did not change.
    EXPECT_TRUE(tile->handleURL(*URL::parse("wexmoor://scan")));
    EXPECT_EQ(stage.navigation->topViewController(), content.get());

    // The test print reaches the photo albums section's task.
    const auto testPrint = *URL::parse("wexmoor://testPrint");
    ASSERT_TRUE(tile->canHandeURL(testPrint));
    EXPECT_TRUE(tile->handleURL(testPrint));
    // On the phone the content is itself the list. On the tablet it is a split root, and the list
    // is taken from the navigation in its left pane, replacing the result of this first cast.
    std::shared_ptr<MPFilesTableViewController> list = std::dynamic_pointer_cast<MPFilesTableViewController>(content);
    if (auto root = std::dynamic_pointer_cast<MPiPadFilesRootViewController>(content))
        list = root->contentNavigationController()->contentViewController();
    ASSERT_TRUE(list);
    // Sections that have no source task, or a task of another class, drop out through the casts.
    // What remains is the very task object the screen uses, so the flag checked below proves that
    // the tile routed the URL there and not to a copy.
    std::shared_ptr<MPPrintPhotoAlbumsTaskController> albums;
    for (const auto& section : list->sections())
        if (auto source = std::dynamic_pointer_cast<MPFilesSourceSection>(section))
            if (auto task = std::dynamic_pointer_cast<MPPrintPhotoAlbumsTaskController>(source->task()))
                albums = task;
    ASSERT_TRUE(albums);
    EXPECT_TRUE(albums->isTestPrint());

    tile->clearResources();
    // The old content is still held by the local variable, so a new screen cannot land at the same
    // address and the comparison of pointers is reliable.
    EXPECT_NE(tile->contentViewController(), content) << "built anew after clearResources";
}

// ---------------------------------------------------------------------------
// The printing base.

TEST_P(PrintTasks, OneScreenAtATimeAndAFailedJobResetsTheRateCounter)
{
    NavigationStage stage(GetParam());
    auto task = std::make_shared<FakeSavedFilesTask>();
    auto first = std::make_shared<FakePrintScreen>("document", GBPrintViewController::Parameters {});
    auto second = std::make_shared<FakePrintScreen>("document", GBPrintViewController::Parameters {});
    // The qualified call runs the printing base's own version and skips whatever the saved-files
    // task overrides, so the test sees just the holding of a screen and the setting of its
    // delegate.
    task->MPPrintingTaskController::showPrintController(first);
    task->MPPrintingTaskController::showPrintController(second);
    EXPECT_EQ(task->printViewController(), first);
    // The delegate is the way a screen reports back to its task. A second screen left without one
    // cannot end or change the job of the first.
    EXPECT_TRUE(first->delegate());
    EXPECT_FALSE(second->delegate()) << "a second screen is ignored";

    auto rate = MPRateApplicationManager::sharedRateManager();
    // The manager is shared and may stand at zero already. Counting up first makes the zero
    // expected below a result of the failed job.
    rate->incrementCounter();
    ASSERT_GT(rate->counter(), 0);
    // Goes through the screen's delegate, as a real screen would, so it also covers that the task
    // registered itself there.
    first->delegate()->printControllerDidCompleteJobProcessor(*first, std::make_shared<UnfinishedProcessor>());
    EXPECT_FALSE(task->lastJobSuccessful());
    EXPECT_EQ(rate->counter(), 0) << "a failed job resets the counter";

    // A pushed screen is forgotten at finish without a slide.
    first->delegate()->printControllerDidFinish(*first);
    // This screen was never presented, so there is no closing slide to wait for: the screen, its
    // delegate link and the transition flag are all checked right after the call, with no turn of
    // the run loop.
    EXPECT_FALSE(task->printViewController());
    EXPECT_FALSE(first->delegate());
    EXPECT_FALSE(task->isPrintViewTransitionRunning());
}

TEST(PrintingTask, APresentedScreenSlidesAwayWithTouchesOffUntilTheSlideEnds)
{
    NavigationStage stage(UserInterfaceIdiom::Phone);
    auto task = std::make_shared<FakeSavedFilesTask>();
    auto top = std::make_shared<platform::ViewController>();
    stage.push(top);
    // The task needs to know its screen in the navigation before a print screen comes up over it.
    task->setTopViewController(top);
    auto screen = std::make_shared<FakePrintScreen>("document", GBPrintViewController::Parameters {});
    task->MPPrintingTaskController::showPrintController(screen);
    top->presentViewController(screen, false);
    // Presenting from a pushed screen makes its navigation the presenter, not the screen itself.
    // The checks after the finish therefore ask the navigation what it still presents.
    ASSERT_EQ(screen->presentingViewController(), stage.navigation.get());

    // Two things happen at different times. The navigation and the task let go of the screen at
    // once, while the transition flag and the blocked window last until the slide ends.
    task->printControllerDidFinish(*screen);
    EXPECT_FALSE(stage.navigation->presentedViewController());
    EXPECT_FALSE(task->printViewController());
    EXPECT_TRUE(task->isPrintViewTransitionRunning());
    // Touches are turned off for the whole window, so nothing under the leaving screen can be
    // tapped while it moves. They have to come back together with the flag; otherwise the window
    // would stay dead.
    EXPECT_FALSE(stage.window->isUserInteractionEnabled());
    // The end of the slide arrives through the run loop, so it has to be spun here; waiting
    // without turning it would never see the flag drop.
    ASSERT_TRUE(spinUntil([&] { return !task->isPrintViewTransitionRunning(); }, 10));
    EXPECT_TRUE(stage.window->isUserInteractionEnabled());
}

// ---------------------------------------------------------------------------
// Saving locally.

struct SaveCase {
    // Serves as the trace label and as part of the source folder's name, for example save-three,
    // so the cases do not mix their files.
    const char* name;
    // Plain names, used twice: below the case's source folder, and for the files among them as the
    // name expected in Documents afterwards.
    std::vector<std::string> files;
    // The first `documents` entries are files; the rest are folders, which
    // have no document file to copy, so their saves fail.
    std::size_t documents;
    // True means that the indicator stops animating while it is still on screen and no alert
    // follows. False means that the alert about the unsaved document is expected instead.
    bool checkmark;
};

// A suite of its own under the same fixture behaviour. It does not inherit the instantiation of
// PrintTasks and needs its own at the end.
class SavingLocally : public PrintTasks { };

TEST_P(SavingLocally, TheIndicatorSaysSavedOnlyWhenTheCopiesWereMade)
{
    // Success means that no item failed, so saving nothing at all still earns the checkmark. In
    // the last case kept.txt is copied and folder-c is not: one failure is enough for the alert,
    // yet the copy already made stays in Documents.
    const SaveCase cases[] = {
        { "empty", {}, 0, true },
        { "three", { "one.txt", "two.txt", "three.txt" }, 3, true },
        { "none-copied", { "folder-a", "folder-b" }, 0, false },
        { "one-of-two-copied", { "kept.txt", "folder-c" }, 1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stage and a new task for every case, so that neither an indicator nor an alert
        // from the case before can be mistaken for this one's.
        NavigationStage stage(GetParam());
        ownWindow(stage);
        auto task = std::make_shared<FakeInboxTask>();
        const std::string source = platform::Container::temporaryDirectory() + "/save-" + c.name;
        MPStorageItems items;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const std::string path = source + "/" + c.files[i];
            // For one-of-two-copied, documents is 1: index 0 becomes a written file and index 1 a
            // folder. The entries in a case must therefore list files first.
            if (i < c.documents) {
                documents_storage_testing::writeFile(path, "contents of " + c.files[i]);
                items.push_back(MPMainDocumentsStorageFile::create(path, nullptr));
            } else {
                // The folder really exists on disk, so its save fails because the item is a folder
                // and not because its path is missing.
                std::filesystem::create_directories(path);
                items.push_back(MPMainDocumentsStorageFolder::create(path, nullptr, {}));
            }
        }
        // The items must be set before saveLocally, which works on what the task holds at that
        // moment.
        task->setSharingItems(items);
        bool sawCheckmark = false;
        task->saveLocally();
        ASSERT_TRUE(task->hasSavingController());
        // Taken before the run loop turns, so that the same indicator can be watched from its
        // first appearance until it has left the window.
        auto indicator = task->savingController();
        // The predicate does two jobs. It samples the indicator on each turn, because the state
        // with the checkmark lasts only between the end of the animation and the removal, and it
        // ends the wait once the indicator has no superview. Looking only after the wait would
        // miss the checkmark.
        ASSERT_TRUE(spinUntil([&] {
            if (indicator->view()->superview() && !indicator->isAnimating())
                sawCheckmark = true;
            return !indicator->view()->superview();
        }, 20)) << "the indicator goes and the window takes touches again";
        EXPECT_TRUE(stage.window->isUserInteractionEnabled());
        EXPECT_EQ(sawCheckmark, c.checkmark);
        if (c.checkmark) {
            EXPECT_FALSE(task->alertView());
        } else {
            ASSERT_TRUE(task->alertView());
            EXPECT_EQ(task->alertView()->title(), platform::localized("cTheDocumentHasNotBeenSavedDot"));
        }
        // Only the entries that are files are looked up. In the mixed case this shows that a
        // failed neighbour does not undo a finished copy.
        for (std::size_t i = 0; i < c.documents; ++i)
            EXPECT_TRUE(std::filesystem::exists(documents() + "/" + c.files[i])) << c.files[i];
    }
}

TEST(SharingSheet, ARowChosenOnThePhoneIsPerformedAfterTheSheetHasGone)
{
    NavigationStage stage(UserInterfaceIdiom::Phone);
    // Without the fixture the delegate has to be set here and taken off again at the end of the
    // test.
    auto owner = std::make_shared<WindowOwner>();
    owner->stageWindow = stage.window;
    platform::Application::sharedApplication()->setDelegate(owner);
    auto task = std::make_shared<FakeInboxTask>();
    auto top = std::make_shared<platform::ViewController>();
    stage.push(top);
    task->setTopViewController(top);
    const std::string path = platform::Container::temporaryDirectory() + "/sheet/Sheet note.txt";
    documents_storage_testing::writeFile(path, "note");
    task->setSharingItems({ MPMainDocumentsStorageFile::create(path, nullptr) });
    // The comparison covers the order of the tasks as well as which ones a single text file
    // offers.
    EXPECT_EQ(task->supportedTasks(), (std::vector<unsigned> { 1, 5, 4, 7 }));

    task->showActionControllerInView(top->view(), {});
    auto sheet = task->sharingTableViewController();
    ASSERT_TRUE(stage.navigation->presentedViewController()) << "the sheet is presented over the task's screen";
    // Stays -1 when no row offers saving, which the assertion below catches. The index in
    // sharingCells is used directly as the row number in section 0.
    int saveRow = -1;
    const auto& rows = sheet->sharingCells();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].task == kMPSharingTaskSaveAsDocument)
            saveRow = static_cast<int>(i);
    ASSERT_GE(saveRow, 0);
    // Rows get their cells during layout, and cellForRow is asked for one right after; the tap
    // needs a cell that is really in the window.
    stage.window->layoutIfNeeded();
    auto cell = sheet->tableView()->cellForRow(IndexPath::forRow(saveRow, 0));
    ASSERT_TRUE(cell && stage.tap(*cell));
    EXPECT_FALSE(stage.navigation->presentedViewController()) << "the sheet is gone";
    EXPECT_NE(task->sharingTableViewController(), sheet) << "the sheet was dropped";
    // The tap returns before the copy is made, so its arrival in Documents is waited for. The file
    // keeps its name, space included.
    ASSERT_TRUE(spinUntil([&] { return std::filesystem::exists(platform::Container::documentsDirectory() + "/Sheet note.txt"); }, 20));
    platform::Application::sharedApplication()->setDelegate(nullptr);
}

// Copying to the photo library takes only the last item; the checkmark
// shows once the copy is made and the indicator goes 2 s later.
TEST(SharingTask, CopyingToThePhotoLibraryTakesTheLastItemOnly)
{
    // Starts with a library of its own, without which the count of exactly one saved file below
    // would include what other tests left.
    photo_library_testing::FreshPhotoLibrary library;
    NavigationStage stage(UserInterfaceIdiom::Phone);
    auto owner = std::make_shared<WindowOwner>();
    owner->stageWindow = stage.window;
    platform::Application::sharedApplication()->setDelegate(owner);
    const std::string folder = platform::Container::temporaryDirectory() + "/to-photos";
    // The two pictures differ in size so that the saved one can be told apart: 8 points wide would
    // be the first item, 16 the last.
    documents_storage_testing::writeFile(folder + "/first.png", photos_testing::pngBytes(8, 8, photo_library_testing::kRed));
    documents_storage_testing::writeFile(folder + "/last.png", photos_testing::pngBytes(16, 16, photo_library_testing::kBlue));
    auto task = std::make_shared<FakeInboxTask>();
    task->setSharingItems({ MPMainDocumentsStorageFile::create(folder + "/first.png", nullptr),
        MPMainDocumentsStorageFile::create(folder + "/last.png", nullptr) });
    task->performTask(kMPSharingTaskCopyToPhotoAlbum, std::nullopt);
    auto indicator = task->savingController();
    // Checked before the run loop turns: the indicator must be in the window as soon as the task
    // is performed, not when the copy ends.
    ASSERT_TRUE(indicator->view()->superview()) << "the indicator shows while the copy runs";
    bool sawCheckmark = false;
    ASSERT_TRUE(spinUntil([&] {
        if (indicator->view()->superview() && !indicator->isAnimating())
            sawCheckmark = true;
        return !indicator->view()->superview();
    }, 20));
    EXPECT_TRUE(sawCheckmark);
    EXPECT_FALSE(task->alertView());
    std::vector<std::filesystem::path> saved;
    // The search goes through all folders below the root, so it does not depend on where the
    // library files a new picture; directories themselves are not counted.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(library.root()))
        if (entry.is_regular_file())
            saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u);
    auto bytes = platform::FileManager::contentsOfFile(saved.front().string());
    ASSERT_TRUE(bytes);
    auto image = platform::Image::fromData(*bytes);
    ASSERT_TRUE(image);
    // Decoding the saved file and reading its width identifies the item without trusting the name
    // the library gave it.
    EXPECT_EQ(image->size().width, 16) << "the last item";
    platform::Application::sharedApplication()->setDelegate(nullptr);
}

TEST(SharingTask, AnItemWithoutAFileIsNotCopiedToThePhotoLibrary)
{
    auto task = std::make_shared<FakeInboxTask>();
    // No sharing items were set, so there is no file to copy. The refusal comes within the call:
    // the alert is there at once and no indicator was made that would have to go away again.
    task->performTask(kMPSharingTaskCopyToPhotoAlbum, std::nullopt);
    ASSERT_TRUE(task->alertView());
    EXPECT_EQ(task->alertView()->title(), platform::localized("cTheImageHasNotBeenSavedDot"));
    EXPECT_FALSE(task->hasSavingController());
}

// ---------------------------------------------------------------------------
// The photo-album task.

class PhotoAlbumsTask : public PrintTasks {
protected:
    void SetUp() override
    {
        // The base clears the list of made screens first; overriding without this call would let
        // screens from an earlier test into the counts.
        PrintTasks::SetUp();
        // Three photos on three successive days. The helper waits for exactly three items, and the
        // tests address them as 0 to 2, so adding a photo here means changing the wait as well.
        m_library.jpeg("Trip/a.jpg", "2019:05:01 10:00:00");
        m_library.jpeg("Trip/b.jpg", "2019:05:02 10:00:00");
        m_library.jpeg("Trip/c.jpg", "2019:05:03 10:00:00");
    }

    // The albums on screen and the "Trip" album opened in the grid.
    std::shared_ptr<MPAssetsGroupViewController> openTrip(NavigationStage& stage, MPPrintPhotoAlbumsTaskController& task,
        std::shared_ptr<MPiPadFilesRootViewController>& root)
    {
        auto holder = task.photosContentHolder();
        // On the tablet the task must be given the root as its display controller, because that is
        // how the grid and the print screens find their place later. The root is handed back
        // through the reference and stays null on the phone, where the task's own content is
        // pushed.
        if (stage.pad()) {
            root = std::make_shared<MPiPadFilesRootViewController>();
            stage.push(root);
            task.setDocumentDisplayController(std::static_pointer_cast<MPDocumentDisplayController>(root));
            root->contentNavigationController()->contentNavigation()->pushViewController(holder, false);
        } else {
            stage.push(task.contentViewController());
        }
        std::shared_ptr<platform::TableViewCell> trip;
        // The albums load in the background, so the presenters may not exist yet and are checked
        // before use. Rows without a cell are passed over, and the search is repeated after a
        // layout until one row reads "Trip".
        EXPECT_TRUE(spinUntil([&] {
            stage.window->layoutIfNeeded();
            if (!holder->presenter() || !holder->successPresenter())
                return false;
            auto table = holder->successPresenter()->tableView();
            for (int row = 0; row < table->numberOfRowsInSection(0); ++row)
                if (auto cell = table->cellForRow(IndexPath::forRow(row, 0)); cell && cell->textLabel().text() == "Trip")
                    trip = cell;
            return trip != nullptr;
        }, 10));
        // ASSERT macros only work in functions that return nothing, so this helper reports failure
        // as null and each caller asserts the grid.
        if (!trip || !stage.tap(*trip))
            return nullptr;
        auto grid = task.assetsGroupViewController();
        // The count alone is not enough, since a tap needs a cell. Waiting for the cell of item 2,
        // the last one, means the photos have been laid out before a test taps one.
        EXPECT_TRUE(spinUntil([&] {
            stage.window->layoutIfNeeded();
            return grid->view()->window() && grid->collectionView()->numberOfItems(0) == 3
                && grid->collectionView()->cellForItem(IndexPath::forItem(2, 0));
        }, 10));
        return grid;
    }
    // A tap on a bar item of the grid's own navigation (the tablet's pane
    // has one of its own).
    bool tapGridItem(NavigationStage& stage, MPAssetsGroupViewController& grid, const std::shared_ptr<platform::BarButtonItem>& item)
    {
        stage.window->layoutIfNeeded();
        // Null when the grid is not inside a navigation, in which case there is no bar to search.
        auto* navigation = grid.navigationController();
        if (!navigation)
            return false;
        // An item may sit in the bar at the top or in the toolbar at the bottom; both are tried,
        // so callers need not know which one holds the select or print button on each idiom.
        auto view = navigation->navigationBar().viewForItem(item.get());
        if (!view)
            view = navigation->toolbar().viewForItem(item.get());
        return view && stage.tap(*view);
    }
    bool tapPhoto(NavigationStage& stage, MPAssetsGroupViewController& grid, int item)
    {
        stage.window->layoutIfNeeded();
        auto cell = grid.collectionView()->cellForItem(IndexPath::forItem(item, 0));
        return cell && stage.tap(*cell);
    }

    // gtest builds a new fixture object for each test, so each gets a new library, and it exists
    // before SetUp fills it.
    photo_library_testing::FreshPhotoLibrary m_library;
};

TEST_P(PhotoAlbumsTask, OnePhotoOpensThePhotoScreenAndSeveralTheMultiPhotoScreen)
{
    NavigationStage stage(GetParam());
    auto task = std::make_shared<FakeAlbumsTask>();
    std::shared_ptr<MPiPadFilesRootViewController> root;
    auto grid = openTrip(stage, *task, root);
    ASSERT_TRUE(grid);
    if (pad())
        EXPECT_EQ(root->gridController(), grid) << "the grid goes into the pane";
    else
        EXPECT_EQ(stage.navigation->topViewController(), grid.get()) << "the grid is pushed";

    // Outside the selection mode one tap is already the choice, so a single photo goes straight to
    // its print screen.
    ASSERT_TRUE(tapPhoto(stage, *grid, 1));
    ASSERT_EQ(madeScreens().size(), 1u);
    auto photo = madeScreens().back();
    EXPECT_EQ(photo->kind, "image");
    // The whole map is compared, so a stray extra parameter fails the test as much as a wrong
    // source type.
    EXPECT_EQ(photo->parameters, (GBPrintViewController::Parameters { { "PrintSourceType", "Gallery" } }));
    EXPECT_EQ(task->printViewController(), photo);
    // Pushed over the whole screen (the tablet's split screen included).
    EXPECT_EQ(stage.navigation->topViewController(), photo.get());

    // Another photo chosen while the screen is held (the grid is covered,
    // so the choice comes straight from it) opens nothing new.
    const auto assets = grid->assetsGroup()->assets();
    ASSERT_EQ(assets.size(), 3u);
    // Calls the task in the grid's place, because the covered grid cannot be tapped. The task must
    // keep the screen it holds until that screen reports its finish.
    task->assetsGroupViewControllerDidSelectAssets(*grid, { assets[0] });
    EXPECT_EQ(task->printViewController(), photo);
    EXPECT_EQ(stage.navigation->topViewController(), photo.get());

    photo->delegate()->printControllerDidFinish(*photo);
    // The task has to forget the screen here. If it kept it, the second choice below would be
    // ignored just like the one above.
    EXPECT_FALSE(task->printViewController());
    if (!pad())
        (void)stage.navigation->popViewController(false); // the screen leaves by itself
    // Waits for two things, the photo screen gone from the top and the grid back in the window,
    // since the taps that follow need the grid visible.
    ASSERT_TRUE(spinUntil([&] {
        stage.window->layoutIfNeeded();
        return stage.navigation->topViewController() != photo.get() && grid->view()->window();
    }, 10)) << "the tablet's pane hides the preview";

    // Two photos: the multi-photo screen, with no parameters, listening to the album.
    stage.window->layoutIfNeeded();
    // The order matters: the select button turns taps into marks, the two taps mark items 0 and 2,
    // and only the print button hands the choice over. A tap before the first step would open a
    // single photo.
    ASSERT_TRUE(tapGridItem(stage, *grid, grid->selectButton()));
    ASSERT_TRUE(tapPhoto(stage, *grid, 0));
    ASSERT_TRUE(tapPhoto(stage, *grid, 2));
    ASSERT_TRUE(tapGridItem(stage, *grid, grid->printBarButton()));
    auto multi = std::dynamic_pointer_cast<FakeMultiPhotoScreen>(task->printViewController());
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->photos, 2u);
    EXPECT_TRUE(multi->parameters.empty());
    multi->delegate()->printControllerDidFinish(*multi);
    EXPECT_FALSE(task->printViewController());
}

TEST_P(PhotoAlbumsTask, ATestPrintSendsTheApplicationHomeOnce)
{
    NavigationStage stage(GetParam());
    auto task = std::make_shared<FakeAlbumsTask>();
    const auto testPrint = *URL::parse("wexmoor://testPrint");
    ASSERT_TRUE(task->canHandeURL(testPrint));
    EXPECT_FALSE(task->canHandeURL(*URL::parse("wexmoor://home")));
    // The test print is switched on before the album is opened, and it must still be in force when
    // a photo is finally chosen.
    ASSERT_TRUE(task->handleURL(testPrint));
    std::shared_ptr<MPiPadFilesRootViewController> root;
    auto grid = openTrip(stage, *task, root);
    ASSERT_TRUE(grid);
    auto app = platform::Application::sharedApplication();
    // The list of opened URLs belongs to the shared application and may hold entries from earlier
    // runs, so the test counts matches and compares with the number before, never with a fixed
    // one.
    const auto homes = [&] {
        const auto urls = app->openedURLs();
        return std::count(urls.begin(), urls.end(), "wexmoor://home/");
    };
    const auto before = homes();

    // The expected count is the same on both turns. The first print ends the test print and opens
    // the home URL, giving before + 1; the second is an ordinary print and must leave it there.
    for (int print = 0; print < 2; ++print) {
        ASSERT_TRUE(tapPhoto(stage, *grid, print));
        auto screen = task->printViewController();
        ASSERT_TRUE(screen);
        // A finished print is reported first and the closing of the screen after it. The last part
        // of the test sends only the second call, and there no home URL is opened.
        screen->delegate()->printControllerDidFinishPrinting(*screen);
        screen->delegate()->printControllerDidFinish(*screen);
        if (!pad())
            (void)stage.navigation->popViewController(false);
        ASSERT_TRUE(spinUntil([&] {
            stage.window->layoutIfNeeded();
            return stage.navigation->topViewController() != screen.get() && grid->view()->window();
        }, 10));
        EXPECT_EQ(homes(), before + 1) << "print " << print;
        EXPECT_FALSE(task->isTestPrint());
    }

    // Closing the screen without printing also ends a test print.
    ASSERT_TRUE(task->handleURL(testPrint));
    ASSERT_TRUE(tapPhoto(stage, *grid, 2));
    auto closed = task->printViewController();
    ASSERT_TRUE(closed);
    closed->delegate()->printControllerDidFinish(*closed);
    EXPECT_FALSE(task->isTestPrint());
    EXPECT_EQ(homes(), before + 1);
}

// ---------------------------------------------------------------------------
// The saved-document task.

// A current printer that prints: the browser's print button waits for one.
class AvailablePrint : public MPInterface {
    PLATFORM_CLASS(AvailablePrint, MPInterface)
public:
    std::string identifier() const override { return "print"; }
    unsigned order() const override { return 0; }
    // Together with the identifier, this answer is what lets the device below count as a printer
    // that can print.
    bool isAvailable() const override { return true; }
};
PLATFORM_DEFINE_CLASS(AvailablePrint);

// The devices manager is shared by the whole program. A scope object removes the printer even when
// an ASSERT leaves the test early, so later tests do not start with it.
struct CurrentPrinterScope {
    CurrentPrinterScope()
    {
        auto device = MPDevice::initWithModelName(std::string("Model"), std::string("Printer"), std::string("SN-TASKS"));
        device->addInterface(std::make_shared<AvailablePrint>());
        MPDevicesManager::defaultManager()->setCurrentDevice(device);
    }
    ~CurrentPrinterScope() { MPDevicesManager::defaultManager()->setCurrentDevice(nullptr); }
};

TEST_P(PrintTasks, ATappedDocumentOpensInABrowserAndPrintsFromIt)
{
    // Declared first and therefore destroyed last: the printer is still current while the stage
    // and the browser are being taken down.
    CurrentPrinterScope printer;
    NavigationStage stage(GetParam());
    // Phone and tablet runs use the same Documents folder; separate names make sure that each run
    // taps the document it wrote itself.
    const std::string name = std::string("Picture-") + (pad() ? "pad" : "phone") + ".png";
    documents_storage_testing::writeFile(documents() + "/" + name, photos_testing::pngBytes(8, 8, photo_library_testing::kRed));
    auto task = std::make_shared<FakeSavedFilesTask>();
    std::shared_ptr<MPiPadFilesRootViewController> root;
    if (pad()) {
        root = std::make_shared<MPiPadFilesRootViewController>();
        stage.push(root);
        // The root goes to the task before its list is shown, so that the tapped document opens in
        // the right pane, which the check on root->browserController() relies on.
        task->setDocumentDisplayController(std::static_pointer_cast<MPDocumentDisplayController>(root));
        root->contentNavigationController()->contentNavigation()->pushViewController(task->contentViewController(), false);
    } else {
        stage.push(task->contentViewController());
    }
    auto storage = task->documentStorageController();
    ASSERT_TRUE(storage);
    // Finds the row by the document's name and not by position, because Documents also holds what
    // other tests saved.
    const auto row = documents_screens_testing::savedDocumentRow(*stage.window, *storage, name).cell;
    ASSERT_TRUE(row) << name << " is not listed";
    ASSERT_TRUE(stage.tap(*row));
    auto browser = task->browserController();
    ASSERT_TRUE(browser);
    if (pad())
        EXPECT_EQ(root->browserController(), browser);
    else
        EXPECT_EQ(stage.navigation->topViewController(), browser.get());
    EXPECT_FALSE(browser->hideDelete());

    stage.window->layoutIfNeeded();
    // The button becomes usable only after the document has loaded and a printer is known, and it
    // can be tapped only once it is in the window; both are awaited together.
    ASSERT_TRUE(spinUntil([&] {
        stage.window->layoutIfNeeded();
        return browser->printButton()->isEnabled() && browser->printButton()->window();
    }, 10));
    ASSERT_TRUE(stage.tap(*browser->printButton()));
    ASSERT_EQ(madeScreens().size(), 1u);
    EXPECT_EQ(madeScreens().back()->kind, "image");
    // A PNG is sent to the image screen with its MIME type. Since the whole map is compared, a
    // storage type added for a local document would fail here.
    EXPECT_EQ(madeScreens().back()->parameters,
        (GBPrintViewController::Parameters { { "PrintSourceType", "Files" }, { "kGBPrintViewParameterMIMETypeKey", "image/png" } }))
        << "the local storage passes no storage type";
    EXPECT_EQ(task->printViewController(), madeScreens().back());
    ASSERT_TRUE(task->documentURL());
    EXPECT_EQ(task->documentURL()->lastPathComponent(), name);
}

// A file handed to the print tile on the tablet, as a scan does once it is
// saved: the right pane drops what it showed (a photo grid) and shows the
// file's document.
// The tablet's left pane shows a folder's list in the window.
void expectLeftPaneListsAFolder(MPiPadFilesRootViewController& root, platform::Window& window)
{
    // Other screens may be on top of the left pane, so the cast is the first half of the check.
    // The assertion ends only this helper; the calling test goes on after it.
    auto* left = dynamic_cast<MPDocumentStorageController*>(root.contentNavigationController()->contentNavigation()->topViewController());
    ASSERT_TRUE(left);
    // The list is asked for anew on each turn, as the storage screen may exchange it while
    // loading. Testing isViewLoaded first keeps a list that was never shown from being asked for
    // its view.
    EXPECT_TRUE(spinUntil([&] {
        window.layoutIfNeeded();
        auto list = left->contentController();
        return list->isViewLoaded() && list->view()->window() == &window;
    }, 10)) << "the left pane lists nothing";
}

TEST(SavedDocumentsTask, OnTheTabletAHandedOverFileOpensInTheRightPane)
{
    NavigationStage stage(UserInterfaceIdiom::Pad);
    const std::string saved = platform::Container::documentsDirectory() + "/Saved scan.pdf";
    documents_storage_testing::writeFile(saved, "%PDF-1.4\n%%EOF\n");
    auto storage = MPDocumentsStorage::defaultMainDocumentsStorage()->rootFolder();
    // The file was written directly to disk, and the storage learns of it a little later. Handing
    // the URL over before the storage knows the file could miss it.
    ASSERT_TRUE(spinUntil([&] { return storage->childWithAbsolutePath(saved) != nullptr; }, 10));

    auto tile = std::make_shared<MPPrintTaskController>();
    auto root = std::dynamic_pointer_cast<MPiPadFilesRootViewController>(tile->contentViewController());
    ASSERT_TRUE(root);
    stage.push(root);
    auto grid = std::make_shared<MPiPadAssetsGroupViewController>();
    // Gives the right pane something to drop; the assertion below makes sure it really was on top
    // before the file arrives.
    root->showGridController(grid);
    stage.window->layoutIfNeeded();
    ASSERT_EQ(root->previewController()->topViewController(), grid.get());

    ASSERT_TRUE(tile->handleURL(URL::fileURLWithPath(saved)));
    // The document is opened after the call has returned, so the browser is waited for with a
    // layout on each turn.
    ASSERT_TRUE(spinUntil([&] {
        stage.window->layoutIfNeeded();
        return root->browserController() != nullptr;
    }, 10)) << "the right pane shows no document";
    EXPECT_EQ(root->browserController()->documentItem()->name(), "Saved scan.pdf");
    EXPECT_EQ(root->previewController()->topViewController(), root->browserController().get());
    EXPECT_NE(root->previewController()->topViewController(), grid.get());
    // The left pane lists the file's folder.
    expectLeftPaneListsAFolder(*root, *stage.window);
}

// The left pane lists the saved file's folder whatever the tablet showed
// before the scan: Print & Share never opened in this launch, opened on
// its Documents folder and left, or covered by a full-screen screen (the
// save dialog, the rating question) when the file is handed over.
TEST(SavedDocumentsTask, OnTheTabletTheLeftPaneListsTheSavedFilesFolderOnEveryRoute)
{
    // The trace prints these as numbers: 0 is Fresh and 4 is Covered.
    enum class Route { Fresh, ShownBeforeAndLeft, DocumentsOpenBeforeAndLeft, AlbumsOpenBeforeAndLeft, Covered };
    const std::string saved = platform::Container::documentsDirectory() + "/Saved scan.pdf";
    documents_storage_testing::writeFile(saved, "%PDF-1.4\n%%EOF\n");
    auto storage = MPDocumentsStorage::defaultMainDocumentsStorage()->rootFolder();
    ASSERT_TRUE(spinUntil([&] { return storage->childWithAbsolutePath(saved) != nullptr; }, 10));
    for (auto route : { Route::Fresh, Route::ShownBeforeAndLeft, Route::DocumentsOpenBeforeAndLeft, Route::AlbumsOpenBeforeAndLeft, Route::Covered }) {
        SCOPED_TRACE(static_cast<int>(route));
        NavigationStage stage(UserInterfaceIdiom::Pad);

        // A plain screen to go back to. Popping to it leaves the tile's screen without destroying
        // it, because the tile still holds it.
        auto home = std::make_shared<platform::ViewController>();
        stage.push(home);
        // Each route gets its own tile and thus its own root, so what one route left open in the
        // left pane cannot help the next.
        auto tile = std::make_shared<MPPrintTaskController>();
        auto root = std::dynamic_pointer_cast<MPiPadFilesRootViewController>(tile->contentViewController());
        ASSERT_TRUE(root);
        if (route == Route::ShownBeforeAndLeft || route == Route::DocumentsOpenBeforeAndLeft || route == Route::AlbumsOpenBeforeAndLeft) {
            stage.push(root);
            if (route != Route::ShownBeforeAndLeft) {
                auto files = root->contentNavigationController()->contentNavigation();
                auto* list = dynamic_cast<MPFilesTableViewController*>(files->topViewController());
                ASSERT_TRUE(list);
                const bool documents = route == Route::DocumentsOpenBeforeAndLeft;
                // Section 0 leads to the documents and section 1 to the albums. The row is chosen
                // by calling the list directly; what counts here is the state left behind, not the
                // tap.
                list->didSelectRow(*list->tableView(), IndexPath::forRow(0, documents ? 0 : 1));
                stage.window->layoutIfNeeded();
                // The left pane has to show the chosen screen before the test leaves, or the route
                // would be no different from one that merely showed the root.
                ASSERT_TRUE(spinUntil([&] { return files->topViewController() != list; }, 10));
                if (documents) {
                    EXPECT_TRUE(dynamic_cast<MPDocumentStorageController*>(files->topViewController()));
                }
            }
            (void)stage.navigation->popToViewController(home.get(), false);
            stage.window->layoutIfNeeded();
        }
        auto cover = std::make_shared<platform::ViewController>();
        // Only this route presents the cover; in the others it is made and dropped unused.
        if (route == Route::Covered) {
            home->presentViewController(cover, false);
            stage.window->layoutIfNeeded();
        }
        // As the home screen's tile hands a URL over: its screen comes in
        // without animation, then takes the URL.
        stage.navigation->pushViewController(root, false);
        ASSERT_TRUE(tile->handleURL(URL::fileURLWithPath(saved)));
        // The cover goes only after the URL was handed over, so the handover itself runs while the
        // tile's screen is hidden. The left pane must still have its list once the cover is gone.
        if (route == Route::Covered) {
            stage.navigation->dismissViewController(false);
            stage.window->layoutIfNeeded();
        }
        ASSERT_TRUE(spinUntil([&] {
            stage.window->layoutIfNeeded();
            return root->browserController() != nullptr;
        }, 10)) << "the right pane shows no document";
        expectLeftPaneListsAFolder(*root, *stage.window);
        (void)stage.navigation->popToViewController(home.get(), false);
    }
}

// The saved-files and photo tasks, when done, reach the phone's sources
// screen through their sections: the task frees what it holds and what the
// screen presents goes.
TEST(FilesSourceTasks, ADoneTaskClosesWhatThePhoneListPresents)
{
    NavigationStage stage(UserInterfaceIdiom::Phone);
    auto screen = std::make_shared<MPiPhoneFilesContentViewController>();
    stage.push(screen);
    // Sections 0 and 1 are the two whose tasks are tried; each turn presents a new screen, because
    // the one before has been closed.
    for (std::size_t section : { 0u, 1u }) {
        SCOPED_TRACE(section);
        auto source = std::dynamic_pointer_cast<MPFilesSourceSection>(screen->sections().at(section));
        // The section knows its task as a source task; the dismissal is posted by the task
        // controller side of the same object, hence the cast.
        auto task = std::dynamic_pointer_cast<MPTaskController>(source->task());
        ASSERT_TRUE(task);
        screen->presentViewController(std::make_shared<platform::ViewController>(), false);
        ASSERT_TRUE(screen->hasModalActivity());
        // The test never calls the screen itself. The presented screen can only go if the task's
        // message travels through the section to the list.
        task->postTaskControllerShouldDismiss();
        ASSERT_TRUE(spinUntil([&] { return !screen->hasModalActivity(); }, 10));
    }
}

TEST(SavedDocumentsTask, StorageNamesMapToTheirAnalyticsLabels)
{
    MPPrintSavedFilesTaskController task;
    // Three kinds of answer: the local storage has no label at all, a known cloud has a fixed one,
    // which need not equal the storage's name, and an unknown cloud becomes "Other". No label and
    // "Other" are different results and must not be merged.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        { platform::localized("cDocuments"), std::nullopt },
        { "Dropbox", "Dropbox" },
        { "Google Drive", "Google Drive" },
        { "\xE5\x8D\xB0\xE8\xB1\xA1\xE7\xAC\x94\xE8\xAE\xB0", "Evernote" },
        { "Some Cloud", "Other" },
    };
    for (const auto& [storage, label] : cases)
        EXPECT_EQ(task.cloudStorageGANLabelForStorageName(storage), label) << storage;
}

TEST(SavedDocumentsTask, RenameAnswersFromTheNameAndTheFolder)
{
    const std::string folder = platform::Container::documentsDirectory() + "/Rename";
    documents_storage_testing::writeFile(folder + "/Draft.txt", "draft");
    documents_storage_testing::writeFile(folder + "/Taken.txt", "taken");
    auto root = MPDocumentsStorage::defaultMainDocumentsStorage()->rootFolder();
    // Declared outside the lambda so that the item found by the last turn of the wait is kept for
    // the test.
    MPStorageItemRef draft;
    ASSERT_TRUE(spinUntil([&] {
        draft = root->childWithAbsolutePath(folder + "/Draft.txt");
        return draft != nullptr;
    }, 10));
    auto item = std::dynamic_pointer_cast<MPLocalStorageItem>(draft);
    ASSERT_TRUE(item);
    auto task = std::make_shared<MPPrintSavedFilesTaskController>();
    auto browser = std::make_shared<MPiPhoneStoredDocumentBrowserController>(draft);
    EXPECT_TRUE(task->storedDocumentBrowserControllerCanRenameItem(*browser, draft));

    struct Case {
        // Absent and empty are tried separately; both are refused with the same message.
        std::optional<std::string> name;
        bool success;
        std::optional<std::string> message;
    };
    const std::string invalid = platform::localized("cTheNameEnteredIsNotValidDot");
    // Keeping the old name counts as success without touching the file. A name already used in the
    // folder is refused with a message that contains it, while a leading dot, a slash, an empty
    // name and no name are all invalid. None of these may move the file, because all cases share
    // one item.
    const Case cases[] = {
        { "Draft.txt", true, std::nullopt },
        { "Taken.txt", false, MPDocumentsStorageTexts::format(platform::localized("cItem%@AlreadyExistsDot"), "Taken.txt") },
        { ".hidden", false, invalid },
        { "a/b.txt", false, invalid },
        { "", false, invalid },
        { std::nullopt, false, invalid },
    };
    for (const auto& c : cases) {
        // Counts the calls of the answer. With no turn of the run loop in between, a count of 1
        // means that it came exactly once and before the rename call returned.
        int answers = 0;
        bool success = false;
        std::optional<std::string> message;
        task->storedDocumentBrowserControllerWantsToRenameDocument(*browser, item, c.name,
            [&](bool ok, const std::optional<std::string>& text) {
                ++answers;
                success = ok;
                message = text;
            });
        ASSERT_EQ(answers, 1) << c.name.value_or("(none)");
        EXPECT_EQ(success, c.success) << c.name.value_or("(none)");
        EXPECT_EQ(message, c.message) << c.name.value_or("(none)");
    }
    EXPECT_TRUE(std::filesystem::exists(folder + "/Draft.txt")) << "nothing was moved";

    // A real rename moves the file.
    bool renamed = false;
    task->storedDocumentBrowserControllerWantsToRenameDocument(*browser, item, std::string("Final.txt"),
        [&](bool ok, const std::optional<std::string>&) { renamed = ok; });
    // The real move may answer later than the call returns, so it is waited for; the flag captured
    // by reference stays in scope through the wait.
    ASSERT_TRUE(spinUntil([&] { return renamed; }, 10));
    EXPECT_TRUE(std::filesystem::exists(folder + "/Final.txt"));
}

// A file URL opens on the phone straight in a browser with a Done button
// when the file lies in the documents root, and in its folder's storage
// screen when deeper down; the first document opened there gets Done too.
TEST(SavedDocumentsTask, AHandedOverFileURLOpensItsDocumentOrItsFolder)
{
    NavigationStage stage(UserInterfaceIdiom::Phone);
    const std::string top = platform::Container::documentsDirectory() + "/Handed top.pdf";
    const std::string deep = platform::Container::documentsDirectory() + "/Handed/Deep.pdf";
    documents_storage_testing::writeFile(top, "%PDF-1.4\n%%EOF\n");
    documents_storage_testing::writeFile(deep, "%PDF-1.4\n%%EOF\n");
    auto root = MPDocumentsStorage::defaultMainDocumentsStorage()->rootFolder();
    // Both files must be known to the storage before either URL is handed over, as the task looks
    // up the document's item there.
    ASSERT_TRUE(spinUntil([&] { return root->childWithAbsolutePath(top) && root->childWithAbsolutePath(deep); }, 10));
    auto task = std::make_shared<FakeSavedFilesTask>();
    ASSERT_TRUE(task->canHandeURL(URL::fileURLWithPath(top)));
    EXPECT_FALSE(task->canHandeURL(*URL::parse("wexmoor://testPrint")));

    ASSERT_TRUE(task->handleURL(URL::fileURLWithPath(top)));
    // The content screen depends on the URL being handled. For a file directly in the documents
    // root it is the browser itself.
    auto browser = std::dynamic_pointer_cast<MPStoredDocumentBrowserController>(task->contentViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->documentItem()->name(), "Handed top.pdf");
    EXPECT_EQ(browser->navigationItemsOption(), kMPNavigationItemsDoneButton);

    // A second URL replaces the first without a Done in between. The file lies one folder down, so
    // the content is now the screen of the folder "Handed", from where the document is opened.
    ASSERT_TRUE(task->handleURL(URL::fileURLWithPath(deep)));
    auto folder = std::dynamic_pointer_cast<MPDocumentStorageController>(task->contentViewController());
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->rootItem()->name(), "Handed");
    EXPECT_TRUE(task->shouldShowDoneButton());
    stage.push(folder);
    task->documentStorageControllerWanstToPresentDocument(*folder, root->childWithAbsolutePath(deep), false);
    ASSERT_TRUE(task->browserController());
    // The options are bits and are combined: Back returns to the folder and Done leaves the whole
    // handover. The root document above had Done alone, since there was no folder to go back to.
    EXPECT_EQ(task->browserController()->navigationItemsOption(), kMPNavigationItemsBackButton | kMPNavigationItemsDoneButton);
    EXPECT_EQ(stage.navigation->topViewController(), task->browserController().get());
    EXPECT_FALSE(task->shouldShowDoneButton()) << "only the first document";

    // Done ends the URL handling: the main storage screen is the content again.
    task->storedDocumentBrowserControllerWantsToDismiss(*task->browserController());
    EXPECT_FALSE(task->handleUrlViewController());
    EXPECT_EQ(task->contentViewController(), task->documentStorageController());
}

TEST(SavedDocumentsTask, DeletingTheShownDocumentClosesItsBrowser)
{
    NavigationStage stage(UserInterfaceIdiom::Phone);
    const std::string path = platform::Container::documentsDirectory() + "/Doomed.pdf";
    documents_storage_testing::writeFile(path, "%PDF-1.4\n%%EOF\n");
    auto root = MPDocumentsStorage::defaultMainDocumentsStorage()->rootFolder();
    ASSERT_TRUE(spinUntil([&] { return root->childWithAbsolutePath(path) != nullptr; }, 10));
    auto task = std::make_shared<FakeSavedFilesTask>();
    auto storage = task->documentStorageController();
    stage.push(storage);
    auto item = root->childWithAbsolutePath(path);
    // Opens the document in place of a tap on its row, so the test does not depend on the list
    // being laid out.
    task->documentStorageControllerWanstToPresentDocument(*storage, item, false);
    auto browser = task->browserController();
    ASSERT_TRUE(browser);
    ASSERT_EQ(stage.navigation->topViewController(), browser.get());
    // The question is whether the shown document would vanish with the deleted items, so it is yes
    // for the item itself and for any folder above it.
    EXPECT_TRUE(task->needHideBrowserForDeletedItems({ item }));
    EXPECT_TRUE(task->needHideBrowserForDeletedItems({ root })) << "a folder above the document";

    // The browser closes within the call, before the file is gone; the removal from disk follows
    // and is waited for.
    task->storedDocumentBrowserControllerWantsToDeleteDocument(*browser, item);
    EXPECT_FALSE(task->browserController());
    EXPECT_EQ(stage.navigation->topViewController(), storage.get());
    ASSERT_TRUE(spinUntil([&] { return !std::filesystem::exists(path); }, 10));
}

// ---------------------------------------------------------------------------
// The inbox task.

TEST_P(PrintTasks, TheInboxFileShowsWithoutDeleteAndRenameAndPrintsAsHandedOver)
{
    NavigationStage stage(GetParam());
    // Each idiom has its own subfolder in the inbox, so neither run depends on a file the other
    // one handled.
    const std::string file = MPInboxFolderPath() + "/shown-" + (pad() ? "pad" : "phone") + "/Handed.pdf";
    documents_storage_testing::writeFile(file, "%PDF-1.4\n%%EOF\n");
    auto task = std::make_shared<FakeInboxTask>();
    ASSERT_TRUE(task->handleURL(URL::fileURLWithPath(file)));
    std::shared_ptr<MPiPadFilesRootViewController> root;
    if (pad()) {
        root = std::make_shared<MPiPadFilesRootViewController>();
        stage.push(root);
        task->setDocumentDisplayController(std::static_pointer_cast<MPDocumentDisplayController>(root));
        // On the tablet the task offers no screen of its own: activate() puts the document into
        // the right pane of the root it was given. On the phone the content is the browser itself
        // and is pushed.
        EXPECT_FALSE(task->contentViewController());
        task->activate();
        ASSERT_TRUE(task->browserController());
        EXPECT_EQ(root->browserController(), task->browserController());
    } else {
        auto content = task->contentViewController();
        ASSERT_TRUE(content);
        EXPECT_EQ(content, task->browserController());
        EXPECT_EQ(task->browserController()->navigationItemsOption(), kMPNavigationItemsBackButton);
        stage.push(content);
    }
    auto browser = task->browserController();
    EXPECT_TRUE(browser->hideDelete());
    EXPECT_TRUE(browser->hideRename());

    // Asks for the print directly, so no current printer is needed here, unlike in the test that
    // taps the button.
    task->storedDocumentBrowserControllerWantsToPrintDocument(*browser, task->storageItem());
    ASSERT_EQ(madeScreens().size(), 1u);
    EXPECT_EQ(madeScreens().back()->kind, "document");
    EXPECT_EQ(madeScreens().back()->parameters.at("PrintSourceType"), "Intent");
    // The storage type must be missing altogether, not present with an empty value.
    EXPECT_EQ(madeScreens().back()->parameters.count("CloudStorageType"), 0u);
    EXPECT_EQ(task->printViewController(), madeScreens().back());
    EXPECT_EQ(stage.navigation->topViewController(), madeScreens().back().get());
}

TEST(InboxTask, ASecondFileRemovesTheFirstAndItsEmptiedFolder)
{
    const std::string inbox = MPInboxFolderPath();
    const std::string first = inbox + "/first-folder/One.pdf";
    const std::string second = inbox + "/second-folder/Two.pdf";
    documents_storage_testing::writeFile(first, "%PDF-1.4\n%%EOF\n");
    documents_storage_testing::writeFile(second, "%PDF-1.4\n%%EOF\n");
    auto task = std::make_shared<MPPrintInboxFileTaskController>();
    ASSERT_TRUE(task->canHandeURL(URL::fileURLWithPath(first)));
    ASSERT_TRUE(task->handleURL(URL::fileURLWithPath(first)));
    EXPECT_EQ(task->title(), "One.pdf");
    // Taking the second file is what removes the first one. One.pdf was alone in first-folder, so
    // that folder goes too; the clean-up stops below the inbox, which must stay for the next file.
    ASSERT_TRUE(task->handleURL(URL::fileURLWithPath(second)));
    EXPECT_EQ(task->title(), "Two.pdf");
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(inbox + "/first-folder"));
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_TRUE(std::filesystem::exists(inbox)) << "the inbox folder itself stays";
}

TEST(InboxTask, APathThatLeavesTheInboxIsRefusedAndNeverDeleted)
{
    const std::string inbox = MPInboxFolderPath();
    // Lies outside the inbox under a similar folder name. Its survival after each path is what
    // this test is about.
    const std::string victim = platform::Container::temporaryDirectory() + "/tmp/DQ-Inbox-victim/keep.txt";
    documents_storage_testing::writeFile(victim, "keep me");
    // The folder has to exist, because a path that goes through x and back up with .. can be
    // followed on disk only when x is really there.
    std::filesystem::create_directories(inbox + "/x");
    // A folder in the inbox that is a link to the victim's folder.
    std::filesystem::remove(inbox + "/linked");
    // Creating a link fails when the name is taken, which is why an old one is removed just
    // before. Removing a link leaves its target alone.
    std::filesystem::create_directory_symlink(platform::Container::temporaryDirectory() + "/tmp/DQ-Inbox-victim", inbox + "/linked");
    // Four ways to name a file outside the inbox: through a link inside it, through .. steps, by a
    // plain path to the other folder, and by a path elsewhere that merely ends like an inbox path.
    const std::vector<std::string> crafted = {
        inbox + "/linked/keep.txt",
        inbox + "/x/../../tmp/DQ-Inbox-victim/keep.txt",
        platform::Container::temporaryDirectory() + "/tmp/DQ-Inbox-victim/keep.txt",
        "/elsewhere/tmp/DQ-Inbox/keep.txt",
    };
    auto task = std::make_shared<MPPrintInboxFileTaskController>();
    for (const auto& path : crafted) {
        const auto url = URL::fileURLWithPath(path);
        EXPECT_FALSE(task->canHandeURL(url)) << path;
        // Even when handed over directly, moving on to another file leaves it alone.
        task->setURL(url);
        // Moving on to a next file is the moment when the task removes the previous one, as the
        // test above shows. Here the previous path was refused, so nothing may be deleted. The
        // next file need not exist for this.
        task->setURL(URL::fileURLWithPath(inbox + "/x/next.pdf"));
        EXPECT_TRUE(std::filesystem::exists(victim)) << path;
    }
}

// Each fixture class needs a line of its own, derived ones included: an instantiation covers only
// the tests written for that exact suite name. A new parameterized fixture without one would not
// have its tests run.
INSTANTIATE_TEST_SUITE_P(Idioms, PrintTasks, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad), idiomName);
INSTANTIATE_TEST_SUITE_P(Idioms, SavingLocally, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad), idiomName);
INSTANTIATE_TEST_SUITE_P(Idioms, PhotoAlbumsTask, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad), idiomName);

} // namespace print_tasks_test
