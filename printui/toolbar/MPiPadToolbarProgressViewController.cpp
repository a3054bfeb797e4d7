/*
 * Fits the shared job progress to a tablet by changing layout constants after the base class has
 * set up, with room for a spinner only while the bar is not used.
 */
#include "printui/toolbar/MPiPadToolbarProgressViewController.h"

#include "ui/MPActivityIndicatorView.h"

PLATFORM_DEFINE_CLASS(MPiPadToolbarProgressViewController);

void MPiPadToolbarProgressViewController::setupContents()
{
    // Goes first, as the constraints changed below must exist by then.
    MPToolbarProgressViewController::setupContents();
    if (!isProgressViewUsed()) {
        m_messageLabelLeftConstraint->setConstant(10);
        m_messageLabelTopConstraint->setConstant(5);
        m_activityIndicatorView->setStyle(MPActivityIndicatorView::Medium);
    }
    m_progressViewHeightConstraint->setConstant(10);
}

void MPiPadToolbarProgressViewController::setActivityIndicatorViewHidden(bool hidden)
{
    if (!isProgressViewUsed() && m_activityIndicatorWidthConstraint) {
        m_activityIndicatorWidthConstraint->setConstant(hidden ? 0 : 25);
        m_messageLabelLeftConstraint->setConstant(hidden ? 0 : 10);
    }
    MPToolbarProgressViewController::setActivityIndicatorViewHidden(hidden);
}
