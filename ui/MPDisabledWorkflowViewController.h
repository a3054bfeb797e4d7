#pragma once
// The screen that says a feature is not available: a title, a picture, an
// optional message and a description. An empty message closes its gap once
// laid out. Lives on the main thread.

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"

class MPDisabledWorkflowViewController : public platform::ViewController {
    PLATFORM_CLASS(MPDisabledWorkflowViewController, platform::ViewController)
public:
    inline static constexpr double kTextSpace = 12;

    MPDisabledWorkflowViewController(std::string title, std::string imageName, std::string description);
    MPDisabledWorkflowViewController(std::string title, std::string imageName, std::string message, std::string description);

    const std::string& titleText() const { return m_titleText; }
    const std::string& imageName() const { return m_imageName; }
    const std::string& descriptionMessage() const { return m_descriptionMessage; }
    const std::string& message() const { return m_message; }
    // 0 plain, 1 picture centred by height.
    [[nodiscard]] unsigned presentationType() const { return m_presentationType; }
    void setPresentationType(unsigned type) { m_presentationType = type; }

    // Fills `view` (constraints to its four edges).
    void showInView(platform::View& view);
    void dismiss();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    [[nodiscard]] unsigned supportedInterfaceOrientations() const override;

    // Outlets.
    std::shared_ptr<platform::Label> textLabel;
    std::shared_ptr<platform::Label> messageLabel;
    std::shared_ptr<platform::ImageView> imageView;
    platform::LayoutConstraintRef vTextSpaceConstraint;
    platform::LayoutConstraintRef imageCenteringByHeightConstraint;

private:
    std::string m_titleText;
    std::string m_imageName;
    std::string m_descriptionMessage;
    std::string m_message;
    unsigned m_presentationType { 0 };
};
