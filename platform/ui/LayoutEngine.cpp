/*
 * Turns the constraints of one layout island into linear equations, solves them and writes the
 * results back as view frames and scroll content sizes. The central step, sync, brings the solver
 * in line with the view tree: it gathers constraints, drops outdated ones, refreshes pins and
 * intrinsic sizes from the top down, then installs what is missing. After that applyFrames
 * converts the solved variables to frames. Positions share one coordinate space, that of the root,
 * and describe alignment rectangles rather than frames. The note methods only mark work as due,
 * and fittingSize runs the same steps with the root's size left open.
 */
#include "platform/ui/LayoutEngine.h"

#include <array>
#include <cmath>
#include <tuple>
#include <unordered_set>

#include "platform/ui/ScrollView.h"

namespace platform {

namespace {
// Rounds to 1/2048 of a unit, which swallows small solver noise: 10.0001 becomes 20480.2, then
// 20480, then 10. Without it applyFrames could take such noise for a changed frame.
double snap(double v) { return std::round(v * 2048) / 2048; }

// The root's variables stand for its bounds, so it contributes no alignment inset.
double leftInset(View* v, View& root) { return v == &root ? 0 : v->alignmentRectInsets().left; }
double topInset(View* v, View& root) { return v == &root ? 0 : v->alignmentRectInsets().top; }
} // namespace

// Solver state of one view. The constraint lists keep the handles of what was put into the solver,
// since those are needed to take it out again.
struct LayoutEngine::Entry {
    std::weak_ptr<View> view;
    SolverVariable l { "left" }, t { "top" }, w { "width" }, h { "height" };
    bool seen { false };
    // Pins of a view that keeps its own frame (or of the island root).
    bool pinned { false };
    // The superview the pins are written against. When the view moves to another one, updatePins
    // drops the pins and makes new ones.
    View* pinnedSuper { nullptr };
    bool pinnedAsRoot { false };
    std::vector<SolverConstraint> pins;
    // Left, top, width and height as last pinned, kept so that pins are rebuilt only when one of
    // them differs.
    double pinValues[4] { 0, 0, 0, 0 };
    // Intrinsic size of a view the solver places.
    std::vector<SolverConstraint> intrinsic;
    bool intrinsicDirty { true };
    // A scroll view's content area, for constraints between it and the
    // views inside it: origin pinned at the bounds origin, size solved.
    bool hasContent { false };
    SolverVariable cl { "contentLeft" }, ct { "contentTop" }, cw { "contentWidth" }, ch { "contentHeight" };
    std::vector<SolverConstraint> contentPins;
    double contentPinValues[2] { 0, 0 };
    // Whether some constraint decides the content's width and height. Only a dimension marked here
    // is written back to the scroll view; the other keeps its present value.
    bool contentSizes[2] { false, false };
};

struct LayoutEngine::Installed {
    // This strong reference also keeps the address from being reused while it serves as the key in
    // m_installed.
    LayoutConstraintRef constraint;
    SolverConstraint solved; // empty when it could not be satisfied
    unsigned revision { 0 };
    // Baselines move with the views' sizes: the offsets the constraint was made with.
    double baselines[2] { 0, 0 };
};

namespace {
bool isBaseline(LayoutAttribute a) { return a == LayoutAttribute::Baseline || a == LayoutAttribute::FirstBaseline; }

// Gives 0 for other attributes, so a constraint that uses no baseline compares equal and does not
// count as moved.
double baselineOf(const ViewRef& v, LayoutAttribute a)
{
    return v && isBaseline(a) ? v->firstBaselineOffsetFromTop() : 0;
}

bool baselinesMoved(const LayoutConstraint& c, const double* installed)
{
    return baselineOf(c.firstItem(), c.firstAttribute()) != installed[0]
        || baselineOf(c.secondItem(), c.secondAttribute()) != installed[1];
}
} // namespace

LayoutEngine::LayoutEngine() = default;
LayoutEngine::~LayoutEngine() = default;

// Only the frame of a pinned view is input to the solver. For other views the frame is a result,
// and reacting to it would ask for a new solve after each layout.
void LayoutEngine::noteFrameChange(View* view)
{
    auto it = m_views.find(view);
    if (it != m_views.end() && it->second->pinned)
        m_dirty = true;
}

// Child pins and a scroll view's content origin are computed from the bounds origin, so this
// matters for a view that takes part whether it is pinned or not.
void LayoutEngine::noteBoundsOriginChange(View* view)
{
    if (m_views.count(view))
        m_dirty = true;
}

void LayoutEngine::noteIntrinsicSizeChange(View* view)
{
    auto it = m_views.find(view);
    if (it == m_views.end())
        return;
    it->second->intrinsicDirty = true;
    m_dirty = true;
}

// Finds or makes the state of a view. Entries are keyed by address, so the weak reference must
// still lead to this very view before one is reused. The entry lives on the heap, and a reference
// to it stays valid while others are added; updatePins relies on that when it fetches the
// superview's entry while holding the view's own.
LayoutEngine::Entry& LayoutEngine::entryFor(View* view)
{
    auto it = m_views.find(view);
    if (it != m_views.end() && it->second->view.lock().get() == view)
        return *it->second;
    if (it != m_views.end()) {
        // A new view at the address of one that is gone.
        for (auto& c : it->second->pins)
            m_solver.removeConstraint(c);
        for (auto& c : it->second->intrinsic)
            m_solver.removeConstraint(c);
        for (auto& c : it->second->contentPins)
            m_solver.removeConstraint(c);
        m_views.erase(it);
    }
    auto entry = std::make_unique<Entry>();
    entry->view = view->self();
    Entry& ref = *entry;
    m_views.emplace(view, std::move(entry));
    return ref;
}

// Leading and trailing are the same as left and right here, with no regard to text direction.
// Margins count inwards from the alignment edges: a right margin of 16 gives l + w - 16.
LinearExpression LayoutEngine::expressionFor(View* view, LayoutAttribute a)
{
    Entry& e = entryFor(view);
    const EdgeInsets m = view->layoutMargins();
    switch (a) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Leading: return e.l;
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing: return e.l + e.w;
    case LayoutAttribute::Top: return e.t;
    case LayoutAttribute::Bottom: return e.t + e.h;
    case LayoutAttribute::Width: return e.w;
    case LayoutAttribute::Height: return e.h;
    case LayoutAttribute::CenterX: return e.l + e.w * 0.5;
    case LayoutAttribute::CenterY: return e.t + e.h * 0.5;
    case LayoutAttribute::Baseline:
    case LayoutAttribute::FirstBaseline: {
        // A view without a baseline uses its bottom edge. Otherwise the offset counts from the top
        // of the frame while t is the alignment top, so the inset comes off: an offset of 20 with
        // a top inset of 4 gives t + 16.
        double offset = view->firstBaselineOffsetFromTop();
        if (offset == kNoIntrinsicMetric)
            return e.t + e.h;
        return e.t + LinearExpression(offset - view->alignmentRectInsets().top);
    }
    case LayoutAttribute::LeftMargin:
    case LayoutAttribute::LeadingMargin: return e.l + LinearExpression(m.left);
    case LayoutAttribute::RightMargin:
    case LayoutAttribute::TrailingMargin: return e.l + e.w - LinearExpression(m.right);
    case LayoutAttribute::TopMargin: return e.t + LinearExpression(m.top);
    case LayoutAttribute::BottomMargin: return e.t + e.h - LinearExpression(m.bottom);
    // Half the difference shifts the centre: margins of 20 and 10 move it 5 to the right, the
    // middle of the span from l + 20 to l + w - 10.
    case LayoutAttribute::CenterXWithinMargins: return e.l + e.w * 0.5 + LinearExpression((m.left - m.right) / 2);
    case LayoutAttribute::CenterYWithinMargins: return e.t + e.h * 0.5 + LinearExpression((m.top - m.bottom) / 2);
    case LayoutAttribute::NotAnAttribute: break;
    }
    return LinearExpression(0);
}

namespace {
bool isStrictDescendant(const View* view, const View* ancestor)
{
    // Starts at the superview, so a view is not its own descendant and a constraint from a scroll
    // view to itself refers to its frame.
    for (const View* v = view ? view->superview() : nullptr; v; v = v->superview())
        if (v == ancestor)
            return true;
    return false;
}

// Edges and centres of a scroll view seen from the views inside it are the
// edges of its content; its width and height stay those of its frame.
bool refersToContent(const ViewRef& item, LayoutAttribute a, const ViewRef& other)
{
    if (!item || !dynamic_cast<const ScrollView*>(item.get()) || !isStrictDescendant(other.get(), item.get()))
        return false;
    return a != LayoutAttribute::Width && a != LayoutAttribute::Height && a != LayoutAttribute::NotAnAttribute;
}

// Which content dimension (0 width, 1 height) an edge fixes, or -1.
int contentDimension(LayoutAttribute a)
{
    // Left and top edges give -1 because they depend on the content origin alone. Centres count,
    // since half the size is part of their expression.
    switch (a) {
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing:
    case LayoutAttribute::RightMargin:
    case LayoutAttribute::TrailingMargin:
    case LayoutAttribute::CenterX:
    case LayoutAttribute::CenterXWithinMargins: return 0;
    case LayoutAttribute::Bottom:
    case LayoutAttribute::BottomMargin:
    case LayoutAttribute::CenterY:
    case LayoutAttribute::CenterYWithinMargins: return 1;
    default: return -1;
    }
}
} // namespace

LinearExpression LayoutEngine::contentExpressionFor(View* view, LayoutAttribute a)
{
    Entry& e = entryFor(view);
    const EdgeInsets m = view->layoutMargins();
    switch (a) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Leading: return e.cl;
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing: return e.cl + e.cw;
    case LayoutAttribute::Top:
    case LayoutAttribute::Baseline:
    case LayoutAttribute::FirstBaseline: return e.ct;
    case LayoutAttribute::Bottom: return e.ct + e.ch;
    case LayoutAttribute::CenterX: return e.cl + e.cw * 0.5;
    case LayoutAttribute::CenterY: return e.ct + e.ch * 0.5;
    case LayoutAttribute::LeftMargin:
    case LayoutAttribute::LeadingMargin: return e.cl + LinearExpression(m.left);
    case LayoutAttribute::RightMargin:
    case LayoutAttribute::TrailingMargin: return e.cl + e.cw - LinearExpression(m.right);
    case LayoutAttribute::TopMargin: return e.ct + LinearExpression(m.top);
    case LayoutAttribute::BottomMargin: return e.ct + e.ch - LinearExpression(m.bottom);
    case LayoutAttribute::CenterXWithinMargins: return e.cl + e.cw * 0.5 + LinearExpression((m.left - m.right) / 2);
    case LayoutAttribute::CenterYWithinMargins: return e.ct + e.ch * 0.5 + LinearExpression((m.top - m.bottom) / 2);
    default: break;
    }
    // Width and height end up here and use the variables of the scroll view's own frame.
    return expressionFor(view, a);
}

void LayoutEngine::updateContentPins(View* view, Entry& e, View& root)
{
    // A subview at bounds x sits at the scroll view's left + x - bounds x
    // (the island root's left is its bounds x), so the content starts at
    // left - bounds x.
    const Rect& b = view->bounds();
    const double inset = view == &root ? 0 : view->alignmentRectInsets().left;
    const double insetTop = view == &root ? 0 : view->alignmentRectInsets().top;
    // Adding the inset leads from the alignment edge back to the frame edge. With l at 103, an
    // inset of 3 and bounds x at 30, the content starts at 103 - 33 = 70. Scrolling changes these
    // values, and so the pins are replaced.
    const double values[2] { b.x() + inset, b.y() + insetTop };
    if (e.hasContent && !e.contentPins.empty() && std::equal(values, values + 2, e.contentPinValues))
        return;
    for (auto& c : e.contentPins)
        m_solver.removeConstraint(c);
    e.contentPins.clear();
    if (!e.hasContent)
        return;
    std::copy(values, values + 2, e.contentPinValues);
    e.contentPins.push_back(makeConstraint(e.cl, RelationalOperator::Equal, e.l - LinearExpression(values[0])));
    e.contentPins.push_back(makeConstraint(e.ct, RelationalOperator::Equal, e.t - LinearExpression(values[1])));
    // Required lower bounds: constraints that put the trailing edge left of the leading one could
    // otherwise be met by a negative content size.
    e.contentPins.push_back(makeConstraint(e.cw, RelationalOperator::GreaterOrEqual, 0));
    e.contentPins.push_back(makeConstraint(e.ch, RelationalOperator::GreaterOrEqual, 0));
    // Undetermined content shrinks to nothing rather than floating.
    e.contentPins.push_back(makeConstraint(e.cw, RelationalOperator::Equal, 0, strength::fromPriority(1)));
    e.contentPins.push_back(makeConstraint(e.ch, RelationalOperator::Equal, 0, strength::fromPriority(1)));
    for (auto& c : e.contentPins)
        m_solver.addConstraint(c);
}

void LayoutEngine::addOrReport(SolverConstraint sc, const LayoutConstraint* owner)
{
    if (m_solver.addConstraint(sc) != Solver::Status::Ok && owner)
        reportUnsatisfiableConstraint(*owner);
}

// Translates one constraint into solver form and records it even when the solver refuses it. A
// record with an empty solved handle keeps sync from trying and reporting the same constraint on
// each run; a new revision or a moved baseline removes the record, and the constraint is tried
// again.
bool LayoutEngine::install(const LayoutConstraintRef& c)
{
    ViewRef first = c->firstItem();
    ViewRef second = c->secondItem();
    auto installed = std::make_unique<Installed>();
    installed->constraint = c;
    installed->revision = c->revision();
    installed->baselines[0] = baselineOf(first, c->firstAttribute());
    installed->baselines[1] = baselineOf(second, c->secondAttribute());
    if (first) {
        LinearExpression lhs = refersToContent(first, c->firstAttribute(), second)
            ? contentExpressionFor(first.get(), c->firstAttribute())
            : expressionFor(first.get(), c->firstAttribute());
        LinearExpression rhs(c->constant());
        // The multiplier scales the whole expression, position included, before the constant is
        // added: right * 0.5 + 10 becomes 0.5 l + 0.5 w + 10. Each item is checked against the
        // other one, because a scroll view means its content only towards views inside it.
        if (second && c->secondAttribute() != LayoutAttribute::NotAnAttribute)
            rhs = (refersToContent(second, c->secondAttribute(), first) ? contentExpressionFor(second.get(), c->secondAttribute())
                                                                          : expressionFor(second.get(), c->secondAttribute()))
                    * c->multiplier()
                + LinearExpression(c->constant());
        RelationalOperator op = c->relation() == LayoutRelation::Equal ? RelationalOperator::Equal
            : c->relation() == LayoutRelation::LessThanOrEqual          ? RelationalOperator::LessOrEqual
                                                                        : RelationalOperator::GreaterOrEqual;
        SolverConstraint sc = makeConstraint(lhs, op, rhs, strength::fromPriority(c->priority()));
        if (m_solver.addConstraint(sc) == Solver::Status::Ok)
            installed->solved = sc;
        else
            reportUnsatisfiableConstraint(*c);
    }
    m_installed.emplace(c.get(), std::move(installed));
    return true;
}

// Ties down the views whose place the solver must not choose: the root and those that translate
// their autoresizing mask. Pins whose superview or role changed go first. While fitting, new pins
// are made once and then kept; otherwise the current frame is compared on each call and the pins
// are replaced when it differs.
void LayoutEngine::updatePins(View* view, Entry& e, View& root)
{
    const bool asRoot = view == &root;
    const bool wantPins = asRoot || view->translatesAutoresizingMaskIntoConstraints();
    View* super = asRoot ? nullptr : view->superview();
    if (e.pinned && (!wantPins || e.pinnedSuper != super || e.pinnedAsRoot != asRoot)) {
        for (auto& c : e.pins)
            m_solver.removeConstraint(c);
        e.pins.clear();
        e.pinned = false;
    }
    if (wantPins && !e.pinned) {
        e.pinned = true;
        e.pinnedSuper = super;
        e.pinnedAsRoot = asRoot;
        if (!m_fitting) {
            // Required pins, made below.
        } else if (asRoot) {
            // While fitting, the root sits at 0, 0 and its size is only a wish at the given
            // priorities. With a target of 0 at a low priority it shrinks until stronger
            // constraints hold it, and the last two pins stop it at zero.
            e.pins.push_back(makeConstraint(e.l, RelationalOperator::Equal, 0));
            e.pins.push_back(makeConstraint(e.t, RelationalOperator::Equal, 0));
            e.pins.push_back(makeConstraint(e.w, RelationalOperator::Equal, m_fittingTarget.width,
                strength::fromPriority(m_fittingPriority[0])));
            e.pins.push_back(makeConstraint(e.h, RelationalOperator::Equal, m_fittingTarget.height,
                strength::fromPriority(m_fittingPriority[1])));
            e.pins.push_back(makeConstraint(e.w, RelationalOperator::GreaterOrEqual, 0));
            e.pins.push_back(makeConstraint(e.h, RelationalOperator::GreaterOrEqual, 0));
        } else if (m_fitting) {
            // While fitting, a view that follows its superview's size by its
            // mask follows the size the solver finds for it.
            Entry& s = entryFor(super);
            Rect f = view->frame();
            Rect sb = super->bounds();
            e.pins.push_back(makeConstraint(e.l, RelationalOperator::Equal, s.l + LinearExpression(f.x() - sb.x())));
            e.pins.push_back(makeConstraint(e.t, RelationalOperator::Equal, s.t + LinearExpression(f.y() - sb.y())));
            // A flexible dimension keeps its present difference from the superview: 300 wide
            // inside 320 becomes s.w - 20 and follows from there. An inflexible one stays at its
            // own value.
            unsigned mask = view->autoresizingMask();
            if (mask & AutoresizingFlexibleWidth)
                e.pins.push_back(makeConstraint(e.w, RelationalOperator::Equal, s.w + LinearExpression(f.width() - sb.width())));
            else
                e.pins.push_back(makeConstraint(e.w, RelationalOperator::Equal, f.width()));
            if (mask & AutoresizingFlexibleHeight)
                e.pins.push_back(makeConstraint(e.h, RelationalOperator::Equal, s.h + LinearExpression(f.height() - sb.height())));
            else
                e.pins.push_back(makeConstraint(e.h, RelationalOperator::Equal, f.height()));
        }
        for (auto& c : e.pins)
            m_solver.addConstraint(c);
    }
    if (wantPins && !m_fitting) {
        // The frame of a view that lays itself out holds as required, as the
        // platform's autoresizing constraints do; a frame change replaces them.
        double values[4];
        if (asRoot) {
            const Rect& b = view->bounds();
            values[0] = b.x();
            values[1] = b.y();
            values[2] = b.width();
            values[3] = b.height();
        } else {
            Rect f = view->frame();
            EdgeInsets in = view->alignmentRectInsets();
            const Rect& sb = super->bounds();
            // Converts the offset between frames into one between alignment edges. With x at 20,
            // bounds x at 0, an inset of 2 and a superview inset of 3, the view's l is the
            // superview's l + 19.
            values[0] = f.x() - sb.x() + in.left - leftInset(super, root);
            values[1] = f.y() - sb.y() + in.top - topInset(super, root);
            values[2] = f.width() - in.left - in.right;
            values[3] = f.height() - in.top - in.bottom;
        }
        // A count other than four means that no pins exist yet, since pinned is already set above
        // before they are made.
        if (e.pins.size() != 4 || !std::equal(values, values + 4, e.pinValues)) {
            for (auto& c : e.pins)
                m_solver.removeConstraint(c);
            e.pins.clear();
            LinearExpression baseX(0), baseY(0);
            if (!asRoot) {
                Entry& s = entryFor(super);
                baseX = LinearExpression(s.l);
                baseY = LinearExpression(s.t);
            }
            e.pins.push_back(makeConstraint(e.l, RelationalOperator::Equal, baseX + LinearExpression(values[0])));
            e.pins.push_back(makeConstraint(e.t, RelationalOperator::Equal, baseY + LinearExpression(values[1])));
            e.pins.push_back(makeConstraint(e.w, RelationalOperator::Equal, values[2]));
            e.pins.push_back(makeConstraint(e.h, RelationalOperator::Equal, values[3]));
            std::copy(values, values + 4, e.pinValues);
            bool ok = true;
            // The call stands before the && so that each pin is tried even after one has failed;
            // the other way round, the first failure would skip the rest.
            for (auto& c : e.pins)
                ok = m_solver.addConstraint(c) == Solver::Status::Ok && ok;
            // The clash is only noted here, because the constraints it concerns are already in the
            // solver. Once the views have been gone through, sync takes them out and tries again.
            if (!ok)
                m_pinConflict = true;
        }
    }
}

// Adds the view's natural size as an upper and a lower limit on each axis. Views that translate
// their mask get none, as their size is pinned already.
void LayoutEngine::updateIntrinsic(View* view, Entry& e)
{
    const bool wants = !view->translatesAutoresizingMaskIntoConstraints();
    if (!e.intrinsicDirty && (wants || e.intrinsic.empty()))
        return;
    for (auto& c : e.intrinsic)
        m_solver.removeConstraint(c);
    e.intrinsic.clear();
    e.intrinsicDirty = false;
    if (!wants)
        return;
    Size size = view->intrinsicContentSize();
    EdgeInsets in = view->alignmentRectInsets();
    auto add = [&](const SolverVariable& v, double value, LayoutAxis axis) {
        if (value == kNoIntrinsicMetric)
            return;
        double hug = view->contentHuggingPriority(axis), comp = view->contentCompressionResistancePriority(axis);
        // Hugging resists growing and compression resistance resists shrinking. With a width of
        // 100, hugging at 250 and resistance at 750, a constraint asking for 120 at priority 500
        // wins, while one asking for 80 at 500 loses.
        e.intrinsic.push_back(makeConstraint(v, RelationalOperator::LessOrEqual, value, strength::fromPriority(hug)));
        e.intrinsic.push_back(makeConstraint(v, RelationalOperator::GreaterOrEqual, value, strength::fromPriority(comp)));
    };
    // The marker for no metric must pass through unchanged, or add would take it for a real size.
    // A real size loses its insets: 100 wide with 4 on each side makes 92 for w.
    add(e.w, size.width == kNoIntrinsicMetric ? size.width : size.width - in.left - in.right, LayoutAxis::Horizontal);
    add(e.h, size.height == kNoIntrinsicMetric ? size.height : size.height - in.top - in.bottom, LayoutAxis::Vertical);
    for (auto& c : e.intrinsic)
        m_solver.addConstraint(c);
}

void LayoutEngine::sync(View& root)
{
    // Has to run before the walk, because it may still change the constraints that the walk
    // collects.
    root.updateConstraintsIfNeeded();

    std::vector<View*> order;
    std::unordered_set<View*> inIsland;
    std::vector<LayoutConstraintRef> active;
    // Collects views with parents before children. A nested island is entered as a leaf:
    // constraints out here can place it, but its own constraints and subviews are left out.
    std::function<void(View*)> walk = [&](View* v) {
        inIsland.insert(v);
        order.push_back(v);
        if (v != &root && v->isLayoutIsland())
            return;
        for (auto& c : v->constraints())
            active.push_back(c);
        for (auto& s : v->subviews())
            walk(s.get());
    };
    walk(&root);

    std::unordered_set<View*> involved { &root };
    // Adds a view and its superviews up to the first one already in the set; the root is there
    // from the start and ends the climb. Superviews are needed because frames are pinned and
    // applied relative to them.
    auto involve = [&](View* v) {
        for (; v && !involved.count(v); v = v->superview())
            involved.insert(v);
    };
    std::unordered_set<const LayoutConstraint*> wanted;
    std::vector<LayoutConstraintRef> usable;
    std::unordered_map<View*, std::array<bool, 2>> contentUsers;
    for (auto& c : active) {
        ViewRef a = c->firstItem(), b = c->secondItem();
        // Passes over a constraint whose first view is gone or that reaches outside the island,
        // since this solver has no variables for views out there.
        if (!a || !inIsland.count(a.get()) || (b && !inIsland.count(b.get())))
            continue;
        involve(a.get());
        if (b)
            involve(b.get());
        wanted.insert(c.get());
        usable.push_back(c);
        for (auto [item, attribute, other] : { std::tuple { a, c->firstAttribute(), b }, std::tuple { b, c->secondAttribute(), a } })
            if (refersToContent(item, attribute, other)) {
                // The bare lookup creates the record with both flags false, so a scroll view of
                // which only the content's left or top edge is used still gets its content pins.
                contentUsers[item.get()];
                if (int d = contentDimension(attribute); d >= 0)
                    contentUsers[item.get()][d] = true;
            }
    }

    // Constraints that went away or changed leave the tableau first.
    for (auto it = m_installed.begin(); it != m_installed.end();) {
        Installed& in = *it->second;
        // A changed constraint is dropped just like one that vanished and comes back through
        // install at the end of sync with its new values.
        if (!wanted.count(it->first) || in.revision != in.constraint->revision() || baselinesMoved(*in.constraint, in.baselines)) {
            if (in.solved)
                m_solver.removeConstraint(in.solved);
            it = m_installed.erase(it);
        } else {
            ++it;
        }
    }
    // Then views that no longer take part.
    for (auto it = m_views.begin(); it != m_views.end();) {
        // The key may be the address of a view that is gone, so it is only compared with the
        // locked pointer and not dereferenced.
        if (!involved.count(it->first) || it->second->view.lock().get() != it->first) {
            Entry& e = *it->second;
            for (auto& c : e.pins)
                m_solver.removeConstraint(c);
            for (auto& c : e.intrinsic)
                m_solver.removeConstraint(c);
            for (auto& c : e.contentPins)
                m_solver.removeConstraint(c);
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    // Pins top-down, so a superview's variables exist before its children pin to them.
    for (View* v : order) {
        if (!involved.count(v))
            continue;
        Entry& e = entryFor(v);
        updatePins(v, e, root);
        // The root's size comes from its bounds or from the fitting target, not from its own
        // content.
        if (v != &root)
            updateIntrinsic(v, e);
        auto users = contentUsers.find(v);
        e.hasContent = users != contentUsers.end();
        e.contentSizes[0] = e.hasContent && users->second[0];
        e.contentSizes[1] = e.hasContent && users->second[1];
        // Also called when a view had content pins but no longer needs them, so that the old ones
        // are removed.
        if (e.hasContent || !e.contentPins.empty())
            updateContentPins(v, e, root);
    }
    if (m_pinConflict) {
        // A frame clashed with required constraints: frames win, so the
        // constraints go in again after them and the clashing ones break.
        m_pinConflict = false;
        // All installed constraints come out, as it is not recorded which of them clashed, and
        // pins refused earlier get a second try in the freed solver. Because the records are
        // cleared too, a constraint that had already been refused is tried, and possibly reported,
        // once more.
        for (auto& [c, in] : m_installed)
            if (in->solved)
                m_solver.removeConstraint(in->solved);
        m_installed.clear();
        for (auto& [v, e] : m_views)
            if (e->pinned && !m_fitting)
                for (auto& c : e->pins)
                    if (!m_solver.hasConstraint(c))
                        m_solver.addConstraint(c);
    }
    // The order follows the walk, with parents' constraints before those of their subviews. Of two
    // new required constraints that contradict each other, the one added later is refused.
    for (auto& c : usable)
        if (!m_installed.count(c.get()))
            install(c);
    m_solver.updateVariables();
}

void LayoutEngine::solveAndApply(View& root)
{
    // Cleared first, because applyFrames may set the flag again when a baseline has moved, and
    // that request has to survive this call.
    m_dirty = false;
    sync(root);
    applyFrames(root);
}

// Computes the frames of all solver-placed views before setting the first, so they come from one
// solution and unchanged bounds. The list holds the views strongly while their frames are set. The
// result tells fittingSize whether another pass is needed.
bool LayoutEngine::applyFrames(View& root)
{
    std::vector<std::pair<ViewRef, Rect>> frames;
    for (auto& [view, entry] : m_views) {
        if (view == &root || view->translatesAutoresizingMaskIntoConstraints())
            continue;
        View* super = view->superview();
        auto sit = m_views.find(super);
        if (!super || sit == m_views.end())
            continue;
        Entry& s = *sit->second;
        EdgeInsets in = view->alignmentRectInsets();
        // The left edge of the superview's frame in root coordinates. With its l at 103 and an
        // inset of 3 the origin is 100; a view at l = 122 with an inset of 2 then gets x = 122 - 2
        // - 100 = 20 when bounds x is 0, which reverses the sum in updatePins.
        double originX = super == &root ? s.l.value() : s.l.value() - leftInset(super, root);
        double originY = super == &root ? s.t.value() : s.t.value() - topInset(super, root);
        if (super == &root) {
            // With the root as superview the two bounds terms in the rectangle below cancel, which
            // leaves l minus the view's own inset.
            originX = super->bounds().x();
            originY = super->bounds().y();
        }
        Rect f { snap(entry->l.value() - in.left - originX + super->bounds().x()),
            snap(entry->t.value() - in.top - originY + super->bounds().y()),
            snap(std::max(0.0, entry->w.value() + in.left + in.right)), snap(std::max(0.0, entry->h.value() + in.top + in.bottom)) };
        frames.emplace_back(view->self(), f);
    }
    // Outer views first: their new sizes may move autoresizing children.
    std::sort(frames.begin(), frames.end(), [](auto& a, auto& b) {
        int da = 0, db = 0;
        for (View* v = a.first.get(); v; v = v->superview())
            ++da;
        for (View* v = b.first.get(); v; v = v->superview())
            ++db;
        return da < db;
    });
    bool changed = false;
    if (!m_fitting)
        for (auto& [view, entry] : m_views)
            if (entry->hasContent && (entry->contentSizes[0] || entry->contentSizes[1]))
                if (auto* scroll = dynamic_cast<ScrollView*>(view)) {
                    Size size = scroll->contentSize();
                    if (entry->contentSizes[0])
                        size.width = snap(std::max(0.0, entry->cw.value()));
                    if (entry->contentSizes[1])
                        size.height = snap(std::max(0.0, entry->ch.value()));
                    scroll->setContentSize(size);
                }
    for (auto& [view, f] : frames)
        if (view->frame() != f) {
            view->setFrameFromLayout(f);
            changed = true;
        }
    // A view whose size changed may have moved its baseline: solve again.
    for (auto& [c, in] : m_installed)
        if (baselinesMoved(*in->constraint, in->baselines))
            m_dirty = true;
    return changed;
}

// Finds the size the root would take for a target and a priority on each axis. The pins that carry
// the target are made in the first sync and then kept, and m_fitting is not reset here, so this
// expects an engine made for one measurement. The root's frame is not set, but its subviews do
// receive real frames on the way.
Size LayoutEngine::fittingSize(View& root, Size target, double hp, double vp)
{
    m_fitting = true;
    m_fittingTarget = target;
    m_fittingPriority[0] = hp;
    m_fittingPriority[1] = vp;
    // Wrapped text measures at the width the first solution gives it, so
    // the subviews take their frames and the solver runs again.
    for (int pass = 0; pass < 3; ++pass) {
        sync(root);
        // Stops once a pass moves no frame, as the next would start from the same sizes. The limit
        // of three passes ends the loop even if text and width keep changing each other.
        if (!applyFrames(root))
            break;
        // This engine is not the island's, so views cannot tell it their
        // intrinsic sizes moved: ask them all again.
        for (auto& [v, e] : m_views)
            e->intrinsicDirty = true;
    }
    Entry& e = entryFor(&root);
    return { snap(e.w.value()), snap(e.h.value()) };
}

} // namespace platform
