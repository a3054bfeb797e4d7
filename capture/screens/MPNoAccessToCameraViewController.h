#pragma once
// How to let the application use the camera, shown by the camera
// container when access is refused. Lives on the main thread.

#include "ui/MPNoAccessToPrivacyItemViewController.h"

class MPNoAccessToCameraViewController : public MPNoAccessToPrivacyItemViewController {
    PLATFORM_CLASS(MPNoAccessToCameraViewController, MPNoAccessToPrivacyItemViewController)
public:
    MPNoAccessToCameraViewController() = default;
    std::string mainMessage() const override;
    std::string detailMessage() const override;
    std::string tapPrivacyItemMessage() const override;
    std::string privacyItemImageName() const override { return "Camera"; }
    std::string screenTitle() const override;
    double topOffset() const override;
    void viewWillAppear(bool animated) override;
};
