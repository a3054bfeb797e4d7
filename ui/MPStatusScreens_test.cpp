// The error panel, the empty-list placeholder, the disabled-feature screen
// and the no-access instructions: content by type, gaps closed for absent
// parts, placement in a host view.

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Device.h"
#include "platform/ui/Window.h"
#include "ui/MPDisabledWorkflowViewController.h"
#include "ui/MPEmptyHolderViewController.h"
#include "ui/MPErrorStatusViewController.h"
#include "ui/MPNoAccessToPrivacyItemViewController.h"
#include "ui/testing/UITestImages.h"

using namespace platform;

namespace mp_status_screens_test {

// Sets the idiom of the shared device for one scope. The destructor also runs when a failed ASSERT
// leaves the test early, so the setting does not reach later tests. It clears the idiom instead of
// restoring the previous one, so an outer guard loses its setting when an inner one ends.
struct Idiom {
    explicit Idiom(bool pad) { Device::currentDevice()->setUserInterfaceIdiom(pad ? UserInterfaceIdiom::Pad : UserInterfaceIdiom::Phone); }
    ~Idiom() { Device::currentDevice()->setUserInterfaceIdiom(std::nullopt); }
};

TEST(MPErrorStatusViewController, ImageByTypeAndIdiom)
{
    // Each picture has its own size, so the width alone tells which of them the panel picked: 21,
    // for example, can only be the tablet's error page.
    ui_testing::TestImages images;
    images.add("iPhone_Page", 10, 10);
    images.add("iPhone_Page_error", 11, 11);
    images.add("iPad_Page", 20, 20);
    images.add("iPad_Page_error", 21, 21);
    struct Case {
        bool pad;
        int type;
        double side; // 0: no image
    };
    // Types 1 and 2 have a picture for each idiom. 3 and -1 stand for types without one, above and
    // below that range.
    const Case cases[] = {
        { false, 1, 10 },
        { false, 2, 11 },
        { true, 1, 20 },
        { true, 2, 21 },
        { false, 3, 0 },
        { true, -1, 0 },
    };
    for (const auto& c : cases) {
        // The guard must exist before the panel loads its view and until the nibName() check at
        // the end, as both depend on the current idiom.
        Idiom idiom(c.pad);
        auto panel = std::make_shared<MPErrorStatusViewController>();
        // Loads the view first, because the checks below read the image view and the constraint
        // that belong to it.
        panel->view();
        panel->setImageType(c.type);
        EXPECT_EQ(panel->imageType(), c.type);
        if (c.side == 0) {
            EXPECT_EQ(panel->image(), nullptr);
            // Without a picture the space beside it closes as well; with one it is 8.
            EXPECT_EQ(panel->imageViewSpacingConstraint->constant(), 0);
        } else {
            ASSERT_NE(panel->image(), nullptr);
            EXPECT_EQ(panel->image()->size().width, c.side);
            EXPECT_EQ(panel->imageView->image(), panel->image());
            EXPECT_EQ(panel->imageViewSpacingConstraint->constant(), 8);
        }
        EXPECT_EQ(MPErrorStatusViewController::nibName(), c.pad ? "ErrorStatusView~ipad" : "ErrorStatusView~iphone");
    }
}

TEST(MPErrorStatusViewController, TypeChangeToNoneClearsTheImage)
{
    ui_testing::TestImages images;
    images.add("iPhone_Page", 10, 10);
    Idiom idiom(false);
    auto panel = std::make_shared<MPErrorStatusViewController>();
    panel->view();
    panel->setImageType(1);
    // Makes sure there was a picture to begin with, otherwise its absence after the change to type
    // 0 would prove nothing.
    ASSERT_NE(panel->image(), nullptr);
    panel->setImageType(0);
    EXPECT_EQ(panel->image(), nullptr);
    // The panel's own image and the one on display are separate values, and both must be cleared.
    EXPECT_EQ(panel->imageView->image(), nullptr);
    EXPECT_EQ(panel->imageViewSpacingConstraint->constant(), 0);
}

TEST(MPErrorStatusViewController, SameMessageRefreshesOnceAndDetailOpensItsGap)
{
    auto panel = std::make_shared<MPErrorStatusViewController>();
    panel->view();
    // Counted after loading, so that whatever loading itself contributes does not matter and only
    // the two calls below are measured.
    const unsigned loaded = panel->setupCount();
    panel->setStatusMessage("The printer did not answer");
    panel->setStatusMessage("The printer did not answer");
    // Two calls with the same text add one setup: the second finds nothing changed.
    EXPECT_EQ(panel->setupCount(), loaded + 1);
    EXPECT_EQ(panel->statusLabel->text(), "The printer did not answer");
    // The status message alone leaves the gap for the details closed. It opens to 8 with a
    // detailed message and closes again when that is emptied.
    EXPECT_EQ(panel->detailedStatusSpacingConstraint->constant(), 0);
    panel->setDetailedStatusMessage("Check that it is switched on.");
    EXPECT_EQ(panel->detailedStatusSpacingConstraint->constant(), 8);
    panel->setDetailedStatusMessage("");
    EXPECT_EQ(panel->detailedStatusSpacingConstraint->constant(), 0);
}

TEST(MPErrorStatusViewController, ShownWithAnOffsetAndDismissed)
{
    auto host = makeView<View>(Rect { 0, 0, 320, 480 });
    auto panel = std::make_shared<MPErrorStatusViewController>();
    EXPECT_FALSE(panel->isInstalled());
    panel->showInView(*host, 44);
    // The offset moves the panel down without shortening it: it starts at 44 and keeps the host's
    // full height of 480.
    EXPECT_EQ(panel->view()->frame(), (Rect { 0, 44, 320, 480 }));
    EXPECT_TRUE(panel->isInstalled());
    panel->dismiss();
    EXPECT_FALSE(panel->isInstalled());
    // A dismissed panel can be shown again, and without an offset it starts at the host's top
    // edge.
    panel->showInView(*host);
    EXPECT_EQ(panel->view()->frame(), (Rect { 0, 0, 320, 480 }));
    panel->setBackgroundColor(Color::redColor());
    EXPECT_EQ(*panel->backgroundColor(), Color::redColor());
    EXPECT_EQ(panel->contentBackgroundView(), panel->view());
    // A zero-sized host gives a zero-sized panel, not a crash.
    auto empty = makeView<View>(Rect {});
    // The panel is still installed in the first host here, so this also covers moving it to
    // another host without dismissing it. The offset applies even though the host has no size.
    panel->showInView(*empty, 10);
    EXPECT_EQ(panel->view()->frame(), (Rect { 0, 10, 0, 0 }));
}

TEST(MPEmptyHolderViewController, ImageAndMessageByType)
{
    ui_testing::TestImages images;
    // Both pictures are 40 high, so the checks compare the width: 30 for documents, 50 for photos.
    images.add("icon-file-blue-doc", 30, 40);
    images.add("empty-picture-icon", 50, 40);
    struct Case {
        unsigned type;
        double imageWidth;
        const char* message;
    };
    // Type 7 gets the same picture and message as type 1, so a number the screen does not know is
    // not an error.
    const Case cases[] = {
        { 0, 30, "Documents you save will be shown here." },
        { 1, 50, "Photos you save will be shown here." },
        { 7, 50, "Photos you save will be shown here." },
    };
    for (const auto& c : cases) {
        auto holder = std::make_shared<MPEmptyHolderViewController>();
        // The type is set before the view is loaded, so loading alone must bring up the right
        // picture and message.
        holder->setType(c.type);
        holder->view();
        ASSERT_NE(holder->imageView->image(), nullptr);
        EXPECT_EQ(holder->imageView->image()->size().width, c.imageWidth);
        EXPECT_EQ(holder->messageLabel->text(), c.message);
        // The label gets its real width only from a layout pass. The preferred width must then
        // equal it, or the message would wrap at a different width from the one it is shown in.
        holder->view()->setFrame({ 0, 0, 320, 480 });
        holder->view()->layoutIfNeeded();
        EXPECT_EQ(holder->messageLabel->preferredMaxLayoutWidth(), holder->messageLabel->frame().size.width);
    }
}

TEST(MPDisabledWorkflowViewController, WithoutAMessageTheGapCloses)
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    // With three arguments the last one is the longer text and the message stays empty. The form
    // with four arguments puts the message before that text.
    auto screen = std::make_shared<MPDisabledWorkflowViewController>("Scan", "no-such-picture", "No scanner was found on this printer.");
    EXPECT_EQ(screen->title(), "Scan");
    EXPECT_EQ(screen->message(), "");
    EXPECT_EQ(screen->presentationType(), 0u);
    screen->showInView(*window);
    window->layoutIfNeeded();
    EXPECT_EQ(screen->messageLabel->text(), "");
    EXPECT_EQ(screen->textLabel->text(), "No scanner was found on this printer.");
    // The space between message and text goes to 0, so the text does not hang below an empty line.
    EXPECT_EQ(screen->vTextSpaceConstraint->constant(), 0);
    EXPECT_EQ(screen->imageView->image(), nullptr); // a missing picture leaves the view as it was
    // The screen takes the window's whole bounds, although the test never gives it a frame.
    EXPECT_EQ(screen->view()->frame(), window->bounds());
    screen->dismiss();
    EXPECT_EQ(screen->view()->superview(), nullptr);
}

TEST(MPDisabledWorkflowViewController, WithAMessageTheGapStaysAndPictureCentresByHeight)
{
    ui_testing::TestImages images;
    images.add("scanner-off", 60, 60);
    // The height of 600 matters: the picture's centring constant is expected to be 200 for it.
    auto window = makeView<Window>(Rect { 0, 0, 320, 600 });
    window->layoutIfNeeded();
    auto screen = std::make_shared<MPDisabledWorkflowViewController>("Tools", "scanner-off", "Not available", "Connect a printer first.");
    // Set before the screen is shown, so that the placement below is the one for this type; the
    // previous test covers the default, 0.
    screen->setPresentationType(1);
    screen->view()->setFrame(window->bounds());
    screen->showInView(*window);
    // Read before the next layout pass: the constant must already be in place when showInView()
    // returns.
    EXPECT_EQ(screen->imageCenteringByHeightConstraint->constant(), 200);
    window->layoutIfNeeded();
    // With a message present the gap keeps its normal size, the counterpart of the 0 in the test
    // before.
    EXPECT_EQ(screen->vTextSpaceConstraint->constant(), MPDisabledWorkflowViewController::kTextSpace);
    ASSERT_NE(screen->imageView->image(), nullptr);
    EXPECT_EQ(screen->messageLabel->text(), "Not available");
}

TEST(MPDisabledWorkflowViewController, OrientationsByIdiom)
{
    // One screen answers for both idioms, which shows that the orientations are worked out at each
    // call and not fixed when the screen is made.
    auto screen = std::make_shared<MPDisabledWorkflowViewController>("a", "b", "c");
    {
        Idiom pad(true);
        EXPECT_EQ(screen->supportedInterfaceOrientations(), unsigned(OrientationMaskLandscape));
    }
    Idiom phone(false);
    EXPECT_EQ(screen->supportedInterfaceOrientations(), unsigned(OrientationMaskPortrait));
}

// A small subclass that supplies the texts, the picture name and the offset the base screen asks
// for. The test below looks for these same values in the labels, the image views and the top
// constraint.
class NoAccessToPhotos : public MPNoAccessToPrivacyItemViewController {
public:
    std::string mainMessage() const override { return "No access to your photos"; }
    std::string detailMessage() const override { return "To print photos, allow access in Settings."; }
    std::string tapPrivacyItemMessage() const override { return "Tap Photos"; }
    std::string privacyItemImageName() const override { return "photos-icon"; }
    std::string screenTitle() const override { return "Photos"; }
    double topOffset() const override { return 12; }
};

TEST(MPNoAccessToPrivacyItemViewController, StepsNameTheDeviceModel)
{
    ui_testing::TestImages images;
    // Every name the screen looks up needs a picture, since all four image views are checked for
    // one; photos-icon is the name the subclass returns.
    for (const char* name : { "Icon_7_Settings", "Icon_7_Privacy", "photos-icon", "Icon_8_AppIcon" })
        images.add(name, 29, 29);
    for (bool pad : { false, true }) {
        Idiom idiom(pad);
        auto screen = std::make_shared<NoAccessToPhotos>();
        screen->view();
        // Of the four steps, only this one changes with the idiom; the others read the same on
        // both devices.
        EXPECT_EQ(screen->openSettingsLabel->text(), pad ? "Open Settings on your iPad" : "Open Settings on your iPhone");
        EXPECT_EQ(screen->tapPrivacyLabel->text(), "Tap Privacy");
        EXPECT_EQ(screen->tapPrivacyItemLabel->text(), "Tap Photos");
        EXPECT_EQ(screen->presswickOnLabel->text(), "Turn the switch for this app on");
        EXPECT_EQ(screen->mainMessageLabel->text(), "No access to your photos");
        // 0 means no limit on the number of lines, so a long explanation wraps instead of being
        // cut off.
        EXPECT_EQ(screen->detailsMessageLabel->numberOfLines(), 0);
        for (const auto& icon : { screen->openSettingsImageView, screen->tapPrivacyImageView, screen->tapPhotosImageView, screen->presswickOnImageView })
            EXPECT_NE(icon->image(), nullptr);
        // Called by hand because the screen is not in a window here. The offset of 12 and the
        // hidden back button are checked only after it.
        screen->viewWillAppear(false);
        EXPECT_EQ(screen->topOffsetConstrain->constant(), 12);
        EXPECT_TRUE(screen->navigationItem().hidesBackButton());
    }
}

} // namespace mp_status_screens_test
