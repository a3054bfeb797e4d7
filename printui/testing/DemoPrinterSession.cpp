/*
 * Drives the virtual printer through process-wide state: the default devices manager, the virtual
 * resources manager, the virtual host and the default request scheduler. The constructor sets the
 * host before it starts the device, and the destructor stops the manager before it resets the
 * rest, so two sessions alive at once would disturb each other.
 */
#include "printui/testing/DemoPrinterSession.h"

#include "devices/virtual/MPVirtualRawService.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "printui/testing/SimulatedRawPrinter.h"
#include "tova/MPTOVARequestScheduler.h"

namespace printui_testing {

void resetDataModelClient()
{
    // Fetched before the reset, which replaces the scheduler this thread is reached through.
    auto thread = MPTOVARequestScheduler::defaultRequestScheduler()->TOVAThread();
    MPTOVARequestScheduler::resetDefaultRequestScheduler();
    if (thread)
        thread->waitUntilFinished();
}

DemoPrinterSession::DemoPrinterSession(double seconds) : m_manager(MPDevicesManager::defaultManager())
{
    MPVirtualRawService::setVirtualHostForTesting(std::string("127.0.0.77"));
    MPVirtualResourcesManager::defaultManager().reset();
    m_manager->startVirtualDevice();
    // The current device may still be null while spinning, so it is tested first.
    m_started = platform::testing::spinUntil([&] { return m_manager->currentDevice() && m_manager->currentDevice()->isAvailable(); }, seconds);
}

DemoPrinterSession::~DemoPrinterSession()
{
    m_manager->setCurrentDevice(nullptr);
    m_manager->stop();
    resetDataModelClient();
    MPVirtualResourcesManager::defaultManager().reset();
    MPVirtualRawService::setVirtualHostForTesting(std::nullopt);
}

std::shared_ptr<GBPrinter> DemoPrinterSession::printer(double seconds)
{
    auto printer = waitForPrinterOfDevice(m_manager->currentDevice(), seconds);
    if (!printer || !resolvePrinter(*printer, seconds))
        return nullptr;
    return printer;
}

} // namespace printui_testing
