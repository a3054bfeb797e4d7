#pragma once
// Two controllers side by side on a tablet in landscape (master on the
// left, 320 points wide); in portrait and on a phone the detail fills the
// view and the master is hidden (a phone shows the master alone).
// Lives on the thread that made it, the main thread, like every view
// controller.

#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace platform {

class SplitViewController;

class SplitViewControllerDelegate {
public:
    virtual ~SplitViewControllerDelegate() = default;
    // Whether the master hides in an orientation (portrait: yes by default).
    virtual bool shouldHideViewController(SplitViewController&, ViewController& master, InterfaceOrientation orientation)
    {
        return !isLandscape(orientation);
    }
};

class SplitViewController : public ViewController {
    PLATFORM_CLASS(SplitViewController, ViewController)

public:
    SplitViewController() = default;
    ~SplitViewController() override;

    const std::vector<ViewControllerRef>& viewControllers() const { return m_controllers; }
    void setViewControllers(std::vector<ViewControllerRef> controllers);
    ViewController* masterViewController() const { return m_controllers.empty() ? nullptr : m_controllers[0].get(); }
    ViewController* detailViewController() const { return m_controllers.size() < 2 ? nullptr : m_controllers[1].get(); }
    double masterWidth() const { return 320; }
    bool isMasterShown() const;
    void setDelegate(std::weak_ptr<SplitViewControllerDelegate> d) { m_delegate = std::move(d); }

    void loadView() override;
    void layoutContainer();

private:
    std::vector<ViewControllerRef> m_controllers;
    std::weak_ptr<SplitViewControllerDelegate> m_delegate;
};

} // namespace platform
