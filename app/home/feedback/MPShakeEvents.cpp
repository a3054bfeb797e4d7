/*
 * Passes a shake on to the delegate once the motion type, the observing flag, the owner's block
 * and the data source have let it through.
 */
#include "app/home/feedback/MPShakeEvents.h"

void MPShakeEventsObserver::motionEnded(platform::EventSubtype motion, const platform::Event&)
{
    if (motion != platform::EventSubtype::MotionShake || !m_observing || (blocked && blocked()))
        return;
    auto source = m_dataSource.lock();
    if (!source || !source->shakeEventObserverShouldObserveShakeEvent(*this))
        return;
    if (auto delegate = m_delegate.lock())
        delegate->shakeEventObserverDidObserveShakeEvent(*this);
}
