/*
 * Declares the table and the two interfaces it calls back: the data source supplies counts and
 * cells, while the delegate supplies heights, header and footer views, and answers to selection
 * and editing. Both interfaces take the table by reference and are held weakly, so their owner
 * must keep them alive. Positions live in per-section geometry guarded by a validity flag, and
 * cells on screen are keyed by index path, apart from the pools keyed by reuse identifier.
 * Inserts, deletes and moves change what an index path means, so the data source must change
 * first, and selection has to be remapped along with the rows.
 */
#pragma once
// A scrolling list of rows in sections, plain or grouped: asks its data
// source for counts and cells, lays out only the visible rows, reuses
// cells by identifier, shows section headers and footers, selects and
// edits rows, and animates inserts, deletes and reloads.
// Lives on the thread that made it, the main thread, like every view.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace platform {

// Declared ahead because both interfaces below take a TableView& before the class itself is
// defined.
class TableView;

enum class TableViewStyle { Plain, Grouped };
// Automatic is set apart at 100, so the values are not contiguous: Middle is 6 and nothing lies
// between. Don't use them as array indexes or loop over them. A zero-initialised value means Fade,
// not None, which is 5.
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic = 100 };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };

// A row height the cell's constraints decide (asked of the data source's
// cell at the table's width when the table measures its rows).
inline constexpr double kTableViewAutomaticDimension = -1;
// A delegate answer meaning "not implemented": the table uses its own value.
inline constexpr double kTableViewUseDefault = -2;

// Row counts and cells are the two answers a data source must give; the rest have defaults, so a
// single-section, untitled list overrides just numberOfRows and cellForRow.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView&, int section) = 0;
    virtual TableViewCellRef cellForRow(TableView&, const IndexPath&) = 0;
    // nullopt means no title at all and stays distinct from an empty string, a difference the
    // table keeps in its section geometry.
    virtual std::optional<std::string> titleForHeader(TableView&, int section) { return std::nullopt; }
    virtual std::optional<std::string> titleForFooter(TableView&, int section) { return std::nullopt; }
    virtual bool canEditRow(TableView&, const IndexPath&) { return true; }
    virtual bool canMoveRow(TableView&, const IndexPath&) { return false; }
    // The default changes nothing. An override has to alter its own data before it tells the table
    // to insert or delete rows, since the table asks for counts and cells again from that data.
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, const IndexPath&) { }
    virtual void moveRow(TableView&, const IndexPath& from, const IndexPath& to) { }
    virtual std::vector<std::string> sectionIndexTitles(TableView&) { return {}; }
};

// Extends the scroll delegate, so one object can take both scrolling and row callbacks. Every
// method has a default, and an empty subclass is valid.
class TableViewDelegate : public ScrollViewDelegate {
public:
    // Three kinds of answer share one double: 60 is a height, -1 asks for the height the cell's
    // constraints give, and -2 falls back to the table's own value. The two special values are
    // negative so that no real height can match them.
    virtual double heightForRow(TableView&, const IndexPath&) { return kTableViewUseDefault; }
    virtual double estimatedHeightForRow(TableView&, const IndexPath&) { return kTableViewUseDefault; }
    virtual double heightForHeader(TableView&, int section) { return kTableViewUseDefault; }
    virtual double heightForFooter(TableView&, int section) { return kTableViewUseDefault; }
    virtual std::shared_ptr<View> viewForHeader(TableView&, int section) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooter(TableView&, int section) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) { }
    virtual void didEndDisplayingCell(TableView&, TableViewCell&, const IndexPath&) { }
    virtual bool shouldHighlightRow(TableView&, const IndexPath&) { return true; }
    // Another path selects that row instead; nothing selects none.
    virtual std::optional<IndexPath> willSelectRow(TableView&, const IndexPath& path) { return path; }
    virtual void didSelectRow(TableView&, const IndexPath&) { }
    // Has the same contract as willSelectRow: the path returned is the one acted on, and nullopt
    // keeps the row selected.
    virtual std::optional<IndexPath> willDeselectRow(TableView&, const IndexPath& path) { return path; }
    virtual void didDeselectRow(TableView&, const IndexPath&) { }
    virtual void accessoryButtonTapped(TableView&, const IndexPath&) { }
    virtual TableViewCellEditingStyle editingStyleForRow(TableView&, const IndexPath&) { return TableViewCellEditingStyle::Delete; }
    virtual std::string titleForDeleteConfirmationButton(TableView&, const IndexPath&) { return "Delete"; }
    virtual bool shouldIndentWhileEditing(TableView&, const IndexPath&) { return true; }
    virtual int indentationLevelForRow(TableView&, const IndexPath&) { return 0; }
};

// A header or footer view with a title label, reusable like cells.
class TableViewHeaderFooterView : public View {
    PLATFORM_CLASS(TableViewHeaderFooterView, View)

public:
    TableViewHeaderFooterView();
    explicit TableViewHeaderFooterView(std::string reuseIdentifier);
    // Dereferences the shared pointer unchecked, so the label must exist from construction on. The
    // reference lasts as long as the view holds the label; use textLabelRef to share ownership.
    Label& textLabel() { return *m_label; }
    std::shared_ptr<Label> textLabelRef() { return m_label; }
    View& contentView() { return *m_content; }
    // There is no setter, as this string is the key under which the view is pooled; changing it
    // later would file the view with the wrong kind.
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    // Hook for subclasses to clear state left from the section the view served before; the base
    // has nothing of its own to reset here.
    virtual void prepareForReuse() { }
    void setGrouped(bool grouped, bool footer);
    void layoutSubviews() override;

private:
    std::string m_reuseIdentifier;
    std::shared_ptr<View> m_content;
    std::shared_ptr<Label> m_label;
    bool m_grouped { false };
    bool m_footer { false };
};

class TableView : public ScrollView {
    PLATFORM_CLASS(TableView, ScrollView)

public:
    TableView();
    TableView(Rect frame, TableViewStyle style);
    ~TableView() override;

    TableViewStyle style() const { return m_style; }
    void setDataSource(std::weak_ptr<TableViewDataSource> ds);
    // Null once the owner has released the data source, or when none was set. Keep the returned
    // pointer for the whole of a call sequence, because the table's own weak reference won't keep
    // the object alive.
    std::shared_ptr<TableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDelegate(std::weak_ptr<TableViewDelegate> d);
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return m_tableDelegate.lock(); }

    void reloadData();
    // Not const, unlike cellForRow: the geometry fields aren't mutable, so a query that may have
    // to compute them first cannot be const. The rect queries below follow the same rule.
    int numberOfSections();
    int numberOfRowsInSection(int section);

    // Cells.
    using CellFactory = std::function<TableViewCellRef()>;
    void registerCell(const std::string& identifier, CellFactory factory);
    // A cell from the reuse pool, or null when there is none and nothing is registered.
    TableViewCellRef dequeueReusableCell(const std::string& identifier);
    // Never null for a registered identifier.
    TableViewCellRef dequeueReusableCell(const std::string& identifier, const IndexPath& path);
    using HeaderFooterFactory = std::function<std::shared_ptr<TableViewHeaderFooterView>()>;
    void registerHeaderFooter(const std::string& identifier, HeaderFooterFactory factory);
    std::shared_ptr<TableViewHeaderFooterView> dequeueReusableHeaderFooterView(const std::string& identifier);
    // Shares its name with the data source's method but cannot ask it for a cell, since that needs
    // a non-const table. Expect null for a row that has no cell at the moment.
    TableViewCellRef cellForRow(const IndexPath& path) const;
    std::vector<TableViewCellRef> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    // The pointer serves for identity, so a caller inside the cell can pass itself without owning
    // a reference. nullopt means the cell isn't currently showing a row.
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point point);
    std::shared_ptr<View> headerViewForSection(int section) const;
    std::shared_ptr<View> footerViewForSection(int section) const;

    // Geometry, in content coordinates.
    Rect rectForSection(int section);
    Rect rectForRow(const IndexPath& path);
    Rect rectForHeaderInSection(int section);
    Rect rectForFooterInSection(int section);
    void scrollToRow(const IndexPath& path, TableViewScrollPosition position, bool animated);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double h);
    double estimatedRowHeight() const { return m_estimatedRowHeight; }
    // Just stores the number; it does not invalidate geometry, so positions already computed stay
    // as they are.
    void setEstimatedRowHeight(double h) { m_estimatedRowHeight = h; }
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double h);
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(double h);
    const std::shared_ptr<View>& tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View> v);
    TableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s);
    const Color& separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const Color& c);
    const EdgeInsets& separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(const EdgeInsets& i);

    // Selection.
    bool allowsSelection() const { return m_allowsSelection; }
    // Gates later selection and leaves m_selected untouched, so rows already selected remain so
    // until they are deselected.
    void setAllowsSelection(bool a) { m_allowsSelection = a; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool a) { m_allowsMultipleSelection = a; }
    bool allowsSelectionDuringEditing() const { return m_allowsSelectionDuringEditing; }
    void setAllowsSelectionDuringEditing(bool a) { m_allowsSelectionDuringEditing = a; }
    std::optional<IndexPath> indexPathForSelectedRow() const;
    // Copies the set, so the result is free of duplicates, comes in IndexPath order rather than
    // the order of tapping, and stays valid when the selection changes. It is empty when nothing
    // is selected.
    std::vector<IndexPath> indexPathsForSelectedRows() const { return { m_selected.begin(), m_selected.end() }; }
    void selectRow(const std::optional<IndexPath>& path, bool animated, TableViewScrollPosition position);
    void deselectRow(const IndexPath& path, bool animated);

    // Editing.
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing, bool animated = false);

    // Changes; the data source already holds the new data.
    void beginUpdates();
    void endUpdates();
    void insertRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void deleteRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void reloadRows(const std::vector<IndexPath>& paths, TableViewRowAnimation animation);
    void moveRow(const IndexPath& from, const IndexPath& to);
    void insertSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation);
    void reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation);

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;

private:
    // What a tap on a row does: ask the delegate, select, tell it.
    void userSelectRow(const IndexPath& path);

    // Measured layout of one section. rowTops and rowHeights run in parallel, indexed by row, and
    // must keep equal lengths. Tops are content coordinates, not offsets: with top at 100 and a
    // header of 28, the first row starts at 128, not 28.
    struct SectionGeometry {
        double top { 0 };
        double headerHeight { 0 };
        std::vector<double> rowTops; // content y of each row
        std::vector<double> rowHeights;
        double footerHeight { 0 };
        double height { 0 };
        std::optional<std::string> headerTitle;
        std::optional<std::string> footerTitle;
    };
    void init();
    void ensureGeometry();
    void computeGeometry();
    // Takes the data source by reference, so the caller must hold the locked shared pointer until
    // this returns.
    double fittedRowHeight(TableViewDataSource& ds, const IndexPath& path);
    void invalidateGeometry();
    double defaultHeaderHeight(int section, const std::optional<std::string>& title) const;
    double defaultFooterHeight(int section, const std::optional<std::string>& title) const;
    void layoutCells();
    void layoutSectionViews(const Rect& visible);
    // The cell comes by reference to its shared pointer. A caller passing the entry stored in
    // m_visible must not erase that entry until this returns, or the reference dangles.
    void recycle(const IndexPath& path, const TableViewCellRef& cell);
    void configureCell(TableViewCell& cell, const IndexPath& path);
    // The callback carries the one part that differs between kinds of change: how selected paths
    // map to new ones.
    void applyUpdate(const std::function<void()>& remapSelection);
    // Inserting one row at 2 means fromRow 2 and delta 1, so a selected row 5 becomes 6. Set keys
    // can't be edited in place, and moving them one by one could collide with a 6 not yet moved,
    // so build the shifted set separately.
    void shiftSelection(int section, int fromRow, int delta);
    std::shared_ptr<View> makeSectionView(int section, bool footer);

    TableViewStyle m_style { TableViewStyle::Plain };
    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_tableDelegate;
    std::vector<SectionGeometry> m_sections;
    bool m_geometryValid { false };
    bool m_hasData { false };
    // Keys are positions, not row identities: after an insert at row 2, the cell stored under row
    // 5 belongs to row 6, so entries must be rekeyed or dropped when rows change.
    std::map<IndexPath, TableViewCellRef> m_visible;
    // Holds strong references, so a pooled cell lives on while off screen. Looking up with
    // operator[] adds an empty list for an unknown identifier.
    std::map<std::string, std::vector<TableViewCellRef>> m_pool;
    std::map<std::string, CellFactory> m_factories;
    std::map<std::string, HeaderFooterFactory> m_headerFactories;
    std::map<std::string, std::vector<std::shared_ptr<TableViewHeaderFooterView>>> m_headerPool;
    std::map<int, std::shared_ptr<View>> m_headerViews;
    std::map<int, std::shared_ptr<View>> m_footerViews;
    double m_rowHeight { 44 };
    double m_estimatedRowHeight { 0 };
    // Starts as the -2 marker, not a length, and the getter returns it raw. Resolve it to a
    // default height before doing arithmetic with it.
    double m_sectionHeaderHeight { kTableViewUseDefault };
    double m_sectionFooterHeight { kTableViewUseDefault };
    std::shared_ptr<View> m_tableHeaderView;
    std::shared_ptr<View> m_tableFooterView;
    std::shared_ptr<View> m_backgroundView;
    TableViewCellSeparatorStyle m_separatorStyle { TableViewCellSeparatorStyle::SingleLine };
    Color m_separatorColor { Color::fromRGB255(200, 199, 204) };
    EdgeInsets m_separatorInset { 0, 15, 0, 0 };
    bool m_allowsSelection { true };
    bool m_allowsMultipleSelection { false };
    bool m_allowsSelectionDuringEditing { false };
    std::set<IndexPath> m_selected;
    // Remembers a path instead of a cell, so a cell recycled in mid-touch leaves no stale pointer.
    std::optional<IndexPath> m_touchedRow;
    bool m_editing { false };
    // A count instead of a flag, so begin and end calls can nest; each begin needs its matching
    // end to bring it back to 0.
    int m_updateDepth { 0 };
    bool m_updatePending { false };
};

using TableViewRef = std::shared_ptr<TableView>;

} // namespace platform
