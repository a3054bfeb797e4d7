#pragma once
// What the photo-albums task needs of the multi-photo print screen, which
// lives above it and is made by class name ("MPComplexImagzAdadeViewController"):
// the screen adopts this beside GBPrintViewController, and hears of changes
// to its album's photos as an album delegate while the task shows it.
// Lives on the main thread.

#include <vector>

#include "ContentProviders/DocumentsStorage/MPAsset.h"
#include "ContentProviders/DocumentsStorage/MPAssetsGroup.h"
#include "printui/screens/GBPrintViewController.h"

class MPMultiPhotoPrintScreen : public MPAssetsGroupDelegate {
public:
    static constexpr const char* kClassName = "MPComplexImagzAdadeViewController";
    // The initialiser; false stands for a nil screen.
    [[nodiscard]] virtual bool initWithImages(const std::vector<MPAssetRef>& assets, const GBPrintViewController::Parameters& parameters) = 0;
};
