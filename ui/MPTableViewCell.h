#pragma once
// The base of the application's table cells: it can inset itself from the
// table's edges by `cellOffset` and answers the self-aligning height query
// (0 here: the row takes the theme builder's 44 points).
// Lives on the main thread, like every view.

#include <string>

#include "platform/ui/TableViewCell.h"
#include "ui/MPSelfAligningTableViewCell.h"

class MPTableViewCell : public platform::TableViewCell, public MPSelfAligningTableViewCell {
    PLATFORM_CLASS(MPTableViewCell, platform::TableViewCell)

public:
    explicit MPTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
        std::string reuseIdentifier = {});

    void setFrame(const platform::Rect& frame) override;
    [[nodiscard]] double calculateHeigthForWidth(double width) override;
    bool hasMargins() const override { return m_hasMargins; }
    void setHasMargins(bool hasMargins) override { m_hasMargins = hasMargins; }
    double cellOffset() const { return m_cellOffset; }
    void setCellOffset(double offset) { m_cellOffset = offset; }
    double prefferedCellHeight() const { return m_prefferedCellHeight; }
    void setPrefferedCellHeight(double height) { m_prefferedCellHeight = height; }

    // The frame `setFrame` passes on for `frame` (unchanged without margins).
    [[nodiscard]] platform::Rect frameWithMargins(platform::Rect frame) const;

private:
    bool m_hasMargins { false };
    double m_cellOffset { 9.0 };
    double m_prefferedCellHeight { 0 };
};
