/*
 * Stores what the set-up stages share and tells the observers after each of these setters, which
 * assign first so that an observer reads the new value. Setting an equal value notifies as well.
 */
#include "setup/wireless/MPWSOWContext.h"

PLATFORM_DEFINE_CLASS(MPWSOWContext);

void MPWSOWContext::setSourceWiFiNetworkSSID(std::optional<std::string> ssid)
{
    m_sourceWiFiNetworkSSID = std::move(ssid);
    notifyChange();
}

void MPWSOWContext::setDestinationWiFiNetwork(std::shared_ptr<MPNetworkInfo> network)
{
    m_destinationWiFiNetwork = std::move(network);
    notifyChange();
}

void MPWSOWContext::setSetupDevice(std::shared_ptr<MPDevice> device)
{
    m_setupDevice = std::move(device);
    notifyChange();
}

void MPWSOWContext::notifyChange()
{
    for (const auto& observer : m_observers.delegates())
        observer->WSOWContextDidChange(*this);
}

std::string MPWSOWContext::description() const
{
    // An unset value prints as "(null)", and a missing destination network takes the same path.
    const auto text = [](const std::optional<std::string>& value) { return value.value_or("(null)"); };
    return platform::Object::description() + "\nSource WiFi SSID = " + text(m_sourceWiFiNetworkSSID)
        + "\nDestination WiFi SSID = " + text(m_destinationWiFiNetwork ? m_destinationWiFiNetwork->humanReadableSSID() : std::nullopt)
        + "\nSetup Service Name = " + text(m_setupServiceName);
}
