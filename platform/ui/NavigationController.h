#pragma once
// A stack of controllers with a navigation bar over the top one and an
// optional toolbar under it: push, pop, pop to root, with appearance
// callbacks in the platform's order.
// Lives on the thread that made it, the main thread, like every view
// controller.

#include <memory>
#include <vector>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

namespace platform {

class NavigationController;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController&, ViewController&, bool animated) { }
    virtual void didShowViewController(NavigationController&, ViewController&, bool animated) { }
};

class NavigationController : public ViewController {
    PLATFORM_CLASS(NavigationController, ViewController)

public:
    NavigationController();
    explicit NavigationController(const ViewControllerRef& root);
    ~NavigationController() override;

    const std::vector<ViewControllerRef>& viewControllers() const { return m_stack; }
    virtual void setViewControllers(std::vector<ViewControllerRef> controllers, bool animated = false);
    virtual void pushViewController(const ViewControllerRef& controller, bool animated);
    virtual ViewControllerRef popViewController(bool animated);
    virtual std::vector<ViewControllerRef> popToRootViewController(bool animated);
    virtual std::vector<ViewControllerRef> popToViewController(const ViewController* controller, bool animated);
    ViewController* topViewController() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    // The top controller, or what it presents.
    ViewController* visibleViewController() const;

    NavigationBar& navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    Toolbar& toolbar();
    bool isToolbarHidden() const { return m_toolbarHidden; }
    void setToolbarHidden(bool hidden, bool animated = false);
    void setDelegate(std::weak_ptr<NavigationControllerDelegate> d) { m_delegate = std::move(d); }
    std::shared_ptr<NavigationControllerDelegate> delegate() const { return m_delegate.lock(); }

    void loadView() override;
    void toolbarItemsChanged(ViewController* controller);
    // Places the bar, the toolbar and the top controller's view.
    void layoutContainer();
    // In a popover the navigation controller takes its top's preferred size.
    void preferredContentSizeDidChangeForChild(ViewController& child) override;
    // Whether a transition is running (pushes and pops wait for it).
    bool isTransitioning() const { return m_transitioning; }

private:
    void transition(ViewControllerRef from, ViewControllerRef to, bool animated, bool pushing,
        std::vector<ViewControllerRef> removed);
    bool isShowing() const;
    // Moves a bar in or out of view, animated when asked and shown.
    void slideBar(bool& hidden, bool& sliding, unsigned& generation, bool hide, bool animated);

    std::vector<ViewControllerRef> m_stack;
    std::shared_ptr<NavigationBar> m_bar;
    std::shared_ptr<Toolbar> m_toolbar;
    bool m_barHidden { false };
    bool m_toolbarHidden { true };
    // A hidden bar still on screen while it slides away (or in).
    bool m_barSliding { false };
    bool m_toolbarSliding { false };
    unsigned m_barSlides { 0 };
    unsigned m_toolbarSlides { 0 };
    bool m_transitioning { false };
    // Counts the transitions begun, so one that a newer transition overtook
    // (a pop that starts while a push still slides) knows it is no longer
    // the one on screen, and which controllers the newer one took over.
    unsigned m_transitionGeneration { 0 };
    std::weak_ptr<ViewController> m_transitionFrom;
    std::weak_ptr<ViewController> m_transitionTo;
    std::weak_ptr<NavigationControllerDelegate> m_delegate;
};

using NavigationControllerRef = std::shared_ptr<NavigationController>;

} // namespace platform
