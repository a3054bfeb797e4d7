/*
 * Polls a device's status holder and passes the answers on to subscribers, keyed by attribute
 * name. A subscription first enters the requesting table; the first good answer for its name is
 * told unconditionally and moves it to the observing table, where only changed values are told.
 * Subscribing, unsubscribing and device state changes all tear down the timer and task and build
 * them again if there is still something to poll. Each named answer or failure ends with
 * taskDidFinish, which lets the timer plan the next round.
 */
#include "devices/MPStatusObserver.h"

#include "platform/foundation/RunLoop.h"

PLATFORM_DEFINE_CLASS(MPStatusObserver);

namespace status_observer_detail {

// Compares position by position, so the same states in another order count as a change. Two nulls
// at one index match through the pointer test; a null against a state does not.
template <class State>
bool sameStates(const std::vector<std::shared_ptr<State>>& held, const std::vector<std::shared_ptr<State>>& fresh)
{
    if (held.size() != fresh.size())
        return false;
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (held[i] == fresh[i])
            continue;
        if (!held[i] || !fresh[i] || !held[i]->isEqual(*fresh[i]))
            return false;
    }
    return true;
}

// A value that is not an array gives an empty list, and items of another type are dropped. An
// answer of the wrong shape therefore clears the stored list rather than keeping the old one.
template <class State>
std::vector<std::shared_ptr<State>> statesIn(const platform::Value& value)
{
    std::vector<std::shared_ptr<State>> states;
    if (const auto* items = value.asArray())
        for (const auto& item : *items)
            if (auto state = item.as<State>())
                states.push_back(state);
    return states;
}

} // namespace status_observer_detail

std::shared_ptr<MPStatusObserver> MPStatusObserver::statusObserverWithDevice(const std::shared_ptr<MPDevice>& device)
{
    return statusObserverWithDeviceStatusInfo(MPDeviceStatusInfo::deviceStatusInfoWithDevice(device), kDefaultObservationInterval);
}

std::shared_ptr<MPStatusObserver> MPStatusObserver::statusObserverWithDeviceStatusInfo(const std::shared_ptr<MPDeviceStatusInfo>& deviceInfo,
    double observationInterval)
{
    if (!deviceInfo || !deviceInfo->device() || observationInterval < 0)
        return nullptr;
    auto observer = std::make_shared<MPStatusObserver>();
    observer->m_observationInterval = observationInterval;
    observer->m_device = deviceInfo->device();
    observer->m_deviceInfo = deviceInfo;
    // Registration takes a shared pointer to the observer, which does not exist yet inside a
    // constructor; hence the factory does it.
    observer->m_device->addDelegate(observer);
    deviceInfo->addDelegate(observer);
    return observer;
}

// The members are tested because the public default constructor leaves them null; only the factory
// fills them in.
MPStatusObserver::~MPStatusObserver()
{
    if (m_timerScheduler)
        m_timerScheduler->stop();
    if (m_device)
        m_device->removeDelegate(this);
    if (m_deviceInfo) {
        m_deviceInfo->cancelRetrievingAllAttributes();
        m_deviceInfo->removeDelegate(this);
    }
}

// Names already being observed also go through the requesting table, so a late subscriber gets the
// current value without waiting for a change. The restart asks for it at once instead of after the
// rest of the interval.
void MPStatusObserver::subscribeDelegate(const std::shared_ptr<MPStatusObserverDelegate>& delegate, const std::vector<std::string>& attributes)
{
    m_threadAffinity.check();
    for (const auto& attribute : attributes) {
        auto& multiplexer = m_requestingKeyedDelegates[attribute];
        if (!multiplexer)
            multiplexer = std::make_shared<Multiplexer>();
        multiplexer->addDelegate(delegate);
    }
    restartObservation();
}

void MPStatusObserver::unsubscribeDelegate(const MPStatusObserverDelegate* delegate)
{
    m_threadAffinity.check();
    for (auto* table : { &m_observingKeyedDelegates, &m_requestingKeyedDelegates }) {
        for (auto it = table->begin(); it != table->end();) {
            it->second->removeDelegate(delegate);
            // Emptied entries must go: startObservation takes two empty tables to mean that nobody
            // is subscribed, and would otherwise keep polling.
            if (it->second->delegates().empty())
                it = table->erase(it);
            else
                ++it;
        }
    }
    restartObservation();
}

void MPStatusObserver::restartObservation()
{
    stopObservation();
    startObservation();
}

void MPStatusObserver::startObservation()
{
    // Returning here leaves m_timerScheduler null, which is what isObserving reports. The
    // subscriptions stay in their tables, so a later restart can pick them up.
    if (m_device->IPAddresses().empty() || (m_observingKeyedDelegates.empty() && m_requestingKeyedDelegates.empty()))
        return;
    std::vector<std::string> names;
    for (const auto& [name, multiplexer] : m_observingKeyedDelegates)
        names.push_back(name);
    for (const auto& [name, multiplexer] : m_requestingKeyedDelegates)
        names.push_back(name);
    m_attributeRequestTask = std::make_shared<MPAttributesRequestAsynchTask>(std::move(names), m_deviceInfo);
    m_timerScheduler = MPTimerScheduler::timerScheduler();
    // Runs the task at once, then one interval after each answer.
    m_timerScheduler->scheduleTask(m_attributeRequestTask, m_observationInterval, platform::kRunLoopCommonModes);
}

void MPStatusObserver::stopObservation()
{
    if (m_timerScheduler) {
        m_timerScheduler->stop();
        // Resetting the pointer matters as well as stopping: it makes isObserving false, and the
        // answer handlers test it before calling taskDidFinish.
        m_timerScheduler.reset();
    }
    if (m_attributeRequestTask) {
        m_attributeRequestTask->cancelCurrentTask();
        m_attributeRequestTask.reset();
    }
}

void MPStatusObserver::deviceStateDidChange(MPDevice&)
{
    // The addresses may have come or gone, and startObservation is where they are checked.
    restartObservation();
}

bool MPStatusObserver::storeValue(const std::string& name, const platform::Value& value)
{
    if (name == kMPDeviceStatusInfoStatusKey) {
        auto fresh = status_observer_detail::statesIn<MPDeviceStateInfo>(value);
        if (status_observer_detail::sameStates(m_status, fresh))
            return false;
        m_status = std::move(fresh);
        return true;
    }
    if (name == kMPDeviceStatusInfoAlertsKey) {
        auto fresh = status_observer_detail::statesIn<MPAlertInfo>(value);
        if (status_observer_detail::sameStates(m_alerts, fresh))
            return false;
        m_alerts = std::move(fresh);
        return true;
    }
    return false;
}

// Observers are told before the waiting subscribers are merged into their table, so a newcomer
// does not hear the same answer twice. With A observing and B waiting for "status", an unchanged
// answer reaches B alone, while a changed one reaches A and then B.
void MPStatusObserver::infoDidRetrieveAttribute(MPInfo&, const platform::Value& value, const std::optional<std::string>& name)
{
    m_threadAffinity.check();
    if (!name)
        return;
    // A callback may release the last outside reference to this observer, and members are still
    // used after the callbacks.
    auto keepAlive = shared_from_this();
    if (storeValue(*name, value)) {
        if (auto found = m_observingKeyedDelegates.find(*name); found != m_observingKeyedDelegates.end())
            found->second->makeDelegatesPerform([&](MPStatusObserverDelegate& delegate) { delegate.statusObserverDidChangeAttribute(*this, *name); });
    }
    if (auto waiting = m_requestingKeyedDelegates.find(*name); waiting != m_requestingKeyedDelegates.end()) {
        // This copy keeps the multiplexer alive if a callback unsubscribes and its table entry is
        // erased.
        auto multiplexer = waiting->second;
        multiplexer->makeDelegatesPerform([&](MPStatusObserverDelegate& delegate) { delegate.statusObserverDidChangeAttribute(*this, *name); });
        auto& observing = m_observingKeyedDelegates[*name];
        if (!observing) {
            observing = multiplexer;
        } else {
            for (const auto& delegate : multiplexer->delegates())
                observing->addDelegate(delegate);
        }
        // Erased by name because a callback may already have removed the entry, which would leave
        // the iterator invalid.
        m_requestingKeyedDelegates.erase(*name);
    }
    if (m_timerScheduler)
        m_timerScheduler->taskDidFinish();
}

// The tables are left as they are, so a subscriber still waiting for its first answer goes on
// waiting and will be told the first good one even if it equals the stored value.
void MPStatusObserver::infoDidFailWithError(MPInfo&, const std::optional<platform::Error>& error, const std::optional<std::string>& name)
{
    m_threadAffinity.check();
    if (!name)
        return;
    auto keepAlive = shared_from_this();
    for (auto* table : { &m_observingKeyedDelegates, &m_requestingKeyedDelegates }) {
        if (auto found = table->find(*name); found != table->end()) {
            auto multiplexer = found->second;
            multiplexer->makeDelegatesPerform(
                [&](MPStatusObserverDelegate& delegate) { delegate.statusObserverDidFailRetreivingAttribute(*this, *name, error); });
        }
    }
    if (m_timerScheduler)
        m_timerScheduler->taskDidFinish();
}
