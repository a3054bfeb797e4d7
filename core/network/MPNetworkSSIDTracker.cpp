/*
 * Turns a repeating timer into change reports. Starting stores the current network name, each tick
 * compares a fresh reading with the stored one, and a difference is stored and passed to the
 * delegate.
 */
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
    // A stopped tracker belongs to whichever thread starts it next.
    if (!m_fetchSSIDTimer)
        m_threadAffinity.rebindToCurrentThread();
    m_threadAffinity.check();
    if (m_fetchSSIDTimer)
        return;
    // Read before the timer exists, so the network already joined at the start is not reported as
    // a change.
    m_previousNetworkSSID = GBNetworkSettings::currentWiFiSSID();
    // A strong capture would form a cycle of tracker, timer and callback, and the destructor that
    // stops the timer would not run.
    std::weak_ptr<MPNetworkSSIDTracker> weak = weak_from_this();
    m_fetchSSIDTimer = platform::Timer::scheduled(m_trackingInterval, true, [weak](platform::Timer&) {
        if (auto self = weak.lock())
            self->fetchSSIDHandler();
    });
}

void MPNetworkSSIDTracker::stop()
{
    m_threadAffinity.check();
    if (!m_fetchSSIDTimer)
        return;
    m_fetchSSIDTimer->invalidate();
    m_fetchSSIDTimer = nullptr;
}

void MPNetworkSSIDTracker::fetchSSIDHandler()
{
    m_threadAffinity.check();
    auto current = GBNetworkSettings::currentWiFiSSID();
    if (current == m_previousNetworkSSID)
        return;
    // Stored before the delegate is told, so a poll made from inside the callback finds no new
    // difference.
    m_previousNetworkSSID = current;
    if (auto delegate = m_delegate.lock())
        delegate->trackerDidTrackSSIDChange(*this, current);
}
