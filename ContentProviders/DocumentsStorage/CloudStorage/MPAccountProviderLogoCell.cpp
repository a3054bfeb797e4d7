/*
 * Lays out one table row that shows either its image view or its text label. The constructor sets
 * the fixed looks; layoutSubviews() picks the view from the image present at that moment, so a row
 * whose image changes needs a fresh layout pass.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProviderLogoCell.h"

#include <cmath>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPAccountProviderLogoCell);

MPAccountProviderLogoCell::MPAccountProviderLogoCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
    textLabel().setTextAlignment(platform::TextAlignment::Center);
    if (auto manager = MPUIManaging::sharedManager())
        if (auto builder = manager->defaultUIBuilder())
            textLabel().setFont(builder->regularCustomFontWithSize(13));
    textLabel().setBackgroundColor(platform::Color::clear());
    imageView().setBackgroundColor(platform::Color::clear());
    setSeparatorInset({});
    setLayoutMargins({});
}

void MPAccountProviderLogoCell::layoutSubviews()
{
    // The base places both views, so it has to run before the frame set below.
    TableViewCell::layoutSubviews();
    platform::View& image = imageView();
    platform::View& text = textLabel();
    const bool showImage = imageView().image() != nullptr;
    platform::View& shown = showImage ? image : text;
    platform::View& other = showImage ? text : image;
    shown.sizeToFit();
    shown.setHidden(false);
    const platform::Rect content = contentView().bounds();
    platform::Rect frame = shown.frame();
    // The origin is rounded down and the size up to whole units: a 101 wide logo in a 320 wide row
    // starts at 109, not 109.5.
    frame.origin.x = std::floor((content.width() - frame.width()) / 2);
    frame.origin.y = std::floor((content.height() - frame.height()) / 2);
    frame.size.width = std::ceil(frame.size.width);
    frame.size.height = std::ceil(frame.size.height);
    shown.setFrame(frame);
    other.setHidden(true);
}
