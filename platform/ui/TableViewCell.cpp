/*
 * Builds, arranges and paints one table row. Labels, image, accessory button and editing buttons
 * are made when first needed, and the setters here store state and then ask for a new layout or
 * redraw. The layout pass first splits the cell's width between editing control, content view and
 * accessory or delete button, then places labels and image inside the content view by style.
 * Painting has two steps: the selection fill lies under the subviews, while chevron, checkmark and
 * separators go over them. Taps on the buttons leave through the callbacks, whose handlers hold
 * the cell weakly.
 */
#include "platform/ui/TableViewCell.h"

#include <cmath>
#include <ostream>

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/IndexPath.h"

namespace platform {

PLATFORM_DEFINE_CLASS(TableViewCell);

std::ostream& operator<<(std::ostream& os, const IndexPath& p) { return os << "[" << p.section << ", " << p.row << "]"; }

namespace {
// Serves as the left edge of the content, the gap after an image, the space to the right of an
// accessory view and the right margin of a row without accessory.
constexpr double kMargin = 15;
// Width taken from the content view for a built-in accessory, drawn or button; an accessory view
// of the caller's own is measured instead.
constexpr double kAccessoryWidth = 33;
constexpr double kEditingControlWidth = 38;
constexpr double kDeleteWidth = 82;
const Color kDetailGray = Color::fromRGB255(142, 142, 147);
const Color kSelectedGray = Color::fromRGB255(217, 217, 217);
} // namespace

TableViewCell::TableViewCell() { init(); }

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect { 0, 0, 320, 44 })
    , m_style(style)
    , m_reuseIdentifier(std::move(reuseIdentifier))
{
    init();
}

// Run by both constructors, so the content view exists for the whole life of the cell and
// contentView() can dereference it without a check.
void TableViewCell::init()
{
    setBackgroundColor(Color::whiteColor());
    m_contentView = makeView<View>(bounds());
    m_contentView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    // The selection fill is painted by the cell itself, beneath this view, and has to show through
    // it.
    m_contentView->setOpaque(false);
    addSubview(m_contentView);
}

// Resets only the transient state. Text, image, accessory and indentation stay as the last row
// left them, so whoever fills a reused cell must set each of these again, including clearing what
// the new row lacks.
void TableViewCell::prepareForReuse()
{
    setSelected(false);
    setHighlighted(false);
    setShowingDeleteConfirmation(false);
}

Label& TableViewCell::textLabel() { return *textLabelRef(); }

// Makes the label on first request, so a cell that never shows text carries no label; textLabel()
// relies on this never returning null. The new label has no frame yet, hence the request for
// layout.
std::shared_ptr<Label> TableViewCell::textLabelRef()
{
    if (!m_textLabel) {
        m_textLabel = makeView<Label>();
        m_textLabel->setFont(Font::systemFont(m_style == TableViewCellStyle::Value2 ? 15 : 17));
        m_textLabel->setTextAlignment(m_style == TableViewCellStyle::Value2 ? TextAlignment::Right : TextAlignment::Left);
        if (m_style == TableViewCellStyle::Value2)
            m_textLabel->setTextColor(tintColor());
        m_contentView->addSubview(m_textLabel);
        setNeedsLayout();
    }
    return m_textLabel;
}

Label* TableViewCell::detailTextLabel() { return detailTextLabelRef().get(); }

// Null for the default style, so callers that don't know the style must check. The other styles
// make the label on first use: 12 points for Subtitle, 15 for Value2 and 17 for Value1, which
// alone is gray and right-aligned.
std::shared_ptr<Label> TableViewCell::detailTextLabelRef()
{
    if (m_style == TableViewCellStyle::Default)
        return nullptr;
    if (!m_detailTextLabel) {
        m_detailTextLabel = makeView<Label>();
        double size = m_style == TableViewCellStyle::Subtitle ? 12 : (m_style == TableViewCellStyle::Value2 ? 15 : 17);
        m_detailTextLabel->setFont(Font::systemFont(size));
        m_detailTextLabel->setTextColor(m_style == TableViewCellStyle::Value1 ? kDetailGray : Color::black());
        m_detailTextLabel->setTextAlignment(m_style == TableViewCellStyle::Value1 ? TextAlignment::Right : TextAlignment::Left);
        m_contentView->addSubview(m_detailTextLabel);
        setNeedsLayout();
    }
    return m_detailTextLabel;
}

ImageView& TableViewCell::imageView() { return *imageViewRef(); }

// Asking for the view creates it; hasImageView() tells whether there is one without that side
// effect. Until an image is set, layout gives the view an empty frame and the text keeps its
// place.
std::shared_ptr<ImageView> TableViewCell::imageViewRef()
{
    if (!m_imageView) {
        m_imageView = makeView<ImageView>();
        m_imageView->setContentMode(ContentMode::Center);
        m_contentView->addSubview(m_imageView);
        setNeedsLayout();
    }
    return m_imageView;
}

// The two types with a button need a real subview to receive taps; chevron and checkmark are only
// painted by drawOverlay(). Going from one button type to the other keeps the existing button.
// Layout is needed because the content width may change, and redrawing because the painted mark
// may.
void TableViewCell::setAccessoryType(TableViewCellAccessoryType t)
{
    m_accessoryType = t;
    bool button = t == TableViewCellAccessoryType::DetailButton || t == TableViewCellAccessoryType::DetailDisclosureButton;
    if (button && !m_accessoryButton) {
        m_accessoryButton = Button::withType(ButtonType::InfoDark);
        m_accessoryButton->setTitleColor(tintColor(), ControlStateNormal);
        // The cell owns the button and the button owns this action, so a strong reference here
        // would form a cycle and neither would be freed. Locking it also keeps the cell alive
        // while the callback runs.
        std::weak_ptr<View> weak = self();
        m_accessoryButton->addAction([weak](Control&) {
            auto cell = std::static_pointer_cast<TableViewCell>(weak.lock());
            if (cell && cell->onAccessoryTapped)
                cell->onAccessoryTapped(*cell);
        },
            ControlEventTouchUpInside);
        addSubview(m_accessoryButton);
    } else if (!button && m_accessoryButton) {
        m_accessoryButton->removeFromSuperview();
        m_accessoryButton.reset();
    }
    setNeedsLayout();
    setNeedsDisplay();
}

// The old view leaves the cell before the new one takes its place; null just removes it. While a
// view is set, its own width decides the space reserved, and drawOverlay() paints neither chevron
// nor checkmark.
void TableViewCell::setAccessoryView(std::shared_ptr<View> v)
{
    if (m_accessoryView)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(v);
    if (m_accessoryView)
        addSubview(m_accessoryView);
    setNeedsLayout();
}

// Takes effect at once; the animation flag is ignored. The selected background view shows while
// the cell is selected or highlighted, so both flags are looked at before hiding it.
void TableViewCell::setSelected(bool selected, bool)
{
    m_selected = selected;
    if (m_textLabel)
        m_textLabel->setHighlighted(selected || m_highlighted);
    if (m_detailTextLabel)
        m_detailTextLabel->setHighlighted(selected || m_highlighted);
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setHidden(!(selected || m_highlighted));
    setNeedsDisplay();
}

void TableViewCell::setHighlighted(bool highlighted, bool)
{
    m_highlighted = highlighted;
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setHidden(!(m_selected || highlighted));
    setNeedsDisplay();
}

// Entering editing makes the round control for the editing style in force at that moment, and none
// for the style None. Leaving removes it and closes any delete confirmation, so the next entry
// builds a control that matches the style then set. A repeated call with the same value does
// nothing.
void TableViewCell::setEditing(bool editing, bool)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    if (editing && m_editingStyle != TableViewCellEditingStyle::None && !m_editingControl) {
        m_editingControl = Button::withType(ButtonType::Custom);
        bool insert = m_editingStyle == TableViewCellEditingStyle::Insert;
        m_editingControl->setTitle(insert ? "\u2295" : "\u2296", ControlStateNormal);
        m_editingControl->setTitleColor(insert ? Color::fromRGB255(76, 217, 100) : Color::fromRGB255(255, 59, 48), ControlStateNormal);
        m_editingControl->titleLabel().setFont(Font::systemFont(22));
        std::weak_ptr<View> weak = self();
        m_editingControl->addAction([weak](Control&) {
            auto cell = std::static_pointer_cast<TableViewCell>(weak.lock());
            if (!cell)
                return;
            // For a delete control the tap only toggles the confirmation: the first opens it, a
            // second closes it. This happens before the callback, which therefore sees the new
            // state. Nothing is deleted until the delete button itself is tapped.
            if (cell->m_editingStyle == TableViewCellEditingStyle::Delete)
                cell->setShowingDeleteConfirmation(!cell->m_showingDelete);
            if (cell->onEditingControlTapped)
                cell->onEditingControlTapped(*cell, cell->m_editingStyle);
        },
            ControlEventTouchUpInside);
        addSubview(m_editingControl);
    }
    if (!editing) {
        if (m_editingControl)
            m_editingControl->removeFromSuperview();
        m_editingControl.reset();
        setShowingDeleteConfirmation(false);
    }
    setNeedsLayout();
}

// Keeps the delete button and the flag in step: the button exists exactly while the flag is true.
// The early return prevents a second button being added over the first when the value is repeated.
void TableViewCell::setShowingDeleteConfirmation(bool s)
{
    if (s == m_showingDelete)
        return;
    m_showingDelete = s;
    if (s) {
        m_deleteButton = Button::withType(ButtonType::Custom);
        m_deleteButton->setTitle("Delete", ControlStateNormal);
        m_deleteButton->setBackgroundColor(Color::fromRGB255(255, 59, 48));
        std::weak_ptr<View> weak = self();
        m_deleteButton->addAction([weak](Control&) {
            auto cell = std::static_pointer_cast<TableViewCell>(weak.lock());
            if (cell && cell->onDeleteConfirmed)
                cell->onDeleteConfirmed(*cell);
        },
            ControlEventTouchUpInside);
        addSubview(m_deleteButton);
    } else if (m_deleteButton) {
        m_deleteButton->removeFromSuperview();
        m_deleteButton.reset();
    }
    setNeedsLayout();
}

void TableViewCell::setIndentationLevel(int l)
{
    m_indentationLevel = l;
    setNeedsLayout();
}

// Separators are painted, not laid out as views, so a redraw is enough.
void TableViewCell::setSeparatorInset(const EdgeInsets& i)
{
    m_separatorInset = i;
    setNeedsDisplay();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> v)
{
    replaceHeldSubview(m_backgroundView, std::move(v), 0);
    setNeedsLayout();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> v)
{
    replaceHeldSubview(m_selectedBackgroundView, std::move(v), m_backgroundView ? 1 : 0);
    // The new view may arrive while the cell is already selected, so its visibility is set from
    // the current state instead of waiting for the next change.
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setHidden(!(m_selected || m_highlighted));
    setNeedsLayout();
}

void TableViewCell::setSeparators(bool top, bool bottomFullWidth, bool bottom, const Color& color)
{
    m_topSeparator = top;
    m_bottomFullWidth = bottomFullWidth;
    m_bottomSeparator = bottom;
    m_separatorColor = color;
    setNeedsDisplay();
}

// Space to keep free at the right edge. An accessory view wins over the built-in types: one 50
// wide takes 65 with its margin. Otherwise an accessory takes 33, and no accessory takes nothing.
double TableViewCell::accessoryWidth() const
{
    if (m_accessoryView)
        return m_accessoryView->frame().width() + kMargin;
    if (m_editing && m_editingAccessoryType == TableViewCellAccessoryType::None)
        return 0;
    return m_accessoryType == TableViewCellAccessoryType::None ? 0 : kAccessoryWidth;
}

double TableViewCell::editingControlWidth() const { return m_editing && m_editingControl ? kEditingControlWidth : 0; }

// Works from the outside in: the content view gets its frame first, because the labels below are
// measured against its bounds. In a cell 320 wide with a chevron, the content view runs from 0 to
// 287; while editing without accessory it runs from 38 to 320.
void TableViewCell::layoutSubviews()
{
    const Rect b = bounds();
    if (m_backgroundView)
        m_backgroundView->setFrame(b);
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setFrame(b);
    double left = editingControlWidth();
    double right = b.width() - accessoryWidth();
    // The delete button takes the place of the accessory instead of adding to it. With 320 points
    // and the editing control showing, the content keeps 38 to 238. A cell only 100 wide would
    // give 18 - 38, which the clamp below turns into zero width.
    if (m_showingDelete)
        right = b.width() - kDeleteWidth;
    m_contentView->setFrame({ left, 0, std::max(0.0, right - left), b.height() });
    if (m_editingControl)
        m_editingControl->setFrame({ 0, 0, kEditingControlWidth, b.height() });
    if (m_deleteButton)
        m_deleteButton->setFrame({ b.width() - kDeleteWidth, 0, kDeleteWidth, b.height() });
    if (m_accessoryView) {
        // Only the position is changed. The view keeps the size its owner gave it, which
        // accessoryWidth() reads again on the next pass.
        Rect f = m_accessoryView->frame();
        m_accessoryView->setFrame({ b.width() - kMargin - f.width(), std::round((b.height() - f.height()) / 2), f.width(), f.height() });
    }
    if (m_accessoryButton)
        m_accessoryButton->setFrame({ b.width() - kAccessoryWidth - 8, 0, kAccessoryWidth, b.height() });

    // The built-in labels, as the style places them in the content view.
    const Rect c = m_contentView->bounds();
    // Indentation moves image and text together: level 2 at the initial width of 10 starts them at
    // 15 + 20 = 35.
    double x = kMargin + m_indentationLevel * m_indentationWidth;
    if (m_imageView && m_imageView->image()) {
        Size s = m_imageView->image()->size();
        m_imageView->setFrame({ x, std::round((c.height() - s.height) / 2), s.width, s.height });
        x += s.width + kMargin;
    } else if (m_imageView) {
        // An image view whose image was taken away must not keep the frame of the old image.
        m_imageView->setFrame({});
    }
    // With an accessory the content view already ends short of the cell's edge, so the right
    // margin is taken off only without one: 320 - 15 - 15 = 290, or 287 - 15 = 272 with a chevron.
    double avail = std::max(0.0, c.width() - x - (accessoryWidth() > 0 ? 0 : kMargin));
    Size text = m_textLabel ? m_textLabel->intrinsicContentSize() : Size {};
    Size detail = m_detailTextLabel ? m_detailTextLabel->intrinsicContentSize() : Size {};
    switch (m_style) {
    case TableViewCellStyle::Default:
        if (m_textLabel)
            m_textLabel->setFrame({ x, 0, avail, c.height() });
        break;
    // With 290 points available, a title of 50 and a detail of 100 both fit, and the detail starts
    // at 15 + 290 - 100 = 205. With 200 and 400 the title gets half, 145, and the detail the
    // remaining 290 - 145 - 8 = 137, starting at 168, 8 points after the title ends.
    case TableViewCellStyle::Value1: {
        // Too long to sit side by side, the detail gives way (it truncates)
        // until the title has half the width, or all it needs if less.
        double tw = std::min(text.width, std::max(avail - detail.width - 8, avail / 2));
        double dw = std::min(detail.width, std::max(0.0, avail - tw - 8));
        if (m_textLabel)
            m_textLabel->setFrame({ x, std::round((c.height() - text.height) / 2), tw, text.height });
        if (m_detailTextLabel)
            m_detailTextLabel->setFrame({ x + avail - dw, std::round((c.height() - detail.height) / 2), dw, detail.height });
        break;
    }
    case TableViewCellStyle::Value2: {
        // The title column has a fixed width whatever its text, so details line up from row to
        // row: without image or indentation they start at 15 + 67 + 6 = 88.
        double tw = 67;
        if (m_textLabel)
            m_textLabel->setFrame({ x, std::round((c.height() - text.height) / 2), tw, text.height });
        if (m_detailTextLabel)
            m_detailTextLabel->setFrame({ x + tw + 6, std::round((c.height() - detail.height) / 2), std::max(0.0, avail - tw - 6), detail.height });
        break;
    }
    case TableViewCellStyle::Subtitle: {
        // A detail of several lines wraps within the width it gets.
        if (m_detailTextLabel && m_detailTextLabel->numberOfLines() != 1 && detail.width > avail)
            detail.height = m_detailTextLabel->sizeThatFits({ avail, 100000 }).height;
        // Title and detail are centered as one block with 2 points between them. In 44 points,
        // heights of 20 and 14 make 36, so the title starts at 4 and the detail at 26. A detail
        // without height adds no gap, which leaves the title centered alone.
        double total = text.height + (detail.height > 0 ? detail.height + 2 : 0);
        double y = std::round((c.height() - total) / 2);
        if (m_textLabel)
            m_textLabel->setFrame({ x, y, avail, text.height });
        if (m_detailTextLabel)
            m_detailTextLabel->setFrame({ x, y + text.height + 2, avail, detail.height });
        break;
    }
    }
}

// Fills the row behind its subviews when selected or highlighted. A selected background view
// replaces this fill, and the selection style None suppresses it.
void TableViewCell::draw(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    if ((m_selected || m_highlighted) && m_selectionStyle != TableViewCellSelectionStyle::None && !m_selectedBackgroundView) {
        context.setFillColor(m_selectionStyle == TableViewCellSelectionStyle::Blue ? Color::fromRGB255(0, 122, 255) : kSelectedGray);
        context.fillRect(b);
    }
}

void TableViewCell::drawOverlay(GraphicsContext& context)
{
    const Rect b = bounds();
    // Above the subviews: a cell's background view must not hide its
    // chevron or checkmark (the delete button stands in their place).
    Color chevron = Color::fromRGB255(199, 199, 204);
    // Marks are placed from the right margin and the vertical middle. In a 320 by 44 cell that
    // point is (305, 22), so the chevron runs from (297, 15.5) to its tip at (303.5, 22) and back
    // to (297, 28.5).
    const double ax = b.width() - kMargin;
    const double ay = b.height() / 2;
    // The delete confirmation has precedence over editing, and editing over the normal accessory
    // type.
    switch (m_showingDelete ? TableViewCellAccessoryType::None : m_editing ? m_editingAccessoryType : m_accessoryType) {
    case TableViewCellAccessoryType::DisclosureIndicator:
    case TableViewCellAccessoryType::DetailDisclosureButton: {
        if (m_accessoryView)
            break;
        Path p;
        p.moveTo({ ax - 8, ay - 6.5 });
        p.lineTo({ ax - 1.5, ay });
        p.lineTo({ ax - 8, ay + 6.5 });
        context.setStrokeColor(chevron);
        context.setLineWidth(2);
        context.strokePath(p);
        break;
    }
    case TableViewCellAccessoryType::Checkmark: {
        if (m_accessoryView)
            break;
        Path p;
        p.moveTo({ ax - 14, ay });
        p.lineTo({ ax - 9, ay + 5 });
        p.lineTo({ ax, ay - 6 });
        context.setStrokeColor(tintColor());
        context.setLineWidth(2);
        context.strokePath(p);
        break;
    }
    default: break;
    }
    context.setFillColor(m_separatorColor);
    if (m_topSeparator)
        context.fillRect({ 0, 0, b.width(), 0.5 });
    if (m_bottomSeparator) {
        // The separator starts after the editing control as well as the inset: a left inset of 15
        // becomes 53 while the control shows, leaving 267 of 320 points if the right inset is
        // zero. A full-width separator ignores both.
        double inset = m_bottomFullWidth ? 0 : m_separatorInset.left + editingControlWidth();
        context.fillRect({ inset, b.height() - 0.5, b.width() - inset - (m_bottomFullWidth ? 0 : m_separatorInset.right), 0.5 });
    }
}

// The natural height is fixed at 44 whatever the cell contains; the offered width is taken as it
// is.
Size TableViewCell::sizeThatFits(Size size) const { return { size.width, 44 }; }

} // namespace platform
