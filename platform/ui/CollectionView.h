/*
 * Declares the reusable cell, the two interfaces a client implements, and the scrolling view that
 * joins them to a layout object. The data source gives counts and cells, and the delegate can
 * refuse or observe selection and adjust a flow layout. The view holds both weakly, so their owner
 * must keep them alive; once they are gone it carries on without them. Counts and geometry are
 * computed on demand, so even a simple query can call back into the data source.
 */
#pragma once
// A scrolling grid of items in sections, placed by a layout object (a
// `CollectionViewFlowLayout` unless another is given), with cell reuse and
// selection.
// Lives on the thread that made it, the main thread, like every view.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

namespace platform {

// The two client interfaces take the view by reference and come before its definition.
class CollectionView;

// A cell stacks an optional background, an optional selected background and the content view, from
// back to front. Its selected and highlighted flags are separate, and either one reveals the
// selected background.
class CollectionViewCell : public View {
    PLATFORM_CLASS(CollectionViewCell, View)

public:
    CollectionViewCell();
    explicit CollectionViewCell(Rect frame);
    View& contentView() { return *m_contentView; }
    std::shared_ptr<View> contentViewRef() { return m_contentView; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(std::string id) { m_reuseIdentifier = std::move(id); }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool h);
    const std::shared_ptr<View>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<View> v);
    // An override should call this one, or a recycled cell can return still highlighted: the
    // layout pass sets the selected state again but not the highlight.
    virtual void prepareForReuse() { setSelected(false), setHighlighted(false); }
    bool isLayoutIsland() const override { return true; }
    void layoutSubviews() override;

private:
    std::shared_ptr<View> m_contentView;
    std::string m_reuseIdentifier;
    bool m_selected { false };
    bool m_highlighted { false };
    std::shared_ptr<View> m_backgroundView;
    std::shared_ptr<View> m_selectedBackgroundView;
};

using CollectionViewCellRef = std::shared_ptr<CollectionViewCell>;

// Queried whenever the layout is recomputed, with sections counted first and then the items of
// each in ascending order.
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItems(CollectionView&, int section) = 0;
    // Called only for items entering the visible area. A null result is replaced by a plain cell.
    virtual CollectionViewCellRef cellForItem(CollectionView&, const IndexPath&) = 0;
};

// Extends the scroll delegate so that one object receives both kinds of callback. Each method
// added here has a default, so a client overrides just what it needs.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    // Asked for touches only; selectItem() does not consult it.
    virtual bool shouldSelectItem(CollectionView&, const IndexPath&) { return true; }
    virtual void didSelectItem(CollectionView&, const IndexPath&) { }
    virtual void didDeselectItem(CollectionView&, const IndexPath&) { }
    // Governs the highlight when a touch begins, not whether the item may be selected.
    virtual bool shouldHighlightItem(CollectionView&, const IndexPath&) { return true; }
    // By now the cell has its frame and selected state and is a subview.
    virtual void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) { }
    // The cell has left the collection (scrolled out, reloaded or removed)
    // and waits in the reuse pool: what it shows can be let go.
    virtual void didEndDisplayingCell(CollectionView&, CollectionViewCell&, const IndexPath&) { }
    // Flow layout: a size per item, or a negative width for the layout's size.
    virtual Size sizeForItem(CollectionView&, const IndexPath&) { return { -1, -1 }; }
    // Flow layout, per section: `fallback` is the layout's own setting.
    virtual EdgeInsets insetForSection(CollectionView&, int section, const EdgeInsets& fallback) { return fallback; }
    virtual double minimumLineSpacingForSection(CollectionView&, int section, double fallback) { return fallback; }
    virtual double minimumInteritemSpacingForSection(CollectionView&, int section, double fallback) { return fallback; }
};

class CollectionView : public ScrollView {
    PLATFORM_CLASS(CollectionView, ScrollView)

public:
    CollectionView();
    CollectionView(Rect frame, std::shared_ptr<CollectionViewLayout> layout);
    // A flow layout with these settings.
    CollectionView(Rect frame, FlowLayout layout);
    ~CollectionView() override;

    const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return m_collectionLayout; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);
    // The settings of the flow layout (an empty set for another kind of layout).
    FlowLayout& layout();
    void setLayout(FlowLayout layout);
    // The layout asks to be prepared again.
    void layoutDidInvalidate();
    void setDataSource(std::weak_ptr<CollectionViewDataSource> ds);
    void setDelegate(std::weak_ptr<CollectionViewDelegate> d);
    // Null once the data source is gone, so the result needs a check. Holding it keeps the object
    // alive during the calls made on it.
    std::shared_ptr<CollectionViewDataSource> dataSource() const { return m_dataSource.lock(); }
    std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return m_collectionDelegate.lock(); }

    using CellFactory = std::function<CollectionViewCellRef()>;
    // Registering an identifier again replaces its factory; cells already waiting in the pool are
    // still handed out first.
    void registerCell(const std::string& identifier, CellFactory factory);
    CollectionViewCellRef dequeueReusableCell(const std::string& identifier, const IndexPath& path);

    void reloadData();
    // Recomputes a stale layout first, so this can call the data source and the layout.
    int numberOfSections();
    int numberOfItems(int section);
    void insertItems(const std::vector<IndexPath>& paths);
    void deleteItems(const std::vector<IndexPath>& paths);
    void reloadItems(const std::vector<IndexPath>& paths);
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = {});

    std::vector<CollectionViewCellRef> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    CollectionViewCellRef cellForItem(const IndexPath& path) const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell) const;
    std::optional<IndexPath> indexPathForItemAtPoint(Point p);
    Rect frameForItem(const IndexPath& path);
    void scrollToItem(const IndexPath& path, bool animated);

    bool allowsSelection() const { return m_allowsSelection; }
    // Affects touches only: selectItem() works regardless, and present selections stay.
    void setAllowsSelection(bool a) { m_allowsSelection = a; }
    bool allowsMultipleSelection() const { return m_allowsMultiple; }
    // Turning this off does not trim the current selection; the next selectItem() does.
    void setAllowsMultipleSelection(bool a) { m_allowsMultiple = a; }
    // Sorted by index path, not by the order of selection, and includes items that are off screen.
    std::vector<IndexPath> indexPathsForSelectedItems() const { return { m_selected.begin(), m_selected.end() }; }
    // The animated argument has no effect here or in deselectItem().
    void selectItem(const IndexPath& path, bool animated);
    void deselectItem(const IndexPath& path, bool animated);
    const std::shared_ptr<View>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View> v);

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

private:
    // Reads the counts, prepares the layout and sets the content size, in that order.
    void computeLayout();
    void recycle(const CollectionViewCellRef& cell, const IndexPath& path);
    void apply(CollectionViewCell& cell, const CollectionViewLayoutAttributes& attributes);

    std::shared_ptr<CollectionViewLayout> m_collectionLayout;
    // Handed out by layout() when the layout is not a flow layout, so that there is something to
    // refer to.
    FlowLayout m_otherLayoutSettings;
    // Items per section, indexed by section number; to be relied on only while m_layoutValid is
    // true.
    std::vector<int> m_itemCounts;
    std::weak_ptr<CollectionViewDataSource> m_dataSource;
    std::weak_ptr<CollectionViewDelegate> m_collectionDelegate;
    std::map<std::string, CellFactory> m_factories;
    // Cells waiting for reuse, by identifier. recycle() adds at the back and dequeueReusableCell()
    // takes from the back.
    std::map<std::string, std::vector<CollectionViewCellRef>> m_pool;
    // The cells now on show. A cell leaves this map before it enters a pool, so that it is not
    // handed out while still in use.
    std::map<IndexPath, CollectionViewCellRef> m_visible;
    bool m_layoutValid { false };
    // Holds paths rather than cells, because a cell serves different items over time.
    std::set<IndexPath> m_selected;
    bool m_allowsSelection { true };
    bool m_allowsMultiple { false };
    // The item under the first touch, held from its start until it ends or is cancelled; empty
    // when the touch began on no item.
    std::optional<IndexPath> m_touched;
    std::shared_ptr<View> m_backgroundView;
};

} // namespace platform
