#pragma once
// The job progress on a tablet: medium spinner, a taller bar.
// Lives on the main thread.

#include "printui/toolbar/MPToolbarProgressViewController.h"

class MPiPadToolbarProgressViewController final : public MPToolbarProgressViewController {
    PLATFORM_CLASS(MPiPadToolbarProgressViewController, MPToolbarProgressViewController)
public:
    MPiPadToolbarProgressViewController() = default;

    [[nodiscard]] const platform::LayoutConstraintRef& progressViewHeightConstraint() const { return m_progressViewHeightConstraint; }
    void setActivityIndicatorViewHidden(bool hidden) override;

protected:
    void setupContents() override;
};
