/*
 * Drives the capture views through a draw view made over a blank page and checks what they report
 * and paint. Tests without a detected page expect the default quadrilateral at once; those with
 * one either wait out the opening animation or end it by hand before touching anything. The touch
 * tests put the view in a window and feed it presses with explicit times. Expected corners are in
 * image pixels, while touches are in view points; with a 400 x 300 image in 200 x 150 points, one
 * point is two pixels.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <utility>

#include "capture/views/MPDocumentCaptureDrawView.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace capture_views_test {

using platform::Rect;

// Counts calls instead of setting flags, so that a second, unwanted call shows up.
struct RecordingDelegate : MPDocumentCaptureViewDelegate {
    int animationsDone { 0 };
    int touches { 0 };
    void notifyAnimationDone() override { ++animationsDone; }
    void imageTouched() override { ++touches; }
};

platform::ImageRef whitePage(int width, int height)
{
    platform::ImageRenderer renderer({ double(width), double(height) }, 1, true);
    renderer.context().setFillColor(platform::Color::whiteColor());
    renderer.context().fillRect({ 0, 0, double(width), double(height) });
    return renderer.image();
}

QXQuadrilateral quad(QXPoint tl, QXPoint tr, QXPoint br, QXPoint bl, bool valid)
{
    return { tl, tr, br, bl, valid };
}

// Compares corners only; a test that cares about m_bvalid checks it separately. The tolerance is
// in image pixels.
void expectCorners(const QXQuadrilateral& actual, const QXQuadrilateral& expected, float tolerance = 0.01f)
{
    const std::pair<QXPoint, QXPoint> corners[] = { { actual.topLeft, expected.topLeft },
        { actual.topRight, expected.topRight }, { actual.bottomRight, expected.bottomRight },
        { actual.bottomLeft, expected.bottomLeft } };
    for (const auto& [a, e] : corners) {
        EXPECT_NEAR(a.x, e.x, tolerance);
        EXPECT_NEAR(a.y, e.y, tolerance);
    }
}

// The line colour 0.18, 0.59, 0.86 times 255 is about 46, 150, 219. The slack of 20 per channel
// leaves room for blended edges, and the alpha bound rejects the transparent rest of the view.
bool isQuadBlue(std::uint32_t argb)
{
    const int a = int(argb >> 24), r = int((argb >> 16) & 0xff), g = int((argb >> 8) & 0xff), b = int(argb & 0xff);
    return a > 200 && std::abs(r - 46) < 20 && std::abs(g - 150) < 20 && std::abs(b - 219) < 20;
}

struct DefaultCase {
    int imageWidth, imageHeight;
    Rect frame;
    float scale;
    QXQuadrilateral expected; // image pixels: 4 view points in, whole points across
};

TEST(MPDocumentCaptureDrawView, WithoutADetectedPageTheWholeImageIsTakenAtOnce)
{
    // The centring expected at the end of the loop is the phone's, so the idiom is set before any
    // view is made.
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    const DefaultCase cases[] = {
        // Scale 0.5: corners at 4 and 4 + 192 (or 142) view points.
        { 400, 300, { 0, 0, 200, 150 }, 0.5f, quad({ 8, 8 }, { 392, 8 }, { 392, 292 }, { 8, 292 }, false) },
        // Scale 0.3325 (height decides); 99.75 wide, so 4 + trunc(91.75) = 95 points across.
        { 300, 400, { 0, 0, 100, 133 }, 0.3325f,
            quad({ 4 / 0.3325f, 4 / 0.3325f }, { 95 / 0.3325f, 4 / 0.3325f }, { 95 / 0.3325f, 129 / 0.3325f },
                { 4 / 0.3325f, 129 / 0.3325f }, false) },
        // A camera photo on a phone: 3264 x 2448 turned upright into 300 x 400.
        { 2448, 3264, { 10, 20, 300, 400 }, 300.0f / 2448,
            quad({ 4 * 8.16f, 4 * 8.16f }, { 296 * 8.16f, 4 * 8.16f }, { 296 * 8.16f, 396 * 8.16f },
                { 4 * 8.16f, 396 * 8.16f }, false) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.imageWidth);
        // The null page means nothing was detected: there is no animation view, and the
        // quadrilateral view is attached right away.
        auto view = MPDocumentCaptureDrawView::make(c.frame, whitePage(c.imageWidth, c.imageHeight), nullptr);
        // The fit takes the smaller ratio: for 300 x 400 in 100 x 133 that is 133 / 400 = 0.3325,
        // just below 100 / 300.
        EXPECT_FLOAT_EQ(view->scale(), c.scale);
        EXPECT_FALSE(view->animQuadView());
        ASSERT_TRUE(view->quadView());
        EXPECT_EQ(view->quadView()->superview(), view.get());
        const auto current = view->getCurQuad();
        EXPECT_FALSE(current.m_bvalid);
        // For the photo, the right side is at 4 + trunc(300 - 8) = 296 points, which is 296 x 8.16
        // = 2415.36 pixels.
        expectCorners(current, c.expected, 0.05f);
        // The scaled picture fills the view and is centred on a phone.
        EXPECT_EQ(view->backgroundView()->center(), (platform::Point { c.frame.width() / 2, c.frame.height() / 2 }));
    }
}

TEST(MPDocumentCaptureDrawView, TheDelegateSetAfterwardsHearsOfNoAnimation)
{
    auto view = MPDocumentCaptureDrawView::make({ 0, 0, 200, 150 }, whitePage(400, 300), nullptr);
    auto delegate = std::make_shared<RecordingDelegate>();
    view->setDelegate(delegate);
    // Nothing is pending that could tell it: give the run loop a moment.
    platform::testing::spinUntil([] { return false; }, 0.3);
    EXPECT_EQ(delegate->animationsDone, 0);
}

TEST(MPDocumentCaptureDrawView, WithoutAnImageOrRoomTheViewStaysEmpty)
{
    auto empty = MPDocumentCaptureDrawView::make({ 0, 0, 200, 150 }, nullptr, nullptr);
    EXPECT_TRUE(empty->subviews().empty());
    EXPECT_FALSE(empty->getCurQuad().m_bvalid);
    // No room: the scale is 0, so there is no quadrilateral view to adjust.
    auto flat = MPDocumentCaptureDrawView::make({ 0, 0, 0, 0 }, whitePage(400, 300), nullptr);
    // The quadrilateral view's make returns null for a scale that is not above 0, so callers must
    // expect a null quadView().
    EXPECT_FALSE(flat->quadView());
    EXPECT_FALSE(flat->getCurQuad().m_bvalid);
}

TEST(MPDocumentCaptureAnimQuadView, NineImagesFromTheWholeImageToThePageDoneOnceAfterOneSecond)
{
    const double screenScale = platform::Screen::main().scale();
    const auto detected = quad({ 100, 60 }, { 300, 80 }, { 320, 260 }, { 80, 240 }, true);
    // Taken before the view is made, so the measured time can only be longer than the animation,
    // and a lower bound is all that is checked.
    const auto started = std::chrono::steady_clock::now();
    auto view = MPDocumentCaptureDrawView::make({ 0, 0, 200, 150 }, whitePage(400, 300), &detected);
    auto delegate = std::make_shared<RecordingDelegate>();
    view->setDelegate(delegate);

    auto anim = view->animQuadView();
    ASSERT_TRUE(anim);
    EXPECT_EQ(anim->superview(), view.get());
    // Both views exist from the start, but only one is attached at a time, so the user cannot drag
    // corners while the animation runs.
    EXPECT_EQ(view->quadView()->superview(), nullptr) << "the quadrilateral view waits for the animation";
    ASSERT_EQ(anim->frameImages().size(), 9u);
    EXPECT_EQ(anim->image(), anim->frameImages().front());

    // Image i: top side from the default (y = 4 points) towards the page's
    // (y from 30 to 40 points), by eighths. Sample the middle of the side.
    struct Sample {
        std::size_t image;
        double x, y;
    };
    // At scale 0.5 the page's top side runs from (50, 30) to (150, 40) points, so its middle is
    // (100, 35). The default side's middle is also at x = 100, so x stays put and only y moves: 4,
    // then 19.5 halfway, then 35.
    const Sample onTheLine[] = {
        { 0, 100, 4 },
        { 4, 100, (4 + (30 + 40) / 2.0) / 2 },
        { 8, 100, 35 },
    };
    for (const auto& s : onTheLine) {
        SCOPED_TRACE(s.image);
        const auto& image = anim->frameImages()[s.image];
        EXPECT_DOUBLE_EQ(image->size().width, 200);
        int blue = 0;
        // One point either side is tried as well, since the side slopes and its edge may fall
        // between pixels.
        for (int dy = -1; dy <= 1; ++dy)
            blue += isQuadBlue(image->pixel(int(s.x * screenScale), int((s.y + dy) * screenScale)));
        EXPECT_GT(blue, 0);
        // Twelve points below the side nothing is painted, which shows that the images hold lines
        // only and let the photo through.
        EXPECT_EQ(image->pixel(int(s.x * screenScale), int((s.y + 12) * screenScale)) >> 24, 0u);
    }

    // The limit of 10 seconds only stops a hang; the wait ends as soon as the delegate is told.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return delegate->animationsDone > 0; }, 10));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_GE(elapsed.count(), 0.99);
    EXPECT_FALSE(view->animQuadView());
    EXPECT_EQ(anim->superview(), nullptr);
    // The end of the animation swaps the views: the animation view has left its parent and the
    // quadrilateral view has taken its place.
    EXPECT_EQ(view->quadView()->superview(), view.get());
    EXPECT_EQ(anim->currentArrayIndex(), 7) << "the last image is never shown";
    const auto current = view->getCurQuad();
    EXPECT_TRUE(current.m_bvalid);
    expectCorners(current, detected);

    // Told once: nothing more comes, and no timer is left.
    platform::testing::spinUntil([] { return false; }, 0.3);
    EXPECT_EQ(delegate->animationsDone, 1);
}

// Inside this namespace the fixture hides the view class of the same name, so the tests reach the
// real view through auto.
struct MPDocumentCaptureQuadView : ::testing::Test {
    void SetUp() override
    {
        window = platform::makeView<platform::Window>(Rect { 0, 0, 200, 150 });
        view = MPDocumentCaptureDrawView::make({ 0, 0, 200, 150 }, whitePage(400, 300), nullptr);
        view->setDelegate(delegate);
        window->addSubview(view);
    }
    std::shared_ptr<platform::Window> window;
    MPDocumentCaptureDrawViewRef view;
    // The quadrilateral view holds its delegate weakly, so the fixture owns it for the length of
    // the test.
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(MPDocumentCaptureQuadView, AHeldCornerMovesWithTheFingerAndShowsNoDots)
{
    const auto& quadView = view->quadView();
    // The top-right corner lies at (196, 4) points.
    window->touchDown({ 190, 10 }, 1.0);
    // The clock is moved by hand: 0.15 seconds after the touch is past the 0.1 second minimum, so
    // the press begins here and grabs the nearby corner without a hit exactly on it.
    window->tick(1.15);
    EXPECT_EQ(quadView->adjustDraw().currentActivePoint(), 2);
    EXPECT_EQ(delegate->touches, 1);
    window->touchMove({ 170, 20 }, 1.2);
    window->touchMove({ 160, 30 }, 1.25);

    // While held: the corner and its two midpoints have no dot, and the two
    // sides at the corner are drawn yellow.
    MPDocumentCaptureAdjustPoints points {};
    int count = 0;
    quadView->adjustDraw().getNonActiveAdjustPoints(points, count);
    // Eight points less the held corner and the midpoints of its two sides leaves 5.
    EXPECT_EQ(count, 5);
    quadView->adjustDraw().getActiveLinePoints(points, count);
    // Two sides with two end points each.
    EXPECT_EQ(count, 4);
    auto shot = platform::snapshotView(*quadView, 1);
    ASSERT_TRUE(shot.ok());
    const auto& pixels = *shot.value();
    EXPECT_FALSE(isQuadBlue(pixels.pixel(166, 24))) << "no dot on the held corner";
    EXPECT_TRUE(isQuadBlue(pixels.pixel(4, 4))) << "a dot on the corner that is not held";
    EXPECT_TRUE(isQuadBlue(pixels.pixel(4, 75))) << "a dot on the left side's middle";
    // The top side now runs from (4, 4) to (166, 24), so at x = 90 its height is 4 + 20 x 86 /
    // 162, about 14.6.
    const auto yellow = pixels.pixel(90, 4 + (24 - 4) * (90 - 4) / (166.0 - 4));
    EXPECT_GT(int((yellow >> 16) & 0xff), 200);
    EXPECT_GT(int((yellow >> 8) & 0xff), 200);
    EXPECT_LT(int(yellow & 0xff), 100);

    window->touchUp({ 160, 30 }, 1.3);
    // Moved by (-30, +20) points = (-60, +40) pixels; still the default
    // quadrilateral's invalid mark.
    const auto moved = view->getCurQuad();
    EXPECT_FALSE(moved.m_bvalid);
    // The corner keeps its offset from the finger instead of jumping to it: (392 - 60, 8 + 40) =
    // (332, 48). The other three corners stay where they were.
    expectCorners(moved, quad({ 8, 8 }, { 332, 48 }, { 392, 292 }, { 8, 292 }, false));
    // One call when the press begins and one for each of the two moves; letting go adds none.
    EXPECT_EQ(delegate->touches, 3);
    quadView->adjustDraw().getNonActiveAdjustPoints(points, count);
    EXPECT_EQ(count, 8) << "let go, every point has its dot again";

    view->resetToFullQuad();
    expectCorners(view->getCurQuad(), quad({ 8, 8 }, { 392, 8 }, { 392, 292 }, { 8, 292 }, false));
}

TEST_F(MPDocumentCaptureQuadView, APressShorterThanATenthOfASecondGrabsNothing)
{
    // The press lasts 0.08 seconds in all, under the 0.1 second minimum, so the recogniser never
    // begins.
    window->touchDown({ 190, 10 }, 1.0);
    window->tick(1.05);
    window->touchUp({ 190, 10 }, 1.08);
    EXPECT_EQ(view->quadView()->adjustDraw().currentAction(), MPDocumentCaptureAdjustDraw::kActionNone);
    EXPECT_EQ(delegate->touches, 0);
}

TEST_F(MPDocumentCaptureQuadView, ACornerDraggedOffTheViewStaysInside)
{
    // The bottom-left corner lies at (4, 146) points. The finger then leaves the view on the left
    // and at the bottom, the two bounds checked below.
    window->touchDown({ 4, 146 }, 1.0);
    window->tick(1.15);
    window->touchMove({ -80, 300 }, 1.2);
    window->touchUp({ -80, 300 }, 1.3);
    const auto moved = view->getCurQuad();
    EXPECT_GE(moved.bottomLeft.x, 0);
    EXPECT_LE(moved.bottomLeft.y, 300);
}

TEST(MPDocumentCaptureDrawView, ResetsAndANewSizeStartFromTheDetectedPage)
{
    const auto detected = quad({ 100, 60 }, { 300, 80 }, { 320, 260 }, { 80, 240 }, true);
    auto window = platform::makeView<platform::Window>(Rect { 0, 0, 200, 150 });
    auto view = MPDocumentCaptureDrawView::make({ 0, 0, 200, 150 }, whitePage(400, 300), &detected);
    window->addSubview(view);
    // Ends the animation by hand, so that the quadrilateral view is in place to receive the touch.
    view->notifyAnimationDone();
    window->touchDown({ 50, 30 }, 1.0);
    window->tick(1.15);
    window->touchMove({ 40, 20 }, 1.2);
    window->touchUp({ 40, 20 }, 1.3);
    // The corner starts at 100 / 2 = 50 points, right under the finger; moving 10 points left
    // takes 20 pixels off, 100 - 20 = 80.
    EXPECT_NEAR(view->getCurQuad().topLeft.x, 80, 0.01);

    view->resetToAutoQuad();
    expectCorners(view->getCurQuad(), detected);
    view->resetToFullQuad();
    expectCorners(view->getCurQuad(), quad({ 8, 8 }, { 392, 8 }, { 392, 292 }, { 8, 292 }, false));

    // The order matters: the old subviews go first, then the bounds change, and setNewOrientation
    // builds for the new size.
    view->prepForOrientationChange();
    EXPECT_TRUE(view->subviews().empty());
    view->setBounds({ 0, 0, 100, 75 });
    view->setNewOrientation();
    EXPECT_FLOAT_EQ(view->scale(), 0.25f);
    EXPECT_EQ(view->quadView()->superview(), view.get());
    // Corners are kept in image pixels, so halving the scale to 0.25 leaves them unchanged. The
    // full quadrilateral set before the turn is dropped for the detected page.
    expectCorners(view->getCurQuad(), detected);
}

} // namespace capture_views_test
