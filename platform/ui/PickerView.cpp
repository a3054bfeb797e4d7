/*
 * Shows columns of text rows and keeps one selected row for each. Counts come from the data source
 * and titles and sizes from the delegate, asked afresh whenever they are needed; only the
 * selection is stored here. Touches pass from touchesBegan() through touchesMoved() to
 * touchesEnded(), which share the drag fields, and both dragging and tapping change the selection
 * through selectRow(). The delegate hears of a selection only when a touch ends, not when code
 * calls selectRow().
 */
#include "platform/ui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/TextLayout.h"

namespace platform {

PLATFORM_DEFINE_CLASS(PickerView);

PickerView::PickerView() : View(Rect { 0, 0, 320, 216 }) { setOpaque(false); }
PickerView::PickerView(Rect frame) : View(frame) { setOpaque(false); }

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> ds)
{
    m_dataSource = std::move(ds);
    reloadAllComponents();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> d)
{
    m_delegate = std::move(d);
    setNeedsDisplay();
}

int PickerView::numberOfComponents()
{
    auto ds = m_dataSource.lock();
    return ds ? std::max(0, ds->numberOfComponents(*this)) : 0;
}

int PickerView::numberOfRows(int component)
{
    auto ds = m_dataSource.lock();
    // The component is checked before the data source is asked, so it never sees an index outside
    // its own count; a negative answer becomes 0.
    return ds && component >= 0 && component < numberOfComponents() ? std::max(0, ds->numberOfRows(*this, component)) : 0;
}

int PickerView::selectedRow(int component) const
{
    // Gives -1 for a component that has no stored selection, which includes the -1 that
    // componentAt() returns for a miss.
    return component >= 0 && component < static_cast<int>(m_selected.size()) ? m_selected[component] : -1;
}

void PickerView::selectRow(int row, int component, bool)
{
    int count = numberOfComponents();
    if (component < 0 || component >= count)
        return;
    // Fits the list to the present component count before indexing it; added components start at
    // row 0.
    m_selected.resize(static_cast<std::size_t>(count), 0);
    m_selected[component] = std::clamp(row, 0, std::max(0, numberOfRows(component) - 1));
    setNeedsDisplay();
}

void PickerView::reloadAllComponents()
{
    int count = numberOfComponents();
    m_selected.resize(static_cast<std::size_t>(count), 0);
    // Keeps each selection where it still fits: row 9 becomes 4 when only 5 rows are left.
    for (int c = 0; c < count; ++c)
        m_selected[c] = std::clamp(m_selected[c], 0, std::max(0, numberOfRows(c) - 1));
    setNeedsDisplay();
}

void PickerView::reloadComponent(int) { reloadAllComponents(); }

double PickerView::rowHeight(int component)
{
    auto d = m_delegate.lock();
    double h = d ? d->rowHeightForComponent(*this, component) : -1;
    // Zero and negative heights fall back to 32, which also keeps the divisions by the row height
    // in the touch code from dividing by zero.
    return h > 0 ? h : 32;
}

Rect PickerView::componentRect(int component)
{
    int count = numberOfComponents();
    auto d = m_delegate.lock();
    const Rect b = bounds();
    double x = 0;
    for (int c = 0; c < count; ++c) {
        double w = d ? d->widthForComponent(*this, c) : -1;
        // A component without a positive width gets an equal share of the whole width, whatever
        // the others take. In a view 320 wide with two components, a first width of 100 puts the
        // second at x 100 with a width of 160.
        if (w <= 0)
            w = b.width() / count;
        if (c == component)
            return { x, 0, w, b.height() };
        x += w;
    }
    return {};
}

int PickerView::componentAt(Point p)
{
    for (int c = 0, n = numberOfComponents(); c < n; ++c)
        if (componentRect(c).contains(p))
            return c;
    return -1;
}

void PickerView::draw(GraphicsContext& context, const Rect&)
{
    auto d = m_delegate.lock();
    const Rect b = bounds();
    for (int c = 0, n = numberOfComponents(); c < n; ++c) {
        Rect r = componentRect(c);
        double h = rowHeight(c);
        int rows = numberOfRows(c);
        int selected = selectedRow(c);
        // Draws up to seven rows, three on either side of the selected one, and skips those beyond
        // the ends of the list.
        for (int offset = -3; offset <= 3; ++offset) {
            int row = selected + offset;
            if (row < 0 || row >= rows)
                continue;
            std::string title = d ? d->titleForRow(*this, row, c).value_or("") : "";
            TextStyle style;
            style.font = Font::systemFont(offset == 0 ? 21 : 19);
            style.alignment = TextAlignment::Center;
            style.color = offset == 0 ? Color::black() : Color::white(0.6, 1 - std::abs(offset) * 0.2);
            TextLayout layout(title, style, r.width() - 10);
            // Centres the text on its row: with midY 108 and a height of 32, the row after the
            // selected one is centred at 140.
            double y = b.midY() + offset * h - layout.size().height / 2;
            layout.draw(context, { r.x() + 5, std::round(y) });
        }
    }
    if (m_showsIndicator) {
        // Both lines span all components but take their distance from the first component's row
        // height.
        double h = rowHeight(0);
        context.setFillColor(Color::white(0.8));
        context.fillRect({ 0, std::round(b.midY() - h / 2), b.width(), 0.5 });
        context.fillRect({ 0, std::round(b.midY() + h / 2), b.width(), 0.5 });
    }
}

void PickerView::touchesBegan(const TouchSet& touches, const Event&)
{
    if (touches.empty())
        return;
    m_dragStart = touches.front()->locationInView(this);
    // A touch outside the components stores -1, which makes the later touch methods return at
    // once.
    m_dragComponent = componentAt(m_dragStart);
    m_dragStartRow = selectedRow(m_dragComponent);
}

void PickerView::touchesMoved(const TouchSet& touches, const Event&)
{
    if (m_dragComponent < 0 || touches.empty())
        return;
    double dy = touches.front()->locationInView(this).y - m_dragStart.y;
    // Dragging up moves to later rows: 70 points up at a height of 32 gives 2.19, so 2 rows.
    // Counting from the row at the start of the drag keeps repeated moves from adding up.
    int moved = static_cast<int>(std::round(-dy / rowHeight(m_dragComponent)));
    selectRow(m_dragStartRow + moved, m_dragComponent);
}

void PickerView::touchesEnded(const TouchSet& touches, const Event&)
{
    if (m_dragComponent < 0 || touches.empty())
        return;
    Point p = touches.front()->locationInView(this);
    int component = m_dragComponent;
    // Reset before the delegate is called, so the drag is already over if the delegate acts on the
    // view.
    m_dragComponent = -1;
    if (std::abs(p.y - m_dragStart.y) < 5) {
        // A tap on a row above or below the middle moves there.
        double h = rowHeight(component);
        // With midY 108 and a height of 32, a tap at y 175 gives 2.09 and moves 2 rows on;
        // selectRow() keeps the result within the list.
        int rows = static_cast<int>(std::round((p.y - bounds().midY()) / h));
        selectRow(selectedRow(component) + rows, component);
    }
    // Called after each completed touch that began on a component, even if the row is the same as
    // before.
    if (auto d = m_delegate.lock())
        d->didSelectRow(*this, selectedRow(component), component);
}

} // namespace platform
