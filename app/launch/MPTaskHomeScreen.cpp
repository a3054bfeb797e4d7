/*
 * Builds the task controllers on first request and offers them a URL in list order. The URL check
 * and the handling share this lazily filled list, so either may be the call that creates it. It is
 * built once, from the interfaces the current device has at that moment.
 */
#include "app/launch/MPTaskHomeScreen.h"

#include "app/tasks/MPTaskControllerFactory.h"
#include "devices/MPDevicesManager.h"
#include "devices/MPPrintInterface.h"
#include "platform/foundation/Bundle.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPTaskHomeScreen);

MPTaskHomeScreen::MPTaskHomeScreen() { setTitle(platform::localized("cHomeScreenTitle")); }

const std::vector<std::shared_ptr<MPTaskController>>& MPTaskHomeScreen::taskControllers()
{
    // A flag, not an empty list, marks the build as done, so one that yields no controllers is not
    // repeated.
    if (m_made)
        return m_taskControllers;
    m_made = true;
    MPTaskController::InterfaceList interfaces;
    if (auto device = MPDevicesManager::defaultManager()->currentDevice())
        interfaces = device->interfaces();
    for (const char* identifier : { MPPrintInterface::kIdentifier, kMPScanInterfaceIdentifier, kMPScanByCameraInterfaceIdentifier }) {
        auto classes = MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier(identifier);
        if (!classes)
            continue;
        for (const auto* cls : *classes) {
            // Of two classes under one identifier only composite ones pass; a sole class passes
            // either way.
            if (classes->size() != 1 && !MPTaskController::isCompositeControllerClass(*cls))
                continue;
            if (auto controller = MPTaskController::taskControllerOfClass(*cls, interfaces))
                m_taskControllers.push_back(controller);
        }
    }
    return m_taskControllers;
}

bool MPTaskHomeScreen::canHandleURL(const platform::URL& url)
{
    for (const auto& task : taskControllers()) {
        if (task->canHandeURL(url))
            return true;
    }
    return false;
}

bool MPTaskHomeScreen::handleURL(const platform::URL& url)
{
    for (const auto& task : taskControllers()) {
        if (!task->canHandeURL(url))
            continue;
        // A task that accepts the URL but fails on it ends the search; later tasks are not tried.
        if (!task->handleURL(url))
            return false;
        auto screen = task->topViewController();
        auto toolbar = UIViewController_UIAdditions::mainToolbarController();
        if (screen && toolbar)
            toolbar->showModalController(screen, true, nullptr);
        return true;
    }
    return false;
}
