#pragma once
// The agreements as one step of the first launch, for the launch sequence
// until the out-of-box set-up workflow hosts the screen: it presents the
// agreements screen in a navigation controller, plays the workflow's part
// (bar items, finish, leave) and hands the outcome over once the screen
// is dismissed. It keeps itself alive while the screen is shown.
// Lives on the main thread.

#include <functional>
#include <memory>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "app/agreements/MPAgreementsViewController.h"

class MPAgreementsSetupStep : public IMPMOOBEContentViewControllerDelegate,
                              public std::enable_shared_from_this<MPAgreementsSetupStep> {
public:
    // accepted: the user continued with the agreement accepted (options as
    // `MPAgreementsViewController::agreementsOptions`); otherwise the user
    // left set-up and options is 0.
    using Completion = std::function<void(bool accepted, unsigned options)>;

    [[nodiscard]] static std::shared_ptr<MPAgreementsSetupStep> create();

    // Presents the screen modally (full screen) from `presenter`; the
    // completion runs once, after the screen was dismissed.
    void runFromController(const platform::ViewControllerRef& presenter, bool animated, Completion completion);

    // Closes the screen as if the user had left set-up (an incoming URL
    // that interrupts the first launch); the completion runs with NO.
    void cancel(bool animated) { finish(false, 0, animated); }

    const std::shared_ptr<MPAgreementsViewController>& agreementsViewController() const { return m_screen; }
    [[nodiscard]] bool isRunning() const { return static_cast<bool>(m_running); }

    void ZIZURContentViewControllerDidFinish(platform::ViewController& controller) override;
    void ZIZURContentViewControllerWantsDismiss(platform::ViewController& controller, bool animated) override;
    platform::BarButtonItemRef leftBarButtonItemForZIZURContentViewController(platform::ViewController& controller) override;
    platform::BarButtonItemRef rightBarButtonItemForZIZURContentViewController(platform::ViewController&) override { return nullptr; }

private:
    MPAgreementsSetupStep() = default;
    void finish(bool accepted, unsigned options, bool animated);
    void close();

    std::shared_ptr<MPAgreementsViewController> m_screen;
    // The navigation holding the screen, while presented.
    std::weak_ptr<platform::ViewController> m_shown;
    Completion m_completion;
    std::shared_ptr<MPAgreementsSetupStep> m_running;
};
