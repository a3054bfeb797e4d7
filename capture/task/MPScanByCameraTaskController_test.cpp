// The capture task driven as the camera, the boundary screen, the preview,
// the exit alert and the save-as dialog drive it: its rules (photo sizes,
// preview scales, resolutions, machine names, page names), the capture
// stack's shapes, naming and saving into the documents storage, and the
// analytics of a saved capture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/tasks/MPTaskControllerFactory.h"
#include "capture/task/MPCapturePage.h"
#include "capture/task/MPScanByCameraInterface.h"
#include "capture/task/MPScanByCameraTaskController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/HandOffHold.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/media/Camera.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "scanning/screens_testing/ScanTaskApplication.h"
#include "scanning/testing/FolderFault.h"
#include "ui/MPDisabledWorkflowViewController.h"
#include "ui/shell/MPMainController.h"

namespace capture_task_test {

using platform::UserInterfaceIdiom;
using platform::testing::spinUntil;

// Mount points of our own for the read-only Documents folder, taken
// before any thread starts.
const bool kPrivateMounts = scanning_testing::enterPrivateMounts();

// One container for the whole program: the main documents storage keeps
// the root it was made with.
class CaptureTaskContainer : public ::testing::Environment {
private:
    // Made while the program's statics are initialised and kept until the environment is
    // destroyed, so every test sees the same documents folder. A container per test would leave
    // the storage pointing at a root that is gone.
    platform::testing::TemporaryContainer m_container;
};
// The test framework takes ownership of the environment and deletes it; the pointer exists only so
// that the registration runs before main. Statics of one source file are initialised in order, so
// the private mounts above are taken first.
const auto* const kCaptureTaskContainer = ::testing::AddGlobalTestEnvironment(new CaptureTaskContainer());

using AppDelegate = scan_screens_testing::ScanTaskAppDelegate;

// The analytics hits, "category/action/label" for events and "screen" for views.
class HitRecorder {
public:
    // The transport captures this, so a recorder must stay in place while it is installed.
    // Tracking is switched on last, when there is already somewhere for a hit to go.
    HitRecorder()
    {
        MPGANClient::sharedInstance()->setTransport([this](const MPGANHit& hit) {
            // The lock lets a hit arrive on a thread other than the one that reads the list.
            std::lock_guard lock(m_mutex);
            // A key the hit lacks reads as an empty string instead of throwing. An event without a
            // label therefore ends in a slash, as in "Perform scan by camera/Framewise/".
            const auto field = [&hit](const char* key) { return hit.count(key) ? hit.at(key) : std::string(); };
            if (field("&t") == "event")
                m_hits.push_back(field("&ec") + "/" + field("&ea") + "/" + field("&el"));
            else
                m_hits.push_back(field("&cd"));
        });
        MPGANEnvironment::environment().enableGATracking(true);
    }
    // The reverse of the constructor: tracking stops first, then the transport that points at this
    // object is removed, and only after the body do the list and its mutex go.
    ~HitRecorder()
    {
        MPGANEnvironment::environment().enableGATracking(false);
        MPGANClient::sharedInstance()->setTransport(nullptr);
    }
    // Matches the whole string, so an event without a label has to be asked for with its trailing
    // slash.
    bool contains(const std::string& hit)
    {
        std::lock_guard lock(m_mutex);
        return std::find(m_hits.begin(), m_hits.end(), hit) != m_hits.end();
    }
    // Returns copies in the order the hits arrived, so a test can compare both the sequence and
    // the number of hits. rfind from position 0 matches only at the start of the string.
    std::vector<std::string> withPrefix(const std::string& prefix)
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> found;
        for (const auto& hit : m_hits)
            if (hit.rfind(prefix, 0) == 0)
                found.push_back(hit);
        return found;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_hits;
};

// Drawn at scale 1, so the size in points is the size in pixels and the size rules see exactly the
// numbers passed in. For 640 x 480 the dark bar starts at (128, 96) and is 192 wide and 48 high.
platform::ImageRef photo(int width, int height)
{
    platform::ImageRenderer renderer({ double(width), double(height) }, 1, true);
    renderer.context().setFillColor(platform::Color::white(0.9));
    renderer.context().fillRect({ 0, 0, double(width), double(height) });
    renderer.context().setFillColor(platform::Color::white(0.2));
    renderer.context().fillRect({ width * 0.2, height * 0.2, width * 0.3, height * 0.1 });
    return renderer.image();
}

// ---- Rules ----

TEST(CaptureTaskRules, PhotoSizesThatGoToTheBoundaryScreen)
{
    struct Case {
        double width, height;
        bool framewise;
    };
    // The shorter side needs 1936 and the longer one 2592, in either orientation. 1936 x 2592 just
    // passes; 1935 x 2592 and 1936 x 2591 each miss one limit by a single pixel and are refused.
    const Case cases[] = {
        { 1936, 2592, true }, { 2592, 1936, true }, { 3264, 2448, true }, { 4032, 3024, true },
        { 1935, 2592, false }, { 2592, 1935, false }, { 1936, 2591, false }, { 640, 480, false }, { 0, 0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPScanByCameraTaskController::isFramewiseImageSize({ c.width, c.height }), c.framewise) << c.width << " x " << c.height;
}

TEST(CaptureTaskRules, PreviewScaleFactorsByIdiom)
{
    struct Case {
        std::optional<UserInterfaceIdiom> idiom;
        double width, height, factor;
    };
    // The smaller of the two quotients wins, and in these cases that is the width's. A phone with
    // 2448 x 3264 has 230 / 2448 = 0.094 against 332 / 3264 = 0.102; a tablet with 640 x 480 has
    // 415 / 640 = 0.648 against 604 / 480 = 1.258. No idiom counts as a phone.
    const Case cases[] = {
        { UserInterfaceIdiom::Phone, 2448, 3264, 230.0 / 2448 },
        { UserInterfaceIdiom::Pad, 2448, 3264, 415.0 / 2448 },
        { std::nullopt, 2448, 3264, 230.0 / 2448 },
        { UserInterfaceIdiom::Phone, 3264, 2448, 230.0 / 3264 },
        { UserInterfaceIdiom::Pad, 640, 480, 415.0 / 640 },
    };
    for (const auto& c : cases) {
        // The current device is shared by the whole process, so the idiom is set before each call
        // and cleared after the loop; a value left behind would change the scale factors and
        // screens of later tests.
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        EXPECT_DOUBLE_EQ(MPScanByCameraTaskController::previewScaleFactor({ c.width, c.height }), c.factor) << c.width << " x " << c.height;
    }
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    EXPECT_NEAR(230.0 / 2448, 0.0939, 1e-4);
    EXPECT_NEAR(415.0 / 2448, 0.1695, 1e-4);
}

TEST(CaptureTaskRules, ResolutionFromMetadata)
{
    struct Case {
        const char* name;
        platform::Value metadata;
        platform::Size resolution;
    };
    // Both keys are set in each dictionary made here; the missing keys are covered by the null
    // value and the empty dictionary in the table.
    auto with = [](platform::Value width, platform::Value height) {
        auto metadata = platform::Value::dictionary();
        metadata["DPIWidth"] = std::move(width);
        metadata["DPIHeight"] = std::move(height);
        return metadata;
    };
    // Width and height fall back separately: -72 by 150 gives 300 by 150, so one bad value does
    // not discard the good one beside it.
    const Case cases[] = {
        { "none", platform::Value(), { 300, 300 } },
        { "empty", platform::Value::dictionary(), { 300, 300 } },
        { "zero", with(0.0, 0.0), { 300, 300 } },
        { "negative", with(-72.0, 150.0), { 300, 150 } },
        { "given", with(200.0, 400.0), { 200, 400 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPScanByCameraTaskController::scanResolutionWithImageMetadata(c.metadata), c.resolution) << c.name;
}

TEST(CaptureTaskRules, MachineNamesFromTheDeviceSetting)
{
    struct Case {
        const char* machine;
        bool enough;
    };
    // The lowest names that pass are iPhone3, iPad2,5 and iPod5, so for iPad2 the number after the
    // comma decides as well. The match is case-sensitive and unknown families are refused. The
    // last row has a number too large for a 64-bit integer, which must still count as a recent
    // phone and not wrap round or fail.
    const Case cases[] = {
        { "iPhone3,1", true }, { "iPhone2,1", false }, { "iPhone7,2", true },
        { "iPad2,5", true }, { "iPad2,4", false },
        { "iPod5,1", true }, { "iPod4,1", false },
        { "x86_64", false }, { "i386", false }, { "iphone7,2", false },
        { "iPhone99999999999999999999999,1", true },
    };
    for (const auto& c : cases) {
        // The setting is read again on each call, not remembered from the first one; otherwise
        // every row would get the first row's answer.
        platform::environment::set("STEWARD_DEVICE_MACHINE", c.machine);
        EXPECT_EQ(MPScanByCameraInterface::isCurrentDeviceHaveEnoughCameraResolution(), c.enough) << c.machine;
    }
    // Must go before the idiom loop below, since the setting would take the place of the idiom's
    // default machine name.
    platform::environment::unset("STEWARD_DEVICE_MACHINE");
    // The defaults of both idioms pass.
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        EXPECT_TRUE(MPScanByCameraInterface::isCurrentDeviceHaveEnoughCameraResolution());
    }
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

TEST(CaptureTaskRules, PageNames)
{
    // 14 March 2015, 09:26:53 local time.
    std::tm when {};
    // tm_year counts from 1900 and tm_mon from 0, so 115 and 2 mean March 2015.
    when.tm_year = 115;
    when.tm_mon = 2;
    when.tm_mday = 14;
    when.tm_hour = 9;
    when.tm_min = 26;
    when.tm_sec = 53;
    // A negative value lets mktime work out whether daylight saving applies on that day, so the
    // hour stays 9 in whatever time zone the test runs.
    when.tm_isdst = -1;
    const auto date = platform::Date(static_cast<double>(std::mktime(&when)));
    struct Case {
        unsigned index;
        const char* name;
    };
    // Index 0 leaves the number out entirely; other indexes are padded to three digits, so 7
    // becomes 007 and 123 stays as it is.
    const Case cases[] = { { 0, "capture 2015_03_14 09-26-53" }, { 7, "capture007 2015_03_14 09-26-53" },
        { 123, "capture123 2015_03_14 09-26-53" } };
    for (const auto& c : cases) {
        MPCapturePage page(c.index, date);
        EXPECT_EQ(page.name(), c.name);
        // The same for all three indexes: this is the form the PDF takes its name from, whichever
        // page is last.
        EXPECT_EQ(page.nameWithoutIndex(), "capture 2015_03_14 09-26-53");
    }
}

TEST(CaptureTaskRules, TheInterfaceIsSharedAndTheTaskRegistered)
{
    // The serial number makes no difference, given or not: the one shared interface comes back, so
    // pointers can be compared.
    EXPECT_EQ(MPScanByCameraInterface::initWithSerialNumber(std::string("SN-1")), MPScanByCameraInterface::sharedInterface());
    EXPECT_EQ(MPScanByCameraInterface::initWithSerialNumber(std::nullopt), MPScanByCameraInterface::sharedInterface());
    EXPECT_EQ(MPScanByCameraInterface::sharedInterface()->identifier(), "scan.by.camera");
    auto classes = MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier("scan.by.camera");
    ASSERT_TRUE(classes);
    // A second registration of the class, or another class under the same identifier, would show
    // up here as a size other than 1.
    ASSERT_EQ(classes->size(), 1u) << "one capture task class in the process";
    EXPECT_EQ(classes->front(), &MPScanByCameraTaskController::staticClass());
}

// ---- The flow ----

struct Stage {
    // The order matters. The idiom and the camera come first because the task picks its content by
    // them, and the delegate is installed before the task is made. The process-wide values set
    // here are undone in the destructor, so only one stage should be alive at a time.
    explicit Stage(UserInterfaceIdiom idiom)
    {
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        camera = platform::CameraDevice::makeFeedCamera();
        platform::CameraDevice::setBackCameraForTesting(camera);
        const bool pad = idiom == UserInterfaceIdiom::Pad;
        window = platform::makeView<platform::Window>(platform::Rect { 0, 0, pad ? 1024.0 : 320.0, pad ? 768.0 : 568.0 });
        delegate->stageWindow = window;
        platform::Application::sharedApplication()->setDelegate(delegate);
        task = std::make_shared<MPScanByCameraTaskController>();
        // Asking for the content makes the camera container, so the test camera must already be in
        // place; without it the task would answer with the screen that says the feature is
        // missing.
        holder = std::make_shared<platform::NavigationController>(task->contentViewController());
        window->setRootViewController(holder);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    ~Stage()
    {
        // The task lets go of its screens and pages while the window, the delegate and the test
        // camera are still there; the process-wide values are cleared only afterwards.
        task->clearResources();
        window->setHidden(true);
        platform::Application::sharedApplication()->setDelegate(nullptr);
        platform::CameraDevice::setBackCameraForTesting(nullptr);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    // A copy would run the destructor twice and clear the process-wide values under the stage
    // still in use.
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // The bottom of the stack comes first. The camera and the preview are recognised as the very
    // objects the task holds; the boundary screen is recognised by its class, so any instance of
    // it counts.
    [[nodiscard]] std::vector<std::string> stack() const
    {
        std::vector<std::string> names;
        for (const auto& screen : task->navigationController()->viewControllers()) {
            if (screen == task->captureViewController())
                names.push_back("camera");
            else if (screen == task->previewController())
                names.push_back("preview");
            else if (screen && screen->isKindOfClass(MPCaptureAdjustBoundariesViewController::staticClass()))
                names.push_back("boundary");
            else
                names.push_back("other");
        }
        return names;
    }
    // A photo as the camera delivers it, made into a page.
    [[nodiscard]] bool takePage(int width = 640, int height = 480)
    {
        const auto before = task->pages().size();
        // Holding the old last page keeps its address from being used again, so a different
        // pointer at the end of the list surely means a new page.
        const auto last = before ? task->pages().back() : nullptr;
        task->captureViewControllerDidCaptureImage(*task->captureViewController(), photo(width, height));
        // Accepts an appended page as well as a replaced one. With one page before, both two pages
        // and one new page in its place pass, since 1 + 1 > 1 and the last pointer differs. With
        // none before, the list must have grown. It suits photos below the boundary screen's size,
        // as larger ones do not become a page directly.
        return spinUntil([&] { return !task->isComposingPage() && task->pages().size() + (last != nullptr) > before && (!last || task->pages().back() != last); });
    }

    std::shared_ptr<platform::CameraDevice> camera;
    std::shared_ptr<platform::Window> window;
    // Made by its initialiser before the constructor body runs, which already needs it to hand
    // over the window.
    std::shared_ptr<AppDelegate> delegate = std::make_shared<AppDelegate>();
    std::shared_ptr<MPScanByCameraTaskController> task;
    std::shared_ptr<platform::NavigationController> holder;
};

class CaptureTaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Takes the hits and drops them. A test that wants to read them makes a HitRecorder, which
        // puts its own transport in this place.
        MPGANClient::sharedInstance()->setTransport([](const MPGANHit&) { });
        // Both coach marks count as already shown, so neither appears over the camera or the
        // preview while a test drives them.
        platform::UserDefaults::standardUserDefaults()->setBool(true, "kMPCaptureCoachmarkWasShown");
        platform::UserDefaults::standardUserDefaults()->setBool(true, "kMPScanPreviewCoachmarkWasShown");
        // Kept by the shared analytics environment, so what one test collected would otherwise be
        // carried into the next.
        MPGANEnvironment::environment().scanInfo() = platform::Value::dictionary();
    }
    void TearDown() override { MPGANClient::sharedInstance()->setTransport(nullptr); }
};

TEST_F(CaptureTaskTest, TheTileShowsTheCameraOrSaysTheFeatureIsMissing)
{
    struct Case {
        const char* name;
        bool camera;
        const char* machine;
        bool cameraScreen;
    };
    // A camera and a recent enough machine are both required; each of the last two rows takes away
    // one of them.
    const Case cases[] = {
        { "camera, recent phone", true, "iPhone7,2", true },
        { "no camera", false, "iPhone7,2", false },
        { "camera, old phone", true, "iPhone2,1", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::environment::set("STEWARD_DEVICE_MACHINE", c.machine);
        // Set before the task is made and asked for its content, because the task keeps the screen
        // it chose the first time.
        platform::CameraDevice::setBackCameraForTesting(c.camera ? platform::CameraDevice::makeFeedCamera() : nullptr);
        auto task = std::make_shared<MPScanByCameraTaskController>();
        EXPECT_TRUE(task->isAlwaysAccessible());
        EXPECT_EQ(task->title(), "Document Capture");
        auto content = task->contentViewController();
        EXPECT_EQ(content == task->cameraHolder(), c.cameraScreen);
        if (!c.cameraScreen) {
            auto disabled = std::dynamic_pointer_cast<MPDisabledWorkflowViewController>(content);
            // The checks below read through this pointer, so the test stops here if the content is
            // some other screen.
            ASSERT_TRUE(disabled);
            EXPECT_EQ(disabled->imageName(), "Image_Capture");
            EXPECT_EQ(disabled->titleText(), "Capture");
            EXPECT_NE(disabled->descriptionMessage().find("iPhone"), std::string::npos) << disabled->descriptionMessage();
        }
        EXPECT_EQ(task->contentViewController(), content) << "made once";
    }
    platform::environment::unset("STEWARD_DEVICE_MACHINE");
    platform::CameraDevice::setBackCameraForTesting(nullptr);
}

TEST_F(CaptureTaskTest, TheCaptureStackThroughAddingDiscardingAndMovingPages)
{
    Stage stage(UserInterfaceIdiom::Phone);
    // The camera screen is put into its container only after the run loop has turned, so the stack
    // is looked at once the container has it.
    ASSERT_TRUE(spinUntil([&] { return stage.task->cameraHolder()->embeddedController() != nullptr; }));
    EXPECT_EQ(stage.stack(), (std::vector<std::string> { "camera" }));

    // A small photo is a page at once, shown on the preview.
    ASSERT_TRUE(stage.takePage());
    EXPECT_EQ(stage.task->pages().size(), 1u);
    // The window takes no touches while a page is being composed; this checks that they are given
    // back once the page is there.
    EXPECT_TRUE(stage.window->isUserInteractionEnabled());
    EXPECT_EQ(stage.stack(), (std::vector<std::string> { "camera", "preview" }));
    // The camera delivers no metadata, so the page gets the default in both directions.
    EXPECT_EQ(stage.task->pages()[0]->scanResolution(), (platform::Size { 300, 300 }));
    ASSERT_TRUE(stage.task->pages()[0]->previewImage());
    // 640 x 480 scaled by 230 / 640.
    EXPECT_EQ(stage.task->pages()[0]->previewImage()->size().width, 230);
    // 480 x 230 / 640 is 172.5, which is no whole number of pixels; the tolerance accepts rounding
    // either way.
    EXPECT_NEAR(stage.task->pages()[0]->previewImage()->size().height, 172.5, 0.5);
    EXPECT_TRUE(stage.task->pages()[0]->isKindOfClass(MPCapturePage::staticClass()));

    // Another page: the camera again, then a second page.
    stage.task->scanPreviewControllerWantToScanNextPage(*stage.task->previewController());
    EXPECT_EQ(stage.stack(), (std::vector<std::string> { "camera" }));
    // With the flag down the next photo is appended; with it up, composing replaces the last page.
    // Asking for the next page is what lowers it.
    EXPECT_FALSE(stage.task->isLastPictureWasAddedToPages());
    ASSERT_TRUE(stage.takePage(480, 640));
    ASSERT_EQ(stage.task->pages().size(), 2u);
    // Composed again while the last picture is added: it replaces the last page.
    auto second = stage.task->pages()[1];
    // No next page was asked for since the second photo, so the flag is still up and this image
    // takes the second page's place.
    stage.task->composePageWithImage(photo(400, 300));
    ASSERT_TRUE(spinUntil([&] { return stage.task->pages().back() != second; }));
    EXPECT_EQ(stage.task->pages().size(), 2u);

    // Moving the last page leaves the preview alone.
    stage.task->pages()[0]->setIndex(0);
    // The indexes are set by hand so that the move has known numbers to change: the first page
    // goes from 0 to 1 and the second from 1 to 0, in step with their places in the list.
    stage.task->pages()[1]->setIndex(1);
    auto first = stage.task->pages()[0];
    stage.task->movePageAtIndex(1, 0);
    EXPECT_EQ(stage.task->pages()[1], first);
    EXPECT_EQ(stage.task->pages()[1]->index(), 1u);
    EXPECT_EQ(stage.task->pages()[0]->index(), 0u);
    EXPECT_EQ(stage.stack(), (std::vector<std::string> { "preview" }));
    // The screens under the preview are gone and the last page is now a different one, so there is
    // nothing to go back to for taking it again.
    EXPECT_FALSE(stage.task->scanPreviewControllerCanRescanLastPage(*stage.task->previewController()));

    // Discarding the last of two keeps the preview; the only one returns to the camera.
    stage.task->scanPreviewControllerWantToDiscardPageAtIndex(*stage.task->previewController(), 1);
    EXPECT_EQ(stage.task->pages().size(), 1u);
    EXPECT_EQ(stage.stack(), (std::vector<std::string> { "preview" }));
    // The stack held only the preview, so the camera has to be put back on it, not merely popped
    // to.
    stage.task->scanPreviewControllerWantToDiscardPageAtIndex(*stage.task->previewController(), 0);
    EXPECT_TRUE(stage.task->pages().empty());
    EXPECT_EQ(stage.stack(), (std::vector<std::string> { "camera" }));
}

TEST_F(CaptureTaskTest, PhotosThatMakeNoPageLeaveTheWindowTakingTouches)
{
    Stage stage(UserInterfaceIdiom::Phone);
    HitRecorder hits;
    // A missing photo is tried at both entrances: as the camera's answer, and directly at the
    // composing step.
    stage.task->captureViewControllerDidCaptureImage(*stage.task->captureViewController(), nullptr);
    stage.task->composePageWithImage(nullptr);
    // Checked without turning the run loop: a missing image must not even begin a composition,
    // since the window would then wait for a page that never comes.
    EXPECT_FALSE(stage.task->isComposingPage());
    EXPECT_TRUE(stage.window->isUserInteractionEnabled());
    EXPECT_TRUE(stage.task->pages().empty());
    EXPECT_TRUE(hits.withPrefix("Perform scan by camera").empty());

    // A small photo is composed directly; a large one goes to the boundary screen.
    ASSERT_TRUE(stage.takePage(1935, 2592));
    // 1935 x 2592 is one pixel short on its shorter side, so the photo becomes a page as it is and
    // the event records the reason.
    EXPECT_TRUE(hits.contains("Perform scan by camera/Framewise hardware limitation/"));
    stage.task->scanPreviewControllerWantToScanNextPage(*stage.task->previewController());
    // Exactly the smallest size that qualifies, so the photo stops at the boundary screen and no
    // page is made yet.
    stage.task->captureViewControllerDidCaptureImage(*stage.task->captureViewController(), photo(1936, 2592));
    EXPECT_TRUE(hits.contains("Perform scan by camera/Framewise/"));
    EXPECT_EQ(stage.stack(), (std::vector<std::string> { "camera", "boundary" }));
    // The boundary screen goes on working on the photo after it is pushed. Waiting for it keeps
    // that work from running on while the stage is taken down, and the long limit allows for slow
    // machines.
    ASSERT_TRUE(spinUntil([&] { return !stage.task->adjustBoundariesViewController()->isBusy(); }, 120));
}

TEST_F(CaptureTaskTest, LeavingWithPagesAsksFirst)
{
    struct Case {
        const char* answer;
        std::vector<std::string> stack;
        bool dismissed;
    };
    const Case cases[] = {
        { "cNo", { "camera", "preview" }, false },
        { "cYes", {}, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Stage stage(UserInterfaceIdiom::Phone);
        struct Delegate : MPTaskControllerDelegate {
            int dismissals { 0 };
            void taskControllerShouldDismiss(MPTaskController&) override { ++dismissals; }
        };
        // The test keeps its own reference, so the delegate stays alive however the task holds it.
        auto delegate = std::make_shared<Delegate>();
        stage.task->setDelegate(delegate);
        ASSERT_TRUE(stage.takePage());
        // The camera shown again (the next page), then cancelled.
        stage.task->scanPreviewControllerWantToScanNextPage(*stage.task->previewController());
        stage.task->captureViewControllerDidCancel(*stage.task->captureViewController());
        auto alert = stage.task->exitCaptureFlowAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Leave Document Capture");
        // The alert alone dismisses nothing; the task waits for the answer.
        EXPECT_EQ(delegate->dismissals, 0);
        const bool yes = std::string(c.answer) == "cYes";
        // Yes is the alert's cancel button and No the first other one, so the indexes are taken
        // from the alert and not assumed.
        stage.task->didDismissWithButtonIndex(*alert, yes ? alert->cancelButtonIndex() : alert->firstOtherButtonIndex());
        EXPECT_EQ(delegate->dismissals, c.dismissed ? 1 : 0);
        if (!c.dismissed) {
            // No brings the preview back above the camera with its page, and raises the flag
            // again: the page shown is once more the last picture, and composing would replace it.
            EXPECT_EQ(stage.stack(), c.stack);
            EXPECT_EQ(stage.task->pages().size(), 1u);
            EXPECT_TRUE(stage.task->isLastPictureWasAddedToPages());
        } else {
            EXPECT_TRUE(stage.task->pages().empty());
        }
    }
    // Without pages the task is dismissed at once.
    Stage stage(UserInterfaceIdiom::Phone);
    // With no pages there is nothing to lose, so no alert is made.
    stage.task->captureViewControllerDidCancel(*stage.task->captureViewController());
    EXPECT_FALSE(stage.task->exitCaptureFlowAlert());
}

TEST_F(CaptureTaskTest, TheCaptureURLShowsTheCamera)
{
    Stage stage(UserInterfaceIdiom::Phone);
    ASSERT_TRUE(stage.takePage());
    struct Case {
        const char* url;
        bool accepted;
    };
    // Scheme and host must both match; each refused row changes one of them.
    const Case cases[] = { { "wexmoor://capture", true }, { "wexmoor://scan", false }, { "other://capture", false } };
    for (const auto& c : cases) {
        auto url = *platform::URL::parse(c.url);
        EXPECT_EQ(stage.task->canHandeURL(url), c.accepted) << c.url;
    }
    // Called with the preview on top, so the answer also has to bring the stack back down to the
    // camera.
    EXPECT_TRUE(stage.task->handleURL(*platform::URL::parse("wexmoor://capture")));
    EXPECT_EQ(stage.stack(), (std::vector<std::string> { "camera" }));
}

TEST_F(CaptureTaskTest, TheCameraGoneOnReturnGoesHome)
{
    Stage stage(UserInterfaceIdiom::Phone);
    struct Delegate : MPTaskControllerDelegate {
        int homes { 0 };
        void taskControllerShouldGoHome(MPTaskController&) override { ++homes; }
    };
    auto delegate = std::make_shared<Delegate>();
    stage.task->setDelegate(delegate);
    stage.task->backgroundTaskWillEnterForeground();
    // The condition never holds, so this turns the run loop for the full delay and a little more.
    // Without the wait, the count of 0 below would be read before the camera check had run and
    // would prove nothing.
    platform::testing::spinUntil([] { return false; }, MPScanByCameraTaskController::kCameraCheckDelay + 0.3);
    EXPECT_EQ(delegate->homes, 0);
    platform::CameraDevice::setBackCameraForTesting(nullptr);
    stage.task->backgroundTaskWillEnterForeground();
    // Exactly one: the first return, with the camera present, must not add a late call of its own.
    EXPECT_TRUE(spinUntil([&] { return delegate->homes == 1; }, 10));
}

// ---- Naming and saving ----

class CaptureSavingTest : public CaptureTaskTest {
protected:
    // The PDF written and the dialog shown.
    void requestSave(Stage& stage)
    {
        // Ends once the PDF has been written and its path is known. A failed ASSERT leaves only
        // this helper, not the test that called it.
        stage.task->scanPreviewControllerWantToSaveAllPages(*stage.task->previewController());
        ASSERT_TRUE(spinUntil([&] { return stage.task->scanResultFileURL().has_value(); }, 30));
    }
    static std::string documents() { return platform::Container::documentsDirectory(); }
};

// Pages live on the main thread: once the worker that turns a page or
// writes the PDF has handed its result back it keeps none, so a page the
// user then discards goes at once, here.
TEST_F(CaptureSavingTest, TheRotationAndPDFWorkersKeepNoPageOnceTheyHandTheirResultBack)
{
    Stage stage(UserInterfaceIdiom::Phone);
    ASSERT_TRUE(stage.takePage());
    stage.task->scanPreviewControllerWantToScanNextPage(*stage.task->previewController());
    ASSERT_TRUE(stage.takePage());
    ASSERT_EQ(stage.task->pages().size(), 2u);
    // A weak pointer does not keep the page alive. The test must hold no shared pointer to it
    // either, or the page would outlast the discard and the check below would fail.
    std::weak_ptr<MPScanPage> weakPage = stage.task->pages()[0];
    {
        // The hold must exist before the rotation is asked for, or the worker could run past the
        // point where it is to be stopped. It keeps the worker at the hand-off while the main
        // thread goes on, so anything the worker still owns would show.
        platform::testing::HandOffHold hold("MPScanByCameraTaskController.cpp");
        bool completed = false;
        stage.task->scanPreviewControllerWantToRotateImageAtIndex(*stage.task->previewController(), 0, 1, [&] { completed = true; });
        ASSERT_TRUE(hold.waitUntilHeld());
        // The result comes back through the main queue, so the run loop has to turn before the
        // completion can run.
        ASSERT_TRUE(spinUntil([&] { return completed; }));
        stage.task->scanPreviewControllerWantToDiscardPageAtIndex(*stage.task->previewController(), 0);
        // The list has just dropped its reference. If the held worker still had one, the page
        // would be alive here and would later be destroyed on the worker's thread.
        EXPECT_TRUE(weakPage.expired());
    }
    // The same check for the PDF, with the page that is left. The first hold ended with its block,
    // so the two do not overlap.
    weakPage = stage.task->pages()[0];
    platform::testing::HandOffHold hold("MPScanByCameraTaskController.cpp");
    stage.task->scanPreviewControllerWantToSaveAllPages(*stage.task->previewController());
    ASSERT_TRUE(hold.waitUntilHeld());
    ASSERT_TRUE(spinUntil([&] { return stage.task->scanResultFileURL().has_value(); }, 30));
    // The next test names its PDF after pages of the same second.
    EXPECT_TRUE(platform::FileManager::removeItem(*stage.task->scanResultFileURL()).ok());
    stage.task->scanPreviewControllerWantToDiscardAllPages(*stage.task->previewController());
    EXPECT_TRUE(weakPage.expired());
}

TEST_F(CaptureSavingTest, NamesTheDialogRefuses)
{
    Stage stage(UserInterfaceIdiom::Phone);
    ASSERT_TRUE(stage.takePage());
    requestSave(stage);
    // A copy, because cancelling empties the task's path and the file is still looked for
    // afterwards.
    const auto temporary = *stage.task->scanResultFileURL();
    EXPECT_EQ(platform::FileManager::lastPathComponent(temporary), stage.task->pages().back()->nameWithoutIndex() + ".pdf");
    // Written straight to disk, behind the storage's back. The storage knows the name only after
    // the refresh that follows, so the test waits for that to finish before it tries "Taken".
    ASSERT_TRUE(platform::FileManager::writeAtomically(documents() + "/Taken.pdf", platform::dataFromString("%PDF-1.4\n")).ok());
    bool refreshed = false;
    MPDocumentsStorage::defaultMainDocumentsStorage()->rootFolder()->recursiveRefreshChildrenWithCompletion([&] { refreshed = true; });
    ASSERT_TRUE(spinUntil([&] { return refreshed; }));

    struct Case {
        const char* name;
        const char* message;
    };
    // The first three are refused for their form alone: a slash, a leading dot, the parent folder.
    // "Taken" is well formed but collides with Taken.pdf, so the comparison takes the extension
    // into account.
    const Case cases[] = {
        { "with/slash", "The name entered is not valid." },
        { ".hidden", "The name entered is not valid." },
        { "..", "The name entered is not valid." },
        { "Taken", "\"Taken\" already exists." },
    };
    auto& dialog = *stage.task->saveAsViewController();
    for (const auto& c : cases) {
        // Empty until the completion runs, so a completion that was never called is told apart
        // from one that answered no.
        std::optional<bool> answer;
        stage.task->renameFileViewControllerWantsToRenameItemWithNewName(dialog, c.name, [&](bool done) { answer = done; });
        // Read without turning the run loop: a refused name is answered within the call, before
        // the storage is asked to do anything.
        EXPECT_EQ(answer, std::optional<bool>(false)) << c.name;
        EXPECT_EQ(dialog.state(), MPRenameViewController::StateAlert) << c.name;
        EXPECT_TRUE(platform::FileManager::fileExists(temporary)) << c.name << ": the PDF stays where it was made";
    }
    // Cancelling deletes the PDF.
    stage.task->renameFileViewControllerWantsToCancelRenaming(dialog);
    EXPECT_FALSE(platform::FileManager::fileExists(temporary));
    EXPECT_FALSE(stage.task->scanResultFileURL());
    (void)platform::FileManager::removeItem(documents() + "/Taken.pdf");
}

TEST_F(CaptureSavingTest, ASavedCaptureIsOpenedAndReported)
{
    // Declared before the stage and so destroyed after it; the recorder is still listening while
    // the stage is taken down.
    HitRecorder hits;
    Stage stage(UserInterfaceIdiom::Phone);
    ASSERT_TRUE(stage.takePage());
    stage.task->scanPreviewControllerWantToScanNextPage(*stage.task->previewController());
    ASSERT_TRUE(stage.takePage(480, 640));
    requestSave(stage);
    EXPECT_TRUE(hits.contains("/capture/save-as"));
    std::optional<bool> answer;
    stage.task->renameFileViewControllerWantsToRenameItemWithNewName(*stage.task->saveAsViewController(), "Two Pages",
        [&](bool done) { answer = done; });
    // The document is opened after the save has gone through, so waiting for that covers the
    // storage's work and the task's clean-up as well.
    ASSERT_TRUE(spinUntil([&] { return !stage.delegate->main->opened.empty(); }, 30));
    EXPECT_EQ(answer, std::optional<bool>(true));
    // The user types the name without an extension; the saved file gets .pdf added.
    EXPECT_EQ(stage.delegate->main->opened.back(), documents() + "/Two Pages.pdf");
    EXPECT_TRUE(stage.task->pages().empty()) << "the task let go of its pages";
    // Two pages give one event with the label 2, not one event per page; comparing the whole list
    // also rules out a second report.
    EXPECT_EQ(hits.withPrefix("Camera image saved"), (std::vector<std::string> { "Camera image saved/pdf/2" }));
    // The four events must come once each and in this order. None of these features was recorded
    // as used in this capture, so each is reported as such and not left out.
    EXPECT_EQ(hits.withPrefix("Perform capture"),
        (std::vector<std::string> { "Perform capture/Rotation/not used", "Perform capture/Add Page/not used",
            "Perform capture/Back to adjust current page/not used", "Perform capture/Manual boundary adjustment/not used" }));
    (void)platform::FileManager::removeItem(documents() + "/Two Pages.pdf");
}

TEST_F(CaptureSavingTest, AFailedSaveKeepsThePagesAndAnswersNo)
{
    Stage stage(UserInterfaceIdiom::Phone);
    ASSERT_TRUE(stage.takePage());
    requestSave(stage);
    // Made only after the PDF has been written, so it is the move into the documents folder that
    // fails and not the composing. Being declared later, it goes before the stage at the end of
    // the test.
    scanning_testing::FolderFault fault(documents(), scanning_testing::FolderFault::Kind::ReadOnly);
    if (!fault.active())
        GTEST_SKIP() << "no private mounts here";
    std::optional<bool> answer;
    stage.task->renameFileViewControllerWantsToRenameItemWithNewName(*stage.task->saveAsViewController(), "Refused",
        [&](bool done) { answer = done; });
    // Unlike a name refused for its form, this failure comes from the storage after the call has
    // returned, so the answer has to be waited for.
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }, 30));
    EXPECT_FALSE(*answer);
    // The pages and the preview outlive the failure, so the user can try again, and nothing is
    // opened.
    EXPECT_EQ(stage.task->pages().size(), 1u);
    EXPECT_TRUE(stage.task->previewController());
    EXPECT_TRUE(stage.delegate->main->opened.empty());
}

} // namespace capture_task_test
