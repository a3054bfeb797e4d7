#include "app/tour/MPGuideWorkflowController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

using namespace platform;

namespace guide_workflow_detail {

bool currentDeviceIsReal()
{
    const auto manager = MPDevicesManager::defaultManager();
    const auto device = manager ? manager->currentDevice() : nullptr;
    return !(device && device->isVirtual());
}

} // namespace guide_workflow_detail

std::shared_ptr<MPGuideWorkflowController> MPGuideWorkflowController::sharedController()
{
    static const std::shared_ptr<MPGuideWorkflowController> shared = std::make_shared<MPGuideWorkflowController>();
    return shared;
}

MPGuideWorkflowController::MPGuideWorkflowController() { setupState(); }

const std::shared_ptr<MPGuidzAdadeCompletedController>& MPGuideWorkflowController::printCompletedViewController()
{
    if (!m_printCompletedViewController) {
        m_printCompletedViewController = std::make_shared<MPGuidzAdadeCompletedController>();
        m_printCompletedViewController->setDelegate(weak_from_this());
        m_printCompletedViewController->header = localized("cCongratulations");
        m_printCompletedViewController->message = localized("cYouHaveSuccessfullyPrinted");
        m_printCompletedViewController->setTitle(localized("cPrintSuccessful"));
    }
    return m_printCompletedViewController;
}

void MPGuideWorkflowController::activateWorkflowForGuideContentInfo(const MPGuideContentInfo& info)
{
    const std::optional<URL> url = URL::parse(info.contentPath);
    if (!url)
        return;
    if (url->scheme() == "wexmoor") {
        if (const auto main = UIViewController_UIAdditions::mainController())
            main->handleURL(*url);
    } else {
        static_cast<void>(Application::sharedApplication()->openURL(url->absoluteString()));
    }
    registerActivatedWorkflowWithContentURL(*url);
}

void MPGuideWorkflowController::registerActivatedWorkflowWithContentURL(const URL& url)
{
    if (guide_workflow_detail::currentDeviceIsReal() && url.host() == "files") {
        m_printWorkflowActivatedFromTour = true;
        saveState();
    }
}

void MPGuideWorkflowController::completingWorkflowIfNeeded(ViewController& printViewController)
{
    if (!m_printWorkflowActivatedFromTour)
        return;
    NavigationController* navigation = printViewController.navigationController();
    if (!navigation)
        return;
    navigation->popViewController(false);
    navigation->pushViewController(printCompletedViewController(), true);
    MPGANEnvironment::environment().trackScreenView(std::string("/printing/success"));
}

void MPGuideWorkflowController::printCompletedControllerWantsToDismiss(MPGuidzAdadeCompletedController&)
{
    if (const auto toolbar = UIViewController_UIAdditions::mainToolbarController())
        toolbar->popToRootControllerAnimated(true);
    m_printWorkflowActivatedFromTour = false;
    saveState();
}

void MPGuideWorkflowController::saveState()
{
    const auto defaults = UserDefaults::standardUserDefaults();
    defaults->setBool(m_printWorkflowActivatedFromTour, kMPPrintWorkflowActivatedFromTourKey);
    static_cast<void>(defaults->synchronize());
}

void MPGuideWorkflowController::setupState()
{
    m_printWorkflowActivatedFromTour =
        UserDefaults::standardUserDefaults()->boolForKey(kMPPrintWorkflowActivatedFromTourKey);
}
