#pragma once
// The wrapped-text view above or below a table section. It sizes itself to
// its text for a width given in advance (`estimatedWidth`), so a screen can
// answer the header or footer height from its frame.
// Lives on the main thread, like every view.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

class MPHeaderFooterTableView : public platform::View {
    PLATFORM_CLASS(MPHeaderFooterTableView, platform::View)

public:
    explicit MPHeaderFooterTableView(platform::Rect frame = {});

    const std::shared_ptr<platform::Label>& textLabel() const { return m_textLabel; }
    const std::string& title() const { return m_textLabel->text(); }
    void setTitle(const std::string& title);
    platform::TextAlignment titleAlignment() const { return m_textLabel->textAlignment(); }
    void setTitleAlignment(platform::TextAlignment alignment) { m_textLabel->setTextAlignment(alignment); }
    const platform::Font& titleFont() const { return m_textLabel->font(); }
    void setTitleFont(const platform::Font& font) { m_textLabel->setFont(font); }
    const platform::Color& titleColor() const { return m_textLabel->textColor(); }
    void setTitleColor(const platform::Color& color) { m_textLabel->setTextColor(color); }
    const platform::EdgeInsets& insets() const { return m_insets; }
    void setInsets(const platform::EdgeInsets& insets);
    double estimatedWidth() const { return m_estimatedWidth; }
    void setEstimatedWidth(double width);
    const platform::LayoutConstraintRef& heightConstraint()
    {
        ensureConstraints();
        return m_heightConstraint;
    }

    // As wide as the text needs within the estimated width, as high as the
    // wrapped text plus the top and bottom insets.
    platform::Size sizeThatFits(platform::Size size) const override;
    void didMoveToSuperview() override;
    void layoutSubviews() override;

private:
    void ensureConstraints();

    std::shared_ptr<platform::Label> m_textLabel;
    double m_estimatedWidth { 0 };
    std::vector<platform::LayoutConstraintRef> m_hConstraints;
    std::vector<platform::LayoutConstraintRef> m_vConstraints;
    platform::LayoutConstraintRef m_heightConstraint;
    platform::EdgeInsets m_insets {};
};
