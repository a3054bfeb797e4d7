/*
 * Shows job messages one at a time in a label whose height the toolbar may have to change first.
 * updateMessage shows a message that fits at once; otherwise it queues it and asks the delegate
 * for the height. heightChangeDidFinish then shows it and works through those that came meanwhile.
 * Between calls, a queue that is not empty means a height change is under way.
 */
#include "printui/toolbar/MPiPhoneToolbarProgressViewController.h"

#include <cmath>

#include "app/home/MPToolbarProgressView.h"
#include "core/values/NSString+MPDrawingExtension.h"
#include "ui/MPActivityIndicatorView.h"

PLATFORM_DEFINE_CLASS(MPiPhoneToolbarProgressViewController);

void MPiPhoneToolbarProgressViewController::setupContents()
{
    MPToolbarProgressViewController::setupContents();
    if (!isProgressViewUsed()) {
        m_messageLabelLeftConstraint->setConstant(10);
        m_messageLabelBottomConstraint->setConstant(0);
        m_activityIndicatorView->setStyle(MPActivityIndicatorView::Small);
    }
}

void MPiPhoneToolbarProgressViewController::setActivityIndicatorViewHidden(bool hidden)
{
    if (!isProgressViewUsed() && m_activityIndicatorWidthConstraint) {
        m_activityIndicatorWidthConstraint->setConstant(hidden ? 0 : 15);
        m_messageLabelLeftConstraint->setConstant(hidden ? 0 : 10);
    }
    MPToolbarProgressViewController::setActivityIndicatorViewHidden(hidden);
}

double MPiPhoneToolbarProgressViewController::heightChangeFor(const std::string& message) const
{
    const auto& label = *messageLabel();
    double width = label.bounds().size.width;
    if (width <= 0)
        return 0; // not laid out yet: nothing to measure against
    // The width is fixed and the height practically unlimited. A message needing 48 in a label 20
    // high gives 28; a shorter one gives a negative change.
    auto needed = NSString_MPDrawingExtension::crossSystemSizeWithFont(message, label.font(), platform::Size { width, 1e9 });
    return needed.height - label.bounds().size.height;
}

bool MPiPhoneToolbarProgressViewController::canChangeHeight() const
{
    auto delegate = this->delegate();
    return delegate && delegate->implementsToolbarHeightChange();
}

void MPiPhoneToolbarProgressViewController::askForHeightChange(double change)
{
    auto delegate = this->delegate();
    std::weak_ptr<MPiPhoneToolbarProgressViewController> weak
        = std::static_pointer_cast<MPiPhoneToolbarProgressViewController>(shared_from_this());
    // The delegate must run the completion, or later messages stay queued. The weak reference
    // makes a call after this controller's end do nothing.
    delegate->progressViewController(*this, change, [weak] {
        if (auto self = weak.lock())
            self->heightChangeDidFinish();
    });
}

void MPiPhoneToolbarProgressViewController::updateMessage(const std::string& message)
{
    // Only the last entry is compared: with A and B waiting, B is dropped but A is queued again.
    if (message.empty() || (!m_statusMessageQueue.empty() && m_statusMessageQueue.back() == message))
        return;
    if (!m_statusMessageQueue.empty()) {
        m_statusMessageQueue.push_back(message);
        return;
    }
    if (!isViewLoaded())
        view();
    double change = heightChangeFor(message);
    if (std::abs(change) > 1 && canChangeHeight()) {
        // Queued before asking, so a completion run at once already finds it.
        m_statusMessageQueue.push_back(message);
        askForHeightChange(change);
        return;
    }
    showMessage(message);
}

void MPiPhoneToolbarProgressViewController::heightChangeDidFinish()
{
    if (m_statusMessageQueue.empty())
        return;
    showMessage(m_statusMessageQueue.front());
    m_statusMessageQueue.pop_front();
    while (!m_statusMessageQueue.empty()) {
        const std::string next = m_statusMessageQueue.front();
        double change = heightChangeFor(next);
        if (std::abs(change) > 1 && canChangeHeight()) {
            askForHeightChange(change);
            return;
        }
        showMessage(next);
        m_statusMessageQueue.pop_front();
    }
}
