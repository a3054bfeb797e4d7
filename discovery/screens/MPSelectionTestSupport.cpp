/*
 * Builds a closed world for a screen test and takes it down again. The environment's constructor
 * redirects process-wide state (container root, defaults, network facts, the screens' manager and
 * browsing start) and its destructor puts the defaults back, so one environment should be alive at
 * a time. Printers enter through the manager's own list, and Wi-Fi changes go through the same
 * override that the constructor set. Taps share one made-up clock.
 */
#include "discovery/screens/MPSelectionTestSupport.h"

#include <unistd.h>

#include "core/network/MPReachability.h"
#include "discovery/screens/MPConnectDeviceViewController.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/NetworkFacts.h"

namespace selection_testing {

namespace selection_testing_detail {
// Describes a single interface that keeps its address in both states; the argument decides whether
// it is up and whether Wi-Fi counts as connected.
platform::NetworkConnectivity connectivity(bool wifi)
{
    platform::InterfaceAddress entry;
    entry.interfaceName = "wlan0";
    entry.address = MPIPAddress::addressWithString(std::string_view("192.0.2.20"), 0)->data();
    entry.netmask = MPIPAddress::addressWithString(std::string_view("255.255.255.0"), 0)->data();
    entry.isUp = wifi;
    return platform::NetworkConnectivity { { entry }, wifi };
}
double& tapClock()
{
    static double seconds = 1000;
    return seconds;
}
} // namespace selection_testing_detail

SelectionEnvironment::SelectionEnvironment(const std::string& name)
{
    // The process id keeps test programs that run side by side apart: "installation-icon" in
    // process 4321 uses "installation-icon-4321".
    m_root = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_root);
    platform::Container::setRoot(m_root.string());
    platform::UserDefaults::resetStandardUserDefaults();
    platform::NetworkFacts::setConnectivityOverrideForTesting(selection_testing_detail::connectivity(true));
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::string>("Home"));
    // Made after the container, defaults and network are the test's own, so whatever it reads at
    // creation comes from those.
    m_manager = MPDevicesManager::initWithServiceType(std::nullopt);
    selection_screens::setDevicesManagerForTesting(m_manager);
    // An empty lambda still counts as a set function, so startDevicesBrowsing calls it and no real
    // discovery begins.
    selection_screens::setStartDevicesBrowsingForTesting([] { });
}

SelectionEnvironment::~SelectionEnvironment()
{
    if (m_manager)
        m_manager->stop();
    // An empty std::function, unlike the empty lambda above, tests false and brings back the
    // device environment's path.
    selection_screens::setStartDevicesBrowsingForTesting({});
    selection_screens::setDevicesManagerForTesting(nullptr);
    m_manager.reset();
    platform::NetworkFacts::setWiFiSSIDOverrideForTesting(std::nullopt);
    platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
    platform::UserDefaults::resetStandardUserDefaults();
    platform::Container::setRoot("");
    // With an error code remove_all reports a failed deletion instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

void SelectionEnvironment::setWiFi(bool on)
{
    // The override changes before the notification, so a delegate that checks the network when
    // told sees the new state.
    platform::NetworkFacts::setConnectivityOverrideForTesting(selection_testing_detail::connectivity(on));
    MPReachability::sharedReachabilityForLocalWiFiConnection()->notifyReachabilityChanged();
}

std::shared_ptr<MPDevice> SelectionEnvironment::discover(const std::string& serial, const std::string& name, const std::string& address,
    const std::string& model)
{
    auto device = remember(serial, name, model);
    device->setIPAddresses({ MPIPAddress::addressWithString(std::string_view(address), 9100) });
    // Posted after the addresses are set, so listeners find the printer with its address.
    device->postDeviceStateDidChange();
    return device;
}

std::shared_ptr<MPDevice> SelectionEnvironment::remember(const std::string& serial, const std::string& name, const std::string& model)
{
    return m_manager->addDeviceItemForDevice(MPDevice::initWithModelName(model, name, serial))->device();
}

IdiomScope::IdiomScope(bool pad)
{
    platform::Device::currentDevice()->setUserInterfaceIdiom(pad ? platform::UserInterfaceIdiom::Pad : platform::UserInterfaceIdiom::Phone);
}

IdiomScope::~IdiomScope()
{
    // Clears the override rather than restoring an earlier one, so scopes do not nest.
    platform::Device::currentDevice()->setUserInterfaceIdiom(std::nullopt);
}

std::shared_ptr<platform::Window> makeWindow(bool pad)
{
    const platform::Size size = pad ? platform::Size { 1024, 768 } : platform::Size { 320, 568 };
    return platform::makeView<platform::Window>(platform::Rect { { 0, 0 }, size });
}

void tapView(platform::Window& window, platform::View& view)
{
    window.layoutIfNeeded();
    const platform::Rect bounds = view.bounds();
    const platform::Point centre = view.convertPointTo({ bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2 }, nullptr);
    // Moves a second on for each tap, so times keep rising across windows: the first tap is at
    // 1001, the next at 1002.
    selection_testing_detail::tapClock() += 1;
    window.tap(centre, selection_testing_detail::tapClock());
}

} // namespace selection_testing
