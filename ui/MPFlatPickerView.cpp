/*
 * Builds a bar with a button and an arrow above a table, and shows or hides the table by changing
 * the picker's own height. The subviews are made on first use by their accessors, which create
 * calls through build. New titles reload and resize the table, then select the first row. A tap on
 * the bar runs toggleRevealed; a tap on a row passes through didSelectRow, which updates the
 * selection, informs the delegate and folds the list. The selected index is shared by the button
 * title and the row check marks, so changes to it go through setSelectedOption.
 */
#include "ui/MPFlatPickerView.h"

#include <algorithm>
#include <numbers>

#include "core/system/UIDevice+MPExtension.h"
#include "core/values/NSString+MPDrawingExtension.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TableViewCell.h"

PLATFORM_DEFINE_CLASS(MPFlatPickerView);

namespace flat_picker_detail {

// Stretches or tiles only the middle of the picture: 15 points at the top and bottom and 4 at the
// sides keep their shape, which preserves the drawn corners. A picture that cannot be found gives
// null.
std::shared_ptr<platform::Image> capped(const std::string& name, platform::ImageResizingMode mode)
{
    auto image = platform::Image::named(name);
    return image ? image->resizable({ 15.0, 4.0, 15.0, 4.0 }, mode) : nullptr;
}

} // namespace flat_picker_detail

// The table may be held elsewhere for longer than the picker, so its links back to the picker are
// cut here. The member is tested directly because tableView() would build a table just to take it
// down.
MPFlatPickerView::~MPFlatPickerView()
{
    if (m_table) {
        m_table->setDataSource({});
        m_table->setDelegate({});
    }
}

// Building waits until makeView has returned, because the accessors take self() for the button
// actions and the table's delegate, and that needs an existing shared pointer.
std::shared_ptr<MPFlatPickerView> MPFlatPickerView::create(platform::Rect frame)
{
    auto picker = platform::makeView<MPFlatPickerView>(frame);
    picker->build();
    return picker;
}

void MPFlatPickerView::build()
{
    // Clipping is what hides the folded list: the table starts at y 40, below the 31 high bar, so
    // at the bar's height it lies wholly outside the bounds.
    setClipsToBounds(true);
    addSubview(std::static_pointer_cast<platform::View>(disclosureButtonContainerView().self()));
    addSubview(tableView().self());
}

platform::View& MPFlatPickerView::disclosureButtonContainerView()
{
    using namespace platform;
    if (!m_container) {
        m_container = makeView<View>(Rect { 0, 0, 0, 31.0 });
        m_container->setAutoresizingMask(AutoresizingFlexibleWidth);
        m_container->setBackgroundColor(Color::whiteColor());
        m_container->setAlpha(0.8);
        m_container->setCornerRadius(4.0);
        auto background = makeView<ImageView>(flat_picker_detail::capped("Dropdown_PaperSize", ImageResizingMode::Tile));
        background->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Added before the two buttons so that it is drawn behind them.
        m_container->addSubview(background);
        m_container->addSubview(disclosureButton().self());
        m_container->addSubview(disclosureIndicator().self());
        // Reads m_button and m_indicator directly, so the accessor calls above must come first;
        // otherwise the map would hold null views.
        const std::map<std::string, ViewRef> views { { "button", m_button }, { "disclosureIndicator", m_indicator },
            { "background", background } };
        // The arrow is fixed at 24 and the button takes what is left: a bar 200 wide gives it 200
        // - 4 - 24 - 4 = 168.
        m_container->addConstraints(LayoutConstraint::withVisualFormat("H:|-4-[button]-0-[disclosureIndicator(==24)]-4-|", 0, {}, views));
        m_container->addConstraints(LayoutConstraint::withVisualFormat("V:|-4-[button]-4-|", LayoutFormatAlignAllLeft, {}, views));
        m_container->addConstraints(LayoutConstraint::withVisualFormat("V:|-4-[disclosureIndicator]-4-|", LayoutFormatAlignAllLeft, {}, views));
        m_container->addConstraints(LayoutConstraint::withVisualFormat("H:|-0-[background]-0-|", 0, {}, views));
        m_container->addConstraints(LayoutConstraint::withVisualFormat("V:|-0-[background]-0-|", 0, {}, views));
    }
    return *m_container;
}

platform::Button& MPFlatPickerView::disclosureButton()
{
    using namespace platform;
    if (!m_button) {
        m_button = Button::withType(ButtonType::System);
        m_button->setTitleColor(Color::black(), ControlStateNormal);
        m_button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
        m_button->setTitleEdgeInsets({ 0, 10.0, 0, 0 });
        m_button->titleLabel().setAutoresizingMask(AutoresizingFlexibleWidth);
        m_button->titleLabel().setLineBreakMode(LineBreakMode::TruncateTail);
        m_button->titleLabel().setFont(font());
        // The picker owns the button and the button owns this action, so a strong pointer here
        // would form a cycle and neither would be freed. If the picker is gone, the lock gives
        // null and the tap does nothing.
        std::weak_ptr<View> weak = self();
        m_button->addAction([weak](Control&) {
            if (auto picker = std::static_pointer_cast<MPFlatPickerView>(weak.lock()))
                picker->toggleRevealed();
        }, ControlEventTouchUpInside);
        m_button->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return *m_button;
}

platform::Button& MPFlatPickerView::disclosureIndicator()
{
    using namespace platform;
    if (!m_indicator) {
        m_indicator = makeView<Button>(Rect {});
        m_indicator->setBackgroundImage(Image::named("icon-drop-down"), ControlStateNormal);
        // Held weakly for the same reason as in disclosureButton. Both buttons run the same
        // toggle, so a tap anywhere along the bar's controls has one effect.
        std::weak_ptr<View> weak = self();
        m_indicator->addAction([weak](Control&) {
            if (auto picker = std::static_pointer_cast<MPFlatPickerView>(weak.lock()))
                picker->toggleRevealed();
        }, ControlEventTouchUpInside);
        m_indicator->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return *m_indicator;
}

platform::TableView& MPFlatPickerView::tableView()
{
    using namespace platform;
    if (!m_table) {
        // The height starts at 0 and is set by setRowTitles once the number of rows is known.
        m_table = makeView<TableView>(Rect { 0, 40.0, bounds().size.width, 0 }, TableViewStyle::Plain);
        m_table->setAutoresizingMask(AutoresizingFlexibleWidth);
        m_table->setBackgroundView(nullptr);
        m_table->setBackgroundColor(Color::whiteColor());
        m_table->setAlpha(0.8);
        m_table->setCornerRadius(4.0);
        // The table is always given the full height of its content, so there is nothing to scroll
        // to.
        m_table->setScrollEnabled(false);
        m_table->setSeparatorStyle(TableViewCellSeparatorStyle::None);
        m_table->setRowHeight(36.0);
        auto picker = std::static_pointer_cast<MPFlatPickerView>(self());
        m_table->setDelegate(std::static_pointer_cast<TableViewDelegate>(picker));
        m_table->setDataSource(std::static_pointer_cast<TableViewDataSource>(picker));
    }
    return *m_table;
}

void MPFlatPickerView::setRowTitles(const std::shared_ptr<const std::vector<std::string>>& titles)
{
    // Compares the list object, not its strings: an equal list in another object reloads the table
    // and resets the selection. A null list skips this test and empties the picker.
    if (titles && titles == m_titlesObject)
        return;
    m_titlesObject = titles;
    m_rowTitles = titles ? *titles : std::vector<std::string> {};
    auto& table = tableView();
    // The reload must come before the height is read, so that the content size belongs to the new
    // rows. Three rows of 36 make the table 108 high.
    table.reloadData();
    auto frame = table.frame();
    frame.size.height = table.contentSize().height;
    table.setFrame(frame);
    if (!m_rowTitles.empty()) {
        m_selectedOption = -1; // so the first row is marked afresh
        setSelectedOption(0);
    }
    // With fewer than two titles there is nothing to choose, so the arrow disappears and the
    // button no longer unfolds the list.
    disclosureIndicator().setHidden(m_rowTitles.size() < 2);
    disclosureButton().setEnabled(m_rowTitles.size() > 1);
    setNeedsLayout();
}

// An index outside the list is ignored and the old selection stays. The delegate is not told from
// here, so a selection made in code is silent; didSelectRow is what reports a user's choice.
void MPFlatPickerView::setSelectedOption(long index)
{
    if (index < 0 || index >= static_cast<long>(m_rowTitles.size()))
        return;
    auto& table = tableView();
    // The table may have no cell for a row at the moment. Such a row needs no change here, because
    // cellForRow sets its mark from m_selectedOption when the cell is made.
    if (m_selectedOption >= 0)
        if (auto old = table.cellForRow(platform::IndexPath::forRow(static_cast<int>(m_selectedOption), 0)))
            old->setAccessoryView(nullptr);
    m_selectedOption = index;
    if (auto cell = table.cellForRow(platform::IndexPath::forRow(static_cast<int>(index), 0)))
        cell->setAccessoryView(platform::makeView<platform::ImageView>(platform::Image::named("Ctrl_Check_Nrml")));
    disclosureButton().setTitle(m_rowTitles[static_cast<std::size_t>(index)], platform::ControlStateNormal);
}

// The proposed size is ignored: the width follows the widest title and the height follows the
// folded state. A widest title of 80 gives 80 + 48 = 128, or 146 on a tablet. Being const, it
// cannot call the accessors that build views, so it reads the members and falls back to 31 for the
// bar, the height the bar is built with.
platform::Size MPFlatPickerView::sizeThatFits(platform::Size) const
{
    double widest = 0;
    for (const auto& title : m_rowTitles)
        widest = std::max(widest, NSString_MPDrawingExtension::crossSystemSizeWithFont(title, font()).width);
    const double width = widest + (UIDevice_MPExtension::iPadInterface() ? 66.0 : 48.0);
    const double bar = m_container ? m_container->frame().size.height : 31.0;
    const double table = m_table ? m_table->frame().size.height : 0;
    return { width, m_revealed ? bar + 40.0 + table : bar };
}

void MPFlatPickerView::toggleRevealed()
{
    const double bar = disclosureButtonContainerView().frame().size.height;
    const double table = tableView().contentSize().height;
    // Copied before the animation because m_revealed is flipped only in the completion callback;
    // both the target height and the arrow's turn depend on this one value.
    const bool unfolded = m_revealed;
    m_animating = true;
    // With a bar of 31 and three rows of 36 the unfolded height is 31 + 40 + 108 = 179; folded it
    // is 31 again.
    const double target = unfolded ? bar : bar + 40.0 + table;
    // The strong pointer captured by both callbacks keeps the picker alive until the animation has
    // finished.
    auto self = std::static_pointer_cast<MPFlatPickerView>(View::self());
    platform::View::animate(
        kAnimationDuration,
        [self, target, unfolded] {
            auto b = self->bounds();
            const double change = target - b.size.height;
            b.size.height = target;
            const auto centre = self->center();
            self->setBounds(b);
            // Changing the bounds grows a view evenly about its centre, so the centre moves by
            // half the change to hold the top edge still. From 31 to 179 the change is 148: a
            // picker with its top at 100 has its centre go from 115.5 to 189.5, and 189.5 - 89.5
            // is 100 again.
            self->setCenter({ centre.x, centre.y + change / 2 });
            auto& arrow = self->disclosureIndicator();
            arrow.setTransform(unfolded ? platform::AffineTransform::identity() : arrow.transform().rotated(std::numbers::pi));
        },
        [self](bool) {
            self->m_animating = false;
            self->m_revealed = !self->m_revealed;
        });
}

// Does nothing while the list is folded, so callers need not check the state first.
void MPFlatPickerView::reduce()
{
    if (m_revealed)
        toggleRevealed();
}

platform::TableViewCellRef MPFlatPickerView::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    using namespace platform;
    auto cell = table.dequeueReusableCell("MPPaperSizePickerCell");
    if (!cell)
        cell = makeView<TableViewCell>(TableViewCellStyle::Default, "MPPaperSizePickerCell");
    // A reused cell may still carry the check mark of its former row, so the mark is removed
    // before the selected row is tested.
    cell->setAccessoryView(nullptr);
    cell->textLabel().setBackgroundColor(Color::clear());
    cell->textLabel().setFont(font());
    cell->textLabel().setTextColor(Color::black());
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    cell->setBackgroundColor(Color::clear());
    cell->textLabel().setText(m_rowTitles[static_cast<std::size_t>(path.row)]);
    if (path.row == m_selectedOption)
        cell->setAccessoryView(makeView<ImageView>(Image::named("TableWhite_Check")));
    const int rows = static_cast<int>(m_rowTitles.size());
    // The single row is tested first because it is both the first and the last. Three rows get the
    // top, middle and bottom pictures; two get top and bottom, so the rows join into one rounded
    // shape.
    const char* name = rows == 1 ? "Dropdown_PaperSize"
        : path.row == 0         ? "Dropdown_TableView_Top"
        : path.row == rows - 1  ? "Dropdown_TableView_Bottom"
                                : "Dropdown_TableView_Middle";
    auto background = makeView<ImageView>(flat_picker_detail::capped(name, ImageResizingMode::Stretch));
    background->setAccessibilityIdentifier(name);
    cell->setBackgroundView(background);
    return cell;
}

void MPFlatPickerView::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    // The selection is stored before the delegate is called, so a delegate that asks for
    // selectedOption() gets the new row. Folding comes last.
    setSelectedOption(path.row);
    if (auto d = delegate())
        d->pickerViewDidSelectOption(*this, path.row);
    reduce();
}
