#pragma once
// The onboarding step's content page: the view host in which the
// onboarding client's task controllers show their views, with a progress
// overlay, a back button on demand, and alerts made from the client's
// errors (one button per recovery option, the first being the cancel
// button; an error without options gets a single "cOk", so the alert can
// always be dismissed). Alerts go to the delegate's queue (the workflow
// host). Bar items come from the delegate. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "onboarding/framework/QRBHostProtocols.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

class MPProgressViewController;

class IMPULMContentViewControllerDelegate {
public:
    virtual ~IMPULMContentViewControllerDelegate() = default;
    // Shows the alert in its turn; the block gets the tapped button's index.
    virtual void presentAlertView(const std::shared_ptr<platform::AlertView>& alert, std::function<void(int index)> handler) = 0;
};

class MPULMContentViewController : public platform::ViewController, public IMPMOOBEContentViewController, public QRBTaskViewHost {
    PLATFORM_CLASS(MPULMContentViewController, platform::ViewController)
public:
    ~MPULMContentViewController() override;

    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    // The delegate must also adopt IMPULMContentViewControllerDelegate.
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;

    // The host's progress handler.
    void showProgressTitle(const std::string& title);

    // QRBTaskViewHost.
    void transitionToView(const std::shared_ptr<platform::View>& view) override;
    // Only the title is shown: there is no stop button.
    void startProgress(double progress, const std::string& title, const std::optional<std::string>& stopTitle,
        std::function<void(int)> handler) override;
    void stopProgress() override;
    void runAlertWithError(const platform::Error& error, std::function<void(int optionIndex)> completionHandler) override;
    void showBackButtonWithHandler(std::function<void()> handler) override;
    void hideBackButton() override;

    // The back button's action.
    void back();

    // Made on first use.
    const std::shared_ptr<MPProgressViewController>& progressViewController();
    const std::shared_ptr<platform::View>& QRBTaskContentView() const { return m_taskContentView; }
    // The alert runAlertWithError makes for the error.
    [[nodiscard]] static std::shared_ptr<platform::AlertView> alertForError(const platform::Error& error);

private:
    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    std::shared_ptr<platform::View> m_taskContentView;
    std::shared_ptr<MPProgressViewController> m_progressViewController;
    std::function<void()> m_actionHandler;
};
