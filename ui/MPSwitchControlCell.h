/*
 * Declares the row and the delegate it reports to. The on/off, enabled and interaction states are
 * held by the switch, and the accessors here forward to it, so there is no second copy to keep in
 * step. The cell itself stores the offset, the two constraints built from it and a weak link to
 * the delegate.
 */
#pragma once
// A settings row: a title on the left and an on/off switch on the right;
// the delegate hears each change of the switch.
// Lives on the main thread, like every view.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/MPSwitcher.h"
#include "ui/MPTableViewCell.h"

class MPSwitchControlCell;

class MPSwitchControlCellDelegate {
public:
    virtual ~MPSwitchControlCellDelegate() = default;
    virtual void switchControlCellDidChangeState(MPSwitchControlCell&, bool) { }
    // Acts as the gate for the callback: a delegate has to override both methods, since with false
    // the cell skips the call.
    virtual bool implementsDidChangeState() const { return false; }
};

class MPSwitchControlCell : public MPTableViewCell {
    PLATFORM_CLASS(MPSwitchControlCell, MPTableViewCell)

public:
    explicit MPSwitchControlCell(std::string reuseIdentifier = {});

    std::shared_ptr<MPSwitchControlCellDelegate> delegate() const { return m_delegate.lock(); }
    // Held weakly, so the caller must keep the delegate alive; once it is gone, changes are
    // dropped silently.
    void setDelegate(std::weak_ptr<MPSwitchControlCellDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<platform::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<MPSwitcher>& switchControl() const { return m_switchControl; }

    std::string labelText() const { return m_titleLabel->text(); }
    // Ignored without a text.
    void setLabelText(const std::optional<std::string>& text);
    bool switchControlState() const { return m_switchControl->isOn(); }
    // Silent: neither the switch's event nor the delegate call follows, so filling a row from a
    // model does not echo back.
    void setSwitchControlState(bool on) { m_switchControl->setOn(on); }
    bool switchControlEnabled() const { return m_switchControl->isEnabled(); }
    void setSwitchControlEnabled(bool enabled);
    bool switchControlInteractionEnabled() const { return m_switchControl->isUserInteractionEnabled(); }
    // Stops touches without the disabled look: the title colour and switchControlEnabled() stay as
    // they were.
    void setSwitchControlInteractionEnabled(bool enabled) { m_switchControl->setUserInteractionEnabled(enabled); }
    long titleOffset() const { return m_titleOffset; }
    void setTitleOffset(long offset);
    // 20 on a tablet, 15 otherwise.
    [[nodiscard]] static double leftOffset();
    const platform::LayoutConstraintRef& leftTitleConstraint() const { return m_leftTitleConstraint; }
    const platform::LayoutConstraintRef& rightSwitcherConstraint() const { return m_rightSwitcherConstraint; }

    void onSwitch();

private:
    std::weak_ptr<MPSwitchControlCellDelegate> m_delegate;
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<MPSwitcher> m_switchControl;
    // One value serves both sides; the constructor replaces the zero with leftOffset().
    long m_titleOffset { 0 };
    // Kept so that setTitleOffset can change the constants in place instead of building new
    // constraints.
    platform::LayoutConstraintRef m_leftTitleConstraint;
    platform::LayoutConstraintRef m_rightSwitcherConstraint;
};
