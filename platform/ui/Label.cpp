/*
 * Measures, places and draws a text. The fields hold the settings, style() gathers them into a
 * TextStyle, and a TextLayout is built afresh for each measurement or drawing, so no cached layout
 * can go stale. Setters here that affect the measured size invalidate the intrinsic size, while
 * those that change only the look just ask for a redraw. For drawing, layoutForBounds() supplies
 * the lines and textRectForBounds() the place where they start.
 */
#include "platform/ui/Label.h"

#include <cmath>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

PLATFORM_DEFINE_CLASS(Label);

Label::Label() { init(); }

Label::Label(Rect frame) : View(frame) { init(); }

namespace label_appearance_detail {
std::function<Font(const Font&)>& fontFilter()
{
    static std::function<Font(const Font&)> filter;
    return filter;
}
} // namespace label_appearance_detail

void Label::setAppearanceFontFilter(std::function<Font(const Font&)> filter)
{
    // Existing labels keep the font they have; the new filter reaches them at their next
    // setFont().
    label_appearance_detail::fontFilter() = std::move(filter);
}

const std::function<Font(const Font&)>& Label::appearanceFontFilter() { return label_appearance_detail::fontFilter(); }

void Label::init()
{
    setUserInteractionEnabled(false);
    setOpaque(false);
    // The default font never went through setFont(), so it is filtered here.
    if (const auto& filter = appearanceFontFilter())
        m_font = filter(m_font);
}

void Label::textChanged()
{
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void Label::setText(const std::string& text)
{
    // Equal characters are not enough to skip the work: attributed text must still be replaced to
    // lose its runs.
    if (text == m_text.string() && m_text.runs().empty())
        return;
    m_text = AttributedString(text);
    textChanged();
}

void Label::setAttributedText(const AttributedString& text)
{
    m_text = text;
    textChanged();
}

void Label::setFont(const Font& font)
{
    const auto& filter = appearanceFontFilter();
    // The filtered font is what gets stored, so passing font() back in runs the filter on it a
    // second time.
    m_font = filter ? filter(font) : font;
    textChanged();
}

void Label::setTextColor(const Color& color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void Label::setHighlighted(bool h)
{
    m_highlighted = h;
    setNeedsDisplay();
}

void Label::setEnabled(bool e)
{
    m_enabled = e;
    setNeedsDisplay();
}

void Label::setTextAlignment(TextAlignment a)
{
    m_alignment = a;
    setNeedsDisplay();
}

void Label::setLineBreakMode(LineBreakMode m)
{
    m_lineBreakMode = m;
    textChanged();
}

void Label::setNumberOfLines(int n)
{
    // Negative counts become 0, which takes the multi-line path wherever the code tests for 1.
    m_numberOfLines = std::max(0, n);
    textChanged();
}

void Label::setPreferredMaxLayoutWidth(double w)
{
    // Layout code may set the same width on every pass; returning early avoids invalidating the
    // size each time.
    if (w == m_preferredMaxLayoutWidth)
        return;
    m_preferredMaxLayoutWidth = w;
    invalidateIntrinsicContentSize();
}

void Label::setAdjustsFontSizeToFitWidth(bool f)
{
    m_adjustsFontSize = f;
    setNeedsDisplay();
}

void Label::setBounds(const Rect& bounds)
{
    // Must be compared before View::setBounds() stores the new value.
    bool widthChanged = bounds.width() != this->bounds().width();
    View::setBounds(bounds);
    if (!widthChanged)
        return;
    setNeedsDisplay();
    // Wrapped text without a preferred width wraps at the width layout gave it.
    if (m_numberOfLines != 1 && m_preferredMaxLayoutWidth <= 0)
        invalidateIntrinsicContentSize();
}

TextStyle Label::style() const
{
    TextStyle s;
    s.font = m_font;
    s.color = m_highlighted && m_highlightedTextColor ? *m_highlightedTextColor : m_textColor;
    // Applied after the highlight choice, so it dims either colour: an alpha of 0.8 becomes 0.36.
    if (!m_enabled)
        s.color = s.color.withAlpha(s.color.alpha() * 0.45);
    s.alignment = m_alignment;
    s.lineBreakMode = m_lineBreakMode;
    s.numberOfLines = m_numberOfLines;
    return s;
}

Size Label::sizeThatFits(Size size) const
{
    if (m_text.empty())
        return { 0, 0 };
    // A one-line label measures unbounded; several lines wrap at the given width.
    double width = m_numberOfLines == 1 ? 0 : (size.width > 0 ? size.width : 0);
    TextStyle s = style();
    s.lineBreakMode = m_numberOfLines == 1 ? LineBreakMode::Clip : LineBreakMode::WordWrap;
    return TextLayout(m_text, s, width).size();
}

Size Label::intrinsicContentSize() const
{
    if (m_text.empty())
        return { 0, 0 };
    double width = 0;
    // Before the first layout the bounds may be 0 wide, which measures unbounded; setBounds()
    // invalidates the size once a width arrives.
    if (m_numberOfLines != 1)
        width = m_preferredMaxLayoutWidth > 0 ? m_preferredMaxLayoutWidth : bounds().width();
    TextStyle s = style();
    s.lineBreakMode = m_numberOfLines == 1 ? LineBreakMode::Clip : LineBreakMode::WordWrap;
    return TextLayout(m_text, s, width).size();
}

Rect Label::textRectForBounds(const Rect& bounds, int numberOfLines) const
{
    TextStyle s = style();
    s.numberOfLines = numberOfLines;
    Size size = TextLayout(m_text, s, bounds.width()).size();
    // Text taller than the bounds is capped, so it starts at the top. Otherwise the offset is
    // rounded to a whole point: text 20 high in 49 gives 14.5, hence 15.
    double h = std::min(size.height, bounds.height());
    return { bounds.x(), bounds.y() + std::round((bounds.height() - h) / 2), bounds.width(), h };
}

TextLayout Label::layoutForBounds() const
{
    TextStyle s = style();
    if (m_adjustsFontSize && m_numberOfLines == 1 && bounds().width() > 0) {
        double natural = TextLayout(m_text, s, 0).size().width;
        // At 17 points, text 125 wide in bounds of 100 gets factor 0.8; 13.6 is rounded down to
        // the half point, 13.5. Without a minimum factor the font shrinks to no less than about
        // half.
        if (natural > bounds().width()) {
            double factor = std::max(m_minimumScaleFactor > 0 ? m_minimumScaleFactor : 0.5, bounds().width() / natural);
            s.font = s.font.withSize(std::floor(s.font.pointSize() * factor * 2) / 2);
        }
    }
    return TextLayout(m_text, s, bounds().width());
}

Point Label::textOrigin() const
{
    Rect r = textRectForBounds(bounds(), m_numberOfLines);
    return r.origin;
}

double Label::firstBaselineOffsetFromTop() const
{
    if (m_text.empty())
        return m_font.ascender();
    // The origin is in the bounds' coordinates, so their y is taken off to count from the top
    // edge.
    return textOrigin().y - bounds().y() + layoutForBounds().firstBaseline();
}

void Label::drawText(GraphicsContext& context, const Rect& rect)
{
    TextLayout layout = layoutForBounds();
    Rect r = textRectForBounds(rect, m_numberOfLines);
    if (m_shadowColor) {
        // Built from the bare string, so colours set on runs of the text do not carry into the
        // shadow.
        AttributedString shadow(m_text.string());
        TextStyle s = style();
        s.color = *m_shadowColor;
        // Drawn first to lie under the text, and before the clip is set, so the label's bounds do
        // not cut it off here.
        TextLayout(shadow, s, rect.width()).draw(context, { r.x() + m_shadowOffset.width, r.y() + m_shadowOffset.height });
    }
    context.save();
    context.clipToRect(bounds());
    layout.draw(context, r.origin);
    context.restore();
}

void Label::draw(GraphicsContext& context, const Rect& rect)
{
    if (m_text.empty())
        return;
    // Passes the whole bounds, not the area to redraw, since the text is centred in the rectangle
    // it is given.
    drawText(context, bounds());
}

} // namespace platform
