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
    m_contentView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_contentView->setOpaque(false);
    addSubview(m_contentView);
}

void CollectionViewCell::setSelected(bool s)
{
    m_selected = s;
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
    replaceHeldSubview(m_selectedBackgroundView, std::move(v), m_backgroundView ? 1 : 0);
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

CollectionView::CollectionView() { setBackgroundColor(Color::black()); }

CollectionView::CollectionView(Rect frame, FlowLayout layout) : ScrollView(frame), m_layout(layout)
{
    setBackgroundColor(Color::black());
}

void CollectionView::setLayout(FlowLayout layout)
{
    m_layout = layout;
    m_layoutValid = false;
    setNeedsLayout();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> ds)
{
    m_dataSource = std::move(ds);
    m_layoutValid = false;
    setNeedsLayout();
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> d)
{
    m_collectionDelegate = d;
    ScrollView::setDelegate(d);
    m_layoutValid = false;
    setNeedsLayout();
}

void CollectionView::registerCell(const std::string& identifier, CellFactory factory) { m_factories[identifier] = std::move(factory); }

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
    cell->setReuseIdentifier(identifier);
    return cell;
}

void CollectionView::computeLayout()
{
    m_layoutValid = true;
    m_frames.clear();
    auto ds = dataSource();
    auto d = collectionDelegate();
    const Rect b = bounds();
    const bool vertical = m_layout.scrollDirection == ScrollDirection::Vertical;
    double along = 0; // position along the scrolling axis
    int sections = ds ? std::max(0, ds->numberOfSections(*this)) : 0;
    for (int s = 0; s < sections; ++s) {
        int items = std::max(0, ds->numberOfItems(*this, s));
        EdgeInsets in = d ? d->insetForSection(*this, s, m_layout.sectionInset) : m_layout.sectionInset;
        along += (vertical ? m_layout.headerReferenceSize.height : m_layout.headerReferenceSize.width) + (vertical ? in.top : in.left);
        double lineStart = vertical ? in.left : in.top;
        double lineLimit = vertical ? b.width() - in.right : b.height() - in.bottom;
        double cursor = lineStart, lineDepth = 0;
        std::vector<Rect> frames;
        for (int i = 0; i < items; ++i) {
            Size size = m_layout.itemSize;
            if (d) {
                Size custom = d->sizeForItem(*this, { s, i });
                if (custom.width >= 0)
                    size = custom;
            }
            double extent = vertical ? size.width : size.height;
            if (cursor > lineStart && cursor + extent > lineLimit) {
                along += lineDepth + m_layout.minimumLineSpacing;
                cursor = lineStart;
                lineDepth = 0;
            }
            frames.push_back(vertical ? Rect { cursor, along, size.width, size.height } : Rect { along, cursor, size.width, size.height });
            cursor += extent + m_layout.minimumInteritemSpacing;
            lineDepth = std::max(lineDepth, vertical ? size.height : size.width);
        }
        along += lineDepth + (vertical ? in.bottom : in.right) + (vertical ? m_layout.footerReferenceSize.height : m_layout.footerReferenceSize.width);
        m_frames.push_back(std::move(frames));
    }
    setContentSize(vertical ? Size { b.width(), along } : Size { along, b.height() });
}

void CollectionView::recycle(const CollectionViewCellRef& cell)
{
    cell->removeFromSuperview();
    m_pool[cell->reuseIdentifier()].push_back(cell);
}

void CollectionView::reloadData()
{
    for (auto& [p, c] : m_visible)
        recycle(c);
    m_visible.clear();
    m_selected.clear();
    computeLayout();
    setNeedsLayout();
    layoutIfNeeded();
}

int CollectionView::numberOfSections()
{
    if (!m_layoutValid)
        computeLayout();
    return static_cast<int>(m_frames.size());
}

int CollectionView::numberOfItems(int section)
{
    if (!m_layoutValid)
        computeLayout();
    return section >= 0 && section < static_cast<int>(m_frames.size()) ? static_cast<int>(m_frames[section].size()) : 0;
}

void CollectionView::insertItems(const std::vector<IndexPath>&) { reloadData(); }
void CollectionView::deleteItems(const std::vector<IndexPath>&) { reloadData(); }

void CollectionView::reloadItems(const std::vector<IndexPath>& paths)
{
    for (auto& p : paths)
        if (auto it = m_visible.find(p); it != m_visible.end()) {
            recycle(it->second);
            m_visible.erase(it);
        }
    setNeedsLayout();
    layoutIfNeeded();
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion)
{
    if (updates)
        updates();
    reloadData();
    if (completion)
        View::performAfterDelay(0, [completion] { completion(true); });
}

std::vector<CollectionViewCellRef> CollectionView::visibleCells() const
{
    std::vector<CollectionViewCellRef> out;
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
    for (std::size_t s = 0; s < m_frames.size(); ++s)
        for (std::size_t i = 0; i < m_frames[s].size(); ++i)
            if (m_frames[s][i].contains(p))
                return IndexPath { static_cast<int>(s), static_cast<int>(i) };
    return std::nullopt;
}

Rect CollectionView::frameForItem(const IndexPath& p)
{
    if (!m_layoutValid)
        computeLayout();
    if (p.section < 0 || p.section >= static_cast<int>(m_frames.size()) || p.row < 0 || p.row >= static_cast<int>(m_frames[p.section].size()))
        return {};
    return m_frames[p.section][p.row];
}

void CollectionView::scrollToItem(const IndexPath& path, bool animated)
{
    Rect r = frameForItem(path);
    if (!r.isEmpty())
        scrollRectToVisible(r, animated);
}

void CollectionView::selectItem(const IndexPath& path, bool)
{
    if (!m_allowsMultiple)
        for (auto& p : std::set<IndexPath>(m_selected))
            deselectItem(p, false);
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

void CollectionView::layoutSubviews()
{
    if (!m_layoutValid)
        computeLayout();
    const Rect visible = bounds();
    if (m_backgroundView)
        m_backgroundView->setFrame(visible);
    std::set<IndexPath> needed;
    for (std::size_t s = 0; s < m_frames.size(); ++s)
        for (std::size_t i = 0; i < m_frames[s].size(); ++i)
            if (m_frames[s][i].intersects(visible))
                needed.insert({ static_cast<int>(s), static_cast<int>(i) });
    for (auto& [p, c] : std::map<IndexPath, CollectionViewCellRef>(m_visible))
        if (!needed.count(p)) {
            recycle(c);
            m_visible.erase(p);
        }
    auto ds = dataSource();
    for (const IndexPath& p : needed) {
        if (auto it = m_visible.find(p); it != m_visible.end()) {
            it->second->setFrame(m_frames[p.section][p.row]);
            continue;
        }
        if (!ds)
            break;
        auto cell = ds->cellForItem(*this, p);
        if (!cell)
            cell = makeView<CollectionViewCell>();
        cell->setFrame(m_frames[p.section][p.row]);
        cell->setSelected(m_selected.count(p) > 0);
        m_visible[p] = cell;
        addSubview(cell);
        if (auto d = collectionDelegate())
            d->willDisplayCell(*this, *cell, p);
    }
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
    m_touched.reset();
    if (auto c = cellForItem(p))
        c->setHighlighted(false);
    if (!m_allowsSelection || indexPathForItemAtPoint(touches.front()->locationInView(this)) != p)
        return;
    auto keep = self();
    auto d = collectionDelegate();
    if (m_allowsMultiple && m_selected.count(p)) {
        deselectItem(p, false);
        if (d)
            d->didDeselectItem(*this, p);
        return;
    }
    if (d && !d->shouldSelectItem(*this, p))
        return;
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
