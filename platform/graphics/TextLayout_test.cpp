#include "platform/graphics/TextLayout.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "platform/graphics/GraphicsContext.h"

using namespace platform;

TEST(Font, NamesResolveAndFallBack)
{
    Font bold = Font::named("DejaVuSans-Bold", 12);
    EXPECT_EQ(bold.familyName(), "DejaVu Sans");
    EXPECT_EQ(bold.weight(), FontWeight::Bold);
    EXPECT_TRUE(bold.isAvailable());
    EXPECT_EQ(Font::named("HelveticaNeue-Light", 18).weight(), FontWeight::Light);
    EXPECT_EQ(Font::named("Foo-SemiboldItalic", 18).weight(), FontWeight::Semibold);
    EXPECT_TRUE(Font::named("Foo-SemiboldItalic", 18).isItalic());

    Font missing("No Such Family", 17);
    EXPECT_FALSE(missing.isAvailable());
    // A missing family measures like the default face: text still shows.
    EXPECT_EQ(TextLayout::measure("Printer", missing), TextLayout::measure("Printer", Font::systemFont(17)));
    EXPECT_GT(missing.lineHeight(), 17);
}

TEST(TextLayout, MeasurementIsStable)
{
    Font font("DejaVu Sans", 17);
    Size a = TextLayout::measure("Hello, printer", font);
    Size b = TextLayout::measure("Hello, printer", font);
    EXPECT_EQ(a, b);
    // DejaVu Sans at 17 points, unhinted: fixed by the font's advance widths.
    EXPECT_EQ(a, (Size { 111, 20 }));
    EXPECT_EQ(TextLayout::measure("", font), (Size {}));
    EXPECT_LT(TextLayout::measure("Hello", Font("DejaVu Sans", 10)).width, TextLayout::measure("Hello", font).width);
}

TEST(TextLayout, WrappingChoosesWordBreaks)
{
    TextStyle style;
    style.font = Font("DejaVu Sans", 17);
    style.numberOfLines = 0;
    TextLayout layout("The quick brown fox jumps over the lazy dog", style, 120);
    ASSERT_GE(layout.lineCount(), 3);
    for (int i = 0; i < layout.lineCount(); ++i) {
        std::string line = layout.lineText(i);
        EXPECT_FALSE(line.empty());
        EXPECT_NE(line.back(), ' ');
    }
    EXPECT_EQ(layout.lineText(0), "The quick");
    EXPECT_LE(layout.size().width, 120);

    style.numberOfLines = 2;
    TextLayout limited("The quick brown fox jumps over the lazy dog", style, 120);
    EXPECT_EQ(limited.lineCount(), 2);
    EXPECT_EQ(limited.size().height, 40);
}

TEST(TextLayout, TruncationHeadMiddleTail)
{
    struct Case {
        LineBreakMode mode;
        bool keepsStart;
        bool keepsEnd;
    } cases[] = {
        { LineBreakMode::TruncateTail, true, false },
        { LineBreakMode::TruncateHead, false, true },
        { LineBreakMode::TruncateMiddle, true, true },
    };
    for (const Case& c : cases) {
        TextStyle style;
        style.font = Font("DejaVu Sans", 17);
        style.lineBreakMode = c.mode;
        TextLayout layout("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", style, 150);
        EXPECT_TRUE(layout.isTruncated());
        EXPECT_EQ(layout.lineCount(), 1);
        EXPECT_LE(layout.size().width, 150);
        // The kept characters are found where they are drawn.
        auto first = layout.characterIndexAt({ 2, 10 });
        ASSERT_TRUE(first);
        EXPECT_EQ(*first == 0, c.keepsStart) << int(c.mode);
    }
}

TEST(TextLayout, LinksAreFoundUnderAPoint)
{
    AttributedString text("Read the ");
    TextAttributes link;
    link.link = "help";
    link.underline = true;
    text.append("help page", link);
    TextStyle style;
    style.font = Font("DejaVu Sans", 14);
    TextLayout layout(text, style, 0);
    Rect r = layout.characterRect(12);
    EXPECT_EQ(layout.linkAt({ r.midX(), r.midY() }), std::optional<std::string>("help"));
    EXPECT_EQ(layout.linkAt({ 2, r.midY() }), std::nullopt);

    ImageRenderer renderer(layout.size());
    layout.draw(renderer.context(), { 0, 0 });
    bool inked = false;
    auto image = renderer.image();
    for (int x = 0; x < image->pixelWidth() && !inked; ++x)
        for (int y = 0; y < image->pixelHeight(); ++y)
            inked = inked || (image->pixel(x, y) >> 24) > 0;
    EXPECT_TRUE(inked);
}

TEST(TextLayout, MeasuresTheSameOnAnotherThread)
{
    Size here = TextLayout::measure("Hello, printer", Font("DejaVu Sans", 17));
    Size there;
    std::thread worker([&] { there = TextLayout::measure("Hello, printer", Font("DejaVu Sans", 17)); });
    worker.join();
    EXPECT_EQ(here, there);
}

namespace text_hinting_test {

// Black text on white at scale 1, hinted or not.
std::shared_ptr<Image> drawn(const std::string& text, double pointSize, bool hinted)
{
    ImageRenderer r({ 240, 40 }, 1, true);
    r.context().setFillColor(Color::whiteColor());
    r.context().fillRect({ 0, 0, 240, 40 });
    r.context().setTextHinting(hinted);
    TextStyle style;
    style.font = Font::systemFont(pointSize);
    TextLayout(text, style, 0).draw(r.context(), { 4, 4.3 });
    return r.image();
}

struct Ink {
    int soft = 0; // pixels neither background nor text: edges smeared across pixels
    int any = 0;
    Rect bounds;
};

Ink inkOf(const Image& image)
{
    Ink ink;
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    for (int y = 0; y < image.pixelHeight(); ++y)
        for (int x = 0; x < image.pixelWidth(); ++x) {
            double coverage = 1 - (image.pixel(x, y) & 0xff) / 255.0;
            if (coverage < 0.05)
                continue;
            ++ink.any;
            if (coverage < 0.8)
                ++ink.soft;
            minX = std::min(minX, x), minY = std::min(minY, y), maxX = std::max(maxX, x), maxY = std::max(maxY, y);
        }
    if (maxX >= 0)
        ink.bounds = { double(minX), double(minY), double(maxX - minX + 1), double(maxY - minY + 1) };
    return ink;
}

} // namespace text_hinting_test

TEST(TextLayout, HintedTextIsSharperAndTakesTheSamePlace)
{
    using namespace text_hinting_test;
    // Horizontal strokes at a fractional position: unhinted they smear over
    // two rows of pixels; hinted they snap to one. (Slight hinting fits
    // outlines vertically only, so text without horizontal strokes gains
    // less; it must still take the same place.)
    const struct {
        const char* text;
        bool horizontalStrokes;
    } samples[] = { { "EEEE TTTT ==== HHHH", true }, { "FLEET ZONE 7", true }, { "Steward 12:40", false } };
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.text);
        Ink plain = inkOf(*drawn(sample.text, 13, false));
        Ink hinted = inkOf(*drawn(sample.text, 13, true));
        ASSERT_GT(plain.any, 0);
        ASSERT_GT(hinted.any, 0);
        if (sample.horizontalStrokes)
            EXPECT_LT(double(hinted.soft) / hinted.any, 0.9 * double(plain.soft) / plain.any);
        else
            EXPECT_NE(hinted.soft, plain.soft); // drawn differently all the same
        // The same place: the ink's box moves by a pixel at most.
        EXPECT_LE(std::abs(hinted.bounds.x() - plain.bounds.x()), 1);
        EXPECT_LE(std::abs(hinted.bounds.y() - plain.bounds.y()), 1);
        EXPECT_LE(std::abs(hinted.bounds.maxX() - plain.bounds.maxX()), 1);
        EXPECT_LE(std::abs(hinted.bounds.maxY() - plain.bounds.maxY()), 1);
    }
    // Measuring does not depend on how the text was last drawn.
    TextStyle style;
    style.font = Font::systemFont(13);
    Size before = TextLayout("Steward 12:40", style, 0).size();
    drawn("Steward 12:40", 13, true);
    EXPECT_EQ(TextLayout("Steward 12:40", style, 0).size(), before);
}

TEST(TextLayout, CaretsAndSelectionsFollowTheLaidOutLines)
{
    TextStyle style;
    style.font = Font("DejaVu Sans", 14);
    style.numberOfLines = 0;
    const std::string text = "first line\nsecond";
    TextLayout layout(text, style, 300);
    ASSERT_EQ(layout.lineCount(), 2);
    Rect start = layout.caretRect(0);
    Rect second = layout.caretRect(11);
    EXPECT_EQ(start.x(), 0);
    EXPECT_EQ(second.x(), 0);
    EXPECT_GT(second.y(), start.y());
    EXPECT_GT(start.height(), 0);

    // Points past a line's end, above and below the text land on its edges.
    EXPECT_EQ(layout.caretOffsetAt({ 290, start.midY() }), 10u);
    EXPECT_EQ(layout.caretOffsetAt({ -5, -20 }), 0u);
    EXPECT_EQ(layout.caretOffsetAt({ 290, 500 }), text.size());
    // The middle of a character's right half puts the caret after it.
    Rect f = layout.characterRect(0);
    EXPECT_EQ(layout.caretOffsetAt({ f.x() + f.width() * 0.75, f.midY() }), 1u);
    EXPECT_EQ(layout.caretOffsetAt({ f.x() + f.width() * 0.25, f.midY() }), 0u);

    // A range over the line break gives one box per line, stacked.
    auto boxes = layout.selectionRects(6, 14);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_LT(boxes[0].maxY(), boxes[1].maxY());
    EXPECT_EQ(boxes[1].x(), 0);
    EXPECT_TRUE(layout.selectionRects(3, 3).empty());
}

TEST(TextLayout, AHugeWidthIsNoBound)
{
    // A size asked to fit in the largest float width measures as unbounded
    // (Pango's units overflowed before).
    Font font("DejaVu Sans", 17);
    EXPECT_EQ(TextLayout::measure("Hello, printer", font, std::numeric_limits<float>::max()),
        TextLayout::measure("Hello, printer", font));
}
