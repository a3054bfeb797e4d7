// The boundary screen pushed onto a navigation in a key window of the
// idiom's size, over camera photos of a printed page whose corners are
// known, with the image kernel's real detection and rectification.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "app/analytics/MPGANClient.h"
#include "app/analytics/MPGANEnvironment.h"
#include "capture/screens/MPCaptureAdjustBoundariesViewController.h"
#include "capture/views/MPDocumentCaptureAnimQuadView.h"
#include "libQuadrixKernel/testing/CapturedPageFixture.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "platform/ui/Window.h"

namespace adjust_boundaries_test {

using platform::Rect;
using platform::UserInterfaceIdiom;

// Keeps each delivered page with its edited flag, in order, so a test can check how often the
// delegate was called as well as what it was given.
struct RecordingDelegate : MPCaptureAdjustBoundariesViewControllerDelegate {
    std::vector<std::pair<platform::ImageRef, bool>> pages;
    void adjustBoundariesControllerDidProcessImage(
        MPCaptureAdjustBoundariesViewController&, const platform::ImageRef& image, bool editedManually) override
    {
        pages.emplace_back(image, editedManually);
    }
};

// One flat grey without any edge, so detection has nothing to find; where just the proportions
// matter, the grey plays no part.
platform::ImageRef solid(int width, int height, double grey = 0.5)
{
    platform::ImageRenderer renderer({ double(width), double(height) }, 1, true);
    renderer.context().setFillColor(platform::Color::white(grey));
    renderer.context().fillRect({ 0, 0, double(width), double(height) });
    return renderer.image();
}

// Puts the screen where it runs in use: a key window of the idiom's size with a navigation
// controller, and the boundary screen pushed onto it. The run loop then has to be spun for
// detection, animation and processing to move on.
struct Stage {
    Stage(UserInterfaceIdiom idiom, platform::ImageRef photo)
    {
        // Set before the screen is made, because the factory reads the device's idiom to choose
        // the phone or tablet form.
        platform::Device::currentDevice()->setUserInterfaceIdiom(idiom);
        const bool pad = idiom == UserInterfaceIdiom::Pad;
        window = platform::makeView<platform::Window>(Rect { 0, 0, pad ? 1024.0 : 320.0, pad ? 768.0 : 568.0 });
        navigation = std::make_shared<platform::NavigationController>(std::make_shared<platform::ViewController>());
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        screen = MPCaptureAdjustBoundariesViewController::adjustBoundariesViewControllerWithImage(std::move(photo));
        // The screen holds its delegate weakly, so the stage's own member keeps the recorder
        // alive. Its default initialiser has already run when this body starts.
        screen->setDelegate(delegate);
        navigation->pushViewController(screen, false);
        window->layoutIfNeeded();
    }
    ~Stage()
    {
        window->setHidden(true);
        // The device object is shared by all tests in the process; an idiom left set here would
        // decide the form in the next one.
        platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Both conditions are needed. After the rectification the screen is no longer busy, but Next
    // stays off until the animation has ended too; and after a tap on Next the button is still on
    // while the new rectification runs.
    [[nodiscard]] bool settled() const
    {
        return platform::testing::spinUntil([&] { return !screen->isBusy() && screen->nextButton()->isEnabled(); }, 240);
    }

    std::shared_ptr<platform::Window> window;
    std::shared_ptr<platform::NavigationController> navigation;
    std::shared_ptr<MPCaptureAdjustBoundariesViewController> screen;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// Gives each test the same analytics state. Hits go to a transport that does nothing, and scanInfo
// starts as a fresh dictionary; otherwise a manual adjustment noted by an earlier test could
// satisfy a later check.
class AdjustBoundariesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MPGANClient::sharedInstance()->setTransport([](const MPGANHit&) { });
        platform::UserDefaults::standardUserDefaults()->setBool(false, kMPGANEnableKey);
        MPGANEnvironment::environment().scanInfo() = platform::Value::dictionary();
    }
    void TearDown() override { MPGANClient::sharedInstance()->setTransport(nullptr); }
    // As a member it is built before SetUp writes the user defaults and is destroyed after
    // TearDown.
    platform::testing::TemporaryContainer m_container;
};

TEST_F(AdjustBoundariesTest, TheFormFollowsTheIdiomAndTurnsPhotosAcrossIt)
{
    struct Case {
        std::optional<UserInterfaceIdiom> idiom;
        bool pad;
    };
    // With no idiom set the device is expected to count as a phone, which is also what Stage's
    // destructor relies on when it resets the idiom.
    const Case forms[] = { { UserInterfaceIdiom::Phone, false }, { UserInterfaceIdiom::Pad, true }, { std::nullopt, false } };
    for (const auto& c : forms) {
        platform::Device::currentDevice()->setUserInterfaceIdiom(c.idiom);
        // No photo is needed here, since the class and its orientations depend on the idiom alone.
        auto screen = MPCaptureAdjustBoundariesViewController::adjustBoundariesViewControllerWithImage(nullptr);
        EXPECT_EQ(screen->isKindOfClass(MPiPadCaptureAdjustBoundariesViewController::staticClass()), c.pad);
        EXPECT_EQ(screen->supportedInterfaceOrientations(),
            c.pad ? unsigned(platform::OrientationMaskLandscape) : unsigned(platform::OrientationMaskPortrait));
    }
    // Reset by hand, because this test builds no Stage to do it.
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);

    struct Turn {
        bool pad;
        platform::ImageRef image;
        bool turned;
    };
    // Each form is tried with both proportions, with a square and with no image. The last two must
    // not be turned: the comparison is strict, and null is answered before a size is read.
    const Turn turns[] = {
        { false, solid(40, 30), true },
        { false, solid(30, 40), false },
        { false, solid(30, 30), false },
        { false, nullptr, false },
        { true, solid(30, 40), true },
        { true, solid(40, 30), false },
        { true, solid(30, 30), false },
        { true, nullptr, false },
    };
    // Plain objects are enough, as the method called on them needs no view, no queue and no shared
    // ownership.
    const MPiPhoneCaptureAdjustBoundariesViewController phone(nullptr);
    const MPiPadCaptureAdjustBoundariesViewController pad(nullptr);
    for (const auto& t : turns) {
        // The cast gives both arms the base type, so the reference binds to the object itself and
        // the virtual call picks the form's own rule.
        const MPCaptureAdjustBoundariesViewController& screen = t.pad ? static_cast<const MPCaptureAdjustBoundariesViewController&>(pad) : phone;
        EXPECT_EQ(screen.isRotationRequiredForImage(t.image), t.turned);
    }
}

TEST_F(AdjustBoundariesTest, ThePhotoIsFittedAndCentredInTheView)
{
    struct Case {
        platform::Size view;
        platform::Size image;
        Rect frame;
    };
    // In the last case the ratios are equal: 300 / 300 is not below A = 1, so the full-height
    // branch runs and gives x = 0 and width 300. Position and size are rounded separately, so in
    // the third case x = 43 and width 939 leave 42 on the right, not 43.
    const Case cases[] = {
        // A = 0.75; 320 / 504 = 0.635 < 0.75: full width, y = roundf(38.67).
        { { 320, 504 }, { 2448, 3264 }, { 0, 39, 320, 427 } },
        // Relatively narrower photo: full height, centred across.
        { { 1024, 704 }, { 2448, 3264 }, { 248, 0, 528, 704 } },
        { { 1024, 704 }, { 3264, 2448 }, { 43, 0, 939, 704 } }, // x = roundf(42.67)
        { { 300, 300 }, { 100, 100 }, { 0, 0, 300, 300 } },
    };
    for (const auto& c : cases) {
        auto screen = std::make_shared<MPiPhoneCaptureAdjustBoundariesViewController>(nullptr);
        // The view is sized directly, without a window, because calcViewFrame reads nothing but
        // its bounds and the size passed in.
        screen->view()->setFrame({ { 0, 0 }, c.view });
        EXPECT_EQ(screen->calcViewFrame(c.image), c.frame);
    }
}

// A camera photo of a page: the phone turns it upright, finds the page
// where the camera put it (turned alike), animates, and hands the
// automatic result over unchanged on Next.
TEST_F(AdjustBoundariesTest, APhoneFindsThePageInALandscapePhotoAndNextDeliversItUnchanged)
{
    capture_fixture::Scene scene;
    const auto photo = capture_fixture::photograph(scene);
    // The photo goes through JPEG, so detection works on a decoded picture, as it would with one
    // from a camera.
    auto image = platform::Image::fromData(capture_fixture::encodeJPEG(photo));
    ASSERT_TRUE(image);
    Stage stage(UserInterfaceIdiom::Phone, image);
    ASSERT_TRUE(stage.settled());
    auto& screen = *stage.screen;
    ASSERT_TRUE(screen.quadSuccessfullyDetected());
    ASSERT_TRUE(screen.originalImage());
    // originalImage() now returns the turned photo, taller than wide, because detection's result
    // replaced the one passed in.
    EXPECT_EQ(screen.originalImage()->size(), (platform::Size { 2448, 3264 }));

    // Turned anticlockwise: (x, y) becomes (y, width - x).
    const QXPoint found[] = { screen.detectedQuad().topLeft, screen.detectedQuad().topRight,
        screen.detectedQuad().bottomRight, screen.detectedQuad().bottomLeft };
    // With a width of 3264, a corner at (1000, 500) is expected at (500, 2264). The turn may also
    // change which corner counts as top left, so each expected corner is compared with the nearest
    // one found instead of the one of the same name.
    for (int corner = 0; corner < 4; ++corner) {
        const double x = photo.cornerY[corner], y = photo.width - photo.cornerX[corner];
        double best = 1e9;
        for (const auto& p : found)
            best = std::min(best, std::hypot(p.x - x, p.y - y));
        EXPECT_LE(best, 33.0) << "corner " << corner;
    }

    EXPECT_TRUE(screen.processedImage());
    EXPECT_TRUE(stage.delegate->pages.empty()) << "the automatic result waits for Next";
    EXPECT_FALSE(screen.drawView()->animQuadView()) << "the animation is over";
    // The image pointer is kept to compare identity: a second rectification would deliver another
    // object, even with equal pixels.
    const auto waiting = screen.processedImage();
    // The result is ready, so the tap calls the delegate before it returns and the next check
    // needs no run loop.
    screen.nextButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    ASSERT_EQ(stage.delegate->pages.size(), 1u);
    EXPECT_EQ(stage.delegate->pages[0].first, waiting) << "no second processing run";
    EXPECT_FALSE(stage.delegate->pages[0].second);
}

// Nothing to find: the default quadrilateral at once, Next enabled; a
// dragged corner makes an edited page.
TEST_F(AdjustBoundariesTest, ABlankDeskGivesTheDefaultQuadrilateralAndADraggedCornerAnEditedPage)
{
    Stage stage(UserInterfaceIdiom::Phone, solid(1200, 1600, 0.3));
    ASSERT_TRUE(stage.settled());
    auto& screen = *stage.screen;
    // Nothing was found, so no automatic rectification has run, and Next is on just because the
    // default shape can be used.
    EXPECT_FALSE(screen.processedImage());
    ASSERT_TRUE(screen.drawView());
    EXPECT_FALSE(screen.drawView()->animQuadView());
    const auto quad = screen.drawView()->getCurQuad();
    // The default shape is not a detected one, so it is not marked valid until Next takes it.
    EXPECT_FALSE(quad.m_bvalid);

    // Drag the top-left corner 20 points in, over the window.
    const auto frame = screen.drawView()->convertRectTo(screen.drawView()->bounds(), nullptr);
    const platform::Point corner { frame.origin.x + 4, frame.origin.y + 4 };
    // The times are passed in, so the drag spans 0.4 on the touch clock without the test having to
    // wait.
    stage.window->touchDown(corner, 100.0);
    stage.window->tick(100.2);
    stage.window->touchMove({ corner.x + 20, corner.y + 20 }, 100.3);
    stage.window->touchUp({ corner.x + 20, corner.y + 20 }, 100.4);
    // Set by imageTouched, which the draw view calls on its delegate during the drag.
    EXPECT_TRUE(screen.framewiseResultEditedManually());
    EXPECT_TRUE(MPGANEnvironment::environment().scanInfo()["Manual Boundary Adjustment"].boolValue());

    screen.nextButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
    // The touch left no processed image, so Next starts a rectification on the background queue
    // and the page comes later, through the main queue.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !stage.delegate->pages.empty(); }, 120));
    EXPECT_TRUE(screen.adjustedQuad().m_bvalid);
    // The drag went right and down, so the accepted corner must lie further right than the default
    // one; this shows that Next read the shape after the drag.
    EXPECT_GT(screen.adjustedQuad().topLeft.x, quad.topLeft.x);
    ASSERT_TRUE(stage.delegate->pages[0].first);
    EXPECT_TRUE(stage.delegate->pages[0].second);
}


// The photo and the quadrilateral half-way through the opening animation
// (image 4 of the eight steps), on both idioms: the screen's draw view.
// The processing dialog over it stays or goes with the rectification's
// pace, so the picture leaves it out.
TEST_F(AdjustBoundariesTest, ReferencePicturesHalfWayThroughTheAnimation)
{
    struct Case {
        UserInterfaceIdiom idiom;
        const char* reference;
    };
    const Case cases[] = { { UserInterfaceIdiom::Phone, "capture-boundary-mid-animation-phone.png" },
        { UserInterfaceIdiom::Pad, "capture-boundary-mid-animation-pad.png" } };
    capture_fixture::Scene scene;
    const auto photo = platform::Image::fromData(capture_fixture::encodeJPEG(capture_fixture::photograph(scene)));
    ASSERT_TRUE(photo);
    // With eight steps this is 4, an index into the animation's prepared images as well as the
    // step to wait for.
    constexpr int kHalfWay = MPDocumentCaptureAnimQuadView::kIncrements / 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        // A step lasts 0.125 s; a loaded machine may pass one by between
        // two looks, so a missed step is tried again with a new screen.
        bool shot = false;
        for (int attempt = 0; attempt < 5 && !shot; ++attempt) {
            Stage stage(c.idiom, photo);
            const auto halfWay = [&] {
                // Fetched anew on every look, since the screen replaces its draw view when
                // detection ends; one kept from before would never animate.
                const auto& draw = stage.screen->drawView();
                return draw && draw->animQuadView() && draw->animQuadView()->currentArrayIndex() == kHalfWay;
            };
            // The photo is shown while the page is looked for; the
            // animation starts when it is found.
            const auto animating = [&] {
                const auto& draw = stage.screen->drawView();
                return draw && draw->animQuadView();
            };
            // This wait has to come first: over() also counts a missing animation as finished, so
            // without it the next wait would end before the page was found.
            ASSERT_TRUE(platform::testing::spinUntil(animating, 240));
            const auto over = [&] { return !animating() || stage.screen->drawView()->animQuadView()->currentArrayIndex() > kHalfWay; };
            // Ends on the wanted step or on any sign that it has passed, so a missed step leads to
            // a new attempt and not to a wait up to the limit.
            ASSERT_TRUE(platform::testing::spinUntil([&] { return halfWay() || over(); }, 240));
            if (!halfWay())
                continue;
            auto& draw = *stage.screen->drawView();
            // Makes sure that the step's index and the picture shown belong together before the
            // snapshot is compared.
            ASSERT_EQ(draw.animQuadView()->image(), draw.animQuadView()->frameImages()[kHalfWay]);
            auto picture = platform::snapshotView(draw, 1);
            ASSERT_TRUE(picture.ok());
            platform::testing::expectMatchesReference(*picture.value(), c.reference);
            shot = true;
            // Lets the rectification and the animation finish before the stage is taken down, so
            // their work does not run on into the next case.
            ASSERT_TRUE(stage.settled());
        }
        // Leaving the loop without a picture must fail, or a step missed five times would pass
        // without any comparison.
        EXPECT_TRUE(shot) << "the half-way step was never seen";
    }
}

} // namespace adjust_boundaries_test
