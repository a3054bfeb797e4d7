#pragma once
// A landscape screen saying that the printer, reached through the e-mail
// printing service, can now be used: the title "Printer Connection", the
// picture of the phone reaching the printer through the cloud, and "This
// printer can now be used from this device.". No flow of the application
// opens it yet. The layout the design keeps in the interface file
// "MPWendraConnectionSchemeView" is built here in code.
// Lives on the main thread.

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPWendraConnectionSchemeViewController : public platform::ViewController {
    PLATFORM_CLASS(MPWendraConnectionSchemeViewController, platform::ViewController)
public:
    static constexpr const char* kNibName = "MPWendraConnectionSchemeView";

    const std::shared_ptr<platform::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<platform::Label>& descriptionLabel() const { return m_descriptionLabel; }

    void loadView() override;
    void viewDidLoad() override;
    // Both landscape orientations only.
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override { return true; }

private:
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<platform::Label> m_descriptionLabel;

};
