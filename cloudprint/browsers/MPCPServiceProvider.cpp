/*
 * Holds the started flag and passes outcomes to the delegate for the searches derived from it,
 * which do their own work in start() and call this cancel() last.
 */
#include "cloudprint/browsers/MPCPServiceProvider.h"

#include "devices/MPDevicesManager.h"

PLATFORM_DEFINE_CLASS(MPCPServiceProvider);

void MPCPServiceProvider::start()
{
    m_thread.check();
    if (!m_started)
        m_started = true;
}

void MPCPServiceProvider::cancel()
{
    m_thread.check();
    if (m_started)
        m_started = false;
}

void MPCPServiceProvider::notifyDidFindService()
{
    // The delegate is held weakly, so an outcome that arrives after it is gone is dropped.
    if (auto delegate = m_delegate.lock())
        delegate->WendraServiceProviderDidFindService(*this);
}

void MPCPServiceProvider::notifyDidNotFindService()
{
    if (auto delegate = m_delegate.lock())
        delegate->WendraServiceProviderDidNotFindService(*this);
}

std::optional<std::string> MPCPServiceProvider::currentDeviceSerialNumber()
{
    auto manager = MPDevicesManager::defaultManager();
    if (!manager || !manager->currentDevice())
        return std::nullopt;
    return manager->currentDevice()->serialNumber();
}
