/*
 * Steps a number with a minus/plus control and shows it in the row's title. Just one of the two
 * controls is created, so code that touches either checks for null or runs as that control's
 * action. Both actions end in setValue(), the one place where the count is limited, stored, sent
 * to the delegate and shown. The lower limit must never exceed the upper one, and the two limit
 * setters keep it so.
 */
#include "printui/settings/MPNumbersControlCell.h"

#include <algorithm>

#include "core/system/GBResources.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"
#include "ui/UIView+MPExtension.h"

PLATFORM_DEFINE_CLASS(MPNumbersControlCell);

namespace numbers_control_cell_detail {

// The control's left edge lies this far left of the content's right edge.
constexpr double kControlLeftFromRight = 94 + 20;
// A control this wide, placed 114 points left of the right edge, leaves a margin of 20.
constexpr double kSegmentWidth = 94;

// The localised pattern with its "%d" replaced by the count.
std::string countTitle(long value)
{
    // Only 1 takes the singular, so 0 reads as a plural. A translation without "%d" is returned
    // unchanged.
    std::string pattern = platform::localized(value == 1 ? "c%dCopy" : "c%dCopies");
    if (auto at = pattern.find("%d"); at != std::string::npos)
        pattern.replace(at, 2, std::to_string(value));
    return pattern;
}

void placeControl(platform::View& control, platform::View& content)
{
    // The control must be inside the content view before constraints can tie the two together.
    control.setTranslatesAutoresizingMaskIntoConstraints(false);
    content.addSubview(control.self());
    content.addConstraint(platform::LayoutConstraint::make(control.self(), platform::LayoutAttribute::Left, platform::LayoutRelation::Equal,
        content.self(), platform::LayoutAttribute::Right, 1.0, -kControlLeftFromRight));
    UIView_MPExtension::centerVerticallyInSuperview(control);
}

} // namespace numbers_control_cell_detail

MPNumbersControlCell::MPNumbersControlCell(std::string reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier))
    , m_titleLabel(textLabelRef())
{
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    if (platform::Screen::main().scale() <= 1) {
        m_segmentControl = platform::makeView<platform::SegmentedControl>();
        // A momentary control does not keep its selection, so tapping the same segment repeatedly
        // steps each time.
        m_segmentControl->setMomentary(true);
        m_segmentControl->insertSegment(GBResources::stepperMinusImage(), 0);
        m_segmentControl->insertSegment(GBResources::stepperPlusImage(), 1);
        m_segmentControl->setSelectedSegmentIndex(platform::kSegmentedControlNoSegment);
        numbers_control_cell_detail::placeControl(*m_segmentControl, contentView());
        const bool tablet = platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
        UIView_MPExtension::addSizeConstraints(*m_segmentControl, { numbers_control_cell_detail::kSegmentWidth, tablet ? 34.0 : 27.0 });
    } else {
        m_stepper = platform::makeView<platform::Stepper>();
        // The stepper gets the cell's own limits and value, so that both start out in agreement.
        m_stepper->setMinimumValue(static_cast<double>(m_minValue));
        m_stepper->setMaximumValue(static_cast<double>(m_maxValue));
        m_stepper->setValue(static_cast<double>(m_value));
        m_stepper->setClipsToBounds(true);
        numbers_control_cell_detail::placeControl(*m_stepper, contentView());
    }
    m_titleLabel->setFont(platform::Font::boldSystemFont(16));
    m_titleLabel->setBackgroundColor(platform::Color::clear());
    m_titleLabel->setTextColor(platform::Color::fromRGB255(76, 76, 77));
    // Called directly because setValue() returns early for an unchanged count and would leave the
    // title unset.
    update();
}

std::shared_ptr<MPNumbersControlCell> MPNumbersControlCell::create(std::string reuseIdentifier)
{
    auto cell = platform::makeView<MPNumbersControlCell>(std::move(reuseIdentifier));
    // Weak, because the cell owns the control and the control keeps the action; a strong capture
    // would keep both alive.
    std::weak_ptr<MPNumbersControlCell> weak = cell;
    if (cell->m_stepper)
        cell->m_stepper->addAction(
            [weak](platform::Control&) {
                if (auto strong = weak.lock())
                    strong->stepperChangedValue();
            },
            platform::ControlEventValueChanged, "stepperChangedValue");
    if (cell->m_segmentControl)
        cell->m_segmentControl->addAction(
            [weak](platform::Control&) {
                if (auto strong = weak.lock())
                    strong->segmentControlTap();
            },
            platform::ControlEventValueChanged, "segmentControlTap");
    return cell;
}

void MPNumbersControlCell::setValue(long value)
{
    // With limits 1 and 99, 120 becomes 99 and 0 becomes 1.
    long limited = std::clamp(value, m_minValue, std::max(m_minValue, m_maxValue));
    // Stepping past a limit ends here: at a lower limit of 1, minus asks for 0, gets 1 again, and
    // the delegate hears nothing.
    if (limited == m_value)
        return;
    m_value = limited;
    if (m_stepper)
        m_stepper->setValue(static_cast<double>(value));
    // The new count is already stored, so a delegate that reads value() sees it. The title is
    // refreshed afterwards, from whatever count is then held.
    if (auto delegate = m_delegate.lock())
        delegate->numbersControllCellDidChangeValue(*this, m_value);
    update();
}

void MPNumbersControlCell::setMinValue(long value)
{
    // Keeps the limits in order, which makes the order of calls matter: to go from 1 to 99 up to
    // 200 to 300, the maximum has to be raised first. A count now below the minimum stays until
    // the next setValue().
    if (value > m_maxValue)
        return;
    m_minValue = value;
    if (m_stepper)
        m_stepper->setMinimumValue(static_cast<double>(value));
}

void MPNumbersControlCell::setMaxValue(long value)
{
    // The mirror case: to move both limits down below the present minimum, lower the minimum
    // first.
    if (value < m_minValue)
        return;
    m_maxValue = value;
    if (m_stepper)
        m_stepper->setMaximumValue(static_cast<double>(value));
}

void MPNumbersControlCell::update()
{
    setTitleText(numbers_control_cell_detail::countTitle(m_value));
    if (m_segmentControl)
        m_segmentControl->setImage(m_value == 1 ? platform::Image::named("Ctrl_S_Minus_inactive") : GBResources::stepperMinusImage(), 0);
}

void MPNumbersControlCell::stepperChangedValue()
{
    // The stepper works in doubles; the cast drops any fraction.
    setValue(static_cast<long>(m_stepper->value()));
}

void MPNumbersControlCell::segmentControlTap()
{
    // Segment 0 is minus and any other index counts as plus. The result may lie one past a limit,
    // which setValue() corrects.
    setValue(m_segmentControl->selectedSegmentIndex() == 0 ? m_value - 1 : m_value + 1);
}
