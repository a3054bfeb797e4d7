// The image preview on paper: the sheet's geometry, the scaled copy of a
// large photo, fill and fit, double taps, edit mode by holding a finger,
// resets on a paper or composition change, and the print transform, each
// checked against values worked out by hand from the preview's rules.

#include <gtest/gtest.h>

#include <numbers>

#include "PrintKit/PrintService/Settings/GBContentComposition.h"
#include "capture/MPImageProcessingManager.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/Window.h"
#include "printui/preview/GBImagePaperView.h"
#include "printui/preview/GBImagePreviewView.h"
#include "printui/preview/testing/PreviewTestSupport.h"

namespace image_preview_view_test {

using platform::AffineTransform;
using platform::Point;
using platform::Rect;
using platform::Size;
using preview_testing::CountingDelegate;
using preview_testing::landing;
using preview_testing::letterPrintInfo;

// The expected values in these tests are rounded to about three decimals, so the default tolerance
// of 0.01 absorbs the rounding. Callers pass 0.05 where scaling multiplies that error. The checks
// are non-fatal, so one wrong edge still lets the others report, each printing the whole
// rectangle.
void expectRect(const Rect& actual, const Rect& expected, double tolerance = 0.01)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << actual;
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << actual;
    EXPECT_NEAR(actual.width(), expected.width(), tolerance) << actual;
    EXPECT_NEAR(actual.height(), expected.height(), tolerance) << actual;
}

// Sizes are in points, 72 to the inch: 4 x 72 = 288 and 6 x 72 = 432. Because this composition has
// a size, the photo gets a centred area of its own instead of the whole printable page.
std::shared_ptr<GBContentComposition> fourBySix() { return std::make_shared<GBContentComposition>("4x6-composition", 0, Size { 288, 432 }); }

// A preview of 300 x 400 points at (10, 84) in a phone-sized window.
struct Stage {
    // Builds the preview in the window and lays it out once, so the paper geometry and the initial
    // transform are ready when a test starts.
    explicit Stage(platform::ImageRef image, std::shared_ptr<GBPrintInfo> info = letterPrintInfo())
        : printInfo(std::move(info))
    {
        // The same image serves as the preview and as the photo that prints. Image set-up already
        // runs inside this constructor, before the frame and the delegate are set.
        preview = platform::makeView<GBImagePreviewView>(image, image, printInfo);
        preview->setFrame({ 10, 84, 300, 400 });
        preview->setDelegate(delegate);
        window->addSubview(preview);
        window->layoutIfNeeded();
    }
    // A point of the preview in the window.
    Point at(Point p) const { return { p.x + 10, p.y + 84 }; }
    // Taken from the paper's image rectangle and not from the image view's frame, so the point
    // stays put when the image is moved, zoomed or turned.
    Point imageCentre() const { return at(preview->paperView()->imageRect().center()); }
    // Advances the touch clock and returns the new time, so event times only go forward: the first
    // default call gives 10.02. These stamps are separate from real time, which is what the edit
    // mode timer waits on.
    double next(double step = 0.02) { return time += step; }
    // Holds a finger on the image until edit mode starts.
    bool enterEditMode(int id = 1)
    {
        // The finger is left down on return, so a test can go on to move or lift the same `id`.
        // The result is false if edit mode did not start while the run loop was spinning.
        window->touchDown(imageCentre(), next(), id);
        return platform::testing::spinUntil([&] { return preview->isActive(); });
    }
    std::shared_ptr<GBPrintInfo> printInfo;
    // The preview keeps only a weak reference to its delegate, so the stage has to own it for the
    // calls to arrive.
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    platform::WindowRef window = platform::makeView<platform::Window>(Rect { 0, 0, 320, 568 });
    std::shared_ptr<GBImagePreviewView> preview;
    double time { 10 };
};

TEST(GBImagePaperView, TheSheetPageAndImageRectanglesFollowTheRules)
{
    // Letter (612 x 792) in 300 x 400: fitted 300 x 388.2 at (0, 5.9),
    // drawn 88 % of that; k = 264 / 612 maps paper points onto the sheet.
    const Rect sheet { 18, 29.176, 264, 341.647 };
    // The page is the sheet less an 18 point margin, all times k = 0.43137: x is 18 + 18 k =
    // 25.765 and the width is 576 k = 248.471.
    const Rect page { 25.765, 36.941, 248.471, 326.118 };
    // 288 x 432 points times k gives 124.235 x 186.353, centred on the sheet: x is 150 - 124.235 /
    // 2 = 87.882.
    const Rect fourBySixArea { 87.882, 106.824, 124.235, 186.353 };
    struct Case {
        const char* name;
        Size imageSize;
        bool autolayout;
        std::shared_ptr<GBContentComposition> composition;
        Rect paper, page, image;
    };
    // Only a landscape image with autolayout on turns the sheet. The scale is then 264 / 792 =
    // 1/3, so the height is 612 / 3 = 204 and the 18 point margin becomes 6. With autolayout off,
    // the landscape image gets the same rectangles as a portrait one. The image rectangle is the
    // area the image is laid into, which need not have the image's own proportions.
    const Case cases[] = {
        { "portrait image", { 300, 600 }, true, nullptr, sheet, page, page },
        { "4x6 photo size", { 300, 600 }, true, fourBySix(), sheet, fourBySixArea, fourBySixArea },
        { "4x6 on roll paper", { 300, 600 }, false, fourBySix(), sheet, fourBySixArea, fourBySixArea },
        // Landscape: the sheet is seen turned, 792 x 612.
        { "landscape image laid sideways", { 600, 300 }, true, nullptr, { 18, 98, 264, 204 }, { 24, 104, 252, 192 }, { 24, 104, 252, 192 } },
        { "landscape image on roll paper", { 600, 300 }, false, nullptr, sheet, page, page },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto paper = platform::makeView<GBImagePaperView>(letterPrintInfo(c.composition));
        // No window is needed: the rectangles read below follow from the frame, the print info,
        // the image size and the autolayout flag.
        paper->setFrame({ 0, 0, 300, 400 });
        paper->setImageSize(c.imageSize);
        paper->setAllowAutolayout(c.autolayout);
        expectRect(paper->paperRect(), c.paper);
        expectRect(paper->pageRect(), c.page);
        expectRect(paper->imageRect(), c.image);
    }
}

TEST(GBImagePreviewView, ALargePhotoIsShownAsAScaledCopyOfTheScreensSize)
{
    // The idiom is set on the shared device object and so reaches every preview made until it is
    // cleared with nullopt at the end. The expected factors depend on the phone's screen size.
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    struct Case {
        const char* name;
        Size size;
        bool roll;
        double factor;
        bool scaled;
    };
    // A phone screen is 320 x 568: 4000 x 3000 counts as 3000 x 4000 on cut
    // sheets (1 / max(3000/320, 4000/568)), as it is on a roll (1 / 12.5).
    const Case cases[] = {
        { "large landscape photo", { 4000, 3000 }, false, 0.106667, true },
        { "large photo on a roll", { 4000, 3000 }, true, 0.08, true },
        { "small photo", { 600, 800 }, false, 0.533333, false },
    };
    // The small photo's factor is 1 / (600 / 320) = 0.533. That is less than twice the screen, so
    // the photo is shown as it is, although the factor is below 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = letterPrintInfo();
        if (c.roll)
            info->setDevicePaperSize({ 612, std::numeric_limits<float>::max() });
        auto photo = platform::Image::blank(int(c.size.width), int(c.size.height));
        auto delegate = std::make_shared<CountingDelegate>();
        auto preview = platform::makeView<GBImagePreviewView>(photo, photo, info);
        // The constructor has already queued the scaling job by now, so a delegate set this late
        // must still hear that loading started.
        preview->setDelegate(delegate);
        EXPECT_EQ(preview->allowAutolayout(), !c.roll);
        EXPECT_NEAR(preview->imageScaleFactor(), c.factor, 1e-5);
        EXPECT_EQ(preview->isProcessingImage(), c.scaled);
        EXPECT_EQ(delegate->willStart, c.scaled ? 1 : 0) << "told when set after the job was queued";
        // Completion is reported for the small photo too, though no start was announced for it.
        // Code that waits for loading can therefore rely on this call whether or not a copy is
        // made.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return delegate->didComplete == 1; }));
        EXPECT_FALSE(preview->isProcessingImage());
        if (c.scaled) {
            EXPECT_NE(preview->image(), photo);
            // A copy has whole pixels, while 4000 x 0.106667 is 426.67, hence the tolerance of
            // one.
            EXPECT_NEAR(preview->image()->size().width, c.size.width * c.factor, 1.0);
            EXPECT_NEAR(preview->image()->size().height, c.size.height * c.factor, 1.0);
            EXPECT_EQ(preview->originalImage(), preview->image()) << "the copy is what later set-ups start from";
        } else {
            EXPECT_EQ(preview->image(), photo);
        }
        // Print placement is computed from this size. If it shrank along with the copy, the print
        // transform would be wrong for the photo's real pixels.
        EXPECT_EQ(preview->originalImageSize(), c.size) << "the photo's own size stays for the print";
        EXPECT_EQ(preview->imageView()->image(), preview->image());
    }
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

TEST(GBImagePreviewView, FillCoversThePageAndFitShowsTheWholeImage)
{
    // 300 x 600 on the 576 x 756 page: fill scales by (576/300) / (756/600).
    const double k = (576.0 / 300) / (756.0 / 600);
    // Fitting is limited by the height, 756 / 600 = 1.26, and filling by the width, 576 / 300 =
    // 1.92. The view's transform is relative to the fitted image, so fill shows up as 1.92 / 1.26
    // = 1.524 and fit as the identity.
    Stage s(platform::Image::blank(300, 600));
    EXPECT_EQ(s.printInfo->contentMode(), unsigned(GBPrintContentModeFill)) << "the initial mode without a photo size";
    const AffineTransform fill = s.preview->imageView()->transform();
    EXPECT_NEAR(fill.a, k, 1e-9);
    EXPECT_NEAR(fill.d, k, 1e-9);
    // The view grows about its centre, so each side moves out by half of the extra size: 0.524 x
    // 248.471 / 2 = 65.1 points left and right. The negative insets express that growth.
    expectRect(s.preview->imageView()->frame(), s.preview->paperView()->imageRect().insetBy(-(k - 1) * 248.471 / 2, -(k - 1) * 326.118 / 2), 0.05);
    ASSERT_TRUE(s.preview->clipRect());
    // The view now reaches past the page, and clipping to the page rectangle cuts off the overflow
    // as the print will.
    expectRect(*s.preview->clipRect(), s.preview->paperView()->pageRect());

    // These compositions have no size either, yet they start as fit. The initial mode thus depends
    // on the composition and not only on whether it has a size.
    for (const char* name : { "fit-to-page-composition", "custom-composition" }) {
        Stage fit(platform::Image::blank(300, 600), letterPrintInfo(std::make_shared<GBContentComposition>(name, 0)));
        EXPECT_EQ(fit.printInfo->contentMode(), unsigned(GBPrintContentModeFit)) << name;
        EXPECT_TRUE(fit.preview->imageView()->transform().isIdentity()) << name;
    }
}

TEST(GBImagePreviewView, DoubleTapsToggleFillAndFitOrReturnToTheStart)
{
    Stage s(platform::Image::blank(300, 600));
    auto doubleTap = [&] {
        // The gap of 1.0 keeps this tap from pairing with the last tap of the previous call, and
        // the 0.1 after it is short enough to count as a double tap.
        s.window->tap(s.imageCentre(), s.next(1.0));
        s.window->tap(s.imageCentre(), s.next(0.1));
    };
    doubleTap();
    EXPECT_EQ(s.printInfo->contentMode(), unsigned(GBPrintContentModeFit));
    EXPECT_TRUE(s.preview->imageView()->transform().isIdentity());
    // The two directions report differently: going to fit counts as a finished edit, while going
    // back to the initial fill is told through `imageDidReturnToInitialSize`.
    EXPECT_EQ(s.delegate->editingFinished, 1);
    EXPECT_FALSE(s.preview->hasPendingSwitchModeTimer()) << "short taps never enter edit mode";
    doubleTap();
    EXPECT_EQ(s.printInfo->contentMode(), unsigned(GBPrintContentModeFill));
    EXPECT_EQ(s.delegate->returned, 1);
    // After the user moved the image, a double tap brings back the fill.
    s.preview->rotateImageToAngle(std::numbers::pi / 2, false);
    // A turn makes the placement custom even outside edit mode, and from custom a double tap goes
    // to the initial mode instead of toggling.
    EXPECT_EQ(s.printInfo->contentMode(), unsigned(GBPrintContentModeCustom));
    doubleTap();
    EXPECT_EQ(s.printInfo->contentMode(), unsigned(GBPrintContentModeFill));
    EXPECT_EQ(s.delegate->returned, 2);
    EXPECT_NEAR(s.preview->imageView()->transform().b, 0, 1e-12) << "the turn is undone";

    // With a photo size, a double tap does nothing until the image was moved.
    Stage sized(platform::Image::blank(300, 600), letterPrintInfo(fourBySix()));
    sized.window->tap(sized.imageCentre(), sized.next(1.0));
    sized.window->tap(sized.imageCentre(), sized.next(0.1));
    EXPECT_EQ(sized.printInfo->contentMode(), unsigned(GBPrintContentModeFill));
    // Neither counter can go below zero, so a sum of zero shows that neither call was made.
    EXPECT_EQ(sized.delegate->editingFinished + sized.delegate->returned, 0);
}

TEST(GBImagePreviewView, HoldingAFingerEntersEditModeWhereThePanMakesACustomPlacement)
{
    Stage s(platform::Image::blank(300, 600));
    // Kept to show later that panning changes only the translation and leaves the fill scale
    // alone.
    const double k = s.preview->imageView()->transform().a;
    // A finger lifted before half a second: no edit mode.
    s.window->touchDown(s.imageCentre(), s.next(), 1);
    EXPECT_TRUE(s.preview->hasPendingSwitchModeTimer());
    // Lifting the last finger must cancel the pending timer, or edit mode would start with nobody
    // touching the image.
    s.window->touchUp(s.imageCentre(), s.next(), 1);
    EXPECT_FALSE(s.preview->hasPendingSwitchModeTimer());
    EXPECT_EQ(s.preview->activeTouchesCount(), 0);

    // A second touch-down restarts the wait: edit mode comes half a second
    // after it, once. (Far enough apart in time not to be a double tap.)
    // Each touch-down starts the wait again, inside the call; the clock is
    // read before them, so it never runs behind the timer.
    const auto secondDown = platform::Date::now();
    s.window->touchDown(s.imageCentre(), s.next(1.0), 1);
    s.window->touchDown(s.imageCentre(), s.next(), 2);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return s.preview->isActive(); }));
    // With finger 1 still down, lifting the other one must not start the wait for leaving edit
    // mode.
    s.window->touchUp(s.imageCentre(), s.next(), 2);
    EXPECT_FALSE(s.preview->hasPendingSwitchModeTimer()) << "a finger is still down";
    EXPECT_GE(platform::Date::now().timeIntervalSince(secondDown), GBImagePreviewView::kEnterEditModeDelay);
    EXPECT_EQ(s.delegate->editingStarted, 1);
    EXPECT_FALSE(s.preview->clipRect()) << "the whole image shows while editing";
    EXPECT_EQ(s.preview->activeCoverView()->alpha(), 1.0);
    EXPECT_TRUE(s.preview->imageView()->allowsTransformChangeOnTouches());

    // The finger has been down all along: moving it now pans the image.
    const Point start = s.imageCentre();
    // The move is 20 right and 10 up in preview points and must appear one to one in tx and ty,
    // not multiplied by the fill scale.
    s.window->touchMove({ start.x + 20, start.y - 10 }, s.next(), 1);
    EXPECT_EQ(s.printInfo->contentMode(), unsigned(GBPrintContentModeCustom));
    const AffineTransform moved = s.preview->imageView()->transform();
    ASSERT_EQ(s.preview->activeTouchesCount(), 1);
    EXPECT_NEAR(moved.a, k, 1e-9);
    EXPECT_NEAR(moved.tx, 20, 1e-9);
    EXPECT_NEAR(moved.ty, -10, 1e-9);
    s.window->touchUp({ start.x + 20, start.y - 10 }, s.next(), 1);
    // Lifting the last finger only starts the leave delay of 1.2 seconds, which leaves time to put
    // a finger down again. The preview is therefore still active here.
    EXPECT_TRUE(s.preview->isActive());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !s.preview->isActive(); }));
    EXPECT_EQ(s.delegate->editingFinished, 1);
    EXPECT_TRUE(s.preview->clipRect());
    EXPECT_EQ(s.preview->activeCoverView()->alpha(), 0.0);
    EXPECT_FALSE(s.preview->imageView()->allowsTransformChangeOnTouches());
    // Leaving edit mode brings back the clipping and hides the cover, but must not touch the
    // transform, which the print is computed from.
    EXPECT_EQ(s.preview->imageView()->transform(), moved) << "the placement stays";
}

TEST(GBImagePreviewView, AnotherPaperResetsTheUsersPlacement)
{
    Stage s(platform::Image::blank(300, 600));
    s.preview->rotateImageToAngle(std::numbers::pi / 2, true);
    // Checked without spinning the run loop: even an animated turn reports the finished edit
    // within the call.
    EXPECT_EQ(s.delegate->editingFinished, 1);
    auto a4 = letterPrintInfo();
    a4->setPaperValidate(GBPaperDescriptionManager::defaultManager()->makePaperWithName("test-a4", { 595, 842 }, { 12, 12, 12, 12 }), false);
    // The new print info is given the custom mode on purpose, so that fill can only be found below
    // if the preview itself reset the mode on seeing another paper.
    a4->setContentMode(GBPrintContentModeCustom);
    s.preview->setPrintInfo(a4);
    s.preview->setNeedsLayout();
    s.preview->layoutIfNeeded();
    EXPECT_EQ(s.delegate->returned, 1);
    EXPECT_EQ(a4->contentMode(), unsigned(GBPrintContentModeFill));
    EXPECT_NEAR(s.preview->imageView()->transform().b, 0, 1e-12);
    // This sheet is limited by height, 400 / 842 being less than 300 / 595, where letter was
    // limited by width. The image view must take its size from the new geometry and not keep the
    // old bounds.
    expectRect(s.preview->imageView()->bounds(), { { 0, 0 }, s.preview->paperView()->imageRect().size });
}

TEST(GBImagePreviewView, TheTwoImageCompositionIsMadeOnceAndTakesNoTouches)
{
    Stage s(platform::Image::blank(300, 600));
    // The first load has to finish before the composition changes; otherwise its completion could
    // be mistaken for that of the composed image, which is counted as the second.
    ASSERT_TRUE(platform::testing::spinUntil([&] { return s.delegate->didComplete == 1; }));
    // The area is 2.5 x 72 = 180 by 3.25 x 72 = 234 points.
    s.printInfo->setContentComposition(std::make_shared<GBContentComposition>("two-2.5x3.25-composition", 1, Size { 180, 234 }));
    s.preview->setNeedsLayout();
    s.preview->layoutIfNeeded();
    EXPECT_TRUE(s.preview->isProcessingImage());
    EXPECT_EQ(s.delegate->willStart, 1);
    // While the composed image is still being made, the paper already uses the composition's size
    // and not the 300 x 600 of the photo, so the layout does not wait for the job.
    EXPECT_EQ(s.preview->paperView()->imageSize(), (Size { 180, 234 }));
    s.preview->setAllowEditMode(true);
    // Allowing edit mode is not enough to take touches: the composition must also show a single
    // image.
    EXPECT_FALSE(s.preview->isUserInteractionEnabled());
    ASSERT_TRUE(platform::testing::spinUntil([&] { return s.delegate->didComplete == 2; }));
    EXPECT_FALSE(s.preview->isProcessingImage());
    ASSERT_TRUE(s.preview->image());
    EXPECT_EQ(s.preview->imageView()->image(), s.preview->image());
}

TEST(GBImagePreviewView, ThePrintTransformPutsThePhotoOnThePage)
{
    // Page points, y up, from the page's corner: the 576 x 756 page.
    // A 400 x 600 photo fits as 504 x 756 at x 36; filling scales that by
    // 576 / 504 about the page's centre; a quarter turn stands it 756 x 504.
    struct Case {
        const char* name;
        Size photo;
        GBPrintContentMode mode;
        double turn;
        Rect expected;
    };
    // Fit scales by 756 / 600 = 1.26, giving 504 x 756 at x (576 - 504) / 2 = 36. Fill scales by
    // 576 / 400 = 1.44, giving 864 high at y (756 - 864) / 2 = -54. The turned photo keeps the
    // page's centre (288, 378), so its corner is at (288 - 378, 378 - 252) = (-90, 126).
    const Case cases[] = {
        { "fit", { 400, 600 }, GBPrintContentModeFit, 0, { 36, 0, 504, 756 } },
        { "fill", { 400, 600 }, GBPrintContentModeFill, 0, { 0, -54, 576, 864 } },
        { "fit turned a quarter", { 400, 600 }, GBPrintContentModeFit, std::numbers::pi / 2, { -90, 126, 756, 504 } },
        // Laid sideways on the sheet, printed turned back: the same fit.
        { "landscape fit", { 600, 400 }, GBPrintContentModeFit, 0, { 36, 0, 504, 756 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stage s(platform::Image::blank(int(c.photo.width), int(c.photo.height)));
        // Each stage starts in fill, so the fit cases get there by a double tap, as a user would.
        if (c.mode == GBPrintContentModeFit)
            s.window->tap(s.imageCentre(), s.next(1.0)), s.window->tap(s.imageCentre(), s.next(0.1));
        // The mode is checked before the turn, because turning changes it to custom.
        ASSERT_EQ(s.printInfo->contentMode(), unsigned(c.mode));
        if (c.turn != 0)
            s.preview->rotateImageToAngle(c.turn, false);
        expectRect(landing(s.preview->imageTransform(), c.photo), c.expected, 0.05);
    }
}

TEST(GBImagePreviewView, AMoveInEditModeMovesThePrint)
{
    // 10 preview points on a page drawn 248.47 wide are 576 / 248.47 page points.
    Stage s(platform::Image::blank(400, 600));
    s.window->tap(s.imageCentre(), s.next(1.0));
    s.window->tap(s.imageCentre(), s.next(0.1));
    ASSERT_EQ(s.printInfo->contentMode(), unsigned(GBPrintContentModeFit));
    ASSERT_TRUE(s.enterEditMode());
    const Point start = s.imageCentre();
    s.window->touchMove({ start.x + 10, start.y + 10 }, s.next(), 1);
    s.window->touchUp({ start.x + 10, start.y + 10 }, s.next(), 1);
    // One page point is drawn 248.47 / 576 = 0.431 preview points wide, so a move of 10 is about
    // 23.18 on the page. The finger goes down while page y runs up, hence -step for y below.
    const double step = 10 * 576 / 248.4706;
    // The transform is read while the leave delay is still running: a move counts for the print at
    // once, without waiting for edit mode to end.
    expectRect(landing(s.preview->imageTransform(), { 400, 600 }), { 36 + step, -step, 504, 756 }, 0.05);
}

TEST(GBImagePreviewView, TheStoredPixelsAreTurnedUprightByThePhotosOrientation)
{
    // Stored 400 x 600, fitted at (36, 0) 504 x 756 on the page (y up). The
    // stored top-left corner, (0, 600) with y up, lands top-left when the
    // photo is upright and bottom-right when it is upside down; mirrored
    // orientations count as their unmirrored ones.
    struct Case {
        platform::ImageOrientation orientation;
        Point storedTopLeft;
    };
    const Case cases[] = {
        { platform::ImageOrientation::Up, { 36, 756 } },
        { platform::ImageOrientation::Down, { 540, 0 } },
        { platform::ImageOrientation::UpMirrored, { 36, 756 } },
        { platform::ImageOrientation::DownMirrored, { 540, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        // The orientation is only a tag on the image; the stored pixels remain 400 x 600 in every
        // case.
        auto photo = platform::Image::fromImage(*platform::Image::blank(400, 600), 1, c.orientation);
        auto info = letterPrintInfo(std::make_shared<GBContentComposition>("fit-to-page-composition", 0));
        auto preview = platform::makeView<GBImagePreviewView>(photo, photo, info);
        preview->setFrame({ 0, 0, 300, 400 });
        preview->layoutIfNeeded();
        const AffineTransform t = preview->imageTransform();
        expectRect(landing(t, { 400, 600 }), { 36, 0, 504, 756 }, 0.05);
        // The landing rectangle is the same for all of these orientations, so only following a
        // single corner can tell upright from upside down. Upright, (0, 600) goes to x 36 and y
        // 600 x 1.26 = 756; a half turn sends it to the opposite corner, x 36 + 504 = 540 and y 0.
        const Point corner = t.apply(Point { 0, 600 });
        EXPECT_NEAR(corner.x, c.storedTopLeft.x, 0.05);
        EXPECT_NEAR(corner.y, c.storedTopLeft.y, 0.05);
    }
}

TEST(GBImagePreviewView, AReleasedPreviewWithdrawsItsJobs)
{
    platform::Device::currentDevice()->setUserInterfaceIdiom(platform::UserInterfaceIdiom::Phone);
    auto manager = MPImageProcessingManager::sharedImageProcessingManager();
    // The manager is shared by all previews, so the counts are compared with what it held
    // beforehand.
    const auto before = manager->entryCount();
    auto large = platform::Image::blank(2000, 3000);
    {
        std::vector<std::shared_ptr<GBImagePreviewView>> previews;
        for (int i = 0; i < 3; ++i)
            previews.push_back(platform::makeView<GBImagePreviewView>(large, large, letterPrintInfo()));
        // At 2000 x 3000 the photo is 6.25 times the phone's width, well past the limit of two, so
        // each constructor queues a scaling job.
        EXPECT_EQ(manager->entryCount(), before + 3);
    }
    EXPECT_LE(manager->entryCount(), before + 1) << "only a running job stays, and it calls nobody back";
    auto delegate = std::make_shared<CountingDelegate>();
    auto kept = platform::makeView<GBImagePreviewView>(large, large, letterPrintInfo());
    kept->setDelegate(delegate);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return delegate->didComplete == 1; }));
    // An absolute zero and not `before`: by the time this preview's job is done, a job left
    // running by a released preview must be gone from the manager as well.
    EXPECT_EQ(manager->entryCount(), 0u);
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

} // namespace image_preview_view_test
