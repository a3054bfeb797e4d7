/*
 * Takes the progress dialog through its life in a test window: showing adds its view and blocks
 * the window's touches, dismissing removes the view, gives touches back and runs the completion.
 * The message and the animating flag belong to the dialog and not to its view, so they outlast a
 * dismissal that throws the view away. Layout is checked by numbers and the whole look by
 * reference pictures, drawn with the animation clock held still.
 */
#include <gtest/gtest.h>

#include "app/shell/MPMainViewController.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/ui/AnimationClock.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"
#include "ui/MPDecoratedProgressViewController.h"
#include "ui/testing/UITestImages.h"

namespace decorated_progress_test {

using namespace platform;

// Answers for the main controller and the main window through three interfaces in one object. Both
// pointers start out null and are filled in by Stage.
class Delegate : public ApplicationDelegate, public MPMainViewControllerOwner, public MPApplicationWindowOwner {
public:
    std::shared_ptr<Object> root;
    std::shared_ptr<Window> mainWindow;
    std::shared_ptr<Object> mainViewController() const override { return root; }
    std::shared_ptr<View> window() const override { return mainWindow; }
};

// Members are destroyed in reverse order, so the dialog is released first and the pictures go
// last.
struct Stage {
    ui_testing::TestImages images;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<MPMainViewController> root = std::make_shared<MPMainViewController>();
    std::shared_ptr<MPDecoratedProgressViewController> dialog = std::make_shared<MPDecoratedProgressViewController>();
    explicit Stage(Size screen = { 320, 568 })
    {
        images.add("AlertArea", 240, 124, Color(0.97, 0.97, 0.97, 1));
        images.add("Saving_Checkmark_Big", 44, 40, Color(0.1, 0.6, 0.2, 1));
        images.add("Ctrl_Spin_L", 37, 37, Color(0.0, 0.59, 0.84, 1));
        // The window and the root are filled in before the application gets the delegate, so no
        // lookup through it meets a null.
        delegate->mainWindow = makeView<Window>(Rect { 0, 0, screen.width, screen.height });
        delegate->root = root;
        Application::sharedApplication()->setDelegate(delegate);
        delegate->mainWindow->setRootViewController(root);
        delegate->mainWindow->makeKeyAndVisible();
        delegate->mainWindow->layoutIfNeeded();
    }
    ~Stage()
    {
        // The application object is shared, so the window is taken off and the delegate cleared,
        // or the next test would start with this one's state.
        delegate->mainWindow->setHidden(true);
        Application::sharedApplication()->setDelegate(nullptr);
    }
};


TEST(DecoratedProgress, ShownWithoutAnimatingShowsTheCheckmark)
{
    Stage s;
    s.dialog->setMessage("Saved");
    s.dialog->show();
    EXPECT_EQ(s.dialog->view()->superview(), s.delegate->mainWindow.get());
    // Touches to the window are off while the dialog is up, which makes it modal; dismissing must
    // turn them on again.
    EXPECT_FALSE(s.delegate->mainWindow->isUserInteractionEnabled());
    // Checkmark and spinner exclude each other. A new dialog is not animating, so it is the
    // checkmark that shows.
    EXPECT_FALSE(s.dialog->checkmarkImageView().isHidden());
    EXPECT_TRUE(s.dialog->activityIndicator().isHidden());
    EXPECT_EQ(s.dialog->textLabel().text(), "Saved");
    // Switching has to take effect on a dialog already on show, without showing it again.
    s.dialog->setAnimating(true);
    EXPECT_TRUE(s.dialog->checkmarkImageView().isHidden());
    EXPECT_TRUE(s.dialog->activityIndicator().isAnimating());
    bool done = false;
    s.dialog->dismissAnimated(false, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_TRUE(s.delegate->mainWindow->isUserInteractionEnabled());
    EXPECT_EQ(s.dialog->view()->superview(), nullptr);
}

TEST(DecoratedProgress, PanelGrowsDownwardsWithTheMessage)
{
    Stage s;
    s.dialog->show();
    // Taken once and used for both messages, so setMessage has to resize these same views and not
    // replace them.
    auto& label = s.dialog->textLabel();
    const auto& panel = s.dialog->dialogImageView();
    s.dialog->setMessage("Printing");
    // The line height depends on the font, so it is measured here instead of written as a number.
    const double oneLine = label.frame().size.height;
    EXPECT_EQ(panel.bounds().size, Size(240, 75 + 20 + oneLine));
    EXPECT_EQ(label.frame().y(), 75);
    // Centred in the 240 wide panel and rounded to a whole point: a label 61 wide gives 89.5,
    // which becomes 90.
    EXPECT_EQ(label.frame().x(), std::round((240 - label.frame().size.width) / 2));
    // An unbroken run of 400 letters followed by words needs far more than three lines, so the
    // label has to stop growing at three.
    s.dialog->setMessage(std::string(400, 'w') + " and many more words that wrap past three lines for sure");
    const double threeLines = label.frame().size.height;
    EXPECT_NEAR(threeLines, 3 * oneLine, 3);
    EXPECT_LE(label.frame().size.width, 200);
    EXPECT_EQ(panel.bounds().size, Size(240, 95 + threeLines));
    // Centred in the window (system 8 and later: only re-centred).
    EXPECT_EQ(panel.center(), Point(160, 284));
    EXPECT_EQ(panel.transform(), AffineTransform::identity());
}

TEST(DecoratedProgress, DismissWhenNotShownNeverRunsTheBlock)
{
    Stage s;
    bool ran = false;
    // The completion belongs to a dismissal that takes place. With nothing on show it is dropped,
    // not run at once, so callers can't count on it.
    s.dialog->dismissAnimated(true, [&] { ran = true; });
    s.dialog->dismiss();
    EXPECT_FALSE(ran);
    s.dialog->showInView(nullptr); // nothing happens
    // isViewLoaded is asked first, since view() would load the view just to look at it.
    EXPECT_FALSE(s.dialog->isViewLoaded() && s.dialog->view()->superview());
}

TEST(DecoratedProgress, ADismissedDialogKeepsNoViewAndShowsAgainAsBefore)
{
    Stage s;
    s.dialog->setMessage("Processing...");
    s.dialog->setAnimating(true);
    // The animated pass runs on a dialog that has been dismissed once already, so it also checks
    // that the view is built anew.
    for (bool animated : { false, true }) {
        s.dialog->show();
        // Weak pointers, so that the test does not keep the views alive itself and expired() tells
        // whether the dialog let them go.
        std::weak_ptr<View> shownView = s.dialog->view();
        std::weak_ptr<View> panel = s.dialog->dialogImageView().self();
        bool done = false;
        s.dialog->dismissAnimated(animated, [&] { done = true; });
        // An animated fade ends on the run loop, which has to be turned here. The checks below
        // hold only once the completion has run, hence ASSERT.
        ASSERT_TRUE(platform::testing::spinUntil([&] { return done; })) << animated;
        EXPECT_FALSE(s.dialog->isViewLoaded()) << animated;
        EXPECT_TRUE(shownView.expired() && panel.expired()) << "the panel and its pictures are let go, animated " << animated;
        EXPECT_TRUE(s.delegate->mainWindow->isUserInteractionEnabled());
    }
    // Message and flag were set once, before the first showing; the new view has to get them from
    // the dialog.
    s.dialog->show();
    EXPECT_EQ(s.dialog->view()->superview(), s.delegate->mainWindow.get());
    EXPECT_EQ(s.dialog->textLabel().text(), "Processing...");
    EXPECT_TRUE(s.dialog->checkmarkImageView().isHidden());
    EXPECT_TRUE(s.dialog->activityIndicator().isAnimating());
    EXPECT_TRUE(s.dialog->dialogImageView().image());
}

TEST(DecoratedProgress, ADialogShownAgainBeforeItsFadeEndsKeepsItsView)
{
    Stage s;
    s.dialog->show();
    bool done = false;
    s.dialog->dismissAnimated(true, [&] { done = true; });
    // The fade is still under way here and its completion still runs. It must find the dialog on
    // show again and leave the view alone, where a plain dismissal would unload it.
    s.dialog->show();
    ASSERT_TRUE(platform::testing::spinUntil([&] { return done; }));
    EXPECT_TRUE(s.dialog->isViewLoaded());
    EXPECT_EQ(s.dialog->view()->superview(), s.delegate->mainWindow.get());
}

TEST(DecoratedProgress, UnborderedPanelHasNoPicture)
{
    Stage s;
    s.dialog->setBordered(false);
    s.dialog->show();
    EXPECT_FALSE(s.dialog->dialogImageView().image());
    auto bordered = std::make_shared<MPDecoratedProgressViewController>();
    EXPECT_TRUE(bordered->isBordered());
    // This dialog is never shown: asking for the image view has to be enough to build the panel
    // with its picture.
    EXPECT_TRUE(bordered->dialogImageView().image());
}

TEST(DecoratedProgress, ReferencePictures)
{
    const std::pair<Size, const char*> screens[] = { { { 320, 568 }, "ui-decorated-progress-phone.png" },
        { { 1024, 768 }, "ui-decorated-progress-tablet.png" } };
    AnimationClock::setSourceForTesting([] { return 50.0; }); // the spinner stands still
    for (const auto& [size, name] : screens) {
        // Each size gets its own stage, and the old one is torn down at the end of the round,
        // before the next installs its delegate.
        Stage s(size);
        s.root->view()->setBackgroundColor(Color::whiteColor());
        s.dialog->setMessage("Connecting to the printer at printer.example.com");
        s.dialog->setAnimating(true);
        s.dialog->show();
        // Layout has to be finished before the snapshot, or the picture would catch the panel out
        // of place.
        s.delegate->mainWindow->layoutIfNeeded();
        auto image = snapshotView(*s.delegate->mainWindow, 1);
        ASSERT_TRUE(image);
        platform::testing::expectMatchesReference(**image, name);
    }
    // The clock's source is static, so one left at 50 would stop the animations of later tests.
    AnimationClock::setSourceForTesting({});
}

} // namespace decorated_progress_test
