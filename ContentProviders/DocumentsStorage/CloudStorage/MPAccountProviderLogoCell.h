#pragma once
// The provider picker's row: the provider's logo, or when it has none a
// text, centred in the row. Lives on the main thread, like every view.

#include "platform/ui/TableViewCell.h"

class MPAccountProviderLogoCell : public platform::TableViewCell {
    PLATFORM_CLASS(MPAccountProviderLogoCell, platform::TableViewCell)

public:
    MPAccountProviderLogoCell() : MPAccountProviderLogoCell(platform::TableViewCellStyle::Default) { }
    explicit MPAccountProviderLogoCell(platform::TableViewCellStyle style, std::string reuseIdentifier = {});

    // Shows the image view when it has an image, else the text, centred.
    void layoutSubviews() override;
};
