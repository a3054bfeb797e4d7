#pragma once
// The ink subscription screen: the printer is enrolled, its cartridges are
// looked after by the subscription, whose page the button opens in the
// browser (nothing happens when no page is configured). A close button on a
// tablet, where the tile presents it; a back button on a phone.
// Main thread only.

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPTindleViewController : public platform::ViewController {
    PLATFORM_CLASS(MPTindleViewController, platform::ViewController)
public:
    MPTindleViewController() = default;

    std::string title();
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void setup();
    void setupActionButton();
    void goToVQTindle();

    // Outlets.
    std::shared_ptr<platform::Label> tindleTitle;
    std::shared_ptr<platform::Label> tindleMessageLabel;
    std::shared_ptr<platform::Label> tindleAdditionMessageLabel;
    std::shared_ptr<platform::Button> actionButton;
};
