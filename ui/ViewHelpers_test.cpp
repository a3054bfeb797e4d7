/*
 * Tests the helpers for view layout, button backgrounds, label fonts, images and GIF frames, with
 * no window or application delegate. The tests build small views or pictures in memory, call a
 * helper and read the result back through the platform's getters, or through single pixels where
 * the drawing matters. The appearance font names are shared by labels and fields made later, so
 * the test that sets them must also reset them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "ui/UIButton+GBCompatibilityExtension.h"
#include "ui/UIImage+GBExtension.h"
#include "ui/UILabel+FontAdditions.h"
#include "ui/UIView+GBLayoutAdditions.h"

namespace view_helpers_test {

using namespace platform;

// Scale 1 makes a point a pixel: a 40 x 40 image has pixels 0 to 39 each way. The fill covers the
// whole image in opaque red, so a clear pixel in a result comes from the helper under test.
std::shared_ptr<Image> solidImage(double w, double h)
{
    ImageRenderer renderer({ w, h }, 1.0, false);
    renderer.context().setFillColor(Color(1, 0, 0, 1));
    renderer.context().fillRect({ 0, 0, w, h });
    return renderer.image();
}

namespace LA = UIView_GBLayoutAdditions;

TEST(LayoutAdditions, AViewWithoutSuperviewSavesFrameAndBoundsOnly)
{
    auto view = makeView<View>(Rect { 1, 2, 30, 40 });
    // Taken before the view has a parent, so the record holds no index. Restoring it later resets
    // the frame from (5, 5, 10, 10) to (1, 2, 30, 40) but leaves the view in the parent it has
    // gained.
    auto info = LA::layoutInfo(*view);
    EXPECT_FALSE(info.hasSuperview);
    EXPECT_FALSE(info.subviewIndex);
    auto parent = makeView<View>(Rect { 0, 0, 100, 100 });
    parent->addSubview(view);
    view->setFrame({ 5, 5, 10, 10 });
    LA::restoreViewLayout(*view, info);
    EXPECT_EQ(view->superview(), parent.get()); // not taken out
    EXPECT_EQ(view->frame(), Rect(1, 2, 30, 40));
}

TEST(LayoutAdditions, RestoringPutsTheViewBackAtItsIndexButNeverMovesItInPlace)
{
    auto parent = makeView<View>(Rect { 0, 0, 100, 100 });
    auto a = makeView<View>(), b = makeView<View>(), c = makeView<View>();
    parent->addSubview(a);
    parent->addSubview(b);
    parent->addSubview(c);
    auto info = LA::layoutInfo(*b);
    EXPECT_EQ(info.subviewIndex, 1u);

    // The order becomes a, c, b, so b is at 2 while the record says 1. Restoring under the same
    // superview leaves it at 2.
    parent->bringSubviewToFront(b.get());
    LA::restoreViewLayout(*b, info); // same superview: stays where it is
    EXPECT_EQ(parent->indexOfSubview(b.get()), 2u);

    auto other = makeView<View>();
    // Adding b to another view takes it out of parent, which leaves a, c. Restoring then inserts
    // it at 1, giving a, b, c again.
    other->addSubview(b);
    LA::restoreViewLayout(*b, info);
    EXPECT_EQ(b->superview(), parent.get());
    EXPECT_EQ(parent->indexOfSubview(b.get()), 1u);
}

TEST(ButtonCompatibility, OnlyANormalBackgroundIsStretchedOnce)
{
    auto button = Button::withType(ButtonType::Custom);
    button->setBackgroundImage(solidImage(20, 20), ControlStateNormal);
    // Caps of 7 on both sides of a 20-point image leave a middle of 6 points to stretch.
    UIButton_GBCompatibilityExtension::makeBackgroundStretchableWithCapInsets(*button, { 7, 7, 7, 7 });
    auto normal = button->backgroundImageForState(ControlStateNormal);
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->resizingMode(), ImageResizingMode::Stretch);
    EXPECT_EQ(normal->capInsets().left, 7);
    // A state without its own background falls back to the normal one. Getting the same pointer
    // shows that no separate stretched copy was stored for the highlighted or disabled state.
    EXPECT_EQ(button->backgroundImageForState(ControlStateHighlighted), normal);
    EXPECT_EQ(button->backgroundImageForState(ControlStateDisabled), normal);
}

// A setter changes the font only when the label's current face is its own: the bold setter takes
// bold oblique, while the light setter leaves light italic alone. The point size stays in either
// case.
TEST(FontAdditions, EachSetterTakesOnlyItsFace)
{
    struct Case {
        const char* current;
        int setter; // 0 regular, 1 bold, 2 light, 3 light italic
        bool changes;
    };
    const Case cases[] = {
        { "DejaVuSans-BoldOblique", 1, true },
        { "DejaVuSans-Bold", 0, false },
        { "DejaVuSans", 0, true },
        { "Helvetica-LightItalic", 2, false },
        { "Helvetica-LightItalic", 3, true },
        { "Helvetica-Light", 2, true },
        { "Helvetica-Light", 3, false },
    };
    for (const auto& c : cases) {
        auto label = makeView<Label>();
        label->setFont(Font::named(c.current, 13));
        // Read back from the label instead of taken from the table, so the comparison holds even
        // if the font reports another name than the one asked for.
        const std::string before = label->font().fontName();
        switch (c.setter) {
        case 0: UILabel_FontAdditions::setRegularFontName(*label, "Courier"); break;
        case 1: UILabel_FontAdditions::setBoldFontName(*label, "Courier-Bold"); break;
        case 2: UILabel_FontAdditions::setLightFontName(*label, "Courier-Light"); break;
        default: UILabel_FontAdditions::setLightItalicFontName(*label, "Courier-LightItalic"); break;
        }
        EXPECT_EQ(label->font().fontName() != before, c.changes) << c.current << " " << c.setter << " " << before;
        EXPECT_EQ(label->font().pointSize(), 13);
    }
}

TEST(FontAdditions, AppearanceNamesMoveEachFaceOfNewLabelsAndFields)
{
    // The names go in the order regular, bold, light, light italic, and are set before the labels
    // and fields are made.
    UILabel_FontAdditions::setAppearanceFontNames({ "Courier", "Courier-Bold", "Courier-Light", "Courier-LightItalic" });
    struct Case {
        const char* given;
        const char* shown;
    };
    const Case cases[] = {
        { "DejaVuSans", "Courier" },
        { "DejaVuSans-Bold", "Courier-Bold" },
        { "Helvetica-Light", "Courier-Light" },
        { "Helvetica-LightItalic", "Courier-LightItalic" },
        { "DejaVuSans-Oblique", "DejaVuSans-Oblique" }, // an italic that is not light has no name here
    };
    for (const auto& c : cases) {
        auto label = makeView<Label>();
        auto field = makeView<TextField>();
        label->setFont(Font::named(c.given, 11));
        field->setFont(Font::named(c.given, 11));
        // The expected name passes through Font::named too, so both sides agree if a requested
        // name leads to a font with another name.
        EXPECT_EQ(label->font().fontName(), Font::named(c.shown, 11).fontName()) << c.given;
        EXPECT_EQ(field->font().fontName(), Font::named(c.shown, 11).fontName()) << c.given;
        EXPECT_EQ(label->font().pointSize(), 11);
    }
    // The first font of a new label is moved too.
    EXPECT_EQ(makeView<Label>()->font().fontName(), Font::named("Courier", 17).fontName());
    // Without this reset, labels made by later tests would have their fonts moved as well. The
    // bold label below keeps its own face again.
    UILabel_FontAdditions::resetAppearanceFontNames();
    auto plain = makeView<Label>();
    plain->setFont(Font::named("DejaVuSans-Bold", 11));
    EXPECT_EQ(plain->font().fontName(), Font::named("DejaVuSans-Bold", 11).fontName());
}

TEST(FontAdditions, CharacterRectFollowsTheText)
{
    auto label = makeView<Label>(Rect { 0, 0, 300, 40 });
    label->setText("ab cd");
    auto first = UILabel_FontAdditions::rectForCharacterAtIndex(*label, 0);
    // Index 3 is the "c", counting the space. Since "b" and the space lie between, it must start
    // beyond the right edge of "a".
    auto fourth = UILabel_FontAdditions::rectForCharacterAtIndex(*label, 3);
    EXPECT_EQ(first.x(), 0);
    EXPECT_GT(fourth.x(), first.x() + first.size.width);
    EXPECT_GT(first.size.width, 0);
}

TEST(ImageExtension, ScaleFactorFitsShortSideToWidthAndLongToHeight)
{
    auto image = Image::blank(2000, 1000);
    // The short side gives 320 * 2 / 1000 = 0.64 and the long side 480 * 2 / 2000 = 0.48; the
    // smaller wins. Matching width to width would give 0.32 instead. In the next case the factors
    // are 1 and 2, so the result is 1.
    EXPECT_DOUBLE_EQ(UIImage_GBExtension::scaleFactorForViewRect(*image, { 0, 0, 320, 480 }, 2.0), 0.48);
    EXPECT_DOUBLE_EQ(UIImage_GBExtension::scaleFactorForViewRect(*image, { 0, 0, 1000, 4000 }, 1.0), 1.0);
}

TEST(ImageExtension, NamesLiveUntilANilName)
{
    auto image = Image::blank(2, 2);
    EXPECT_FALSE(UIImage_GBExtension::name(*image));
    UIImage_GBExtension::setName(*image, "logo");
    EXPECT_EQ(UIImage_GBExtension::name(*image), "logo");
    UIImage_GBExtension::setName(*image, std::nullopt);
    EXPECT_FALSE(UIImage_GBExtension::name(*image));
    EXPECT_EQ(UIImage_GBExtension::pointerString(*image).substr(0, 2), "0x");
}

TEST(ImageExtension, RoundedCornersClearTheCornersAndKeepTheMiddle)
{
    auto rounded = UIImage_GBExtension::gb_imageWithRoundedCornersByRadius(*solidImage(40, 40), 10);
    ASSERT_TRUE(rounded);
    // The top byte of a pixel is its alpha. With radius 10 on a side of 40, the top edge is
    // straight from 10 to 30, so (20, 0) stays opaque.
    EXPECT_EQ(rounded->pixel(0, 0) >> 24, 0u);   // corner: transparent
    EXPECT_EQ(rounded->pixel(39, 39) >> 24, 0u);
    EXPECT_EQ(rounded->pixel(20, 20) >> 24, 255u); // middle: opaque
    EXPECT_EQ(rounded->pixel(20, 0) >> 24, 255u);  // edge middle: opaque
    auto scaled = UIImage_GBExtension::gb_imageScaledForSize(*solidImage(40, 40), { 10, 5 });
    // A square became 10 x 5: the size is taken as given, without keeping the proportions.
    EXPECT_EQ(scaled->size(), Size(10, 5));
}

// Columns of `image` that hold an opaque pixel (alpha above half).
std::vector<int> opaqueColumns(const Image& image)
{
    std::vector<int> columns;
    // Columns are visited from left to right, so the result is ascending, and its front and back
    // are the leftmost and rightmost opaque columns.
    for (int x = 0; x < image.pixelWidth(); ++x)
        for (int y = 0; y < image.pixelHeight(); ++y)
            if ((image.pixel(x, y) >> 24) > 128) {
                columns.push_back(x);
                // One opaque pixel is enough; without this the column would be listed once for
                // each such pixel.
                break;
            }
    return columns;
}

TEST(ImageExtension, TextKnocksTheImageOutsideItsGlyphs)
{
    const auto red = solidImage(100, 40);
    // A full block glyph: the picture shows in the middle, the corners are clear.
    auto block = UIImage_GBExtension::gb_imageWithText(*red, "\u2588", Font::systemFont(20), { 0, 0 });
    ASSERT_TRUE(block);
    EXPECT_EQ(block->size(), Size(100, 40));
    EXPECT_EQ(block->pixel(50, 20) >> 24, 255u);
    EXPECT_EQ(block->pixel(50, 20) & 0xffffff, 0xff0000u);
    EXPECT_EQ(block->pixel(0, 0) >> 24, 0u);
    EXPECT_EQ(block->pixel(99, 39) >> 24, 0u);

    // The offset moves the glyph by its x.
    auto moved = UIImage_GBExtension::gb_imageWithText(*red, "\u2588", Font::systemFont(20), { 20, 0 });
    const auto here = opaqueColumns(*block), there = opaqueColumns(*moved);
    ASSERT_FALSE(here.empty());
    ASSERT_FALSE(there.empty());
    // Only the left edges are compared, with one pixel of slack for the glyph's smoothed edge.
    EXPECT_NEAR(there.front() - here.front(), 20, 1);

    // Far too wide at 40 points: the font shrinks until it fits within
    // the width less 3, so neither edge column shows the picture.
    auto wide = UIImage_GBExtension::gb_imageWithText(*red, "WWWWWWWWWWWW", Font::systemFont(40), { 0, 0 });
    const auto columns = opaqueColumns(*wide);
    ASSERT_FALSE(columns.empty());
    // The limit is 100 - 3 = 97 points, which leaves 1.5 on each side of centred text, so columns
    // 0 and 99 stay clear.
    EXPECT_GE(columns.front(), 1);
    EXPECT_LE(columns.back(), 98);

    // No text: nothing shows; a text that never fits stops at one point.
    auto none = UIImage_GBExtension::gb_imageWithText(*red, "", Font::systemFont(20), { 0, 0 });
    ASSERT_TRUE(none);
    EXPECT_TRUE(opaqueColumns(*none).empty());
    // The width less 3 leaves 1 point for sixty letters. The check is that the call ends and still
    // returns an image.
    EXPECT_TRUE(UIImage_GBExtension::gb_imageWithText(*solidImage(4, 4), std::string(60, 'W'), Font::systemFont(30), { 0, 0 }));
}

TEST(GIFImages, FrameDelaysInHundredths)
{
    struct Case {
        std::optional<double> unclamped, delay;
        unsigned expected;
    };
    // A positive unclamped delay wins; an unset or nearly zero one gives way to the other delay.
    // The result is cut to whole hundredths and is at least 1: 0.129 gives 12, and -0.5 gives 1
    // without falling back to 0.3.
    const Case cases[] = {
        { 0.07, 0.1, 7 },
        { std::nullopt, 0.2, 20 },
        { 0.0, 0.05, 5 },
        { 1e-8, 0.05, 5 },
        { std::nullopt, std::nullopt, 1 },
        { 0.0, 0.0, 1 },
        { -0.5, 0.3, 1 },
        { 0.129, std::nullopt, 12 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIImage_GIF::delayCentiseconds(c.unclamped, c.delay), c.expected)
            << c.unclamped.value_or(-9) << " " << c.delay.value_or(-9);
}

// Each image is repeated once per hundredth of its delay: a fills entries 0 to 9 and b 10 to 29.
// The common factor 10 is not divided out, so 30 entries at a hundredth each last 0.3 seconds.
TEST(GIFImages, OneEntryPerHundredth)
{
    auto a = Image::blank(1, 1), b = Image::blank(1, 1);
    const std::vector<unsigned> delays { 10, 20 };
    auto frames = UIImage_GIF::framesArrayFromImages({ a, b }, delays);
    ASSERT_EQ(frames.size(), 30u);
    EXPECT_EQ(frames[9], a);
    EXPECT_EQ(frames[10], b);
    EXPECT_EQ(UIImage_GIF::durationsSumOfValues(delays), 30);
    auto animated = Image::animated(frames, 30 / 100.0);
    EXPECT_DOUBLE_EQ(animated->duration(), 0.3);
}

} // namespace view_helpers_test
