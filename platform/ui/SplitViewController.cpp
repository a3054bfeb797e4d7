/*
 * Shows up to two child controllers, master and detail, inside one container view. The container's
 * layout pass calls back into layoutContainer, which places the children by device kind,
 * orientation and the delegate's answer. Children may be set before the view exists, in which case
 * loadView adds their views later.
 */
#include "platform/ui/SplitViewController.h"

namespace platform {

PLATFORM_DEFINE_CLASS(SplitViewController);

namespace {
class SplitContainerView : public View {
public:
    // Not owned. The view can outlive the controller when something else holds it, so the
    // destructor clears this pointer.
    SplitViewController* owner { nullptr };
    using View::View;
    void layoutSubviews() override
    {
        if (owner)
            owner->layoutContainer();
    }
};
} // namespace

SplitViewController::~SplitViewController()
{
    if (auto v = viewIfLoaded())
        if (auto* c = dynamic_cast<SplitContainerView*>(v.get()))
            c->owner = nullptr;
}

// Old children are told they are leaving, taken off screen and then detached before m_controllers
// is replaced. New ones get their parent before their views are added and hear didMove last.
// Appearance calls are sent in pairs, and just when this controller has appeared.
void SplitViewController::setViewControllers(std::vector<ViewControllerRef> controllers)
{
    bool showing = appearanceState() == AppearanceState::Appeared;
    for (auto& c : m_controllers) {
        c->willMoveToParentViewController(nullptr);
        if (showing)
            c->beginAppearanceTransition(false, false);
        if (auto v = c->viewIfLoaded())
            v->removeFromSuperview();
        if (showing)
            c->endAppearanceTransition();
        c->removeFromParentViewController();
    }
    m_controllers = std::move(controllers);
    for (auto& c : m_controllers)
        addChildViewController(c);
    if (auto v = viewIfLoaded()) {
        for (auto& c : m_controllers) {
            if (showing)
                c->beginAppearanceTransition(true, false);
            v->addSubview(c->view());
        }
        layoutContainer();
        if (showing)
            for (auto& c : m_controllers)
                c->endAppearanceTransition();
    }
    for (auto& c : m_controllers)
        c->didMoveToParentViewController(this);
}

void SplitViewController::loadView()
{
    auto container = makeView<SplitContainerView>(Screen::main().bounds());
    container->owner = this;
    container->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    container->setBackgroundColor(Color::white(0.75));
    setView(container);
    for (auto& c : m_controllers)
        container->addSubview(c->view());
}

// Answers for the side-by-side layout, so it is false on a phone even though the master is visible
// there. Without a live delegate the orientation decides.
bool SplitViewController::isMasterShown() const
{
    ViewController* master = masterViewController();
    if (!master || !isPadIdiom())
        return false;
    InterfaceOrientation o = Screen::main().orientation();
    if (auto d = m_delegate.lock())
        return !d->shouldHideViewController(const_cast<SplitViewController&>(*this), *master, o);
    return isLandscape(o);
}

void SplitViewController::layoutContainer()
{
    ViewRef v = viewIfLoaded();
    if (!v)
        return;
    Rect b = v->bounds();
    ViewController* master = masterViewController();
    ViewController* detail = detailViewController();
    if (!isPadIdiom()) {
        if (master)
            master->view()->setFrame(b);
        if (detail)
            detail->view()->setHidden(true);
        return;
    }
    bool shown = isMasterShown();
    if (master) {
        master->view()->setHidden(!shown);
        master->view()->setFrame({ 0, 0, masterWidth(), b.height() });
    }
    if (detail) {
        detail->view()->setHidden(false);
        // One point is left free beside the master for the container's grey to show as a divider:
        // at a width of 1024 the detail starts at 321 and is 703 wide.
        double x = shown ? masterWidth() + 1 : 0;
        detail->view()->setFrame({ x, 0, b.width() - x, b.height() });
    }
}

} // namespace platform
