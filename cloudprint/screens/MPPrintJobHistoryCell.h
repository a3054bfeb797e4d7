/*
 * Gives a history screen its row, the row's cancel control and the delegate interface through
 * which the row reports back. The control owns both buttons and the swap between them; the row
 * owns the control and the labels, and turns taps into delegate calls. The row refers to its
 * delegate weakly, so a screen can own the table that holds its rows without a cycle. Both classes
 * should be made with create(), which builds the subviews that the other methods rely on.
 */
#pragma once
// One row of the e-mail printing job history: the job's name, its
// submission time and its state, with a cancel control at the right end
// (a small cross that arms a red cancel button). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cloudprint/resources/GBCloudPrintJobResources.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MPPrintJobHistoryCell;

// The cancel control of a row.
class MPPrintJobHistoryAccesoryView : public platform::View {
    PLATFORM_CLASS(MPPrintJobHistoryAccesoryView, platform::View)
public:
    static constexpr double kHeight = 31;
    static constexpr double kAnimationDuration = 0.25;

    // `action` runs with the control after each tap on either button.
    [[nodiscard]] static std::shared_ptr<MPPrintJobHistoryAccesoryView> create(std::function<void(MPPrintJobHistoryAccesoryView&)> action);

    // Changes as soon as a swap starts, while button() changes only when the swap ends, so the two
    // can disagree while isAnimating() is true.
    [[nodiscard]] bool cancelActivated() const { return m_cancelActivated; }
    void setCancelActivated(bool on) { setCancelActivated(on, true); }
    void setCancelActivated(bool on, bool animated);
    // Reads the button on show, and is false when there is none.
    [[nodiscard]] bool enabled() const;
    void setEnabled(bool enabled);
    [[nodiscard]] bool isAnimating() const { return m_animating; }
    // Built on the first call and kept from then on; the call itself does not put the button on
    // screen. The same holds for cancelButton().
    [[nodiscard]] const std::shared_ptr<platform::Button>& crossButton();
    [[nodiscard]] const std::shared_ptr<platform::Button>& cancelButton();
    [[nodiscard]] const std::shared_ptr<platform::Button>& button() const { return m_button; }

    void tapButton();
    platform::Size sizeThatFits(platform::Size size) const override;
    void layoutSubviews() override;

private:
    void setupButtons();
    void showCancelButtonAnimated(bool animated);
    void hideCancelButtonAnimated(bool animated);

    std::function<void(MPPrintJobHistoryAccesoryView&)> m_action;
    std::shared_ptr<platform::Button> m_crossButton;
    std::shared_ptr<platform::Button> m_cancelButton;
    // Refers to one of the two buttons above, the one that layoutSubviews() places.
    std::shared_ptr<platform::Button> m_button;
    bool m_cancelActivated { false };
    bool m_animating { false };
};

// Activated and deactivated are sent when setCancelState() changes the flag. The request to cancel
// comes from a tap on a row that is already armed, which may have been armed silently by
// updateWithPrintJob().
class MPPrintJobHistoryCellDelegate {
public:
    virtual ~MPPrintJobHistoryCellDelegate() = default;
    virtual void printJobHistoryCellCancelWasActivated(MPPrintJobHistoryCell&) = 0;
    virtual void printJobHistoryCellCancelWasDeactivated(MPPrintJobHistoryCell&) = 0;
    virtual void printJobHistoryCellWantsToCancelJob(MPPrintJobHistoryCell&) = 0;
};

class MPPrintJobHistoryCell : public platform::TableViewCell {
    PLATFORM_CLASS(MPPrintJobHistoryCell, platform::TableViewCell)
public:
    // The constructor passes this name to the base class and the screen dequeues by it, so both
    // must go on using the constant.
    static constexpr const char* kReuseIdentifier = "JobCell";
    static constexpr double kLabelX = 14;
    static constexpr double kLabelHeight = 22;

    [[nodiscard]] static std::shared_ptr<MPPrintJobHistoryCell> create();
    MPPrintJobHistoryCell();

    [[nodiscard]] std::shared_ptr<MPPrintJobHistoryCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPPrintJobHistoryCellDelegate> delegate) { m_delegate = std::move(delegate); }
    // This and the accessors below dereference pointers that only create() fills; the public
    // constructor alone leaves them null.
    [[nodiscard]] platform::Label& nameLabel() { return *m_nameLabel; }
    [[nodiscard]] platform::Label& submitDateLabel() { return *m_submitDateLabel; }
    [[nodiscard]] platform::Label& stateLabel() { return *m_stateLabel; }
    [[nodiscard]] MPPrintJobHistoryAccesoryView& cancelControl() { return *m_accessory; }
    [[nodiscard]] bool cancelState() const { return m_cancelState; }
    void setCancelState(bool armed);

    void updateWithPrintJob(const GBCloudPrintPrintJob& job, bool cancel);
    void removeCancelActivated();
    void tapButton(MPPrintJobHistoryAccesoryView& control);
    [[nodiscard]] std::vector<platform::Label*> labelsToLayout() const;
    void layoutSubviews() override;

    // The short date and time of an XML date-time; none for none, an empty
    // text for one that does not read.
    [[nodiscard]] static std::optional<std::string> dateStringFromXMLDateString(const std::optional<std::string>& text);

private:
    void setupSubviews();

    std::shared_ptr<platform::Label> m_nameLabel;
    std::shared_ptr<platform::Label> m_submitDateLabel;
    std::shared_ptr<platform::Label> m_stateLabel;
    std::shared_ptr<MPPrintJobHistoryAccesoryView> m_accessory;
    std::weak_ptr<MPPrintJobHistoryCellDelegate> m_delegate;
    // The cell's own copy of the armed flag. It trails the control's flag for a moment during the
    // arming tap, and tapButton() depends on that.
    bool m_cancelState { false };
};
