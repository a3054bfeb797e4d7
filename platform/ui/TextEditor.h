#pragma once
// The editing behind a text field and a text view: the text, the selection
// (an anchor and a caret, byte offsets on character boundaries), input-
// method text being composed, and the edits a user makes: typing replaces
// the selection, Backspace and Delete remove it or one character, arrows
// move the caret or (with Shift) extend the selection, and select all,
// copy, cut and paste go through the general pasteboard.
//
// Every change the user makes is first offered to the client, which may
// refuse it (a delegate's should-change). Text from outside (typing, the
// input method, the clipboard) is made valid UTF-8 first, so invalid bytes
// never reach the text; a one-line editor turns line breaks into spaces;
// a paste longer than `maximumPasteLength` is cut at a character boundary.
//
// Lives on the main thread with the view that owns it.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/ui/Responder.h"

namespace platform {

struct TextRange {
    std::size_t location { 0 };
    std::size_t length { 0 };
    std::size_t end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

class TextEditorClient {
public:
    virtual ~TextEditorClient() = default;
    // Replacing `range` by `replacement`; false refuses the change.
    virtual bool textEditorShouldReplace(TextRange range, const std::string& replacement) = 0;
    virtual void textEditorDidChange() = 0;
    virtual void textEditorDidChangeSelection() = 0;
    // The offset on the line above (`up`) or below `offset`, in a view of
    // several lines; nothing where there is no such line.
    virtual std::optional<std::size_t> textEditorOffsetOnAdjacentLine(std::size_t offset, bool up) { return std::nullopt; }
};

class TextEditor {
public:
    enum class Lines { Single, Multiple };
    // Pastes into a one-line field are cut here by default: longer text
    // would lay out as one line of that length on every keystroke.
    static constexpr std::size_t kSingleLinePasteLimit = 64 * 1024;
    static constexpr std::size_t kMultipleLinePasteLimit = 1024 * 1024;

    TextEditor(TextEditorClient& client, Lines lines);

    const std::string& text() const { return m_text; }
    // Sets the text as the program does: no client asked, the caret at the end.
    void setText(const std::string& text);

    TextRange selectedRange() const;
    void setSelectedRange(TextRange range);
    std::size_t caret() const { return m_caret; }
    bool hasSelection() const { return m_anchor != m_caret; }
    std::string selectedText() const;
    // Input-method text being composed at the caret.
    const std::string& markedText() const { return m_marked; }
    void setMarkedText(const std::string& text);

    // The user's edits; each answers whether the text changed.
    bool insert(const std::string& text);
    bool deleteBackward();
    bool deleteForward();
    void move(Responder::CaretMove move, bool extend);
    void selectAll();
    // The mouse: puts the caret at `offset`, or extends the selection to it.
    void placeCaret(std::size_t offset, bool extend);
    void selectWord(std::size_t offset);

    // Copy and cut do nothing when copying is not allowed (secure entry)
    // or nothing is selected.
    void copy();
    bool cut();
    bool paste();
    bool allowsCopying() const { return m_allowsCopying; }
    void setAllowsCopying(bool allows) { m_allowsCopying = allows; }
    std::size_t maximumPasteLength() const { return m_maximumPasteLength; }
    void setMaximumPasteLength(std::size_t length) { m_maximumPasteLength = length; }

private:
    bool replace(TextRange range, std::string replacement);
    std::string cleaned(const std::string& text) const;
    void select(std::size_t anchor, std::size_t caret);
    std::size_t lineStart(std::size_t offset) const;
    std::size_t lineEnd(std::size_t offset) const;

    TextEditorClient& m_client;
    Lines m_lines;
    std::string m_text;
    std::size_t m_anchor { 0 };
    std::size_t m_caret { 0 };
    std::string m_marked;
    bool m_allowsCopying { true };
    std::size_t m_maximumPasteLength;
};

} // namespace platform
