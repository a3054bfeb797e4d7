/*
 * Tests the spinner, the progress view built around it and the single-row activity view. Pictures
 * of known size make the frames predictable, and expected positions are computed from the measured
 * label sizes, so they do not depend on font metrics. Spinner tests depend on order: adding a
 * spinner to a superview stops it, so it has to be started after that. Rotation is read at chosen
 * times from a replaced clock instead of waiting.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Application.h"
#include "platform/ui/AnimationClock.h"
#include "ui/MPActivityIndicatorView.h"
#include "ui/MPActivityView.h"
#include "ui/MPProgressView.h"
#include "ui/testing/UITestImages.h"

namespace progress_views_test {

using namespace platform;

// The three pictures differ in width, so the width of a spinner's image tells which one its style
// picked.
struct Spinners {
    ui_testing::TestImages images;
    Spinners()
    {
        images.add("Ctrl_Spin_S", 20, 20);
        images.add("Ctrl_Spin_M", 30, 30);
        images.add("Ctrl_Spin_L", 40, 40);
    }
};


// Styles 0, 1 and 2 pick the medium, small and large picture; 3 has none, which the loop reads as
// width 0.
TEST(ActivityIndicator, StylePicksThePicture)
{
    Spinners s;
    const std::pair<unsigned, double> cases[] = { { 0, 30 }, { 1, 20 }, { 2, 40 }, { 3, 0 } };
    for (auto [style, side] : cases) {
        auto spinner = MPActivityIndicatorView::create(style);
        auto image = spinner->image();
        EXPECT_EQ(image ? image->size().width : 0.0, side) << style;
    }
    auto noPicture = MPActivityIndicatorView::create(3);
    noPicture->startAnimating();
    EXPECT_TRUE(noPicture->isAnimating()); // reports turning, shows nothing
    const auto& a = noPicture->activityIndicatorViewAnimation();
    EXPECT_EQ(a.keyPath, "transform.rotation.z");
    EXPECT_DOUBLE_EQ(a.duration, 0.75);
    EXPECT_TRUE(a.cumulative);
    // One full turn in radians, so each 0.75-second run ends at the angle it started from.
    EXPECT_NEAR(a.toValue, 6.2831855, 1e-6);
}

TEST(ActivityIndicator, TurnsOnceEveryThreeQuarterSeconds)
{
    double now = 100;
    // The clock reads the local variable by reference, so it has to be put back before this test
    // returns.
    AnimationClock::setSourceForTesting([&] { return now; });
    auto spinner = MPActivityIndicatorView::create(1);
    EXPECT_EQ(spinner->rotationAngleAt(now), 0);
    spinner->startAnimating();
    // 0.375 of 0.75 seconds is half a turn.
    EXPECT_NEAR(spinner->rotationAngleAt(100.375), 6.2831855 / 2, 1e-5);
    // 0.9375 seconds are 1.25 turns; the angle starts over after each full turn, which leaves a
    // quarter.
    EXPECT_NEAR(spinner->rotationAngleAt(100.75 + 0.1875), 6.2831855 / 4, 1e-5);
    spinner->stopAnimating();
    // The same moment gave half a turn above, so stopping must bring the angle back to zero
    // whatever time is asked for.
    EXPECT_EQ(spinner->rotationAngleAt(100.375), 0);
    AnimationClock::setSourceForTesting({});
}

TEST(ActivityIndicator, MovingIntoASuperviewHidesAndStops)
{
    auto spinner = MPActivityIndicatorView::create(1);
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    auto parent = makeView<View>(Rect { 0, 0, 100, 100 });
    // The spinner is already running here, which shows that the move itself stops and hides it.
    parent->addSubview(spinner);
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_FALSE(spinner->isViewAnimating());
    EXPECT_FALSE(spinner->isAnimating());
}

TEST(ActivityIndicator, TurnsAgainWhenTheApplicationReturns)
{
    auto parent = makeView<View>(Rect { 0, 0, 100, 100 });
    auto turning = MPActivityIndicatorView::create(1);
    auto stopped = MPActivityIndicatorView::create(1);
    // Both are added before they are started, since being added to a superview would stop them
    // again.
    parent->addSubview(turning);
    parent->addSubview(stopped);
    turning->startAnimating();
    stopped->startAnimating();
    stopped->stopAnimating();
    // The platform drops layer animations in the background.
    auto app = Application::sharedApplication();
    app->enterBackground();
    // Stopped and restarted while in the background, so the view has to remember that it should be
    // turning and pick that up on activation. The other spinner was stopped earlier and must not
    // be revived.
    turning->stopAnimating();
    turning->startAnimating();
    app->becomeActive();
    EXPECT_TRUE(turning->isAnimating());
    EXPECT_FALSE(stopped->isAnimating());
    EXPECT_TRUE(stopped->isHidden());
}

TEST(ProgressView, MessageOnlyBelowARunningSpinner)
{
    Spinners s;
    // Style 1 selects the 20-point picture, which the frame checks below rely on.
    auto controllerRef = std::make_shared<MPProgressViewController>(1);
    auto& controller = *controllerRef;
    auto container = makeView<View>(Rect { 0, 0, 320, 480 });
    controller.setMessage("Loading");
    controller.showInView(*container);
    container->layoutIfNeeded();
    auto view = controller.progressView();
    auto spinner = view->activityIndicator();
    ASSERT_TRUE(spinner && spinner->isAnimating());
    const auto message = view->messageLabel().frame();
    const auto spin = spinner->frame();
    EXPECT_EQ(spin.size, Size(20, 20));
    // The message starts 10 points below the bottom of the 20-point spinner.
    EXPECT_EQ(message.y(), spin.y() + 20 + 10);
    // Block height: spinner + message, no gap counted; centred in 440 points.
    const double height = 20 + message.size.height;
    // The block is centred between 20-point margins, 480 - 40 = 440. With a message 20 points high
    // the block is 40, and the spinner starts at 20 + 200 = 220.
    EXPECT_EQ(spin.y(), 20 + std::round((440 - height) / 2));
    // Spinner and message share one vertical axis.
    EXPECT_EQ(spin.x() + 10, message.x() + message.size.width / 2);
}

// A stopped spinner takes no room. Here the block height does include 20 points beyond the two
// labels, although the gap between them is 10: with labels of 20 points each it is 60, so the
// title starts at 20 + 190 = 210 and the message at 240.
TEST(ProgressView, TitleAndMessageWithAStoppedSpinner)
{
    auto controllerRef = std::make_shared<MPProgressViewController>();
    auto& controller = *controllerRef;
    auto container = makeView<View>(Rect { 0, 0, 320, 480 });
    controller.showInView(*container);
    controller.setShowsActivity(false);
    controller.setProgressTitle("Title");
    controller.setMessage("Message text");
    // The frames are read without asking for a layout, so they must already match the values set
    // above.
    auto view = controller.progressView();
    const auto title = view->titleLabel().frame();
    const auto message = view->messageLabel().frame();
    const double height = title.size.height + message.size.height + 20;
    EXPECT_EQ(title.y(), 20 + std::round((440 - height) / 2));
    EXPECT_EQ(message.y(), title.y() + title.size.height + 10);
    EXPECT_EQ(title.size.width, message.size.width);
    EXPECT_EQ(controller.title(), ""); // the navigation title is untouched

    // Alignment 1 places the block at the top margin instead of centring it.
    controller.setContentAlignment(1);
    EXPECT_EQ(view->titleLabel().frame().y(), 20);
}

TEST(ProgressView, ShowingTwiceInOneContainerChangesNothing)
{
    auto controllerRef = std::make_shared<MPProgressViewController>();
    auto& controller = *controllerRef;
    auto container = makeView<View>(Rect { 0, 0, 320, 480 });
    auto other = makeView<View>();
    container->addSubview(other);
    controller.showInView(*container, { 0, 0, 100, 100 });
    EXPECT_TRUE(controller.isPresented());
    EXPECT_EQ(container->subviews().back(), controller.progressView());
    // Puts the other view on top, so that a second show that raised the progress view again would
    // be noticed.
    container->bringSubviewToFront(other.get());
    // A repeated show must ignore the new frame, add no second view and keep the stacking order.
    controller.showInView(*container, { 5, 5, 50, 50 });
    EXPECT_EQ(controller.progressView()->frame(), Rect(0, 0, 100, 100));
    EXPECT_EQ(container->subviews().size(), 2u);
    EXPECT_EQ(container->subviews().back(), other);
    controller.dismiss();
    EXPECT_FALSE(controller.isPresented());
    // Dismissing also turns the activity off, not just the presentation.
    EXPECT_FALSE(controller.showsActivity());
}

TEST(ActivityView, RowIsCentredSpinnerThenText)
{
    Spinners s;
    auto row = MPActivityView::create({ 0, 0, 320, 44 });
    row->textLabel().setText("x");
    const double textWidth = row->textLabelSize().width;
    // 100-point text and 20-point spinner in 320 points: 130 wide at 95, text at 125.
    const double filled = row->filledAreaWidth();
    EXPECT_EQ(filled, textWidth + 20 + 10);
    // The origin is rounded to a whole point: a text 7 points wide fills 37, (320 - 37) / 2 =
    // 141.5 becomes 142, and the text starts at 172.
    EXPECT_EQ(row->filledAreaOriginX(), std::round((320 - filled) / 2));
    EXPECT_EQ(row->centeredAreaOriginXWithWidth(130), 95);
    EXPECT_EQ(row->textLabelOriginX(), row->filledAreaOriginX() + 30);
    row->layoutSubviews();
    EXPECT_EQ(row->indicator().center(), Point(row->filledAreaOriginX() + 10, 22));
    // The checkmark lies exactly over the spinner, so swapping one for the other does not move the
    // row.
    EXPECT_EQ(row->completedCheckmark().frame(), row->indicator().frame());
    EXPECT_EQ(row->maxTextLabelWidth(), 320 - 20 - 30);
}

// Counts the invalidations of the intrinsic size: a new text adds one, the same text again adds
// none, which avoids needless layout.
TEST(ActivityView, SameTextAgainDoesNotInvalidate)
{
    auto row = MPActivityView::create({ 0, 0, 320, 44 });
    row->textLabel().setText("Searching");
    EXPECT_EQ(row->intrinsicInvalidations(), 1u);
    row->textLabel().setText("Searching");
    EXPECT_EQ(row->intrinsicInvalidations(), 1u);
    row->textLabel().setText("Found");
    EXPECT_EQ(row->intrinsicInvalidations(), 2u);
}

// Spinner and checkmark share one place, so showing the checkmark must both stop and hide the
// spinner.
TEST(ActivityView, CheckmarkReplacesTheSpinner)
{
    auto row = MPActivityView::create({ 0, 0, 320, 44 });
    row->startActivity();
    EXPECT_TRUE(row->indicator().isAnimating());
    EXPECT_TRUE(row->completedCheckmark().isHidden());
    row->showCompletedCheckmark();
    EXPECT_FALSE(row->indicator().isAnimating());
    EXPECT_TRUE(row->indicator().isHidden());
    EXPECT_FALSE(row->completedCheckmark().isHidden());
    row->hideCompletedCheckmark();
    EXPECT_TRUE(row->completedCheckmark().isHidden());
}

} // namespace progress_views_test
