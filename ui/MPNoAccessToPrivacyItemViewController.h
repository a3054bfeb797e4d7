#pragma once
// The screen that explains, step by step with the system's own icons, how
// to let the application reach the photos or the camera in the device's
// settings. Abstract: the photos and camera screens supply the texts and
// the privacy item's icon. Lives on the main thread.

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"

class MPNoAccessToPrivacyItemViewController : public platform::ViewController {
    PLATFORM_CLASS(MPNoAccessToPrivacyItemViewController, platform::ViewController)
public:
    [[nodiscard]] virtual std::string mainMessage() const = 0;
    [[nodiscard]] virtual std::string detailMessage() const = 0;
    [[nodiscard]] virtual std::string tapPrivacyItemMessage() const = 0;
    [[nodiscard]] virtual std::string privacyItemImageName() const = 0;
    [[nodiscard]] virtual std::string screenTitle() const = 0;
    [[nodiscard]] virtual double topOffset() const { return 0; }

    // Step 1: "open Settings" naming the device's model.
    [[nodiscard]] static std::string openSettingsString();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void setup();

    // Outlets.
    std::shared_ptr<platform::Label> mainMessageLabel, detailsMessageLabel, openSettingsLabel, tapPrivacyLabel, tapPrivacyItemLabel,
        presswickOnLabel;
    std::shared_ptr<platform::ImageView> openSettingsImageView, tapPrivacyImageView, tapPhotosImageView, presswickOnImageView;
    platform::LayoutConstraintRef topOffsetConstrain;
};
