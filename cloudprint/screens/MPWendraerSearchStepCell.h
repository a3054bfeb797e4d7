#pragma once
// The instruction row of the e-mail printing settings section: its own text
// label in grey italics, wrapped, 7 points in from the sides. Its height
// follows the text, never below 17 points on a phone or 44 on a tablet. It
// takes no touches.
// Lives on the main thread, like every view.

#include <string>

#include "ui/MPTableViewCell.h"

class MPWendraerSearchStepCell : public MPTableViewCell {
    PLATFORM_CLASS(MPWendraerSearchStepCell, MPTableViewCell)
public:
    explicit MPWendraerSearchStepCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
        std::string reuseIdentifier = {});

    double minHeight() const;
    [[nodiscard]] double calculateHeigthForWidth(double width) override;
    void layoutSubviews() override;
};
