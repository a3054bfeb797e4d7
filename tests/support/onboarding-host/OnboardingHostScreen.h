#pragma once
// The content screen of the onboarding host tool: the view host in which
// the set-up session's task controllers show their views. The task view
// fills the area under the navigation bar; progress is the decorated
// progress dialog over that area (the task view hidden, the left button
// disabled); alerts are the error's title, suggestion and recovery
// options; the back button takes the left button's place while a page
// asks for it. Once the workflow ends it shows a closing message. Each
// change is printed on stdout ("onboarding-host: ...") for the tests that
// drive the window. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "onboarding/framework/QRBHostProtocols.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/MPDecoratedProgressViewController.h"

class OnboardingHostScreen : public platform::ViewController, public QRBTaskViewHost {
    PLATFORM_CLASS(OnboardingHostScreen, platform::ViewController)
public:
    // `leftAction` runs at a tap on the normal left button.
    explicit OnboardingHostScreen(std::function<void()> leftAction = {});

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // The workflow has ended: the text in the content area, and nothing
    // left for the left button to cancel.
    void showClosingMessage(const std::string& text);

    // QRBTaskViewHost
    void transitionToView(const std::shared_ptr<platform::View>& view) override;
    void startProgress(double progress, const std::string& title, const std::optional<std::string>& stopTitle, std::function<void(int)> handler) override;
    void stopProgress() override;
    void runAlertWithError(const platform::Error& error, std::function<void(int optionIndex)> completionHandler) override;
    void showBackButtonWithHandler(std::function<void()> handler) override;
    void hideBackButton() override;

private:
    void setLeftButtonEnabled(bool enabled);
    void report(const std::string& what) const;

    std::function<void()> m_leftAction;
    std::shared_ptr<platform::BarButtonItem> m_leftItem;
    std::shared_ptr<platform::BarButtonItem> m_backItem;
    std::function<void()> m_backHandler;
    std::shared_ptr<platform::View> m_taskView;
    std::shared_ptr<platform::Label> m_message;
    std::shared_ptr<MPDecoratedProgressViewController> m_progress;
    bool m_progressShown { false };
};
