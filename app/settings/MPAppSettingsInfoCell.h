#pragma once
// The information-text cell of the application's settings screens: no cell
// margins, and the text 20 points in from the sides on a tablet, 15 on a
// phone. Lives on the main thread, like every view.

#include <string>

#include "ui/MPSelfAligningInfoCell.h"

class MPAppSettingsInfoCell : public MPSelfAligningInfoCell {
    PLATFORM_CLASS(MPAppSettingsInfoCell, MPSelfAligningInfoCell)

public:
    explicit MPAppSettingsInfoCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
        std::string reuseIdentifier = {});

    bool hasMargins() const override { return false; }
};
