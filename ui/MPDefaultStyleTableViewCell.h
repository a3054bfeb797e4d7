#pragma once
// A cell with a title on the left and a detail on the right. When both do
// not fit, each gets at most half of the width left between the offsets.
// Lives on the main thread, like every view.

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/MPTableViewCell.h"

class MPDefaultStyleTableViewCell : public MPTableViewCell {
    PLATFORM_CLASS(MPDefaultStyleTableViewCell, MPTableViewCell)

public:
    using MPTableViewCell::MPTableViewCell;

    std::string title() const;
    void setTitle(const std::optional<std::string>& title);
    std::string details() const;
    // An empty text counts as none.
    void setDetails(const std::optional<std::string>& details);
    const platform::Font& titleLabelFont();
    void setTitleLabelFont(const platform::Font& font);
    const platform::Font& detailLabelFont();
    void setDetailLabelFont(const platform::Font& font);
    const platform::Color& titleLabelColor();
    void setTitleLabelColor(const platform::Color& color);
    const platform::Color& detailLabelColor();
    void setDetailLabelColor(const platform::Color& color);

    // For rows whose detail is what tells them apart (an account's
    // address): the detail keeps its whole text while it fits the row, the
    // title gives way first (never below a quarter of the row, or its own
    // width when shorter), and a text that still does not fit is cut at its
    // end. Off by default.
    void setDetailsTakePrecedence(bool precedence);
    [[nodiscard]] bool detailsTakePrecedence() const { return m_detailsFirst; }

    // Keeps the title's least width (with the detail first) to the row's real width.
    void layoutSubviews() override;

    // 20 on a tablet, 15 otherwise.
    [[nodiscard]] double defaultOffset() const;
    // 540 on a tablet, otherwise the main screen's width.
    [[nodiscard]] double availableContentWidth() const;

    const std::shared_ptr<platform::Label>& nameLabel();
    const std::shared_ptr<platform::Label>& detailLabel();
    const platform::LayoutConstraintRef& rightTitleConstraint();
    const platform::LayoutConstraintRef& titleWidthConstraint();
    const platform::LayoutConstraintRef& spaceConstraint() const { return m_spaceConstraint; }

private:
    bool hasTitle() const { return m_nameLabel && m_nameLabel->superview(); }
    bool hasDetail() const { return m_detailLabel && m_detailLabel->superview(); }
    double naturalWidth(platform::Label& label) const;
    void placeInContentView(const std::shared_ptr<platform::Label>& label, bool leftEdge);
    void installTitleWidthConstraint(bool install);
    void installRightTitleConstraint(bool install);
    void addSpaceConstraint();
    void setTitleWidth(double width);
    double sharedWidth(double own, double other) const;
    // The title's least width and the labels' priorities while the detail takes precedence.
    void applyDetailsPrecedence();
    // A quarter of the width the row leaves the two texts, or the title's own width when shorter.
    [[nodiscard]] double leastTitleWidth(double rowWidth);

    std::shared_ptr<platform::Label> m_nameLabel;
    std::shared_ptr<platform::Label> m_detailLabel;
    platform::LayoutConstraintRef m_rightTitleConstraint;
    platform::LayoutConstraintRef m_titleWidthConstraint;
    platform::LayoutConstraintRef m_spaceConstraint;
    platform::LayoutConstraintRef m_titleLeft, m_titleCentre, m_detailRight, m_detailCentre;
    platform::LayoutConstraintRef m_titleLeastWidth;
    bool m_detailsFirst { false };
};
