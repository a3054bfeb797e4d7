/*
 * Shows a scrolling list fed by a data source. computeGeometry turns counts, titles and heights
 * into running y positions, and layoutSubviews then creates cells and section views for what the
 * bounds show. Cells that scroll away pass through recycle into a pool by reuse identifier, where
 * dequeueReusableCell finds them for the data source. Changes to heights or rows have to
 * invalidate or recompute the geometry, since layout and hit testing read m_sections. Touches end
 * in userSelectRow, and row or section changes go through applyUpdate, which rebuilds the screen.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>

#include "platform/graphics/GraphicsContext.h"

namespace platform {

PLATFORM_DEFINE_CLASS(TableView);
PLATFORM_DEFINE_CLASS(TableViewHeaderFooterView);

namespace {
const Color kHeaderGray = Color::fromRGB255(109, 109, 114);
const Color kPlainHeaderBackground = Color::fromRGB255(247, 247, 247);

// Works byte by byte. The cast to unsigned char is needed because std::toupper is undefined for
// negative values, which a plain char can hold in UTF-8 text.
std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

// Header and footer views

TableViewHeaderFooterView::TableViewHeaderFooterView() : TableViewHeaderFooterView(std::string {}) { }

TableViewHeaderFooterView::TableViewHeaderFooterView(std::string reuseIdentifier)
    : m_reuseIdentifier(std::move(reuseIdentifier))
{
    m_content = makeView<View>();
    m_content->setOpaque(false);
    addSubview(m_content);
    m_label = makeView<Label>();
    m_label->setNumberOfLines(0);
    m_content->addSubview(m_label);
}

// Sets the look and the flags that layoutSubviews reads to place the label. A grouped view has no
// background colour of its own.
void TableViewHeaderFooterView::setGrouped(bool grouped, bool footer)
{
    m_grouped = grouped;
    m_footer = footer;
    m_label->setFont(grouped ? Font::systemFont(13) : Font::boldSystemFont(14));
    m_label->setTextColor(grouped ? kHeaderGray : Color::white(0.2));
    setBackgroundColor(grouped ? std::nullopt : std::optional<Color>(kPlainHeaderBackground));
    setNeedsLayout();
}

void TableViewHeaderFooterView::layoutSubviews()
{
    const Rect b = bounds();
    m_content->setFrame(b);
    // The label keeps 15 points on each side. The height functions of the table measure titles at
    // the same width less 30, so the two must change together.
    double width = std::max(0.0, b.width() - 30);
    Size s = m_label->sizeThatFits({ width, 0 });
    double y;
    // A plain title is centred: 17 points of text in 22 start at round(2.5) = 3. A grouped footer
    // starts 7 points below its top and a grouped header ends 7 above its bottom, so both sit
    // close to the rows.
    if (!m_grouped)
        y = std::round((b.height() - s.height) / 2);
    else if (m_footer)
        y = 7;
    else
        y = b.height() - s.height - 7;
    m_label->setFrame({ 15, y, width, s.height });
}

// The table

TableView::TableView() { init(); }

TableView::TableView(Rect frame, TableViewStyle style)
    : ScrollView(frame)
    , m_style(style)
{
    init();
}

TableView::~TableView() = default;

// Reads m_style for the background, so it has to run after the style is set.
void TableView::init()
{
    setAlwaysBounceVertical(true);
    setBackgroundColor(m_style == TableViewStyle::Grouped ? Color::groupTableViewBackground() : Color::whiteColor());
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> ds)
{
    m_dataSource = std::move(ds);
    invalidateGeometry();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> d)
{
    m_tableDelegate = d;
    // The delegate is held twice: here for the table's own questions and in the base class for
    // scrolling.
    ScrollView::setDelegate(d);
    invalidateGeometry();
}

// Marks the positions stale without asking the data source; the next layout or query that calls
// ensureGeometry does the work, so several changes in a row cost one computation.
void TableView::invalidateGeometry()
{
    m_geometryValid = false;
    setNeedsLayout();
}

// A height set on the table wins over the title rules, even when it is zero.
double TableView::defaultHeaderHeight(int section, const std::optional<std::string>& title) const
{
    if (m_sectionHeaderHeight != kTableViewUseDefault)
        return m_sectionHeaderHeight;
    if (m_style == TableViewStyle::Plain)
        return title ? 22 : 0;
    if (title) {
        // Measured in capitals because makeSectionView shows grouped headers that way, and
        // capitals can wrap sooner. A 16-point line in section 0 gives max(55.5, 37) = 55.5, while
        // 48 points of text give 69.
        double text = TextLayout::measure(upper(*title), Font::systemFont(13), bounds().width() - 30, 0).height;
        return std::max(section == 0 ? 55.5 : 38.0, text + 21);
    }
    return section == 0 ? 35 : 17.5;
}

double TableView::defaultFooterHeight(int, const std::optional<std::string>& title) const
{
    if (m_sectionFooterHeight != kTableViewUseDefault)
        return m_sectionFooterHeight;
    if (m_style == TableViewStyle::Plain)
        return title ? 22 : 0;
    if (title)
        return TextLayout::measure(*title, Font::systemFont(13), bounds().width() - 30, 0).height + 21;
    return 17.5;
}

void TableView::computeGeometry()
{
    // Set before any callback, so a data source or delegate that queries the table from here does
    // not start the computation again. It sees the sections as far as they are filled in.
    m_geometryValid = true;
    m_hasData = true;
    auto ds = dataSource();
    auto d = tableDelegate();
    double y = m_tableHeaderView ? m_tableHeaderView->frame().height() : 0;
    m_sections.clear();
    if (ds) {
        // Negative counts are taken as zero, here and for rows, before they become vector sizes.
        int count = std::max(0, ds->numberOfSections(*this));
        m_sections.resize(static_cast<std::size_t>(count));
        // All row counts are fetched before the first title or height is asked for, so a callback
        // that asks for the row count of a later section gets a real answer.
        for (int s = 0; s < count; ++s)
            m_sections[s].rowHeights.resize(static_cast<std::size_t>(std::max(0, ds->numberOfRows(*this, s))));
        for (int s = 0; s < count; ++s) {
            SectionGeometry& g = m_sections[s];
            g.headerTitle = ds->titleForHeader(*this, s);
            g.footerTitle = ds->titleForFooter(*this, s);
            // A negative height from the delegate selects the default. Zero is a real answer and
            // leaves the header out.
            double hh = d ? d->heightForHeader(*this, s) : kTableViewUseDefault;
            g.headerHeight = hh >= 0 ? hh : defaultHeaderHeight(s, g.headerTitle);
            double fh = d ? d->heightForFooter(*this, s) : kTableViewUseDefault;
            g.footerHeight = fh >= 0 ? fh : defaultFooterHeight(s, g.footerTitle);
            g.top = y;
            y += g.headerHeight;
            g.rowTops.resize(g.rowHeights.size());
            for (std::size_t r = 0; r < g.rowHeights.size(); ++r) {
                double h = d ? d->heightForRow(*this, { s, static_cast<int>(r) }) : kTableViewUseDefault;
                // The two checks must stay in this order: the default is replaced by the table's
                // row height, and that height may itself ask for a measured row.
                if (h == kTableViewUseDefault)
                    h = m_rowHeight;
                if (h == kTableViewAutomaticDimension)
                    h = fittedRowHeight(*ds, { s, static_cast<int>(r) });
                g.rowHeights[r] = std::max(0.0, h);
                // Tops are in content coordinates and rise down the section, which the binary
                // searches elsewhere depend on. With a section at 0, a header of 22 and two rows
                // of 44 the tops are 22 and 66, and without a footer the height is 110.
                g.rowTops[r] = y;
                y += g.rowHeights[r];
            }
            y += g.footerHeight;
            g.height = y - g.top;
        }
    }
    if (m_tableFooterView)
        y += m_tableFooterView->frame().height();
    setContentSize({ bounds().width(), y });
}

double TableView::fittedRowHeight(TableViewDataSource& ds, const IndexPath& path)
{
    // The row is as high as its cell's constraints want at the table's width.
    TableViewCellRef cell = ds.cellForRow(*this, path);
    if (!cell)
        return 44;
    cell->setFrame({ 0, 0, bounds().width(), 44 });
    // The width is asked for just below required and the height at the fitting level, so the cell
    // keeps to the table's width and takes the height its content needs.
    double h = cell->systemLayoutSizeFitting({ bounds().width(), 0 }, priority::required - 1, priority::fittingSizeLevel).height;
    // Back into the pool at once, so that measuring the next row can reuse this cell instead of
    // making another. It skips recycle because the cell was not on display and the delegate should
    // not hear that its display ended.
    if (!cell->reuseIdentifier().empty())
        m_pool[cell->reuseIdentifier()].push_back(cell);
    // Rounded up to whole points, 51.2 to 52; a cell whose constraints give no height gets 44.
    return h > 0 ? std::ceil(h) : 44;
}

void TableView::ensureGeometry()
{
    if (!m_geometryValid)
        computeGeometry();
}

// Throws away cells, section views and selection, asks the data source for everything and lays out
// before it returns, so the new cells can be looked up straight away.
void TableView::reloadData()
{
    // Goes over a copy because recycle calls the delegate, which may call back and change
    // m_visible.
    for (auto& [path, cell] : std::map<IndexPath, TableViewCellRef>(m_visible))
        recycle(path, cell);
    m_visible.clear();
    for (auto& [s, v] : m_headerViews)
        v->removeFromSuperview();
    for (auto& [s, v] : m_footerViews)
        v->removeFromSuperview();
    m_headerViews.clear();
    m_footerViews.clear();
    m_selected.clear();
    computeGeometry();
    setNeedsLayout();
    layoutIfNeeded();
}

int TableView::numberOfSections()
{
    ensureGeometry();
    return static_cast<int>(m_sections.size());
}

int TableView::numberOfRowsInSection(int section)
{
    ensureGeometry();
    if (section < 0 || section >= static_cast<int>(m_sections.size()))
        return 0;
    return static_cast<int>(m_sections[section].rowHeights.size());
}

void TableView::registerCell(const std::string& identifier, CellFactory factory) { m_factories[identifier] = std::move(factory); }

// Tries the pool first, newest cell first, and then the registered factory. prepareForReuse is
// called on pooled cells and not on new ones. Without a pooled cell or a factory the result is
// null.
TableViewCellRef TableView::dequeueReusableCell(const std::string& identifier)
{
    auto it = m_pool.find(identifier);
    if (it != m_pool.end() && !it->second.empty()) {
        TableViewCellRef cell = it->second.back();
        it->second.pop_back();
        cell->prepareForReuse();
        return cell;
    }
    if (auto f = m_factories.find(identifier); f != m_factories.end()) {
        TableViewCellRef cell = f->second();
        // Without an identifier recycle would drop the cell instead of pooling it, so a new one
        // takes the identifier it was asked for by.
        if (cell && cell->reuseIdentifier().empty())
            cell->setReuseIdentifier(identifier);
        return cell;
    }
    return nullptr;
}

TableViewCellRef TableView::dequeueReusableCell(const std::string& identifier, const IndexPath&)
{
    if (auto cell = dequeueReusableCell(identifier))
        return cell;
    std::cerr << "No cell class registered for the identifier \"" << identifier << "\"; using a plain cell\n";
    return makeView<TableViewCell>(TableViewCellStyle::Default, identifier);
}

void TableView::registerHeaderFooter(const std::string& identifier, HeaderFooterFactory factory)
{
    m_headerFactories[identifier] = std::move(factory);
}

std::shared_ptr<TableViewHeaderFooterView> TableView::dequeueReusableHeaderFooterView(const std::string& identifier)
{
    auto it = m_headerPool.find(identifier);
    if (it != m_headerPool.end() && !it->second.empty()) {
        auto v = it->second.back();
        it->second.pop_back();
        v->prepareForReuse();
        return v;
    }
    if (auto f = m_headerFactories.find(identifier); f != m_headerFactories.end())
        return f->second();
    return nullptr;
}

// Looks among the rows now on screen and does not ask the data source, so a row that is scrolled
// away gives null.
TableViewCellRef TableView::cellForRow(const IndexPath& path) const
{
    auto it = m_visible.find(path);
    return it == m_visible.end() ? nullptr : it->second;
}

std::vector<TableViewCellRef> TableView::visibleCells() const
{
    std::vector<TableViewCellRef> out;
    for (auto& [p, c] : m_visible)
        out.push_back(c);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const
{
    std::vector<IndexPath> out;
    for (auto& [p, c] : m_visible)
        out.push_back(p);
    return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const
{
    for (auto& [p, c] : m_visible)
        if (c.get() == cell)
            return p;
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point)
{
    ensureGeometry();
    for (std::size_t s = 0; s < m_sections.size(); ++s) {
        const SectionGeometry& g = m_sections[s];
        // The lower edge belongs to the next section, so a point on a boundary has one owner.
        if (point.y < g.top || point.y >= g.top + g.height)
            continue;
        // Finds the first row that starts below the point; the row before it is the candidate.
        // With tops 22 and 66, y = 66 gives row 1. No row before it means the point is on the
        // header, and a point past the candidate's end is on the footer.
        auto it = std::upper_bound(g.rowTops.begin(), g.rowTops.end(), point.y);
        if (it == g.rowTops.begin())
            return std::nullopt;
        std::size_t r = static_cast<std::size_t>(it - g.rowTops.begin()) - 1;
        if (point.y < g.rowTops[r] + g.rowHeights[r])
            return IndexPath { static_cast<int>(s), static_cast<int>(r) };
        return std::nullopt;
    }
    return std::nullopt;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) const
{
    auto it = m_headerViews.find(section);
    return it == m_headerViews.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) const
{
    auto it = m_footerViews.find(section);
    return it == m_footerViews.end() ? nullptr : it->second;
}

Rect TableView::rectForSection(int section)
{
    ensureGeometry();
    // An unknown section gives an empty rectangle, which the header and footer variants test
    // before they index m_sections.
    if (section < 0 || section >= static_cast<int>(m_sections.size()))
        return {};
    return { 0, m_sections[section].top, bounds().width(), m_sections[section].height };
}

Rect TableView::rectForRow(const IndexPath& p)
{
    ensureGeometry();
    if (p.section < 0 || p.section >= static_cast<int>(m_sections.size()))
        return {};
    const SectionGeometry& g = m_sections[p.section];
    if (p.row < 0 || p.row >= static_cast<int>(g.rowTops.size()))
        return {};
    return { 0, g.rowTops[p.row], bounds().width(), g.rowHeights[p.row] };
}

Rect TableView::rectForHeaderInSection(int section)
{
    Rect r = rectForSection(section);
    if (r.isEmpty())
        return {};
    return { 0, r.y(), r.width(), m_sections[section].headerHeight };
}

Rect TableView::rectForFooterInSection(int section)
{
    Rect r = rectForSection(section);
    if (r.isEmpty())
        return {};
    double h = m_sections[section].footerHeight;
    // Measured from the bottom of the section, since the footer is the last thing added to its
    // height.
    return { 0, r.maxY() - h, r.width(), h };
}

void TableView::scrollToRow(const IndexPath& path, TableViewScrollPosition position, bool animated)
{
    Rect r = rectForRow(path);
    // An unknown row, or one of zero height, leaves the offset alone.
    if (r.isEmpty())
        return;
    Point o = contentOffset();
    switch (position) {
    case TableViewScrollPosition::Top: o.y = r.y(); break;
    case TableViewScrollPosition::Middle: o.y = r.midY() - bounds().height() / 2; break;
    case TableViewScrollPosition::Bottom: o.y = r.maxY() - bounds().height(); break;
    // Leaves early: this case moves through scrollRectToVisible and needs no target offset.
    case TableViewScrollPosition::None: scrollRectToVisible(r, animated); return;
    }
    Point min = minimumContentOffset(), max = maximumContentOffset();
    // Keeps the row's wish within the scroll range. In content 1000 high seen through 400, without
    // insets, a row at 900 asked to the top stops at 600.
    setContentOffset({ o.x, std::clamp(o.y, min.y, max.y) }, animated);
    // Lays out now so that the cells at the new offset exist when the caller asks for them.
    layoutIfNeeded();
}

void TableView::setRowHeight(double h)
{
    m_rowHeight = h;
    invalidateGeometry();
}

void TableView::setSectionHeaderHeight(double h)
{
    m_sectionHeaderHeight = h;
    invalidateGeometry();
}

void TableView::setSectionFooterHeight(double h)
{
    m_sectionFooterHeight = h;
    invalidateGeometry();
}

void TableView::setTableHeaderView(std::shared_ptr<View> v)
{
    replaceHeldSubview(m_tableHeaderView, std::move(v));
    // The height of this view is where the first section starts, so all positions below it move.
    invalidateGeometry();
}

void TableView::setTableFooterView(std::shared_ptr<View> v)
{
    replaceHeldSubview(m_tableFooterView, std::move(v));
    invalidateGeometry();
}

void TableView::setBackgroundView(std::shared_ptr<View> v)
{
    // Index 0 puts it behind the rest; layoutCells inserts cells at 1 when it is present so that
    // it stays there. It takes no room in the content, so a layout is enough.
    replaceHeldSubview(m_backgroundView, std::move(v), 0);
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle s)
{
    m_separatorStyle = s;
    for (auto& [p, c] : m_visible)
        configureCell(*c, p);
}

void TableView::setSeparatorColor(const Color& c)
{
    m_separatorColor = c;
    for (auto& [p, cell] : m_visible)
        configureCell(*cell, p);
}

void TableView::setSeparatorInset(const EdgeInsets& i)
{
    m_separatorInset = i;
    for (auto& [p, cell] : m_visible)
        configureCell(*cell, p);
}

// Brings a cell into line with its row and the table's settings. A cell may come from the pool, so
// each property is set both ways and not just when it is on. The path must exist in m_sections.
void TableView::configureCell(TableViewCell& cell, const IndexPath& p)
{
    const SectionGeometry& g = m_sections[p.section];
    bool first = p.row == 0;
    bool last = p.row + 1 == static_cast<int>(g.rowHeights.size());
    bool lines = m_separatorStyle != TableViewCellSeparatorStyle::None;
    // A grouped section is marked at both ends, so its first and last rows get flags of their own;
    // a single row gets both.
    if (m_style == TableViewStyle::Grouped)
        cell.setSeparators(lines && first, lines && last, lines, m_separatorColor);
    else
        cell.setSeparators(false, false, lines, m_separatorColor);
    cell.setSeparatorInset(m_separatorInset);
    cell.setFrame(rectForRow(p));
    cell.setSelected(m_selected.count(p) > 0);
    if (auto d = tableDelegate()) {
        // The delegate is asked for a style in editing mode alone; at other times the style is
        // Delete.
        cell.setEditingStyle(m_editing ? d->editingStyleForRow(*this, p) : TableViewCellEditingStyle::Delete);
        cell.setIndentationLevel(d->indentationLevelForRow(*this, p));
    }
    auto ds = dataSource();
    // The data source can keep single rows out of editing, and without a data source no row is
    // editable.
    cell.setEditing(m_editing && ds && ds->canEditRow(*this, p));
}

// Takes a cell off screen and pools it. The caller removes the entry from m_visible. A cell
// without an identifier is not pooled.
void TableView::recycle(const IndexPath& path, const TableViewCellRef& cell)
{
    cell->removeFromSuperview();
    // The callbacks are cleared so that a pooled cell no longer reports to this table.
    cell->onDeleteConfirmed = nullptr;
    cell->onAccessoryTapped = nullptr;
    if (auto d = tableDelegate())
        d->didEndDisplayingCell(*this, *cell, path);
    if (!cell->reuseIdentifier().empty())
        m_pool[cell->reuseIdentifier()].push_back(cell);
}

// A view from the delegate comes first, then a standard one built from the title. With neither the
// result is null and the section shows nothing there, though its height still counts.
std::shared_ptr<View> TableView::makeSectionView(int section, bool footer)
{
    auto d = tableDelegate();
    std::shared_ptr<View> v = d ? (footer ? d->viewForFooter(*this, section) : d->viewForHeader(*this, section)) : nullptr;
    if (v)
        return v;
    const auto& title = footer ? m_sections[section].footerTitle : m_sections[section].headerTitle;
    if (!title)
        return nullptr;
    auto hv = makeView<TableViewHeaderFooterView>();
    hv->setGrouped(m_style == TableViewStyle::Grouped, footer);
    hv->textLabel().setText(m_style == TableViewStyle::Grouped && !footer ? upper(*title) : *title);
    return hv;
}

void TableView::layoutSectionViews(const Rect& visible)
{
    for (int s = 0; s < static_cast<int>(m_sections.size()); ++s) {
        const SectionGeometry& g = m_sections[s];
        bool sectionVisible = g.top < visible.maxY() && g.top + g.height > visible.minY();
        for (bool footer : { false, true }) {
            auto& views = footer ? m_footerViews : m_headerViews;
            double h = footer ? g.footerHeight : g.headerHeight;
            auto it = views.find(s);
            // Views that are out of sight or have no height are let go and made anew when needed,
            // unlike cells, which are pooled.
            if (!sectionVisible || h <= 0) {
                if (it != views.end()) {
                    it->second->removeFromSuperview();
                    views.erase(it);
                }
                continue;
            }
            if (it == views.end()) {
                auto v = makeSectionView(s, footer);
                // Nothing is stored for a null view, so the delegate is asked again on the next
                // pass while the section is in view.
                if (!v)
                    continue;
                it = views.emplace(s, v).first;
                addSubview(v);
            } else {
                // Keeps existing headers and footers above the other subviews, so that rows slide
                // beneath them.
                bringSubviewToFront(it->second.get());
            }
            double y = footer ? g.top + g.height - h : g.top;
            if (m_style == TableViewStyle::Plain && !footer) {
                // Plain headers stay at the top while their section scrolls under them.
                double pinned = visible.minY() + contentInset().top;
                // The end of the section pushes the header out. For a section from 100 to 400 with
                // a 22-point header, no footer and the visible top at 390, the pinned place is 390
                // but the limit is 400 - 22 = 378.
                y = std::min(std::max(y, pinned), g.top + g.height - g.footerHeight - h);
                y = std::max(y, g.top);
            }
            it->second->setFrame({ 0, y, bounds().width(), h });
        }
    }
}

// Works out which rows the bounds touch, recycles the others and then fetches cells for the rows
// still without one.
void TableView::layoutCells()
{
    const Rect visible = bounds();
    std::set<IndexPath> needed;
    for (int s = 0; s < static_cast<int>(m_sections.size()); ++s) {
        const SectionGeometry& g = m_sections[s];
        if (g.top >= visible.maxY() || g.top + g.height <= visible.minY())
            continue;
        // Binary search keeps long sections cheap. It steps back one row because the row that
        // starts above the visible top may still reach into view.
        auto first = std::upper_bound(g.rowTops.begin(), g.rowTops.end(), visible.minY());
        std::size_t r = first == g.rowTops.begin() ? 0 : static_cast<std::size_t>(first - g.rowTops.begin()) - 1;
        for (; r < g.rowTops.size() && g.rowTops[r] < visible.maxY(); ++r)
            if (g.rowTops[r] + g.rowHeights[r] > visible.minY() && g.rowHeights[r] > 0)
                needed.insert({ s, static_cast<int>(r) });
    }
    // Leaving cells are pooled before new ones are asked for, so one pass can reuse them for the
    // rows that scroll in. The copy allows erasing from m_visible during the loop.
    for (auto& [path, cell] : std::map<IndexPath, TableViewCellRef>(m_visible))
        if (!needed.count(path)) {
            m_visible.erase(path);
            recycle(path, cell);
        }
    auto ds = dataSource();
    for (const IndexPath& path : needed) {
        auto it = m_visible.find(path);
        if (it != m_visible.end()) {
            // A cell already on screen keeps its content and just follows its row's position.
            it->second->setFrame(rectForRow(path));
            continue;
        }
        if (!ds)
            break;
        TableViewCellRef cell = ds->cellForRow(*this, path);
        if (!cell) {
            // A data source that hands back no cell gets an empty row, not a crash.
            std::cerr << "The table's data source returned no cell for row " << path << "\n";
            cell = makeView<TableViewCell>(TableViewCellStyle::Default);
        }
        // Recorded before configureCell, whose delegate calls can then find the cell through
        // cellForRow.
        m_visible[path] = cell;
        configureCell(*cell, path);
        // The table holds the cell and the cell holds these callbacks; a strong pointer here would
        // close the circle and keep both alive.
        std::weak_ptr<View> weak = self();
        cell->onDeleteConfirmed = [weak](TableViewCell& c) {
            auto table = std::static_pointer_cast<TableView>(weak.lock());
            if (!table)
                return;
            // The row is looked up when the callback fires, so a path remembered from creation
            // cannot go stale.
            if (auto p = table->indexPathForCell(&c))
                if (auto source = table->dataSource())
                    source->commitEditingStyle(*table, TableViewCellEditingStyle::Delete, *p);
        };
        cell->onAccessoryTapped = [weak](TableViewCell& c) {
            auto table = std::static_pointer_cast<TableView>(weak.lock());
            if (!table)
                return;
            if (auto p = table->indexPathForCell(&c))
                if (auto d = table->tableDelegate())
                    d->accessoryButtonTapped(*table, *p);
        };
        // Low in the order, so cells stay under section views and above the background view.
        insertSubview(cell, m_backgroundView ? 1 : 0);
        // Called once the cell is configured and inserted, so changes the delegate makes here are
        // not overwritten by this pass.
        if (auto d = tableDelegate())
            d->willDisplayCell(*this, *cell, path);
    }
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    ensureGeometry();
    // After a change of width the content follows the bounds; the height computed earlier is kept.
    if (contentSize().width != bounds().width())
        setContentSize({ bounds().width(), contentSize().height });
    const Rect b = bounds();
    if (m_backgroundView)
        m_backgroundView->setFrame(b);
    if (m_tableHeaderView) {
        Rect f = m_tableHeaderView->frame();
        m_tableHeaderView->setFrame({ 0, 0, b.width(), f.height() });
    }
    if (m_tableFooterView) {
        Rect f = m_tableFooterView->frame();
        // computeGeometry added this height last, so the footer starts at the content height less
        // its own.
        m_tableFooterView->setFrame({ 0, contentSize().height - f.height(), b.width(), f.height() });
    }
    // Cells go first: layoutSectionViews then raises the headers and footers above them.
    layoutCells();
    layoutSectionViews(b);
}

// Selection

std::optional<IndexPath> TableView::indexPathForSelectedRow() const
{
    if (m_selected.empty())
        return std::nullopt;
    // The set is ordered, so with several rows selected this is the first by index path.
    return *m_selected.begin();
}

// Selects from code and asks or tells the delegate nothing, unlike userSelectRow. With single
// selection an empty path clears the selection; with multiple selection it does nothing.
void TableView::selectRow(const std::optional<IndexPath>& path, bool animated, TableViewScrollPosition position)
{
    if (!m_allowsMultipleSelection)
        for (const IndexPath& p : std::set<IndexPath>(m_selected))
            if (!path || p != *path)
                deselectRow(p, animated);
    if (!path)
        return;
    m_selected.insert(*path);
    if (auto cell = cellForRow(*path))
        cell->setSelected(true, animated);
    if (position != TableViewScrollPosition::None)
        scrollToRow(*path, position, animated);
}

void TableView::deselectRow(const IndexPath& path, bool animated)
{
    m_selected.erase(path);
    if (auto cell = cellForRow(path))
        cell->setSelected(false, animated);
}

// Carries out a tap. The delegate may refuse a row or name another one in its place, so what
// follows works with its answer and not with the tapped path.
void TableView::userSelectRow(const IndexPath& path)
{
    if (!m_allowsSelection || (m_editing && !m_allowsSelectionDuringEditing))
        return;
    // A delegate call may drop the last outside reference to the table; this keeps it alive until
    // the method ends.
    auto keep = self();
    auto d = tableDelegate();
    // With multiple selection a second tap on a selected row takes the selection away.
    if (m_allowsMultipleSelection && m_selected.count(path)) {
        auto target = d ? d->willDeselectRow(*this, path) : path;
        if (!target)
            return;
        deselectRow(*target, false);
        if (d)
            d->didDeselectRow(*this, *target);
        return;
    }
    auto target = d ? d->willSelectRow(*this, path) : std::optional<IndexPath>(path);
    if (!target)
        return;
    if (!m_allowsMultipleSelection) {
        for (const IndexPath& p : std::set<IndexPath>(m_selected)) {
            if (p == *target)
                continue;
            auto gone = d ? d->willDeselectRow(*this, p) : std::optional<IndexPath>(p);
            // A refusal leaves the old row selected beside the new one.
            if (!gone)
                continue;
            deselectRow(*gone, false);
            if (d)
                d->didDeselectRow(*this, *gone);
        }
    }
    m_selected.insert(*target);
    if (auto cell = cellForRow(*target))
        cell->setSelected(true);
    // Told last, when m_selected and the cell already show the new state. In single selection a
    // tap on the selected row gets here again.
    if (d)
        d->didSelectRow(*this, *target);
}

void TableView::touchesBegan(const TouchSet& touches, const Event&)
{
    if (touches.empty())
        return;
    m_touchedRow = indexPathForRowAtPoint(touches.front()->locationInView(this));
    if (!m_touchedRow)
        return;
    auto d = tableDelegate();
    if (d && !d->shouldHighlightRow(*this, *m_touchedRow)) {
        // Forgetting the row also stops the selection, because touchesEnded needs it.
        m_touchedRow.reset();
        return;
    }
    // Conditions for the highlight alone: a cell with selection style None still keeps its touched
    // row and can be selected.
    if (auto cell = cellForRow(*m_touchedRow); cell && cell->selectionStyle() != TableViewCellSelectionStyle::None
        && m_allowsSelection && (!m_editing || m_allowsSelectionDuringEditing))
        cell->setHighlighted(true);
}

void TableView::touchesMoved(const TouchSet& touches, const Event&)
{
    if (!m_touchedRow || touches.empty())
        return;
    auto now = indexPathForRowAtPoint(touches.front()->locationInView(this));
    if (now != m_touchedRow) {
        if (auto cell = cellForRow(*m_touchedRow))
            cell->setHighlighted(false);
        // Leaving the row ends the tap for good; sliding back does not bring it to life again.
        m_touchedRow.reset();
    }
}

void TableView::touchesEnded(const TouchSet& touches, const Event&)
{
    if (!m_touchedRow)
        return;
    IndexPath path = *m_touchedRow;
    // Cleared before userSelectRow, whose delegate calls may reload the table.
    m_touchedRow.reset();
    if (auto cell = cellForRow(path))
        cell->setHighlighted(false);
    // The finger must lift on the row where it went down, checked against the geometry of this
    // moment.
    if (!touches.empty() && indexPathForRowAtPoint(touches.front()->locationInView(this)) == path)
        userSelectRow(path);
}

void TableView::touchesCancelled(const TouchSet&, const Event&)
{
    if (m_touchedRow)
        if (auto cell = cellForRow(*m_touchedRow))
            cell->setHighlighted(false);
    m_touchedRow.reset();
}

// Editing

void TableView::setEditing(bool editing, bool animated)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    // Cells on screen switch in place; those that appear later pick the mode up from
    // configureCell.
    for (auto& [p, c] : m_visible)
        configureCell(*c, p);
    setNeedsLayout();
    (void)animated;
}

// Updates

void TableView::beginUpdates() { ++m_updateDepth; }

// Nested batches rebuild once, when the outermost ends and something was changed. The remap is
// empty because each change already moved the selection when it was made.
void TableView::endUpdates()
{
    // An end without a begin does not take the depth below zero.
    if (m_updateDepth > 0)
        --m_updateDepth;
    if (m_updateDepth == 0 && m_updatePending) {
        m_updatePending = false;
        applyUpdate({});
    }
}

// Common path of the row and section changes. The selection is remapped at once, even within a
// batch, so each change sees the result of the one before; the rebuild waits until the batch
// closes. By then the data source must already report the new rows.
void TableView::applyUpdate(const std::function<void()>& remapSelection)
{
    if (remapSelection)
        remapSelection();
    if (m_updateDepth > 0) {
        m_updatePending = true;
        return;
    }
    // Rows change places: every visible cell goes back to the pool and the
    // data source is asked again for what is on screen.
    auto selected = m_selected;
    for (auto& [path, cell] : std::map<IndexPath, TableViewCellRef>(m_visible))
        recycle(path, cell);
    m_visible.clear();
    for (auto& [s, v] : m_headerViews)
        v->removeFromSuperview();
    for (auto& [s, v] : m_footerViews)
        v->removeFromSuperview();
    m_headerViews.clear();
    m_footerViews.clear();
    computeGeometry();
    // Keep only selections that still exist.
    m_selected.clear();
    // Clearing first and adding back the valid paths drops rows that lie past the new ends of the
    // data.
    for (const IndexPath& p : selected)
        if (p.section < static_cast<int>(m_sections.size()) && p.row < static_cast<int>(m_sections[p.section].rowHeights.size()))
            m_selected.insert(p);
    Point max = maximumContentOffset();
    // Shorter content can leave the offset beyond its end: at 800 with a new maximum of 600 it
    // moves to 600.
    if (contentOffset().y > max.y)
        setContentOffset({ contentOffset().x, max.y });
    setNeedsLayout();
    layoutIfNeeded();
}

// Moves the selected rows of one section from fromRow on by delta. It builds a new set because the
// elements of a std::set cannot be changed in place.
void TableView::shiftSelection(int section, int fromRow, int delta)
{
    std::set<IndexPath> moved;
    for (const IndexPath& p : m_selected) {
        if (p.section == section && p.row >= fromRow)
            moved.insert({ p.section, p.row + delta });
        else
            moved.insert(p);
    }
    m_selected = std::move(moved);
}

void TableView::insertRows(const std::vector<IndexPath>& paths, TableViewRowAnimation)
{
    std::vector<IndexPath> sorted = paths;
    // Ascending, since each path is a position after the inserts above it. Inserting at 2 and 5
    // moves a selected row 4 to 5 and then to 6.
    std::sort(sorted.begin(), sorted.end());
    applyUpdate([&] {
        for (const IndexPath& p : sorted)
            shiftSelection(p.section, p.row, 1);
    });
}

void TableView::deleteRows(const std::vector<IndexPath>& paths, TableViewRowAnimation)
{
    std::vector<IndexPath> sorted = paths;
    // Descending, since the paths are positions before the change. Deleting 1 and 3 takes a
    // selected row 4 to 3 and then to 2; in ascending order it would reach 3 first and be erased
    // as if it were the deleted row.
    std::sort(sorted.rbegin(), sorted.rend());
    applyUpdate([&] {
        for (const IndexPath& p : sorted) {
            m_selected.erase(p);
            shiftSelection(p.section, p.row + 1, -1);
        }
    });
}

// The named rows lose their selection, and the rebuild fetches all visible cells again, not just
// these.
void TableView::reloadRows(const std::vector<IndexPath>& paths, TableViewRowAnimation)
{
    applyUpdate([&] {
        for (const IndexPath& p : paths)
            m_selected.erase(p);
    });
}

void TableView::moveRow(const IndexPath& from, const IndexPath& to)
{
    applyUpdate([&] {
        // Taken out before the shifts and put back after them, so that the moved row is not
        // shifted itself. The target is a position after the removal: moving 1 to 3 takes a
        // selected 2 to 1 and leaves 3 as 2.
        bool wasSelected = m_selected.erase(from) > 0;
        shiftSelection(from.section, from.row + 1, -1);
        shiftSelection(to.section, to.row, 1);
        if (wasSelected)
            m_selected.insert(to);
    });
}

void TableView::insertSections(const std::vector<int>& sections, TableViewRowAnimation)
{
    applyUpdate([&] {
        std::vector<int> sorted = sections;
        // Ascending, as for rows: inserting sections 0 and 2 carries a selection in section 1 to 2
        // and then to 3.
        std::sort(sorted.begin(), sorted.end());
        for (int s : sorted) {
            std::set<IndexPath> moved;
            for (const IndexPath& p : m_selected)
                moved.insert(p.section >= s ? IndexPath { p.section + 1, p.row } : p);
            m_selected = std::move(moved);
        }
    });
}

void TableView::deleteSections(const std::vector<int>& sections, TableViewRowAnimation)
{
    applyUpdate([&] {
        std::vector<int> sorted = sections;
        // Descending, so that earlier removals do not renumber the sections still to go: deleting
        // 0 and 1 takes a selection in section 2 to 1 and then to 0.
        std::sort(sorted.rbegin(), sorted.rend());
        for (int s : sorted) {
            std::set<IndexPath> moved;
            for (const IndexPath& p : m_selected)
                if (p.section != s)
                    moved.insert(p.section > s ? IndexPath { p.section - 1, p.row } : p);
            m_selected = std::move(moved);
        }
    });
}

// Selections inside the named sections are dropped and the others keep their paths, because a
// reload renumbers nothing.
void TableView::reloadSections(const std::vector<int>& sections, TableViewRowAnimation)
{
    applyUpdate([&] {
        std::set<IndexPath> kept;
        for (const IndexPath& p : m_selected)
            if (std::find(sections.begin(), sections.end(), p.section) == sections.end())
                kept.insert(p);
        m_selected = std::move(kept);
    });
}

} // namespace platform
