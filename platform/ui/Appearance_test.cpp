// Appearance hooks: a bar item's pictures and title attributes reach the
// button the bar shows for it; the label and text-field font defaults.

#include <gtest/gtest.h>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"

namespace appearance_test {

// Puts one filter on both classes for the length of a block and sets empty functions again in the
// destructor. The setters are static, so a filter left in place would change the fonts of tests
// that run later in the same process. The destructor also runs when a failed ASSERT returns early.
class FontFilterScope {
public:
    explicit FontFilterScope(std::function<platform::Font(const platform::Font&)> filter)
    {
        // Passed without a move because the next line still needs the filter; only the last use
        // may move it.
        platform::Label::setAppearanceFontFilter(filter);
        platform::TextField::setAppearanceFontFilter(std::move(filter));
    }
    ~FontFilterScope()
    {
        platform::Label::setAppearanceFontFilter({});
        platform::TextField::setAppearanceFontFilter({});
    }
};

TEST(BarButtonAppearance, BarButtonShowsTheItemsPicturesAndTitleAttributes)
{
    auto item = std::make_shared<platform::BarButtonItem>("Edit", platform::BarButtonItemStyle::Plain);
    // The expectations below compare these two by pointer, so their equal size does not matter.
    // The height of 30, less than the bar's 44, is what the layout check at the end rests on.
    auto normal = platform::Image::blank(20, 30);
    auto pressed = platform::Image::blank(20, 30);
    item->setBackgroundImage(normal, platform::ControlStateNormal);
    item->setBackgroundImage(pressed, platform::ControlStateHighlighted);
    platform::BarButtonTitleTextAttributes attributes;
    attributes.font = platform::Font::systemFont(13);
    attributes.foregroundColor = platform::Color::whiteColor();
    item->setTitleTextAttributes(attributes, platform::ControlStateNormal);
    // Sets a colour and leaves the font unset, so the disabled state has to be read attribute by
    // attribute.
    platform::BarButtonTitleTextAttributes disabled;
    disabled.foregroundColor = platform::Color::gray();
    item->setTitleTextAttributes(disabled, platform::ControlStateDisabled);
    EXPECT_EQ(item->backgroundImage(platform::ControlStateHighlighted), pressed);
    // The item answers for the exact state only: nothing was set for disabled, so it gives null
    // although normal has a picture. Falling back to normal is the button's work.
    EXPECT_FALSE(item->backgroundImage(platform::ControlStateDisabled));
    EXPECT_FALSE(item->titleTextAttributes(platform::ControlStateSelected).font);

    auto bar = platform::makeView<platform::NavigationBar>(platform::Rect { 0, 0, 320, 44 });
    auto navigationItem = std::make_shared<platform::NavigationItem>("Screen");
    // The appearance is complete before the bar sees the item, so this covers the building of the
    // button and not a later change.
    navigationItem->setRightBarButtonItem(item);
    bar->pushNavigationItem(navigationItem, false);
    // The raw pointer owns nothing; the test relies on the bar to keep the button. A view of
    // another type gives null, which the assertion stops before the first use.
    auto* button = dynamic_cast<platform::Button*>(bar->viewForItem(item.get()).get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->backgroundImageForState(platform::ControlStateNormal), normal);
    EXPECT_EQ(button->backgroundImageForState(platform::ControlStateHighlighted), pressed);
    // 13 comes from the item's attributes; without them the next test finds 17.
    EXPECT_DOUBLE_EQ(button->titleLabel().font().pointSize(), 13.0);
    EXPECT_EQ(button->titleColorForState(platform::ControlStateNormal), platform::Color::whiteColor());
    EXPECT_EQ(button->titleColorForState(platform::ControlStateDisabled), platform::Color::gray());
    // The picture's button is shorter than the bar and sits in its middle.
    bar->layoutIfNeeded();
    // A 30-point button centred in a 44-point bar starts at (44 - 30) / 2 = 7, so its middle is 7
    // + 15 = 22.
    EXPECT_DOUBLE_EQ(button->frame().height(), 30.0);
    EXPECT_DOUBLE_EQ(button->frame().midY(), 22.0);
}

TEST(BarButtonAppearance, ItemWithoutAppearanceKeepsTheBarsLook)
{
    auto item = std::make_shared<platform::BarButtonItem>("Edit", platform::BarButtonItemStyle::Plain);
    auto bar = platform::makeView<platform::NavigationBar>(platform::Rect { 0, 0, 320, 44 });
    auto navigationItem = std::make_shared<platform::NavigationItem>("Screen");
    navigationItem->setRightBarButtonItem(item);
    bar->pushNavigationItem(navigationItem, false);
    auto* button = dynamic_cast<platform::Button*>(bar->viewForItem(item.get()).get());
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->backgroundImageForState(platform::ControlStateNormal));
    EXPECT_DOUBLE_EQ(button->titleLabel().font().pointSize(), 17.0);
    // Read without layoutIfNeeded(), unlike in the test above, so the full height must be in place
    // by the time viewForItem() has answered.
    EXPECT_DOUBLE_EQ(button->frame().height(), 44.0);
}

TEST(TextAppearance, FontFilterReachesEveryLabelAndFieldFont)
{
    {
        // Only the size of the incoming font is carried over, so bold 12 and system 9 become
        // Courier 12 and Courier 9.
        FontFilterScope scope([](const platform::Font& font) { return platform::Font::named("Courier", font.pointSize()); });
        auto label = platform::makeView<platform::Label>();
        auto field = platform::makeView<platform::TextField>();
        // The first font, and each later one, keeping the size.
        EXPECT_EQ(label->font().fontName(), platform::Font::named("Courier", 17).fontName());
        EXPECT_EQ(field->font().fontName(), platform::Font::named("Courier", 17).fontName());
        label->setFont(platform::Font::boldSystemFont(12));
        field->setFont(platform::Font::systemFont(9));
        EXPECT_EQ(label->font().fontName(), platform::Font::named("Courier", 12).fontName());
        EXPECT_DOUBLE_EQ(label->font().pointSize(), 12.0);
        EXPECT_DOUBLE_EQ(field->font().pointSize(), 9.0);
    }
    // Made after the block has ended and its destructor has cleared the filter, so the font set
    // here must come through unchanged.
    auto plain = platform::makeView<platform::Label>();
    plain->setFont(platform::Font::boldSystemFont(12));
    EXPECT_EQ(plain->font().fontName(), platform::Font::boldSystemFont(12).fontName());
}

TEST(TextAppearance, StatusBarStyleIsKept)
{
    // The main screen is shared by the whole process. The first expectation needs the style to be
    // untouched so far, and the last line restores it for other tests.
    auto& screen = platform::Screen::main();
    EXPECT_EQ(screen.statusBarStyle(), platform::StatusBarStyle::Default);
    screen.setStatusBarStyle(platform::StatusBarStyle::LightContent);
    EXPECT_EQ(screen.statusBarStyle(), platform::StatusBarStyle::LightContent);
    screen.setStatusBarStyle(platform::StatusBarStyle::Default);
}

} // namespace appearance_test
