#pragma once
// A plain start screen: a named logo centred over an optional named
// background, on the shared light grey. The tablet files browser shows it as
// its empty preview pane. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

class MPStartScreenViewController : public platform::ViewController {
    PLATFORM_CLASS(MPStartScreenViewController, platform::ViewController)
public:
    MPStartScreenViewController() = default;
    // Either name may be missing.
    MPStartScreenViewController(std::optional<std::string> logoImageName, std::optional<std::string> backgroundImageName);

    [[nodiscard]] const std::optional<std::string>& logoImageName() const { return m_logoImageName; }
    [[nodiscard]] const std::optional<std::string>& backgroundImageName() const { return m_backgroundImageName; }
    // Made on first read when the matching name is given; none otherwise.
    std::shared_ptr<platform::ImageView> backgroundView();
    std::shared_ptr<platform::ImageView> logoImageView();

    void viewDidLoad() override;
    bool shouldAutorotate() const override { return true; }
    // Landscape on a tablet, portrait otherwise.
    unsigned supportedInterfaceOrientations() const override;

private:
    std::optional<std::string> m_logoImageName;
    std::optional<std::string> m_backgroundImageName;
    std::shared_ptr<platform::ImageView> m_backgroundView;
    std::shared_ptr<platform::ImageView> m_logoImageView;
};
