/*
 * Keeps a stack of view controllers and shows the last one in a container view, with a navigation
 * bar above and a toolbar below. Push, pop and stack replacement first change m_stack and the
 * bar's items. Then, if the view is loaded and the top changes, transition() swaps the views,
 * sends the appearance and delegate callbacks and runs a closing step, at once or after the slide.
 * layoutContainer() works from m_stack and the hidden and sliding flags, so these must be up to
 * date before it runs. Counters let a late completion see that a newer transition or bar slide has
 * begun.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/ui/Animator.h"
#include "platform/ui/Window.h"

namespace platform {

PLATFORM_DEFINE_CLASS(NavigationController);

namespace {
// Also the delay before the closing step of transition(), so a change here keeps the slide and its
// cleanup in step.
constexpr double kPushDuration = 0.35;
// Both bars use this height, the same 44 that their sizeThatFits answers.
constexpr double kBarHeight = 44;

// The controller's root view. It passes each layout pass on to the controller, so a resize also
// places the bars and the top view again.
class NavigationContainerView : public View {
public:
    // Not owned. Set in loadView and cleared by the controller's destructor, and null until then.
    NavigationController* owner { nullptr };
    using View::View;
    void layoutSubviews() override
    {
        if (owner)
            owner->layoutContainer();
    }
    // The room left for the status bar depends on where the view sits in
    // its window: a view laid out before it joined one lays itself out again.
    void didMoveToWindow() override
    {
        View::didMoveToWindow();
        if (window())
            setNeedsLayout();
    }
};
} // namespace

namespace navigation_controller_detail {
// How long a navigation bar or toolbar takes to slide in or out.
constexpr double kHideShowBarDuration = 0.2;
} // namespace navigation_controller_detail

NavigationController::NavigationController() = default;

NavigationController::NavigationController(const ViewControllerRef& root)
{
    if (root) {
        // The root skips pushViewController here, so loadView later has to find it in m_stack and
        // make it a real child.
        m_stack.push_back(root);
        // Joins the children properly when the view loads; shared_from_this
        // is not ready inside a constructor.
        root->setParent(this);
    }
}

NavigationController::~NavigationController()
{
    // The container is shared and may outlive the controller. Clearing owner keeps a later layout
    // pass from calling into a destroyed object.
    if (auto v = viewIfLoaded())
        if (auto* c = dynamic_cast<NavigationContainerView*>(v.get()))
            c->owner = nullptr;
}

NavigationBar& NavigationController::navigationBar()
{
    // The bar is made on first use and filled from the stack as it is then. This is why the push
    // and pop methods can skip the bar while m_bar is null: nothing is lost.
    if (!m_bar) {
        m_bar = makeView<NavigationBar>(Rect { 0, 0, Screen::main().bounds().width(), kBarHeight });
        std::vector<NavigationItemRef> items;
        for (auto& c : m_stack)
            items.push_back(c->navigationItemRef());
        m_bar->setItems(items);
        // The controller owns the bar and the bar owns this closure, so a strong reference would
        // form a cycle and keep both alive.
        std::weak_ptr<ViewController> weak = selfRef();
        m_bar->onBack = [weak] {
            // A tap during a transition is ignored, whereas popViewController called directly
            // starts a newer transition that overtakes the running one.
            if (auto nav = std::static_pointer_cast<NavigationController>(weak.lock()); nav && !nav->m_transitioning)
                nav->popViewController(true);
        };
    }
    return *m_bar;
}

Toolbar& NavigationController::toolbar()
{
    if (!m_toolbar)
        m_toolbar = makeView<Toolbar>(Rect { 0, 0, Screen::main().bounds().width(), kBarHeight });
    return *m_toolbar;
}

void NavigationController::loadView()
{
    auto container = makeView<NavigationContainerView>(Screen::main().bounds());
    container->owner = this;
    container->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    container->setBackgroundColor(Color::whiteColor());
    container->setClipsToBounds(true);
    setView(container);
    // Children made in the constructor join properly now.
    for (auto& c : m_stack)
        if (c->parentViewController() == this && std::find(childViewControllers().begin(), childViewControllers().end(), c) == childViewControllers().end()) {
            c->setParent(nullptr);
            addChildViewController(c);
        }
    // Shown in a popover, the stack starts at its root's preferred size.
    if (auto* top = topViewController(); top && !top->preferredContentSize().isEmpty() && preferredContentSize().isEmpty())
        setPreferredContentSize(top->preferredContentSize());
    container->addSubview(navigationBar().self());
    container->addSubview(toolbar().self());
    toolbar().setHidden(m_toolbarHidden);
    if (auto* top = topViewController()) {
        // Index 0 puts the content beneath the two bars added above, so they stay visible and get
        // touches first.
        container->insertSubview(top->view(), 0);
        toolbar().setItems(top->toolbarItems());
        top->didMoveToParentViewController(this);
    }
}

bool NavigationController::isShowing() const
{
    // Appearing counts as showing, so a push or pop made while the stack itself is coming on
    // screen still sends appearance callbacks to its controllers.
    return appearanceState() == AppearanceState::Appeared || appearanceState() == AppearanceState::Appearing;
}

ViewController* NavigationController::visibleViewController() const
{
    ViewController* top = topViewController();
    if (presentedViewController())
        return presentedViewController();
    return top;
}

void NavigationController::layoutContainer()
{
    ViewRef v = viewIfLoaded();
    if (!v)
        return;
    Rect b = v->bounds();
    // Only the part of the status bar that overlaps the container counts. With a 20 point status
    // bar, a container at window y 0 gets 20, one at y 5 gets 15 and one at y 30 gets 0. Outside a
    // window it stays 0.
    double status = 0;
    if (v->window()) {
        Point origin = v->convertPointTo({ 0, 0 }, nullptr);
        if (origin.y < Screen::main().statusBarHeight() && !Screen::main().isStatusBarHidden())
            status = Screen::main().statusBarHeight() - origin.y;
    }
    // The content starts at the container's top edge unless a bar is shown. With status 20 and the
    // bar shown, top is 20 + 44 = 64. In a container 568 high with the toolbar shown, bottom is
    // 524 and the content is 460 high.
    double top = 0;
    if (m_bar) {
        m_bar->setHidden(m_barHidden && !m_barSliding);
        m_bar->setExtendsUpward(status);
        if (!m_barHidden) {
            m_bar->setFrame({ 0, status, b.width(), kBarHeight });
            top = status + kBarHeight;
        } else if (m_barSliding) {
            // Above the top edge, status bar area included.
            m_bar->setFrame({ 0, -kBarHeight, b.width(), kBarHeight });
        }
    }
    double bottom = b.height();
    ViewController* topController = topViewController();
    // hidesBottomBarWhenPushed has no effect on the root, because a stack of one has had nothing
    // pushed over it.
    bool toolbarShown = !m_toolbarHidden && !(topController && topController->hidesBottomBarWhenPushed() && m_stack.size() > 1);
    if (m_toolbar) {
        m_toolbar->setHidden(!toolbarShown && !m_toolbarSliding);
        if (toolbarShown) {
            m_toolbar->setFrame({ 0, b.height() - kBarHeight, b.width(), kBarHeight });
            bottom -= kBarHeight;
        } else if (m_toolbarSliding) {
            m_toolbar->setFrame({ 0, b.height(), b.width(), kBarHeight });
        }
    }
    if (topController)
        if (auto cv = topController->viewIfLoaded(); cv && cv->superview() == v.get())
            cv->setFrame({ 0, top, b.width(), std::max(0.0, bottom - top) });
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    slideBar(m_barHidden, m_barSliding, m_barSlides, hidden, animated);
}

void NavigationController::setToolbarHidden(bool hidden, bool animated)
{
    slideBar(m_toolbarHidden, m_toolbarSliding, m_toolbarSlides, hidden, animated);
}

void NavigationController::slideBar(bool& hidden, bool& sliding, unsigned& generation, bool hide, bool animated)
{
    // The three references are members of this controller, one set for each bar, so both bars
    // share this code without disturbing each other's slides.
    ViewRef v = viewIfLoaded();
    const bool slides = animated && hide != hidden && v && v->window() && View::areAnimationsEnabled();
    if (!slides) {
        hidden = hide;
        sliding = false;
        // Raising the counter makes the completion of an earlier slide do nothing, so it cannot
        // change the flags set here.
        ++generation;
        if (v) {
            layoutContainer();
            v->setNeedsLayout();
        }
        return;
    }
    // A bar coming in starts just outside the edge; one going out stays
    // shown until it is outside; the content follows in the same animation.
    sliding = true;
    const unsigned mine = ++generation;
    if (!hide)
        View::performWithoutAnimation([&] { layoutContainer(); });
    hidden = hide;
    std::weak_ptr<ViewController> weak = selfRef();
    View::animate(
        navigation_controller_detail::kHideShowBarDuration,
        [&] {
            layoutContainer();
            v->layoutIfNeeded();
        },
        [weak, &sliding, &generation, mine](bool) {
            auto self = std::static_pointer_cast<NavigationController>(weak.lock());
            // self has to be checked first, since generation and sliding are references into the
            // controller and dangle once it is gone.
            if (!self || generation != mine)
                return;
            // After a slide out, this is what lets layoutContainer really hide the bar. Until now
            // the sliding flag kept it visible.
            sliding = false;
            self->layoutContainer();
        });
}

void NavigationController::preferredContentSizeDidChangeForChild(ViewController& child)
{
    // Controllers lower in the stack are ignored, and an empty size leaves the last one in place.
    if (&child == topViewController() && !child.preferredContentSize().isEmpty())
        setPreferredContentSize(child.preferredContentSize());
}

void NavigationController::toolbarItemsChanged(ViewController* controller)
{
    // A covered controller's new items are not lost: transition() reads them when that controller
    // becomes the top.
    if (controller == topViewController() && m_toolbar)
        m_toolbar->setItems(controller->toolbarItems());
}

// Callers update m_stack first, because the layout here and the closing step both take the top
// from it. `to` is null when the stack was set to empty; then the old view leaves at once, without
// a slide.
void NavigationController::transition(ViewControllerRef from, ViewControllerRef to, bool animated, bool pushing,
    std::vector<ViewControllerRef> removed)
{
    // Holds the controller through the delegate and appearance callbacks below, which may drop the
    // last outside reference to it.
    auto keep = std::static_pointer_cast<NavigationController>(selfRef());
    const bool showing = isShowing() && isViewLoaded();
    if (to)
        to->view(); // loads before any appearance callback
    if (showing) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        if (to)
            to->beginAppearanceTransition(true, animated);
    }
    if (auto d = delegate(); d && to)
        d->willShowViewController(*this, *to, animated);
    // A popover showing the stack resizes along with the push or pop.
    if (to && !to->preferredContentSize().isEmpty()) {
        if (animated)
            setPreferredContentSize(to->preferredContentSize());
        else
            View::performWithoutAnimation([&] { setPreferredContentSize(to->preferredContentSize()); });
    }
    m_transitioning = showing && animated && View::areAnimationsEnabled();
    const unsigned generation = ++m_transitionGeneration;
    m_transitionFrom = from;
    m_transitionTo = to;
    // Without a deferred call scheduler the views are swapped at once, even when m_transitioning
    // is true.
    const bool slides = m_transitioning && View::hasDeferredCallScheduler();
    // On screen the outgoing view slides away under (push) or over (pop)
    // the incoming one, and leaves the tree when the slide ends.
    ViewRef outgoing;
    bool outgoingInteraction = true;
    if (ViewRef container = viewIfLoaded()) {
        ViewRef fv = from ? from->viewIfLoaded() : nullptr;
        if (fv && fv->superview() != container.get())
            fv = nullptr;
        if (fv && slides && to && to->view() != fv) {
            outgoing = fv;
            outgoingInteraction = fv->isUserInteractionEnabled();
            fv->setUserInteractionEnabled(false);
            // Both inserts are relative to the outgoing view, which lies under the bars, so the
            // bars stay on top during the slide.
            if (pushing)
                container->insertSubviewAbove(to->view(), fv.get());
            else
                container->insertSubviewBelow(to->view(), fv.get());
        } else {
            if (fv)
                fv->removeFromSuperview();
            if (to)
                container->insertSubview(to->view(), 0);
        }
        // Gives the new view its final frame before the slide starts, since the start position
        // below is an offset from it.
        layoutContainer();
        container->layoutIfNeeded();
    }
    if (m_toolbar && to)
        m_toolbar->setItems(to->toolbarItems());
    // The new top slides in: from the right on a push, from a little to
    // the left on a pop.
    if (slides && to) {
        ViewRef tv = to->view();
        PresentationState start = Animator::modelState(*tv);
        double width = tv->bounds().width();
        // With a width of 300, a pushed view starts 300 to the right of its final place and a view
        // revealed by a pop starts 100 to the left. The outgoing view moves by 100 to the left on
        // a push and 300 to the right on a pop.
        start.center.x += pushing ? width : -width / 3;
        Animator::shared().animate(*tv, start, kPushDuration);
        if (outgoing) {
            PresentationState now = Animator::modelState(*outgoing);
            PresentationState gone = now;
            gone.center.x += pushing ? -width / 3 : width;
            Animator::shared().animate(*outgoing, now, gone, kPushDuration);
        }
    }
    std::weak_ptr<NavigationController> weak = keep;
    // Captures the controllers strongly, so popped ones live until their last callbacks, but the
    // navigation controller weakly, so a pending delay does not keep it alive.
    auto finish = [weak, from, to, animated, pushing, removed, showing, outgoing, outgoingInteraction, generation] {
        if (outgoing) {
            outgoing->setUserInteractionEnabled(outgoingInteraction);
            auto self = weak.lock();
            ViewRef container = self ? self->viewIfLoaded() : nullptr;
            ViewController* top = self ? self->topViewController() : nullptr;
            // If a push from A to B is overtaken by a pop back to A, A's view is the push's
            // outgoing view but also the top again, so it must stay in the tree.
            if (outgoing->superview() == container.get() && !(top && top->viewIfLoaded() == outgoing))
                outgoing->removeFromSuperview();
        }
        auto self = weak.lock();
        if (!self)
            return;
        // Overtaken by a newer transition, this one ends only what the newer
        // one did not take over: the newer one clears the flag, ends its own
        // controllers' appearance and says what it showed.
        const bool current = self->m_transitionGeneration == generation;
        auto takenOver = [&](const ViewControllerRef& c) {
            // When a push from A to B is overtaken by a push of C, the newer transition holds B
            // and C. The first one then ends the appearance of A and leaves B to the second.
            return !current && (c == self->m_transitionFrom.lock() || c == self->m_transitionTo.lock());
        };
        auto inStack = [&](const ViewControllerRef& c) {
            return std::find(self->m_stack.begin(), self->m_stack.end(), c) != self->m_stack.end();
        };
        if (current)
            self->m_transitioning = false;
        if (showing) {
            if (from && !takenOver(from))
                from->endAppearanceTransition();
            if (to && !takenOver(to))
                to->endAppearanceTransition();
        }
        for (auto& r : removed)
            if (!inStack(r))
                r->removeFromParentViewController();
        if (pushing && to && inStack(to))
            to->didMoveToParentViewController(self.get());
        if (to) {
            to->setMovingToParent(false);
            if (auto d = self->delegate(); d && current)
                d->didShowViewController(*self, *to, animated);
        }
        // Cleared last, so the flag still reads true in the appearance callbacks above.
        for (auto& r : removed)
            r->setMovingFromParent(false);
    };
    if (m_transitioning)
        View::performAfterDelay(kPushDuration, std::move(finish));
    else
        finish();
}

void NavigationController::pushViewController(const ViewControllerRef& controller, bool animated)
{
    // A controller can be in the stack once at most, so pushing one that is already there does
    // nothing.
    if (!controller || std::find(m_stack.begin(), m_stack.end(), controller) != m_stack.end())
        return;
    ViewControllerRef from = m_stack.empty() ? nullptr : m_stack.back();
    controller->setMovingToParent(true);
    addChildViewController(controller);
    m_stack.push_back(controller);
    if (m_bar)
        m_bar->pushNavigationItem(controller->navigationItemRef(), animated);
    if (!isViewLoaded()) {
        controller->didMoveToParentViewController(this);
        controller->setMovingToParent(false);
        return;
    }
    transition(from, controller, animated, true, {});
}

ViewControllerRef NavigationController::popViewController(bool animated)
{
    if (m_stack.size() < 2)
        return nullptr;
    // The target is the one just below the top, so exactly one controller comes off and front() is
    // the old top.
    auto popped = popToViewController(m_stack[m_stack.size() - 2].get(), animated);
    return popped.empty() ? nullptr : popped.front();
}

std::vector<ViewControllerRef> NavigationController::popToRootViewController(bool animated)
{
    if (m_stack.empty())
        return {};
    return popToViewController(m_stack.front().get(), animated);
}

std::vector<ViewControllerRef> NavigationController::popToViewController(const ViewController* target, bool animated)
{
    // The target is compared by address and not dereferenced. An unknown target, or one that is
    // already the top, changes nothing and gives an empty result.
    auto it = std::find_if(m_stack.begin(), m_stack.end(), [&](auto& c) { return c.get() == target; });
    if (it == m_stack.end() || it + 1 == m_stack.end())
        return {};
    // For a stack of A, B, C popped to A, this holds B and C and the stack keeps A. With the view
    // loaded, they are told now that they will leave but stay children until the transition's
    // closing step.
    std::vector<ViewControllerRef> removed(it + 1, m_stack.end());
    ViewControllerRef from = m_stack.back();
    m_stack.erase(it + 1, m_stack.end());
    ViewControllerRef to = m_stack.back();
    for (auto& r : removed) {
        r->setMovingFromParent(true);
        r->willMoveToParentViewController(nullptr);
    }
    if (m_bar) {
        std::vector<NavigationItemRef> items;
        for (auto& c : m_stack)
            items.push_back(c->navigationItemRef());
        m_bar->setItems(items, animated);
    }
    if (!isViewLoaded()) {
        for (auto& r : removed)
            r->removeFromParentViewController();
        return removed;
    }
    // The newest first, as the platform answers.
    std::reverse(removed.begin(), removed.end());
    transition(from, to, animated, false, removed);
    return removed;
}

void NavigationController::setViewControllers(std::vector<ViewControllerRef> controllers, bool animated)
{
    ViewControllerRef from = m_stack.empty() ? nullptr : m_stack.back();
    std::vector<ViewControllerRef> removed;
    for (auto& c : m_stack)
        if (std::find(controllers.begin(), controllers.end(), c) == controllers.end())
            removed.push_back(c);
    for (auto& r : removed)
        r->willMoveToParentViewController(nullptr);
    // Entries must not be null. Controllers kept from the old stack are already children and are
    // not added twice.
    for (auto& c : controllers)
        if (c->parentViewController() != this)
            addChildViewController(c);
    m_stack = std::move(controllers);
    if (m_bar) {
        std::vector<NavigationItemRef> items;
        for (auto& c : m_stack)
            items.push_back(c->navigationItemRef());
        m_bar->setItems(items, animated);
    }
    ViewControllerRef to = m_stack.empty() ? nullptr : m_stack.back();
    // With the same top before and after, there is nothing to slide, so dropped controllers leave
    // their parent at once.
    if (!isViewLoaded() || from == to) {
        for (auto& r : removed)
            r->removeFromParentViewController();
        for (auto& c : m_stack)
            if (!isViewLoaded())
                c->didMoveToParentViewController(this);
        return;
    }
    // A replaced stack slides like a push, even when the new top was lower in the old stack.
    transition(from, to, animated, true, removed);
}

} // namespace platform
