/*
 * Builds and runs one table row for a print job, together with the two-step cancel control at its
 * right end. The first tap swaps the cross for the red button and arms the row; a further tap
 * while it is armed asks for the job to be cancelled. Taps travel from a button to the control's
 * tapButton(), then through its stored action to the cell's tapButton(), which reports to the
 * delegate. Control and cell hold an armed flag apiece, and comparing the two right after a tap is
 * how the cell tells arming from cancelling. updateWithPrintJob() sets both flags without telling
 * the delegate.
 */
#include "cloudprint/screens/MPPrintJobHistoryCell.h"

#include <cmath>
#include <vector>

#include "cloudprint/screens/MPCloudPrintScreenSupport.h"
#include "core/values/MPDateFormat.h"
#include "core/values/NSDate+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"

PLATFORM_DEFINE_CLASS(MPPrintJobHistoryAccesoryView);
PLATFORM_DEFINE_CLASS(MPPrintJobHistoryCell);

namespace job_history_cell {

// The short date and short time of the English strings table.
constexpr const char* kShortDateTime = "M/d/yy, h:mm a";

} // namespace job_history_cell

// ---- Cancel control

std::shared_ptr<MPPrintJobHistoryAccesoryView> MPPrintJobHistoryAccesoryView::create(
    std::function<void(MPPrintJobHistoryAccesoryView&)> action)
{
    // The buttons take a weak reference to the view through shared_from_this(), so the view must
    // already be owned by a shared_ptr when setupButtons() runs.
    auto view = platform::makeView<MPPrintJobHistoryAccesoryView>();
    view->m_action = std::move(action);
    view->setupButtons();
    // Sized for the wider of its two buttons, the cancel button.
    (void)view->cancelButton();
    // sizeThatFits() ignores its argument and reads the width of the cancel button only if that
    // button exists. Without the call above, the control would get width 0.
    view->setFrame({ { 0, 0 }, view->sizeThatFits({}) });
    return view;
}

const std::shared_ptr<platform::Button>& MPPrintJobHistoryAccesoryView::crossButton()
{
    if (!m_crossButton) {
        m_crossButton = platform::Button::withType(platform::ButtonType::Custom);
        auto image = platform::Image::named("CancelJobIcon");
        m_crossButton->setBackgroundImage(image, platform::ControlStateNormal);
        // With no image the button still gets a 24 by 24 area, so it can be laid out and tapped.
        m_crossButton->setFrame({ { 0, 0 }, image ? image->size() : platform::Size { 24, 24 } });
        m_crossButton->setBackgroundColor(platform::Color::clear());
        m_crossButton->setExclusiveTouch(true);
        // The view owns the button and the button holds this action, so a strong capture would
        // form a cycle that keeps both alive.
        std::weak_ptr<MPPrintJobHistoryAccesoryView> weak = std::static_pointer_cast<MPPrintJobHistoryAccesoryView>(shared_from_this());
        m_crossButton->addAction([weak](platform::Control&) {
            if (auto self = weak.lock())
                self->tapButton();
        }, platform::ControlEventTouchUpInside, "tapButton");
    }
    return m_crossButton;
}

const std::shared_ptr<platform::Button>& MPPrintJobHistoryAccesoryView::cancelButton()
{
    if (!m_cancelButton) {
        m_cancelButton = platform::Button::withType(platform::ButtonType::Custom);
        m_cancelButton->setBackgroundImage(platform::Image::named("button-red-normal"), platform::ControlStateNormal);
        m_cancelButton->setBackgroundImage(platform::Image::named("button-red-pressed"), platform::ControlStateHighlighted);
        m_cancelButton->setBackgroundImage(platform::Image::named("button-red-disabled"), platform::ControlStateDisabled);
        m_cancelButton->setBackgroundColor(platform::Color::clear());
        m_cancelButton->setExclusiveTouch(true);
        m_cancelButton->setTitle(platform::localized("cCancel"), platform::ControlStateNormal);
        m_cancelButton->setTitleColor(platform::Color::whiteColor(), platform::ControlStateNormal);
        m_cancelButton->titleLabel().setFont(platform::Font::boldSystemFont(12));
        // The huge width leaves the title unconstrained. The result is the title's width plus 18,
        // rounded up below so that the text is not squeezed: a title 40.3 wide gives 58.3 and so a
        // button 59 wide.
        const double width = m_cancelButton->titleLabel().sizeThatFits({ 1e9, kHeight }).width + 18;
        m_cancelButton->setFrame({ { 0, 0 }, { std::ceil(width), kHeight } });
        std::weak_ptr<MPPrintJobHistoryAccesoryView> weak = std::static_pointer_cast<MPPrintJobHistoryAccesoryView>(shared_from_this());
        m_cancelButton->addAction([weak](platform::Control&) {
            if (auto self = weak.lock())
                self->tapButton();
        }, platform::ControlEventTouchUpInside, "tapButton");
    }
    return m_cancelButton;
}

void MPPrintJobHistoryAccesoryView::setupButtons()
{
    m_button = m_cancelActivated ? cancelButton() : crossButton();
    addSubview(m_button);
}

platform::Size MPPrintJobHistoryAccesoryView::sizeThatFits(platform::Size) const
{
    const double width = m_cancelButton ? m_cancelButton->frame().size.width : 0;
    return { width, kHeight };
}

bool MPPrintJobHistoryAccesoryView::enabled() const
{
    return m_button && m_button->isEnabled();
}

void MPPrintJobHistoryAccesoryView::setEnabled(bool on)
{
    // Both buttons get the flag, and are built here if need be, so that a swap between them does
    // not change whether the control answers taps.
    crossButton()->setEnabled(on);
    cancelButton()->setEnabled(on);
}

void MPPrintJobHistoryAccesoryView::layoutSubviews()
{
    View::layoutSubviews();
    // During a swap m_button is still the outgoing button and the animation drives the frames, so
    // layout leaves them alone until the finish step clears m_animating.
    if (m_animating || !m_button)
        return;
    const platform::Size size = m_button->frame().size;
    // Right-aligned and centred vertically: a 24 by 24 cross in a control 59 wide and 31 high
    // lands at x 35 and y 4, which is 3.5 rounded.
    m_button->setFrame({ { bounds().size.width - size.width, std::round((bounds().size.height - size.height) / 2) }, size });
}

void MPPrintJobHistoryAccesoryView::setCancelActivated(bool on, bool animated)
{
    // A tap on the red button asks for true again; returning here keeps that tap from starting
    // another swap.
    if (on == m_cancelActivated)
        return;
    m_cancelActivated = on;
    if (on)
        showCancelButtonAnimated(animated);
    else
        hideCancelButtonAnimated(animated);
}

void MPPrintJobHistoryAccesoryView::showCancelButtonAnimated(bool animated)
{
    auto cancel = cancelButton();
    auto cross = crossButton();
    const platform::Rect full = cancel->frame();
    // The right edge of the button on show is the fixed point of the swap, so the new button lines
    // up with the old one.
    const double right = m_button ? m_button->frame().origin.x + m_button->frame().size.width : bounds().size.width;
    const double top = std::round((bounds().size.height - full.size.height) / 2);
    // Ends both the animated and the immediate path. The cross gets its alpha back only after it
    // is detached, ready for its next use. The argument is ignored, so an interrupted animation
    // ends in the same state as a completed one.
    auto finish = [this, cancel, cross, full, right, top](bool) {
        cross->removeFromSuperview();
        cross->setAlpha(1);
        cancel->setFrame({ { right - full.size.width, top }, full.size });
        m_button = cancel;
        m_animating = false;
    };
    if (!animated) {
        addSubview(cancel);
        finish(true);
        return;
    }
    // The button starts with width 0 at the right edge and grows leftwards: with a right edge of
    // 59 and a full width of 59, x runs from 59 to 0 while the width runs from 0 to 59.
    cancel->setFrame({ { right, top }, { 0, full.size.height } });
    addSubview(cancel);
    m_animating = true;
    // finish holds a bare this, so the completion handler also carries a shared reference that
    // keeps the view alive until the animation is over.
    auto self = std::static_pointer_cast<MPPrintJobHistoryAccesoryView>(shared_from_this());
    platform::View::animate(kAnimationDuration, [cancel, cross, full, right, top] {
        cancel->setFrame({ { right - full.size.width, top }, full.size });
        cross->setAlpha(0);
    }, [self, finish](bool done) { finish(done); });
}

void MPPrintJobHistoryAccesoryView::hideCancelButtonAnimated(bool animated)
{
    auto cancel = cancelButton();
    auto cross = crossButton();
    // The animation shrinks the cancel button to width 0. The finish step puts this frame back,
    // because showCancelButtonAnimated() and sizeThatFits() both take the full width from the
    // button itself.
    const platform::Rect remembered = cancel->frame();
    const double right = m_button ? m_button->frame().origin.x + m_button->frame().size.width : bounds().size.width;
    const platform::Size crossSize = cross->frame().size;
    cross->setFrame({ { right - crossSize.width, std::round((bounds().size.height - crossSize.height) / 2) }, crossSize });
    addSubview(cross);
    auto finish = [this, cancel, cross, remembered](bool) {
        cancel->removeFromSuperview();
        cancel->setFrame(remembered);
        m_button = cross;
        m_animating = false;
    };
    if (!animated) {
        cross->setAlpha(1);
        finish(true);
        return;
    }
    // The cross fades in at its final place while the cancel button collapses towards its own left
    // edge.
    cross->setAlpha(0);
    m_animating = true;
    auto self = std::static_pointer_cast<MPPrintJobHistoryAccesoryView>(shared_from_this());
    platform::View::animate(kAnimationDuration, [cancel, cross, remembered] {
        cancel->setFrame({ remembered.origin, { 0, remembered.size.height } });
        cross->setAlpha(1);
    }, [self, finish](bool done) { finish(done); });
}

void MPPrintJobHistoryAccesoryView::tapButton()
{
    // The control arms itself before the action runs, since the cell's tapButton() compares the
    // new flag with its own. On an armed control this call changes nothing, but the action still
    // runs, and that is how the cancelling tap gets through.
    setCancelActivated(true, true);
    if (m_action)
        m_action(*this);
}

// ---- Row

std::shared_ptr<MPPrintJobHistoryCell> MPPrintJobHistoryCell::create()
{
    // shared_from_this() cannot be used inside a constructor, so the subviews are made in a second
    // step, once the cell is owned.
    auto cell = std::make_shared<MPPrintJobHistoryCell>();
    cell->setupSubviews();
    return cell;
}

MPPrintJobHistoryCell::MPPrintJobHistoryCell()
    : TableViewCell(platform::TableViewCellStyle::Default, kReuseIdentifier)
{
}

void MPPrintJobHistoryCell::setupSubviews()
{
    const double width = contentView().bounds().size.width - kLabelX;
    // The labels all start at y 0; layoutSubviews() stacks them once their texts are known.
    auto make = [&](const platform::Font& font, const platform::Color& color) {
        auto label = platform::makeView<platform::Label>();
        label->setFrame({ { kLabelX, 0 }, { width, kLabelHeight } });
        label->setFont(font);
        label->setTextColor(color);
        label->setBackgroundColor(platform::Color::clear());
        contentView().addSubview(label);
        return label;
    };
    m_nameLabel = make(platform::Font::systemFont(16), platform::Color(0.2, 0.2, 0.2, 1));
    m_nameLabel->setLineBreakMode(platform::LineBreakMode::TruncateMiddle);
    m_submitDateLabel = make(platform::Font::systemFont(14), platform::Color::gray());
    m_stateLabel = make(platform::Font::systemFont(14), platform::Color::gray());
    // The cell owns the control and the control owns this action, so the action must not own the
    // cell.
    std::weak_ptr<MPPrintJobHistoryCell> weak = std::static_pointer_cast<MPPrintJobHistoryCell>(shared_from_this());
    m_accessory = MPPrintJobHistoryAccesoryView::create([weak](MPPrintJobHistoryAccesoryView& control) {
        if (auto self = weak.lock())
            self->tapButton(control);
    });
    setAccessoryView(m_accessory);
    setNeedsLayout();
}

void MPPrintJobHistoryCell::setCancelState(bool armed)
{
    if (m_cancelState == armed)
        return;
    // Stored before the delegate is called, so a delegate that reads cancelState() sees the new
    // value.
    m_cancelState = armed;
    if (auto d = delegate()) {
        if (armed)
            d->printJobHistoryCellCancelWasActivated(*this);
        else
            d->printJobHistoryCellCancelWasDeactivated(*this);
    }
}

void MPPrintJobHistoryCell::tapButton(MPPrintJobHistoryAccesoryView& control)
{
    // After the arming tap the control is armed and the cell is not, so the cell catches up and
    // stops. On the next tap both flags are true and the request to cancel goes out.
    if (m_cancelState != control.cancelActivated()) {
        setCancelState(control.cancelActivated());
        return;
    }
    if (auto d = delegate())
        d->printJobHistoryCellWantsToCancelJob(*this);
}

void MPPrintJobHistoryCell::removeCancelActivated()
{
    // setCancelActivated() does not run the control's action, so the cell must update its own
    // flag, and through it the delegate, in a separate call.
    m_accessory->setCancelActivated(false, true);
    setCancelState(false);
}

std::optional<std::string> MPPrintJobHistoryCell::dateStringFromXMLDateString(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    auto date = NSDate_MPExtension::dateFromXMLString(*text);
    if (!date)
        return std::string();
    return MPDateFormat::format(*date, job_history_cell::kShortDateTime);
}

void MPPrintJobHistoryCell::updateWithPrintJob(const GBCloudPrintPrintJob& job, bool cancel)
{
    const auto& description = job.jobDescription();
    m_nameLabel->setText(description ? description->jobName.value_or("") : std::string());
    const auto& status = job.status();
    // A job without a status gets an empty state. It then takes the branch for unfinished jobs,
    // with an empty date in the submission text and an empty state label.
    const std::string state = status ? status->state.value_or("") : std::string();
    if (state == "Completed") {
        // An empty text takes the label out of labelsToLayout(), so a completed job shows its
        // remaining lines centred without a gap.
        m_submitDateLabel->setText("");
        // status cannot be null here, because state holds "Completed" only if it was read from a
        // status.
        m_stateLabel->setText(cloudprint_screens::format("%@: %@",
            { status->localizedState(), dateStringFromXMLDateString(status->dateTimeAtCompleted).value_or("") }));
    } else {
        auto created = status ? dateStringFromXMLDateString(status->dateTimeAtCreation) : std::nullopt;
        m_submitDateLabel->setText(cloudprint_screens::localizedFormat("cSubmittedColon%@", { created.value_or("") }));
        if (state == "Canceling")
            m_stateLabel->setText(platform::localized("cCancelingEllipsis"));
        else if (state == "Processing")
            m_stateLabel->setText(platform::localized("cProcessingEllipsis"));
        else
            m_stateLabel->setText(status ? status->localizedState() : std::string());
    }
    // Written directly and not through setCancelState(): the row is being filled from stored
    // state, so the delegate must not be told of a change. It would otherwise look up this cell's
    // row while the table is still asking for the cell.
    m_cancelState = cancel;
    m_accessory->setCancelActivated(cancel, false);
    m_accessory->setHidden(job.isCompleted());
    // While a job is being cancelled its button takes no taps, so the row does not send the
    // request again.
    m_accessory->setEnabled(state != "Canceling");
    setNeedsLayout();
}

std::vector<platform::Label*> MPPrintJobHistoryCell::labelsToLayout() const
{
    std::vector<platform::Label*> labels;
    // The order here is the order from top to bottom. The pointers are borrowed from the cell's
    // members and must not outlive it.
    for (const auto& label : { m_nameLabel, m_submitDateLabel, m_stateLabel })
        if (label && !label->text().empty())
            labels.push_back(label.get());
    return labels;
}

void MPPrintJobHistoryCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const auto labels = labelsToLayout();
    double total = 0;
    for (auto* label : labels)
        total += label->frame().size.height;
    // Centres the stack in the row. With labels 22 high in a row of 70, three labels take 66 and
    // start at y 2, 24 and 46; two take 44 and start at 13 and 35.
    double y = (bounds().size.height - total) / 2;
    const double width = contentView().bounds().size.width - kLabelX;
    for (auto* label : labels) {
        label->setFrame({ { label->frame().origin.x, y }, { width, label->frame().size.height } });
        y += label->frame().size.height;
    }
}
