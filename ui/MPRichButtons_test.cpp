// The attributed-text and image-and-text buttons: their faces show the
// texts and image given, refresh only on a change, and pass taps on.

#include <gtest/gtest.h>

#include "platform/foundation/Device.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Window.h"
#include "ui/MPAttributedTextButton.h"
#include "ui/MPImageAndTextButton.h"

using namespace platform;

namespace rich_buttons_test {

// Counts the calls that reach the virtual refresh and then lets the real button do its work, so a
// test can tell a skipped refresh from one that merely changed nothing visible.
template <class Button>
class Counting : public Button {
public:
    using Button::Button;
    int refreshes { 0 };
    void refresh() override
    {
        ++refreshes;
        Button::refresh();
    }
};

TEST(MPAttributedTextButton, TheSameTitleRefreshesOnce)
{
    auto button = makeView<Counting<MPAttributedTextButton>>(Rect { 0, 0, 200, 60 });
    ASSERT_TRUE(button->contentView());
    EXPECT_EQ(button->contentView()->frame(), Rect(0, 0, 200, 60));
    EXPECT_EQ(button->contentView()->superview(), button.get());
    button->setTitle("Register the printer");
    button->setTitle("Register the printer");
    // Only the first setTitle counts: neither making the button nor repeating the title may add a
    // refresh.
    EXPECT_EQ(button->refreshes, 1);
    EXPECT_EQ(button->titleLabel()->text(), "Register the printer");
    EXPECT_EQ(button->Button::titleLabel().text(), ""); // the button's own stays empty

    // Without a face the title is kept and shown once the face is loaded.
    button->setContentView(nullptr);
    // There is no label to write to at this point, so the text has to survive in the button itself
    // until loadContentView builds a new face.
    button->setTitle("Later");
    button->loadContentView();
    EXPECT_EQ(button->titleLabel()->text(), "Later");
}

TEST(MPAttributedTextButton, BlueAtRestBlackWhilePressed)
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto button = makeView<MPAttributedTextButton>(Rect { 20, 100, 200, 60 });
    window->addSubview(button);
    window->makeKeyAndVisible();
    button->setTitle("Read the terms");
    int taps = 0;
    button->addAction([&](Control&) { ++taps; }, ControlEventTouchUpInside);
    EXPECT_EQ(button->titleLabel()->textColor(), Color::blueColor());
    // The middle of the button: 20 + 100 across, 100 + 30 down.
    window->touchDown({ 120, 130 }, 1.0);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->titleLabel()->textColor(), Color::black());
    // Released at the same point, inside the button, which is what makes it a touch-up-inside and
    // runs the action.
    window->touchUp({ 120, 130 }, 1.05);
    EXPECT_EQ(button->titleLabel()->textColor(), Color::blueColor());
    EXPECT_EQ(taps, 1); // the face lets the tap through to the button
}

TEST(MPImageAndTextButton, FaceShowsTitleMessageAndImageAndRefreshesOnChangesOnly)
{
    for (auto idiom : { UserInterfaceIdiom::Phone, UserInterfaceIdiom::Pad }) {
        // Set before the button is made, so that its face is built under the idiom being tested.
        Device::currentDevice()->setUserInterfaceIdiom(idiom);
        auto button = makeView<Counting<MPImageAndTextButton>>(Rect { 0, 0, 300, 120 });
        ImageRenderer renderer({ 10, 10 }, 1.0, false);
        auto image = renderer.image();
        button->setTitle("Connect directly");
        button->setTitle("Connect directly");
        button->setMessage("Join the printer's own network");
        button->setMessage("Join the printer's own network");
        button->setImage(image);
        button->setImage(image);
        // Six calls but three new values: one refresh each for title, message and image.
        EXPECT_EQ(button->refreshes, 3);
        EXPECT_EQ(button->titleLabel()->text(), "Connect directly");
        EXPECT_EQ(button->messageLabel()->text(), "Join the printer's own network");
        EXPECT_EQ(button->imageView()->image(), image);
        button->setImage(nullptr);
        // Clearing the image is a change as well, from a picture to null, hence the fourth
        // refresh.
        EXPECT_EQ(button->refreshes, 4);
        EXPECT_EQ(button->imageView()->image(), nullptr);
        // The frames compared below are only settled once layout has run.
        button->layoutIfNeeded();
        // Image on the left, the texts beside it, inside the button.
        EXPECT_LT(button->imageView()->frame().maxX(), button->titleLabel()->frame().minX());
        EXPECT_LE(button->titleLabel()->frame().maxX(), 300);
        // The small allowance lets the message start exactly where the title ends, in spite of
        // rounding.
        EXPECT_LT(button->titleLabel()->frame().maxY(), button->messageLabel()->frame().minY() + 1e-9);

        // Drops the face after all texts were set. The new one must show the message given
        // meanwhile and also the title from before, which proves that both are kept outside the
        // face.
        button->setContentView(nullptr);
        button->setMessage("Stored");
        button->loadContentView();
        EXPECT_EQ(button->messageLabel()->text(), "Stored");
        EXPECT_EQ(button->titleLabel()->text(), "Connect directly");
    }
    // The idiom belongs to the shared device and would carry over into later tests. The loop uses
    // only EXPECT checks, which do not return, so this line is reached even when one fails.
    Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

TEST(MPImageAndTextButton, ATapOnTheFaceReachesTheButton)
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto button = makeView<MPImageAndTextButton>(Rect { 10, 100, 300, 120 });
    button->setTitle("Join a network");
    window->addSubview(button);
    window->makeKeyAndVisible();
    int taps = 0;
    button->addAction([&](Control&) { ++taps; }, ControlEventTouchUpInside);
    // Inside the button's frame, x 10 to 310 and y 100 to 220, where the face lies on top; the tap
    // counts only if the face does not keep it.
    window->tap({ 150, 130 }, 1.0);
    EXPECT_EQ(taps, 1);
}

} // namespace rich_buttons_test
