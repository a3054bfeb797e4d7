/*
 * Checks the button's geometry, its arrow and flag over a run of taps, and that a tap on a
 * placeholder label reaches the text view holding it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "ui/MPDisclosureButton.h"
#include "ui/MPPlaceholderLabel.h"

using namespace platform;

namespace disclosure_button_test {

bool pointsUp(const View& arrow)
{
    // The a term is the cosine of the angle: -1 after half a turn, leaving a sum of 0, and 1 when
    // unturned, leaving 2. The tolerance absorbs rounding.
    return std::fabs(arrow.transform().a + 1) < 1e-9; // a rotation by π
}


TEST(MPDisclosureButton, ArrowAndTitlePlacement)
{
    auto button = makeView<MPDisclosureButton>(Rect { 0, 0, 200, 40 });
    button->setDisclosureIconSize({ 12, 8 });
    // The empty rect passed in shows that only the button's bounds count: y is (40 - 8) / 2 = 16.
    EXPECT_EQ(button->imageRectForContentRect({}), (Rect { 5, 16, 12, 8 }));
    EXPECT_EQ(button->titleRectForContentRect({}), (Rect { 22, 0, 173, 40 }));
    EXPECT_EQ(button->contentRectForBounds({ 1, 2, 3, 4 }), (Rect { 1, 2, 3, 4 }));
}

TEST(MPDisclosureButton, EachTapTurnsTheArrowAndTheTargetSeesTheNewFlag)
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto button = makeView<MPDisclosureButton>(Rect { 20, 100, 200, 40 });
    button->setTitle("Show the demonstration", ControlStateNormal);
    window->addSubview(button);
    std::vector<bool> seen;
    button->addAction([&](Control&) { seen.push_back(button->isDisclosed()); }, ControlEventTouchUpInside);
    window->tap({ 120, 120 }, 1.0);
    EXPECT_TRUE(pointsUp(button->imageView()));
    window->tap({ 120, 120 }, 2.0);
    EXPECT_FALSE(pointsUp(button->imageView()));
    EXPECT_EQ(seen, (std::vector<bool> { true, false }));

    button->setDisclosed(true); // by code: the arrow stays down
    EXPECT_FALSE(pointsUp(button->imageView()));
    // The flag is already true, so this tap asks for the unturned arrow it has and only the flag
    // changes.
    window->tap({ 120, 120 }, 3.0);
    EXPECT_FALSE(pointsUp(button->imageView()));
    EXPECT_FALSE(button->isDisclosed());
}

TEST(MPPlaceholderLabel, ATapOnThePlaceholderReachesTheTextView)
{
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    auto textView = makeView<TextView>(Rect { 10, 100, 300, 200 });
    auto placeholder = makeView<MPPlaceholderLabel>(Rect { 5, 5, 290, 20 });
    placeholder->setText("Tell us what you think");
    textView->addSubview(placeholder);
    window->addSubview(textView);
    window->makeKeyAndVisible();
    EXPECT_EQ(placeholder->textColor(), Color(0.56, 0.56, 0.56, 1.0));
    // The placeholder covers 15 to 305 across and 105 to 125 down in the window, so this point
    // lies on it.
    window->tap({ 30, 112 }, 1.0);
    EXPECT_TRUE(textView->isFirstResponder());
}

} // namespace disclosure_button_test
