#pragma once
// Lays out a paragraph of attributed text with Pango: wrapping, truncation
// at the head, middle or tail, alignment, a line limit. Measures, draws and
// finds characters and links under a point.
// Not thread-safe: used on one thread at a time.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Geometry.h"

namespace platform {

class GraphicsContext;

enum class TextAlignment { Left, Center, Right, Justified, Natural };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

struct TextStyle {
    Font font;
    Color color { Color::black() };
    TextAlignment alignment { TextAlignment::Natural };
    LineBreakMode lineBreakMode { LineBreakMode::WordWrap };
    int numberOfLines { 1 }; // 0: as many as needed
    double lineSpacing { 0 };
};

class TextLayout {
public:
    // `width` <= 0 lays every line out unbounded.
    TextLayout(const AttributedString& text, const TextStyle& style, double width);
    TextLayout(const std::string& text, const TextStyle& style, double width);
    ~TextLayout();
    TextLayout(TextLayout&&) noexcept;
    TextLayout& operator=(TextLayout&&) noexcept;

    // The size the text takes, rounded up to whole points.
    Size size() const;
    // The distance from the top to the first baseline.
    double firstBaseline() const;
    int lineCount() const;
    // The text of line `index` as laid out (before any ellipsis).
    std::string lineText(int index) const;
    bool isTruncated() const;

    // Draws with the top left of the layout box at `origin`.
    void draw(GraphicsContext& context, Point origin) const;

    // The byte offset of the character under `point` (layout coordinates),
    // or nothing when the point is outside the text.
    std::optional<std::size_t> characterIndexAt(Point point) const;
    // The box of the character at byte offset `index`.
    Rect characterRect(std::size_t index) const;
    // The insertion point nearest to `point`: a byte offset between
    // characters, the end of a line for points right of it, the first or
    // last line for points above or below the text.
    std::size_t caretOffsetAt(Point point) const;
    // The caret at byte offset `offset`: zero width, the line's height.
    Rect caretRect(std::size_t offset) const;
    // The boxes covering the bytes from `start` to `end`, one per line.
    std::vector<Rect> selectionRects(std::size_t start, std::size_t end) const;
    // The link under `point`, if any.
    std::optional<std::string> linkAt(Point point) const;

    // One-shot measurement.
    static Size measure(const std::string& text, const Font& font, double width = 0, int numberOfLines = 1,
        LineBreakMode mode = LineBreakMode::WordWrap);

private:
    int visibleLines() const;

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    AttributedString m_text;
    int m_lineLimit { 1 };
    LineBreakMode m_lineBreakMode { LineBreakMode::WordWrap };
    Color m_color { Color::black() };
};

} // namespace platform
