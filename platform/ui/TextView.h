#pragma once
// A scrolling, multi-line editable text (the feedback form, notes): the
// text wraps at the view's width inside the text container inset, the
// content grows with it and scrolls (the wheel, or a drag while not
// editing), and the caret is kept in view while typing.
//
// Editing is the text field's: a tap makes it the first responder with the
// caret where it fell, a drag selects, a double tap selects a word, Shift
// and the arrows extend the selection (Up and Down move by laid-out
// lines), Return inserts a line break, the edit commands go through the
// general pasteboard, and input-method text shows underlined at the caret
// until it is committed. Every change is offered to the delegate first.
//
// Lives on the thread that made it, the main thread, like every view.

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextEditor.h"
#include "platform/ui/TextField.h"

namespace platform {

class TextView;

class TextViewDelegate : public ScrollViewDelegate {
public:
    virtual bool shouldBeginEditing(TextView&) { return true; }
    virtual void didBeginEditing(TextView&) { }
    virtual bool shouldEndEditing(TextView&) { return true; }
    virtual void didEndEditing(TextView&) { }
    // Replacing `length` bytes at byte offset `start` by `replacement`.
    virtual bool shouldChangeText(TextView&, std::size_t start, std::size_t length, const std::string& replacement) { return true; }
    virtual void didChange(TextView&) { }
    virtual void didChangeSelection(TextView&) { }
};

class TextView : public ScrollView, private TextEditorClient {
    PLATFORM_CLASS(TextView, ScrollView)

public:
    TextView();
    explicit TextView(Rect frame);

    const std::string& text() const { return m_editor.text(); }
    void setText(const std::string& text);
    const Font& font() const { return m_font; }
    void setFont(const Font& font);
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment);
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    // Space around the text inside the content; the platform's default is
    // 8 points above and below.
    const EdgeInsets& textContainerInset() const { return m_containerInset; }
    void setTextContainerInset(const EdgeInsets& inset);
    KeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(KeyboardType t) { m_keyboardType = t; }
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType t) { m_returnKeyType = t; }
    AutocorrectionType autocorrectionType() const { return m_autocorrect; }
    void setAutocorrectionType(AutocorrectionType t) { m_autocorrect = t; }

    // The delegate also hears the scroll view's calls.
    void setDelegate(std::weak_ptr<TextViewDelegate> d);
    std::shared_ptr<TextViewDelegate> delegate() const { return m_delegate.lock(); }

    TextRange selectedRange() const { return m_editor.selectedRange(); }
    void setSelectedRange(TextRange range);
    std::size_t caretOffset() const { return m_editor.caret(); }
    const std::string& markedText() const { return m_editor.markedText(); }
    // Pastes longer than this are cut (1 MiB by default).
    void setMaximumPasteLength(std::size_t bytes) { m_editor.setMaximumPasteLength(bytes); }
    bool isEditing() const { return m_editing; }
    // Scrolls so that the text of the range shows.
    void scrollRangeToVisible(TextRange range);
    // The caret's box in content coordinates.
    Rect caretRect(std::size_t offset) const;

    bool canBecomeFirstResponder() const override { return m_editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void deleteForward() override;
    void insertNewline() override;
    void moveCaret(CaretMove move) override;
    void extendSelection(CaretMove move) override;
    void selectAll() override;
    void copy() override;
    void cut() override;
    void paste() override;
    void setMarkedText(const std::string& text) override;
    Rect caretRectInWindow() const override;

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    void init();
    bool textEditorShouldReplace(TextRange range, const std::string& replacement) override;
    void textEditorDidChange() override;
    void textEditorDidChangeSelection() override;
    std::optional<std::size_t> textEditorOffsetOnAdjacentLine(std::size_t offset, bool up) override;

    double textWidth() const;
    // The laid-out text (with any composed text at the caret), made again
    // only when the text, the font or the width changed.
    const TextLayout& layout() const;
    Point textOrigin() const;
    void textChanged();
    void updateContentSize();
    std::size_t offsetAt(Point pointInContent) const;
    void keepCaretVisible();

    TextEditor m_editor { *this, TextEditor::Lines::Multiple };
    Font m_font { Font::systemFont(12) };
    Color m_textColor { Color::black() };
    TextAlignment m_alignment { TextAlignment::Natural };
    bool m_editable { true };
    bool m_selectable { true };
    EdgeInsets m_containerInset { 8, 0, 8, 0 };
    KeyboardType m_keyboardType { KeyboardType::Default };
    ReturnKeyType m_returnKeyType { ReturnKeyType::Default };
    AutocorrectionType m_autocorrect { AutocorrectionType::Default };
    std::weak_ptr<TextViewDelegate> m_delegate;
    bool m_editing { false };
    bool m_selectingByDrag { false };
    mutable std::optional<TextLayout> m_layout;
    mutable double m_layoutWidth { -1 };
    mutable bool m_layoutShowsMarkedText { false };
};

using TextViewRef = std::shared_ptr<TextView>;

} // namespace platform
