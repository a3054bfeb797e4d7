/*
 * Turns attributed text into a Pango layout once, in the constructor, and answers measuring,
 * drawing and hit-testing questions from it. Positions are points outside and Pango units
 * (PANGO_SCALE to the point) inside, so methods convert on the way in and out; text positions are
 * byte offsets into the UTF-8 string. The line limit is applied on top of Pango's own result:
 * visibleLines() caps the count, and size(), lineText() and draw() go by it. A second, hinted
 * layout serves drawing alone, so measurements come from the unhinted one.
 */
#include "platform/graphics/TextLayout.h"

#include <cmath>
#include <limits>

#include "platform/graphics/private/CairoBridge.h"

namespace platform {

// Owns one reference to each layout. Either pointer may be null, as `hinted` is until a hinted
// draw, and g_object_unref must not be given null, hence the checks in the destructor.
struct TextLayout::Impl {
    PangoLayout* layout { nullptr };
    // The same text laid out in the hinted context, made on the first
    // hinted draw (from the style and width kept here).
    mutable PangoLayout* hinted { nullptr };
    TextStyle style;
    double width { 0 };
    ~Impl()
    {
        if (layout)
            g_object_unref(layout);
        if (hinted)
            g_object_unref(hinted);
    }
};

namespace {

// Maps a 0...1 colour component to Pango's 16-bit range, so 0.5 gives 32768. Clamping comes first
// because a value outside the range would wrap in the cast.
guint16 channel(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); }

// Translates each run into Pango attributes that cover just its bytes; what a run leaves unset
// falls back to the layout's font and the colour set in draw(). The caller owns the returned list
// and must unref it.
PangoAttrList* attributesFor(const AttributedString& text)
{
    PangoAttrList* list = pango_attr_list_new();
    for (const AttributeRun& run : text.runs()) {
        // Pango's range is half open and in bytes: a run at 9 of length 9 becomes 9 to 18.
        // Inserting hands the attribute to the list, so it is not freed here.
        auto add = [&](PangoAttribute* a) {
            a->start_index = static_cast<guint>(run.start);
            a->end_index = static_cast<guint>(run.start + run.length);
            pango_attr_list_insert(list, a);
        };
        const TextAttributes& at = run.attributes;
        if (at.font) {
            PangoFontDescription* d = newFontDescription(*at.font);
            add(pango_attr_font_desc_new(d));
            // The attribute holds its own copy of the description, so ours is freed at once.
            pango_font_description_free(d);
        }
        if (at.color) {
            add(pango_attr_foreground_new(channel(at.color->red()), channel(at.color->green()), channel(at.color->blue())));
            if (at.color->alpha() < 1)
                add(pango_attr_foreground_alpha_new(channel(at.color->alpha())));
        }
        if (at.backgroundColor)
            add(pango_attr_background_new(channel(at.backgroundColor->red()), channel(at.backgroundColor->green()),
                channel(at.backgroundColor->blue())));
        if (at.underline)
            add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    }
    return list;
}

// Builds a layout in the given context. The constructor and the first hinted draw both come
// through here, so the two layouts get the same text, style and width and differ only in their
// context. The caller owns the result.
PangoLayout* makeLayout(PangoContext* context, const AttributedString& text, const TextStyle& style, double width)
{
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_text(layout, text.string().c_str(), static_cast<int>(text.length()));
    PangoFontDescription* desc = newFontDescription(style.font);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    PangoAttrList* attrs = attributesFor(text);
    pango_layout_set_attributes(layout, attrs);
    // The layout took its own reference to the list; this drops ours.
    pango_attr_list_unref(attrs);
    if (style.lineSpacing > 0)
        pango_layout_set_spacing(layout, static_cast<int>(style.lineSpacing * PANGO_SCALE));

    switch (style.alignment) {
    case TextAlignment::Center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
    case TextAlignment::Right: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
    // Justifying is a separate switch in Pango, not an alignment.
    case TextAlignment::Justified: pango_layout_set_justify(layout, TRUE); break;
    default: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
    }
    // A width beyond what Pango's units hold (a "huge" size asked to fit)
    // is no bound.
    const bool bounded = width > 0 && width * PANGO_SCALE < static_cast<double>(std::numeric_limits<int>::max());
    // Left unset, the width stays at Pango's "no wrapping". The limit is about 2097152 points,
    // where the product with PANGO_SCALE (1024) no longer fits an int; 120 points become 122880
    // units.
    if (bounded)
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    // Word wrapping still breaks inside a word that is wider than the whole line, so long words do
    // not stick out of the width.
    pango_layout_set_wrap(layout, style.lineBreakMode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);

    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    switch (style.lineBreakMode) {
    case LineBreakMode::TruncateHead: ellipsize = PANGO_ELLIPSIZE_START; break;
    case LineBreakMode::TruncateMiddle: ellipsize = PANGO_ELLIPSIZE_MIDDLE; break;
    case LineBreakMode::TruncateTail: ellipsize = PANGO_ELLIPSIZE_END; break;
    default: break;
    }
    // Pango ellipsizes against the width, so without a bound there is nothing to cut to. Modes
    // that do not truncate skip this, and their line limit is kept by visibleLines() instead.
    if (bounded && ellipsize != PANGO_ELLIPSIZE_NONE) {
        pango_layout_set_ellipsize(layout, ellipsize);
        // A negative height is a line count for Pango; one line for "no limit" would
        // truncate, so unlimited text only wraps.
        pango_layout_set_height(layout, style.numberOfLines > 0 ? -style.numberOfLines : -1000000);
    }
    return layout;
}

} // namespace

TextLayout::TextLayout(const AttributedString& text, const TextStyle& style, double width)
    : m_impl(std::make_unique<Impl>())
    , m_text(text)
{
    // The style and width are stored beside the layout because draw() needs them to build the
    // hinted twin later.
    m_impl->layout = makeLayout(sharedPangoContext(), text, style, width);
    m_impl->style = style;
    m_impl->width = width;
    m_lineLimit = style.numberOfLines;
    m_lineBreakMode = style.lineBreakMode;
    m_color = style.color;
}

TextLayout::TextLayout(const std::string& text, const TextStyle& style, double width)
    : TextLayout(AttributedString(text), style, width)
{
}

// Defaulted here and not in the header because unique_ptr needs the complete Impl to destroy it. A
// moved-from layout has no Impl: it may only be destroyed or assigned to.
TextLayout::~TextLayout() = default;
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;

// Pango may have laid out more lines than the limit allows, since wrapping alone does not stop at
// it. With five lines and a limit of 2 this gives 2; a limit of 0 gives all five.
int TextLayout::visibleLines() const
{
    int lines = pango_layout_get_line_count(m_impl->layout);
    return m_lineLimit > 0 ? std::min(lines, m_lineLimit) : lines;
}

// Takes the widest visible line and the bottom of the last visible one, so lines beyond the limit
// add nothing to either side.
Size TextLayout::size() const
{
    // Pango gives even an empty layout one line with a height; empty text is to take no room.
    if (m_text.empty())
        return {};
    PangoRectangle logical;
    int lines = visibleLines();
    double width = 0;
    for (int i = 0; i < lines; ++i) {
        pango_layout_line_get_extents(pango_layout_get_line_readonly(m_impl->layout, i), nullptr, &logical);
        width = std::max(width, logical.width / double(PANGO_SCALE));
    }
    PangoLayoutIter* iter = pango_layout_get_iter(m_impl->layout);
    double bottom = 0;
    int index = 0;
    do {
        if (index++ >= lines)
            break;
        int y0, y1;
        pango_layout_iter_get_line_yrange(iter, &y0, &y1);
        bottom = y1 / double(PANGO_SCALE);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    // Rounds up to whole points, so 39.6 becomes 40. The small slack keeps floating-point noise
    // just above a whole number from adding a point.
    return { std::ceil(width - 1e-6), std::ceil(bottom - 1e-6) };
}

double TextLayout::firstBaseline() const { return pango_layout_get_baseline(m_impl->layout) / double(PANGO_SCALE); }

int TextLayout::lineCount() const { return visibleLines(); }

// Cuts the line's byte range out of the original string, so an ellipsis never shows in it. The
// space or newline at a break is trimmed: "The quick " comes back as "The quick". An index outside
// the visible lines gives an empty string.
std::string TextLayout::lineText(int index) const
{
    if (index < 0 || index >= visibleLines())
        return {};
    PangoLayoutLine* line = pango_layout_get_line_readonly(m_impl->layout, index);
    std::size_t start = static_cast<std::size_t>(line->start_index);
    std::size_t length = static_cast<std::size_t>(line->length);
    if (start > m_text.length())
        return {};
    std::string s = m_text.string().substr(start, length);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n'))
        s.pop_back();
    return s;
}

// Text is cut in one of two ways: Pango put in an ellipsis, or whole lines fell past the limit.
// The first is true only if something was really cut, not merely because a truncating mode is set.
bool TextLayout::isTruncated() const
{
    if (pango_layout_is_ellipsized(m_impl->layout))
        return true;
    return m_lineLimit > 0 && pango_layout_get_line_count(m_impl->layout) > m_lineLimit;
}

void TextLayout::draw(GraphicsContext& context, Point origin) const
{
    cairo_t* cr = context.impl().cr;
    // Keeps the clip and the source colour set below from reaching later drawing.
    cairo_save(cr);
    cairo_move_to(cr, origin.x, origin.y);
    int lines = visibleLines();
    if (lines < pango_layout_get_line_count(m_impl->layout)) {
        // Clip text under a line limit without ellipsis.
        Size s = size();
        cairo_rectangle(cr, origin.x - 2, origin.y, std::max(s.width, 1e6) + 4, s.height);
        cairo_clip(cr);
    }
    // Runs without a colour of their own take the style's.
    cairo_set_source_rgba(cr, m_color.red(), m_color.green(), m_color.blue(), m_color.alpha());
    if (context.impl().hintedText) {
        // Outlines fitted to the device's pixels; the metrics are the
        // unhinted ones, so the text takes the place it was measured for.
        if (!m_impl->hinted)
            m_impl->hinted = makeLayout(hintedPangoContext(), m_text, m_impl->style, m_impl->width);
        // A Pango context remembers the transformation and surface options it was last matched to,
        // so it is matched to this target before the layout is shown.
        pango_cairo_update_context(cr, hintedPangoContext());
        pango_cairo_show_layout(cr, m_impl->hinted);
    } else {
        pango_cairo_update_context(cr, sharedPangoContext());
        pango_cairo_show_layout(cr, m_impl->layout);
    }
    cairo_restore(cr);
}

// Gives the character the point lies in, whichever half of it is hit, so `trailing` is not used;
// caretOffsetAt() is the one that looks at the half.
std::optional<std::size_t> TextLayout::characterIndexAt(Point p) const
{
    int index = 0, trailing = 0;
    if (!pango_layout_xy_to_index(m_impl->layout, static_cast<int>(p.x * PANGO_SCALE), static_cast<int>(p.y * PANGO_SCALE),
            &index, &trailing))
        return std::nullopt;
    return static_cast<std::size_t>(index);
}

Rect TextLayout::characterRect(std::size_t index) const
{
    PangoRectangle r;
    pango_layout_index_to_pos(m_impl->layout, static_cast<int>(index), &r);
    return { r.x / double(PANGO_SCALE), r.y / double(PANGO_SCALE), r.width / double(PANGO_SCALE), r.height / double(PANGO_SCALE) };
}

std::size_t TextLayout::caretOffsetAt(Point p) const
{
    int index = 0, trailing = 0;
    // The result is ignored on purpose: for a point outside the text Pango still fills in the
    // nearest position.
    pango_layout_xy_to_index(m_impl->layout, static_cast<int>(p.x * PANGO_SCALE), static_cast<int>(p.y * PANGO_SCALE), &index,
        &trailing);
    const std::string& text = m_text.string();
    std::size_t offset = std::min(static_cast<std::size_t>(std::max(index, 0)), text.size());
    if (trailing > 0 && offset < text.size()) {
        const char* start = text.c_str() + offset;
        // `trailing` counts characters, not bytes, so the step goes through UTF-8: a hit on the
        // right half of a two-byte character moves the offset by 2.
        offset = static_cast<std::size_t>(g_utf8_offset_to_pointer(start, trailing) - text.c_str());
    }
    return std::min(offset, text.size());
}

Rect TextLayout::caretRect(std::size_t offset) const
{
    PangoRectangle strong;
    offset = std::min(offset, m_text.length());
    // Asks for the strong cursor only; the weak one matters where left-to-right and right-to-left
    // text meet.
    pango_layout_get_cursor_pos(m_impl->layout, static_cast<int>(offset), &strong, nullptr);
    return { strong.x / double(PANGO_SCALE), strong.y / double(PANGO_SCALE), 0, strong.height / double(PANGO_SCALE) };
}

// Visits every laid-out line and asks Pango for the horizontal ranges of the selected bytes.
// Offsets past the end are clamped, and an empty or reversed range gives no boxes.
std::vector<Rect> TextLayout::selectionRects(std::size_t start, std::size_t end) const
{
    std::vector<Rect> rects;
    start = std::min(start, m_text.length());
    end = std::min(end, m_text.length());
    if (start >= end)
        return rects;
    PangoLayoutIter* iter = pango_layout_get_iter(m_impl->layout);
    do {
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        auto lineStart = static_cast<std::size_t>(line->start_index);
        auto lineEnd = lineStart + static_cast<std::size_t>(line->length);
        bool endsWithBreak = lineEnd < m_text.length();
        // A line that ends exactly where the selection starts is skipped unless it is the last: in
        // "first line\nsecond", a selection from 10 leaves out line one, which covers bytes 0 to
        // 10. `continue` still moves the iterator on, as it jumps to the loop condition.
        if (lineEnd < start || lineStart > end || (lineEnd == start && endsWithBreak))
            continue;
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(iter, &y0, &y1);
        int* ranges = nullptr;
        int count = 0;
        pango_layout_line_get_x_ranges(line, static_cast<int>(start), static_cast<int>(end), &ranges, &count);
        for (int i = 0; i < count; ++i) {
            // In layout coordinates.
            double x0 = std::max(ranges[2 * i] / double(PANGO_SCALE), 0.0);
            double x1 = ranges[2 * i + 1] / double(PANGO_SCALE);
            if (x1 <= x0)
                continue;
            // Pieces are joined only within one line (`i > 0`) and when they touch to half a
            // point: 40...70 followed by 70...300 becomes one box, 40...300. Pieces with a real
            // gap, as in mixed-direction text, stay apart.
            Rect box { x0, y0 / double(PANGO_SCALE), x1 - x0, (y1 - y0) / double(PANGO_SCALE) };
            // Pango gives the space after a selected line end as a range of
            // its own: one box per line.
            if (i > 0 && !rects.empty() && rects.back().y() == box.y() && box.x() <= rects.back().maxX() + 0.5)
                rects.back().size.width = std::max(rects.back().maxX(), box.maxX()) - rects.back().x();
            else
                rects.push_back(box);
        }
        // Pango allocates the array for each line, and the caller frees it.
        g_free(ranges);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return rects;
}

std::optional<std::string> TextLayout::linkAt(Point p) const
{
    auto index = characterIndexAt(p);
    if (!index)
        return std::nullopt;
    return m_text.attributesAt(*index).link;
}

// Lays the text out afresh on each call and throws the layout away; keep a TextLayout when the
// same text is also drawn or queried.
Size TextLayout::measure(const std::string& text, const Font& font, double width, int numberOfLines, LineBreakMode mode)
{
    TextStyle style;
    style.font = font;
    style.numberOfLines = numberOfLines;
    style.lineBreakMode = mode;
    return TextLayout(text, style, width).size();
}

} // namespace platform
