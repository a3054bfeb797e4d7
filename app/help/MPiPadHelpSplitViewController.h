#pragma once
// The tablet help centre: the help table in the left pane, the chosen page
// in the right; the first page shows as soon as it appears.
// Lives on the main thread.

#include <memory>

#include "app/help/MPHelpContentViewController.h"
#include "app/help/MPHelpDocumentViewController.h"
#include "ui/MPContainers.h"
#include "ui/MPNavigationController.h"

class MPiPadHelpSplitViewController : public MPSplitViewController, public MPHelpContentViewControllerDelegate {
    PLATFORM_CLASS(MPiPadHelpSplitViewController, MPSplitViewController)

public:
    [[nodiscard]] static std::shared_ptr<MPiPadHelpSplitViewController> create();
    ~MPiPadHelpSplitViewController() override;

    const std::shared_ptr<MPHelpContentViewController>& masterController() const { return m_master; }
    const std::shared_ptr<MPNavigationController>& masterNavigationController() const { return m_masterNavigation; }
    const std::shared_ptr<MPHelpDocumentViewController>& detailController() const { return m_detail; }
    const std::shared_ptr<MPNavigationController>& detailNavigationController() const { return m_detailNavigation; }

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    void helpContentViewController(MPHelpContentViewController& table, const std::shared_ptr<MPHelpSubsection>& subsection) override;

private:
    MPiPadHelpSplitViewController() = default;

    std::shared_ptr<MPHelpContentViewController> m_master;
    std::shared_ptr<MPNavigationController> m_masterNavigation;
    std::shared_ptr<MPHelpDocumentViewController> m_detail;
    std::shared_ptr<MPNavigationController> m_detailNavigation;
};
