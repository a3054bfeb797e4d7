#pragma once
// The base of the e-mail printing registration screens: a screen that is a
// background task for its whole life (registered with the application's
// background-task manager), with the registration flow as its delegate.
// Main thread only.

#include <memory>

#include "core/system/MPBackgroundTask.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class MPRegistrationViewController;

// The registration flow (MPWendraRegistrationController). Every operation
// optional: the flags say which ones a delegate answers.
class MPRegistrationViewControllerDelegate {
public:
    virtual ~MPRegistrationViewControllerDelegate() = default;
    // The screens are done: back to the screen that started the flow.
    virtual void registrationControllerDidFinish(MPRegistrationViewController&, bool animated) { }
    // Pushes `next` unless it is on top already.
    virtual void registrationControllerRequiresToShowViewController(MPRegistrationViewController&,
        const platform::ViewControllerRef& next) { }
    // Chooses the first screen again in place of the flow's screens.
    virtual void registrationControllerRequiresRestartRegistration(MPRegistrationViewController&) { }
    [[nodiscard]] virtual bool answersRequiresToShowViewController() const { return false; }
    [[nodiscard]] virtual bool answersRequiresRestartRegistration() const { return false; }
};

class MPRegistrationViewController : public platform::ViewController, public MPBackgroundTask {
    PLATFORM_CLASS(MPRegistrationViewController, platform::ViewController)
public:
    MPRegistrationViewController();
    ~MPRegistrationViewController() override;

    [[nodiscard]] std::shared_ptr<MPRegistrationViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPRegistrationViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] bool animationDisabled() const { return m_animationDisabled; }
    void setAnimationDisabled(bool disabled) { m_animationDisabled = disabled; }
    [[nodiscard]] virtual std::shared_ptr<platform::ScrollView> scrollView() const { return nullptr; }

    [[nodiscard]] unsigned supportedInterfaceOrientations() const override;
    [[nodiscard]] bool shouldAutorotate() const override;

    // The themed back button and the builder's navigation bar.
    void setupNavigationBar();
    void notifyDelegateDidFinish();
    // Leaves the flow; every screen says how.
    virtual void cancel() = 0;

    // MPBackgroundTask.
    [[nodiscard]] std::shared_ptr<MPBackgroundTaskDelegate> backgroundTaskDelegate() const override { return m_backgroundTaskDelegate.lock(); }
    void setBackgroundTaskDelegate(const std::shared_ptr<MPBackgroundTaskDelegate>& delegate) override { m_backgroundTaskDelegate = delegate; }
    void reportBackgroundTaskFinished();

private:
    std::weak_ptr<MPRegistrationViewControllerDelegate> m_delegate;
    std::weak_ptr<MPBackgroundTaskDelegate> m_backgroundTaskDelegate;
    bool m_animationDisabled { false };
    bool m_registered { false };
};
