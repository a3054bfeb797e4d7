/*
 * Declares the row and the interface through which its owner follows and judges editing. The cell
 * holds its delegate weakly and asks the `implements…` queries before the two calls that return a
 * decision; the begin and end notices are sent without asking. Title, value, placeholder and
 * enabled state live in the two views, and the accessors pass straight through to them. The focus
 * methods also go to the text field, so focusing the cell means editing its value.
 */
#pragma once
// A settings row with a title and an editable value on one line. The
// delegate may refuse each keystroke and the final text; a refused text
// goes back to what the field held when editing began.
// Lives on the main thread, like every view.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/TextField.h"
#include "ui/MPTableViewCell.h"

// Needed here because the delegate's methods take the cell by reference before its class is
// defined.
class MPEditControlCell;

// All optional; the `implements…` queries say which the delegate answers.
class MPEditControlCellDelegate {
public:
    virtual ~MPEditControlCellDelegate() = default;
    virtual void editControlCellDidBeginEditing(MPEditControlCell&) { }
    virtual void editControlCellDidEndEditing(MPEditControlCell&) { }
    // Called for single keystrokes and for the final text. `old` is the text just before the
    // keystroke in the first case and the text from the start of editing in the second.
    virtual bool editControlCellShouldChangeValue(MPEditControlCell&, const std::string& proposed, const std::string& old) { return true; }
    virtual bool editControlCellShouldReturn(MPEditControlCell&) { return true; }
    // Overriding editControlCellShouldChangeValue has no effect until this returns true as well;
    // the same goes for the return query below.
    virtual bool implementsShouldChangeValue() const { return false; }
    virtual bool implementsShouldReturn() const { return false; }
};

class MPEditControlCell : public MPTableViewCell {
    PLATFORM_CLASS(MPEditControlCell, MPTableViewCell)

public:
    explicit MPEditControlCell(std::string reuseIdentifier = {},
        platform::KeyboardType keyboardType = platform::KeyboardType::Default,
        platform::AutocapitalizationType autocapitalization = platform::AutocapitalizationType::None,
        bool secureTextEntry = false);
    ~MPEditControlCell() override;

    // Null once the delegate is gone or when none was set, so callers test the result. The
    // returned pointer keeps the delegate alive during the call.
    std::shared_ptr<MPEditControlCellDelegate> delegate() const { return m_delegate.lock(); }
    // The caller has to keep its own shared_ptr to the delegate.
    void setDelegate(std::weak_ptr<MPEditControlCellDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<platform::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<platform::TextField>& valueTextField() const { return m_valueTextField; }
    // The text from the start of editing, replaced by the settled text after each reported change.
    const std::string& originalValueText() const { return m_originalValueText; }

    std::string labelText() const { return m_titleLabel->text(); }
    // Both ignored without a text.
    void setLabelText(const std::optional<std::string>& text);
    std::string valueText() const { return m_valueTextField->text(); }
    void setValueText(const std::optional<std::string>& text);
    const std::string& placeholder() const { return m_valueTextField->placeholder(); }
    void setPlaceholder(const std::string& placeholder) { m_valueTextField->setPlaceholder(placeholder); }
    bool editingEnabled() const { return m_valueTextField->isEnabled(); }
    void setEditingEnabled(bool enabled) { m_valueTextField->setEnabled(enabled); }
    // 20 on a tablet, 15 otherwise.
    [[nodiscard]] static double leftOffset();

    bool canBecomeFirstResponder() const override { return m_valueTextField->canBecomeFirstResponder(); }
    bool becomeFirstResponder() override { return m_valueTextField->becomeFirstResponder(); }
    bool canResignFirstResponder() const override { return m_valueTextField->canResignFirstResponder(); }
    bool resignFirstResponder() override;
    void layoutSubviews() override;

private:
    class FieldDelegate;
    friend class FieldDelegate;
    void reportChange();
    void updateFieldWidth();

    std::weak_ptr<MPEditControlCellDelegate> m_delegate;
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<platform::TextField> m_valueTextField;
    // What reportChange compares with and goes back to on a refusal.
    std::string m_originalValueText;
    platform::LayoutConstraintRef m_valueLabelWidthConstraint;
    // Owned here so that it stays alive as long as the cell it refers to.
    std::shared_ptr<FieldDelegate> m_fieldDelegate;
};
