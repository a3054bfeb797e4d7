// The camera container's choice between the camera and the explanation,
// the explanation's texts, and the import screen's size rule and layout.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "capture/screens/MPCameraContentHolder.h"
#include "capture/screens/MPiPhoneImportViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/media/Camera.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"

namespace camera_access_test {

using platform::CameraAuthorizationStatus;
using platform::Rect;
using platform::UserInterfaceIdiom;

// Draws a pale ground with a blue bar from 15% to 85% of the width and 15% to 35% of the height.
// The bar is off centre vertically, so a picture turned upside down would not match a reference
// image.
platform::ImageRef picture(int width, int height)
{
    platform::ImageRenderer renderer({ double(width), double(height) }, 1, true);
    auto& c = renderer.context();
    c.setFillColor(platform::Color(0.85, 0.88, 0.92));
    c.fillRect({ 0, 0, double(width), double(height) });
    c.setFillColor(platform::Color(0.2, 0.4, 0.7));
    c.fillRect({ width * 0.15, height * 0.15, width * 0.7, height * 0.2 });
    return renderer.image();
}

// A library photo: the screen-sized image is a small copy.
class TestAsset final : public MPAsset {
public:
    // The small copy is drawn anew, with sides cut to whole pixels: 1935 x 2592 gives 241 x 324.
    // As the two are separate images of different sizes, a test can tell which one the screen
    // used.
    TestAsset(int width, int height) : m_full(picture(width, height)), m_screen(picture(width / 8, height / 8)) { }
    const std::string& identifier() const override { return m_id; }
    platform::ImageRef thumbnail() const override { return m_screen; }
    platform::ImageRef fullScreenImage() const override { return m_screen; }
    platform::ImageRef fullResolutionImage() const override { return m_full; }
    bool isPhoto() const override { return true; }
    // Clears the flag by hand, so a test can offer an asset that is no longer valid.
    void invalidate() override { setValidFlag(false); }

private:
    std::string m_id { "photo" };
    platform::ImageRef m_full, m_screen;
};

// Hands out the same controller on each call, so that it can be compared with the embedded one,
// and counts the calls, so that a test can show that the camera was not even requested.
struct CameraSource : IMPCameraContentHolderDataSource {
    std::shared_ptr<platform::ViewController> camera = std::make_shared<platform::ViewController>();
    int asked { 0 };
    std::shared_ptr<platform::ViewController> contentControllerForCameraPresenting() override
    {
        ++asked;
        return camera;
    }
};

// Logs the outcomes in order. Comparing the whole list also catches a repeated call, or an import
// and a rejection for the same photo.
struct ImportDelegate : MPiPhoneImportViewControllerDelegate {
    std::vector<std::string> events;
    platform::ImageRef image;
    void importViewControllerDidImportImage(MPiPhoneImportViewController&, const platform::ImageRef& imported) override
    {
        events.push_back("import");
        image = imported;
    }
    void importViewControllerDidRejectAsset(MPiPhoneImportViewController&, const MPAssetRef&) override { events.push_back("reject"); }
};

// A key window of the idiom's size with a navigation whose root is `root`.
struct Stage {
    Stage(UserInterfaceIdiom idiom, std::shared_ptr<platform::ViewController> root)
    {
        // Set before the window is built and laid out, so that layout depending on the idiom
        // matches the window's size: 1024 x 768 for a tablet, 320 x 568 for a phone.
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        const bool pad = idiom == UserInterfaceIdiom::Pad;
        window = platform::makeView<platform::Window>(Rect { 0, 0, pad ? 1024.0 : 320.0, pad ? 768.0 : 568.0 });
        navigation = std::make_shared<platform::NavigationController>(std::move(root));
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }
    ~Stage()
    {
        window->setHidden(true);
        // The idiom override belongs to the shared device object, so without this reset it would
        // carry over into later tests.
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    // A copy's destructor would hide the window and reset the idiom while the other stage was
    // still using them.
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> navigation;
};

// The camera's status, prompt and device, as well as the analytics transport, are shared by the
// whole process, so each test sets up its own and TearDown() clears them again.
class CameraAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Takes the hits and drops them, so that opening screens in a test reports nothing.
        MPGANClient::sharedInstance()->setTransport([](const MPGANHit&) { });
        platform::UserDefaults::standardUserDefaults()->setBool(false, kMPGANEnableKey);
        // A made camera takes the place of the back camera, so the results do not depend on the
        // machine's hardware.
        platform::CameraDevice::setBackCameraForTesting(platform::CameraDevice::makeFeedCamera());
    }
    void TearDown() override
    {
        platform::CameraDevice::setAuthorizationStatusForTesting(std::nullopt);
        // The last prompt set by a test refers to local variables of its body, which has ended by
        // now, so it must be gone before anything can ask for access again.
        platform::CameraDevice::setAccessPrompt(nullptr);
        platform::CameraDevice::setBackCameraForTesting(nullptr);
        MPGANClient::sharedInstance()->setTransport(nullptr);
    }
    platform::testing::TemporaryContainer m_container;
};

TEST_F(CameraAccessTest, TheContainerShowsTheCameraOnlyWithAccessAndADataSource)
{
    struct Case {
        const char* name;
        CameraAuthorizationStatus status;
        std::optional<bool> promptAnswer; // asked when not determined
        bool withDataSource;
        bool camera;
    };
    // Just the undetermined status may bring up the prompt; the settled ones must be taken as they
    // are. The last row has access but no data source, and so nothing to embed except the
    // explanation.
    const Case cases[] = {
        { "authorised", CameraAuthorizationStatus::Authorized, std::nullopt, true, true },
        { "denied", CameraAuthorizationStatus::Denied, std::nullopt, true, false },
        { "restricted", CameraAuthorizationStatus::Restricted, std::nullopt, true, false },
        { "asked and refused", CameraAuthorizationStatus::NotDetermined, false, true, false },
        { "asked and granted", CameraAuthorizationStatus::NotDetermined, true, true, true },
        { "no data source", CameraAuthorizationStatus::Authorized, std::nullopt, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::CameraDevice::setAuthorizationStatusForTesting(c.status);
        int asked = 0;
        platform::CameraDevice::setAccessPrompt([&](std::function<void(bool)> answer) {
            ++asked;
            // An unexpected prompt is answered too, with a refusal, so such a row fails on the
            // count below instead of waiting for an answer.
            answer(c.promptAnswer.value_or(false));
        });
        auto source = std::make_shared<CameraSource>();
        auto holder = std::make_shared<MPCameraContentHolder>();
        if (c.withDataSource)
            holder->setDataSource(source);
        Stage stage(UserInterfaceIdiom::Phone, std::make_shared<platform::ViewController>());
        stage.navigation->pushViewController(holder, false);
        stage.window->layoutIfNeeded();
        // Access may be answered through a callback, so the embedded controller can arrive after
        // the push; spinning covers both an immediate and a later answer.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return holder->embeddedController() != nullptr; }));
        EXPECT_EQ(asked, c.promptAnswer ? 1 : 0);
        EXPECT_EQ(holder->title(), "Capture");
        if (c.camera) {
            EXPECT_EQ(holder->embeddedController(), source->camera);
            EXPECT_TRUE(stage.navigation->isNavigationBarHidden());
        } else {
            EXPECT_EQ(holder->embeddedController(), holder->noAccessToCameraPresenter());
            // Without access, the camera controller must not be requested at all, not merely left
            // unshown.
            EXPECT_EQ(source->asked, 0);
        }
        // Setting the controller is not enough: its view has to sit directly in the holder's view
        // and fill it.
        EXPECT_EQ(holder->embeddedController()->view()->superview(), holder->view().get());
        EXPECT_EQ(holder->embeddedController()->view()->frame(), holder->view()->bounds());
    }
}

TEST_F(CameraAccessTest, TheExplanationNamesTheCameraAndSitsLowerOnATablet)
{
    MPNoAccessToCameraViewController screen;
    EXPECT_EQ(screen.mainMessage(), platform::localized("cNoAccessToCamera"));
    EXPECT_EQ(screen.detailMessage(), platform::localized("cYouCanEnableAccess"));
    EXPECT_EQ(screen.tapPrivacyItemMessage(), platform::localized("cTapCamera"));
    EXPECT_EQ(screen.privacyItemImageName(), "Camera");
    // The name by itself would not show that the picture can be loaded.
    EXPECT_TRUE(platform::Image::named("Camera"));
    EXPECT_EQ(screen.screenTitle(), platform::localized("cCapture"));
    // There is no Stage here, so the idiom is set and reset by hand. One screen object has to give
    // both offsets, which means that topOffset() follows the current idiom and not one remembered
    // from construction.
    platform::Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Pad);
    EXPECT_EQ(screen.topOffset(), 122.0);
    platform::Device::currentDevice()->setUserInterfaceIdiom(UserInterfaceIdiom::Phone);
    EXPECT_EQ(screen.topOffset(), 9.0);
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

TEST_F(CameraAccessTest, OnlyPhotosOfAtLeast1936By2592EitherWayRoundAreImported)
{
    struct Case {
        int width, height;
        bool enough;
    };
    // The shorter side needs 1936 pixels and the longer one 2592, whichever is the width. 1935 x
    // 2592 and 1936 x 2591 each miss by one pixel, on different sides; 4032 x 3024 passes, since
    // 3024 and 4032 are both above their limits.
    const Case cases[] = {
        { 1936, 2592, true }, { 2592, 1936, true }, { 1935, 2592, false }, { 1936, 2591, false },
        { 2592, 1935, false }, { 4032, 3024, true }, { 640, 480, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MPiPhoneImportViewController::isEnoughResolution(platform::Image::blank(c.width, c.height)), c.enough)
            << c.width << "x" << c.height;
    // No image counts as too small, so callers may pass a null one.
    EXPECT_FALSE(MPiPhoneImportViewController::isEnoughResolution(nullptr));
}

TEST_F(CameraAccessTest, ThePhotoFitsInsideAFifteenPointMargin)
{
    struct Case {
        platform::Size view;
        platform::Size image;
        Rect frame;
    };
    // W and H are the view less 15 on each side. In the first row the width is 270 * 0.75 = 202.5,
    // rounded to 203, and x is 15 + round((370 - 202.5) / 2) = 15 + 84 = 99. An image of 0 x 0 has
    // no aspect ratio and gets an empty frame.
    const Case cases[] = {
        // W 370, H 270, A 0.75: the height decides.
        { { 400, 300 }, { 3000, 4000 }, { 99, 15, 203, 270 } },
        // A wide photo in a tall view: the width decides.
        { { 300, 400 }, { 4000, 3000 }, { 15, 99, 270, 203 } }, // y = 15 + roundf((370 - 202.5) / 2)
        { { 400, 300 }, { 0, 0 }, {} },
    };
    for (const auto& c : cases) {
        auto view = platform::makeView<MPCapturingImportContentView>(Rect { { 0, 0 }, c.view });
        view->setImage(platform::Image::blank(int(c.image.width), int(c.image.height)));
        EXPECT_EQ(view->calculateImageViewFrame(), c.frame);
        // The test runs no layout pass of its own, so the image view must have been placed by the
        // time it is read, not merely have a frame worked out for it.
        EXPECT_EQ(view->imageView()->frame(), c.frame);
    }
    auto empty = platform::makeView<MPCapturingImportContentView>(Rect { 0, 0, 400, 300 });
    EXPECT_EQ(empty->calculateImageViewFrame(), Rect {});
}

TEST_F(CameraAccessTest, ATooSmallPhotoIsRefusedWithAnAlertAndALargeOneHandedOnWhole)
{
    EXPECT_FALSE(MPiPhoneImportViewController::initWithAsset(nullptr));
    // Large enough to be accepted, so its invalidation is the one reason left for the refusal.
    auto gone = std::make_shared<TestAsset>(2592, 1936);
    gone->invalidate();
    EXPECT_FALSE(MPiPhoneImportViewController::initWithAsset(gone));

    struct Case {
        int width, height;
        bool refused;
        const char* reference;
        UserInterfaceIdiom idiom;
    };
    // One pixel of width separates the refused rows from the accepted one. The refusal is compared
    // with a picture for each idiom; the accepted row has no reference, as it is judged by what
    // the delegate receives.
    const Case cases[] = {
        { 1935, 2592, true, "capture-import-refused-phone.png", UserInterfaceIdiom::Phone },
        { 1935, 2592, true, "capture-import-refused-pad.png", UserInterfaceIdiom::Pad },
        { 1936, 2592, false, nullptr, UserInterfaceIdiom::Phone },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference ? c.reference : "taken");
        auto screen = MPiPhoneImportViewController::initWithAsset(std::make_shared<TestAsset>(c.width, c.height));
        ASSERT_TRUE(screen);
        auto delegate = std::make_shared<ImportDelegate>();
        screen->setDelegate(delegate);
        Stage stage(c.idiom, std::make_shared<platform::ViewController>());
        stage.navigation->pushViewController(screen, false);
        stage.window->layoutIfNeeded();
        EXPECT_EQ(screen->title(), platform::localized("cImport"));
        // The preview shows the small copy; the full picture is needed for the size check and the
        // import.
        EXPECT_EQ(screen->contentView->image(), screen->importAsset()->fullScreenImage());
        // The accepted row's screen copy is just 242 x 324, so an enabled button also shows that
        // the size rule was applied to the full picture.
        EXPECT_EQ(screen->importFromCaptureButton->isEnabled(), !c.refused);
        EXPECT_EQ(screen->importFromCaptureButton->titleForState(platform::ControlStateNormal).value_or(""), platform::localized("cImportForCapture"));
        if (c.refused) {
            EXPECT_TRUE(screen->alertView()->isVisible());
            EXPECT_EQ(screen->alertView()->title(), platform::localized("cThisImageHasNotEnough_Message"));
            EXPECT_EQ(screen->alertView()->buttonTitleAtIndex(0), platform::localized("cOk"));
            // The alert may have come up since the last pass, so the window is laid out again
            // before the snapshot.
            stage.window->layoutIfNeeded();
            auto shot = platform::snapshotView(*stage.window, 1);
            ASSERT_TRUE(shot.ok());
            platform::testing::expectMatchesReference(*shot.value(), c.reference);
            // Going back rejects the photo; leaving takes the alert away.
            screen->back();
            (void)stage.navigation->popViewController(false);
            EXPECT_FALSE(screen->alertView()->isVisible());
            EXPECT_EQ(delegate->events, (std::vector<std::string> { "reject" }));
        } else {
            // Sends the event of a tap, so the button's own wiring is tested along with the
            // import.
            screen->importFromCaptureButton->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
            EXPECT_EQ(delegate->events, (std::vector<std::string> { "import" }));
            EXPECT_EQ(delegate->image, screen->fullResolutionAssetImage());
            // A preview handed on by mistake would measure 242 x 324 here.
            EXPECT_EQ(delegate->image->size(), (platform::Size { 1936, 2592 }));
        }
    }
}

TEST_F(CameraAccessTest, ReferenceScreenshotsOfTheExplanation)
{
    // A settled refusal leads to the explanation without a prompt, so neither a prompt nor a data
    // source is set up.
    platform::CameraDevice::setAuthorizationStatusForTesting(CameraAuthorizationStatus::Denied);
    struct Case {
        UserInterfaceIdiom idiom;
        const char* reference;
    };
    const Case cases[] = { { UserInterfaceIdiom::Phone, "capture-no-access-phone.png" },
        { UserInterfaceIdiom::Pad, "capture-no-access-pad.png" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        auto holder = std::make_shared<MPCameraContentHolder>();
        Stage stage(c.idiom, std::make_shared<platform::ViewController>());
        stage.navigation->pushViewController(holder, false);
        ASSERT_TRUE(platform::testing::spinUntil([&] { return holder->embeddedController() != nullptr; }));
        // The layout comes after the wait, since a controller embedded while spinning has not been
        // through a pass yet.
        stage.window->layoutIfNeeded();
        auto shot = platform::snapshotView(*stage.window, 1);
        ASSERT_TRUE(shot.ok());
        platform::testing::expectMatchesReference(*shot.value(), c.reference);
    }
}

} // namespace camera_access_test
