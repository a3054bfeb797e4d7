#pragma once
// A read-only text: plain or attributed, one line or several, wrapped or
// truncated, aligned, in a font and colour.
// Lives on the thread that made it, the main thread, like every view.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/View.h"

namespace platform {

enum class BaselineAdjustment { AlignBaselines, AlignCenters, None };

class Label : public View {
    PLATFORM_CLASS(Label, View)

public:
    Label();
    explicit Label(Rect frame);

    const std::string& text() const { return m_text.string(); }
    virtual void setText(const std::string& text);
    const AttributedString& attributedText() const { return m_text; }
    virtual void setAttributedText(const AttributedString& text);
    const Font& font() const { return m_font; }
    virtual void setFont(const Font& font);
    // A style default of every label: each font a label takes, its first
    // one included, passes through this filter (set at launch, e.g. to move
    // faces to a family that has a language's letters). Empty: as given.
    static void setAppearanceFontFilter(std::function<Font(const Font&)> filter);
    [[nodiscard]] static const std::function<Font(const Font&)>& appearanceFontFilter();
    const Color& textColor() const { return m_textColor; }
    void setTextColor(const Color& color);
    const std::optional<Color>& highlightedTextColor() const { return m_highlightedTextColor; }
    void setHighlightedTextColor(std::optional<Color> c) { m_highlightedTextColor = c; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool h);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool e);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment a);
    LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(LineBreakMode m);
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int n);
    // The width multi-line text wraps at for its intrinsic size.
    double preferredMaxLayoutWidth() const { return m_preferredMaxLayoutWidth; }
    void setPreferredMaxLayoutWidth(double w);
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSize; }
    void setAdjustsFontSizeToFitWidth(bool f);
    double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double f) { m_minimumScaleFactor = f; }
    BaselineAdjustment baselineAdjustment() const { return m_baselineAdjustment; }
    void setBaselineAdjustment(BaselineAdjustment b) { m_baselineAdjustment = b; }
    const std::optional<Color>& shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<Color> c) { m_shadowColor = c; }
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size s) { m_shadowOffset = s; }

    // Where the text sits inside `bounds` (vertically centred).
    virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
    virtual void drawText(GraphicsContext& context, const Rect& rect);
    // The laid-out text in the label's current bounds (for finding characters and links).
    TextLayout layoutForBounds() const;
    // Where the laid-out text starts in the label.
    Point textOrigin() const;

    Size sizeThatFits(Size size) const override;
    Size intrinsicContentSize() const override;
    double firstBaselineOffsetFromTop() const override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    void setBounds(const Rect& bounds) override;

protected:
    void init();
    TextStyle style() const;
    void textChanged();

private:
    AttributedString m_text;
    Font m_font { Font::systemFont(17) };
    Color m_textColor { Color::black() };
    std::optional<Color> m_highlightedTextColor;
    bool m_highlighted { false };
    bool m_enabled { true };
    TextAlignment m_alignment { TextAlignment::Natural };
    LineBreakMode m_lineBreakMode { LineBreakMode::TruncateTail };
    int m_numberOfLines { 1 };
    double m_preferredMaxLayoutWidth { 0 };
    bool m_adjustsFontSize { false };
    double m_minimumScaleFactor { 0 };
    BaselineAdjustment m_baselineAdjustment { BaselineAdjustment::AlignBaselines };
    std::optional<Color> m_shadowColor;
    Size m_shadowOffset { 0, -1 };
};

using LabelRef = std::shared_ptr<Label>;

} // namespace platform
