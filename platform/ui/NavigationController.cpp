#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/ui/Animator.h"
#include "platform/ui/Window.h"

namespace platform {

PLATFORM_DEFINE_CLASS(NavigationController);

namespace {
constexpr double kPushDuration = 0.35;
constexpr double kBarHeight = 44;

class NavigationContainerView : public View {
public:
    NavigationController* owner { nullptr };
    using View::View;
    void layoutSubviews() override
    {
        if (owner)
            owner->layoutContainer();
    }
};
} // namespace

NavigationController::NavigationController() = default;

NavigationController::NavigationController(const ViewControllerRef& root)
{
    if (root) {
        m_stack.push_back(root);
        // Joins the children properly when the view loads; shared_from_this
        // is not ready inside a constructor.
        root->setParent(this);
    }
}

NavigationController::~NavigationController()
{
    if (auto v = viewIfLoaded())
        if (auto* c = dynamic_cast<NavigationContainerView*>(v.get()))
            c->owner = nullptr;
}

NavigationBar& NavigationController::navigationBar()
{
    if (!m_bar) {
        m_bar = makeView<NavigationBar>(Rect { 0, 0, Screen::main().bounds().width(), kBarHeight });
        std::vector<NavigationItemRef> items;
        for (auto& c : m_stack)
            items.push_back(c->navigationItemRef());
        m_bar->setItems(items);
        std::weak_ptr<ViewController> weak = selfRef();
        m_bar->onBack = [weak] {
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
    container->addSubview(navigationBar().self());
    container->addSubview(toolbar().self());
    toolbar().setHidden(m_toolbarHidden);
    if (auto* top = topViewController()) {
        container->insertSubview(top->view(), 0);
        toolbar().setItems(top->toolbarItems());
        top->didMoveToParentViewController(this);
    }
}

bool NavigationController::isShowing() const
{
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
    double status = 0;
    if (v->window()) {
        Point origin = v->convertPointTo({ 0, 0 }, nullptr);
        if (origin.y < Screen::main().statusBarHeight() && !Screen::main().isStatusBarHidden())
            status = Screen::main().statusBarHeight() - origin.y;
    }
    double top = 0;
    if (m_bar) {
        m_bar->setHidden(m_barHidden);
        if (!m_barHidden) {
            m_bar->setFrame({ 0, status, b.width(), kBarHeight });
            m_bar->setExtendsUpward(status);
            top = status + kBarHeight;
        }
    }
    double bottom = b.height();
    ViewController* topController = topViewController();
    bool toolbarShown = !m_toolbarHidden && !(topController && topController->hidesBottomBarWhenPushed() && m_stack.size() > 1);
    if (m_toolbar) {
        m_toolbar->setHidden(!toolbarShown);
        if (toolbarShown) {
            m_toolbar->setFrame({ 0, b.height() - kBarHeight, b.width(), kBarHeight });
            bottom -= kBarHeight;
        }
    }
    if (topController)
        if (auto cv = topController->viewIfLoaded(); cv && cv->superview() == v.get())
            cv->setFrame({ 0, top, b.width(), std::max(0.0, bottom - top) });
}

void NavigationController::setNavigationBarHidden(bool hidden, bool)
{
    m_barHidden = hidden;
    if (auto v = viewIfLoaded())
        v->setNeedsLayout();
}

void NavigationController::setToolbarHidden(bool hidden, bool)
{
    m_toolbarHidden = hidden;
    if (m_toolbar)
        m_toolbar->setHidden(hidden);
    if (auto v = viewIfLoaded())
        v->setNeedsLayout();
}

void NavigationController::toolbarItemsChanged(ViewController* controller)
{
    if (controller == topViewController() && m_toolbar)
        m_toolbar->setItems(controller->toolbarItems());
}

void NavigationController::transition(ViewControllerRef from, ViewControllerRef to, bool animated, bool pushing,
    std::vector<ViewControllerRef> removed)
{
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
    if (ViewRef container = viewIfLoaded()) {
        if (from)
            if (auto fv = from->viewIfLoaded(); fv && fv->superview() == container.get())
                fv->removeFromSuperview();
        if (to)
            container->insertSubview(to->view(), 0);
        layoutContainer();
        container->layoutIfNeeded();
    }
    if (m_toolbar && to)
        m_toolbar->setItems(to->toolbarItems());
    m_transitioning = showing && animated && View::areAnimationsEnabled();
    // On screen the new top slides in: from the right on a push, from a
    // little to the left on a pop.
    if (m_transitioning && View::hasDeferredCallScheduler() && to) {
        ViewRef tv = to->view();
        PresentationState from = Animator::modelState(*tv);
        double width = tv->bounds().width();
        from.center.x += pushing ? width : -width / 3;
        Animator::shared().animate(*tv, from, kPushDuration);
    }
    std::weak_ptr<NavigationController> weak = keep;
    auto finish = [weak, from, to, animated, pushing, removed, showing] {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_transitioning = false;
        if (showing) {
            if (from)
                from->endAppearanceTransition();
            if (to)
                to->endAppearanceTransition();
        }
        for (auto& r : removed)
            r->removeFromParentViewController();
        if (pushing && to)
            to->didMoveToParentViewController(self.get());
        if (to) {
            to->setMovingToParent(false);
            if (auto d = self->delegate())
                d->didShowViewController(*self, *to, animated);
        }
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
    auto it = std::find_if(m_stack.begin(), m_stack.end(), [&](auto& c) { return c.get() == target; });
    if (it == m_stack.end() || it + 1 == m_stack.end())
        return {};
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
    if (!isViewLoaded() || from == to) {
        for (auto& r : removed)
            r->removeFromParentViewController();
        for (auto& c : m_stack)
            if (!isViewLoaded())
                c->didMoveToParentViewController(this);
        return;
    }
    transition(from, to, animated, true, removed);
}

} // namespace platform
