#pragma once
// A one-line editable text: placeholder, border, clear button, side
// views, secure entry and keyboard type; typing, the selection keys, the
// edit commands and input-method text come from the window while the field
// is the first responder, and the mouse places the caret (a drag selects,
// a double tap selects a word). Secure entry never copies or cuts.
// Lives on the thread that made it, the main thread, like every view.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextEditor.h"

namespace platform {

class TextField;

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };
enum class KeyboardType { Default, ASCIICapable, NumbersAndPunctuation, URL, NumberPad, PhonePad, NamePhonePad, EmailAddress, DecimalPad };
enum class ReturnKeyType { Default, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class AutocapitalizationType { None, Words, Sentences, AllCharacters };
enum class AutocorrectionType { Default, No, Yes };

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool shouldBeginEditing(TextField&) { return true; }
    virtual void didBeginEditing(TextField&) { }
    virtual bool shouldEndEditing(TextField&) { return true; }
    virtual void didEndEditing(TextField&) { }
    // Replacing `length` bytes at byte offset `start` by `replacement`.
    virtual bool shouldChangeCharacters(TextField&, std::size_t start, std::size_t length, const std::string& replacement) { return true; }
    virtual bool shouldClear(TextField&) { return true; }
    virtual bool shouldReturn(TextField&) { return true; }
};

class TextField : public Control, private TextEditorClient {
    PLATFORM_CLASS(TextField, Control)

public:
    TextField();
    explicit TextField(Rect frame);

    const std::string& text() const { return m_editor.text(); }
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& p);
    const Font& font() const { return m_font; }
    void setFont(const Font& f);
    // A style default of every text field, as Label's: each font a field
    // takes, its first one included, passes through this filter.
    static void setAppearanceFontFilter(std::function<Font(const Font&)> filter);
    [[nodiscard]] static const std::function<Font(const Font&)>& appearanceFontFilter();
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& c);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment a);
    TextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TextBorderStyle s);
    void setBackgroundImage(std::shared_ptr<Image> image);
    TextFieldViewMode clearButtonMode() const { return m_clearMode; }
    void setClearButtonMode(TextFieldViewMode m);
    const std::shared_ptr<View>& leftView() const { return m_leftView; }
    void setLeftView(std::shared_ptr<View> v);
    TextFieldViewMode leftViewMode() const { return m_leftMode; }
    void setLeftViewMode(TextFieldViewMode m);
    const std::shared_ptr<View>& rightView() const { return m_rightView; }
    void setRightView(std::shared_ptr<View> v);
    TextFieldViewMode rightViewMode() const { return m_rightMode; }
    void setRightViewMode(TextFieldViewMode m);
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool s);
    KeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(KeyboardType t) { m_keyboardType = t; }
    ReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(ReturnKeyType t) { m_returnKeyType = t; }
    AutocapitalizationType autocapitalizationType() const { return m_autocap; }
    void setAutocapitalizationType(AutocapitalizationType t) { m_autocap = t; }
    AutocorrectionType autocorrectionType() const { return m_autocorrect; }
    void setAutocorrectionType(AutocorrectionType t) { m_autocorrect = t; }
    bool enablesReturnKeyAutomatically() const { return m_enablesReturn; }
    void setEnablesReturnKeyAutomatically(bool e) { m_enablesReturn = e; }
    bool clearsOnBeginEditing() const { return m_clearsOnBegin; }
    void setClearsOnBeginEditing(bool c) { m_clearsOnBegin = c; }
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFont; }
    void setAdjustsFontSizeToFitWidth(bool a) { m_adjustsFont = a; }
    double minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(double s) { m_minimumFontSize = s; }
    const std::shared_ptr<View>& inputAccessoryView() const { return m_inputAccessory; }
    void setInputAccessoryView(std::shared_ptr<View> v) { m_inputAccessory = std::move(v); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { m_delegate = std::move(d); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return m_delegate.lock(); }
    bool isEditing() const { return m_editing; }

    // Rectangles of the parts, in the field's coordinates.
    virtual Rect borderRectForBounds(const Rect& b) const { return b; }
    virtual Rect textRectForBounds(const Rect& b) const;
    virtual Rect editingRectForBounds(const Rect& b) const { return textRectForBounds(b); }
    virtual Rect placeholderRectForBounds(const Rect& b) const { return textRectForBounds(b); }
    virtual Rect clearButtonRectForBounds(const Rect& b) const;
    virtual Rect leftViewRectForBounds(const Rect& b) const;
    virtual Rect rightViewRectForBounds(const Rect& b) const;

    bool canBecomeFirstResponder() const override { return isEnabled(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void insertNewline() override;
    void deleteForward() override;
    void moveCaret(CaretMove move) override;
    void extendSelection(CaretMove move) override;
    void selectAll() override;
    void copy() override;
    void cut() override;
    void paste() override;
    void setMarkedText(const std::string& text) override;
    Rect caretRectInWindow() const override;
    // The insertion point, a byte offset into the text (the moving end of
    // the selection).
    std::size_t caretOffset() const { return m_editor.caret(); }
    // The selection in bytes of the text; empty at the caret.
    TextRange selectedRange() const { return m_editor.selectedRange(); }
    void setSelectedRange(TextRange range) { m_editor.setSelectedRange(range); }
    const std::string& markedText() const { return m_editor.markedText(); }
    // Pastes longer than this are cut (64 KiB by default).
    void setMaximumPasteLength(std::size_t bytes) { m_editor.setMaximumPasteLength(bytes); }

    Size intrinsicContentSize() const override;
    Size sizeThatFits(Size size) const override;
    double firstBaselineOffsetFromTop() const override;
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    bool textEditorShouldReplace(TextRange range, const std::string& replacement) override;
    void textEditorDidChange() override;
    void textEditorDidChangeSelection() override;
    // The text as drawn while editing, with where it starts in the field.
    struct EditingLayout;
    EditingLayout editingLayout() const;
    std::size_t displayOffset(std::size_t textOffset) const;
    std::size_t textOffsetAt(Point pointInField) const;
    void init();
    bool showsView(TextFieldViewMode mode) const;
    bool showsClearButton() const;
    std::string displayedText() const;

    TextEditor m_editor { *this, TextEditor::Lines::Single };
    std::string m_placeholder;
    Font m_font { Font::systemFont(17) };
    Color m_textColor { Color::black() };
    TextAlignment m_alignment { TextAlignment::Left };
    TextBorderStyle m_borderStyle { TextBorderStyle::None };
    std::shared_ptr<Image> m_background;
    TextFieldViewMode m_clearMode { TextFieldViewMode::Never };
    std::shared_ptr<View> m_leftView;
    std::shared_ptr<View> m_rightView;
    TextFieldViewMode m_leftMode { TextFieldViewMode::Never };
    TextFieldViewMode m_rightMode { TextFieldViewMode::Never };
    bool m_secure { false };
    KeyboardType m_keyboardType { KeyboardType::Default };
    ReturnKeyType m_returnKeyType { ReturnKeyType::Default };
    AutocapitalizationType m_autocap { AutocapitalizationType::Sentences };
    AutocorrectionType m_autocorrect { AutocorrectionType::Default };
    bool m_enablesReturn { false };
    bool m_clearsOnBegin { false };
    bool m_adjustsFont { false };
    double m_minimumFontSize { 0 };
    std::shared_ptr<View> m_inputAccessory;
    std::weak_ptr<TextFieldDelegate> m_delegate;
    bool m_editing { false };
    // A mouse drag that extends the selection from where it went down.
    bool m_selectingByDrag { false };
    // How far long text is scrolled left while editing; kept from draw to
    // draw so the text moves only when the caret would leave the field.
    mutable double m_textScroll { 0 };
};

using TextFieldRef = std::shared_ptr<TextField>;

} // namespace platform
