// The camera on GStreamer with sources that need no hardware: a feed the
// test pushes frames into (appsrc), the test pattern and a JPEG file.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Environment.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/media/Camera.h"

namespace camera_test {

using platform::CameraAuthorizationStatus;
using platform::CameraDevice;
using platform::CameraSession;
using platform::ImageRef;

// A picture whose quarters differ, so that a turned or mangled frame shows.
ImageRef quarters(int width, int height)
{
    // The drawing comes out at exactly width by height pixels, which the tests rely on when they
    // compare pixelWidth and JPEG sizes with the numbers passed in.
    platform::ImageRenderer renderer({ double(width), double(height) }, 1, true);
    auto& c = renderer.context();
    c.setFillColor(platform::Color(1, 0, 0));
    // Halves are taken as doubles so that odd sizes are covered whole: 3x5 splits at 1.5 and 2.5.
    // With integer division a 1x1 picture would get only empty rectangles.
    c.fillRect({ 0, 0, width / 2.0, height / 2.0 });
    c.setFillColor(platform::Color(0, 1, 0));
    c.fillRect({ width / 2.0, 0, width / 2.0, height / 2.0 });
    c.setFillColor(platform::Color(0, 0, 1));
    c.fillRect({ 0, height / 2.0, width / 2.0, height / 2.0 });
    c.setFillColor(platform::Color::white(1));
    c.fillRect({ width / 2.0, height / 2.0, width / 2.0, height / 2.0 });
    return renderer.image();
}

// The outcome of one still, waited for on the test's run loop.
struct Still {
    // Guards the fields below, because the completion writes them on a worker thread while the
    // test polls on its own.
    std::mutex mutex;
    bool done { false };
    std::optional<platform::Data> jpeg;
    // Counted apart from done, so that a completion run twice shows as 2 instead of passing
    // unnoticed.
    int calls { 0 };
};

// Asks for a still and returns without waiting, so the caller can act on the source while the
// still is pending. The completion shares ownership of the result, so one that comes after the
// test has given up still writes to living memory.
std::shared_ptr<Still> takeStill(CameraSession& session)
{
    auto still = std::make_shared<Still>();
    session.captureStill([still](std::optional<platform::Data> jpeg) {
        std::lock_guard lock(still->mutex);
        still->jpeg = std::move(jpeg);
        still->done = true;
        ++still->calls;
    });
    return still;
}

// False when the still has not reported in time. Once this is true the tests read jpeg without the
// lock: it was written in the same locked section as done, and no second call is expected.
bool finished(const std::shared_ptr<Still>& still)
{
    return platform::testing::spinUntil([&] {
        std::lock_guard lock(still->mutex);
        return still->done;
    });
}

// Waits for a preview counted beyond after; the default 0 accepts any frame. To wait for a
// particular push, take the count before pushing: with 3 before, only a count of 4 or more will
// do.
bool previewCame(CameraSession& session, std::uint64_t after = 0)
{
    return platform::testing::spinUntil([&] { return session.previewFrameCount() > after && session.newestPreviewFrame(); });
}

// The still side has the frame: the preview and the stills are fed by
// branches of their own, so one may be ahead of the other.
bool fullFrameIs(CameraSession& session, int width, int height)
{
    // Frames are told apart by size alone, so a frame of the same size as the one before would
    // match at once. Callers therefore push sizes that differ from the previous one.
    return platform::testing::spinUntil([&] {
        auto frame = session.newestFullFrame();
        return frame && frame->pixelWidth() == width && frame->pixelHeight() == height;
    });
}

// Compares blue, green and red, each within 24 steps, as JPEG is lossy. Alpha is left out, so
// expected is written without it: 0xfffe0510 passes for 0xff0000, with differences of 16, 5 and 1.
void expectColourNear(std::uint32_t argb, std::uint32_t expected)
{
    for (int shift : { 0, 8, 16 })
        EXPECT_NEAR(int((argb >> shift) & 0xff), int((expected >> shift) & 0xff), 24) << std::hex << argb;
}

TEST(Camera, AStillIsTheNewestFeedFrameAsJPEGAndThePreviewFollowsScaled)
{
    auto camera = CameraDevice::makeFeedCamera();
    CameraSession session(camera);
    int handlerCalls = 0;
    // A plain int is enough here: the handler is called on the main thread, which is the one
    // spinning in this test.
    session.setPreviewHandler([&] { ++handlerCalls; });
    ASSERT_TRUE(session.startRunning());
    // A small frame goes first so that the second can be recognised: this one fits the preview
    // limit and stays 64 wide, and the wait below looks for any other width.
    ASSERT_TRUE(camera->pushFrame(*quarters(64, 48)));
    ASSERT_TRUE(previewCame(session));
    ASSERT_TRUE(camera->pushFrame(*quarters(2000, 1000)));
    ASSERT_TRUE(platform::testing::spinUntil([&] {
        auto preview = session.newestPreviewFrame();
        return preview && preview->pixelWidth() != 64;
    }));
    EXPECT_GT(handlerCalls, 0);
    // The preview keeps the picture's shape within its longest side.
    const auto preview = session.newestPreviewFrame();
    // The scale is 1280 / 2000 = 0.64, so 2000x1000 becomes 1280x640.
    EXPECT_EQ(preview->pixelWidth(), CameraSession::kPreviewLongSide);
    EXPECT_EQ(preview->pixelHeight(), CameraSession::kPreviewLongSide / 2);
    EXPECT_EQ(camera->largestSize(), (platform::Size { 2000, 1000 }));

    // A still takes the newest full-size frame, and the preview may have arrived first. Without
    // this wait the still could be the 64x48 picture.
    ASSERT_TRUE(fullFrameIs(session, 2000, 1000));
    auto still = takeStill(session);
    ASSERT_TRUE(finished(still));
    ASSERT_TRUE(still->jpeg);
    EXPECT_EQ(platform::Image::JPEGPixelSize(*still->jpeg), (platform::Size { 2000, 1000 }));
    auto image = platform::Image::fromData(*still->jpeg);
    ASSERT_TRUE(image);
    // Each quarter is 1000x500, and the four points are their centres, far from the edges where
    // JPEG blends neighbouring colours.
    expectColourNear(image->pixel(500, 250), 0xff0000);
    expectColourNear(image->pixel(1500, 250), 0x00ff00);
    expectColourNear(image->pixel(500, 750), 0x0000ff);
    expectColourNear(image->pixel(1500, 750), 0xffffff);
    session.stopRunning();
    EXPECT_FALSE(session.isRunning());
    EXPECT_FALSE(camera->pushFrame(*quarters(4, 4))) << "no session takes frames";
}

TEST(Camera, AStillAlwaysReportsOnceWhateverTheSourceDoes)
{
    struct Case {
        const char* name;
        bool pushFirst;
        // Called right after the still is requested, to change the source or the session while the
        // still may be pending.
        void (*afterStill)(CameraDevice&, CameraSession&);
        bool gotFrame;
    };
    // The last case runs into kStillTimeout, so it takes about 5 seconds and spinUntil's own
    // default limit has to be longer than that.
    const Case cases[] = {
        { "a frame", true, [](CameraDevice&, CameraSession&) { }, true },
        { "the frame comes after the shutter", false, [](CameraDevice& c, CameraSession&) { (void)c.pushFrame(*quarters(40, 30)); }, true },
        { "the source ends", false, [](CameraDevice& c, CameraSession&) { c.endFeed(); }, false },
        { "the source breaks", false, [](CameraDevice& c, CameraSession&) { c.failFeed(); }, false },
        { "the camera is stopped mid-still", false, [](CameraDevice&, CameraSession& s) { s.stopRunning(); }, false },
        { "no frame in time", false, [](CameraDevice&, CameraSession&) { }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto camera = CameraDevice::makeFeedCamera();
        CameraSession session(camera);
        ASSERT_TRUE(session.startRunning());
        if (c.pushFirst) {
            ASSERT_TRUE(camera->pushFrame(*quarters(40, 30)));
            ASSERT_TRUE(previewCame(session));
        }
        auto still = takeStill(session);
        c.afterStill(*camera, session);
        ASSERT_TRUE(finished(still));
        EXPECT_EQ(still->jpeg.has_value(), c.gotFrame);
        // The condition is never true, so this just turns the run loop for 0.2 seconds and gives a
        // wrong second completion time to show in calls.
        platform::testing::spinUntil([] { return false; }, 0.2);
        EXPECT_EQ(still->calls, 1);
    }

    // A session that never ran answers at once.
    CameraSession idle(CameraDevice::makeFeedCamera());
    auto still = takeStill(idle);
    ASSERT_TRUE(finished(still));
    EXPECT_FALSE(still->jpeg);
}

TEST(Camera, OddFrameSizesAndTwoQuickStills)
{
    auto camera = CameraDevice::makeFeedCamera();
    CameraSession session(camera);
    ASSERT_TRUE(session.startRunning());
    struct Size {
        int width, height;
    };
    // The long thin frames test the scaling limit: 10000x1 shrinks by 0.128, which would leave a
    // height of 0.128 pixels, yet a preview must still come.
    for (const Size size : { Size { 1, 1 }, Size { 1, 10000 }, Size { 10000, 1 }, Size { 3, 5 } }) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        // Read before the push, otherwise the previous size's preview would satisfy the wait.
        const auto before = session.previewFrameCount();
        ASSERT_TRUE(camera->pushFrame(*quarters(size.width, size.height)));
        ASSERT_TRUE(previewCame(session, before));
        ASSERT_TRUE(fullFrameIs(session, size.width, size.height));
        // The second still is requested before the first is waited for, so both may be pending
        // together and each must get its own answer.
        auto first = takeStill(session), second = takeStill(session);
        ASSERT_TRUE(finished(first));
        ASSERT_TRUE(finished(second));
        ASSERT_TRUE(first->jpeg);
        ASSERT_TRUE(second->jpeg);
        EXPECT_EQ(platform::Image::JPEGPixelSize(*first->jpeg), (platform::Size { double(size.width), double(size.height) }));
    }
}

TEST(Camera, SettingsChooseTheSource)
{
    // The process id keeps test runs going on at the same time out of each other's files.
    const auto folder = std::filesystem::temp_directory_path() / ("camera-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto jpegPath = (folder / "page.jpg").string();
    {
        const auto bytes = quarters(200, 100)->jpegData(0.9);
        // The stream is a temporary, closed at the end of this statement, so the whole picture is
        // on disk before a camera opens it.
        std::ofstream(jpegPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    struct Case {
        std::string setting;
        bool camera;
        platform::Size still;
    };
    // A malformed size, a zero side and a missing file must all give no camera at all, rather than
    // a camera whose session fails later.
    const Case cases[] = {
        { "test:320x240", true, { 320, 240 } },
        { "jpeg:" + jpegPath, true, { 200, 100 } },
        { "none", false, {} },
        { "test:wide", false, {} },
        { "test:0x10", false, {} },
        { "jpeg:" + (folder / "missing.jpg").string(), false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        auto camera = CameraDevice::fromSetting(c.setting);
        ASSERT_EQ(camera != nullptr, c.camera);
        if (!camera)
            continue;
        EXPECT_FALSE(camera->hasTorch());
        // Checked before the session starts: unlike a feed camera, these sources know their size
        // without a frame.
        EXPECT_EQ(camera->largestSize(), c.still);
        CameraSession session(camera);
        ASSERT_TRUE(session.startRunning());
        ASSERT_TRUE(previewCame(session));
        auto still = takeStill(session);
        ASSERT_TRUE(finished(still));
        ASSERT_TRUE(still->jpeg);
        EXPECT_EQ(platform::Image::JPEGPixelSize(*still->jpeg), c.still);
    }
    std::filesystem::remove_all(folder);
}

TEST(Camera, AccessFollowsTheSettingAndAskedOnceTheAnswerIsKept)
{
    struct Case {
        const char* setting;
        CameraAuthorizationStatus status;
        // Empty when the answer has to come later, through the prompt.
        std::optional<bool> answeredAtOnce;
    };
    const Case cases[] = {
        { nullptr, CameraAuthorizationStatus::Authorized, true },
        { "authorized", CameraAuthorizationStatus::Authorized, true },
        { "denied", CameraAuthorizationStatus::Denied, false },
        { "restricted", CameraAuthorizationStatus::Restricted, false },
        { "not-determined", CameraAuthorizationStatus::NotDetermined, std::nullopt },
    };
    // With a feed camera installed, the result does not hang on whether this machine has a camera
    // device the user can open.
    CameraDevice::setBackCameraForTesting(CameraDevice::makeFeedCamera());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        if (c.setting)
            platform::environment::set("STEWARD_CAMERA_ACCESS", c.setting);
        else
            platform::environment::unset("STEWARD_CAMERA_ACCESS");
        // With no status forced, the check below has to see the one from the environment variable
        // set just above.
        CameraDevice::setAuthorizationStatusForTesting(std::nullopt);
        EXPECT_EQ(CameraDevice::authorizationStatus(), c.status);
        std::optional<bool> answer;
        int asked = 0;
        CameraDevice::setAccessPrompt([&](std::function<void(bool)> reply) {
            ++asked;
            reply(true);
        });
        CameraDevice::requestAccess([&](bool granted) { answer = granted; });
        if (c.answeredAtOnce) {
            // No spinning first: the completion must have run on this thread before requestAccess
            // returned.
            EXPECT_EQ(answer, c.answeredAtOnce);
            EXPECT_EQ(asked, 0);
        } else {
            // The prompt above replies within the call itself, yet the completion must still wait
            // for the main queue.
            EXPECT_FALSE(answer) << "the answer comes on the main queue";
            ASSERT_TRUE(platform::testing::spinUntil([&] { return answer.has_value(); }));
            EXPECT_EQ(answer, true);
            EXPECT_EQ(asked, 1);
            // The variable still says "not-determined", so this status can only come from the kept
            // answer.
            EXPECT_EQ(CameraDevice::authorizationStatus(), CameraAuthorizationStatus::Authorized);
        }
    }
    // The prompt refers to locals of the loop that are gone by now, and all these settings are
    // shared by the whole process, so they are put back for the tests that follow.
    CameraDevice::setAccessPrompt(nullptr);
    CameraDevice::setAuthorizationStatusForTesting(std::nullopt);
    CameraDevice::setBackCameraForTesting(nullptr);
    platform::environment::unset("STEWARD_CAMERA_ACCESS");
}

TEST(Camera, AFeedCameraGoingAndComingIsPostedOnTheMainThread)
{
    auto camera = CameraDevice::makeFeedCamera();
    std::vector<std::string> heard;
    auto& center = platform::NotificationCenter::defaultCenter();
    auto gone = center.addObserver(platform::kCameraDeviceWasDisconnectedNotification, camera.get(),
        [&](const platform::Notification&) { heard.push_back("gone"); });
    auto back = center.addObserver(platform::kCameraDeviceWasConnectedNotification, camera.get(),
        [&](const platform::Notification&) { heard.push_back("back"); });
    camera->simulateConnection(false);
    camera->simulateConnection(true);
    // The posts are queued for the main thread, not delivered inside simulateConnection, so
    // nothing is heard until the loop below turns.
    EXPECT_TRUE(heard.empty());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return heard.size() == 2; }));
    EXPECT_EQ(heard, (std::vector<std::string> { "gone", "back" }));
    // The observers hold heard by reference, so they are removed before it goes out of scope.
    center.removeObserver(gone);
    center.removeObserver(back);
}

} // namespace camera_test
