/*
 * Builds a table row from a label and an MPSwitcher, both centred vertically and pinned at the
 * same inset from the left and right edges of the content view. The constructor does all the
 * wiring; later calls change text, colour or constraint constants on the views it made. A tap or
 * drag makes the switch send its value-changed event, which onSwitch passes to the delegate
 * together with the new state.
 */
#include "ui/MPSwitchControlCell.h"

#include "ui/MPCellTheme.h"
#include "ui/UIColor+KELColors.h"
#include "ui/UIView+MPExtension.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPSwitchControlCell);

double MPSwitchControlCell::leftOffset()
{
    return MPCellTheme::defaultOffset();
}

MPSwitchControlCell::MPSwitchControlCell(std::string reuseIdentifier)
    : MPTableViewCell(TableViewCellStyle::Default, std::move(reuseIdentifier))
    , m_titleOffset(static_cast<long>(leftOffset()))
{
    m_titleLabel = makeView<Label>();
    m_titleLabel->setFont(MPCellTheme::regularCustomFontWithSize(17));
    m_titleLabel->setBackgroundColor(Color::clear());
    m_titleLabel->setTextColor(Color::darkGray());
    m_titleLabel->setTranslatesAutoresizingMaskIntoConstraints(false);

    m_switchControl = makeView<MPSwitcher>();
    m_switchControl->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Setting the state through setSwitchControlState sends no event, so this handler runs for
    // taps and drags but not for that setter.
    m_switchControl->addAction([this](Control&) { onSwitch(); }, ControlEventValueChanged);
    setSwitchControlEnabled(true);

    // Both views need a superview first, as the centring below and the edge constraints relate
    // them to the content view.
    contentView().addSubview(m_titleLabel);
    contentView().addSubview(m_switchControl);

    UIView_MPExtension::centerVerticallyInSuperview(*m_titleLabel);
    UIView_MPExtension::centerVerticallyInSuperview(*m_switchControl);
    // The content view spans the cell (no shared pointer to the cell exists
    // while it is being made), so its edges stand for the cell's.
    m_leftTitleConstraint = LayoutConstraint::make(m_titleLabel, LayoutAttribute::Left, LayoutRelation::Equal,
        contentViewRef(), LayoutAttribute::Left, 1, static_cast<double>(m_titleOffset));
    // The constant is negated to move inwards from the right edge: an offset of 15 in a 320-wide
    // cell ends the switch at 305.
    m_rightSwitcherConstraint = LayoutConstraint::make(m_switchControl, LayoutAttribute::Right, LayoutRelation::Equal,
        contentViewRef(), LayoutAttribute::Right, 1, -static_cast<double>(m_titleOffset));
    addConstraint(m_leftTitleConstraint);
    addConstraint(m_rightSwitcherConstraint);
    // The switch took its size from its artwork when it was made. With mask translation off, that
    // size has to be restated as constraints.
    const Size switchSize = m_switchControl->frame().size;
    UIView_MPExtension::addWidthConstraint(*m_switchControl, switchSize.width);
    (void)UIView_MPExtension::addHeightConstraint(*m_switchControl, switchSize.height);
}

void MPSwitchControlCell::setLabelText(const std::optional<std::string>& text)
{
    // A null leaves the earlier text standing, whereas an empty string replaces it.
    if (!text)
        return;
    m_titleLabel->setText(*text);
    m_titleLabel->sizeToFit();
}

void MPSwitchControlCell::setSwitchControlEnabled(bool enabled)
{
    m_switchControl->setEnabled(enabled);
    // Overwrites a colour set from outside through titleLabel(). The switch looks after its own
    // dimming.
    m_titleLabel->setTextColor(enabled ? Color::darkGray() : UIColor_KELColors::controlGrayColorForState(0));
}

void MPSwitchControlCell::setTitleOffset(long offset)
{
    m_titleOffset = offset;
    if (m_leftTitleConstraint)
        m_leftTitleConstraint->setConstant(static_cast<double>(offset));
    if (m_rightSwitcherConstraint)
        m_rightSwitcherConstraint->setConstant(-static_cast<double>(offset));
    // Layout runs before returning, so a caller can read the new frames straight away.
    setNeedsLayout();
    layoutIfNeeded();
}

void MPSwitchControlCell::onSwitch()
{
    // The locked pointer keeps the delegate alive during the call. The switch has stored its new
    // state before sending the event, so isOn() is already the new value.
    if (auto d = delegate(); d && d->implementsDidChangeState())
        d->switchControlCellDidChangeState(*this, m_switchControl->isOn());
}
