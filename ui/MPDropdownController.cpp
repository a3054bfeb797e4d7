/*
 * Shows a content controller in a panel under an anchor and takes it away again. An outer object
 * deals with the modal manager, the delegate and the closing tap; an inner view controller owns
 * the views. Presenting adds the inner view to the top view controller, then viewDidAppear opens
 * the panel and runs the stored completion, which installs the tap recognizer. Dismissing asks the
 * delegate, and viewWillDisappear runs the next completion, which tells the delegate. Both
 * directions share one completion slot and one animated flag, so these are set before any
 * appearance call.
 */
#include "ui/MPDropdownController.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Event.h"
#include "platform/ui/Screen.h"
#include "ui/UIApplication+Additions.h"
#include "ui/UIColor+KELColors.h"
#include "ui/UIView+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPInternalDropdownViewController);
PLATFORM_DEFINE_CLASS(MPDropdownController);

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;

std::shared_ptr<MPInternalDropdownViewController> MPInternalDropdownViewController::create(platform::ViewControllerRef content)
{
    // Refusing null here lets the other methods use m_content without checking it.
    if (!content)
        return nullptr;
    auto controller = std::make_shared<MPInternalDropdownViewController>();
    controller->m_content = std::move(content);
    controller->setNibName("DropdownViewController");
    return controller;
}

void MPInternalDropdownViewController::loadView()
{
    using namespace platform;
    auto root = makeView<View>(Screen::main().bounds());
    m_backView = makeView<View>();
    m_backView->setBackgroundColor(UIColor_KELColors::dimmingViewColor());
    m_boundaryView = makeView<View>();
    m_arrow = makeView<ImageView>(Image::named("Dropdown_Arrow"));
    // Set by hand as well as by constraints, because viewDidLoad reads the arrow's width and must
    // not depend on a layout pass having run.
    m_arrow->setFrame({ 0, 0, 16, 8 });
    m_contentView = makeView<View>();
    m_contentView->setClipsToBounds(true);
    // The panel's own background: a menu whose rows are clear stays readable over the dimmed screen.
    m_contentView->setBackgroundColor(Color::whiteColor());
    // The list order is the stacking order, from the dimmed background up to the arrow.
    for (const auto& v : { m_backView, m_boundaryView, m_contentView, std::static_pointer_cast<View>(m_arrow) }) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(v);
    }
    setView(root);
    UIView_MPExtension::fillInSuperview(*m_backView);
    UIView_MPExtension::fillInSuperviewByWidth(*m_boundaryView);
    UIView_MPExtension::addHeightConstraint(*m_boundaryView, 1);
    // The arrow stands on this line and the panel hangs from it, so this one constant places both
    // vertically.
    m_yBoundary = LayoutConstraint::make(m_boundaryView, LayoutAttribute::Top, LayoutRelation::Equal, root, LayoutAttribute::Top);
    root->addConstraint(m_yBoundary);
    UIView_MPExtension::addSizeConstraints(*m_arrow, { 16, 8 });
    root->addConstraint(LayoutConstraint::make(m_arrow, LayoutAttribute::Bottom, LayoutRelation::Equal, m_boundaryView, LayoutAttribute::Top));
    m_xArrow = LayoutConstraint::make(m_arrow, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left);
    root->addConstraint(m_xArrow);
    m_contentWidth = LayoutConstraint::make(m_contentView, LayoutAttribute::Width, LayoutRelation::Equal, 0);
    m_contentHeight = LayoutConstraint::make(m_contentView, LayoutAttribute::Height, LayoutRelation::Equal, 0);
    m_contentView->addConstraint(m_contentWidth);
    m_contentView->addConstraint(m_contentHeight);
    m_xContent = LayoutConstraint::make(m_contentView, LayoutAttribute::Left, LayoutRelation::Equal, root, LayoutAttribute::Left);
    root->addConstraint(m_xContent);
    // At a constant of 0 the panel is open; at minus its height its bottom edge meets the line,
    // which is where the opening slide starts and the closing one ends.
    m_yContent = LayoutConstraint::make(m_contentView, LayoutAttribute::Top, LayoutRelation::Equal, m_boundaryView, LayoutAttribute::Bottom);
    root->addConstraint(m_yContent);
}

void MPInternalDropdownViewController::viewDidLoad()
{
    m_yBoundary->setConstant(m_position.y);
    m_xArrow->setConstant(m_position.x - std::round(m_arrow->frame().size.width / 2));
    // A content controller may learn its size only when its view loads.
    (void)m_content->view();
    m_contentSize = m_content->preferredContentSize();
    // Only a size of zero both ways falls back; on a screen 568 high it becomes 320 by 468.
    if (m_contentSize.width == 0 && m_contentSize.height == 0)
        m_contentSize = { 320.0, platform::Screen::main().bounds().size.height - 100.0 };
    m_contentWidth->setConstant(m_contentSize.width);
    m_contentHeight->setConstant(m_contentSize.height);
    placeContent();
    addChildViewController(m_content);
    m_contentView->addSubview(m_content->view());
    m_content->didMoveToParentViewController(this);
    m_content->view()->setTranslatesAutoresizingMaskIntoConstraints(false);
    UIView_MPExtension::fillInSuperview(*m_content->view());
    // Starting values for the entrance, which viewDidAppear animates away.
    if (m_animated) {
        m_backView->setAlpha(0);
        m_yContent->setConstant(-m_contentSize.height);
    }
    ViewController::viewDidLoad();
}

void MPInternalDropdownViewController::placeContent()
{
    if (!m_xContent)
        return;
    const auto* parent = view()->superview();
    const double room = parent ? parent->bounds().size.width : platform::Screen::main().bounds().size.width;
    const double width = m_contentSize.width;
    // Up to 8 points from the screen's edges, less where the panel is nearly as wide as the screen.
    const double margin = std::clamp((room - width) / 2, 0.0, 8.0);
    const double centred = std::round(m_position.x - width / 2);
    // In a room of 320 with a panel 200 wide under x = 300, the margin is 8, the centred left edge
    // 200 and the largest allowed 320 - 200 - 8 = 112, so the panel lands at 112. The inner max
    // keeps the upper bound from falling below the lower one when the panel is wider than the
    // room, where std::clamp would be undefined.
    m_xContent->setConstant(std::clamp(centred, margin, std::max(margin, room - width - margin)));
}

void MPInternalDropdownViewController::runCompletion()
{
    // Taken out before the call, so it runs once and a completion that presents or dismisses again
    // can store its own without losing it. A moved-from std::function has no promised state, hence
    // the explicit null.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion();
}

void MPInternalDropdownViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The constant jumps at once; in the animated case it is the layout pass inside the animation
    // block that moves the panel.
    m_yContent->setConstant(0);
    if (!m_animated) {
        view()->layoutIfNeeded();
        runCompletion();
        return;
    }
    auto self = std::static_pointer_cast<MPInternalDropdownViewController>(selfRef());
    platform::View::animate(
        kAnimationDuration,
        [self] {
            self->m_backView->setAlpha(1);
            self->view()->layoutIfNeeded();
        },
        [self](bool) { self->runCompletion(); });
}

void MPInternalDropdownViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // m_animated, from the last present or dismiss call, decides here, not the argument.
    if (!m_animated) {
        runCompletion();
        return;
    }
    m_yContent->setConstant(-m_contentSize.height);
    auto self = std::static_pointer_cast<MPInternalDropdownViewController>(selfRef());
    platform::View::animate(
        kAnimationDuration,
        [self] {
            self->m_backView->setAlpha(0);
            self->view()->layoutIfNeeded();
        },
        [self](bool) { self->runCompletion(); });
}

void MPInternalDropdownViewController::presentFromRect(const platform::Rect& rect, const std::shared_ptr<platform::View>& view,
    bool animated, std::function<void()> completion)
{
    // Set before this->view() is touched below, since that may load the view, and viewDidLoad
    // reads the flag and the position.
    m_completion = std::move(completion);
    m_animated = animated;
    auto top = UIApplication_Additions::topViewController();
    if (!top)
        return;
    const auto anchor = view ? view->convertRectTo(rect, top->view().get()) : platform::Rect {};
    // The line lies 15 points under the anchor's centre: an anchor at (100, 20) sized 40 by 44
    // gives (120, 57). A null view gives (0, 15).
    m_position = { anchor.x() + anchor.size.width / 2, anchor.y() + anchor.size.height / 2 + 15.0 };
    // A later presentation hangs at its own anchor too, not where the
    // first one (which loaded the view) did.
    if (isViewLoaded()) {
        m_yBoundary->setConstant(m_position.y);
        m_xArrow->setConstant(m_position.x - std::round(m_arrow->frame().size.width / 2));
        placeContent();
        if (animated) {
            m_backView->setAlpha(0);
            m_yContent->setConstant(-m_contentSize.height);
        }
    }
    top->addChildViewController(selfRef());
    top->view()->addSubview(this->view());
    didMoveToParentViewController(top.get());
    this->view()->setTranslatesAutoresizingMaskIntoConstraints(false);
    UIView_MPExtension::fillInSuperview(*this->view());
    placeContent(); // now across the top screen's width
    m_presented = true;
    // The platform tells a child whose view enters a shown hierarchy that it appears.
    if (appearanceState() != platform::AppearanceState::Appeared) {
        // Begun and ended by hand if that has not happened yet, because viewDidAppear opens the
        // panel and runs the completion.
        beginAppearanceTransition(true, animated);
        endAppearanceTransition();
    }
}

void MPInternalDropdownViewController::dismissAnimated(bool animated, std::function<void()> completion)
{
    m_animated = animated;
    m_completion = std::move(completion);
    // Cleared first, so isVisible is already false while the panel closes and a second dismissal
    // does nothing.
    m_presented = false;
    willMoveToParentViewController(nullptr);
    // Read before the view is removed, and used for both calls so that begin and end stay paired.
    const bool shown = appearanceState() == platform::AppearanceState::Appeared;
    if (shown)
        beginAppearanceTransition(false, animated);
    view()->removeFromSuperview();
    if (shown)
        endAppearanceTransition();
    removeFromParentViewController();
}

void MPInternalDropdownViewController::setContentSize(platform::Size size, bool animated)
{
    m_contentSize = size;
    if (!isViewLoaded())
        return;
    m_contentWidth->setConstant(size.width);
    m_contentHeight->setConstant(size.height);
    placeContent();
    if (!m_presented)
        return;
    if (animated) {
        auto root = view();
        platform::View::animate(kAnimationDuration, [root] { root->layoutIfNeeded(); });
    } else {
        view()->layoutIfNeeded();
    }
}

MPDropdownController::~MPDropdownController()
{
    // The manager was handed a bare pointer to this object, so the entry has to go before the
    // object does.
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->removeModalActivityTask(this);
    dropRecognizer();
}

std::shared_ptr<MPDropdownController> MPDropdownController::create(platform::ViewControllerRef content)
{
    auto internal = MPInternalDropdownViewController::create(std::move(content));
    if (!internal)
        return nullptr;
    auto controller = std::make_shared<MPDropdownController>();
    controller->m_internal = std::move(internal);
    return controller;
}

void MPDropdownController::dropRecognizer()
{
    if (!m_recognizer)
        return;
    if (auto view = m_internal ? m_internal->viewIfLoaded() : nullptr)
        view->removeGestureRecognizer(m_recognizer.get());
    m_recognizer->setDelegate({});
    m_recognizer.reset();
}

void MPDropdownController::presentFromRect(const platform::Rect& rect, const std::shared_ptr<platform::View>& view, bool animated)
{
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->addModalActivityTask(this);
    // Weak, because the inner controller stores this callback and is owned by this object; a
    // strong capture would form a cycle.
    std::weak_ptr<MPDropdownController> weak = std::static_pointer_cast<MPDropdownController>(shared_from_this());
    m_internal->presentFromRect(rect, view, animated, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // Installed only once the panel is open, so earlier taps do not close it; the old one goes
        // first, leaving one after repeated presentations.
        self->dropRecognizer();
        self->m_recognizer = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
            if (auto strong = weak.lock())
                strong->handleGesture();
        });
        self->m_recognizer->setDelegate(std::static_pointer_cast<platform::GestureRecognizerDelegate>(self));
        self->m_internal->view()->addGestureRecognizer(self->m_recognizer);
    });
}

void MPDropdownController::dismissAnimated(bool animated)
{
    if (!isVisible())
        return;
    auto d = delegate();
    // The delegate can refuse, and interruptModalActivity comes through here too, so an
    // interruption can be refused as well.
    if (d && d->implementsShouldDismissDropdown() && !d->dropdownControllerShouldDismissDropdown(*this))
        return;
    dropRecognizer();
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->removeModalActivityTask(this);
    std::weak_ptr<MPDropdownController> weak = std::static_pointer_cast<MPDropdownController>(shared_from_this());
    m_internal->dismissAnimated(animated, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        if (auto d = self->delegate())
            d->dropdownControllerDidDismissDropdown(*self);
    });
}

// Accepts touches on the background, the line, the inner root view or the content's bare root
// view. A touch on a row inside the content matches none of these and is left to the content. A
// long press recognizer on the content's root view takes that view out of the list.
bool MPDropdownController::shouldReceiveTouch(platform::GestureRecognizer&, const platform::Touch& touch)
{
    auto view = touch.view();
    // Checked first, because the background and the line are null until loaded and would equal a
    // null touch view.
    if (!view)
        return false;
    bool longPress = false;
    for (const auto& recognizer : view->gestureRecognizers())
        longPress = longPress || std::dynamic_pointer_cast<platform::LongPressGestureRecognizer>(recognizer) != nullptr;
    const auto& content = contentViewController();
    if (!longPress && content && view == content->viewIfLoaded())
        return true;
    return view == m_internal->backView() || view == m_internal->boundaryView() || view == m_internal->viewIfLoaded();
}
