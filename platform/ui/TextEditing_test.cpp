#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/UINotifications.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/ReferenceImage.h"

using namespace platform;

namespace text_editing_test {

// A phone-sized window with a field and a text view, typed at as a user
// would: keys with modifiers, taps and drags.
struct Desk {
    std::shared_ptr<Window> window = makeView<Window>(Rect { 0, 0, 320, 568 });
    TextFieldRef field = makeView<TextField>(Rect { 20, 40, 280, 30 });
    TextViewRef notes = makeView<TextView>(Rect { 20, 100, 280, 120 });
    Desk()
    {
        window->addSubview(field);
        window->addSubview(notes);
        notes->setFont(Font("DejaVu Sans", 14));
        Pasteboard::general().clear();
    }
    ~Desk()
    {
        if (auto* r = Responder::firstResponder())
            r->resignFirstResponder();
    }
    bool key(Key k, unsigned modifiers = KeyModifierNone) { return window->pressKey({ k, {}, modifiers }); }
    bool control(const char* letter) { return window->pressKey({ Key::Character, letter, KeyModifierControl }); }
    void type(const std::string& text)
    {
        for (char c : text)
            window->pressKey({ Key::Character, std::string(1, c), KeyModifierNone });
    }
    Point inWindow(const View& v, Point p) const { return v.convertPointTo(p, nullptr); }
};

struct RecordingFieldDelegate : TextFieldDelegate {
    std::vector<std::string> calls;
    std::string refuse { "(nothing refused)" };
    bool shouldChangeCharacters(TextField&, std::size_t start, std::size_t length, const std::string& r) override
    {
        calls.push_back("change " + std::to_string(start) + "+" + std::to_string(length) + " '" + r + "'");
        return r != refuse;
    }
};

struct RecordingViewDelegate : TextViewDelegate {
    std::vector<std::string> calls;
    bool shouldBeginEditing(TextView&) override { return calls.emplace_back("shouldBegin"), true; }
    void didBeginEditing(TextView&) override { calls.emplace_back("didBegin"); }
    bool shouldEndEditing(TextView&) override { return calls.emplace_back("shouldEnd"), true; }
    void didEndEditing(TextView&) override { calls.emplace_back("didEnd"); }
    bool shouldChangeText(TextView&, std::size_t start, std::size_t length, const std::string& r) override
    {
        calls.push_back("shouldChange " + std::to_string(start) + "+" + std::to_string(length) + " '" + r + "'");
        return true;
    }
    void didChange(TextView&) override { calls.emplace_back("didChange"); }
    void didChangeSelection(TextView&) override { calls.emplace_back("didChangeSelection"); }
};

} // namespace text_editing_test

TEST(TextEditing, ShiftArrowsSelectAndTheEditCommandsUseThePasteboard)
{
    text_editing_test::Desk d;
    auto delegate = std::make_shared<text_editing_test::RecordingFieldDelegate>();
    d.field->setDelegate(delegate);
    d.window->tap(d.inWindow(*d.field, d.field->bounds().center()), 1.0);
    ASSERT_TRUE(d.field->isFirstResponder());
    d.type("Hello world");
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(d.key(Key::Left, KeyModifierShift));
    EXPECT_EQ(d.field->selectedRange(), (TextRange { 6, 5 }));
    EXPECT_TRUE(d.control("c"));
    EXPECT_EQ(Pasteboard::general().string(), "world");

    // Left without Shift goes to the selection's start; Shift+Home selects back to the start.
    d.key(Key::Left);
    EXPECT_EQ(d.field->selectedRange(), (TextRange { 6, 0 }));
    d.key(Key::Home, KeyModifierShift);
    EXPECT_EQ(d.field->selectedRange(), (TextRange { 0, 6 }));

    // Typing replaces the selection; paste goes in at the caret.
    d.type("Bye ");
    EXPECT_EQ(d.field->text(), "Bye world");
    d.key(Key::End);
    d.control("v");
    EXPECT_EQ(d.field->text(), "Bye worldworld");

    // Select all and cut empties the field and fills the pasteboard.
    delegate->calls.clear();
    d.control("a");
    EXPECT_EQ(d.field->selectedRange(), (TextRange { 0, 14 }));
    d.control("x");
    EXPECT_EQ(d.field->text(), "");
    EXPECT_EQ(Pasteboard::general().string(), "Bye worldworld");
    EXPECT_EQ(delegate->calls, (std::vector<std::string> { "change 0+14 ''" }));

    // A refused paste changes nothing.
    delegate->refuse = "Bye worldworld";
    d.control("v");
    EXPECT_EQ(d.field->text(), "");

    // Delete removes the character after the caret.
    delegate->refuse = "(nothing refused)";
    d.type("abc");
    d.key(Key::Home);
    d.key(Key::Delete);
    EXPECT_EQ(d.field->text(), "bc");
    // Control with another letter does nothing and types nothing.
    EXPECT_FALSE(d.control("q"));
    EXPECT_EQ(d.field->text(), "bc");
    // A program's range beyond the text is clamped to it.
    d.field->setSelectedRange({ 1, 1000 });
    EXPECT_EQ(d.field->selectedRange(), (TextRange { 1, 1 }));
    d.field->setSelectedRange({ std::string::npos, std::string::npos });
    EXPECT_EQ(d.field->selectedRange(), (TextRange { 2, 0 }));
}

TEST(TextEditing, LongTextInAFieldScrollsOnlyAsTheCaretNeeds)
{
    text_editing_test::Desk d;
    d.field->becomeFirstResponder();
    d.type("Office printer on the second floor near the stairs");
    // The caret stands at the field's right edge after typing.
    Rect field = d.field->convertRectTo(d.field->bounds(), nullptr);
    double atEnd = d.field->caretRectInWindow().x();
    EXPECT_GT(atEnd, field.maxX() - 10);
    // Moving left moves the caret, not the text, until it reaches the left edge.
    for (int i = 0; i < 6; ++i)
        d.key(Key::Left, KeyModifierShift);
    EXPECT_LT(d.field->caretRectInWindow().x(), atEnd - 30);
    d.key(Key::Home);
    EXPECT_NEAR(d.field->caretRectInWindow().x(), field.x(), 2);
    d.key(Key::Right);
    EXPECT_LT(d.field->caretRectInWindow().x(), field.x() + 20);
}

TEST(TextEditing, SecureEntryNeverCopies)
{
    text_editing_test::Desk d;
    d.field->setSecureTextEntry(true);
    d.field->becomeFirstResponder();
    d.type("secret");
    Pasteboard::general().setString("before");
    d.control("a");
    d.control("c");
    d.control("x");
    EXPECT_EQ(Pasteboard::general().string(), "before");
    EXPECT_EQ(d.field->text(), "secret");
}

TEST(TextEditing, TheMouseSelectsInAField)
{
    text_editing_test::Desk d;
    d.field->setText("Print twice");
    d.window->tap(d.inWindow(*d.field, { 140, 15 }), 1.0);
    ASSERT_TRUE(d.field->isFirstResponder());
    // A drag from before the text to past its end selects all of it.
    d.window->touchDown(d.inWindow(*d.field, { 1, 15 }), 2.0);
    EXPECT_EQ(d.field->selectedRange(), (TextRange { 0, 0 }));
    d.window->touchMove(d.inWindow(*d.field, { 270, 15 }), 2.1);
    d.window->touchUp(d.inWindow(*d.field, { 270, 15 }), 2.2);
    EXPECT_EQ(d.field->selectedRange(), (TextRange { 0, 11 }));
    // A double tap past the end selects the last word.
    d.window->tap(d.inWindow(*d.field, { 270, 15 }), 3.0);
    d.window->tap(d.inWindow(*d.field, { 270, 15 }), 3.1);
    EXPECT_EQ(d.field->selectedRange(), (TextRange { 6, 5 }));
}

TEST(TextEditing, InputMethodTextIsComposedThenCommitted)
{
    text_editing_test::Desk d;
    auto delegate = std::make_shared<text_editing_test::RecordingFieldDelegate>();
    d.field->setDelegate(delegate);
    d.field->becomeFirstResponder();
    d.type("caf");
    // A dead acute accent, then "e": the input method shows the accent,
    // then commits the composed letter.
    d.window->setMarkedText("\xC2\xB4");
    EXPECT_EQ(d.field->text(), "caf");
    EXPECT_EQ(d.field->markedText(), "\xC2\xB4");
    d.window->setMarkedText({});
    d.window->typeText("\xC3\xA9");
    EXPECT_EQ(d.field->text(), "caf\xC3\xA9");
    EXPECT_EQ(d.field->markedText(), "");
    EXPECT_EQ(d.field->caretOffset(), 5u);
    // The delegate saw plain typing only.
    EXPECT_EQ(delegate->calls.back(), "change 3+0 '\xC3\xA9'");
    EXPECT_EQ(delegate->calls.size(), 4u);
    // Backspace removes the whole composed character.
    d.key(Key::Backspace);
    EXPECT_EQ(d.field->text(), "caf");
}

TEST(TextEditing, BadClipboardTextPastesSanely)
{
    struct Case {
        const char* name;
        std::string clip;
        std::string fieldGets;
        std::string viewGets;
    };
    const std::string replacement = "\xEF\xBF\xBD"; // U+FFFD
    const Case cases[] = {
        { "invalid UTF-8", "ok\xFF\xFE!", "ok" + replacement + replacement + "!", "ok" + replacement + replacement + "!" },
        { "cut sequence", "end\xE2\x82", "end" + replacement + replacement, "end" + replacement + replacement },
        { "line breaks", "one\ntwo\r\n", "one two  ", "one\ntwo\r\n" },
        { "NUL bytes", std::string("a\0b", 3), "ab", "ab" },
    };
    for (const Case& c : cases) {
        text_editing_test::Desk d;
        Pasteboard::general().setString(c.clip);
        d.field->becomeFirstResponder();
        d.control("v");
        EXPECT_EQ(d.field->text(), c.fieldGets) << c.name;
        d.notes->becomeFirstResponder();
        d.control("v");
        EXPECT_EQ(d.notes->text(), c.viewGets) << c.name;
    }

    // Ten megabytes: cut at the limits, on a character boundary.
    text_editing_test::Desk d;
    std::string huge;
    huge.reserve(10 * 1024 * 1024);
    while (huge.size() < 10 * 1024 * 1024)
        huge += "\xC3\xA9tude ";
    Pasteboard::general().setString(huge);
    d.field->becomeFirstResponder();
    d.control("v");
    EXPECT_LE(d.field->text().size(), TextEditor::kSingleLinePasteLimit);
    EXPECT_GT(d.field->text().size(), TextEditor::kSingleLinePasteLimit - 8);
    EXPECT_EQ(d.field->text().substr(0, 7), "\xC3\xA9tude ");
    // The cut fell between two characters of the original.
    EXPECT_NE(static_cast<unsigned char>(huge[d.field->text().size()]) & 0xC0, 0x80u);
    d.notes->becomeFirstResponder();
    d.control("v");
    EXPECT_LE(d.notes->text().size(), TextEditor::kMultipleLinePasteLimit);
    EXPECT_GT(d.notes->text().size(), TextEditor::kMultipleLinePasteLimit - 8);
    // Still editable afterwards.
    d.control("a");
    d.type("x");
    EXPECT_EQ(d.notes->text(), "x");
}

TEST(TextEditing, TextViewTellsItsDelegateInThePlatformsOrder)
{
    text_editing_test::Desk d;
    auto delegate = std::make_shared<text_editing_test::RecordingViewDelegate>();
    d.notes->setDelegate(delegate);
    std::vector<std::string> notifications;
    auto token = NotificationCenter::defaultCenter().addObserver("", nullptr, [&](const Notification& n) {
        if (n.name.rfind("UITextView", 0) == 0)
            notifications.push_back(n.name);
    });
    d.window->tap(d.inWindow(*d.notes, { 10, 10 }), 1.0);
    ASSERT_TRUE(d.notes->isFirstResponder());
    EXPECT_TRUE(d.window->isKeyboardVisible());
    d.type("a");
    d.key(Key::Return);
    d.notes->resignFirstResponder();
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(d.notes->text(), "a\n");
    EXPECT_EQ(delegate->calls,
        (std::vector<std::string> { "shouldBegin", "didBegin", "shouldChange 0+0 'a'", "didChangeSelection", "didChange",
            "shouldChange 1+0 '\n'", "didChangeSelection", "didChange", "shouldEnd", "didEnd" }));
    EXPECT_EQ(notifications,
        (std::vector<std::string> { kTextViewTextDidBeginEditingNotification, kTextViewTextDidChangeNotification,
            kTextViewTextDidChangeNotification, kTextViewTextDidEndEditingNotification }));
}

TEST(TextEditing, TextViewScrollsToKeepTheCaretInViewAndMovesByLines)
{
    text_editing_test::Desk d;
    d.notes->becomeFirstResponder();
    for (int line = 1; line <= 20; ++line) {
        d.type("line " + std::to_string(line));
        if (line < 20)
            d.key(Key::Return);
    }
    // Twenty lines of 14-point text are taller than the view: it scrolled
    // to the end, where the caret is.
    EXPECT_GT(d.notes->contentSize().height, d.notes->bounds().height());
    EXPECT_GT(d.notes->contentOffset().y, 0);
    Rect caret = d.notes->caretRect(d.notes->caretOffset());
    EXPECT_TRUE(d.notes->bounds().contains(caret.center()));

    // Up moves to the line above at about the same place; Shift+Up selects.
    std::size_t endOfText = d.notes->text().size();
    d.key(Key::Up);
    EXPECT_EQ(d.notes->caretOffset(), d.notes->text().rfind("line 19") + 7);
    d.key(Key::Down, KeyModifierShift);
    EXPECT_EQ(d.notes->selectedRange(), (TextRange { endOfText - 8, 8 }));
    // Home goes to the line's start; Ctrl+A, Backspace empties it and the
    // content shrinks back.
    d.key(Key::Home);
    EXPECT_EQ(d.notes->caretOffset(), d.notes->text().rfind("line 20"));
    d.control("a");
    d.key(Key::Backspace);
    EXPECT_EQ(d.notes->text(), "");
    EXPECT_EQ(d.notes->contentOffset().y, 0);

    // The wheel scrolls a text view full of text.
    d.notes->setText(std::string(40, '\n'));
    d.window->layoutIfNeeded();
    d.window->scrollWheel(d.inWindow(*d.notes, { 50, 50 }), 0, 30);
    EXPECT_EQ(d.notes->contentOffset().y, 30);
}

TEST(TextEditing, TextViewSelectsWithTheMouse)
{
    text_editing_test::Desk d;
    d.notes->setText("first line\nsecond line");
    d.window->tap(d.inWindow(*d.notes, { 270, 110 }), 1.0);
    ASSERT_TRUE(d.notes->isFirstResponder());
    // Below the text the caret goes to the end.
    EXPECT_EQ(d.notes->selectedRange(), (TextRange { 22, 0 }));
    // A drag from the top left to below the text selects all of it, and
    // does not scroll.
    d.window->touchDown(d.inWindow(*d.notes, { 0, 0 }), 2.0);
    d.window->touchMove(d.inWindow(*d.notes, { 200, 60 }), 2.1);
    d.window->touchMove(d.inWindow(*d.notes, { 270, 110 }), 2.2);
    d.window->touchUp(d.inWindow(*d.notes, { 270, 110 }), 2.3);
    EXPECT_EQ(d.notes->selectedRange(), (TextRange { 0, 22 }));
    EXPECT_EQ(d.notes->contentOffset().y, 0);
    d.control("c");
    EXPECT_EQ(Pasteboard::general().string(), "first line\nsecond line");
}


TEST(TextEditing, ATextViewWithASelectionMatchesItsReference)
{
    // A notes screen at phone size: a title field and a text view in which
    // the user dragged over a line and a half.
    auto window = makeView<Window>(Rect { 0, 0, 320, 568 });
    window->setBackgroundColor(Color::white(0.95));
    auto title = makeView<TextField>(Rect { 12, 32, 296, 30 });
    title->setBorderStyle(TextBorderStyle::RoundedRect);
    title->setText("Office printer");
    auto notes = makeView<TextView>(Rect { 12, 74, 296, 220 });
    notes->setFont(Font("DejaVu Sans", 15));
    notes->setCornerRadius(6);
    notes->setText("Paper jams in tray 2 when printing on both sides.\n\n"
                   "It happens with heavy paper only; plain paper feeds well. "
                   "The last service was in spring.");
    window->addSubview(title);
    window->addSubview(notes);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    notes->becomeFirstResponder();
    std::size_t start = notes->text().find("It happens");
    notes->setSelectedRange({ start, notes->text().find("feeds") - start });
    auto image = snapshotView(*window, 1);
    ASSERT_TRUE(image.ok());
    ::platform::testing::expectMatchesReference(*image.value(), "text-view-selection.png");
    notes->resignFirstResponder();
}
