/*
 * Runs connection attempts and turns each result into a delegate call. A single test and tracking
 * share the path from scheduleTestServiceAvailability through the facade's handler to
 * serviceDidConnectWithStatus, where m_tracking picks the ending: a test clears its run loop and
 * is finished, while tracking arms a timer that leads back to the start. The facade, run loop,
 * mode and timer describe the attempt in progress, so they are set and cleared together on the
 * owning thread.
 */
#include "discovery/service/MPServiceAvailability.h"

#include "discovery/snmp/MPSNMPSocketFacade.h"
#include "platform/foundation/Timer.h"

// The last reference may go on any thread; a timer may be invalidated from any.
MPServiceAvailability::~MPServiceAvailability()
{
    if (m_pollingTimer)
        m_pollingTimer->invalidate();
}

void MPServiceAvailability::testServiceAvailability()
{
    m_threadAffinity.check();
    m_runLoop = platform::RunLoop::current();
    m_runLoopMode = std::string(platform::kDefaultRunLoopMode);
    m_available = false;
    scheduleTestServiceAvailability();
}

void MPServiceAvailability::startTrackingInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    // A single test also fills the loop and mode, so a start made while one is pending is ignored
    // too.
    if (m_runLoop || !m_runLoopMode.empty())
        return;
    m_runLoop = loop;
    m_runLoopMode = std::string(mode);
    m_tracking = true;
    scheduleTestServiceAvailability();
}

void MPServiceAvailability::stopTrackingInRunLoop(const std::shared_ptr<platform::RunLoop>& loop, std::string_view mode)
{
    m_threadAffinity.check();
    if (m_runLoop == loop && m_runLoopMode == mode) {
        stopPolling();
        m_socketFacade.reset();
        // Back to the initial state, so a later start reports a port that accepts as a change
        // again.
        m_available = false;
        m_runLoop.reset();
        m_runLoopMode.clear();
    }
    m_tracking = false;
}

void MPServiceAvailability::startPolling()
{
    m_threadAffinity.check();
    if (m_pollingTimer || !m_runLoop)
        return;
    std::weak_ptr<MPServiceAvailability> weak = weak_from_this();
    // The callback holds the tracker weakly, so a waiting timer does not keep it alive. The timer
    // is armed after a result, which makes the gap between attempts 15 seconds plus the time the
    // connection took.
    m_pollingTimer = platform::Timer::create(kPollingInterval, false, [weak](platform::Timer&) {
        if (auto self = weak.lock()) {
            self->m_pollingTimer.reset();
            self->scheduleTestServiceAvailability();
        }
    });
    m_runLoop->addTimer(m_pollingTimer, m_runLoopMode);
}

void MPServiceAvailability::stopPolling()
{
    m_threadAffinity.check();
    if (m_pollingTimer) {
        m_pollingTimer->invalidate();
        m_pollingTimer.reset();
    }
}

void MPServiceAvailability::scheduleTestServiceAvailability()
{
    m_threadAffinity.check();
    stopPolling();
    m_socketFacade = MPSNMPSocketFacade::connectSocketWithType(MPSNMPSocketType::Stream, MPSNMPSocketProtocol::TCP);
    m_socketFacade->scheduleInRunLoop(m_runLoop, m_runLoopMode);
    std::weak_ptr<MPServiceAvailability> weak = weak_from_this();
    // The handler is stored in the facade, so a strong capture there would make the facade own
    // itself. The weak one still identifies which attempt a result belongs to.
    auto facade = m_socketFacade;
    m_socketFacade->setConnectStatusHandler([weak, facade = std::weak_ptr<MPSNMPSocketFacade>(facade)](IMPSNMPSocket&, const platform::Data&, int status) {
        auto self = weak.lock();
        // A result of a test that was dropped meanwhile is discarded.
        if (self && self->m_socketFacade && self->m_socketFacade == facade.lock())
            self->serviceDidConnectWithStatus(status);
    });
    // With no address the result is -1 and the delegate is called before this method returns.
    const int started = m_IPAddress ? m_socketFacade->connectToAddress(m_IPAddress->data()) : -1;
    if (started == -1)
        serviceDidConnectWithStatus(-1);
}

void MPServiceAvailability::serviceDidConnectWithStatus(int status)
{
    m_threadAffinity.check();
    // The delegate may drop the last outside reference during its call; this one keeps the members
    // valid until the handlers finish.
    auto keep = shared_from_this();
    if (m_tracking)
        handleAvailabilityChangeWithCurrentConnectionStatus(status);
    else
        handleServiceAvailabilityDidTestWithResult(status);
}

void MPServiceAvailability::handleServiceAvailabilityDidTestWithResult(int status)
{
    m_threadAffinity.check();
    m_available = status == 0;
    if (auto d = delegate())
        d->serviceAvailabilityTrackerDidTestAvailability(*this);
    m_socketFacade.reset();
    m_runLoop.reset();
    m_runLoopMode.clear();
}

void MPServiceAvailability::handleAvailabilityChangeWithCurrentConnectionStatus(int status)
{
    m_threadAffinity.check();
    const bool available = status == 0;
    // m_available starts false, so a first attempt that fails reports nothing, and one that
    // succeeds reports one change.
    if (available != m_available) {
        m_available = available;
        if (auto d = delegate())
            d->serviceAvailabilityTrackerDidTrackAvailabilityChange(*this);
    }
    m_socketFacade.reset();
    // If the delegate stopped tracking during its call, m_runLoop is now null and startPolling
    // does nothing.
    startPolling();
}
