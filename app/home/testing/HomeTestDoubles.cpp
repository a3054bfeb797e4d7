#include "app/home/testing/HomeTestDoubles.h"

#include "app/shell/MPFirstLaunchController.h"
#include "app/tasks/MPTaskControllerFactory.h"
#include "platform/foundation/UserDefaults.h"
#include "devices/MPInterfaceRegistry.h"

namespace home_testing {

PLATFORM_DEFINE_CLASS(ProbeInterface);
PLATFORM_DEFINE_CLASS(ProbeScanInterface);
PLATFORM_DEFINE_CLASS(ProbeCameraInterface);
PLATFORM_DEFINE_ABSTRACT_CLASS(ProbeTaskController);
PLATFORM_DEFINE_CLASS(ProbePrintTask);
PLATFORM_DEFINE_CLASS(ProbePrintPhotosTask);
PLATFORM_DEFINE_CLASS(ProbePrintFilesTask);
PLATFORM_DEFINE_CLASS(ProbeScanTask);
PLATFORM_DEFINE_CLASS(ProbeCameraTask);

bool& compositeFilesFlag()
{
    static bool composite = false;
    return composite;
}

platform::ViewControllerRef ProbeTaskController::contentViewController()
{
    if (!m_content) {
        m_content = std::make_shared<platform::ViewController>();
        m_content->setTitle(title());
    }
    return m_content;
}

bool ProbeTaskController::canHandeURL(const platform::URL& url) const
{
    return url.scheme() == "wexmoor" && url.host() == urlHost();
}

bool ProbeTaskController::handleURL(const platform::URL&)
{
    ++handledURLs;
    return true;
}

bool registerAll()
{
    // The tests' tasks take the place of the program's, so that the tiles
    // are the same whichever task classes the program links.
    for (const char* identifier : { "print", "scan", "scan.by.camera" }) {
        if (auto classes = MPTaskControllerFactory::taskControllerClassesForInterfaceIdentifier(identifier)) {
            for (const auto* cls : *classes)
                MPTaskControllerFactory::unregisterTaskControllerForTesting(*cls);
        }
    }
    MPInterfaceRegistry::registerInterface(MPInterfaceRegistry::descriptorFor<ProbeScanInterface>());
    MPInterfaceRegistry::registerInterface(MPInterfaceRegistry::descriptorFor<ProbeCameraInterface>());
    MPTaskControllerFactory::registerTaskController(&ProbePrintTask::staticClass(), "print");
    MPTaskControllerFactory::registerTaskController(&ProbePrintPhotosTask::staticClass(), "print");
    MPTaskControllerFactory::registerTaskController(&ProbePrintFilesTask::staticClass(), "print");
    MPTaskControllerFactory::registerTaskController(&ProbeCameraTask::staticClass(), "scan.by.camera");
    MPTaskControllerFactory::registerTaskController(&ProbeScanTask::staticClass(), "scan");
    return true;
}

const bool kHomeTestingRegistered = registerAll();

void notFirstLaunch()
{
    platform::UserDefaults::standardUserDefaults()->setBool(false, kMPShouldPresentFirstLaunchScreensKey);
}

bool registered()
{
    return kHomeTestingRegistered;
}

} // namespace home_testing
