/*
 * Registers the probe interfaces and task controllers with the program's own registries while
 * static objects are being initialized, so tests find them without a setup call. The probe tasks
 * answer with fixed values, build their screen on demand and count the URLs given to them.
 */
#include "app/home/testing/HomeTestDoubles.h"

#include "app/tasks/MPTaskControllerFactory.h"
#include "devices/MPInterfaceRegistry.h"

namespace home_testing {

PLATFORM_DEFINE_CLASS(ProbeInterface);
PLATFORM_DEFINE_CLASS(ProbeScanInterface);
PLATFORM_DEFINE_CLASS(ProbeCameraInterface);
PLATFORM_DEFINE_ABSTRACT_CLASS(ProbeTaskController);
PLATFORM_DEFINE_ABSTRACT_CLASS(ProbePrintTask);
PLATFORM_DEFINE_ABSTRACT_CLASS(ProbePrintPhotosTask);
PLATFORM_DEFINE_ABSTRACT_CLASS(ProbePrintFilesTask);
PLATFORM_DEFINE_ABSTRACT_CLASS(ProbeScanTask);
PLATFORM_DEFINE_ABSTRACT_CLASS(ProbeCameraTask);

ProbeTaskController::ProbeTaskController(const InterfaceList& interfaces, std::string title, bool alwaysAccessible, std::string urlHost)
    : MPTaskController(interfaces)
    , m_title(std::move(title))
    , m_alwaysAccessible(alwaysAccessible)
    , m_urlHost(std::move(urlHost))
{
}

platform::ViewControllerRef ProbeTaskController::contentViewController()
{
    // The screen is made once and then kept, so repeated calls return the same object.
    if (!m_content) {
        m_content = std::make_shared<platform::ViewController>();
        m_content->setTitle(m_title);
    }
    return m_content;
}

bool ProbeTaskController::canHandeURL(const platform::URL& url)
{
    return url.scheme() == "wexmoor" && url.host() == m_urlHost;
}

bool ProbeTaskController::handleURL(const platform::URL&)
{
    // Nothing is checked here; a test reads the count to see whether a URL arrived.
    ++handledURLs;
    return true;
}

bool registerAll()
{
    MPInterfaceRegistry::registerInterface(MPInterfaceRegistry::descriptorFor<ProbeScanInterface>());
    MPInterfaceRegistry::registerInterface(MPInterfaceRegistry::descriptorFor<ProbeCameraInterface>());
    // Only this class is registered as composite; the two below share its "print" identifier as
    // plain tasks.
    MPTaskControllerFactory::registerTaskController(taskClass<ProbePrintTask>(true), "print");
    MPTaskControllerFactory::registerTaskController(taskClass<ProbePrintPhotosTask>(), "print");
    MPTaskControllerFactory::registerTaskController(taskClass<ProbePrintFilesTask>(), "print");
    MPTaskControllerFactory::registerTaskController(taskClass<ProbeCameraTask>(), "scan.by.camera");
    MPTaskControllerFactory::registerTaskController(taskClass<ProbeScanTask>(), "scan");
    return true;
}

// The result exists only to make registerAll run during initialization. Calling registered() from
// a test refers to this object file, which makes a linker take it from a static library.
const bool kHomeTestingRegistered = registerAll();

bool registered()
{
    return kHomeTestingRegistered;
}

} // namespace home_testing
