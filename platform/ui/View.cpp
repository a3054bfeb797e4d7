/*
 * Implements the view tree: geometry, subviews, layout, coordinate conversion, hit testing and
 * animation entry points. Changes to the tree or geometry set flags rather than work at once: a
 * process-wide display flag that takeDisplayDirty reads and clears, a layout flag on the view, and
 * a dirty mark on the layout engine of the island root, which solves the constraints of its
 * subtree. layoutSubtree later settles the engine and the flags from the top down. The tree owns
 * its children by shared reference and points to parents by raw pointer, so attaching and
 * detaching must keep superview, window cache and constraints in step.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <sstream>

#include "platform/ui/Animator.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LayoutEngine.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

PLATFORM_DEFINE_CLASS(View);

namespace {
bool g_displayDirty = true;
bool g_animationsEnabled = true;
// While this is empty, delayed calls run at once and animations take effect directly.
View::DeferredCallScheduler g_scheduler;

AffineTransform localToSuper(const View& v)
{
    // Moves the bounds' centre to the origin, applies the transform there, then moves to the
    // centre in the superview. With bounds (0, 0, 100, 50) and centre (60, 40), the point (0, 0)
    // goes to (-50, -25) and then (10, 15). A bounds origin of y = 20 shifts the content up by 20,
    // which is how scrolling works.
    const Rect& b = v.bounds();
    Point c = v.center();
    return AffineTransform::translation(-(b.x() + b.width() / 2), -(b.y() + b.height() / 2))
        .concat(v.transform())
        .concat(AffineTransform::translation(c.x, c.y));
}

void notifyDidMoveToWindow(View* v)
{
    // The callback may remove the view or change its children, so the view is kept alive and the
    // loop runs over a copy of the list.
    ViewRef keep = v->self();
    v->didMoveToWindow();
    for (auto& s : std::vector<ViewRef>(v->subviews()))
        notifyDidMoveToWindow(s.get());
}

AffineTransform toRoot(const View* v)
{
    // The loop ends at the view without a superview, so the result is in that root's own
    // coordinates and leaves out the root's centre and transform.
    AffineTransform t;
    for (; v && v->superview(); v = v->superview())
        t = t.concat(localToSuper(*v));
    return t;
}
} // namespace

View::View() = default;

View::View(Rect frame)
{
    m_bounds = { 0, 0, frame.width(), frame.height() };
    m_center = frame.center();
}

View::~View()
{
    // Subviews that live on are detached: no superview, no window.
    for (auto& sub : m_subviews) {
        sub->m_superview = nullptr;
        // Clears the cached window through the whole subtree, which would otherwise still point to
        // a window it is no longer part of.
        if (sub->m_windowCache)
            sub->moveToWindow(sub->m_windowCache, nullptr);
    }
    // Others may hold a recognizer longer than this view lives, so its pointer back is cleared.
    for (auto& r : m_gestureRecognizers)
        r->setView(nullptr);
    if (isFirstResponder())
        setFirstResponder(nullptr);
}

Rect View::frame() const
{
    // The frame is not stored but worked out from centre, bounds size and transform, which acts
    // about the centre. Scaling by 2 turns (10, 15, 100, 50), centred at (60, 40), into (-40, -10,
    // 200, 100).
    Rect r = rectFromCenter(m_center, m_bounds.size);
    if (m_transform.isIdentity())
        return r;
    return AffineTransform::translation(-m_center.x, -m_center.y).concat(m_transform).concat(AffineTransform::translation(m_center.x, m_center.y)).apply(r);
}

void View::setFrame(const Rect& frame)
{
    m_threadAffinity.check();
    Rect old = this->frame();
    m_center = frame.center();
    // Through setBounds, so views that watch their bounds hear frame changes too.
    if (frame.size != m_bounds.size)
        setBounds({ m_bounds.origin, frame.size });
    // A pure move never goes through setBounds, and setBounds itself compares with a frame that
    // already has the new centre. This call compares with the frame from before both changes.
    frameDidChange(old);
}

void View::setFrameFromLayout(const Rect& frame)
{
    // While this is set, frameDidChange does not report this view's change to the engine, so a
    // frame the layout applies does not count as one set from outside.
    m_applyingLayout = true;
    setFrame(frame);
    m_applyingLayout = false;
}

void View::frameDidChange(const Rect& old)
{
    Rect now = frame();
    if (now == old)
        return;
    markDisplayDirty();
    // A move alone leaves the subviews' places valid, so only a new size asks for layout.
    if (old.size != now.size)
        setNeedsLayout();
    if (!m_applyingLayout)
        if (View* island = layoutIslandRoot(); island->m_layoutEngine)
            island->m_layoutEngine->noteFrameChange(this);
}

void View::setBounds(const Rect& bounds)
{
    m_threadAffinity.check();
    Rect old = frame();
    Size oldSize = m_bounds.size;
    Point oldOrigin = m_bounds.origin;
    // The centre stays put, so a new size grows or shrinks the frame on both sides: a width of 100
    // centred at 60 spans 10 to 110, and a width of 120 spans 0 to 120. The new bounds must be
    // stored before resizeSubviews, which reads the new size from them.
    m_bounds = bounds;
    if (oldSize != bounds.size)
        resizeSubviews(oldSize);
    if (oldOrigin != bounds.origin) {
        markDisplayDirty();
        if (View* island = layoutIslandRoot(); island->m_layoutEngine)
            island->m_layoutEngine->noteBoundsOriginChange(this);
    }
    frameDidChange(old);
}

void View::setCenter(Point center)
{
    m_threadAffinity.check();
    Rect old = frame();
    m_center = center;
    frameDidChange(old);
}

void View::setTransform(const AffineTransform& t)
{
    m_threadAffinity.check();
    m_transform = t;
    markDisplayDirty();
}

void View::setAlpha(double alpha)
{
    m_threadAffinity.check();
    m_alpha = std::clamp(alpha, 0.0, 1.0);
    markDisplayDirty();
}

void View::setHidden(bool hidden)
{
    m_threadAffinity.check();
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    markDisplayDirty();
}

void View::setBackgroundColor(const std::optional<Color>& color)
{
    m_threadAffinity.check();
    m_backgroundColor = color;
    markDisplayDirty();
}

void View::setCornerRadius(double r)
{
    m_cornerRadius = std::max(0.0, r);
    markDisplayDirty();
}

void View::setBorderWidth(double w)
{
    m_borderWidth = std::max(0.0, w);
    markDisplayDirty();
}

void View::setBorderColor(const Color& c)
{
    m_borderColor = c;
    markDisplayDirty();
}

void View::setClipsToBounds(bool clips)
{
    m_clipsToBounds = clips;
    markDisplayDirty();
}

void View::setShadow(const Color& color, double opacity, Size offset, double radius)
{
    m_shadowColor = color;
    m_shadowOpacity = std::clamp(opacity, 0.0, 1.0);
    m_shadowOffset = offset;
    m_shadowRadius = std::max(0.0, radius);
    markDisplayDirty();
}

void View::setShadowOpacity(double opacity)
{
    m_shadowOpacity = std::clamp(opacity, 0.0, 1.0);
    markDisplayDirty();
}

void View::setShadowColor(const Color& color)
{
    m_shadowColor = color;
    markDisplayDirty();
}

void View::setShadowOffset(Size offset)
{
    m_shadowOffset = offset;
    markDisplayDirty();
}

void View::setShadowRadius(double radius)
{
    m_shadowRadius = std::max(0.0, radius);
    markDisplayDirty();
}

Color View::tintColor() const
{
    // The nearest view with its own tint wins, beginning with this one; system blue applies when
    // there is none up to the root.
    for (const View* v = this; v; v = v->m_superview)
        if (v->m_tintColor)
            return *v->m_tintColor;
    return Color::systemBlue();
}

void View::setTintColor(const std::optional<Color>& color)
{
    m_tintColor = color;
    // Subviews with their own tint are skipped along with everything below them, as the colour
    // they inherit has not changed.
    std::function<void(View*)> notify = [&](View* v) {
        v->tintColorDidChange();
        for (auto& s : v->m_subviews)
            if (!s->m_tintColor)
                notify(s.get());
    };
    notify(this);
    markDisplayDirty();
}

void View::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    markDisplayDirty();
}

// The tree

ViewRef View::superviewRef() const { return m_superview ? m_superview->self() : nullptr; }

Window* View::window() const { return m_windowCache; }

Window* View::findWindow() const
{
    const View* v = this;
    while (v->m_superview)
        v = v->m_superview;
    // The walk ends at the root, so the result is null when the root is not a window.
    return dynamic_cast<Window*>(const_cast<View*>(v));
}

void View::addSubview(const ViewRef& view) { insertSubview(view, m_subviews.size()); }

void View::insertSubview(const ViewRef& view, std::size_t index)
{
    m_threadAffinity.check();
    // Refuses a null view, the view itself and its own ancestors, since the last two would make a
    // cycle in the tree.
    if (!view || view.get() == this || isDescendantOf(view.get()))
        return;
    if (view->m_superview == this) {
        // Moving within the same superview: just reorder.
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        std::size_t from = static_cast<std::size_t>(it - m_subviews.begin());
        m_subviews.erase(it);
        // The index counts places before the removal, so it drops by one when the view stood in
        // front of it. In [a, b, c], moving a to index 2 first leaves [b, c], then inserts at 1
        // and gives [b, a, c].
        if (index > from)
            --index;
        m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_subviews.size())), view);
        markDisplayDirty();
        return;
    }
    attachSubview(view, index);
}

void View::attachSubview(const ViewRef& view, std::size_t index)
{
    // Detaching from the old superview can release the last other reference, so the view is held
    // here throughout.
    ViewRef keep = view;
    Window* oldWindow = view->m_windowCache;
    Window* newWindow = m_windowCache;
    view->willMoveToSuperview(this);
    // The whole subtree gets its new window before the superview changes, while the
    // didMoveToWindow calls wait until the view is in its new place.
    if (oldWindow != newWindow)
        view->moveToWindow(oldWindow, newWindow);
    if (view->m_superview)
        view->detachFromSuperview();
    // Clamped only now, because detaching may have shortened this very list.
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->m_superview = this;
    if (view->m_layoutEngine && !view->isLayoutIsland()) {
        // The new island root solves the subtree's constraints from now on.
        view->m_layoutEngine.reset();
        View* island = layoutIslandRoot();
        island->ensureLayoutEngine().markDirty();
        island->setNeedsLayout();
    }
    view->didMoveToSuperview();
    if (oldWindow != newWindow)
        notifyDidMoveToWindow(view.get());
    didAddSubview(view.get());
    setNeedsLayout();
    view->constraintsChanged();
    markDisplayDirty();
}

void View::moveToWindow(Window* oldWindow, Window* newWindow)
{
    // Called before the cache changes, so window() still gives the old window inside the callback;
    // parents hear it before their subviews.
    willMoveToWindow(newWindow);
    m_windowCache = newWindow;
    for (auto& s : m_subviews)
        s->moveToWindow(oldWindow, newWindow);
}

void View::detachFromSuperview()
{
    View* parent = m_superview;
    if (!parent)
        return;
    // Used below both to find the list entry and to keep the view alive once that entry is gone.
    ViewRef keep = self();
    // Constraints of the old ancestors that name this subtree go with it.
    for (View* a = parent; a; a = a->m_superview) {
        // Collected first, because removeConstraint erases from the list being read. Constraints
        // held inside the subtree itself are kept and move with it.
        std::vector<std::shared_ptr<LayoutConstraint>> drop;
        for (auto& c : a->m_constraints)
            if (c->involvesSubtreeOf(this))
                drop.push_back(c);
        if (!drop.empty())
            a->removeConstraints(drop);
    }
    if (View* island = parent->layoutIslandRoot(); island->m_layoutEngine)
        island->m_layoutEngine->markDirty();
    // Told while the view is still in the list and still has its superview.
    parent->willRemoveSubview(this);
    auto& subs = parent->m_subviews;
    subs.erase(std::remove(subs.begin(), subs.end(), keep), subs.end());
    m_superview = nullptr;
    parent->setNeedsLayout();
    markDisplayDirty();
}

void View::replaceHeldSubview(ViewRef& slot, ViewRef view, std::optional<std::size_t> index)
{
    m_threadAffinity.check();
    if (slot)
        slot->removeFromSuperview();
    // The old view is already out of the tree, so a given index counts the subviews without it. A
    // null view just empties the slot.
    slot = std::move(view);
    if (!slot)
        return;
    if (index)
        insertSubview(slot, *index);
    else
        addSubview(slot);
}

void View::removeFromSuperview()
{
    m_threadAffinity.check();
    if (!m_superview)
        return;
    ViewRef keep = self();
    // Remembered because moveToWindow clears the cache, and the end of this method must know
    // whether there was a window to leave.
    Window* oldWindow = m_windowCache;
    willMoveToSuperview(nullptr);
    if (oldWindow)
        moveToWindow(oldWindow, nullptr);
    // The first responder need not be a view, hence the dynamic cast; one anywhere in the leaving
    // subtree gives up its role.
    if (isFirstResponder() || (Responder::firstResponder() && dynamic_cast<View*>(Responder::firstResponder())
                                                                 && static_cast<View*>(Responder::firstResponder())->isDescendantOf(this)))
        setFirstResponder(nullptr);
    detachFromSuperview();
    didMoveToSuperview();
    if (oldWindow)
        notifyDidMoveToWindow(this);
}

void View::bringSubviewToFront(const View* view)
{
    m_threadAffinity.check();
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == view; });
    if (it == m_subviews.end())
        return;
    ViewRef v = *it;
    m_subviews.erase(it);
    m_subviews.push_back(v);
    markDisplayDirty();
}

void View::sendSubviewToBack(const View* view)
{
    m_threadAffinity.check();
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == view; });
    if (it == m_subviews.end())
        return;
    ViewRef v = *it;
    m_subviews.erase(it);
    m_subviews.insert(m_subviews.begin(), v);
    markDisplayDirty();
}

void View::insertSubviewBelow(const ViewRef& view, const View* sibling)
{
    auto index = indexOfSubview(sibling);
    // When the sibling is not a subview here, the view goes to the front.
    insertSubview(view, index ? *index : m_subviews.size());
}

void View::insertSubviewAbove(const ViewRef& view, const View* sibling)
{
    auto index = indexOfSubview(sibling);
    insertSubview(view, index ? *index + 1 : m_subviews.size());
}

void View::exchangeSubviews(std::size_t a, std::size_t b)
{
    m_threadAffinity.check();
    if (a >= m_subviews.size() || b >= m_subviews.size())
        return;
    std::swap(m_subviews[a], m_subviews[b]);
    markDisplayDirty();
}

std::optional<std::size_t> View::indexOfSubview(const View* view) const
{
    for (std::size_t i = 0; i < m_subviews.size(); ++i)
        if (m_subviews[i].get() == view)
            return i;
    return std::nullopt;
}

bool View::isDescendantOf(const View* view) const
{
    for (const View* v = this; v; v = v->m_superview)
        if (v == view)
            return true;
    return false;
}

ViewRef View::viewWithTag(int tag)
{
    // Searches depth first: the view itself, then each subview with all its descendants, so the
    // first match in that order wins.
    if (m_tag == tag)
        return self();
    for (auto& s : m_subviews)
        if (auto found = s->viewWithTag(tag))
            return found;
    return nullptr;
}

// Layout

void View::layoutSubviews() { }

void View::setNeedsLayout()
{
    m_threadAffinity.check();
    m_needsLayout = true;
    markDisplayDirty();
}

View* View::layoutIslandRoot()
{
    View* v = this;
    // Stops at the nearest island, which may be this view, or at the root; the result is never
    // null.
    while (v->m_superview && !v->isLayoutIsland())
        v = v->m_superview;
    return v;
}

void View::layoutSubtree()
{
    m_threadAffinity.check();
    // Layout can dirty the view again, so it repeats until a pass finds nothing to do. If
    // layoutSubviews asks for layout once more, the second pass serves that and the third ends the
    // loop. The limit of four stops a view that always asks again from looping forever.
    for (int pass = 0; pass < 4; ++pass) {
        bool worked = false;
        if (m_layoutEngine && m_layoutEngine->isDirty()) {
            m_layoutEngine->solveAndApply(*this);
            worked = true;
        }
        if (m_needsLayout) {
            // Cleared before the layout runs, so that a request made during it survives for the
            // next pass.
            m_needsLayout = false;
            // A controller's view tells its controller around its own layout.
            ViewController* controller = m_viewController;
            if (controller)
                controller->viewLayoutWillRun();
            layoutSubviews();
            // layoutSubviews may have replaced or dropped the controller, so the closing call is
            // made only if it is still the same one.
            if (controller && controller == m_viewController)
                controller->viewLayoutDidRun();
            worked = true;
        }
        if (!worked)
            break;
    }
    // Subviews follow once this view has settled, over a copy because their layout may change the
    // list.
    for (auto& s : std::vector<ViewRef>(m_subviews))
        s->layoutSubtree();
}

void View::layoutIfNeeded()
{
    m_threadAffinity.check();
    ViewRef keep = self();
    View* top = this;
    View* island = layoutIslandRoot();
    // A dirty engine has to be solved from its island root, as the constraints there can decide
    // this view's frame.
    if (island->m_layoutEngine && island->m_layoutEngine->isDirty())
        top = island;
    // Goes on to the root and keeps the highest ancestor with the flag set, since its layout may
    // move everything beneath it.
    for (View* p = top->m_superview; p; p = p->m_superview)
        if (p->m_needsLayout)
            top = p;
    // Laying out may dirty the engine again, in which case the next round starts from the island
    // root; three rounds at most.
    for (int round = 0; round < 3; ++round) {
        top->layoutSubtree();
        View* root = top->layoutIslandRoot();
        bool dirty = root->m_layoutEngine && root->m_layoutEngine->isDirty();
        if (!dirty && !m_needsLayout)
            break;
        if (dirty)
            top = root;
    }
}

Size View::sizeThatFits(Size) const { return m_bounds.size; }

void View::sizeToFit()
{
    Size s = sizeThatFits(m_bounds.size);
    Rect f = frame();
    setFrame({ f.origin, s });
}

void View::invalidateIntrinsicContentSize()
{
    m_threadAffinity.check();
    if (View* island = layoutIslandRoot(); island->m_layoutEngine)
        island->m_layoutEngine->noteIntrinsicSizeChange(this);
    // A superview that places its subviews by hand has no engine to tell it, so it is asked to lay
    // out as well.
    if (m_superview)
        m_superview->setNeedsLayout();
}

void View::resizeSubviews(Size oldSize)
{
    if (!m_autoresizesSubviews)
        return;
    for (auto& s : std::vector<ViewRef>(m_subviews))
        s->applyAutoresizing(oldSize, m_bounds.size);
}

void View::applyAutoresizing(Size oldSuper, Size newSuper)
{
    if (m_autoresizingMask == AutoresizingNone || !m_translatesAutoresizing)
        return;
    Rect f = frame();
    auto distribute = [](double delta, double lead, double size, double trail, bool fl, bool fs, bool ft, double& outLead,
                          double& outSize) {
        // Only flexible parts take a share, in proportion to their present size. When the
        // superview grows from 110 to 160, with a fixed margin of 10, a flexible width of 60 and a
        // flexible right margin of 40, the 50 splits into 30 and 20, giving a width of 90 and a
        // margin of 60. When the flexible parts add up to nothing, they share the change equally.
        double parts[3] = { fl ? lead : 0, fs ? size : 0, ft ? trail : 0 };
        int flexible = int(fl) + int(fs) + int(ft);
        if (flexible == 0)
            return;
        double total = parts[0] + parts[1] + parts[2];
        double share[3];
        for (int i = 0; i < 3; ++i)
            share[i] = total > 0 ? delta * parts[i] / total : ((i == 0 ? fl : i == 1 ? fs : ft) ? delta / flexible : 0);
        outLead = lead + share[0];
        outSize = size + share[1];
    };
    // Starts from the present values, because distribute leaves an axis with no flexible part
    // untouched.
    double x = f.x(), w = f.width(), y = f.y(), h = f.height();
    distribute(newSuper.width - oldSuper.width, f.x(), f.width(), oldSuper.width - f.maxX(),
        m_autoresizingMask & AutoresizingFlexibleLeftMargin, m_autoresizingMask & AutoresizingFlexibleWidth,
        m_autoresizingMask & AutoresizingFlexibleRightMargin, x, w);
    distribute(newSuper.height - oldSuper.height, f.y(), f.height(), oldSuper.height - f.maxY(),
        m_autoresizingMask & AutoresizingFlexibleTopMargin, m_autoresizingMask & AutoresizingFlexibleHeight,
        m_autoresizingMask & AutoresizingFlexibleBottomMargin, y, h);
    setFrame({ x, y, std::max(0.0, w), std::max(0.0, h) });
}

// Constraints

void View::setTranslatesAutoresizingMaskIntoConstraints(bool flag)
{
    if (m_translatesAutoresizing == flag)
        return;
    m_translatesAutoresizing = flag;
    constraintsChanged();
}

void View::constraintsChanged()
{
    View* island = layoutIslandRoot();
    // Without an engine no constraints are being solved in this island, so there is nothing to
    // mark.
    if (island->m_layoutEngine) {
        island->m_layoutEngine->markDirty();
        island->setNeedsLayout();
    }
}

LayoutEngine& View::ensureLayoutEngine()
{
    if (!m_layoutEngine)
        m_layoutEngine = std::make_unique<LayoutEngine>();
    return *m_layoutEngine;
}

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& c)
{
    m_threadAffinity.check();
    if (!c || std::find(m_constraints.begin(), m_constraints.end(), c) != m_constraints.end())
        return;
    m_constraints.push_back(c);
    // The view holds the constraint, but the island root's engine solves it, and the first
    // constraint creates that engine.
    c->setHost(this);
    View* island = layoutIslandRoot();
    island->ensureLayoutEngine().markDirty();
    island->setNeedsLayout();
}

void View::addConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs)
{
    for (auto& c : cs)
        addConstraint(c);
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& c)
{
    m_threadAffinity.check();
    auto it = std::find(m_constraints.begin(), m_constraints.end(), c);
    if (it == m_constraints.end())
        return;
    m_constraints.erase(it);
    c->setHost(nullptr);
    constraintsChanged();
}

void View::removeConstraints(const std::vector<std::shared_ptr<LayoutConstraint>>& cs)
{
    for (auto& c : cs)
        removeConstraint(c);
}

std::vector<std::shared_ptr<LayoutConstraint>> View::constraintsAffecting(LayoutAxis axis) const
{
    std::vector<std::shared_ptr<LayoutConstraint>> out;
    // A constraint naming this view may be held by the view or by an ancestor, so the whole chain
    // up to the root is searched.
    for (const View* v = this; v; v = v->m_superview)
        for (auto& c : v->m_constraints)
            if ((c->firstItem().get() == this || c->secondItem().get() == this) && c->axis() == axis)
                out.push_back(c);
    return out;
}

void View::setNeedsUpdateConstraints()
{
    m_threadAffinity.check();
    m_needsUpdateConstraints = true;
    constraintsChanged();
    setNeedsLayout();
}

void View::updateConstraintsIfNeeded()
{
    // Subviews update before their superview. The flag is cleared ahead of updateConstraints, so a
    // request made inside it stays for the next call.
    for (auto& s : std::vector<ViewRef>(m_subviews))
        s->updateConstraintsIfNeeded();
    if (m_needsUpdateConstraints) {
        m_needsUpdateConstraints = false;
        updateConstraints();
    }
}

void View::setContentHuggingPriority(double p, LayoutAxis axis)
{
    // The comparison serves as the index: 0 for horizontal, 1 for vertical.
    m_hugging[axis == LayoutAxis::Vertical] = p;
    invalidateIntrinsicContentSize();
}

void View::setContentCompressionResistancePriority(double p, LayoutAxis axis)
{
    m_compression[axis == LayoutAxis::Vertical] = p;
    invalidateIntrinsicContentSize();
}

void View::setLayoutMargins(const EdgeInsets& margins)
{
    m_layoutMargins = margins;
    constraintsChanged();
    setNeedsLayout();
}

Size View::systemLayoutSizeFitting(Size target, double horizontalPriority, double verticalPriority)
{
    // Measures with an engine of its own that goes away afterwards, not with the island's.
    LayoutEngine engine;
    return engine.fittingSize(*this, target, horizontalPriority, verticalPriority);
}

// Drawing

void View::setNeedsDisplay() {
    m_threadAffinity.check();
    markDisplayDirty();
}

bool View::takeDisplayDirty()
{
    // Reading clears the flag, so after a change only the first caller gets true.
    bool d = g_displayDirty;
    g_displayDirty = false;
    return d;
}

void View::markDisplayDirty() { g_displayDirty = true; }

// Coordinates

Point View::convertPointTo(Point p, const View* view) const
{
    // Goes through the root, and a null view means the root's coordinates. The two views must
    // share a root for the result to mean anything.
    Point inRoot = toRoot(this).apply(p);
    return view ? toRoot(view).inverted().apply(inRoot) : inRoot;
}

Point View::convertPointFrom(Point p, const View* view) const
{
    Point inRoot = view ? toRoot(view).apply(p) : p;
    return toRoot(this).inverted().apply(inRoot);
}

Rect View::convertRectTo(const Rect& r, const View* view) const
{
    AffineTransform t = toRoot(this);
    if (view)
        t = t.concat(toRoot(view).inverted());
    return t.apply(r);
}

Rect View::convertRectFrom(const Rect& r, const View* view) const
{
    AffineTransform t = view ? toRoot(view) : AffineTransform {};
    t = t.concat(toRoot(this).inverted());
    return t.apply(r);
}

// Hit testing

ViewRef View::hitTest(Point p, const Event* event)
{
    m_threadAffinity.check();
    if (m_hidden || !m_userInteractionEnabled || m_alpha < 0.01)
        return nullptr;
    // Tested before the subviews, so a subview's part outside these bounds gets no touches, even
    // when it is drawn.
    if (!pointInside(p, event))
        return nullptr;
    // Runs from the back of the list, because later subviews are in front and must win where they
    // overlap.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        ViewRef sub = *it;
        Point q = sub->convertPointFrom(p, this);
        if (auto hit = sub->hitTest(q, event))
            return hit;
    }
    return self();
}

bool View::pointInside(Point p, const Event*) const { return m_bounds.contains(p); }

// Gestures

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& r)
{
    m_threadAffinity.check();
    if (!r || std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), r) != m_gestureRecognizers.end())
        return;
    // A recognizer belongs to one view at a time, so it leaves its old view first.
    if (View* old = r->view())
        old->removeGestureRecognizer(r.get());
    m_gestureRecognizers.push_back(r);
    r->setView(this);
}

void View::removeGestureRecognizer(const GestureRecognizer* r)
{
    m_threadAffinity.check();
    auto it = std::find_if(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), [&](auto& g) { return g.get() == r; });
    if (it == m_gestureRecognizers.end())
        return;
    (*it)->setView(nullptr);
    m_gestureRecognizers.erase(it);
}

Responder* View::nextResponder() const
{
    // A controller's view passes events to its controller before they go further up the tree.
    if (m_viewController)
        return m_viewController;
    return m_superview;
}

// Animations

void View::animate(double duration, const std::function<void()>& animations, std::function<void(bool)> completion)
{
    animate(duration, 0, animations, std::move(completion));
}

void View::animate(double duration, double delay, const std::function<void()>& animations, std::function<void(bool)> completion)
{
    // The closure may run after this call has returned, so it keeps copies of the callbacks.
    // Whether animations are enabled is decided when it runs, not when it is made.
    auto run = [animations, completion = std::move(completion), duration]() mutable {
        // With a window host the screen follows the changes; without one
        // (tests) they simply take effect.
        if (g_scheduler && g_animationsEnabled && duration > 0)
            Animator::shared().animateChanges(duration, 0, animations);
        else if (animations)
            animations();
        markDisplayDirty();
        if (completion)
            performAfterDelay(g_animationsEnabled ? duration : 0, [completion] { completion(true); });
    };
    if (delay > 0 && g_scheduler)
        performAfterDelay(delay, std::move(run));
    else
        run();
}

void View::transition(View* view, double duration, const std::function<void()>& animations, std::function<void(bool)> completion)
{
    transition(view, duration, ViewTransition::CrossDissolve, animations, std::move(completion));
}

void View::transition(View* view, double duration, ViewTransition style, const std::function<void()>& animations,
    std::function<void(bool)> completion)
{
    // What changes inside is not animated view by view: the whole look
    // gives way at once.
    if (view && g_scheduler && g_animationsEnabled && duration > 0)
        Animator::shared().transition(*view, style, duration, [&] { performWithoutAnimation(animations); });
    else if (animations)
        animations();
    markDisplayDirty();
    // Waits as long as the transition lasts, or not at all when animations are off or there is no
    // view.
    if (completion)
        performAfterDelay(g_animationsEnabled && view ? duration : 0, [completion] { completion(true); });
}

void View::transitionFromView(const ViewRef& from, const ViewRef& to, double duration, ViewTransition style,
    std::function<void(bool)> completion)
{
    if (!from || !to || from == to) {
        // With nothing to swap, the completion hears false and the tree stays as it is.
        if (completion)
            performAfterDelay(0, [completion] { completion(false); });
        return;
    }
    ViewRef container = from->superviewRef();
    auto swap = [&] {
        if (!container) {
            from->removeFromSuperview();
            return;
        }
        // A new view that has no size yet takes over the old one's frame.
        if (to->bounds().size.isEmpty())
            to->setFrame(from->frame());
        // Inserted before the old view leaves, because insertSubviewAbove needs that view's index;
        // with it gone, the new one would land at the front.
        container->insertSubviewAbove(to, from.get());
        from->removeFromSuperview();
    };
    transition(container.get(), duration, style, swap, std::move(completion));
}

void View::performWithoutAnimation(const std::function<void()>& changes)
{
    // The former value is put back rather than true, so nested calls and a global switch-off keep
    // their effect.
    const bool was = g_animationsEnabled;
    g_animationsEnabled = false;
    Animator::shared().withoutAnimation(changes);
    g_animationsEnabled = was;
}

bool View::areAnimationsEnabled() { return g_animationsEnabled; }
void View::setAnimationsEnabled(bool enabled) { g_animationsEnabled = enabled; }
void View::setDeferredCallScheduler(DeferredCallScheduler scheduler) { g_scheduler = std::move(scheduler); }

bool View::hasDeferredCallScheduler() { return static_cast<bool>(g_scheduler); }

void View::performAfterDelay(double delay, std::function<void()> call)
{
    // With no scheduler the delay is ignored and the call runs before this returns, so callers
    // must be ready for it to happen at once.
    if (g_scheduler)
        g_scheduler(delay, std::move(call));
    else
        call();
}

std::string View::description() const
{
    std::ostringstream os;
    os << "<" << objectClass().name() << " frame=" << frame();
    if (m_tag)
        os << " tag=" << m_tag;
    if (m_hidden)
        os << " hidden";
    os << ">";
    return os.str();
}

} // namespace platform
