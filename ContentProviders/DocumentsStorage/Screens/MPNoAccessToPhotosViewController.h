#pragma once
// How to let the application reach the photo library, shown by the photos
// holder when access is denied. Lives on the main thread.

#include "ui/MPNoAccessToPrivacyItemViewController.h"

class MPNoAccessToPhotosViewController : public MPNoAccessToPrivacyItemViewController {
    PLATFORM_CLASS(MPNoAccessToPhotosViewController, MPNoAccessToPrivacyItemViewController)
public:
    MPNoAccessToPhotosViewController() = default;
    std::string mainMessage() const override;
    std::string detailMessage() const override;
    std::string tapPrivacyItemMessage() const override;
    std::string privacyItemImageName() const override { return "Icon_7_Photos"; }
    std::string screenTitle() const override;
    double topOffset() const override { return 9; }
    void viewWillAppear(bool animated) override;
};
