/*
 * Keeps one search status view in step with the local Wi-Fi reachability. create() registers the
 * object with the tracker, a reported change leads to update(), and update() rewrites the view's
 * texts and spinner for the current state. The view is made on first need, whether by showing it
 * or by an update.
 */
#include "discovery/screens/MPDeviceSearchProblemController.h"

#include "discovery/screens/MPSelectionScreensSupport.h"

std::shared_ptr<MPDeviceSearchProblemController> MPDeviceSearchProblemController::create()
{
    std::shared_ptr<MPDeviceSearchProblemController> controller(new MPDeviceSearchProblemController());
    // Registration needs a shared pointer to the finished object, so it happens here and not in
    // the constructor.
    controller->m_reachability = MPReachability::sharedReachabilityForLocalWiFiConnection();
    if (controller->m_reachability)
        controller->m_reachability->addDelegate(controller);
    return controller;
}

MPDeviceSearchProblemController::~MPDeviceSearchProblemController()
{
    // Removal goes by raw pointer, since no shared pointer to this object can be had once its
    // destructor runs.
    if (m_reachability)
        m_reachability->removeDelegate(this);
}

const std::shared_ptr<MPSearchForPrinterController>& MPDeviceSearchProblemController::searchViewController()
{
    if (!m_searchViewController) {
        m_searchViewController = std::make_shared<MPSearchForPrinterController>(0);
        m_searchViewController->view()->setBackgroundColor(platform::Color::whiteColor());
        m_searchViewController->setTextColor(platform::Color::gray());
        m_searchViewController->setTextFont(selection_screens::regularFont(14));
        m_searchViewController->setTitleFont(selection_screens::lightFont(18));
        m_searchViewController->setTitleColor(platform::Color::gray());
        // Must follow the assignment of m_searchViewController: update() calls this method again,
        // and with the member still null the two would recurse without end.
        update();
    }
    return m_searchViewController;
}

void MPDeviceSearchProblemController::update()
{
    const auto& controller = searchViewController();
    using selection_screens::localized;
    // A missing tracker counts as no Wi-Fi.
    if (m_reachability && m_reachability->isReachableViaWiFi()) {
        controller->setProgressTitle(localized("cSearchingForPrinterEllipsis"));
        controller->setMessage(localized("cMakeSureThzAdadeerIs_Message74"));
        controller->setDetailMessage(localized("cForMoreInformationSeeA_Message"));
        controller->setDetailMessageLink(std::string(kMPPrinterSearchInformationURL));
        controller->setShowsActivity(true);
    } else {
        controller->setProgressTitle(localized("cUnableToSearchForPrinters"));
        controller->setMessage(selection_screens::localizedWithModel("cTurnOnWiFiOnYour%@_Message"));
        // Clears what the Wi-Fi branch may have left, as both states share one view.
        controller->setDetailMessage(std::nullopt);
        controller->setShowsActivity(false);
    }
}

void MPDeviceSearchProblemController::reachabilityDidChange(MPReachability&)
{
    update();
}

void MPDeviceSearchProblemController::showInView(platform::View& container, platform::Rect frame)
{
    searchViewController()->showInView(container, frame);
}

void MPDeviceSearchProblemController::dismissSearchView()
{
    // Uses the member, not the accessor, so that dismissing never builds a view.
    if (m_searchViewController)
        m_searchViewController->dismiss();
}
