#include "core/network/MPNetworkSSIDTracker.h"

#include "core/network/GBNetworkSettings.h"

std::shared_ptr<MPNetworkSSIDTracker> MPNetworkSSIDTracker::initWithTrackingInterval(double seconds)
{
    return std::shared_ptr<MPNetworkSSIDTracker>(new MPNetworkSSIDTracker(seconds));
}

MPNetworkSSIDTracker::~MPNetworkSSIDTracker()
{
    stop();
}

void MPNetworkSSIDTracker::start()
{
    if (m_fetchSSIDTimer)
        return;
    m_previousNetworkSSID = GBNetworkSettings::currentWiFiSSID();
    std::weak_ptr<MPNetworkSSIDTracker> weak = weak_from_this();
    m_fetchSSIDTimer = platform::Timer::scheduled(m_trackingInterval, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
            self->fetchSSIDHandler();
    });
}

void MPNetworkSSIDTracker::stop()
{
    if (!m_fetchSSIDTimer)
        return;
    m_fetchSSIDTimer->invalidate();
    m_fetchSSIDTimer = nullptr;
}

void MPNetworkSSIDTracker::fetchSSIDHandler()
{
    auto current = GBNetworkSettings::currentWiFiSSID();
    if (current == m_previousNetworkSSID)
        return;
    m_previousNetworkSSID = current;
    if (auto delegate = m_delegate.lock())
        delegate->trackerDidTrackSSIDChange(*this, current);
}
