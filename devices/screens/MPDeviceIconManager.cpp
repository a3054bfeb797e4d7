/*
 * Keeps one entry per device name, which goes from fetching to either an icon file or the date of
 * a failure. Asking for an icon answers from that entry and starts a provider when there is none
 * or the failure is old enough. The provider reports back through the two delegate callbacks,
 * which record the result, tell the delegates and then drop the provider. The entries and the
 * provider list change together, so both belong to the one thread that the affinity check guards.
 */
#include "devices/screens/MPDeviceIconManager.h"

#include <algorithm>

#include "devices/MPDevice.h"

std::shared_ptr<MPDeviceIconManager> MPDeviceIconManager::sharedDeviceIconManager()
{
    static const std::shared_ptr<MPDeviceIconManager> shared = create();
    return shared;
}

std::shared_ptr<MPDeviceIconManager> MPDeviceIconManager::create()
{
    return std::make_shared<MPDeviceIconManager>();
}

std::shared_ptr<platform::Image> MPDeviceIconManager::defaultDeviceImage() const
{
    if (auto image = platform::Image::named("GenericDeviceIcon.png"))
        return image;
    return platform::Image::blank(1, 1);
}

void MPDeviceIconManager::addDelegate(const std::shared_ptr<MPDeviceIconManagerDelegate>& delegate)
{
    m_delegatesHolder.addDelegate(delegate);
}

void MPDeviceIconManager::removeDelegate(const MPDeviceIconManagerDelegate* delegate)
{
    m_delegatesHolder.removeDelegate(delegate);
}

std::shared_ptr<platform::Image> MPDeviceIconManager::iconForDevice(const std::shared_ptr<MPDevice>& device)
{
    m_threadAffinity.check();
    // Entries are keyed by name, so a device without one cannot be remembered, and two devices of
    // the same name share an icon.
    if (!device || !device->name())
        return defaultDeviceImage();
    auto entry = m_deviceIcons.find(*device->name());
    if (entry == m_deviceIcons.end()) {
        obtainIconForDevice(device);
        return defaultDeviceImage();
    }
    if (const auto* failed = std::get_if<platform::Date>(&entry->second)) {
        // The comparison is strict: after a failure at second 100, asking at 110 only reports the
        // failure again, and asking at 111 starts a new fetch.
        if (now().timeIntervalSince(*failed) > kRetryInterval) {
            obtainIconForDevice(device);
        } else {
            auto self = shared_from_this();
            // The delegates hear of the failure before this call returns its image.
            m_delegatesHolder.makeDelegatesPerform([&](MPDeviceIconManagerDelegate& d) { d.deviceIconManagerFailedObtainIconForDevice(*self, device); });
        }
        return defaultDeviceImage();
    }
    // An entry that is still being fetched matches neither this nor the date above and ends at the
    // generic image.
    if (const auto* path = std::get_if<std::string>(&entry->second)) {
        if (auto image = platform::Image::fromFile(*path))
            return image;
    }
    return defaultDeviceImage();
}

// Keeps a name to one fetch at a time: an entry that is being fetched or already has a file
// answers false, and only a missing entry or an old failure lets a new provider start.
bool MPDeviceIconManager::mayFetch(const std::string& name) const
{
    auto entry = m_deviceIcons.find(name);
    if (entry == m_deviceIcons.end())
        return true;
    const auto* failed = std::get_if<platform::Date>(&entry->second);
    return failed && now().timeIntervalSince(*failed) > kRetryInterval;
}

void MPDeviceIconManager::obtainIconForDevice(const std::shared_ptr<MPDevice>& device)
{
    if (!device || !device->name() || !mayFetch(*device->name()))
        return;
    auto provider = MPDeviceIconProvider::initWithDevice(device);
    provider->setDelegate(shared_from_this());
    m_iconProviders.push_back(provider);
    // Marked before start(), because a provider that reported back at once would otherwise have
    // its result overwritten by this mark.
    m_deviceIcons[*device->name()] = Fetching {};
    provider->start();
}

void MPDeviceIconManager::deviceIconProvider(MPDeviceIconProvider& provider, const std::string& iconPath)
{
    m_threadAffinity.check();
    // The list may hold the last reference to the provider, and finishProvider removes it from
    // there. This one keeps it alive until the callback is over.
    auto keep = provider.shared_from_this();
    auto device = provider.device();
    // Stored before the delegates are told, so that a screen asking again from its callback
    // already gets the new icon.
    if (device && device->name())
        m_deviceIcons[*device->name()] = iconPath;
    auto self = shared_from_this();
    m_delegatesHolder.makeDelegatesPerform([&](MPDeviceIconManagerDelegate& d) { d.deviceIconManagerDidObtainIconForDevice(*self, device); });
    finishProvider(provider);
}

void MPDeviceIconManager::deviceIconProviderFailed(MPDeviceIconProvider& provider, const std::optional<platform::Error>&)
{
    m_threadAffinity.check();
    auto keep = provider.shared_from_this();
    auto device = provider.device();
    // The time of the failure replaces the fetching mark, which starts the waiting period and
    // makes a later retry possible.
    if (device && device->name())
        m_deviceIcons[*device->name()] = now();
    auto self = shared_from_this();
    m_delegatesHolder.makeDelegatesPerform([&](MPDeviceIconManagerDelegate& d) { d.deviceIconManagerFailedObtainIconForDevice(*self, device); });
    finishProvider(provider);
}

void MPDeviceIconManager::finishProvider(MPDeviceIconProvider& provider)
{
    // The manager steps back as delegate before the provider leaves the list, so a dropped
    // provider that lives on elsewhere cannot report to it again.
    provider.setDelegate(nullptr);
    std::erase_if(m_iconProviders, [&](const auto& listed) { return listed.get() == &provider; });
    scheduleNextProvider();
}

void MPDeviceIconManager::scheduleNextProvider()
{
    if (!m_iconProviders.empty())
        m_iconProviders.front()->start();
}
