/*
 * Builds the cell's stack of thumbnail, dimming layer and check mark once, at a nominal size of 50
 * by 50 that the resizing masks adapt to the real cell. After that, selection only changes the
 * check mark's visibility and the dimming colour.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPAssetCollectionViewCell.h"

PLATFORM_DEFINE_CLASS(MPAssetCollectionViewCell);

using namespace platform;

MPAssetCollectionViewCell::MPAssetCollectionViewCell()
{
    const unsigned fill = AutoresizingFlexibleWidth | AutoresizingFlexibleHeight;
    imageView = makeView<ImageView>(Rect { 0, 0, 50, 50 });
    imageView->setContentMode(ContentMode::ScaleAspectFill);
    imageView->setClipsToBounds(true);
    imageView->setAutoresizingMask(fill);
    dimmingView = makeView<View>(Rect { 0, 0, 50, 50 });
    dimmingView->setBackgroundColor(Color::clear());
    dimmingView->setAutoresizingMask(fill);
    // The mark ends at 48 of 50, so 2 points stay free at the right and bottom. The flexible left
    // and top margins keep that gap: in an 80 point cell the mark starts at 58.
    checkmarkImageView = makeView<ImageView>(Rect { 28, 28, 20, 20 });
    checkmarkImageView->setImage(Image::named("icon-checkmark"));
    checkmarkImageView->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleTopMargin);
    checkmarkImageView->setHidden(true);
    contentView().addSubview(imageView);
    contentView().addSubview(dimmingView);
    contentView().addSubview(checkmarkImageView);
}

void MPAssetCollectionViewCell::setSelected(bool selected)
{
    CollectionViewCell::setSelected(selected);
    checkmarkImageView->setHidden(!selected);
    dimmingView->setBackgroundColor(selected ? Color::white(0.4, 0.5) : Color::clear());
}
