#pragma once
// The copies row: titled with the count ("1 Copy", "3 Copies") and carrying
// a minus/plus control that steps the count between a lower and an upper
// limit; a changed count goes to the delegate. On a screen of scale 1 the
// control is a momentary two-segment control, elsewhere a stepper.
// Main thread only.

#include <climits>
#include <memory>
#include <string>

#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Stepper.h"
#include "platform/ui/TableViewCell.h"

class MPNumbersControlCell;

class MPNumbersControlCellDelegate {
public:
    virtual ~MPNumbersControlCellDelegate() = default;
    virtual void numbersControllCellDidChangeValue(MPNumbersControlCell& cell, long value) { }
};

class MPNumbersControlCell : public platform::TableViewCell {
    PLATFORM_CLASS(MPNumbersControlCell, platform::TableViewCell)
public:
    // initWithReuseIdentifier: the cell with its control wired up.
    [[nodiscard]] static std::shared_ptr<MPNumbersControlCell> create(std::string reuseIdentifier);
    // Without the control's action; create() adds it.
    explicit MPNumbersControlCell(std::string reuseIdentifier);

    [[nodiscard]] std::shared_ptr<MPNumbersControlCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPNumbersControlCellDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] long value() const { return m_value; }
    [[nodiscard]] long minValue() const { return m_minValue; }
    [[nodiscard]] long maxValue() const { return m_maxValue; }
    // Brought into the limits; a change is reported and shown.
    void setValue(long value);
    // Ignored when above the maximum; the value stays as it is.
    void setMinValue(long value);
    // Ignored when below the minimum; the value stays as it is.
    void setMaxValue(long value);
    [[nodiscard]] std::string titleText() const { return m_titleLabel->text(); }
    void setTitleText(const std::string& text) { m_titleLabel->setText(text); }
    // One of the two is null.
    [[nodiscard]] const std::shared_ptr<platform::Stepper>& stepper() const { return m_stepper; }
    [[nodiscard]] const std::shared_ptr<platform::SegmentedControl>& segmentControl() const { return m_segmentControl; }

    // The title from the count, and the minus picture at the lower limit.
    void update();
    void stepperChangedValue();
    void segmentControlTap();

private:
    std::weak_ptr<MPNumbersControlCellDelegate> m_delegate;
    long m_value { 0 };
    long m_minValue { 0 };
    long m_maxValue { INT_MAX };
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<platform::Stepper> m_stepper;
    std::shared_ptr<platform::SegmentedControl> m_segmentControl;
};
