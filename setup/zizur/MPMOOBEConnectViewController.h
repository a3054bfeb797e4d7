#pragma once
// The manual way onto the network: five numbered instructions for joining
// the printer to Wi-Fi from its own control panel, then Next, which tells
// the owner the page finished. The gap between the instructions is fixed
// at the first layout pass and kept after (rotation keeps it). Main thread
// only.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "platform/graphics/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class MPMOOBEConnectViewController : public platform::ViewController, public IMPMOOBEContentViewController {
    PLATFORM_CLASS(MPMOOBEConnectViewController, platform::ViewController)
public:
    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }

    // The five instructions: the number part ("1) ") in the bold face,
    // the text in the regular face, 17 points on a tablet, 15 otherwise.
    [[nodiscard]] static std::array<platform::AttributedString, 5> instructions();
    [[nodiscard]] static double instructionFontSize();
    // The gap between two instructions, fixed at the first layout pass.
    [[nodiscard]] std::optional<double> instructionGap() const { return m_instructionGap; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    // Next's action.
    void onContinueButton();

    // Outlets.
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> messageLabel;
    std::shared_ptr<platform::Button> continueButton;
    std::shared_ptr<platform::ScrollView> scrollView;
    std::array<std::shared_ptr<platform::Label>, 5> instructionLabels;

private:
    void setupInstructions();

    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    std::optional<double> m_instructionGap;
};
