/*
 * Keeps one piece of editable text with an anchor and a caret, and turns user actions into changes
 * to them. Typing, deleting, cutting and pasting work out a byte range and pass it to replace(),
 * which asks the client, edits the text, collapses the selection and then notifies. Arrow keys,
 * taps and drags change no text; they go through select(), which reports a selection change.
 * Offsets index UTF-8 bytes, so they are moved to character boundaries before being stored. Text
 * being composed is held apart from the main text.
 */
#include "platform/ui/TextEditor.h"

#include <algorithm>

#include "platform/graphics/UTF8Text.h"
#include "platform/ui/Pasteboard.h"

namespace platform {

namespace text_editor_detail {

// Moves `offset` back onto a character boundary.
std::size_t boundaryAtOrBefore(const std::string& text, std::size_t offset)
{
    // Bytes of the form 10xxxxxx continue a character, so the loop backs over them: in
    // "caf\xC3\xA9", offset 4 becomes 3. The text's size counts as a boundary.
    offset = std::min(offset, text.size());
    while (offset > 0 && offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
        --offset;
    return offset;
}

} // namespace text_editor_detail

TextEditor::TextEditor(TextEditorClient& client, Lines lines)
    : m_client(client)
    , m_lines(lines)
    , m_maximumPasteLength(lines == Lines::Single ? kSingleLinePasteLimit : kMultipleLinePasteLimit)
{
}

void TextEditor::setText(const std::string& text)
{
    m_text = validUTF8(text);
    m_marked.clear();
    // Sets both ends directly, not through select(), so the client gets no selection callback.
    m_anchor = m_caret = m_text.size();
}

TextRange TextEditor::selectedRange() const
{
    // The anchor lies after the caret when the user selects backwards: anchor 11 and caret 6 give
    // { 6, 5 }.
    std::size_t start = std::min(m_anchor, m_caret);
    return { start, std::max(m_anchor, m_caret) - start };
}

void TextEditor::setSelectedRange(TextRange range)
{
    // Clamped to the text without overflowing, whatever the range says.
    std::size_t start = text_editor_detail::boundaryAtOrBefore(m_text, range.location);
    // Limiting the length to what remains keeps the sum from wrapping. With "bc", { 1, 1000 }
    // gives start 1 and end 2.
    std::size_t end = text_editor_detail::boundaryAtOrBefore(m_text, start + std::min(range.length, m_text.size() - start));
    m_marked.clear();
    select(start, end);
}

std::string TextEditor::selectedText() const
{
    TextRange r = selectedRange();
    return m_text.substr(r.location, r.length);
}

void TextEditor::select(std::size_t anchor, std::size_t caret)
{
    if (anchor == m_anchor && caret == m_caret)
        return;
    m_anchor = anchor;
    m_caret = caret;
    m_client.textEditorDidChangeSelection();
}

void TextEditor::setMarkedText(const std::string& text) { m_marked = cleaned(text); }

std::string TextEditor::cleaned(const std::string& text) const
{
    // Working byte by byte is sound because line breaks never occur inside a multi-byte UTF-8
    // character. "\r\n" becomes two spaces.
    std::string valid = validUTF8(text);
    if (m_lines == Lines::Single)
        std::replace_if(valid.begin(), valid.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return valid;
}

bool TextEditor::replace(TextRange range, std::string replacement)
{
    // An edit that would change nothing returns before the client is asked.
    if (range.length == 0 && replacement.empty())
        return false;
    if (!m_client.textEditorShouldReplace(range, replacement))
        return false;
    m_text.replace(range.location, range.length, replacement);
    // Both offsets are updated before the callbacks, so a client reading the selection there finds
    // it matching the new text.
    m_anchor = m_caret = range.location + replacement.size();
    // The platform's order: the selection moves, then the text is reported changed.
    m_client.textEditorDidChangeSelection();
    m_client.textEditorDidChange();
    return true;
}

bool TextEditor::insert(const std::string& text)
{
    // Composed text is dropped even if the client then refuses the insertion.
    m_marked.clear();
    return replace(selectedRange(), cleaned(text));
}

bool TextEditor::deleteBackward()
{
    TextRange r = selectedRange();
    if (r.length == 0) {
        if (r.location == 0)
            return false;
        // After "caf\xC3\xA9" the caret is at 5 and the previous character at 3, so the range { 3,
        // 2 } removes both bytes.
        std::size_t before = previousCharacterOffset(m_text, r.location);
        r = { before, r.location - before };
    }
    return replace(r, {});
}

bool TextEditor::deleteForward()
{
    TextRange r = selectedRange();
    if (r.length == 0) {
        if (r.location >= m_text.size())
            return false;
        r.length = nextCharacterOffset(m_text, r.location) - r.location;
    }
    return replace(r, {});
}

std::size_t TextEditor::lineStart(std::size_t offset) const
{
    if (m_lines == Lines::Single || offset == 0)
        return 0;
    // Searching from offset - 1 skips a break at the caret itself: in "a\nb", offset 1 belongs to
    // the first line and offset 2 starts the second. The check for 0 above keeps the subtraction
    // from wrapping.
    std::size_t nl = m_text.rfind('\n', offset - 1);
    return nl == std::string::npos ? 0 : nl + 1;
}

std::size_t TextEditor::lineEnd(std::size_t offset) const
{
    if (m_lines == Lines::Single)
        return m_text.size();
    std::size_t nl = m_text.find('\n', offset);
    return nl == std::string::npos ? m_text.size() : nl;
}

void TextEditor::move(Responder::CaretMove move, bool extend)
{
    using Move = Responder::CaretMove;
    TextRange r = selectedRange();
    std::size_t to = m_caret;
    switch (move) {
    case Move::Left:
        // Without Shift, Left over a selection goes to its start.
        to = !extend && r.length > 0 ? r.location : previousCharacterOffset(m_text, m_caret);
        break;
    case Move::Right: to = !extend && r.length > 0 ? r.end() : nextCharacterOffset(m_text, m_caret); break;
    case Move::Start: to = lineStart(m_caret); break;
    case Move::End: to = lineEnd(m_caret); break;
    case Move::Up:
    case Move::Down: {
        bool up = move == Move::Up;
        auto adjacent = m_client.textEditorOffsetOnAdjacentLine(m_caret, up);
        // With no adjacent line, Up goes to the start of the text and Down to its end.
        to = adjacent ? text_editor_detail::boundaryAtOrBefore(m_text, *adjacent) : (up ? 0 : m_text.size());
        break;
    }
    }
    m_marked.clear();
    // Extending leaves the anchor in place, so repeated Shift moves grow or shrink the same
    // selection.
    select(extend ? m_anchor : to, to);
}

void TextEditor::selectAll()
{
    m_marked.clear();
    select(0, m_text.size());
}

void TextEditor::placeCaret(std::size_t offset, bool extend)
{
    offset = text_editor_detail::boundaryAtOrBefore(m_text, offset);
    m_marked.clear();
    select(extend ? m_anchor : offset, offset);
}

void TextEditor::selectWord(std::size_t offset)
{
    WordRange w = wordRangeAt(m_text, text_editor_detail::boundaryAtOrBefore(m_text, offset));
    select(w.start, w.end);
}

void TextEditor::copy()
{
    if (m_allowsCopying && hasSelection())
        Pasteboard::general().setString(selectedText());
}

bool TextEditor::cut()
{
    if (!m_allowsCopying || !hasSelection())
        return false;
    // Taken first because replace() collapses the selection. The pasteboard is written last, so a
    // refused cut leaves it as it was.
    std::string selected = selectedText();
    if (!replace(selectedRange(), {}))
        return false;
    Pasteboard::general().setString(selected);
    return true;
}

bool TextEditor::paste()
{
    const auto& clip = Pasteboard::general().string();
    if (!clip || clip->empty())
        return false;
    m_marked.clear();
    // Cut before cleaning, so that a huge paste is never copied whole.
    std::string text = cleaned(std::string(prefixUTF8(*clip, m_maximumPasteLength)));
    // Cleaning can lengthen the text, since an invalid byte becomes the three-byte U+FFFD: 65536
    // such bytes would grow to 196608. Hence the second cut.
    return replace(selectedRange(), std::string(prefixUTF8(text, m_maximumPasteLength)));
}

} // namespace platform
