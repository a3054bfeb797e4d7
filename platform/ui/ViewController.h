#pragma once
// A view controller: owns a view that it loads on first use, hears the
// appearance of that view in the platform's order, contains child
// controllers, presents other controllers modally, and answers for
// rotation, navigation items and toolbars.
//
// Lives on the thread that made it (the main thread in the application);
// Debug builds check that at the entry points.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace platform {

class BarButtonItem;
class NavigationController;
class NavigationItem;
class PopoverPresentationController;
class SplitViewController;
class ViewController;
class Window;

using ViewControllerRef = std::shared_ptr<ViewController>;

enum class ModalPresentationStyle { FullScreen = 0, PageSheet = 1, FormSheet = 2, CurrentContext = 3, Custom = 4, OverFullScreen = 5, OverCurrentContext = 6, Popover = 7, None = -1 };
enum class ModalTransitionStyle { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2, PartialCurl = 3 };
enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

class ViewController : public Responder {
    PLATFORM_CLASS(ViewController, Responder)

public:
    ViewController();
    ~ViewController() override;
    std::shared_ptr<ViewController> selfRef() { return std::static_pointer_cast<ViewController>(shared_from_this()); }

    // The view, loaded (loadView, then viewDidLoad) on first access.
    ViewRef view();
    ViewRef viewIfLoaded() const { return m_view; }
    bool isViewLoaded() const { return static_cast<bool>(m_view); }
    void setView(const ViewRef& view);
    // Makes a plain view the size of the screen. Screens built from an
    // interface file build their views here (or in viewDidLoad) in code.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated) { }
    virtual void viewDidAppear(bool animated) { }
    virtual void viewWillDisappear(bool animated) { }
    virtual void viewDidDisappear(bool animated) { }
    virtual void viewWillLayoutSubviews() { }
    virtual void viewDidLayoutSubviews() { }
    virtual void updateViewConstraints() { }
    virtual void didReceiveMemoryWarning() { }
    AppearanceState appearanceState() const { return m_appearance; }
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }
    bool isMovingToParentViewController() const { return m_movingToParent; }
    bool isMovingFromParentViewController() const { return m_movingFromParent; }
    // Calls viewWillAppear/viewWillDisappear now and the did-variant at
    // endAppearanceTransition, forwarding to the children.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // Whether children hear appearance from this controller automatically.
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
    const std::string& nibName() const { return m_nibName; }
    void setNibName(std::string name) { m_nibName = std::move(name); }

    // Title and bars.
    const std::string& title() const { return m_title; }
    virtual void setTitle(const std::string& title);
    NavigationItem& navigationItem();
    std::shared_ptr<NavigationItem> navigationItemRef();
    const std::vector<std::shared_ptr<BarButtonItem>>& toolbarItems() const { return m_toolbarItems; }
    void setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBar; }
    void setHidesBottomBarWhenPushed(bool flag) { m_hidesBottomBar = flag; }
    std::shared_ptr<BarButtonItem> editButtonItem();
    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated);

    // Containment.
    ViewController* parentViewController() const { return m_parent; }
    const std::vector<ViewControllerRef>& childViewControllers() const { return m_children; }
    void addChildViewController(const ViewControllerRef& child);
    void removeFromParentViewController();
    virtual void willMoveToParentViewController(ViewController* parent) { }
    virtual void didMoveToParentViewController(ViewController* parent) { }
    NavigationController* navigationController() const;
    SplitViewController* splitViewController() const;

    // Modal presentation.
    void presentViewController(const ViewControllerRef& controller, bool animated, std::function<void()> completion = {});
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const { return m_presented.get(); }
    ViewControllerRef presentedViewControllerRef() const { return m_presented; }
    ViewController* presentingViewController() const;
    ModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    void setModalPresentationStyle(ModalPresentationStyle style) { m_presentationStyle = style; }
    ModalTransitionStyle modalTransitionStyle() const { return m_transitionStyle; }
    void setModalTransitionStyle(ModalTransitionStyle style) { m_transitionStyle = style; }
    bool isModalInPopover() const { return m_modalInPopover; }
    void setModalInPopover(bool flag) { m_modalInPopover = flag; }
    Size preferredContentSize() const { return m_preferredContentSize; }
    // A change reaches the parent, and a popover showing this controller
    // follows it (animated).
    virtual void setPreferredContentSize(Size size);
    // A child's preferred size changed; containers that take their child's
    // size (a navigation controller its top) override it.
    virtual void preferredContentSizeDidChangeForChild(ViewController& child) { }
    // The popover presentation of a controller whose style is Popover.
    PopoverPresentationController* popoverPresentationController();
    std::shared_ptr<PopoverPresentationController> popoverPresentationControllerRef();

    // Rotation.
    virtual bool shouldAutorotate() const { return true; }
    // All but upside down on a phone, all four on a tablet.
    virtual unsigned supportedInterfaceOrientations() const;
    virtual InterfaceOrientation preferredInterfaceOrientationForPresentation() const;
    InterfaceOrientation interfaceOrientation() const;
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation orientation, double duration) { }
    virtual void willAnimateRotationToInterfaceOrientation(InterfaceOrientation orientation, double duration) { }
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from) { }
    virtual void viewWillTransitionToSize(Size size) { }
    virtual bool prefersStatusBarHidden() const { return false; }

    // The space the bars above and below take in the view.
    double topLayoutGuideLength() const;
    double bottomLayoutGuideLength() const;

    Responder* nextResponder() const override;
    std::string description() const override;

    // Machinery used by the containers; not for screens.
    void setParent(ViewController* parent) { m_parent = parent; }
    void setPresenting(ViewController* presenting) { m_presenting = presenting; }
    void setPresented(ViewControllerRef presented) { m_presented = std::move(presented); }
    void setMovingToParent(bool f) { m_movingToParent = f; }
    void setMovingFromParent(bool f) { m_movingFromParent = f; }
    void setBeingPresented(bool f) { m_beingPresented = f; }
    void setBeingDismissed(bool f) { m_beingDismissed = f; }
    Window* window() const;
    // The view's layout pass tells its controller.
    void viewLayoutWillRun() { viewWillLayoutSubviews(); }
    void viewLayoutDidRun() { viewDidLayoutSubviews(); }
    // A controller whose view is in a window.
    bool isViewVisible() const;

private:
    ViewRef m_view;
    std::string m_title;
    std::string m_nibName;
    std::shared_ptr<NavigationItem> m_navigationItem;
    std::vector<std::shared_ptr<BarButtonItem>> m_toolbarItems;
    std::shared_ptr<BarButtonItem> m_editButtonItem;
    bool m_hidesBottomBar { false };
    bool m_editing { false };
    ViewController* m_parent { nullptr };
    std::vector<ViewControllerRef> m_children;
    ViewControllerRef m_presented;
    ViewController* m_presenting { nullptr };
    ModalPresentationStyle m_presentationStyle { ModalPresentationStyle::FullScreen };
    ModalTransitionStyle m_transitionStyle { ModalTransitionStyle::CoverVertical };
    bool m_modalInPopover { false };
    Size m_preferredContentSize;
    std::shared_ptr<PopoverPresentationController> m_popover;
    AppearanceState m_appearance { AppearanceState::Disappeared };
    bool m_appearanceAnimated { false };
    bool m_beingPresented { false };
    bool m_beingDismissed { false };
    bool m_movingToParent { false };
    bool m_movingFromParent { false };
};

} // namespace platform
