// The scan task driven as the scan screen, the preview and the save-as
// dialog drive it: the page list rules, rotation (and the workers of
// rotation and of the PDF, which keep no page once they hand their result
// back), naming (and its refusal
// of names that leave the documents folder), the three kinds of save into
// the main documents storage, the analytics events and the "scan" URL.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/tasks/MPTaskControllerFactory.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ApplicationDelegate.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/HandOffHold.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "platform/ui/Window.h"
#include "scanning/MPScanConstants.h"
#include "scanning/screens_testing/ScanTaskApplication.h"
#include "scanning/screens_testing/TestScanViewController.h"
#include "scanning/testing/FolderFault.h"
#include "scanning/testing/ScanTestDoubles.h"
#include "scanning/task/MPScanByScannerTaskController.h"
#include "ui/shell/MPMainController.h"

namespace scan_task_test {

using platform::UserInterfaceIdiom;
using platform::testing::spinUntil;
using scan_screens_testing::ScanTaskAppDelegate;
using scan_screens_testing::TestScanViewController;
using PageList = MPScanByScannerTaskController::PageList;

// Mount points of our own for the read-only and full Documents folders,
// taken before any thread starts.
const bool kPrivateMounts = scanning_testing::enterPrivateMounts();

// One container for the whole program: the main documents storage keeps
// the root it was made with.
class ScanTaskContainer : public ::testing::Environment {
private:
    // Built together with the environment object, during static initialisation, so the container
    // is in place before gtest runs any test or SetUp().
    platform::testing::TemporaryContainer m_container;
};
// gtest takes ownership of the environment and deletes it, so nothing here may. The constant
// exists to make the registration run before main().
const auto* const kScanTaskContainer = ::testing::AddGlobalTestEnvironment(new ScanTaskContainer());

// The analytics events of the scan task, "category/action/label", sent
// while it lives with the opt-in on.
class ScanEventRecorder {
public:
    // The transport goes in before tracking is switched on, so no hit sent through the opt-in can
    // leave by another route. The callback captures this object, which is why the recorder must
    // not be copied or moved and why the destructor has to take the callback out again.
    ScanEventRecorder()
    {
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            std::lock_guard lock(m_mutex);
            // A hit need not carry every key. A missing one reads as an empty string instead of
            // making at() throw, so it shows up as an empty part between the slashes.
            const auto field = [&hit](const char* key) { return hit.count(key) ? hit.at(key) : std::string(); };
            const auto category = field("&ec");
            // Hits of other types or categories are dropped, so the tests can compare whole lists.
            // An event in "Scanned image saved" with action "pdf", label "3" and value "0" is kept
            // as "Scanned image saved/pdf/3/0"; a wrong or absent user identifier adds " (no
            // user)" and makes that comparison fail.
            if (field("&t") == "event" && (category == "Perform scan" || category == "Scanned image saved"))
                m_events.push_back(category + "/" + field("&ea") + "/" + field("&el") + "/" + field("&ev")
                    + (field("&cd1") == MPGANUniqueUserIdentifier() ? "" : " (no user)"));
        });
        MPGANEnvironment::environment().enableGATracking(true);
    }
    // Undoes the constructor in reverse: tracking stops first, then the callback that points into
    // this object is removed. The opt-in is left off, whatever it was before.
    ~ScanEventRecorder()
    {
        MPGANEnvironment::environment().enableGATracking(false);
        MPGANClient::sharedInstance()->setTransport(nullptr);
    }
    // Returns a copy made under the lock, so the caller can inspect it while further hits are
    // still being recorded.
    std::vector<std::string> events()
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    // Guards m_events, which the transport callback writes and events() reads, possibly on
    // different threads.
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

// A finished page whose data file is a JPEG of the given pixel size.
std::shared_ptr<MPScanPage> writtenPage(unsigned index, int width, int height)
{
    auto page = std::make_shared<MPScanPage>(index);
    // At scale 1 one point is one pixel, so a page asked for as 40 by 60 gives a JPEG of exactly
    // 40 by 60. The size checks in the tests rely on that.
    platform::ImageRenderer renderer({ double(width), double(height) }, 1);
    auto& context = renderer.context();
    context.setFillColor(platform::Color::white(0.8));
    context.fillRect({ 0, 0, double(width), double(height) });
    // The dark block takes half the width and a fifth of the height, 20 by 12 on a 40 by 60 page,
    // so the picture is not symmetrical.
    context.setFillColor(platform::Color::white(0.1));
    context.fillRect({ 0, 0, width * 0.5, height * 0.2 });
    auto image = renderer.image();
    // A refused append marks the running test as failed but does not stop it: the helper still
    // returns the page.
    EXPECT_TRUE(page->appendScannedData(image->jpegData(0.9)));
    // Comes before the page is handed out, because tests read, damage or delete its data file
    // directly through pathToScannedData().
    page->synchronize();
    page->setPreviewImage(image);
    return page;
}

PageList writtenPages(std::size_t count)
{
    // Each page of a batch has its own width: three pages are 40, 41 and 42 wide and 60 high, so
    // mixed-up files can be told apart by size. Indexes start at 0 in every batch, so a second
    // delivery arrives with numbers the task may already hold.
    PageList pages;
    for (std::size_t i = 0; i < count; ++i)
        pages.push_back(writtenPage(static_cast<unsigned>(i), 40 + static_cast<int>(i), 60));
    return pages;
}

platform::Size jpegSize(const std::string& path)
{
    // A file that cannot be read and data without a JPEG size both give a zero size, so a
    // comparison with a real size fails as an ordinary expectation instead of crashing.
    auto data = platform::FileManager::contentsOfFile(path);
    if (!data)
        return {};
    return platform::Image::JPEGPixelSize(*data).value_or(platform::Size {});
}

// Names the test instances, so the result may hold only letters, digits and underscores. Tests
// also call it with a hand-made info of index 0 to get a word for their file names; the index is
// not used.
std::string idiomName(const ::testing::TestParamInfo<UserInterfaceIdiom>& info)
{
    return info.param == UserInterfaceIdiom::Pad ? "Tablet" : "Phone";
}

// The task on a scan screen for tests, in a key window of the idiom's size.
class ScanTask : public ::testing::TestWithParam<UserInterfaceIdiom> {
protected:
    // Tests that go through several rounds call TearDown() and SetUp() themselves, so both must
    // work repeatedly on the same fixture object. The idiom, the screen factory and the scanner
    // source are set before the task is made, so that the task and its screens are built with
    // them.
    void SetUp() override
    {
        platform::Device::currentDevice()->setUserInterfaceIdiom(GetParam());
        const bool pad = GetParam() == UserInterfaceIdiom::Pad;
        MPScanByScannerTaskController::setScanScreenFactory([] { return TestScanViewController::make(nullptr); });
        // The lambda reads the fixture's scanner when it is called, not now, so a test can assign
        // another scanner later without making a new task. It captures the fixture, so TearDown()
        // has to clear it.
        MPScanByScannerTaskController::setScannerSource([this] { return scanner; });
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, pad ? 1024.0 : 320.0, pad ? 768.0 : 568.0 });
        task = std::make_shared<MPScanByScannerTaskController>();
        window->setRootViewController(task->contentViewController());
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        delegate->stageWindow = window;
        platform::Application::sharedApplication()->setDelegate(delegate);
        // Document is the starting content type; tests of photo pages change it before they
        // deliver, rotate or save.
        screen()->scanInfo()->setContentType(std::string(kMPScanContentTypeDocument));
        // Clean documents folder for every test.
        for (const auto& name : listing(documents()))
            std::filesystem::remove_all(std::filesystem::path(documents()) / name);
    }
    // The hooks, the idiom and the application delegate are shared by the whole program, so all of
    // them are reset here. Otherwise the next test would start with this one's settings, and the
    // scanner source would point to a fixture that no longer exists.
    void TearDown() override
    {
        // A test may end with the save-as dialog still open, for instance on its alert. It is
        // closed without animation before the window is hidden.
        if (task->saveAsViewController()->state() != MPRenameViewController::StateNone)
            task->saveAsViewController()->dismissAnimated(false);
        window->setHidden(true);
        platform::Application::sharedApplication()->setDelegate(nullptr);
        MPScanByScannerTaskController::setScanScreenFactory(nullptr);
        MPScanByScannerTaskController::setScannerSource(nullptr);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
        // Drops marks such as "Rotate Key", which a test sets by hand, so they cannot change the
        // events another test expects.
        MPGANEnvironment::environment().scanInfo() = platform::Value::dictionary();
    }

    // Gives null when the scan screen is not the test double, that is, when the factory set in
    // SetUp() was not used. Most callers dereference it unchecked.
    std::shared_ptr<TestScanViewController> screen() { return std::dynamic_pointer_cast<TestScanViewController>(task->scanViewController()); }
    // Needs an earlier delivery: the preview controller can be null before one, which is the case
    // discardAll() checks for.
    MPScanPreviewController& preview() { return *task->previewController(); }
    // Plays the part of the scan screen by calling the task's delegate method directly. The page
    // list is up to date when it returns, so tests check it without spinning the run loop.
    void deliver(const PageList& pages) { task->scanControllerDidScanPages(*screen(), pages); }
    // Does nothing while there is no preview yet, so loops can call it at the top of every round,
    // the first included.
    void discardAll()
    {
        if (task->previewController())
            task->scanPreviewControllerWantToDiscardAllPages(preview());
    }
    // 1 means the scan screen alone, 2 the preview on top of it.
    std::size_t stackDepth() { return task->navigationController()->viewControllers().size(); }
    static std::string documents() { return platform::Container::documentsDirectory(); }
    // A folder that cannot be listed counts as empty. An empty result therefore does not prove
    // that the folder exists.
    static std::vector<std::string> listing(const std::string& folder)
    {
        auto names = platform::FileManager::contentsOfDirectory(folder);
        return names ? *names : std::vector<std::string> {};
    }
    // Presses the preview's save, waits for the dialog, types the name and
    // accepts it.
    void saveAs(const std::string& name)
    {
        // The file to be named is made in the background. The task has a result URL once it is
        // ready, and only then is there something for the dialog to rename.
        task->scanPreviewControllerWantToSaveAllPages(preview());
        // An ASSERT in a helper returns from the helper alone. If no result appears, the calling
        // test carries on and then fails in waitForOpenedFile().
        ASSERT_TRUE(spinUntil([&] { return task->scanResultFileURL().has_value(); }));
        auto dialog = task->saveAsViewController();
        dialog->nameTextField->setText(name);
        // This goes through the dialog, so the answer to the rename is not visible here. Callers
        // follow up with waitForOpenedFile(); tests that need the answer call the task's rename
        // method themselves.
        dialog->rename();
    }
    bool waitForOpenedFile()
    {
        // The list of opened files belongs to the delegate and keeps its entries. A second save in
        // one test needs a new delegate, or this would return at once on the earlier file.
        return spinUntil([&] { return !delegate->main->opened.empty(); }, 20.0);
    }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<MPScanByScannerTaskController> task;
    std::shared_ptr<ScanTaskAppDelegate> delegate = std::make_shared<ScanTaskAppDelegate>();
    // Null unless a test assigns one. SetUp() does not reset it, and the scanner source reads it
    // at each call.
    std::shared_ptr<MPScanner> scanner;
};


// Does without the fixture: the registration has to be there before any task object is made.
TEST(ScanTaskRegistration, TheScanInterfaceListsTheScanTask)
{
    EXPECT_TRUE(MPTaskControllerFactory::isRegistered(MPScanByScannerTaskController::staticClass(), kMPScanInterfaceIdentifier));
}

TEST_P(ScanTask, TheTileOpensTheScanScreenUnderItsOwnBar)
{
    EXPECT_EQ(task->title(), platform::localized("cScan"));
    ASSERT_TRUE(screen());
    EXPECT_FALSE(screen()->allowsChangeScanner());
    EXPECT_EQ(stackDepth(), 1u);
    EXPECT_EQ(MPGANEnvironment::environment().contentSource, std::optional<std::string>("scan"));
    // With no page delivered there is no preview to go forward to; after a delivery the same
    // question is answered with yes.
    EXPECT_FALSE(task->scanViewControllerCanNavigateForward(*screen()));
}

TEST_P(ScanTask, DeliveriesAppendAndARescanReplacesTheLastPage)
{
    const auto first = writtenPages(2);
    deliver(first);
    EXPECT_EQ(task->pages(), first);
    // This flag decides what the next delivery does: when set, the first new page takes the place
    // of the last one; when clear, the new pages go to the end.
    EXPECT_TRUE(task->shouldUpdateLastPage());
    EXPECT_EQ(stackDepth(), 2u);
    EXPECT_TRUE(task->scanViewControllerCanNavigateForward(*screen()));

    // Back to the scan screen and a rescan of three pages: the last page is replaced.
    task->navigationController()->popToRootViewController(false);
    const auto rescan = writtenPages(3);
    deliver(rescan);
    // Two pages, less the replaced one, plus three new ones make four: first[0], rescan[0],
    // rescan[1], rescan[2]. Going back to the scan screen did not clear the flag.
    ASSERT_EQ(task->pages().size(), 4u);
    EXPECT_EQ(task->pages()[0], first[0]);
    EXPECT_EQ(task->pages()[1], rescan[0]);
    EXPECT_EQ(task->pages()[3], rescan[2]);
    // The preview must be given the new list as well, not just the task.
    EXPECT_EQ(preview().scanPages().size(), 4u);

    // Add a page: the next delivery is appended.
    task->scanPreviewControllerWantToScanNextPage(preview());
    // Asking for a next page clears the flag and also returns to the scan screen, so the single
    // page that follows makes five instead of replacing the fourth.
    EXPECT_FALSE(task->shouldUpdateLastPage());
    EXPECT_EQ(stackDepth(), 1u);
    deliver(writtenPages(1));
    EXPECT_EQ(task->pages().size(), 5u);
}

TEST_P(ScanTask, DiscardingPagesFollowsTheFlagTable)
{
    deliver(writtenPages(3));
    // Index 2 is the last of three pages. Deleting it counts as moving the last page, since the
    // page now at the end is not the one scanned last; the replace flag stays set.
    task->scanPreviewControllerWantToDiscardPageAtIndex(preview(), 2);
    EXPECT_EQ(task->pages().size(), 2u);
    EXPECT_TRUE(task->isLastPageMoved());
    EXPECT_TRUE(task->shouldUpdateLastPage());

    // Index 0 twice removes both remaining pages, as the second moves down after the first
    // removal. Emptying the list this way clears the replace flag and leaves the preview, just as
    // discarding all pages does further down.
    task->scanPreviewControllerWantToDiscardPageAtIndex(preview(), 0);
    task->scanPreviewControllerWantToDiscardPageAtIndex(preview(), 0);
    EXPECT_TRUE(task->pages().empty());
    EXPECT_FALSE(task->shouldUpdateLastPage());
    EXPECT_EQ(stackDepth(), 1u);

    // The next delivery goes onto an empty list.
    deliver(writtenPages(1));
    EXPECT_EQ(task->pages().size(), 1u);
    // The delivery also clears the moved mark left by the deletions above.
    EXPECT_FALSE(task->isLastPageMoved());

    task->scanPreviewControllerWantToDiscardAllPages(preview());
    EXPECT_TRUE(task->pages().empty());
    EXPECT_FALSE(task->shouldUpdateLastPage());
    EXPECT_FALSE(task->isLastPageMoved());
    EXPECT_EQ(stackDepth(), 1u);
}

// One move in a list of four pages and the order it must give. The target index counts in the list
// after the page has been taken out: 0 to 2 leaves 1, 2, 3 and puts page 0 at index 2, giving 1,
// 2, 0, 3.
struct MoveCase {
    std::size_t from, to;
    std::vector<unsigned> order; // original positions in the new order
    bool lastPageMoved;
};

TEST_P(ScanTask, MovesRenumberThePages)
{
    const std::vector<MoveCase> cases = {
        { 0, 2, { 1, 2, 0, 3 }, false },
        { 2, 0, { 2, 0, 1, 3 }, false },
        { 0, 3, { 1, 2, 3, 0 }, true },
        { 3, 1, { 0, 3, 1, 2 }, true },
    };
    for (const auto& move : cases) {
        SCOPED_TRACE(std::to_string(move.from) + " to " + std::to_string(move.to));
        // Emptying the list resets the moved mark and the replace flag, so each case starts with
        // exactly its own four pages.
        discardAll();
        const auto pages = writtenPages(4);
        deliver(pages);
        task->movePageAtIndex(move.from, move.to);
        for (std::size_t i = 0; i < 4; ++i) {
            // Comparing pointers shows that the pages themselves moved and were not rebuilt. The
            // index of each page must then match its new place.
            EXPECT_EQ(task->pages()[i], pages[move.order[i]]);
            EXPECT_EQ(task->pages()[i]->index(), i);
        }
        // In these cases the mark is set when the move takes the last page away or puts another
        // page behind it; moves among the first three leave it clear.
        EXPECT_EQ(task->isLastPageMoved(), move.lastPageMoved);
    }
}

// What happens to the last page between the delivery and the question whether it may be scanned
// again.
enum class LastPage { Kept, Moved, Deleted };

// The input source, the state of the last page and the scanner's name together decide the answer.
// For the first name in the table a rescan needs "Platen" and a last page still in its place; for
// the second name it is allowed in every listed combination.
struct RescanCase {
    const char* source;
    LastPage lastPage;
    const char* scannerName;
    bool allowed;
};

TEST_P(ScanTask, RescanOfTheLastPageIsRefusedFromTheFeederAndAfterMoves)
{
    const std::vector<RescanCase> cases = {
        { "Platen", LastPage::Kept, "Example Office 100", true },
        { "Adf", LastPage::Kept, "Example Office 100", false },
        { "Platen", LastPage::Moved, "Example Office 100", false },
        { "Platen", LastPage::Deleted, "Example Office 100", false },
        { "Adf", LastPage::Moved, "Example Draftmark 900", true },
        { "Platen", LastPage::Moved, "Example Draftmark 900", true },
        { "Platen", LastPage::Deleted, "Example Draftmark 900", true },
        { "Adf", LastPage::Kept, "Example Draftmark 900", true },
    };
    auto service = scanning_testing::FakeScanService::make("Fake", std::string("serial-1"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.scannerName + " " + std::to_string(static_cast<int>(c.lastPage)));
        // The name is set before the scanner is made from the service. The fixture's scanner
        // source then hands the new scanner to the task, which lives on through all the cases.
        service->humanName = c.scannerName;
        scanner = MPScanner::initWithScanService(service);
        screen()->scanInfo()->setInputSourceType(std::string(c.source));
        discardAll();
        deliver(writtenPages(3));
        if (c.lastPage == LastPage::Moved)
            task->movePageAtIndex(2, 0);
        if (c.lastPage == LastPage::Deleted)
            task->scanPreviewControllerWantToDiscardPageAtIndex(preview(), 2);
        EXPECT_EQ(task->scanPreviewControllerCanRescanLastPage(preview()), c.allowed);
        // A new delivery makes its last page rescannable again, except from the feeder.
        deliver(writtenPages(1));
        // "Platen" now gives yes even where the page had been moved or deleted, since the delivery
        // cleared that. With "Adf" the answer stays what it was: no for the first scanner name,
        // yes for the second.
        EXPECT_EQ(task->scanPreviewControllerCanRescanLastPage(preview()), std::string(c.source) == "Platen" || c.allowed);
    }
}

TEST_P(ScanTask, ADocumentPageTurnsByQuarterTurnsAndAPhotoPageIsRewritten)
{
    const auto pages = writtenPages(2);
    deliver(pages);
    // Read before the turn, so the comparison below can show that turning a document page leaves
    // its file untouched, byte for byte, and changes only the rotation kept in the page.
    const auto documentBytes = platform::FileManager::contentsOfFile(pages[0]->pathToScannedData());
    bool completed = false;
    task->scanPreviewControllerWantToRotateImageAtIndex(preview(), 0, 1, [&] { completed = true; });
    ASSERT_TRUE(spinUntil([&] { return completed; }));
    EXPECT_EQ(pages[0]->rotation(), 1);
    EXPECT_EQ(platform::FileManager::contentsOfFile(pages[0]->pathToScannedData()).value(), documentBytes.value());
    // The preview picture turns with the page.
    EXPECT_EQ(pages[0]->previewImage()->size(), (platform::Size { 60, 40 }));

    screen()->scanInfo()->setContentType(std::string(kMPScanContentTypePhoto));
    // The replace flag is still set from the first delivery, so this page takes the place of the
    // second one and the list stays at two. The photo is therefore at index 1, which is size() -
    // 1.
    deliver(writtenPages(1));
    const auto photo = task->pages().back();
    completed = false;
    task->scanPreviewControllerWantToRotateImageAtIndex(preview(), task->pages().size() - 1, -1, [&] { completed = true; });
    ASSERT_TRUE(spinUntil([&] { return completed; }));
    // A photo's turn goes into the pixels: the file changes from 40 by 60 to 60 by 40. The
    // rotation must stay 0, or the page would be turned twice when shown or saved.
    EXPECT_EQ(photo->rotation(), 0);
    EXPECT_EQ(jpegSize(photo->pathToScannedData()), (platform::Size { 60, 40 }));
    EXPECT_FALSE(task->imageRotationErrorAlertView());
}

// Pages live on the main thread: once a worker has handed its result
// back it keeps none, so a page the user then discards goes at once, here.
TEST_P(ScanTask, TheRotationAndPDFWorkersKeepNoPageOnceTheyHandTheirResultBack)
{
    // A weak pointer shows when the last owner lets go without being an owner itself. The pages
    // vector sits in its own block for the same reason: after the block the test holds no page.
    std::weak_ptr<MPScanPage> weakPage;
    {
        const auto pages = writtenPages(2);
        deliver(pages);
        weakPage = pages[0];
    }
    {
        // The hold is still in scope when the weak pointer is checked. If the held worker still
        // owned the page, discarding it on the main thread would not free it and expired() would
        // be false.
        platform::testing::HandOffHold hold("MPScanByScannerTaskController.cpp");
        bool completed = false;
        task->scanPreviewControllerWantToRotateImageAtIndex(preview(), 0, 1, [&] { completed = true; });
        ASSERT_TRUE(hold.waitUntilHeld());
        // Spinning the main run loop lets the handed-back result arrive and be finished here.
        // Discarding earlier would test a rotation still under way.
        ASSERT_TRUE(spinUntil([&] { return completed; }));
        discardAll();
        EXPECT_TRUE(weakPage.expired());
    }
    {
        // The same check for the worker that writes the PDF, with new pages because the first ones
        // were discarded. This time the second page is watched.
        const auto pages = writtenPages(2);
        deliver(pages);
        weakPage = pages[1];
    }
    // Lives to the end of the test, so this worker too is still held when its page is discarded
    // and checked.
    platform::testing::HandOffHold hold("MPScanByScannerTaskController.cpp");
    task->scanPreviewControllerWantToSaveAllPages(preview());
    ASSERT_TRUE(hold.waitUntilHeld());
    ASSERT_TRUE(spinUntil([&] { return task->scanResultFileURL().has_value(); }));
    // The next test names its PDF after pages of the same second.
    EXPECT_TRUE(platform::FileManager::removeItem(*task->scanResultFileURL()).ok());
    discardAll();
    EXPECT_TRUE(weakPage.expired());
}

// A photo page whose file cannot be turned (not a picture, gone, cut
// short) keeps its file and its place, and the user is told.
TEST_P(ScanTask, APhotoPageThatCannotBeTurnedStaysAsItWasAndSaysSo)
{
    enum class Damage { NotAJPEG, Gone, Truncated };
    const std::pair<const char*, Damage> cases[] = {
        { "not a JPEG", Damage::NotAJPEG },
        { "gone", Damage::Gone },
        { "cut short", Damage::Truncated },
    };
    screen()->scanInfo()->setContentType(std::string(kMPScanContentTypePhoto));
    for (const auto& [what, damage] : cases) {
        SCOPED_TRACE(what);
        discardAll();
        auto pages = writtenPages(2);
        // The last of the two pages is the damaged one. The damage is done before the delivery, so
        // the task gets a page whose file is already bad.
        auto page = pages[1];
        const auto path = page->pathToScannedData();
        // The size the file must still have after the failed turn; empty means there is no file
        // and none may appear. "not jpeg" is 8 bytes, and the truncated file keeps a third of its
        // length.
        std::optional<std::uintmax_t> size;
        switch (damage) {
        case Damage::NotAJPEG:
            std::ofstream(path, std::ios::trunc) << "not jpeg";
            size = 8;
            break;
        case Damage::Gone:
            std::filesystem::remove(path);
            break;
        case Damage::Truncated:
            size = std::filesystem::file_size(path) / 3;
            std::filesystem::resize_file(path, *size);
            break;
        }
        deliver(pages);
        // The alert of the previous round may still be held by the task. Remembering it lets the
        // check below tell a new alert from the old one.
        const auto earlierAlert = task->imageRotationErrorAlertView();
        bool completed = false;
        task->scanPreviewControllerWantToRotateImageAtIndex(preview(), 1, 1, [&] { completed = true; });
        // The completion must run after a failure too; whoever asked for the turn waits for it.
        ASSERT_TRUE(spinUntil([&] { return completed; }));
        ASSERT_TRUE(task->imageRotationErrorAlertView());
        EXPECT_NE(task->imageRotationErrorAlertView(), earlierAlert);
        EXPECT_EQ(task->imageRotationErrorAlertView()->title(), platform::localized("cNotEnoughMemoryToComplete_Message"));
        // Dismissed so that no alert stands over the screen in the next round.
        task->imageRotationErrorAlertView()->dismissWithClickedButtonIndex(0, false);
        EXPECT_EQ(task->pages(), pages);
        EXPECT_EQ(platform::FileManager::fileExists(path), size.has_value());
        if (size)
            EXPECT_EQ(std::filesystem::file_size(path), *size);
    }
}

TEST(ScanTaskNames, ANameMustStayDirectlyInsideTheFolder)
{
    platform::testing::TemporaryFolder folder;
    // Both "sub" and "link" really exist, so "sub/x.pdf" and "link/x.pdf" are refused for leaving
    // the folder's top level, not because a directory is missing. The link also leads outside,
    // although its path is spelled as if inside.
    std::filesystem::create_directory(std::filesystem::path(folder.path()) / "sub");
    std::filesystem::create_directory_symlink("/tmp", std::filesystem::path(folder.path()) / "link");
    const std::vector<std::pair<std::string, bool>> cases = {
        { "Report.pdf", true },
        { "Report 2015_03_09 14-05-31", true },
        { "a/b.pdf", false },
        { "../escape.pdf", false },
        { "..", false },
        { ".", false },
        { ".hidden.pdf", false },
        { "sub/x.pdf", false },
        { "link/x.pdf", false },
        { "/etc/passwd", false },
        { "", false },
    };
    for (const auto& [name, accepted] : cases)
        EXPECT_EQ(MPScanByScannerTaskController::isAcceptableResultName(folder.path(), name), accepted) << name;
}

TEST_P(ScanTask, NamesWithASlashOrALeadingDotOrTakenAreRefused)
{
    deliver(writtenPages(2));
    task->scanPreviewControllerWantToSaveAllPages(preview());
    ASSERT_TRUE(spinUntil([&] { return task->scanResultFileURL().has_value(); }));
    // The result's path before any rename. Every refused name must leave both this path and its
    // file as they are, so the user can try another name in the same dialog.
    const auto composed = *task->scanResultFileURL();
    EXPECT_EQ(platform::FileManager::pathExtension(composed), "pdf");
    std::ofstream(std::filesystem::path(documents()) / "Taken.pdf") << "x";

    struct Case {
        std::string name;
        std::string alert;
    };
    // Names are typed without an extension and checked with it: "Taken" collides with Taken.pdf,
    // and 252 letters plus the 4 of ".pdf" make 256 bytes, over the limit of 255. The name with a
    // zero byte is given its length, 10, because the string would otherwise end after "nul".
    const std::vector<Case> cases = {
        { "../../outside", platform::localized("cTheNameEnteredIsNotValidDot") },
        { "a/b", platform::localized("cTheNameEnteredIsNotValidDot") },
        { ".hidden", platform::localized("cTheNameEnteredIsNotValidDot") },
        { "..", platform::localized("cTheNameEnteredIsNotValidDot") },
        { "Taken", MPDocumentsStorageTexts::format(platform::localized("cItem%@AlreadyExistsDot"), "Taken") },
        { std::string("nul\0inside", 10), platform::localized("cTheNameEnteredIsNotValidDot") },
        // With ".pdf" one byte more than a file name may have.
        { std::string(252, 'n'), platform::localized("cTheNameEnteredIsNotValidDot") },
        { std::string(255, 'n'), platform::localized("cTheNameEnteredIsNotValidDot") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts empty in every round, so a callback that never came differs from a refusal. The
        // answer is checked without spinning the run loop: these refusals must arrive before the
        // call returns.
        std::optional<bool> answer;
        task->renameFileViewControllerWantsToRenameItemWithNewName(*task->saveAsViewController(), c.name, [&](bool ok) { answer = ok; });
        EXPECT_EQ(answer, std::optional<bool>(false));
        EXPECT_EQ(task->saveAsViewController()->alertDetailLabel->text(), c.alert);
        EXPECT_EQ(task->scanResultFileURL(), std::optional<std::string>(composed));
        EXPECT_TRUE(platform::FileManager::fileExists(composed));
    }
    // No refused name may leave anything behind in Documents; the one entry is the file the test
    // put there.
    EXPECT_EQ(listing(documents()), (std::vector<std::string> { "Taken.pdf" }));
    EXPECT_FALSE(platform::FileManager::fileExists(std::filesystem::path(documents()).parent_path().string() + "/outside.pdf"));

    // Cancelling deletes the composed document.
    task->renameFileViewControllerWantsToCancelRenaming(*task->saveAsViewController());
    EXPECT_FALSE(platform::FileManager::fileExists(composed));
    EXPECT_FALSE(task->scanResultFileURL());
}

// Names the file systems take, however odd, are saved as typed; a taken
// folder name is refused for a folder of images.
TEST_P(ScanTask, UnusualNamesAreSavedAsTyped)
{
    struct Case {
        const char* what;
        const char* contentType;
        std::size_t pages;
        std::string name; // "=" for the proposed name typed again with ".pdf"
        std::string saved; // as listed in Documents; empty: refused as taken
    };
    // The storage's child list outlives a test: each idiom has names of its own.
    const auto idiom = idiomName({ GetParam(), 0 });
    // 251 bytes in all, whichever idiom word ends the name: 246 letters and "Phone", or 245 and
    // "Tablet". With ".pdf" that is exactly 255 bytes, the longest file name allowed.
    const auto longest = std::string(251 - idiom.size(), 'n') + idiom;
    const std::vector<Case> cases = {
        { "the longest name", kMPScanContentTypeDocument, 2, longest, longest + ".pdf" },
        { "a newline", kMPScanContentTypeDocument, 2, "two\nlines " + idiom, "two\nlines " + idiom + ".pdf" },
        { "the proposed name with its extension", kMPScanContentTypeDocument, 2, "=", "" },
        { "a taken folder name", kMPScanContentTypePhoto, 3, "Album " + idiom, "" },
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first round uses what gtest has already set up. Later ones need a new task, an empty
        // Documents folder and a delegate with no opened files.
        if (round++ > 0) {
            TearDown();
            delegate = std::make_shared<ScanTaskAppDelegate>();
            SetUp();
        }
        screen()->scanInfo()->setContentType(std::string(c.contentType));
        deliver(writtenPages(c.pages));
        task->scanPreviewControllerWantToSaveAllPages(preview());
        ASSERT_TRUE(spinUntil([&] { return task->scanResultFileURL().has_value(); }));
        const auto proposed = task->saveAsViewController()->itemName();
        // For "=" the name is the proposal plus ".pdf". The extension is added again on saving, so
        // the file ends in ".pdf.pdf": typed text is not trimmed. The table's empty saved name is
        // replaced here, so this case does not count as a refusal.
        auto name = c.name == "=" ? proposed + ".pdf" : c.name;
        auto saved = c.name == "=" ? proposed + ".pdf.pdf" : c.saved;
        // Puts a folder of the wanted name in place first. Three photo pages are saved as a
        // folder, so here the bare name is what collides, without any extension.
        if (std::string(c.contentType) == kMPScanContentTypePhoto)
            std::filesystem::create_directory(std::filesystem::path(documents()) / name);
        std::optional<bool> answer;
        task->renameFileViewControllerWantsToRenameItemWithNewName(*task->saveAsViewController(), name, [&](bool ok) { answer = ok; });
        ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }, 20.0));
        if (saved.empty()) {
            EXPECT_FALSE(*answer);
            EXPECT_EQ(task->saveAsViewController()->alertDetailLabel->text(),
                MPDocumentsStorageTexts::format(platform::localized("cItem%@AlreadyExistsDot"), name));
            // A refused name must not cost the user any page.
            EXPECT_EQ(task->pages().size(), c.pages);
            continue;
        }
        EXPECT_TRUE(*answer);
        ASSERT_TRUE(waitForOpenedFile());
        EXPECT_EQ(listing(documents()), (std::vector<std::string> { saved }));
    }
}

TEST_P(ScanTask, ADocumentIsSavedAsOnePDFUnderTheGivenNameAndOpened)
{
    // Made before the first delivery, so it catches every scan event of the test.
    ScanEventRecorder recorder;
    // Stands for a rotation done earlier. It turns the Rotation event into "used", while the two
    // marks that are not set are reported as "not used".
    MPGANEnvironment::environment().scanInfo().set("Rotate Key", true);
    deliver(writtenPages(3));
    // The storage's child list outlives a test: each idiom has a name of its own.
    const auto name = "Minutes " + idiomName({ GetParam(), 0 });
    saveAs(name);
    ASSERT_TRUE(waitForOpenedFile());
    const auto saved = documents() + "/" + name + ".pdf";
    EXPECT_EQ(delegate->main->opened, (std::vector<std::string> { saved }));
    EXPECT_TRUE(platform::FileManager::fileExists(saved));
    EXPECT_EQ(listing(documents()), (std::vector<std::string> { name + ".pdf" }));
    // A completed save empties both the task's list and the preview's.
    EXPECT_TRUE(task->pages().empty());
    EXPECT_TRUE(preview().scanPages().empty());
    // The whole list is compared, so order and number count too. The label of the last event is
    // the number of pages, 3.
    EXPECT_EQ(recorder.events(), (std::vector<std::string> {
                                     "Perform scan/Rotation/used/0",
                                     "Perform scan/Add Page/not used/0",
                                     "Perform scan/Back to adjust current page/not used/0",
                                     "Scanned image saved/pdf/3/0",
                                 }));
}

TEST_P(ScanTask, OnePhotoPageIsSavedAsACopyOfItsJPEG)
{
    screen()->scanInfo()->setContentType(std::string(kMPScanContentTypePhoto));
    deliver(writtenPages(1));
    const auto source = task->pages().front()->pathToScannedData();
    const auto name = "Holiday " + idiomName({ GetParam(), 0 });
    saveAs(name);
    ASSERT_TRUE(waitForOpenedFile());
    const auto saved = documents() + "/" + name + ".jpeg";
    EXPECT_EQ(delegate->main->opened, (std::vector<std::string> { saved }));
    // The first page of a batch is 40 by 60. The copy must have the same size and get the
    // extension ".jpeg", which was not typed.
    EXPECT_EQ(jpegSize(saved), (platform::Size { 40, 60 }));
}

TEST_P(ScanTask, SeveralPhotoPagesAreSavedAsAFolderOfJPEGs)
{
    ScanEventRecorder recorder;
    screen()->scanInfo()->setContentType(std::string(kMPScanContentTypePhoto));
    const auto pages = writtenPages(3);
    deliver(pages);
    const auto name = "Album " + idiomName({ GetParam(), 0 });
    saveAs(name);
    ASSERT_TRUE(waitForOpenedFile());
    const auto folder = documents() + "/" + name;
    auto names = listing(folder);
    ASSERT_EQ(names.size(), 3u);
    // The folder itself is not what is opened: the main controller gets the first picture in it.
    EXPECT_EQ(delegate->main->opened, (std::vector<std::string> { folder + "/" + names.front() }));
    // Each picture keeps the file name of its page's data file. The widths 40, 41 and 42 differ,
    // so contents saved under another page's name would be noticed.
    for (const auto& page : pages)
        EXPECT_EQ(jpegSize(folder + "/" + platform::FileManager::lastPathComponent(page->pathToScannedData())),
            jpegSize(page->pathToScannedData()));
    const auto events = recorder.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "Scanned image saved/jpeg/3/0");
}

// Which of the three saves the task makes follows from the content type and the number of pages: a
// document of three pages, one photo page, or three photo pages.
enum class SaveKind { Document, OneImage, Folder };
enum class SaveFault {
    None,
    ReadOnlyDocuments, // the storage (or the folder's move) is refused
    FullDocuments, // the copy into the Documents folder runs out of room
    ReadOnlyTemporary, // the result cannot be renamed where it was made
    PageFileGone, // a page's file went missing before the save
    AllPageFilesGone, // no document can be written
};

struct SaveCase {
    const char* what;
    SaveKind kind;
    SaveFault fault;
};

// Each save, and each way it can fail: a failure keeps every page and the
// preview, the dialog says why and hears NO, nothing is left in Documents,
// and once the fault is gone the same dialog saves every page.
TEST_P(ScanTask, ASaveThatFailsKeepsThePagesAndSaysSo)
{
    const std::vector<SaveCase> cases = {
        { "document", SaveKind::Document, SaveFault::None },
        { "document, read-only Documents", SaveKind::Document, SaveFault::ReadOnlyDocuments },
        { "document, full Documents", SaveKind::Document, SaveFault::FullDocuments },
        { "document, rename refused", SaveKind::Document, SaveFault::ReadOnlyTemporary },
        { "document, no PDF written", SaveKind::Document, SaveFault::AllPageFilesGone },
        { "one image", SaveKind::OneImage, SaveFault::None },
        { "one image, read-only Documents", SaveKind::OneImage, SaveFault::ReadOnlyDocuments },
        { "one image, full Documents", SaveKind::OneImage, SaveFault::FullDocuments },
        { "folder", SaveKind::Folder, SaveFault::None },
        { "folder, read-only Documents", SaveKind::Folder, SaveFault::ReadOnlyDocuments },
        { "folder, full Documents", SaveKind::Folder, SaveFault::FullDocuments },
        { "folder, a page's copy fails", SaveKind::Folder, SaveFault::PageFileGone },
    };
    using scanning_testing::FolderFault;
    // Counts the cases that got as far as naming, as it is raised where the name is made. Skipped
    // cases leave it alone, so the first case that really runs still uses the fixture's own
    // SetUp().
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // These three faults are put on by mounting over a folder, which needs the private mount
        // points. The faults that just delete page files can run anywhere.
        const bool needsMount = c.fault == SaveFault::ReadOnlyDocuments || c.fault == SaveFault::FullDocuments
            || c.fault == SaveFault::ReadOnlyTemporary;
        if (needsMount && !kPrivateMounts) {
            std::cout << "[ SKIPPED  ] " << c.what << ": no mount points of our own here\n";
            continue;
        }
        // A task of its own for each case: a save ends the task's stack.
        if (round > 0) {
            TearDown();
            delegate = std::make_shared<ScanTaskAppDelegate>();
            SetUp();
        }
        screen()->scanInfo()->setContentType(
            std::string(c.kind == SaveKind::Document ? kMPScanContentTypeDocument : kMPScanContentTypePhoto));
        const auto pages = writtenPages(c.kind == SaveKind::OneImage ? 1 : 3);
        deliver(pages);
        // The files go after the delivery and before the save. Taking the second of three means
        // one copy succeeds before the next fails, so a half-filled folder has to be cleared away.
        if (c.fault == SaveFault::PageFileGone)
            std::filesystem::remove(pages[1]->pathToScannedData());
        if (c.fault == SaveFault::AllPageFilesGone)
            for (const auto& page : pages)
                std::filesystem::remove(page->pathToScannedData());

        task->scanPreviewControllerWantToSaveAllPages(preview());
        // The round number gives every case a name of its own, since the storage remembers names
        // from earlier saves.
        const auto name = std::string("Save ") + std::to_string(++round) + " " + idiomName({ GetParam(), 0 });
        if (c.fault == SaveFault::AllPageFilesGone) {
            // Nothing to name: no dialog, only the failure.
            ASSERT_TRUE(spinUntil([&] { return task->alertView() != nullptr; }));
            EXPECT_EQ(task->alertView()->title(), platform::localized("cTheDocumentHasNotBeenSavedDot"));
            EXPECT_EQ(task->saveAsViewController()->state(), MPRenameViewController::StateNone);
            EXPECT_FALSE(task->scanResultFileURL());
            EXPECT_EQ(task->pages(), pages);
            continue;
        }
        ASSERT_TRUE(spinUntil([&] { return task->scanResultFileURL().has_value(); }));
        auto dialog = task->saveAsViewController();
        ASSERT_EQ(dialog->state(), MPRenameViewController::StateEditing);

        std::optional<bool> answer;
        bool pageFilesAtAnswer = false;
        // Looks at the page files at the moment of the answer, because after a successful save the
        // task lets go of its pages. A file the test itself removed, index 1 in the missing-file
        // case, is left out.
        const auto answered = [&](bool ok) {
            answer = ok;
            pageFilesAtAnswer = true;
            for (std::size_t i = 0; i < pages.size(); ++i)
                if (i != 1 || c.fault != SaveFault::PageFileGone)
                    pageFilesAtAnswer = pageFilesAtAnswer && platform::FileManager::fileExists(pages[i]->pathToScannedData());
        };
        {
            // The fault lasts as long as this object, so it ends with the block. The checks and
            // the second save below then work on the ordinary folders.
            std::optional<FolderFault> fault;
            if (c.fault == SaveFault::ReadOnlyDocuments)
                fault.emplace(documents(), FolderFault::Kind::ReadOnly);
            if (c.fault == SaveFault::FullDocuments)
                fault.emplace(documents(), FolderFault::Kind::Full);
            if (c.fault == SaveFault::ReadOnlyTemporary)
                fault.emplace(platform::Container::temporaryDirectory(), FolderFault::Kind::ReadOnly);
            // A fault that did not take hold would let the save succeed and say nothing about
            // failures, so the test stops here.
            ASSERT_TRUE(!fault || fault->active());
            dialog->nameTextField->setText(name);
            // Called directly, not through the dialog's button, so that the answer can be caught.
            // The text field is filled as well to keep the dialog in step with the name.
            task->renameFileViewControllerWantsToRenameItemWithNewName(*dialog, name, answered);
            ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }, 20.0));
        }
        // The pages' own files are never moved away.
        EXPECT_TRUE(pageFilesAtAnswer);
        EXPECT_FALSE(platform::FileManager::fileExists(platform::Container::temporaryDirectory() + "/" + name + ".jpeg"));
        if (c.fault == SaveFault::None) {
            EXPECT_TRUE(*answer);
            ASSERT_TRUE(waitForOpenedFile());
            EXPECT_TRUE(task->pages().empty());
            continue;
        }
        EXPECT_FALSE(*answer);
        EXPECT_EQ(dialog->state(), MPRenameViewController::StateAlert);
        // A refused rename of the temporary file brings the alert without a detail text. The other
        // failures name what was not saved, a document or an image; a folder of photos uses the
        // image text.
        const auto why = c.fault == SaveFault::ReadOnlyTemporary ? std::string()
            : platform::localized(c.kind == SaveKind::Document ? "cTheDocumentHasNotBeenSavedDot" : "cTheImageHasNotBeenSavedDot");
        EXPECT_EQ(dialog->alertDetailLabel->text(), why);
        EXPECT_EQ(task->pages(), pages);
        EXPECT_EQ(preview().scanPages(), pages);
        // Checked with the fault already lifted, so this lists the real Documents folder.
        EXPECT_TRUE(listing(documents()).empty());
        EXPECT_FALSE(platform::FileManager::fileExists(platform::Container::temporaryDirectory() + "/" + name));
        EXPECT_TRUE(delegate->main->opened.empty());
        // This fault cannot be lifted: the page's file is still missing, so a second try would
        // fail the same way.
        if (c.fault == SaveFault::PageFileGone)
            continue;

        // The fault is gone: the same dialog saves every page.
        dialog->ok();
        // Without the reset the wait below would end at once on the old refusal.
        answer.reset();
        task->renameFileViewControllerWantsToRenameItemWithNewName(*dialog, name + " again", answered);
        ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }, 20.0));
        EXPECT_TRUE(*answer);
        ASSERT_TRUE(waitForOpenedFile());
        const auto saved = documents() + "/" + name + " again";
        // Checks the saved result for each kind: a PDF with content, a picture of full size, or a
        // folder with as many files as there are pages.
        switch (c.kind) {
        case SaveKind::Document:
            EXPECT_GT(std::filesystem::file_size(saved + ".pdf"), 0u);
            break;
        case SaveKind::OneImage:
            EXPECT_EQ(jpegSize(saved + ".jpeg"), (platform::Size { 40, 60 }));
            break;
        case SaveKind::Folder:
            EXPECT_EQ(listing(saved).size(), pages.size());
            break;
        }
        EXPECT_TRUE(task->pages().empty());
    }
}

// How the save-as dialog tells that nothing was saved (reference
// pictures): a document saved to a read-only Documents folder.
TEST_P(ScanTask, AFailedSaveLooks)
{
    if (!kPrivateMounts)
        GTEST_SKIP() << "no mount points of our own here";
    deliver(writtenPages(2));
    task->scanPreviewControllerWantToSaveAllPages(preview());
    ASSERT_TRUE(spinUntil([&] { return task->scanResultFileURL().has_value(); }));
    auto dialog = task->saveAsViewController();
    const auto name = "Refused " + idiomName({ GetParam(), 0 });
    {
        // Lifted again before the picture is taken; by then the dialog has already reached its
        // alert state.
        scanning_testing::FolderFault readOnly(documents(), scanning_testing::FolderFault::Kind::ReadOnly);
        ASSERT_TRUE(readOnly.active());
        dialog->nameTextField->setText(name);
        dialog->rename();
        ASSERT_TRUE(spinUntil([&] { return dialog->state() == MPRenameViewController::StateAlert; }, 20));
    }
    // The alert may have changed the dialog's layout, so it is brought up to date before the
    // window is drawn.
    window->layoutIfNeeded();
    auto image = platform::snapshotView(*window, 1);
    ASSERT_TRUE(image.ok());
    // Each idiom has its own reference picture, as the windows differ: 1024 by 768 against 320 by
    // 568.
    platform::testing::expectMatchesReference(*image.value(),
        GetParam() == UserInterfaceIdiom::Pad ? "scan-save-failed-pad.png" : "scan-save-failed-phone.png");
}

TEST_P(ScanTask, TheScanURLReturnsToTheScanScreen)
{
    deliver(writtenPages(1));
    EXPECT_EQ(stackDepth(), 2u);
    // Scheme and host both count: the right scheme with another host is refused, and so is the
    // right host under another scheme.
    EXPECT_TRUE(task->canHandeURL(*platform::URL::parse("wexmoor://scan")));
    EXPECT_FALSE(task->canHandeURL(*platform::URL::parse("wexmoor://capture")));
    EXPECT_FALSE(task->canHandeURL(*platform::URL::parse("other://scan")));
    // Handling the URL takes the preview off the stack, from depth 2 back to 1.
    EXPECT_TRUE(task->handleURL(*platform::URL::parse("wexmoor://scan")));
    EXPECT_EQ(stackDepth(), 1u);
}

// Runs every TEST_P above twice, once per idiom, with idiomName() supplying the suffix of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Idioms, ScanTask, ::testing::Values(UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad), idiomName);

} // namespace scan_task_test
