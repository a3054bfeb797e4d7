#pragma once
// The onboarding step's first page: what the maker's cloud account gives,
// an activity indicator while the onboarding session prepares its first
// task, then Continue. Continue runs the block given to
// finishPrepareWithCompletion once; before that it does nothing. Bar items
// come from the delegate (the workflow host). Main thread only.

#include <functional>
#include <memory>

#include "app/agreements/IMPMOOBEContentViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPActivityIndicatorView;

class MPULMPrepareToConnectViewController : public platform::ViewController, public IMPMOOBEContentViewController {
    PLATFORM_CLASS(MPULMPrepareToConnectViewController, platform::ViewController)
public:
    std::shared_ptr<IMPMOOBEContentViewControllerDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPMOOBEContentViewControllerDelegate> delegate) override { m_delegate = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    // Keeps the block, stops and hides the indicator, shows Continue.
    void finishPrepareWithCompletion(std::function<void()> completion);
    // Continue's action.
    void continueAction();
    [[nodiscard]] bool hasCompletion() const { return static_cast<bool>(m_completion); }

    // Outlets.
    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::Label> descriptionLabel;
    std::shared_ptr<platform::Label> firstItemLabel;
    std::shared_ptr<platform::Label> secondItemLabel;
    std::shared_ptr<platform::Button> continueButton;
    std::shared_ptr<MPActivityIndicatorView> activityIndicator;

private:
    std::weak_ptr<IMPMOOBEContentViewControllerDelegate> m_delegate;
    std::function<void()> m_completion;
};
