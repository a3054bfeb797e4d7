/*
 * Turns a pair of text hooks, the title key and the icon stem, into a working home task:
 * subclasses supply the two strings and the URL test, and the base class does the rest. The
 * navigation controller is the only state; it is made on first demand, by showing the task or by
 * an accepted URL, and dropped when resources are cleared. A load-time registration ties the
 * camera task's class to its interface identifier.
 */
#include "app/tasks/MPTaskControllers.h"

#include "app/tasks/MPTaskControllerFactory.h"
#include "platform/foundation/Bundle.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPPlainTaskController);
PLATFORM_DEFINE_CLASS(MPScanByCameraTaskController);

namespace mp_task_controllers_registration {

// Load-time registrations.
const MPTaskControllerRegistration kScanByCamera(&MPScanByCameraTaskController::staticClass, kMPScanByCameraInterfaceIdentifier);

} // namespace mp_task_controllers_registration

std::string MPPlainTaskController::title() const
{
    const auto key = titleKey();
    return key.empty() ? std::string() : platform::localized(key);
}

std::shared_ptr<platform::Image> MPPlainTaskController::icon() const
{
    // The stem "icon-task-capture" gives the image "icon-task-capture-normal"; an empty stem gives
    // no image.
    const auto stem = iconStem();
    return stem.empty() ? nullptr : platform::Image::named(stem + "-normal");
}

std::shared_ptr<platform::Image> MPPlainTaskController::highlightedIcon() const
{
    const auto stem = iconStem();
    return stem.empty() ? nullptr : platform::Image::named(stem + "-pressed");
}

platform::ViewControllerRef MPPlainTaskController::contentViewController()
{
    if (!m_navigationController) {
        auto screen = std::make_shared<platform::ViewController>();
        screen->setTitle(title());
        // Shown modally: the themed close item takes the user home.
        UIViewController_UIAdditions::setupCloseButtonItem(*screen);
        m_navigationController = std::make_shared<platform::NavigationController>(screen);
    }
    return m_navigationController;
}

bool MPPlainTaskController::handleURL(const platform::URL& url)
{
    // A refused URL builds no screen.
    if (!canHandeURL(url))
        return false;
    (void)contentViewController();
    return true;
}

void MPPlainTaskController::clearResources()
{
    // The next contentViewController() call builds a fresh screen.
    m_navigationController.reset();
    MPTaskController::clearResources();
}

bool MPPlainTaskController::isApplicationURLWithHost(const platform::URL& url, const char* host) const
{
    return url.scheme() == "wexmoor" && url.host() == host;
}
