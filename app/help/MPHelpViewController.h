#pragma once
// The phone help centre: a navigation stack with the help table at its
// root; a chosen page is pushed once it has loaded. Lives on the main thread.

#include <memory>

#include "app/help/MPHelpContentViewController.h"
#include "app/help/MPHelpDocumentViewController.h"
#include "ui/MPNavigationController.h"

// The "Help page opened" event and the page's screen view, as both help
// centres record them.
void MPHelpRecordPageOpened(const MPHelpSubsection& subsection);

class MPHelpViewController : public MPNavigationController, public MPHelpContentViewControllerDelegate {
    PLATFORM_CLASS(MPHelpViewController, MPNavigationController)

public:
    // init: the table at the root, with the help centre as its delegate.
    [[nodiscard]] static std::shared_ptr<MPHelpViewController> create();

    const std::shared_ptr<MPHelpDocumentViewController>& helpDocumentViewController();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;

    void helpContentViewController(MPHelpContentViewController& table, const std::shared_ptr<MPHelpSubsection>& subsection) override;

private:
    MPHelpViewController() = default;
    std::shared_ptr<MPHelpDocumentViewController> m_document;
};
