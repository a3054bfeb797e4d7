/*
 * Shows only the items whose layout attributes meet the visible rectangle, and moves their cells
 * between a map of visible cells and reuse pools. Changes to the layout, data source or delegate
 * just mark the layout stale; the next layout pass or geometry query recounts the items and
 * prepares the layout again. The layout pass then recycles cells that are no longer needed, asks
 * the data source for missing ones and fixes their stacking. Selection is kept by index path,
 * apart from the cells, so it survives scrolling but not a full reload. Touches drive highlighting
 * and selection and tell the delegate, while selection made from code does not.
 */
#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace platform {

PLATFORM_DEFINE_CLASS(CollectionViewCell);
PLATFORM_DEFINE_CLASS(CollectionView);

CollectionViewCell::CollectionViewCell() : CollectionViewCell(Rect { 0, 0, 50, 50 }) { }

CollectionViewCell::CollectionViewCell(Rect frame) : View(frame)
{
    m_contentView = makeView<View>(bounds());
    // The flexible mask is what makes the content view follow the cell's size; layoutSubviews
    // places only the two background views.
    m_contentView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_contentView->setOpaque(false);
    addSubview(m_contentView);
}

void CollectionViewCell::setSelected(bool s)
{
    m_selected = s;
    // The selected background shows while the cell is selected or highlighted, so ending a
    // highlight on a selected cell leaves it visible.
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setHidden(!(m_selected || m_highlighted));
    setNeedsDisplay();
}

void CollectionViewCell::setHighlighted(bool h)
{
    m_highlighted = h;
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setHidden(!(m_selected || m_highlighted));
    setNeedsDisplay();
}

void CollectionViewCell::setBackgroundView(std::shared_ptr<View> v)
{
    replaceHeldSubview(m_backgroundView, std::move(v), 0);
    setNeedsLayout();
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> v)
{
    // Position 1 puts this view just above the plain background when there is one, and position 0
    // puts it at the very back otherwise. Either way it stays behind the content view.
    replaceHeldSubview(m_selectedBackgroundView, std::move(v), m_backgroundView ? 1 : 0);
    // A view set late has to pick up the cell's present state, since the setters update it only
    // when that state is set again.
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setHidden(!(m_selected || m_highlighted));
    setNeedsLayout();
}

void CollectionViewCell::layoutSubviews()
{
    if (m_backgroundView)
        m_backgroundView->setFrame(bounds());
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setFrame(bounds());
}

CollectionView::CollectionView() : CollectionView(Rect {}, std::make_shared<CollectionViewFlowLayout>()) { }

CollectionView::CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout) : ScrollView(frame)
{
    setBackgroundColor(Color::black());
    // A null layout is replaced here and ignored by the setter, so m_collectionLayout is never
    // null after construction. The rest of the class relies on that and uses it unchecked.
    setCollectionViewLayout(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>());
}

CollectionView::CollectionView(Rect frame, FlowLayout layout) : CollectionView(frame, std::make_shared<CollectionViewFlowLayout>(layout)) { }

CollectionView::~CollectionView()
{
    // The layout is shared and may outlive this view, so its raw back pointer has to be cleared.
    // The comparison leaves it alone if another collection view has since taken the layout over.
    if (m_collectionLayout && m_collectionLayout->m_collectionView == this)
        m_collectionLayout->m_collectionView = nullptr;
}

void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout)
{
    if (!layout || layout == m_collectionLayout)
        return;
    if (m_collectionLayout && m_collectionLayout->m_collectionView == this)
        m_collectionLayout->m_collectionView = nullptr;
    m_collectionLayout = std::move(layout);
    m_collectionLayout->m_collectionView = this;
    layoutDidInvalidate();
}

FlowLayout& CollectionView::layout()
{
    if (auto* flow = dynamic_cast<CollectionViewFlowLayout*>(m_collectionLayout.get()))
        return flow->settings();
    return m_otherLayoutSettings;
}

void CollectionView::setLayout(FlowLayout layout)
{
    // A flow layout is kept and given the new settings; a layout of another kind is replaced by a
    // new flow layout.
    if (auto* flow = dynamic_cast<CollectionViewFlowLayout*>(m_collectionLayout.get()))
        flow->setSettings(layout);
    else
        setCollectionViewLayout(std::make_shared<CollectionViewFlowLayout>(layout));
}

void CollectionView::layoutDidInvalidate()
{
    // Nothing is computed here, so several changes in a row cost one preparation at the next
    // layout pass or query.
    m_layoutValid = false;
    setNeedsLayout();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> ds)
{
    m_dataSource = std::move(ds);
    // Cells already on screen stay as long as their paths remain in the layout; reloadData() is
    // what replaces them all.
    m_layoutValid = false;
    setNeedsLayout();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> d)
{
    m_collectionDelegate = d;
    // The base class gets the same object for its scrolling callbacks, while the copy above keeps
    // the collection type. The layout goes stale because the delegate can supply item sizes,
    // insets and spacing.
    ScrollView::setDelegate(d);
    m_layoutValid = false;
    setNeedsLayout();
}

void CollectionView::registerCell(const std::string& identifier, CellFactory factory) { m_factories[identifier] = std::move(factory); }

// Takes the most recently recycled cell first and resets it with prepareForReuse(), which a newly
// made cell does not go through. With no factory, or one that returns null, a plain cell is used,
// so the result is not null.
CollectionViewCellRef CollectionView::dequeueReusableCell(const std::string& identifier, const IndexPath&)
{
    auto& pool = m_pool[identifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    CollectionViewCellRef cell;
    if (auto f = m_factories.find(identifier); f != m_factories.end())
        cell = f->second();
    if (!cell) {
        std::cerr << "No cell class registered for the identifier \"" << identifier << "\"; using a plain cell\n";
        cell = makeView<CollectionViewCell>();
    }
    // recycle() files the cell under this identifier, so without it the cell would not come back
    // to this pool.
    cell->setReuseIdentifier(identifier);
    return cell;
}

void CollectionView::computeLayout()
{
    // Set before any outside call, so that a data source or layout asking for numberOfSections()
    // or numberOfItems() meanwhile does not start this method again.
    m_layoutValid = true;
    m_itemCounts.clear();
    auto ds = dataSource();
    // With no live data source there are no sections, and negative counts become 0.
    int sections = ds ? std::max(0, ds->numberOfSections(*this)) : 0;
    for (int s = 0; s < sections; ++s)
        m_itemCounts.push_back(std::max(0, ds->numberOfItems(*this, s)));
    // The counts must be complete by now, because the layout can ask for them while it prepares;
    // the content size is known only afterwards.
    m_collectionLayout->prepareLayout();
    setContentSize(m_collectionLayout->collectionViewContentSize());
}

void CollectionView::apply(CollectionViewCell& cell, const CollectionViewLayoutAttributes& attributes)
{
    cell.setFrame(attributes.frame);
    cell.setAlpha(attributes.alpha);
    cell.setHidden(attributes.hidden);
}

// The cell is already in the pool when the delegate hears of it. Callers take it out of m_visible
// first and pass a pointer of their own, since a reference into the erased map entry would dangle.
void CollectionView::recycle(const CollectionViewCellRef& cell, const IndexPath& path)
{
    cell->removeFromSuperview();
    m_pool[cell->reuseIdentifier()].push_back(cell);
    if (auto d = collectionDelegate())
        d->didEndDisplayingCell(*this, *cell, path);
}

void CollectionView::reloadData()
{
    // Emptying m_visible first means that delegate callbacks during recycling find no visible
    // cells. The clear() is needed because a moved-from map has no specified content.
    auto leaving = std::move(m_visible);
    m_visible.clear();
    for (auto& [p, c] : leaving)
        recycle(c, p);
    // Selection is dropped without didDeselectItem calls, as old paths may now name other items.
    m_selected.clear();
    computeLayout();
    setNeedsLayout();
    layoutIfNeeded();
}

int CollectionView::numberOfSections()
{
    if (!m_layoutValid)
        computeLayout();
    return static_cast<int>(m_itemCounts.size());
}

int CollectionView::numberOfItems(int section)
{
    if (!m_layoutValid)
        computeLayout();
    // An unknown section counts as having no items.
    return section >= 0 && section < static_cast<int>(m_itemCounts.size()) ? m_itemCounts[section] : 0;
}

// The paths are not used: inserting or deleting reloads everything, which also clears the
// selection.
void CollectionView::insertItems(const std::vector<IndexPath>&) { reloadData(); }
void CollectionView::deleteItems(const std::vector<IndexPath>&) { reloadData(); }

// Recycles just the listed cells that are visible. The layout pass finds them missing and asks the
// data source again, while selection stays and a valid layout is not recomputed.
void CollectionView::reloadItems(const std::vector<IndexPath>& paths)
{
    for (auto& p : paths)
        if (auto it = m_visible.find(p); it != m_visible.end()) {
            auto cell = it->second;
            m_visible.erase(it);
            recycle(cell, p);
        }
    setNeedsLayout();
    layoutIfNeeded();
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion)
{
    if (updates)
        updates();
    // Runs even if the updates reloaded already: two insertItems() calls inside a batch make three
    // reloads in total. The completion is always given true.
    reloadData();
    if (completion)
        View::performAfterDelay(0, [completion] { completion(true); });
}

std::vector<CollectionViewCellRef> CollectionView::visibleCells() const
{
    std::vector<CollectionViewCellRef> out;
    // The order is that of the index paths, not the stacking order.
    for (auto& [p, c] : m_visible)
        out.push_back(c);
    return out;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const
{
    std::vector<IndexPath> out;
    for (auto& [p, c] : m_visible)
        out.push_back(p);
    return out;
}

CollectionViewCellRef CollectionView::cellForItem(const IndexPath& path) const
{
    auto it = m_visible.find(path);
    return it == m_visible.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const
{
    for (auto& [p, c] : m_visible)
        if (c.get() == cell)
            return p;
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point p)
{
    if (!m_layoutValid)
        computeLayout();
    std::optional<CollectionViewLayoutAttributes> top;
    // Asks the layout for a 1 by 1 rectangle at the point, then keeps frames that really contain
    // it. On equal zIndex the later one wins: z values 0, 0 pick the second, and 1, 0 pick the
    // first.
    for (auto& a : m_collectionLayout->layoutAttributesForElementsInRect({ p.x, p.y, 1, 1 }))
        if (!a.hidden && a.frame.contains(p) && (!top || a.zIndex >= top->zIndex))
            top = a;
    if (top)
        return top->indexPath;
    return std::nullopt;
}

Rect CollectionView::frameForItem(const IndexPath& p)
{
    if (!m_layoutValid)
        computeLayout();
    auto a = m_collectionLayout->layoutAttributesForItem(p);
    // An unknown item gives an empty rectangle, which scrollToItem() takes as a reason not to
    // scroll.
    return a ? a->frame : Rect {};
}

void CollectionView::scrollToItem(const IndexPath& path, bool animated)
{
    Rect r = frameForItem(path);
    if (!r.isEmpty())
        scrollRectToVisible(r, animated);
}

void CollectionView::selectItem(const IndexPath& path, bool)
{
    // Loops over a copy because deselectItem() erases from m_selected. In single selection this
    // also clears the path itself if it was selected, before it is set again.
    if (!m_allowsMultiple)
        for (auto& p : std::set<IndexPath>(m_selected))
            deselectItem(p, false);
    // The path is stored even when its cell is off screen; layoutSubviews() passes the state on
    // when the cell appears.
    m_selected.insert(path);
    if (auto c = cellForItem(path))
        c->setSelected(true);
}

void CollectionView::deselectItem(const IndexPath& path, bool)
{
    m_selected.erase(path);
    if (auto c = cellForItem(path))
        c->setSelected(false);
}

void CollectionView::setBackgroundView(std::shared_ptr<View> v)
{
    replaceHeldSubview(m_backgroundView, std::move(v), 0);
}

// Brings the cells in line with the visible rectangle. Recycling comes before creation, so a cell
// that leaves in this pass can be dequeued for an item that enters in it.
void CollectionView::layoutSubviews()
{
    if (m_layoutValid && m_collectionLayout->shouldInvalidateLayoutForBoundsChange(bounds()))
        m_layoutValid = false;
    if (!m_layoutValid)
        computeLayout();
    const Rect visible = bounds();
    if (m_backgroundView)
        m_backgroundView->setFrame(visible);
    std::map<IndexPath, CollectionViewLayoutAttributes> needed;
    // Drops attributes for items the data source did not count. With counts 3 and 0, row 2 of
    // section 0 passes, while row 3 of section 0 and row 0 of section 1 do not.
    for (auto& a : m_collectionLayout->layoutAttributesForElementsInRect(visible))
        if (a.indexPath.section >= 0 && a.indexPath.section < static_cast<int>(m_itemCounts.size()) && a.indexPath.row >= 0
            && a.indexPath.row < m_itemCounts[a.indexPath.section])
            needed.emplace(a.indexPath, a);
    // Loops over a copy, since erasing would invalidate the iterator; the copy also keeps each
    // cell alive while it is recycled.
    for (auto& [p, c] : std::map<IndexPath, CollectionViewCellRef>(m_visible))
        if (!needed.count(p)) {
            m_visible.erase(p);
            recycle(c, p);
        }
    auto ds = dataSource();
    for (const auto& [p, attributes] : needed) {
        if (auto it = m_visible.find(p); it != m_visible.end()) {
            apply(*it->second, attributes);
            continue;
        }
        if (!ds)
            break;
        auto cell = ds->cellForItem(*this, p);
        if (!cell)
            cell = makeView<CollectionViewCell>();
        apply(*cell, attributes);
        cell->setSelected(m_selected.count(p) > 0);
        // Recorded before willDisplayCell, so the delegate can already find the cell through
        // cellForItem().
        m_visible[p] = cell;
        addSubview(cell);
        if (auto d = collectionDelegate())
            d->willDisplayCell(*this, *cell, p);
    }
    // Cells in the layout's z order (stable for equal ones).
    std::vector<std::pair<int, CollectionViewCellRef>> order;
    // at() relies on the recycling loop having removed each path that is not in needed; it throws
    // for an absent one.
    for (auto& [p, c] : m_visible)
        order.emplace_back(needed.at(p).zIndex, c);
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
    // Bringing cells forward in ascending order leaves the highest on top: A, B, C with z 0, 1, 0
    // are raised as A, C, B. When all values are 0 the subviews are left untouched.
    bool anyRaised = std::any_of(order.begin(), order.end(), [](auto& e) { return e.first != 0; });
    if (anyRaised)
        for (auto& [z, c] : order)
            bringSubviewToFront(c.get());
}

void CollectionView::touchesBegan(const TouchSet& touches, const Event&)
{
    if (touches.empty())
        return;
    m_touched = indexPathForItemAtPoint(touches.front()->locationInView(this));
    auto d = collectionDelegate();
    if (m_touched && (!d || d->shouldHighlightItem(*this, *m_touched)))
        if (auto c = cellForItem(*m_touched))
            c->setHighlighted(true);
}

void CollectionView::touchesEnded(const TouchSet& touches, const Event&)
{
    if (!m_touched || touches.empty())
        return;
    IndexPath p = *m_touched;
    // Cleared before any callback, so the finished touch is not seen as still active; p keeps the
    // path.
    m_touched.reset();
    if (auto c = cellForItem(p))
        c->setHighlighted(false);
    // The finger must lift over the item it went down on. An empty result also differs from p, so
    // lifting over a gap selects nothing.
    if (!m_allowsSelection || indexPathForItemAtPoint(touches.front()->locationInView(this)) != p)
        return;
    // Holds this view alive in case a delegate callback drops the last other reference to it.
    auto keep = self();
    auto d = collectionDelegate();
    if (m_allowsMultiple && m_selected.count(p)) {
        deselectItem(p, false);
        if (d)
            d->didDeselectItem(*this, p);
        return;
    }
    // Asked before anything is deselected, so a refusal leaves the current selection as it was.
    if (d && !d->shouldSelectItem(*this, p))
        return;
    // Deselects the others here, with a delegate call for each, because selectItem() would do it
    // silently. Tapping the sole selected item again therefore brings didSelectItem but no
    // didDeselectItem.
    if (!m_allowsMultiple)
        for (auto& old : std::set<IndexPath>(m_selected))
            if (old != p) {
                deselectItem(old, false);
                if (d)
                    d->didDeselectItem(*this, old);
            }
    selectItem(p, false);
    if (d)
        d->didSelectItem(*this, p);
}

void CollectionView::touchesCancelled(const TouchSet&, const Event&)
{
    if (m_touched)
        if (auto c = cellForItem(*m_touched))
            c->setHighlighted(false);
    m_touched.reset();
}

} // namespace platform
