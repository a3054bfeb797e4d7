/*
 * Draws and edits one line of text, with the text, caret and selection kept in m_editor and the
 * looks in the field itself. Typing, editing commands and caret moves go to m_editor while
 * m_editing is set; the editor calls back through the textEditor methods to ask about a
 * replacement and to report changes, which become redraws, control events and notifications.
 * Drawing, hit testing and the caret rectangle share editingLayout(), so they agree on scroll and
 * origin. Under secure entry, offsets into the text and into the shown bullets differ, and
 * displayOffset() and textOffsetAt() convert between them.
 */
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cmath>
#include <utility>

#include "platform/graphics/UTF8Text.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/UINotifications.h"
#include "platform/ui/Window.h"

namespace platform {

PLATFORM_DEFINE_CLASS(TextField);

namespace text_field_detail {
constexpr double kClearSize = 19;

// Tests the whole string byte by byte. One unfit byte refuses everything: "12a" under NumberPad
// gives false rather than being cut to "12". An empty string passes.
bool allowedFor(KeyboardType type, const std::string& text)
{
    auto all = [&](auto pred) {
        // The bytes are read as unsigned because the <cctype> functions are undefined for negative
        // values, which plain char can give for UTF-8 bytes from 0x80 up.
        for (unsigned char c : text)
            if (!pred(c))
                return false;
        return true;
    };
    switch (type) {
    case KeyboardType::NumberPad: return all([](unsigned char c) { return std::isdigit(c) != 0; });
    case KeyboardType::DecimalPad: return all([](unsigned char c) { return std::isdigit(c) || c == '.' || c == ','; });
    case KeyboardType::PhonePad: return all([](unsigned char c) { return std::isdigit(c) || std::strchr("+*#() -", c); });
    default: return true;
    }
}

// Counts UTF-8 code points by skipping continuation bytes, which have the form 10xxxxxx. "é" is C3
// A9: C3 counts, A9 does not, so the result is 1. A combining mark counts on its own.
std::size_t characterCount(const std::string& s)
{
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}
} // namespace text_field_detail


// What editingLayout() returns: the laid-out line, the rectangle it is clipped to, and the point
// in field coordinates where the line starts. Once long text is scrolled, origin.x lies left of
// the rectangle.
struct TextField::EditingLayout {
    TextLayout layout;
    Rect rect;
    Point origin;
};

TextField::TextField() { init(); }
TextField::TextField(Rect frame) : Control(frame) { init(); }

namespace text_field_appearance_detail {
// A function-local static is built on first use, so a field created during static initialization
// still finds a constructed filter.
std::function<Font(const Font&)>& fontFilter()
{
    static std::function<Font(const Font&)> filter;
    return filter;
}
} // namespace text_field_appearance_detail

// Applies to fonts set from now on; existing fields keep theirs until their next setFont(). An
// empty function turns filtering off.
void TextField::setAppearanceFontFilter(std::function<Font(const Font&)> filter)
{
    text_field_appearance_detail::fontFilter() = std::move(filter);
}

const std::function<Font(const Font&)>& TextField::appearanceFontFilter() { return text_field_appearance_detail::fontFilter(); }

void TextField::init()
{
    setOpaque(false);
    setContentVerticalAlignment(ContentVerticalAlignment::Center);
    // The default font comes from the member initializer and not through setFont(), so the filter
    // has to be applied to it here.
    if (const auto& filter = appearanceFontFilter())
        m_font = filter(m_font);
}

void TextField::setText(const std::string& text)
{
    m_editor.setText(text);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setPlaceholder(const std::string& p)
{
    m_placeholder = p;
    setNeedsDisplay();
}

void TextField::setFont(const Font& f)
{
    const auto& filter = appearanceFontFilter();
    // The filtered font is what font() returns, so handing that back to setFont() filters it
    // again: a filter that doubles sizes takes 10 to 20, then to 40.
    m_font = filter ? filter(f) : f;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setTextColor(const Color& c)
{
    m_textColor = c;
    setNeedsDisplay();
}

void TextField::setTextAlignment(TextAlignment a)
{
    m_alignment = a;
    setNeedsDisplay();
}

void TextField::setBorderStyle(TextBorderStyle s)
{
    m_borderStyle = s;
    // White is filled in only where no background was set; a colour the caller chose stays.
    if (s == TextBorderStyle::RoundedRect && !backgroundColor())
        setBackgroundColor(Color::whiteColor());
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void TextField::setBackgroundImage(std::shared_ptr<Image> image)
{
    m_background = std::move(image);
    setNeedsDisplay();
}

void TextField::setClearButtonMode(TextFieldViewMode m)
{
    m_clearMode = m;
    setNeedsDisplay();
}

// The old view leaves the hierarchy before the new one enters, and null just removes it. Its frame
// and visibility wait for layoutSubviews(), which reads the mode.
void TextField::setLeftView(std::shared_ptr<View> v)
{
    if (m_leftView)
        m_leftView->removeFromSuperview();
    m_leftView = std::move(v);
    if (m_leftView)
        addSubview(m_leftView);
    setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> v)
{
    if (m_rightView)
        m_rightView->removeFromSuperview();
    m_rightView = std::move(v);
    if (m_rightView)
        addSubview(m_rightView);
    setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode m)
{
    m_leftMode = m;
    setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode m)
{
    m_rightMode = m;
    setNeedsLayout();
}

void TextField::setSecureTextEntry(bool s)
{
    m_secure = s;
    // The editor has to know as well, or the masked text could still be copied out.
    m_editor.setAllowsCopying(!s);
    setNeedsDisplay();
}

// Answers for the side views and the clear button alike. Two of the modes follow m_editing, which
// is why starting and ending editing ask for a layout as well as a redraw.
bool TextField::showsView(TextFieldViewMode mode) const
{
    switch (mode) {
    case TextFieldViewMode::Never: return false;
    case TextFieldViewMode::Always: return true;
    case TextFieldViewMode::WhileEditing: return m_editing;
    case TextFieldViewMode::UnlessEditing: return !m_editing;
    }
    return false;
}

bool TextField::showsClearButton() const { return !text().empty() && showsView(m_clearMode); }

// Keeps the view's own size and centres it vertically on a whole coordinate: a view 20 high in a
// field 45 high gets y = round(12.5) = 13.
Rect TextField::leftViewRectForBounds(const Rect& b) const
{
    if (!m_leftView)
        return {};
    Size s = m_leftView->frame().size;
    return { 0, std::round((b.height() - s.height) / 2), s.width, s.height };
}

Rect TextField::rightViewRectForBounds(const Rect& b) const
{
    if (!m_rightView)
        return {};
    Size s = m_rightView->frame().size;
    return { b.width() - s.width, std::round((b.height() - s.height) / 2), s.width, s.height };
}

// Sits 6 points in from the right edge, or from the right view while that shows. In a field of 200
// by 30 with no right view, x is 200 - 19 - 6 = 175 and y is round(5.5) = 6.
Rect TextField::clearButtonRectForBounds(const Rect& b) const
{
    double right = m_rightView && showsView(m_rightMode) ? rightViewRectForBounds(b).x() : b.width();
    return { right - text_field_detail::kClearSize - 6, std::round((b.height() - text_field_detail::kClearSize) / 2), text_field_detail::kClearSize, text_field_detail::kClearSize };
}

// Starts from the padded width and moves each edge inward past the parts that show. A RoundedRect
// field 200 wide with its clear button showing has left 7 and right min(193, 175 - 2) = 173, so
// the text gets 166.
Rect TextField::textRectForBounds(const Rect& b) const
{
    double pad = m_borderStyle == TextBorderStyle::None ? 0 : 7;
    double left = pad, right = b.width() - pad;
    if (m_leftView && showsView(m_leftMode))
        left = std::max(left, leftViewRectForBounds(b).maxX());
    if (m_rightView && showsView(m_rightMode))
        right = std::min(right, rightViewRectForBounds(b).x());
    if (showsClearButton())
        right = std::min(right, clearButtonRectForBounds(b).x() - 2);
    // In a field narrower than its parts, right can fall below left; the width then stops at 0.
    return { left, b.y(), std::max(0.0, right - left), b.height() };
}

Size TextField::intrinsicContentSize() const
{
    double h = std::ceil(m_font.lineHeight()) + (m_borderStyle == TextBorderStyle::RoundedRect ? 9 : (m_borderStyle == TextBorderStyle::None ? 0 : 6));
    return { kNoIntrinsicMetric, std::max(h, m_borderStyle == TextBorderStyle::RoundedRect ? 30.0 : 0.0) };
}

Size TextField::sizeThatFits(Size size) const
{
    // An empty field is measured by its placeholder, a secure one by its bullets. The 14 is twice
    // the 7-point pad of textRectForBounds().
    double w = TextLayout::measure(displayedText().empty() ? m_placeholder : displayedText(), m_font).width + 14;
    return { w, intrinsicContentSize().height };
}

double TextField::firstBaselineOffsetFromTop() const
{
    return std::round((bounds().height() - m_font.lineHeight()) / 2) + m_font.ascender();
}

void TextField::layoutSubviews()
{
    const Rect b = bounds();
    if (m_leftView) {
        // A side view whose mode says no is hidden, not removed, so a later layout pass can show
        // it again without adding it.
        m_leftView->setHidden(!showsView(m_leftMode));
        m_leftView->setFrame(leftViewRectForBounds(b));
    }
    if (m_rightView) {
        m_rightView->setHidden(!showsView(m_rightMode));
        m_rightView->setFrame(rightViewRectForBounds(b));
    }
}

// Offsets into this string match those of text() only without secure entry. displayOffset() relies
// on the bullet, U+2022, taking three bytes in UTF-8.
std::string TextField::displayedText() const
{
    if (!m_secure)
        return text();
    std::string bullets;
    for (std::size_t i = 0, n = text_field_detail::characterCount(text()); i < n; ++i)
        bullets += "\u2022";
    return bullets;
}

void TextField::draw(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    if (m_background) {
        context.drawImage(m_background, b);
    } else if (m_borderStyle == TextBorderStyle::RoundedRect) {
        context.setStrokeColor(Color::white(0.8));
        context.setLineWidth(1);
        // A stroke is centred on its path, so the half-point inset keeps a 1-point line inside the
        // bounds.
        context.strokePath(Path::roundedRect(b.insetBy(0.5, 0.5), 5));
    } else if (m_borderStyle == TextBorderStyle::Line || m_borderStyle == TextBorderStyle::Bezel) {
        context.setStrokeColor(Color::white(0.3));
        context.setLineWidth(1);
        context.strokeRect(b.insetBy(0.5, 0.5));
    }
    if (m_editing) {
        EditingLayout e = editingLayout();
        context.save();
        // Scrolled text runs past the rectangle on either side; the clip keeps it off the side
        // views and the clear button.
        context.clipToRect(e.rect);
        TextRange sel = m_editor.selectedRange();
        if (sel.length > 0) {
            context.setFillColor(tintColor().withAlpha(0.25));
            for (const Rect& box : e.layout.selectionRects(displayOffset(sel.location), displayOffset(sel.end())))
                context.fillRect(box.offsetBy(e.origin.x, e.origin.y));
        }
        e.layout.draw(context, e.origin);
        if (sel.length == 0) {
            // Composed text is spliced in at the caret, so its length is added to draw the caret
            // behind it.
            Rect caret = e.layout.caretRect(displayOffset(m_editor.caret()) + m_editor.markedText().size());
            // With the caret at the right edge the clip would cut it off, so its 2 points are held
            // inside the rectangle.
            double x = std::min(e.origin.x + caret.x(), e.rect.maxX() - 2);
            context.setFillColor(tintColor());
            context.fillRect({ x, e.origin.y, 2, std::ceil(m_font.lineHeight()) });
        }
        context.restore();
    } else {
        Rect r = textRectForBounds(b);
        std::string shown = displayedText();
        TextStyle style;
        style.font = m_font;
        style.alignment = m_alignment;
        style.lineBreakMode = LineBreakMode::TruncateTail;
        style.color = shown.empty() ? Color::white(0.7) : m_textColor;
        if (!isEnabled())
            style.color = style.color.withAlpha(0.5);
        // Out of editing the layout gets the real width, so it can align the line and truncate its
        // tail by itself; editingLayout() does both placement and scrolling by hand.
        TextLayout layout(shown.empty() ? m_placeholder : shown, style, r.width());
        double y = r.y() + std::round((r.height() - std::ceil(m_font.lineHeight())) / 2);
        context.save();
        context.clipToRect(r);
        layout.draw(context, { r.x(), y });
        context.restore();
    }
    if (showsClearButton()) {
        Rect c = clearButtonRectForBounds(b);
        context.setFillColor(Color::white(0.7));
        context.fillPath(Path::ellipse(c));
        Path cross;
        Rect i = c.insetBy(6, 6);
        cross.moveTo({ i.minX(), i.minY() });
        cross.lineTo({ i.maxX(), i.maxY() });
        cross.moveTo({ i.maxX(), i.minY() });
        cross.lineTo({ i.minX(), i.maxY() });
        context.setStrokeColor(Color::whiteColor());
        context.setLineWidth(1.5);
        context.strokePath(cross);
    }
}

bool TextField::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    // Holds the field for the rest of the call, since the delegate and action handlers may drop
    // its last other owner.
    auto keep = self();
    if (auto d = delegate(); d && !d->shouldBeginEditing(*this))
        return false;
    if (!Control::becomeFirstResponder())
        return false;
    // Set only after the delegate and Control have both agreed, and before the callbacks, so
    // handlers already see isEditing() as true.
    m_editing = true;
    if (m_clearsOnBegin)
        m_editor.setText({});
    setNeedsLayout();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingDidBegin);
    // The delegate is held weakly and locked afresh here, as an action handler may have released
    // it since the first question.
    if (auto d = delegate())
        d->didBeginEditing(*this);
    postUINotification(kTextFieldTextDidBeginEditingNotification, this);
    if (Window* w = window())
        w->keyboardFocusChanged();
    return true;
}

// Returns true when there is nothing to give up; false means the delegate or Control refused, and
// then editing goes on unchanged.
bool TextField::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    auto keep = self();
    if (auto d = delegate(); d && !d->shouldEndEditing(*this))
        return false;
    if (!Control::resignFirstResponder())
        return false;
    m_editing = false;
    setNeedsLayout();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingDidEnd);
    if (auto d = delegate())
        d->didEndEditing(*this);
    postUINotification(kTextFieldTextDidEndEditingNotification, this);
    if (Window* w = window())
        w->keyboardFocusChanged();
    return true;
}

// While editing the text is one unbounded line, scrolled so that the
// caret stays in view; composed input-method text shows underlined at the
// caret.
TextField::EditingLayout TextField::editingLayout() const
{
    const Rect r = editingRectForBounds(bounds());
    std::string shown = displayedText();
    const std::string& marked = m_editor.markedText();
    std::size_t caret = displayOffset(m_editor.caret());
    TextStyle style;
    style.font = m_font;
    style.color = m_textColor;
    // Composed text is not part of text(), so it is spliced into a copy at the caret. "abcd" with
    // the caret at 2 and "x" composed lays out as "abxcd", with the underline on the one byte at
    // 2.
    AttributedString content(shown.empty() && marked.empty() ? m_placeholder : shown.substr(0, caret) + marked + shown.substr(caret));
    if (shown.empty() && marked.empty()) {
        style.color = Color::white(0.7);
    } else if (!marked.empty()) {
        TextAttributes underline;
        underline.underline = true;
        content.addAttributes(caret, marked.size(), underline);
    }
    if (!isEnabled())
        style.color = style.color.withAlpha(0.5);
    TextLayout layout(content, style, 0);
    // A placeholder counts as width 0, so it does not scroll, and alignment places its start where
    // an empty text would begin.
    double width = shown.empty() && marked.empty() ? 0 : layout.size().width;
    double x = r.x();
    if (width < r.width()) {
        m_textScroll = 0;
        if (m_alignment == TextAlignment::Center)
            x = r.midX() - width / 2;
        else if (m_alignment == TextAlignment::Right)
            x = r.maxX() - width;
    } else {
        // Scroll only as far as the caret needs, and never past the end.
        double caretX = layout.caretRect(caret + marked.size()).x();
        double visible = r.width() - 3;
        // The first clamp brings the caret into view, the second stays within the text. With a
        // rectangle 100 wide, text 250 wide and the caret at its end, visible is 97 and the scroll
        // goes from 0 to 153. A caret moved to 200 leaves it at 153, inside 103 to 200; one moved
        // to 100 pulls it back to 100.
        double scroll = std::clamp(m_textScroll, caretX - visible, caretX);
        m_textScroll = std::clamp(scroll, 0.0, std::max(0.0, width - visible));
        x = r.x() - m_textScroll;
    }
    double y = r.y() + std::round((r.height() - std::ceil(m_font.lineHeight())) / 2);
    return { std::move(layout), r, { x, y } };
}

// Turns a byte offset in text() into one in displayedText(). In a secure "héy", offset 3 lies
// after two characters and becomes 6.
std::size_t TextField::displayOffset(std::size_t textOffset) const
{
    if (!m_secure)
        return textOffset;
    // Each character shows as one bullet of three bytes.
    return text_field_detail::characterCount(text().substr(0, std::min(textOffset, text().size()))) * 3;
}

std::size_t TextField::textOffsetAt(Point p) const
{
    EditingLayout e = editingLayout();
    // With composed text the layout's offsets include its bytes, and with empty text they point
    // into the placeholder. Neither fits text(), so the caret stays where it is.
    if (!m_editor.markedText().empty() || (text().empty()))
        return m_editor.caret();
    std::size_t shown = e.layout.caretOffsetAt({ p.x - e.origin.x, 0 });
    if (!m_secure)
        return shown;
    // Back from bullets to the text's bytes.
    std::size_t characters = shown / 3, offset = 0;
    const std::string& t = text();
    // The way back for "héy": a hit at 6 means two characters, and two steps end at byte 3.
    while (characters > 0 && offset < t.size()) {
        offset = nextCharacterOffset(t, offset);
        --characters;
    }
    return offset;
}

bool TextField::textEditorShouldReplace(TextRange range, const std::string& replacement)
{
    // Deletions have an empty replacement and skip the keyboard test, so text that does not fit
    // the type can still be removed. The delegate is asked last and sees only replacements that
    // fit.
    if (!replacement.empty() && !text_field_detail::allowedFor(m_keyboardType, replacement))
        return false;
    auto d = delegate();
    return !d || d->shouldChangeCharacters(*this, range.location, range.length, replacement);
}

void TextField::textEditorDidChange()
{
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
    sendActionsForControlEvents(ControlEventEditingChanged);
    postUINotification(kTextFieldTextDidChangeNotification, this);
}

void TextField::textEditorDidChangeSelection() { setNeedsDisplay(); }

void TextField::insertText(const std::string& text)
{
    if (!m_editing || text.empty())
        return;
    // As in becomeFirstResponder(), the edit can reach outside code through the editor's
    // callbacks, so the field is held until it is done.
    auto keep = self();
    m_editor.insert(text);
    setNeedsDisplay();
}

void TextField::deleteBackward()
{
    if (!m_editing)
        return;
    auto keep = self();
    m_editor.deleteBackward();
}

void TextField::deleteForward()
{
    if (!m_editing)
        return;
    auto keep = self();
    m_editor.deleteForward();
}

void TextField::moveCaret(CaretMove move)
{
    if (m_editing)
        m_editor.move(move, false);
}

void TextField::extendSelection(CaretMove move)
{
    if (m_editing)
        m_editor.move(move, true);
}

void TextField::selectAll()
{
    if (m_editing)
        m_editor.selectAll();
}

void TextField::copy()
{
    if (m_editing)
        m_editor.copy();
}

void TextField::cut()
{
    if (!m_editing)
        return;
    auto keep = self();
    m_editor.cut();
}

void TextField::paste()
{
    if (!m_editing)
        return;
    auto keep = self();
    m_editor.paste();
}

void TextField::setMarkedText(const std::string& text)
{
    if (!m_editing)
        return;
    m_editor.setMarkedText(text);
    setNeedsDisplay();
}

Rect TextField::caretRectInWindow() const
{
    EditingLayout e = editingLayout();
    // Unlike the caret in draw(), this leaves out the composed text's length and so marks where
    // that text starts.
    Rect caret = e.layout.caretRect(displayOffset(m_editor.caret()));
    Rect local { e.origin.x + caret.x(), e.origin.y, 2, std::ceil(m_font.lineHeight()) };
    return convertRectTo(local, nullptr);
}

void TextField::insertNewline()
{
    if (!m_editing)
        return;
    auto keep = self();
    if (auto d = delegate(); d && !d->shouldReturn(*this))
        return;
    // Asked before sending, because a handler may remove its own registration. With no action for
    // this event, Return leaves the field editing.
    bool exits = hasActionsForEvents(ControlEventEditingDidEndOnExit);
    sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    if (exits)
        resignFirstResponder();
}

void TextField::touchesBegan(const TouchSet& touches, const Event& event)
{
    Control::touchesBegan(touches, event);
    m_selectingByDrag = false;
    if (!m_editing || touches.empty())
        return;
    Point p = touches.front()->locationInView(this);
    // The touch area is 6 points larger on each side, 31 by 31 instead of 19 by 19. touchesEnded()
    // has to test the same area, or a press could both move the caret and clear the text.
    if (showsClearButton() && clearButtonRectForBounds(bounds()).insetBy(-6, -6).contains(p))
        return;
    if (touches.front()->tapCount() == 2) {
        // The drag flag stays false here, so moving on after a double tap does not disturb the
        // selected word.
        m_editor.selectWord(textOffsetAt(p));
        return;
    }
    m_selectingByDrag = true;
    m_editor.placeCaret(textOffsetAt(p), false);
}

void TextField::touchesMoved(const TouchSet& touches, const Event& event)
{
    Control::touchesMoved(touches, event);
    if (m_selectingByDrag && !touches.empty())
        m_editor.placeCaret(textOffsetAt(touches.front()->locationInView(this)), true);
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event)
{
    Control::touchesEnded(touches, event);
    bool wasSelecting = std::exchange(m_selectingByDrag, false);
    if (!isEnabled() || touches.empty())
        return;
    Point p = touches.front()->locationInView(this);
    if (showsClearButton() && clearButtonRectForBounds(bounds()).insetBy(-6, -6).contains(p)) {
        auto d = delegate();
        if (!d || d->shouldClear(*this)) {
            // Clears by selecting the whole text and inserting nothing, through the same insert()
            // as typing. The return below keeps a tap on the button from starting editing.
            m_editor.setSelectedRange({ 0, text().size() });
            m_editor.insert({});
        }
        return;
    }
    // A touch that placed the caret belongs to a field already editing. After a double tap this
    // call returns at once, as the field is first responder.
    if (!wasSelecting)
        becomeFirstResponder();
}

} // namespace platform
