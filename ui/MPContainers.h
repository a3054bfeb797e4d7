/*
 * Lets one controller's content live inside another: each container here owns its content through
 * shared pointers and acts as its parent controller. The caller hands the content over, the
 * container makes it a child when its view loads or in a setter, and later callbacks or
 * constraints size it. Background and separator views are made by their getters on first call, so
 * go through the getters and not the fields, which may still be null.
 */
#pragma once
// Small container controllers that screens wrap their content in: a modal
// sheet with a white top and a bottom-edge image, a dialog centred over the
// application window, a dimming overlay that fades its content in and out,
// a screen holding a navigation controller of its own, and a two-pane
// split with a 320-point left pane. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"
#include "ui/MPNavigationController.h"
#include "ui/MPPopoverContentViews.h"

// create() adds the image parts after construction, when virtual calls reach the three names
// below; calls made from a base constructor would not.
class MPModalContentBackgroundView : public MPPopoverContentBackgroundView {
    PLATFORM_CLASS(MPModalContentBackgroundView, MPPopoverContentBackgroundView)
public:
    using MPPopoverContentBackgroundView::MPPopoverContentBackgroundView;
    [[nodiscard]] static std::shared_ptr<MPModalContentBackgroundView> create(platform::Rect frame);
    std::string topResourceName() const override { return "ModalArea_Top"; }
    std::string centerResourceName() const override { return "ModalArea_Center_524"; }
    std::string bottomResourceName() const override { return "ModalArea_Bottom"; }
};

// What a modal container's content offers.
class MPModalContentController {
public:
    virtual ~MPModalContentController() = default;
    virtual std::shared_ptr<platform::View> contentBackgroundView() const = 0;
    // MPModalViewController calls it when its own view loads, with a view of empty frame; sizing
    // and placing that view is up to the content.
    virtual void setContentBackgroundView(std::shared_ptr<platform::View> view) = 0;
};

// The content is fixed at creation: there is no setter, so other content needs another container.
class MPModalViewController : public platform::ViewController {
    PLATFORM_CLASS(MPModalViewController, platform::ViewController)
public:
    MPModalViewController() = default;
    // The content must also adopt MPModalContentController to get its background.
    [[nodiscard]] static std::shared_ptr<MPModalViewController> create(platform::ViewControllerRef content);

    const platform::ViewControllerRef& contentController() const { return m_content; }
    // Passes on the content's title, so it needs a container made with non-null content.
    const std::string& title() const { return m_content->title(); }
    platform::View& topBackground();
    platform::ImageView& bottomBackground();
    [[nodiscard]] platform::Rect contentFrame();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override { return platform::OrientationMaskLandscape; }
    bool shouldAutorotate() const override { return true; }

private:
    platform::ViewControllerRef m_content;
    std::shared_ptr<platform::View> m_topBackground;
    std::shared_ptr<platform::ImageView> m_bottomBackground;
};

// Set the dialog first, since show() turns the dialog it finds when the system version is below
// 80000; dismiss() ends the observation that show() began.
class MPCustomModalViewController : public platform::ViewController {
    PLATFORM_CLASS(MPCustomModalViewController, platform::ViewController)
public:
    ~MPCustomModalViewController() override;
    const platform::ViewControllerRef& dialogViewController() const { return m_dialog; }
    void setDialogViewController(platform::ViewControllerRef dialog);
    void viewDidLoad() override;
    void show();
    void dismiss();
    void applyInterfaceOrientation(platform::InterfaceOrientation orientation, bool animated);

private:
    platform::ViewControllerRef m_dialog;
    // Holds a token only after a show() that had to observe orientation changes, until dismiss()
    // or destruction; empty means nothing to remove.
    std::optional<platform::NotificationCenter::ObserverToken> m_observer;
};

// Takes the container's height from the content's preferredContentSize at each layout pass, so
// content must keep that value current. showInViewController() adds the overlay to a parent and
// dismissWithCompletion() takes it out again.
class MPOverlayViewController : public platform::ViewController {
    PLATFORM_CLASS(MPOverlayViewController, platform::ViewController)
public:
    MPOverlayViewController() = default;
    ~MPOverlayViewController() override;
    [[nodiscard]] static std::shared_ptr<MPOverlayViewController> create(platform::ViewControllerRef controller);

    const platform::ViewControllerRef& controller() const { return m_controller; }
    void setController(platform::ViewControllerRef controller);
    const std::shared_ptr<platform::View>& containerView() const { return m_containerView; }
    const platform::LayoutConstraintRef& contentViewHeightConstraint() const { return m_heightConstraint; }

    // The interface file's roles in code: a full-size view with the container
    // centred across it, as wide as the view less 20 points a side.
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void showInViewController(platform::ViewController& parent, std::function<void()> completion);
    void dismissWithCompletion(std::function<void()> completion);
    unsigned supportedInterfaceOrientations() const override;

    static constexpr double kFadeDuration = 0.2;

private:
    // Call only with a controller set and the view loaded, as it uses both m_controller and
    // m_containerView.
    void install();

    platform::ViewControllerRef m_controller;
    std::shared_ptr<platform::View> m_containerView;
    // Made in loadView() with a constant of 0; null before that.
    platform::LayoutConstraintRef m_heightConstraint;
};

// Two navigation controllers meet here: the owner, which this screen sits in, and the content
// navigation it holds. The content navigation's bar is hidden when it is handed over, and the
// owner's follows m_ownerBarHidden.
class MPContentNavigationViewController : public platform::ViewController {
    PLATFORM_CLASS(MPContentNavigationViewController, platform::ViewController)
public:
    MPContentNavigationViewController() = default;
    [[nodiscard]] static std::shared_ptr<MPContentNavigationViewController> create(std::shared_ptr<MPNavigationController> navigation);

    const std::shared_ptr<MPNavigationController>& contentNavigation() const { return m_navigation; }
    bool isOwnerNavigationBarHidden() const { return m_ownerBarHidden; }
    void setOwnerNavigationBarHidden(bool hidden);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;

protected:
    // For screens that are content-navigation containers themselves: takes
    // the navigation as create() does.
    void initWithContentNavigation(std::shared_ptr<MPNavigationController> navigation);

private:
    std::shared_ptr<MPNavigationController> m_navigation;
    // Remembered so that a value set before the screen has an owner is applied at
    // viewWillAppear().
    bool m_ownerBarHidden { false };
};

// Places its panes by constraints, with a 2-point separator between them. A new list takes both
// old panes out before the new ones go in.
class MPSplitViewController : public platform::ViewController {
    PLATFORM_CLASS(MPSplitViewController, platform::ViewController)
public:
    using Controllers = std::shared_ptr<const std::vector<platform::ViewControllerRef>>;
    const Controllers& viewControllers() const { return m_viewControllers; }
    // Two controllers; the same list object again changes nothing.
    void setViewControllers(const Controllers& controllers);
    const platform::ViewControllerRef& leftViewController() const { return m_left; }
    const platform::ViewControllerRef& rightViewController() const { return m_right; }
    // Also loads the view, as the separator is added to it on first call.
    platform::View& separatorView();
    // Makes the controller a child but adds no constraints, so the caller must place its view.
    void installChildViewController(const platform::ViewControllerRef& controller);
    void removeViewController(const platform::ViewControllerRef& controller);
    unsigned supportedInterfaceOrientations() const override { return platform::OrientationMaskLandscape; }

private:
    // The list last passed, kept even when it has fewer than two controllers and both panes are
    // null.
    Controllers m_viewControllers;
    platform::ViewControllerRef m_left;
    platform::ViewControllerRef m_right;
    std::shared_ptr<platform::View> m_separator;
};
