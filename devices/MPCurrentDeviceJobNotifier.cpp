/*
 * Keeps one set of subscriptions in step with the manager's current device: the device itself and
 * each of its interfaces. A change of device or of its interface list drops the old subscriptions
 * before the new ones are made. Job events then pass through to the delegate with the device
 * added, and are dropped if the delegate is gone.
 */
#include "devices/MPCurrentDeviceJobNotifier.h"

std::shared_ptr<MPCurrentDeviceJobNotifier> MPCurrentDeviceJobNotifier::create(std::shared_ptr<MPDevicesManager> manager)
{
    // The constructor is private, so make_shared cannot reach it. Registration waits until the
    // shared pointer exists, because shared_from_this cannot be used inside a constructor. The
    // manager must not be null.
    auto notifier = std::shared_ptr<MPCurrentDeviceJobNotifier>(new MPCurrentDeviceJobNotifier(manager));
    manager->addDelegate(notifier);
    notifier->setCurrentDevice(manager->currentDevice());
    return notifier;
}

MPCurrentDeviceJobNotifier::~MPCurrentDeviceJobNotifier()
{
    // Unregisters by raw pointer, since shared_from_this no longer works during destruction.
    for (const auto& interface : m_currentObservingInterfaces)
        interface->removeDelegate(this);
    if (m_currentDevice)
        m_currentDevice->removeDelegate(this);
    m_manager->removeDelegate(this);
}

void MPCurrentDeviceJobNotifier::setCurrentDevice(const std::shared_ptr<MPDevice>& device)
{
    if (device == m_currentDevice)
        return;
    if (m_currentDevice)
        m_currentDevice->removeDelegate(this);
    // The interfaces are switched before the device and the delegate is told last, so it sees both
    // already in place.
    setCurrentObservingInterfaces(device ? device->interfaces() : std::vector<std::shared_ptr<MPInterface>>());
    m_currentDevice = device;
    if (m_currentDevice)
        m_currentDevice->addDelegate(shared_from_this());
    if (auto delegate = m_delegate.lock())
        delegate->currentDeviceJobNotifierDidChangeCurrentDevice(*this, m_currentDevice);
}

void MPCurrentDeviceJobNotifier::setCurrentObservingInterfaces(std::vector<std::shared_ptr<MPInterface>> interfaces)
{
    // Compares the pointers in order. Device state changes are frequent, and an unchanged list
    // costs no resubscription.
    if (interfaces == m_currentObservingInterfaces)
        return;
    for (const auto& interface : m_currentObservingInterfaces)
        interface->removeDelegate(this);
    m_currentObservingInterfaces = std::move(interfaces);
    for (const auto& interface : m_currentObservingInterfaces)
        interface->addDelegate(shared_from_this());
}

void MPCurrentDeviceJobNotifier::cancelCurrentJob()
{
    if (!m_currentDevice)
        return;
    // interfaces() returns a copy, so the loop holds even if a cancelled job alters the device's
    // interfaces. Interfaces that handle no jobs fail the cast and are skipped.
    for (const auto& interface : m_currentDevice->interfaces())
        if (auto* job = dynamic_cast<MPJobInterface*>(interface.get()))
            job->cancelCurrentJob();
}

void MPCurrentDeviceJobNotifier::stopCurrentJob()
{
    if (!m_currentDevice)
        return;
    for (const auto& interface : m_currentDevice->interfaces())
        if (auto* job = dynamic_cast<MPJobInterface*>(interface.get()))
            job->stopCurrentJob();
}

void MPCurrentDeviceJobNotifier::deviceStateDidChange(MPDevice& device)
{
    // Interfaces can appear long after the device became current, once its traits are known; this
    // is where they are picked up.
    if (&device == m_currentDevice.get())
        setCurrentObservingInterfaces(device.interfaces());
}

void MPCurrentDeviceJobNotifier::interfaceDidStartJob(MPInterface&)
{
    if (auto delegate = m_delegate.lock())
        delegate->currentDeviceJobNotifierDeviceDidStartJob(*this, m_currentDevice);
}

void MPCurrentDeviceJobNotifier::interfaceDidChangeJobStateWithMessage(MPInterface&, const std::string& message)
{
    if (auto delegate = m_delegate.lock())
        delegate->currentDeviceJobNotifierJobDidChangeStateWithMessage(*this, m_currentDevice, message);
}

void MPCurrentDeviceJobNotifier::interfaceDidCompleteJob(MPInterface&)
{
    if (auto delegate = m_delegate.lock())
        delegate->currentDeviceJobNotifierDeviceDidCompleteJob(*this, m_currentDevice);
}
