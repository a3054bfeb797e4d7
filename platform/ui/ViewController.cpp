/*
 * Runs the life of a view controller: lazy view loading, appearance callbacks, parent and child
 * links, and modal presentation. Appearance is a two-step state machine, begin then end.
 * Presenting and dismissing drive it by calling begin at once and end from a finish closure, which
 * runs immediately or after the transition delay. Ownership goes downward through shared pointers
 * (children, presented controller), while parent and presenter are raw back pointers that have to
 * be cleared when their target goes away. Presented content sits in a container view added to the
 * window, not to the presenter's view.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <iostream>

#include "platform/ui/Animator.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverPresentationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/Window.h"

namespace platform {

PLATFORM_DEFINE_CLASS(ViewController);

namespace {

// Serves both the animation and the delay before the finish closure, so that the did-callbacks
// arrive when the movement ends.
constexpr double kTransitionDuration = 0.3;

// Whether the presented controller hides the one beneath.
bool coversPresenter(const ViewController& presented)
{
    // The answer decides whether the presenter hears appearance callbacks when something is
    // presented or dismissed.
    switch (presented.modalPresentationStyle()) {
    case ModalPresentationStyle::FullScreen:
    case ModalPresentationStyle::CurrentContext: return true;
    // On a pad a sheet has its own size and leaves the presenter visible around it; elsewhere
    // presentViewController gives it the whole window.
    case ModalPresentationStyle::PageSheet:
    case ModalPresentationStyle::FormSheet: return !isPadIdiom();
    default: return false;
    }
}

// A full-window view under a presented controller: dims what is behind
// and, for popovers, takes the outside taps.
class PresentationContainer : public View {
    PLATFORM_CLASS(PresentationContainer, View)

public:
    using View::View;
    // Set for popovers only. With the other styles a tap beside the content ends in this view and
    // does nothing.
    std::function<void()> onOutsideTap;
    std::weak_ptr<View> panel;
    std::vector<std::weak_ptr<View>> passthrough;

    // A hit on a subview wins. Only when the container itself is hit are the passthrough views
    // tried, in order, with the point converted into each one's coordinates; a match gets the
    // touch although it lies beneath the container. Without a match the container keeps the touch,
    // which then arrives in touchesEnded.
    ViewRef hitTest(Point p, const Event* e) override
    {
        ViewRef hit = View::hitTest(p, e);
        if (hit.get() != this)
            return hit;
        for (auto& weak : passthrough)
            if (auto v = weak.lock())
                if (auto under = v->hitTest(v->convertPointFrom(p, this), e))
                    return under;
        return hit;
    }
    void touchesEnded(const TouchSet&, const Event&) override
    {
        if (onOutsideTap)
            onOutsideTap();
    }
    void touchesBegan(const TouchSet&, const Event&) override { }
};
PLATFORM_DEFINE_CLASS(PresentationContainer);

} // namespace

ViewController::ViewController() = default;

// The view, the children and the presented controller can outlive this object through other
// owners, so their raw pointers to it are cleared here. The view is unlinked only if it still
// names this controller, since it may have been handed to another one.
ViewController::~ViewController()
{
    if (m_view && m_view->viewController() == this)
        m_view->setViewController(nullptr);
    for (auto& c : m_children)
        c->m_parent = nullptr;
    if (m_presented)
        m_presented->m_presenting = nullptr;
}

ViewRef ViewController::view()
{
    m_threadAffinity.check();
    if (!m_view) {
        // Keeps the controller alive while the overridable hooks run. selfRef needs an owning
        // shared_ptr, so the first call to view() cannot come from a constructor.
        auto keep = selfRef();
        loadView();
        if (!m_view)
            setView(makeView<View>(Screen::main().bounds()));
        // m_view is set by now, so view() called inside viewDidLoad simply returns it. Called
        // inside loadView before setView, it would start loading again without end.
        viewDidLoad();
    }
    return m_view;
}

// Setting null unloads the view: the next call to view() runs loadView and viewDidLoad again.
void ViewController::setView(const ViewRef& view)
{
    m_threadAffinity.check();
    if (m_view && m_view->viewController() == this)
        m_view->setViewController(nullptr);
    m_view = view;
    if (m_view)
        m_view->setViewController(this);
}

void ViewController::loadView()
{
    auto v = makeView<View>(Screen::main().bounds());
    v->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    v->setBackgroundColor(Color::whiteColor());
    setView(v);
}

// A repeated call in the same direction is ignored, but an opposite call takes over a transition
// still under way. Begin appearing, begin disappearing, then end gives viewWillAppear,
// viewWillDisappear, viewDidDisappear, with no viewDidAppear in between.
void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    m_threadAffinity.check();
    auto keep = selfRef();
    if (appearing) {
        if (m_appearance == AppearanceState::Appeared || m_appearance == AppearanceState::Appearing)
            return;
        // Called for its side effect: viewDidLoad has to run before viewWillAppear.
        view();
        m_appearance = AppearanceState::Appearing;
        viewWillAppear(animated);
    } else {
        if (m_appearance == AppearanceState::Disappeared || m_appearance == AppearanceState::Disappearing)
            return;
        m_appearance = AppearanceState::Disappearing;
        viewWillDisappear(animated);
    }
    // Kept for endAppearanceTransition, which takes no argument but passes the flag to the
    // did-callback.
    m_appearanceAnimated = animated;
    if (!shouldAutomaticallyForwardAppearanceMethods())
        return;
    // Loops over a copy because the callbacks may add or remove children. Testing m_view instead
    // of calling view() keeps children that were never shown from loading their views here.
    for (auto& child : std::vector<ViewControllerRef>(m_children))
        if (child->m_view && m_view && child->m_view->isDescendantOf(m_view.get()))
            child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    m_threadAffinity.check();
    auto keep = selfRef();
    if (m_appearance == AppearanceState::Appearing) {
        // The state changes before the callback, so code in viewDidAppear already reads Appeared.
        m_appearance = AppearanceState::Appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == AppearanceState::Disappearing) {
        m_appearance = AppearanceState::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        return;
    }
    if (!shouldAutomaticallyForwardAppearanceMethods())
        return;
    // Children are picked by their own state, not by where their view is, so a child whose view
    // left the hierarchy after the begin call still gets its did-callback.
    for (auto& child : std::vector<ViewControllerRef>(m_children))
        if (child->m_appearance == AppearanceState::Appearing || child->m_appearance == AppearanceState::Disappearing)
            child->endAppearanceTransition();
}

void ViewController::setTitle(const std::string& title)
{
    m_threadAffinity.check();
    m_title = title;
    navigationItem().setTitle(title);
}

NavigationItem& ViewController::navigationItem() { return *navigationItemRef(); }

std::shared_ptr<NavigationItem> ViewController::navigationItemRef()
{
    // Made on first request with the title of that moment; later titles reach it through setTitle.
    if (!m_navigationItem)
        m_navigationItem = std::make_shared<NavigationItem>(m_title);
    return m_navigationItem;
}

void ViewController::setToolbarItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool)
{
    // Stored before the navigation controller is told, so that it finds the new items when it asks
    // for them.
    m_toolbarItems = std::move(items);
    if (auto* nav = navigationController())
        nav->toolbarItemsChanged(this);
}

std::shared_ptr<BarButtonItem> ViewController::editButtonItem()
{
    if (!m_editButtonItem) {
        // This controller owns the button and the button owns its handler. A shared reference in
        // the handler would close a cycle and neither would be freed.
        std::weak_ptr<ViewController> weak = selfRef();
        m_editButtonItem = std::make_shared<BarButtonItem>("Edit", BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
            if (auto self = weak.lock())
                self->setEditing(!self->isEditing(), true);
        });
    }
    return m_editButtonItem;
}

// The edit button calls this too, so an override hears both taps and direct calls. It must call
// this version, or the flag and the button's title stay as they were.
void ViewController::setEditing(bool editing, bool)
{
    m_threadAffinity.check();
    m_editing = editing;
    if (m_editButtonItem) {
        m_editButtonItem->setTitle(editing ? "Done" : "Edit");
        m_editButtonItem->setStyle(editing ? BarButtonItemStyle::Done : BarButtonItemStyle::Plain);
    }
}

// Containment

void ViewController::addChildViewController(const ViewControllerRef& child)
{
    m_threadAffinity.check();
    if (!child || child.get() == this)
        return;
    // Returning here keeps a child from being listed twice under one parent.
    if (child->m_parent == this)
        return;
    // Only the will-callback is sent for the new parent; didMoveToParentViewController is left to
    // the caller. A child that had another parent hears, in order, the will-callback with the new
    // parent and the did-callback with null.
    child->willMoveToParentViewController(this);
    if (child->m_parent)
        child->removeFromParentViewController();
    m_children.push_back(child);
    child->m_parent = this;
}

void ViewController::removeFromParentViewController()
{
    m_threadAffinity.check();
    ViewController* parent = m_parent;
    if (!parent)
        return;
    // The parent's list may hold the last reference, and erasing it would destroy this object
    // before the lines below have run.
    auto keep = selfRef();
    auto& kids = parent->m_children;
    kids.erase(std::remove(kids.begin(), kids.end(), keep), kids.end());
    // Cleared before the callback, so that parentViewController() is already null inside it.
    m_parent = nullptr;
    didMoveToParentViewController(nullptr);
}

NavigationController* ViewController::navigationController() const
{
    // Starts at the parent, so a navigation controller does not find itself. Only parent links are
    // followed: a presented controller does not find the navigation controller of its presenter.
    for (ViewController* p = m_parent; p; p = p->m_parent)
        if (auto* nav = dynamic_cast<NavigationController*>(p))
            return nav;
    return nullptr;
}

SplitViewController* ViewController::splitViewController() const
{
    for (ViewController* p = m_parent; p; p = p->m_parent)
        if (auto* split = dynamic_cast<SplitViewController*>(p))
            return split;
    return nullptr;
}

Window* ViewController::window() const { return m_view ? m_view->window() : nullptr; }

// Reads m_view directly, so asking does not load the view. Being in a window is the whole test; a
// hidden or covered view passes it too.
bool ViewController::isViewVisible() const { return m_view && m_view->window(); }

// Presentation

ViewController* ViewController::presentingViewController() const
{
    // A child inside a presented controller has no presenter of its own and answers with that of
    // its nearest presented ancestor.
    for (const ViewController* c = this; c; c = c->m_parent)
        if (c->m_presenting)
            return c->m_presenting;
    return nullptr;
}

void ViewController::presentViewController(const ViewControllerRef& controller, bool animated, std::function<void()> completion)
{
    m_threadAffinity.check();
    if (!controller)
        return;
    // Full-window presentations go from the outermost container.
    ViewController* presenter = this;
    while (presenter->m_parent)
        presenter = presenter->m_parent;
    // An outermost controller holds one presented controller at a time; to stack another, present
    // it from the one on top. A refused presentation returns without running the completion.
    if (presenter->m_presented) {
        std::cerr << "Attempt to present " << controller->description() << " on " << presenter->description()
                  << " which is already presenting\n";
        return;
    }
    Window* window = presenter->window();
    // The shared pointer keeps the key window alive while the raw pointer below may refer to it.
    std::shared_ptr<Window> key = ApplicationWindows::shared().keyWindow();
    if (!window)
        window = key.get();
    if (!window) {
        std::cerr << "Attempt to present " << controller->description() << " whose presenter is not in a window\n";
        return;
    }
    auto keep = presenter->selfRef();
    // The links and the flag are set before controller->view() below, so viewDidLoad can already
    // ask who presents it.
    controller->m_presenting = presenter;
    presenter->m_presented = controller;
    controller->m_beingPresented = true;

    auto container = makeView<PresentationContainer>(window->bounds());
    container->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    ViewRef content = controller->view();
    const bool covers = coversPresenter(*controller);
    const bool pad = isPadIdiom();
    ModalPresentationStyle style = controller->modalPresentationStyle();
    if (style == ModalPresentationStyle::Popover && pad) {
        auto popover = controller->popoverPresentationControllerRef();
        Size size = controller->preferredContentSize();
        if (size.isEmpty())
            size = { 320, 480 };
        auto panel = popover->makeContainer(*window, content, size);
        container->addSubview(panel);
        container->panel = panel;
        // Weak, so that the container's closure does not keep the popover presentation alive.
        std::weak_ptr<PopoverPresentationController> weak = popover;
        container->onOutsideTap = [weak] {
            if (auto p = weak.lock())
                p->outsideTapped();
        };
        container->passthrough.clear();
        for (auto& v : popover->passthroughViews())
            container->passthrough.push_back(v);
    } else if ((style == ModalPresentationStyle::FormSheet || style == ModalPresentationStyle::PageSheet) && pad) {
        container->setBackgroundColor(Color(0, 0, 0, 0.4));
        Size size = controller->preferredContentSize();
        // Without a preferred size a page sheet is 20 shorter than the window: in a 768 by 1024
        // window it becomes 768 by 1004 and, being centred, leaves 10 above and 10 below.
        if (size.isEmpty())
            size = style == ModalPresentationStyle::FormSheet ? Size { 540, 620 } : Size { 768, window->bounds().height() - 20 };
        Rect b = window->bounds();
        content->setFrame(rectFromCenter(b.center(), size));
        // With all four margins flexible and a fixed size, the sheet stays centred when the
        // window's size changes.
        content->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleRightMargin
            | AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin);
        content->setCornerRadius(6);
        content->setClipsToBounds(true);
        container->addSubview(content);
    } else {
        // Popovers and sheets off the pad land here too and fill the window.
        content->setFrame(window->bounds());
        content->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
        container->addSubview(content);
    }

    // The presenter's viewWillDisappear comes before the new controller's viewWillAppear, and both
    // come before the container enters the window.
    if (covers)
        presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    window->addSubview(container);
    window->layoutIfNeeded();
    if (animated && View::areAnimationsEnabled() && View::hasDeferredCallScheduler()) {
        // Seen on screen: sheets rise from the bottom, the rest fade in.
        bool rises = controller->modalTransitionStyle() == ModalTransitionStyle::CoverVertical
            && (style == ModalPresentationStyle::FullScreen || style == ModalPresentationStyle::FormSheet || style == ModalPresentationStyle::PageSheet);
        if (rises) {
            PresentationState from = Animator::modelState(*content);
            // The content already has its final frame; only the starting state is moved, by one
            // window height. In a window 1024 high, a centre at 512 starts from 1536.
            from.center.y += window->bounds().height();
            Animator::shared().animate(*content, from, kTransitionDuration);
        } else {
            // The container fades as a whole, so any dimming appears together with the content.
            PresentationState from = Animator::modelState(*container);
            from.alpha = 0;
            Animator::shared().animate(*container, from, kTransitionDuration);
        }
    }

    std::weak_ptr<ViewController> weakPresenter = keep;
    // Owns the presented controller until the delay is over but only watches the presenter, so a
    // presenter released meanwhile is skipped. The completion comes last, after both
    // did-callbacks, with the being-presented flag already cleared.
    auto finish = [weakPresenter, controller, covers, completion = std::move(completion)] {
        if (auto p = weakPresenter.lock(); p && covers)
            p->endAppearanceTransition();
        controller->endAppearanceTransition();
        controller->m_beingPresented = false;
        if (completion)
            completion();
    };
    if (animated && View::areAnimationsEnabled())
        View::performAfterDelay(kTransitionDuration, std::move(finish));
    else
        finish();
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion)
{
    m_threadAffinity.check();
    // Asked of a presented controller (or a child of one), its presenter dismisses it.
    ViewController* presenter = this;
    // A controller that presents something dismisses that. Otherwise the nearest one up the parent
    // chain that presents or is presented decides: if A presents B and B's child C asks, C has
    // neither link, B names A, and A dismisses B.
    if (!m_presented) {
        presenter = nullptr;
        for (ViewController* c = this; c && !presenter; c = c->m_parent)
            if (c->m_presented)
                presenter = c;
            else if (c->m_presenting)
                presenter = c->m_presenting;
    }
    // With nothing to dismiss the completion still runs, unlike in a refused presentation.
    if (!presenter || !presenter->m_presented) {
        if (completion)
            completion();
        return;
    }
    auto keep = presenter->selfRef();
    ViewControllerRef presented = presenter->m_presented;
    // Anything presented on top of it goes first, without animation.
    if (presented->m_presented)
        presented->dismissViewController(false);
    const bool covers = coversPresenter(*presented);
    presented->m_beingDismissed = true;
    if (animated && View::areAnimationsEnabled() && View::hasDeferredCallScheduler())
        if (ViewRef content = presented->viewIfLoaded(); content && content->window()) {
            ViewRef moving = content;
            // Climbs to the view directly under the window, which is the container, so that a fade
            // takes the dimming or the popover panel along.
            while (moving->superview() && !dynamic_cast<Window*>(moving->superview()))
                moving = moving->superviewRef();
            PresentationState now = Animator::modelState(*moving);
            PresentationState gone = now;
            if (presented->modalTransitionStyle() == ModalTransitionStyle::CoverVertical && covers) {
                now = Animator::modelState(*content);
                gone = now;
                gone.center.y += content->window()->bounds().height();
                moving = content;
            } else {
                // A sheet on a pad does not cover its presenter, so it comes here and fades with
                // its container.
                gone.alpha = 0;
            }
            Animator::shared().animate(*moving, now, gone, kTransitionDuration);
        }
    presented->beginAppearanceTransition(false, animated);
    if (covers)
        presenter->beginAppearanceTransition(true, animated);
    // Holds the presenter strongly, unlike the closure in presentViewController, because the links
    // on both sides must be cleared even if nobody else keeps it.
    auto finish = [keep, presented, covers, completion = std::move(completion)] {
        ViewRef content = presented->viewIfLoaded();
        ViewRef container = content ? content->superviewRef() : nullptr;
        // The popover panel sits between the container and the content.
        while (container && container->superview() && !dynamic_cast<Window*>(container->superview()))
            container = container->superviewRef();
        // If the topmost view is not a presentation container, only the content is taken out, so
        // that an unrelated view is not removed with it.
        if (container && dynamic_cast<PresentationContainer*>(container.get()))
            container->removeFromSuperview();
        else if (content)
            content->removeFromSuperview();
        // Removing the container leaves the content attached to it or to the popover panel;
        // detaching it lets the controller be presented again cleanly.
        if (content && content->superview())
            content->removeFromSuperview();
        presented->endAppearanceTransition();
        if (covers)
            keep->endAppearanceTransition();
        // Cleared after the did-callbacks, which can still see who presented whom, and before the
        // completion, which can therefore present something new straight away.
        keep->m_presented = nullptr;
        presented->m_presenting = nullptr;
        presented->m_beingDismissed = false;
        if (completion)
            completion();
    };
    if (animated && View::areAnimationsEnabled())
        View::performAfterDelay(kTransitionDuration, std::move(finish));
    else
        finish();
}

void ViewController::setPreferredContentSize(Size size)
{
    m_threadAffinity.check();
    if (size == m_preferredContentSize)
        return;
    m_preferredContentSize = size;
    if (m_parent)
        m_parent->preferredContentSizeDidChangeForChild(*this);
    // Only the presented controller itself has a presenter link; a controller nested inside it
    // reports through its parent above.
    if (m_presenting && m_popover && m_presentationStyle == ModalPresentationStyle::Popover)
        m_popover->preferredContentSizeDidChange(View::areAnimationsEnabled());
}

PopoverPresentationController* ViewController::popoverPresentationController()
{
    // Null for any other style, so the style has to be set to Popover before the popover is
    // configured through this method.
    return m_presentationStyle == ModalPresentationStyle::Popover ? popoverPresentationControllerRef().get() : nullptr;
}

std::shared_ptr<PopoverPresentationController> ViewController::popoverPresentationControllerRef()
{
    // Made once and kept, so what is configured before presenting is what presentViewController
    // uses.
    if (!m_popover)
        m_popover = std::make_shared<PopoverPresentationController>(this);
    return m_popover;
}

// Rotation

unsigned ViewController::supportedInterfaceOrientations() const
{
    return isPadIdiom() ? OrientationMaskAll : OrientationMaskAllButUpsideDown;
}

InterfaceOrientation ViewController::preferredInterfaceOrientationForPresentation() const
{
    return Screen::main().orientation();
}

InterfaceOrientation ViewController::interfaceOrientation() const { return Screen::main().orientation(); }

double ViewController::topLayoutGuideLength() const
{
    // The part of the status bar that overlaps the view's top edge. With a bar 20 high, a view at
    // y 0 gives 20, at y 8 gives 12, and at y 64 gives 0. A view not in a window also gives 0.
    double length = 0;
    if (m_view && m_view->window()) {
        Point origin = m_view->convertPointTo({ 0, 0 }, nullptr);
        if (origin.y < Screen::main().statusBarHeight())
            length = Screen::main().statusBarHeight() - origin.y;
    }
    return length;
}

double ViewController::bottomLayoutGuideLength() const { return 0; }

Responder* ViewController::nextResponder() const
{
    // While the view sits in a hierarchy, events go on through its superview, also for a presented
    // controller. The presenter and then the parent are used only when there is no superview.
    if (m_view && m_view->superview())
        return m_view->superview();
    if (m_presenting)
        return m_presenting;
    return m_parent;
}

std::string ViewController::description() const
{
    return "<" + objectClass().name() + (m_title.empty() ? "" : " '" + m_title + "'") + ">";
}

} // namespace platform
