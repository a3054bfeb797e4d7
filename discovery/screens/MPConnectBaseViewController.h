#pragma once
// The base of the printer selection flow's pages: shows the finish button
// that the flow hands it (its skip button) as the right bar button, keeps a
// back button for its container and the set-up content delegate.
// Lives on the main thread.

#include <memory>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ViewController.h"

class MPSetupDeviceContentViewController;

class MPSetupDeviceContentViewControllerDelegate {
public:
    virtual ~MPSetupDeviceContentViewControllerDelegate() = default;
    virtual void setupDeviceContentViewControllerDidFinish(MPSetupDeviceContentViewController& controller) = 0;
};

class MPSetupDeviceContentViewController {
public:
    virtual ~MPSetupDeviceContentViewController() = default;
    [[nodiscard]] virtual std::shared_ptr<platform::BarButtonItem> finishButton() const = 0;
    virtual void setFinishButton(std::shared_ptr<platform::BarButtonItem> item) = 0;
    [[nodiscard]] virtual std::shared_ptr<platform::BarButtonItem> backButton() const = 0;
    virtual void setBackButton(std::shared_ptr<platform::BarButtonItem> item) = 0;
    [[nodiscard]] virtual std::shared_ptr<MPSetupDeviceContentViewControllerDelegate> setupDeviceContentDelegate() const = 0;
    virtual void setSetupDeviceContentDelegate(std::weak_ptr<MPSetupDeviceContentViewControllerDelegate> delegate) = 0;
};

class MPConnectBaseViewController : public platform::ViewController, public MPSetupDeviceContentViewController {
    PLATFORM_CLASS(MPConnectBaseViewController, platform::ViewController)
public:
    void viewDidLoad() override;

    std::shared_ptr<platform::BarButtonItem> finishButton() const override { return m_finishButton; }
    // Shown at once as the right bar button, whether or not the view is loaded.
    void setFinishButton(std::shared_ptr<platform::BarButtonItem> item) override;
    std::shared_ptr<platform::BarButtonItem> backButton() const override { return m_backButton; }
    void setBackButton(std::shared_ptr<platform::BarButtonItem> item) override { m_backButton = std::move(item); }
    std::shared_ptr<MPSetupDeviceContentViewControllerDelegate> setupDeviceContentDelegate() const override
    {
        return m_contentDelegate.lock();
    }
    void setSetupDeviceContentDelegate(std::weak_ptr<MPSetupDeviceContentViewControllerDelegate> delegate) override
    {
        m_contentDelegate = std::move(delegate);
    }

private:
    std::shared_ptr<platform::BarButtonItem> m_finishButton;
    std::shared_ptr<platform::BarButtonItem> m_backButton;
    std::weak_ptr<MPSetupDeviceContentViewControllerDelegate> m_contentDelegate;
};
