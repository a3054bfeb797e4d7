/*
 * Declares a view controller with three public text fields, read when its view loads, and a
 * one-method delegate that is told when the user wants to leave. The controller shares ownership
 * of its views but refers to the delegate weakly, so someone else must keep the delegate alive for
 * the button to do anything. The view accessors return null until loadView has run.
 */
#pragma once
// The congratulation screen that replaces the print screen after the first
// successful print started from the tour. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPGuidzAdadeCompletedController;

class IMPGuidzAdadeCompletedControllerDelegate {
public:
    virtual ~IMPGuidzAdadeCompletedControllerDelegate() = default;
    // Called from onButton. The controller does not dismiss itself, so the implementer has to do
    // it.
    virtual void printCompletedControllerWantsToDismiss(MPGuidzAdadeCompletedController& controller) = 0;
};

class MPGuidzAdadeCompletedController : public platform::ViewController {
    PLATFORM_CLASS(MPGuidzAdadeCompletedController, platform::ViewController)

public:
    MPGuidzAdadeCompletedController();

    std::string header;
    std::string message;
    // Left unset, it gets a localized default in viewDidLoad; a later change does not reach the
    // button.
    std::optional<std::string> buttonTitle;
    std::shared_ptr<IMPGuidzAdadeCompletedControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPGuidzAdadeCompletedControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    const std::shared_ptr<platform::Label>& headerLabel() const { return m_headerLabel; }
    const std::shared_ptr<platform::Label>& descriptionLabel() const { return m_descriptionLabel; }
    const std::shared_ptr<platform::Button>& button() const { return m_button; }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void onButton();

private:
    // Weak, so that a delegate which owns this controller does not form a cycle with it.
    std::weak_ptr<IMPGuidzAdadeCompletedControllerDelegate> m_delegate;
    std::shared_ptr<platform::Label> m_headerLabel;
    std::shared_ptr<platform::Label> m_descriptionLabel;
    std::shared_ptr<platform::Button> m_button;
};
