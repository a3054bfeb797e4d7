#pragma once
// One photo of the photo grid: the thumbnail filling the cell, a dimming
// view over it and a check mark, both showing only while the cell is
// selected. Lives on the main thread.

#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"

class MPAssetCollectionViewCell : public platform::CollectionViewCell {
    PLATFORM_CLASS(MPAssetCollectionViewCell, platform::CollectionViewCell)
public:
    MPAssetCollectionViewCell();

    [[nodiscard]] std::shared_ptr<platform::Image> image() const { return imageView->image(); }
    void setImage(std::shared_ptr<platform::Image> image) { imageView->setImage(std::move(image)); }
    void setSelected(bool selected) override;

    // Outlets.
    std::shared_ptr<platform::ImageView> imageView;
    std::shared_ptr<platform::View> dimmingView;
    std::shared_ptr<platform::ImageView> checkmarkImageView;
};
