/*
 * Joins the help table and the help page into one split screen, each pane inside its own
 * navigation controller. create wires the panes together and makes the split the table's delegate;
 * a chosen subsection then arrives in helpContentViewController, which titles the right pane and
 * loads the page. Appearing hides the bar of the surrounding navigation controller and selects the
 * first page, and disappearing brings that bar back.
 */
#include "app/help/MPiPadHelpSplitViewController.h"

#include "app/help/MPHelpViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/NavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPiPadHelpSplitViewController);

std::shared_ptr<MPiPadHelpSplitViewController> MPiPadHelpSplitViewController::create()
{
    auto split = std::shared_ptr<MPiPadHelpSplitViewController>(new MPiPadHelpSplitViewController());
    split->m_master = std::make_shared<MPHelpContentViewController>();
    split->m_master->setDelegate(split);
    // The table stays visible beside the page, so its selected row has to stay marked.
    split->m_master->setClearsSelectionOnViewWillAppear(false);
    split->m_masterNavigation = std::make_shared<MPNavigationController>(split->m_master);
    split->m_detail = std::make_shared<MPHelpDocumentViewController>();
    split->m_detail->setPresentedInSplitView(true);
    split->m_detailNavigation = std::make_shared<MPNavigationController>(split->m_detail);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*split->m_master))
        builder->setupNavigationBar(split->m_masterNavigation->navigationBar());
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*split->m_detail))
        builder->setupNavigationBar(split->m_detailNavigation->navigationBar());
    split->setViewControllers(std::make_shared<const std::vector<platform::ViewControllerRef>>(
        std::vector<platform::ViewControllerRef> { split->m_masterNavigation, split->m_detailNavigation }));
    return split;
}

MPiPadHelpSplitViewController::~MPiPadHelpSplitViewController()
{
    // The table is shared and may outlive the split, so it must not keep reporting to it.
    if (m_master)
        m_master->setDelegate({});
}

void MPiPadHelpSplitViewController::viewWillAppear(bool animated)
{
    MPSplitViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(true, false);
    auto manager = MPHelpManager::defaultHelpManager();
    if (!manager || manager->helpContent()->sections().empty())
        return;
    // Runs at each appearance, so coming back selects the first page again. If the first section
    // is empty, later ones are not tried.
    const auto& first = manager->helpContent()->sections().front();
    if (!first->subsections().empty())
        m_master->selectSubSection(first->subsections().front());
}

void MPiPadHelpSplitViewController::viewWillDisappear(bool animated)
{
    MPSplitViewController::viewWillDisappear(animated);
    if (auto* navigation = navigationController())
        navigation->setNavigationBarHidden(false, false);
}

void MPiPadHelpSplitViewController::helpContentViewController(MPHelpContentViewController&, const std::shared_ptr<MPHelpSubsection>& subsection)
{
    // A subsection without a name leaves the previous title standing.
    if (subsection->name()) {
        m_detail->setPreferredTitle(platform::localized(*subsection->name()));
        m_detail->navigationItem().setTitle(m_detail->preferredTitle());
    }
    m_detailNavigation->popToRootViewController(false);
    // Without a manager the address stays empty and is still passed on, and the page is still
    // recorded as opened.
    std::optional<platform::URL> url;
    if (auto manager = MPHelpManager::defaultHelpManager())
        url = manager->helpURLForSubsection(subsection);
    m_detail->loadWebViewByURL(url, nullptr);
    MPHelpRecordPageOpened(*subsection);
}
