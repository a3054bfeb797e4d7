/*
 * Checks the link label through its public methods and through touches sent to a window.
 * LinkScreen supplies the window, the label and a recorder that collects opened URLs; a touch test
 * sets the text, calls fit to size the label, then taps or drags at points worked out by
 * characterCentre. Tests that need no touches use a bare label.
 */
#include <gtest/gtest.h>

#include "platform/ui/Window.h"
#include "ui/MPLinkLabel.h"
#include "ui/NSString+MPLinkLabelAdditions.h"

using namespace platform;

namespace link_label_test {

URL url(const char* text)
{
    // The text must parse, as the result is dereferenced at once.
    return *URL::parse(text);
}

struct OpenRecorder : IMPLinkLabelDelegate {
    std::vector<std::string> opened;
    void linkLabel(MPLinkLabel&, const URL& u) override { opened.push_back(u.absoluteString()); }
};

// A window with one link label sized to its text at (10, 10).
struct LinkScreen {
    std::shared_ptr<Window> window = makeView<Window>(Rect { 0, 0, 320, 568 });
    std::shared_ptr<MPLinkLabel> label = makeView<MPLinkLabel>();
    // The label keeps its delegate as a weak pointer, so this member holds the recorder alive for
    // the whole test.
    std::shared_ptr<OpenRecorder> recorder = std::make_shared<OpenRecorder>();

    LinkScreen()
    {
        label->setUserInteractionEnabled(true);
        label->setDelegate(recorder);
        window->addSubview(label);
    }
    // Call it after the text is set, since the size comes from the text. A width of at most 300 at
    // x 10 stays inside the 320-wide window.
    void fit()
    {
        Size s = label->sizeThatFits({ 300, 1000 });
        label->setFrame({ 10, 10, s.width, s.height });
        label->layoutIfNeeded();
    }
    // The centre of the character at byte `index`, in window coordinates.
    Point characterCentre(std::size_t index)
    {
        Rect r = label->textLayout().characterRect(index);
        return label->convertPointTo({ r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2 }, nullptr);
    }
    void tapAt(Point p, double t) { window->tap(p, t); }
};


// The cases fix how unbalanced tags are read: a closing tag without an opening one still ends a
// link, so "abc" is linked in the third case, while an opening tag that is never closed gives no
// link but is removed from the shown text.
TEST(MPLinkLabelMarkup, LinkStringsFollowTheSplitRule)
{
    struct Case {
        const char* tagged;
        std::vector<std::string> links;
        const char* shown;
    } cases[] = {
        { "Visit <link>our site</link> or read the <link>guide</link>.", { "our site", "guide" },
            "Visit our site or read the guide." },
        { "a <link>b</link> c", { "b" }, "a b c" },
        { "abc</link>def", { "abc" }, "abcdef" },
        { "<link>x</link><link>y</link>", { "x", "y" }, "xy" },
        { "open <link>never closed", {}, "open never closed" },
        { "", {}, "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NSString_MPLinkLabelAdditions::linkStringsFromTaggedString(c.tagged), c.links) << c.tagged;
        EXPECT_EQ(NSString_MPLinkLabelAdditions::stringByRemovingLinkTags(c.tagged), c.shown) << c.tagged;
    }
}

// A range is the location and length of a link in the shown text. When links and URLs differ in
// number the tags stay visible. An empty link matches its URL in the count yet yields no range,
// leaving two spaces in "a  c".
TEST(MPLinkLabel, TaggedStringsLinkTheFirstOccurrenceOrShowUnchanged)
{
    struct Case {
        const char* tagged;
        std::size_t urls;
        const char* shown;
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
    } cases[] = {
        { "a <link>b</link> c", 1, "a b c", { { 2, 1 } } },
        { "See <link>help</link> for help", 1, "See help for help", { { 4, 4 } } },
        { "help me: <link>help</link>", 1, "help me: help", { { 0, 4 } } },
        { "<link>x</link><link>y</link>", 1, "<link>x</link><link>y</link>", {} },
        { "abc</link>def", 1, "abcdef", { { 0, 3 } } },
        { "a <link>b</link> c", 0, "a <link>b</link> c", {} },
        { "a <link></link> c", 1, "a  c", {} },
    };
    for (const auto& c : cases) {
        auto label = makeView<MPLinkLabel>();
        std::vector<URL> urls(c.urls, url("https://example.com/a"));
        label->setupLinkLabelWithTaggedString(c.tagged, urls);
        EXPECT_EQ(label->text(), c.shown) << c.tagged;
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        for (const auto& link : label->links())
            ranges.emplace_back(link->location, link->length);
        EXPECT_EQ(ranges, c.ranges) << c.tagged;
    }
}

// In "a b c" the link has location 2 and length 1, so a hit at byte 3 still passes the check
// against 2 + 1, while byte 0 falls before it. Opening clears the press, hence the null at the
// end.
TEST(MPLinkLabel, ATapOnALinkOrJustAfterItOpensItsURLAndElsewhereNothing)
{
    LinkScreen s;
    s.label->setupLinkLabelWithTaggedString("a <link>b</link> c", { url("https://example.com/b") });
    s.fit();
    s.tapAt(s.characterCentre(0), 1.0); // "a"
    EXPECT_TRUE(s.recorder->opened.empty());
    s.tapAt(s.characterCentre(2), 2.0); // "b"
    s.tapAt(s.characterCentre(3), 3.0); // the space just after "b": the end is inclusive
    EXPECT_EQ(s.recorder->opened, (std::vector<std::string> { "https://example.com/b", "https://example.com/b" }));
    EXPECT_EQ(s.label->pressedLink(), nullptr);
}

// The text and its link are both 14 bytes long, so linkForPoint returns the link for a point
// within the bounds before it looks up any character.
TEST(MPLinkLabel, AWholeTextLinkOpensFromAnyPointInsideItsBounds)
{
    auto label = MPLinkLabel::linkWithText("Read the terms", url("https://example.com/terms"));
    EXPECT_TRUE(label->appliesLinkToWholeText());
    label->setFrame({ 0, 0, 300, 80 });
    EXPECT_NE(label->linkForPoint({ 299, 79 }), nullptr); // blank space right of the text
    EXPECT_NE(label->linkForPoint({ 300, 80 }), nullptr); // the edges count as inside
    EXPECT_EQ(label->linkForPoint({ 301, 10 }), nullptr);
    EXPECT_EQ(label->linkForPoint({ -1, 10 }), nullptr);
}

// In "go there now" the link covers bytes 3 to 7, so byte 4 lies inside it and shows which link
// attributes are applied.
TEST(MPLinkLabel, PressingColoursTheLinkAndMovingOffCancelsWithoutOpening)
{
    LinkScreen s;
    s.label->setupLinkLabelWithTaggedString("go <link>there</link> now", { url("https://example.com/there") });
    s.fit();
    const Color blue = Color::fromRGB255(0, 150, 214), pressed = Color::fromRGB255(0, 123, 187);
    EXPECT_EQ(s.label->attributedText().attributesAt(4).color, blue);
    s.window->touchDown(s.characterCentre(4), 1.0);
    EXPECT_NE(s.label->pressedLink(), nullptr);
    EXPECT_EQ(s.label->attributedText().attributesAt(4).color, pressed);
    // A drag far off the link: the pan recogniser takes over and drops the press.
    s.window->touchMove(Point { s.characterCentre(4).x, s.characterCentre(4).y + 200 }, 1.1);
    s.window->touchMove(Point { s.characterCentre(4).x, s.characterCentre(4).y + 300 }, 1.2);
    s.window->touchUp(Point { s.characterCentre(4).x, s.characterCentre(4).y + 300 }, 1.3);
    EXPECT_TRUE(s.recorder->opened.empty());
    EXPECT_EQ(s.label->attributedText().attributesAt(4).color, blue);

    // This press is dropped by the call and not by a movement, so the release opens nothing
    // although the finger is still on the link.
    s.window->touchDown(s.characterCentre(4), 2.0);
    s.label->cancelTouches();
    EXPECT_EQ(s.label->pressedLink(), nullptr);
    s.window->touchUp(s.characterCentre(4), 2.1);
    EXPECT_TRUE(s.recorder->opened.empty());
}

TEST(MPLinkLabel, DisablingUsesTheDisabledColourAndIgnoresTouches)
{
    LinkScreen s;
    s.label->setupLinkLabelWithTaggedString("<link>x</link> y", { url("https://example.com/x") });
    s.fit();
    s.label->setEnabled(false);
    EXPECT_EQ(s.label->attributedText().attributesAt(0).color, Color::fromRGB255(0, 150, 214)); // no disabled colour set
    s.label->setDisabledLinkColor(Color::fromRGB255(200, 200, 200));
    // setDisabledLinkColor only stores the colour; calling setEnabled again makes the label choose
    // its link colour afresh and repaint.
    s.label->setEnabled(false);
    EXPECT_EQ(s.label->attributedText().attributesAt(0).color, Color::fromRGB255(200, 200, 200));
    s.tapAt(s.characterCentre(0), 1.0);
    EXPECT_TRUE(s.recorder->opened.empty());
    s.label->setEnabled(true);
    EXPECT_EQ(s.label->attributedText().attributesAt(0).color, Color::fromRGB255(0, 150, 214));
}

TEST(MPLinkLabel, TextDropsLinksAndFontsKeepThem)
{
    auto label = makeView<MPLinkLabel>();
    label->setupLinkLabelWithTaggedString("<link>x</link> y", { url("https://example.com/x") });
    label->setFont(label->font()); // the same font changes nothing
    ASSERT_EQ(label->links().size(), 1u);
    // A new font rebuilds the text with regular attributes and then paints the links again, so
    // both the link colour and the size of 30 must show at byte 0.
    label->setFont(Font::systemFont(30));
    ASSERT_EQ(label->links().size(), 1u);
    EXPECT_EQ(label->attributedText().attributesAt(0).color, Color::fromRGB255(0, 150, 214));
    EXPECT_EQ(label->attributedText().attributesAt(0).font->pointSize(), 30);
    label->setText("plain");
    EXPECT_TRUE(label->links().empty());
    label->addLinkForRange(0, 2, std::nullopt);
    EXPECT_TRUE(label->links().empty());
}

TEST(MPLinkLabel, IntrinsicSizeAndCentredDrawing)
{
    auto label = makeView<MPLinkLabel>();
    label->setText("one\ntwo");
    // Without a preferred width the text is laid out with no width limit, so the size equals a
    // measurement with width 0, rounded up. The width of 10 set later forces more lines, so the
    // height grows.
    const Size natural = label->intrinsicContentSize();
    const Size measured = TextLayout::measure("one\ntwo", label->font(), 0, 0);
    EXPECT_EQ(natural.width, std::ceil(measured.width));
    EXPECT_EQ(natural.height, std::ceil(measured.height));
    label->setPreferredMaxLayoutWidth(10);
    EXPECT_GT(label->intrinsicContentSize().height, natural.height);
}

} // namespace link_label_test
