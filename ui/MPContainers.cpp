/*
 * Wraps content controllers in containers, adding a child in one order: addChildViewController(),
 * its view as a subview, then didMoveToParentViewController(). Removal starts with
 * willMoveToParentViewController(nullptr) and ends with removeFromParentViewController(). The
 * modal and content-navigation containers set frames in viewWillAppear(), the overlay and the
 * split rely on constraints, and the dialog container centres its dialog as soon as it is set. The
 * overlay can take its content before or after its view loads.
 */
#include "ui/MPContainers.h"

#include <cmath>
#include <numbers>

#include "core/system/GBSystemVersion.h"
#include "core/system/UIDevice+MPExtension.h"
#include "platform/foundation/Application.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/UINotifications.h"
#include "ui/UIColor+KELColors.h"
#include "ui/UIView+MPExtension.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/shell/MPMainController.h"

PLATFORM_DEFINE_CLASS(MPModalContentBackgroundView);
PLATFORM_DEFINE_CLASS(MPModalViewController);
PLATFORM_DEFINE_CLASS(MPCustomModalViewController);
PLATFORM_DEFINE_CLASS(MPOverlayViewController);
PLATFORM_DEFINE_CLASS(MPContentNavigationViewController);
PLATFORM_DEFINE_CLASS(MPSplitViewController);

namespace containers_detail {

std::shared_ptr<platform::View> applicationWindow()
{
    auto owner = std::dynamic_pointer_cast<MPApplicationWindowOwner>(platform::Application::sharedApplication()->delegate());
    return owner ? owner->window() : nullptr;
}

void detachChild(const platform::ViewControllerRef& child)
{
    if (!child)
        return;
    child->willMoveToParentViewController(nullptr);
    // viewIfLoaded() keeps a child that was never shown from loading its view just to have it
    // removed.
    if (auto view = child->viewIfLoaded())
        view->removeFromSuperview();
    child->removeFromParentViewController();
}

} // namespace containers_detail

std::shared_ptr<MPModalContentBackgroundView> MPModalContentBackgroundView::create(platform::Rect frame)
{
    auto view = platform::makeView<MPModalContentBackgroundView>(frame);
    view->addParts();
    return view;
}

std::shared_ptr<MPModalViewController> MPModalViewController::create(platform::ViewControllerRef content)
{
    auto controller = std::make_shared<MPModalViewController>();
    controller->m_content = std::move(content);
    return controller;
}

platform::View& MPModalViewController::topBackground()
{
    if (!m_topBackground) {
        m_topBackground = platform::makeView<platform::View>(platform::Rect { 0, 0, 10.0, 10.0 });
        m_topBackground->setBackgroundColor(platform::Color::whiteColor());
        m_topBackground->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    }
    return *m_topBackground;
}

platform::ImageView& MPModalViewController::bottomBackground()
{
    if (!m_bottomBackground) {
        auto image = platform::Image::named("Modal_Bottom");
        // The margins of the image, 12 points at the left and 11 at the right, keep their shape
        // while the middle stretches.
        m_bottomBackground = platform::makeView<platform::ImageView>(
            image ? image->resizable({ 2.0, 12.0, 2.0, 11.0 }, platform::ImageResizingMode::Stretch) : nullptr);
        m_bottomBackground->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleTopMargin);
        // Gives the view the image's height, which viewWillAppear() reads as the height of the
        // bottom edge.
        m_bottomBackground->sizeToFit();
    }
    return *m_bottomBackground;
}

platform::Rect MPModalViewController::contentFrame()
{
    const auto size = view()->frame().size;
    // Leaves one point at the top where the white background shows: a 540 by 620 view gives
    // content at y 1, 540 wide and 619 high.
    return { 0, 1.0, size.width, size.height - 1.0 };
}

void MPModalViewController::viewDidLoad()
{
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    // Handed over before view() is asked for below, so content whose view is not yet loaded has
    // its background by its own viewDidLoad(). Content without this interface gets none.
    if (auto content = std::dynamic_pointer_cast<MPModalContentController>(m_content))
        content->setContentBackgroundView(MPModalContentBackgroundView::create({}));
    view()->setBackgroundColor(platform::Color::gray());
    view()->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    view()->addSubview(topBackground().self());
    view()->addSubview(bottomBackground().self());
    if (m_content) {
        addChildViewController(m_content);
        view()->addSubview(m_content->view());
        m_content->didMoveToParentViewController(this);
    }
    ViewController::viewDidLoad();
}

void MPModalViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The top part fills what the bottom image leaves: in bounds 620 high with an image of 20, the
    // top is 600 high and the bottom starts at 600.
    const auto b = view()->bounds();
    const double h = bottomBackground().bounds().size.height;
    topBackground().setFrame({ b.x(), b.y(), b.size.width, b.size.height - h });
    bottomBackground().setFrame({ b.x(), b.y() + b.size.height - h, b.size.width, h });
    if (m_content)
        m_content->view()->setFrame(contentFrame());
}

MPCustomModalViewController::~MPCustomModalViewController()
{
    // The dialog may be held elsewhere and outlive this container, so its view is taken off here
    // as well.
    if (m_observer)
        platform::NotificationCenter::defaultCenter().removeObserver(*m_observer);
    if (m_dialog)
        if (auto view = m_dialog->viewIfLoaded())
            view->removeFromSuperview();
}

void MPCustomModalViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The frame is copied once from the window, and setDialogViewController() centres against it.
    // Without a window the view keeps the frame it has.
    if (auto window = containers_detail::applicationWindow())
        view()->setFrame(window->frame());
}

void MPCustomModalViewController::setDialogViewController(platform::ViewControllerRef dialog)
{
    if (dialog == m_dialog)
        return;
    containers_detail::detachChild(m_dialog);
    m_dialog = std::move(dialog);
    if (!m_dialog)
        return;
    addChildViewController(m_dialog);
    auto dialogView = m_dialog->view();
    const auto size = dialogView->frame().size;
    // view() loads the container's view if needed, so the window's frame has been copied by now. A
    // 540 by 620 dialog in 1024 by 768 lands at x 512 - 270 = 242 and y 384 - 310 = 74.
    const auto bounds = view()->frame().size;
    dialogView->setFrame({ bounds.width / 2 - size.width / 2, bounds.height / 2 - size.height / 2, size.width, size.height });
    view()->addSubview(dialogView);
    m_dialog->didMoveToParentViewController(this);
}

void MPCustomModalViewController::show()
{
    if (auto window = containers_detail::applicationWindow())
        window->addSubview(view());
    // Below this version the dialog is turned by hand: once for the current status bar
    // orientation, then on each change notification.
    if (GBSystemVersion::systemVersion() < 80000) {
        applyInterfaceOrientation(platform::ApplicationWindows::shared().statusBarOrientation(), false);
        // A second show() without dismiss() must not register twice, as only one token is kept for
        // removal.
        if (!m_observer) {
            // Weak, so that the notification centre's hold on the closure does not keep the
            // container alive.
            std::weak_ptr<platform::ViewController> weak = selfRef();
            m_observer = platform::NotificationCenter::defaultCenter().addObserver(
                platform::kApplicationWillChangeStatusBarOrientationNotification, nullptr, [weak](const platform::Notification& note) {
                    if (auto self = std::static_pointer_cast<MPCustomModalViewController>(weak.lock()))
                        self->applyInterfaceOrientation(static_cast<platform::InterfaceOrientation>(
                            note.userInfo[platform::kApplicationStatusBarOrientationUserInfoKey].integerValue()), false);
                });
        }
    }
}

void MPCustomModalViewController::dismiss()
{
    // The dialog stays a child, so show() can be called again; resetting the token lets that call
    // observe anew.
    if (auto view = viewIfLoaded())
        view->removeFromSuperview();
    if (m_observer) {
        platform::NotificationCenter::defaultCenter().removeObserver(*m_observer);
        m_observer.reset();
    }
}

void MPCustomModalViewController::applyInterfaceOrientation(platform::InterfaceOrientation orientation, bool)
{
    if (!m_dialog)
        return;
    using platform::InterfaceOrientation;
    constexpr double pi = std::numbers::pi;
    // Only the dialog is rotated, not the container, and the method's second argument is ignored.
    // LandscapeRight turns it by pi / 2, a quarter turn, and LandscapeLeft by the same the other
    // way; upright and other values reset it to 0.
    const double angle = orientation == InterfaceOrientation::PortraitUpsideDown ? pi
        : orientation == InterfaceOrientation::LandscapeRight                   ? pi / 2
        : orientation == InterfaceOrientation::LandscapeLeft                    ? -pi / 2
                                                                                : 0;
    m_dialog->view()->setTransform(platform::AffineTransform::rotation(angle));
}

MPOverlayViewController::~MPOverlayViewController() { containers_detail::detachChild(m_controller); }

std::shared_ptr<MPOverlayViewController> MPOverlayViewController::create(platform::ViewControllerRef controller)
{
    auto overlay = std::make_shared<MPOverlayViewController>();
    overlay->setController(std::move(controller));
    return overlay;
}

void MPOverlayViewController::loadView()
{
    using namespace platform;
    auto root = makeView<View>(Screen::main().bounds());
    m_containerView = makeView<View>();
    // Constraints alone place the container: in a view 320 wide it is 280 wide. Its height starts
    // at 0 and viewDidLayoutSubviews() sets it from the content.
    m_containerView->setTranslatesAutoresizingMaskIntoConstraints(false);
    root->addSubview(m_containerView);
    UIView_MPExtension::addHorizontalContraintsInSuperviewWithLeftOffset(*m_containerView, 20, 20);
    UIView_MPExtension::centerVerticallyInSuperview(*m_containerView);
    m_heightConstraint = UIView_MPExtension::addHeightConstraint(*m_containerView, 0);
    setView(root);
}

void MPOverlayViewController::install()
{
    addChildViewController(m_controller);
    m_containerView->addSubview(m_controller->view());
    m_controller->didMoveToParentViewController(this);
    m_controller->view()->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Runs after addSubview(), as filling the superview needs the container to be the superview
    // already.
    UIView_MPExtension::fillInSuperview(*m_controller->view());
}

void MPOverlayViewController::setController(platform::ViewControllerRef controller)
{
    if (controller == m_controller)
        return;
    containers_detail::detachChild(m_controller);
    m_controller = std::move(controller);
    // Before the view is loaded there is no container to put the content in; viewDidLoad()
    // installs it then.
    if (m_controller && isViewLoaded())
        install();
}

void MPOverlayViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor_KELColors::dimmingViewColor());
    if (m_controller && !m_controller->parentViewController())
        install();
}

void MPOverlayViewController::viewDidLayoutSubviews()
{
    if (!m_controller)
        return;
    // The order matters: the content lays itself out first so that its preferred height can be
    // current, then the container takes that height, and then the whole view settles. A preferred
    // height of 300 in a view 568 high puts the container 134 from the top.
    m_controller->view()->layoutIfNeeded();
    m_heightConstraint->setConstant(m_controller->preferredContentSize().height);
    view()->layoutIfNeeded();
}

void MPOverlayViewController::showInViewController(platform::ViewController& parent, std::function<void()> completion)
{
    auto root = view();
    // Transparent before it enters the hierarchy, so the fade has no opaque first frame. view()
    // has by now loaded the view.
    root->setAlpha(0);
    root->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent.addChildViewController(selfRef());
    parent.view()->addSubview(root);
    UIView_MPExtension::fillInSuperview(*root);
    didMoveToParentViewController(&parent);
    platform::View::animate(kFadeDuration, [root] { root->setAlpha(1); }, [completion](bool) {
        if (completion)
            completion();
    });
}

void MPOverlayViewController::dismissWithCompletion(std::function<void()> completion)
{
    auto root = view();
    // The closure's strong reference keeps the overlay alive until the fade ends. Detaching comes
    // before the completion, so the caller finds the overlay already gone from its parent.
    auto self = selfRef();
    platform::View::animate(kFadeDuration, [root] { root->setAlpha(0); }, [self, completion](bool) {
        containers_detail::detachChild(self);
        if (completion)
            completion();
    });
}

unsigned MPOverlayViewController::supportedInterfaceOrientations() const
{
    return UIDevice_MPExtension::iPadInterface() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

std::shared_ptr<MPContentNavigationViewController> MPContentNavigationViewController::create(
    std::shared_ptr<MPNavigationController> navigation)
{
    auto controller = std::make_shared<MPContentNavigationViewController>();
    controller->initWithContentNavigation(std::move(navigation));
    return controller;
}

void MPContentNavigationViewController::initWithContentNavigation(std::shared_ptr<MPNavigationController> navigation)
{
    m_navigation = std::move(navigation);
    if (m_navigation)
        m_navigation->setNavigationBarHidden(true);
}

void MPContentNavigationViewController::viewDidLoad()
{
    if (m_navigation) {
        addChildViewController(m_navigation);
        view()->addSubview(m_navigation->view());
    }
    navigationItem().setHidesBackButton(true);
    if (m_navigation)
        m_navigation->didMoveToParentViewController(this);
    ViewController::viewDidLoad();
}

void MPContentNavigationViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // This is the navigation the screen itself sits in, not m_navigation. A choice made before the
    // screen had an owner takes effect here.
    if (auto* owner = navigationController())
        owner->setNavigationBarHidden(m_ownerBarHidden);
    if (!m_navigation)
        return;
    m_navigation->view()->setFrame(view()->bounds());
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupNavigationBar(m_navigation->navigationBar());
}

void MPContentNavigationViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Only leaving the parent gives the bar back; a screen pushed on top leaves it as it is, and
    // viewWillAppear() applies the choice again on return.
    if (isMovingFromParentViewController())
        if (auto* owner = navigationController())
            owner->setNavigationBarHidden(false);
}

void MPContentNavigationViewController::setOwnerNavigationBarHidden(bool hidden)
{
    m_ownerBarHidden = hidden;
    if (auto* owner = navigationController())
        owner->setNavigationBarHidden(hidden);
}

unsigned MPContentNavigationViewController::supportedInterfaceOrientations() const
{
    return UIDevice_MPExtension::iPadInterface() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

platform::View& MPSplitViewController::separatorView()
{
    if (!m_separator) {
        m_separator = platform::makeView<platform::View>();
        m_separator->setBackgroundColor(platform::Color::lightGray());
        m_separator->setTranslatesAutoresizingMaskIntoConstraints(false);
        UIView_MPExtension::addWidthConstraint(*m_separator, 2.0);
        // Added on creation, so the constraints that name it in setViewControllers() find it in
        // the view. Its height comes from those constraints.
        view()->addSubview(m_separator);
    }
    return *m_separator;
}

void MPSplitViewController::installChildViewController(const platform::ViewControllerRef& controller)
{
    addChildViewController(controller);
    view()->addSubview(controller->view());
    controller->view()->setTranslatesAutoresizingMaskIntoConstraints(false);
    controller->didMoveToParentViewController(this);
}

void MPSplitViewController::removeViewController(const platform::ViewControllerRef& controller)
{
    if (!controller)
        return;
    controller->willMoveToParentViewController(nullptr);
    // Unlike detachChild(), this also calls the disappearance methods itself, one before and one
    // after the view is taken off.
    controller->viewWillDisappear(true);
    if (auto view = controller->viewIfLoaded())
        view->removeFromSuperview();
    controller->viewDidDisappear(true);
    controller->removeFromParentViewController();
}

void MPSplitViewController::setViewControllers(const Controllers& controllers)
{
    // Compares the pointers, not the contents: a new list holding the same two controllers still
    // takes them out and puts them back.
    if (controllers == m_viewControllers)
        return;
    m_viewControllers = controllers;
    removeViewController(m_left);
    removeViewController(m_right);
    // Cleared only now, as removeViewController() takes these members by reference.
    m_left = nullptr;
    m_right = nullptr;
    if (!controllers || controllers->size() < 2)
        return; // the design gives two; fewer leave the split empty
    m_left = (*controllers)[0];
    m_right = (*controllers)[1];
    installChildViewController(m_left);
    installChildViewController(m_right);
    // Only the left pane is tied to the full height; the align options give the separator and
    // right pane the same top and bottom. Across 1024 points the three take 320, 2 and 702.
    UIView_MPExtension::fillInSuperviewByHeight(*m_left->view());
    view()->addConstraints(platform::LayoutConstraint::withVisualFormat("|[leftView(width)][separator][rightView]|",
        platform::LayoutFormatAlignAllTop | platform::LayoutFormatAlignAllBottom, { { "width", 320.0 } },
        { { "leftView", m_left->view() }, { "separator", separatorView().self() }, { "rightView", m_right->view() } }));
}
