#pragma once
// A cell with a title and a detail that stand side by side (value style, 1)
// while they fit on one line and stack (subtitle style, 3) when they do
// not; on a tablet it always keeps the value style. Its height follows the
// style and the wrapped texts, never below 48 points.
// Lives on the main thread, like every view.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/MPTableViewCell.h"

class MPDynamicStyleTableViewCell : public MPTableViewCell {
    PLATFORM_CLASS(MPDynamicStyleTableViewCell, MPTableViewCell)

public:
    static constexpr long kValueStyle = 1;
    static constexpr long kSubtitleStyle = 3;

    // `style` is a platform cell style number: 1 value, 3 subtitle.
    explicit MPDynamicStyleTableViewCell(long style = kValueStyle, std::string reuseIdentifier = {});

    // These replace the platform cell's own labels.
    const std::shared_ptr<platform::Label>& textLabel();
    const std::shared_ptr<platform::Label>& detailTextLabel();
    long style() const { return m_style; }
    void setStyle(long style) { m_style = style; }

    [[nodiscard]] double labelWidthForCellWidth(double cellWidth) const;
    [[nodiscard]] long determineStyle();
    void setUpStyle(long style);
    void updateConstraints() override;
    void layoutSubviews() override;
    [[nodiscard]] double calculateHeigthForWidth(double width) override;

    const std::vector<platform::LayoutConstraintRef>& styleSubtitleConstrains();
    const std::vector<platform::LayoutConstraintRef>& styleValue1Constrains();

private:
    class ObservedLabel;
    void setupContent();
    void textDidChange(platform::Label& label);
    void installConstraints(const std::vector<platform::LayoutConstraintRef>& constraints, bool install);

    std::shared_ptr<platform::Label> m_textLabel;
    std::shared_ptr<platform::Label> m_detailTextLabel;
    long m_style { kValueStyle };
    std::vector<platform::LayoutConstraintRef> m_styleSubtitleConstrains;
    std::vector<platform::LayoutConstraintRef> m_styleValue1Constrains;
};
