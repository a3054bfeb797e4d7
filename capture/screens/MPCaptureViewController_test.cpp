// The camera screen over a feed camera (frames the test pushes): the live
// picture, the shutter and what its delegate hears.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "capture/screens/MPCaptureViewController.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"

namespace capture_screen_test {

using platform::Rect;
using platform::UserInterfaceIdiom;

// Writes each callback down as a short string, so a test can compare both which events came and
// their order.
struct RecordingDelegate : MPCaptureViewControllerDelegate {
    std::vector<std::string> events;
    platform::ImageRef image;
    void captureViewWillAppear(MPCaptureViewController&) override { events.push_back("will appear"); }
    void captureViewWillDisappear(MPCaptureViewController&) override { events.push_back("will disappear"); }
    void captureViewControllerDidCaptureImage(MPCaptureViewController&, const platform::ImageRef& captured) override
    {
        events.push_back("image");
        image = captured;
    }
    void captureViewControllerDidCancel(MPCaptureViewController&) override { events.push_back("cancel"); }
    void captureViewControllerWantsImportImage(MPCaptureViewController&, const platform::ViewRef& importer) override
    {
        // A missing sender gets a different string, so a test expecting "import" also proves that
        // the button was passed along.
        events.push_back(importer ? "import" : "import without a sender");
    }
    void captureViewControllerDidFailCapturing(MPCaptureViewController&) override { events.push_back("failed"); }
};

// A page on a dark desk.
platform::ImageRef deskPhoto(int width, int height)
{
    platform::ImageRenderer renderer({ double(width), double(height) }, 1, true);
    auto& c = renderer.context();
    c.setFillColor(platform::Color(0.35, 0.25, 0.15));
    c.fillRect({ 0, 0, double(width), double(height) });
    c.setFillColor(platform::Color::white(0.95));
    // For 640 x 480 the page is 384 x 384 at (128, 48).
    c.fillRect({ width * 0.2, height * 0.1, width * 0.6, height * 0.8 });
    c.setFillColor(platform::Color::white(0.2));
    // Eight dark bars stand in for text. At a height of 480 they start at y = 96 and step by 38.4;
    // the last ends at 374.4, above the page's lower edge at 432.
    for (int line = 0; line < 8; ++line)
        c.fillRect({ width * 0.28, height * (0.2 + line * 0.08), width * 0.44, height * 0.02 });
    return renderer.image();
}

// Puts the screen in a visible window with a feed camera for one test. The idiom and the back
// camera are global, so the destructor resets them and two stages must not overlap.
struct Stage {
    explicit Stage(UserInterfaceIdiom idiom)
    {
        // The idiom is set first, because the screen asks for it during layout and for its
        // orientations.
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        const bool pad = idiom == UserInterfaceIdiom::Pad;
        camera = platform::CameraDevice::makeFeedCamera();
        // The camera has to be in place before the window shows the screen, since viewDidLoad sets
        // up the session.
        platform::CameraDevice::setBackCameraForTesting(camera);
        window = platform::makeView<platform::Window>(Rect { 0, 0, pad ? 1024.0 : 320.0, pad ? 768.0 : 568.0 });
        screen = MPCaptureViewController::captureViewControllerWithCameraCapturer(std::make_shared<MPCameraCapturer>());
        // Set before the window becomes visible; otherwise the "will appear" event would be
        // missed. The delegate member is already built here, as default member initializers run
        // before the constructor's body.
        screen->setDelegate(delegate);
        navigation = std::make_shared<platform::NavigationController>(screen);
        navigation->setNavigationBarHidden(true);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    ~Stage()
    {
        window->setHidden(true);
        platform::CameraDevice::setBackCameraForTesting(nullptr);
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    // A copy would reset the global idiom and camera a second time when it is destroyed.
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    [[nodiscard]] bool running()
    {
        // The session starts on the screen's queue, so reading the state without this wait would
        // race with the start.
        screen->waitForSessionQueue();
        return screen->cameraCapturer()->isSessionRunning();
    }
    [[nodiscard]] bool showsFrame()
    {
        // A pushed frame need not reach the preview at once, so the run loop turns until one is
        // shown.
        return platform::testing::spinUntil([&] { return screen->videoPreviewView->shownFrame() != nullptr; });
    }

    std::shared_ptr<platform::CameraDevice> camera;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<MPCaptureViewController> screen;
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

class CaptureScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Hits go to an empty function, so showing the screen sends no analytics out of the test.
        MPGANClient::sharedInstance()->setTransport([](const MPGANHit&) { });
        platform::UserDefaults::standardUserDefaults()->setBool(false, kMPGANEnableKey);
        // The help overlay was seen, so it does not cover the screen.
        platform::UserDefaults::standardUserDefaults()->setBool(true, MPCaptureViewController::kCoachmarkWasShownKey);
    }
    void TearDown() override { MPGANClient::sharedInstance()->setTransport(nullptr); }
    // As a member it exists before SetUp writes the defaults and goes away only after TearDown.
    platform::testing::TemporaryContainer m_container;
};

TEST_F(CaptureScreenTest, TheShutterTakesTheNewestFrameAndTheWindowTakesTouchesAgain)
{
    Stage stage(UserInterfaceIdiom::Phone);
    ASSERT_TRUE(stage.running());
    EXPECT_EQ(stage.delegate->events, (std::vector<std::string> { "will appear" }));
    EXPECT_EQ(MPGANEnvironment::environment().contentSource, "camera");
    // A frame is pushed and shown before the shutter is pressed, so there is a picture to take.
    ASSERT_TRUE(stage.camera->pushFrame(*deskPhoto(640, 480)));
    ASSERT_TRUE(stage.showsFrame());
    // The cover fades once the camera runs.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.screen->splashView->alpha() == 0; }));

    // Two quick presses take one photo.
    stage.screen->imageCaptureButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    EXPECT_FALSE(stage.window->isUserInteractionEnabled()) << "the window ignores touches while the photo is taken";
    // This press goes straight to the button, not through the locked window, so it is the screen's
    // own m_capturing check that has to drop it.
    stage.screen->imageCaptureButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.delegate->image != nullptr; }));
    EXPECT_TRUE(stage.window->isUserInteractionEnabled());
    // The photo keeps the size of the pushed frame.
    EXPECT_EQ(stage.delegate->image->size(), (platform::Size { 640, 480 }));
    // The condition is never true, so the run loop turns for the full 0.3 seconds, giving a
    // wrongly taken second photo time to arrive before the count.
    platform::testing::spinUntil([] { return false; }, 0.3);
    EXPECT_EQ(std::count(stage.delegate->events.begin(), stage.delegate->events.end(), "image"), 1);
}

TEST_F(CaptureScreenTest, AFailedStillUnlocksTheWindowAndTellsTheDelegate)
{
    Stage stage(UserInterfaceIdiom::Phone);
    ASSERT_TRUE(stage.running());
    // No frame was pushed in this test; the capture is still open when the feed fails, and the
    // failure has to end it.
    stage.screen->onImageCapture();
    stage.camera->failFeed();
    // The check for an empty list comes first because back() on an empty vector is undefined.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !stage.delegate->events.empty() && stage.delegate->events.back() == "failed"; }));
    EXPECT_TRUE(stage.window->isUserInteractionEnabled());
}

TEST_F(CaptureScreenTest, ButtonsGoToTheDelegate)
{
    Stage stage(UserInterfaceIdiom::Phone);
    stage.screen->cancelButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    stage.screen->imageImportButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // Import still works after cancel, because cancel only informs the delegate and leaves the
    // screen in place.
    EXPECT_EQ(stage.delegate->events, (std::vector<std::string> { "will appear", "cancel", "import" }));
    EXPECT_EQ(stage.screen->title(), "Capture");
    EXPECT_EQ(stage.screen->supportedInterfaceOrientations(), unsigned(platform::OrientationMaskPortrait));
}

TEST_F(CaptureScreenTest, TheHelpOverlayComesByItselfOnlyTheFirstTime)
{
    auto defaults = platform::UserDefaults::standardUserDefaults();
    // SetUp marked the overlay as seen; this takes it back before the stage exists, as the flag is
    // read when the screen appears.
    defaults->setBool(false, MPCaptureViewController::kCoachmarkWasShownKey);
    EXPECT_TRUE(MPCaptureViewController::needsAutomaticCoachmarkPresentation());
    {
        // Building the stage is enough: showing the window leads to viewDidAppear, which calls
        // showCoachmark and so stores the flag.
        Stage stage(UserInterfaceIdiom::Phone);
        EXPECT_TRUE(defaults->boolForKey(MPCaptureViewController::kCoachmarkWasShownKey));
    }
    EXPECT_FALSE(MPCaptureViewController::needsAutomaticCoachmarkPresentation());
}

TEST_F(CaptureScreenTest, ReferenceScreenshotsOfBothIdioms)
{
    struct Case {
        UserInterfaceIdiom idiom;
        const char* reference;
    };
    const Case cases[] = { { UserInterfaceIdiom::Phone, "capture-camera-phone.png" },
        { UserInterfaceIdiom::Pad, "capture-camera-pad.png" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        // Each case gets its own stage, destroyed at the end of the round, so the next idiom
        // starts with a new screen and camera.
        Stage stage(c.idiom);
        if (c.idiom == UserInterfaceIdiom::Pad)
            EXPECT_EQ(stage.screen->supportedInterfaceOrientations(), unsigned(platform::OrientationMaskLandscape));
        ASSERT_TRUE(stage.running());
        // A camera held as the screen is: upright on a phone, across on a tablet.
        const bool pad = c.idiom == UserInterfaceIdiom::Pad;
        ASSERT_TRUE(stage.camera->pushFrame(*deskPhoto(pad ? 1024 : 768, pad ? 768 : 1024)));
        ASSERT_TRUE(stage.showsFrame());
        // The picture is taken only after the cover has faded, or it would hide the camera's
        // frame.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return stage.screen->splashView->alpha() == 0; }));
        stage.window->layoutIfNeeded();
        auto shot = platform::snapshotView(*stage.window, 1);
        // The result must be checked before value() is read in the comparison.
        ASSERT_TRUE(shot.ok());
        platform::testing::expectMatchesReference(*shot.value(), c.reference);
    }
}

} // namespace capture_screen_test
