/*
 * Gives the three labels of a document cell their fonts, colours and alignment in one static call,
 * keeping no state between cells.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPiPadDocumentTableViewBuilder.h"

#include "ui/MPCellTheme.h"
#include "ui/UIColor+KELColors.h"

using namespace platform;

void MPiPadDocumentTableViewBuilder::setupCell(MPDocumentStorageViewItemCell& cell)
{
    // 0.302 of 255 is about 77. Title and information share this colour, so a change here alters
    // both.
    const Color text(0.302, 0.302, 0.302, 1);
    auto& title = *cell.titleLabel();
    title.setTextColor(text);
    title.setFont(MPCellTheme::regularCustomFontWithSize(18));
    title.setBaselineAdjustment(BaselineAdjustment::AlignCenters);
    title.setTextAlignment(TextAlignment::Left);
    title.setLineBreakMode(LineBreakMode::TruncateMiddle);
    auto& information = *cell.informationLabel();
    information.setTextColor(text);
    information.setFont(MPCellTheme::lightCustomFontWithSize(18));
    information.setBaselineAdjustment(BaselineAdjustment::AlignCenters);
    information.setTextAlignment(TextAlignment::Left);
    auto& details = *cell.detailsInfoLabel();
    details.setTextColor(UIColor_KELColors::controlGrayColorForState(0));
    details.setFont(MPCellTheme::lightCustomFontWithSize(13));
    details.setTextAlignment(TextAlignment::Left);
    // Runs last over all three labels and rounds the frames they already have; a layout that sets
    // new frames afterwards undoes the rounding.
    for (Label* label : { &title, &information, &details }) {
        label->setBackgroundColor(Color::clear());
        label->setFrame(label->frame().integral());
    }
}
