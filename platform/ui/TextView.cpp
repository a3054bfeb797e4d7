/*
 * Edits and draws wrapped text of many lines inside a scroll view. m_editor holds the text and
 * selection, and layout() builds a cached TextLayout from them on demand; whatever changes the
 * text or style drops that cache, and changes that can alter the height also go through
 * updateContentSize() so the scroll range follows. Input reaches m_editor while m_editing is set,
 * and the editor's callbacks refresh the layout, scroll the caret into view and inform the
 * delegate. Carets, hit tests and line moves read the same layout, shifted by textOrigin() where
 * view coordinates are needed.
 */
#include "platform/ui/TextView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/UINotifications.h"
#include "platform/ui/Window.h"

namespace platform {

PLATFORM_DEFINE_CLASS(TextView);

namespace text_view_detail {
// The platform's line fragment padding on each side of the text.
constexpr double kLinePadding = 5;
} // namespace text_view_detail

TextView::TextView() { init(); }
TextView::TextView(Rect frame) : ScrollView(frame) { init(); }

void TextView::init()
{
    setBackgroundColor(Color::whiteColor());
    setShowsHorizontalScrollIndicator(false);
    updateContentSize();
}

void TextView::setText(const std::string& text)
{
    m_editor.setText(text);
    textChanged();
}

void TextView::setFont(const Font& font)
{
    m_font = font;
    textChanged();
}

void TextView::setTextColor(const Color& color)
{
    m_textColor = color;
    // Colour is part of the laid-out style, so the layout is dropped, but it cannot change the
    // height, so the content size stays.
    m_layout.reset();
    setNeedsDisplay();
}

void TextView::setTextAlignment(TextAlignment alignment)
{
    m_alignment = alignment;
    textChanged();
}

void TextView::setEditable(bool editable)
{
    m_editable = editable;
    // Resigning runs the usual end of editing, with its delegate calls and notification.
    if (!editable && isFirstResponder())
        resignFirstResponder();
}

void TextView::setTextContainerInset(const EdgeInsets& inset)
{
    m_containerInset = inset;
    textChanged();
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> d)
{
    m_delegate = d;
    // One object serves as delegate for both classes, so the scroll view gets it too. An expired
    // pointer locks to null and clears the scroll view's delegate.
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(d.lock()));
}

void TextView::setSelectedRange(TextRange range)
{
    m_editor.setSelectedRange(range);
    setNeedsDisplay();
}

double TextView::textWidth() const
{
    // A view 320 wide with side insets of 8 leaves 320 - 16 - 10 = 294. The floor of 1 keeps a
    // view without a frame from asking for a negative width.
    return std::max(1.0, bounds().width() - m_containerInset.left - m_containerInset.right - 2 * text_view_detail::kLinePadding);
}

Point TextView::textOrigin() const { return { m_containerInset.left + text_view_detail::kLinePadding, m_containerInset.top }; }

// Rebuilds when the cache is empty or the width has changed; a change to anything else the layout
// reads must reset m_layout itself. The reference points into the cache, so it must not be kept
// across a reset or a resize. While text is being composed, offsets past the caret are shifted by
// its length.
const TextLayout& TextView::layout() const
{
    double width = textWidth();
    if (!m_layout || m_layoutWidth != width) {
        TextStyle style;
        style.font = m_font;
        style.color = m_textColor;
        style.alignment = m_alignment;
        style.numberOfLines = 0;
        style.lineBreakMode = LineBreakMode::WordWrap;
        const std::string& marked = m_editor.markedText();
        std::size_t caret = m_editor.caret();
        const std::string& t = m_editor.text();
        AttributedString content(marked.empty() ? t : t.substr(0, caret) + marked + t.substr(caret));
        if (!marked.empty()) {
            TextAttributes underline;
            underline.underline = true;
            content.addAttributes(caret, marked.size(), underline);
        }
        m_layout.emplace(content, style, width);
        m_layoutShowsMarkedText = !marked.empty();
        m_layoutWidth = width;
    }
    return *m_layout;
}

void TextView::textChanged()
{
    m_layout.reset();
    updateContentSize();
    setNeedsDisplay();
}

void TextView::updateContentSize()
{
    // Empty text still takes one line, so the caret has room: a line height of 20.3 counts as 21,
    // and insets of 8 above and below make 37.
    double height = std::max(layout().size().height, std::ceil(m_font.lineHeight()));
    setContentSize({ bounds().width(), m_containerInset.top + height + m_containerInset.bottom });
}

Size TextView::sizeThatFits(Size size) const
{
    TextStyle style;
    style.font = m_font;
    style.numberOfLines = 0;
    double width = std::max(1.0, size.width - m_containerInset.left - m_containerInset.right - 2 * text_view_detail::kLinePadding);
    // Measures with a layout of its own, because the offered width may differ from the view's and
    // the cache should stay as it is.
    double height = std::max(TextLayout(text(), style, width).size().height, std::ceil(m_font.lineHeight()));
    return { size.width, m_containerInset.top + height + m_containerInset.bottom };
}

void TextView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // Only a new width changes the wrapping. updateContentSize() calls layout(), which stores the
    // new width, so the next pass finds them equal and does nothing.
    if (m_layoutWidth != textWidth())
        updateContentSize();
}

// The offset counts in the laid-out text, composed text included. A caret reported without height
// gets one line's height.
Rect TextView::caretRect(std::size_t offset) const
{
    Rect c = layout().caretRect(offset);
    Point o = textOrigin();
    double height = c.height() > 0 ? c.height() : std::ceil(m_font.lineHeight());
    return { o.x + c.x(), o.y + c.y(), 2, height };
}

std::size_t TextView::offsetAt(Point p) const
{
    // Offsets in this layout include the composed bytes and would not fit text(), so the caret
    // stays put.
    if (!m_editor.markedText().empty())
        return m_editor.caret();
    Point o = textOrigin();
    return std::min(layout().caretOffsetAt({ p.x - o.x, p.y - o.y }), text().size());
}

void TextView::scrollRangeToVisible(TextRange range)
{
    Rect first = caretRect(range.location);
    Rect last = caretRect(range.end());
    // One point wide at x 0, so just the vertical position matters. The height is at least 1 even
    // if the range's end lies above its start.
    Rect r { 0, first.minY(), 1, std::max(last.maxY() - first.minY(), 1.0) };
    scrollRectToVisible(r, false);
}

void TextView::keepCaretVisible()
{
    Rect c = caretRect(m_editor.caret() + m_editor.markedText().size());
    // The caret's rectangle is widened by the insets. On the first line, with insets of 8 and a
    // caret 20 high, it runs from 0 to 36, so the view scrolls right up to its top edge instead of
    // stopping at the text.
    scrollRectToVisible({ 0, c.minY() - m_containerInset.top, 1, c.height() + m_containerInset.top + m_containerInset.bottom }, false);
}

void TextView::draw(GraphicsContext& context, const Rect&)
{
    const TextLayout& l = layout();
    Point o = textOrigin();
    TextRange sel = m_editor.selectedRange();
    if (sel.length > 0 && m_editing) {
        context.setFillColor(tintColor().withAlpha(0.25));
        for (const Rect& box : l.selectionRects(sel.location, sel.end()))
            context.fillRect(box.offsetBy(o.x, o.y));
    }
    l.draw(context, o);
    if (m_editing && sel.length == 0) {
        context.setFillColor(tintColor());
        context.fillRect(caretRect(m_editor.caret() + m_editor.markedText().size()));
    }
}

// Editing

bool TextView::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    auto keep = self();
    if (auto d = delegate(); d && !d->shouldBeginEditing(*this))
        return false;
    if (!ScrollView::becomeFirstResponder())
        return false;
    m_editing = true;
    // While editing a drag selects text; the wheel still scrolls.
    panGestureRecognizer().setEnabled(false);
    setNeedsDisplay();
    if (auto d = delegate())
        d->didBeginEditing(*this);
    postUINotification(kTextViewTextDidBeginEditingNotification, this);
    if (Window* w = window())
        w->keyboardFocusChanged();
    return true;
}

bool TextView::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    auto keep = self();
    if (auto d = delegate(); d && !d->shouldEndEditing(*this))
        return false;
    if (!ScrollView::resignFirstResponder())
        return false;
    m_editing = false;
    // Composed text ends with editing; the cached layout still contains it and has to go as well.
    m_editor.setMarkedText({});
    m_layout.reset();
    // Restores the drag to the view's scroll setting rather than simply switching it on, as
    // scrolling may be disabled.
    panGestureRecognizer().setEnabled(isScrollEnabled());
    setNeedsDisplay();
    if (auto d = delegate())
        d->didEndEditing(*this);
    postUINotification(kTextViewTextDidEndEditingNotification, this);
    if (Window* w = window())
        w->keyboardFocusChanged();
    return true;
}

bool TextView::textEditorShouldReplace(TextRange range, const std::string& replacement)
{
    auto d = delegate();
    return !d || d->shouldChangeText(*this, range.location, range.length, replacement);
}

void TextView::textEditorDidChange()
{
    // Runs before the delegate is told, so a delegate that reads the content size gets the new
    // one.
    textChanged();
    if (auto d = delegate())
        d->didChange(*this);
    postUINotification(kTextViewTextDidChangeNotification, this);
}

void TextView::textEditorDidChangeSelection()
{
    // Composed text sits at the caret: only then does a move change the layout.
    if (m_layoutShowsMarkedText || !m_editor.markedText().empty())
        m_layout.reset();
    updateContentSize();
    setNeedsDisplay();
    if (m_editing)
        keepCaretVisible();
    if (auto d = delegate())
        d->didChangeSelection(*this);
}

std::optional<std::size_t> TextView::textEditorOffsetOnAdjacentLine(std::size_t offset, bool up)
{
    Rect c = layout().caretRect(offset);
    double lineHeight = c.height() > 0 ? c.height() : m_font.lineHeight();
    double y = up ? c.minY() - lineHeight / 2 : c.maxY() + lineHeight / 2;
    if (y < 0 || y > layout().size().height)
        return std::nullopt;
    return layout().caretOffsetAt({ c.x(), y });
}

void TextView::insertText(const std::string& text)
{
    if (!m_editing || text.empty())
        return;
    auto keep = self();
    m_editor.insert(text);
    m_layout.reset();
    setNeedsDisplay();
}

void TextView::deleteBackward()
{
    if (!m_editing)
        return;
    auto keep = self();
    m_editor.deleteBackward();
}

void TextView::deleteForward()
{
    if (!m_editing)
        return;
    auto keep = self();
    m_editor.deleteForward();
}

// Return is ordinary text here and takes the same path as typing.
void TextView::insertNewline() { insertText("\n"); }

void TextView::moveCaret(CaretMove move)
{
    if (m_editing)
        m_editor.move(move, false);
}

void TextView::extendSelection(CaretMove move)
{
    if (m_editing)
        m_editor.move(move, true);
}

void TextView::selectAll()
{
    // Selecting and copying change no text, so a selectable view allows them without editing; cut
    // and paste need editing.
    if (m_editing || m_selectable)
        m_editor.selectAll();
}

void TextView::copy()
{
    if (m_editing || m_selectable)
        m_editor.copy();
}

void TextView::cut()
{
    if (!m_editing)
        return;
    auto keep = self();
    m_editor.cut();
}

void TextView::paste()
{
    if (!m_editing)
        return;
    auto keep = self();
    m_editor.paste();
}

void TextView::setMarkedText(const std::string& text)
{
    if (!m_editing)
        return;
    m_editor.setMarkedText(text);
    m_layout.reset();
    setNeedsDisplay();
    keepCaretVisible();
}

Rect TextView::caretRectInWindow() const { return convertRectTo(caretRect(m_editor.caret()), nullptr); }

// The mouse

void TextView::touchesBegan(const TouchSet& touches, const Event& event)
{
    m_selectingByDrag = false;
    if (!m_editing || touches.empty()) {
        // Touches go to the scroll view unless the field is editing; then they place the caret
        // instead.
        ScrollView::touchesBegan(touches, event);
        return;
    }
    Point p = touches.front()->locationInView(this);
    if (touches.front()->tapCount() == 2) {
        m_editor.selectWord(offsetAt(p));
        return;
    }
    m_selectingByDrag = true;
    m_editor.placeCaret(offsetAt(p), false);
}

void TextView::touchesMoved(const TouchSet& touches, const Event& event)
{
    if (!m_selectingByDrag || touches.empty()) {
        ScrollView::touchesMoved(touches, event);
        return;
    }
    m_editor.placeCaret(offsetAt(touches.front()->locationInView(this)), true);
}

void TextView::touchesEnded(const TouchSet& touches, const Event& event)
{
    bool wasSelecting = std::exchange(m_selectingByDrag, false);
    // The start of a selecting drag was not passed to the scroll view, so its end is not either.
    if (wasSelecting || touches.empty())
        return;
    if (!m_editing && m_editable) {
        // A tap starts editing with the caret where it fell.
        Point p = touches.front()->locationInView(this);
        // If editing is refused, the caret does not move.
        if (becomeFirstResponder())
            m_editor.placeCaret(offsetAt(p), false);
        return;
    }
    ScrollView::touchesEnded(touches, event);
}

} // namespace platform
