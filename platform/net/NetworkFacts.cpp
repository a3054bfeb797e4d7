#include "platform/net/NetworkFacts.h"
#include "platform/foundation/Environment.h"
#include "platform/net/NetworkReachability.h"

#include <gio/gio.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/net/SocketAddress.h"

namespace platform {

// notifyReachabilityOfOverride: NetworkReachability.h

namespace {

struct Overrides {
    std::mutex mutex;
    std::optional<NetworkConnectivity> connectivity;
    std::optional<std::optional<std::string>> ssid;
    std::optional<Value> proxy;
};

Overrides& overrides()
{
    static Overrides o;
    return o;
}

bool hasIPv4DefaultRoute()
{
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line); // header
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway, flags, refcnt, use, metric, mask;
        fields >> name >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask;
        if (destination == "00000000" && mask == "00000000" && (std::strtoul(flags.c_str(), nullptr, 16) & 1))
            return true;
    }
    return false;
}

bool hasIPv6DefaultRoute()
{
    std::ifstream routes("/proc/net/ipv6_route");
    std::string line;
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, refcnt, use, flags, device;
        fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refcnt >> use >> flags >> device;
        if (destination == std::string(32, '0') && prefix == "00" && device != "lo" && nextHop != std::string(32, '0'))
            return true;
    }
    return false;
}

// A property of a NetworkManager object, or null.
GVariant* networkManagerProperty(GDBusConnection* bus, const char* path, const char* interface, const char* name)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.NetworkManager", path,
        "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, name), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, &error);
    if (!reply) {
        g_clear_error(&error);
        return nullptr;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

// Asks NetworkManager for its Wi-Fi device and active access point.
std::optional<WiFiNetwork> networkManagerWiFi()
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return std::nullopt;
    }
    std::optional<WiFiNetwork> facts;
    if (GVariant* devices = networkManagerProperty(bus, "/org/freedesktop/NetworkManager", "org.freedesktop.NetworkManager", "Devices")) {
        facts = WiFiNetwork {};
        GVariantIter iter;
        const char* path = nullptr;
        g_variant_iter_init(&iter, devices);
        while (g_variant_iter_next(&iter, "&o", &path)) {
            GVariant* type = networkManagerProperty(bus, path, "org.freedesktop.NetworkManager.Device", "DeviceType");
            bool isWiFi = type && g_variant_get_uint32(type) == 2;
            if (type)
                g_variant_unref(type);
            if (!isWiFi)
                continue;
            if (GVariant* name = networkManagerProperty(bus, path, "org.freedesktop.NetworkManager.Device", "Interface")) {
                facts->interfaceName = g_variant_get_string(name, nullptr);
                g_variant_unref(name);
            }
            GVariant* ap = networkManagerProperty(bus, path, "org.freedesktop.NetworkManager.Device.Wireless", "ActiveAccessPoint");
            if (ap) {
                const char* apPath = g_variant_get_string(ap, nullptr);
                if (apPath && std::string(apPath) != "/") {
                    if (GVariant* ssid = networkManagerProperty(bus, apPath, "org.freedesktop.NetworkManager.AccessPoint", "Ssid")) {
                        gsize length = 0;
                        const void* bytes = g_variant_get_fixed_array(ssid, &length, 1);
                        if (length > 0)
                            facts->ssid = std::string(static_cast<const char*>(bytes), length);
                        g_variant_unref(ssid);
                    }
                }
                g_variant_unref(ap);
            }
            break;
        }
        g_variant_unref(devices);
    }
    g_object_unref(bus);
    return facts;
}

// NetworkManager's last answer and the routing socket that says when to
// ask again.
struct WiFiCache {
    std::mutex mutex;
    bool opened { false }; // the routing socket was tried
    int routingSocket { -1 };
    std::optional<std::optional<WiFiNetwork>> answer; // empty: ask
    std::function<std::optional<WiFiNetwork>()> sourceForTesting;
};

WiFiCache& wifiCache()
{
    static WiFiCache cache;
    return cache;
}

int openRoutingSocket()
{
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    sockaddr_nl local {};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads every waiting change report; true when there was one, or when the
// socket overflowed (changes were lost).
bool networkChanged(int fd)
{
    bool changed = false;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            changed = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == ENOBUFS) {
            changed = true;
            continue;
        }
        return changed;
    }
}

std::optional<WiFiNetwork> askForWiFi(const WiFiCache& cache)
{
    return cache.sourceForTesting ? cache.sourceForTesting() : networkManagerWiFi();
}

std::optional<WiFiNetwork> currentWiFi()
{
    WiFiCache& cache = wifiCache();
    std::lock_guard lock(cache.mutex);
    if (!cache.opened) {
        cache.opened = true;
        cache.routingSocket = openRoutingSocket();
    }
    if (cache.routingSocket < 0)
        return askForWiFi(cache);
    // Reports that come in while NetworkManager answers wait for the next call.
    if (networkChanged(cache.routingSocket))
        cache.answer.reset();
    if (!cache.answer)
        cache.answer = askForWiFi(cache);
    return *cache.answer;
}

void forgetWiFiAnswer()
{
    std::lock_guard lock(wifiCache().mutex);
    wifiCache().answer.reset();
}

// The STEWARD_WIFI_SSID setting, read again only after the environment
// changed: the data-model thread asks for the Wi-Fi name for every request,
// and a walk through the environment cost more than the rest of the answer.
// Kept per thread, so no lock.
const std::optional<std::string>& wifiSSIDSetting()
{
    struct Kept {
        bool read { false };
        std::uint64_t changeCount { 0 };
        std::optional<std::string> value;
    };
    thread_local Kept kept;
    const std::uint64_t changeCount = environment::changeCount();
    if (!kept.read || kept.changeCount != changeCount) {
        kept.value = environment::value("STEWARD_WIFI_SSID");
        kept.changeCount = changeCount;
        kept.read = true;
    }
    return kept.value;
}

void addProxy(Value& settings, const char* variable, const char* upper, const std::string& prefix)
{
    const std::optional<std::string> setting = environment::firstNonEmpty({ variable, upper });
    const char* value = setting ? setting->c_str() : nullptr;
    if (!value) {
        settings.set(prefix + "Enable", 0);
        return;
    }
    std::string text = value;
    if (auto scheme = text.find("://"); scheme != std::string::npos)
        text = text.substr(scheme + 3);
    if (auto at = text.rfind('@'); at != std::string::npos)
        text = text.substr(at + 1); // credentials stay out of the dictionary
    if (auto slash = text.find('/'); slash != std::string::npos)
        text.resize(slash);
    int port = 80;
    if (auto colon = text.rfind(':'); colon != std::string::npos && text.find(']', colon) == std::string::npos) {
        port = std::atoi(text.substr(colon + 1).c_str());
        text.resize(colon);
    }
    settings.set(prefix + "Enable", 1);
    settings.set(prefix + "Proxy", text);
    settings.set(prefix + "Port", port);
}

// The standard signal that properties of NetworkManager's Wi-Fi device
// changed: a new access point means another network, which no route may
// show. (NetworkManager also sends its older per-interface form of the
// same change; one of the two is enough.)
void networkManagerPropertiesChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
    GVariant* parameters, gpointer)
{
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)")))
        return;
    GVariant* changed = g_variant_get_child_value(parameters, 1);
    GVariant* accessPoint = g_variant_lookup_value(changed, "ActiveAccessPoint", nullptr);
    g_variant_unref(changed);
    if (!accessPoint)
        return;
    g_variant_unref(accessPoint);
    forgetWiFiAnswer();
    notifyReachabilityOfOverride(true);
}

} // namespace

void watchWiFiNetworkChanges()
{
    static std::mutex mutex;
    static bool watching = false;
    std::lock_guard lock(mutex);
    if (watching)
        return;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return; // no system bus: the routing socket still tells most changes
    }
    watching = true;
    // Delivered on the run loop of the thread that asked first (its
    // context's turn); the bus connection is kept for the process.
    g_dbus_connection_signal_subscribe(bus, "org.freedesktop.NetworkManager", "org.freedesktop.DBus.Properties", "PropertiesChanged",
        nullptr, "org.freedesktop.NetworkManager.Device.Wireless", G_DBUS_SIGNAL_FLAGS_NONE, networkManagerPropertiesChanged, nullptr, nullptr);
}

std::vector<InterfaceAddress> NetworkFacts::interfaceAddresses()
{
    {
        std::lock_guard lock(overrides().mutex);
        if (overrides().connectivity)
            return overrides().connectivity->interfaces;
    }
    std::vector<InterfaceAddress> result;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return result;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr)
            continue;
        socklen_t length = entry->ifa_addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
        auto record = addressRecordFromNative(entry->ifa_addr, length);
        if (!record)
            continue;
        InterfaceAddress address;
        address.interfaceName = entry->ifa_name ? entry->ifa_name : "";
        address.address = *record;
        if (entry->ifa_netmask)
            if (auto mask = addressRecordFromNative(entry->ifa_netmask, length))
                address.netmask = *mask;
        address.isUp = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
        address.isLoopback = entry->ifa_flags & IFF_LOOPBACK;
        result.push_back(std::move(address));
    }
    freeifaddrs(list);
    return result;
}

NetworkConnectivity NetworkFacts::connectivity()
{
    {
        std::lock_guard lock(overrides().mutex);
        if (overrides().connectivity)
            return *overrides().connectivity;
    }
    NetworkConnectivity facts;
    facts.interfaces = interfaceAddresses();
    facts.hasDefaultRoute = hasIPv4DefaultRoute() || hasIPv6DefaultRoute();
    return facts;
}

std::optional<std::string> NetworkFacts::currentWiFiSSID()
{
    {
        std::lock_guard lock(overrides().mutex);
        if (overrides().ssid)
            return *overrides().ssid;
    }
    if (const auto& setting = wifiSSIDSetting())
        return setting->empty() ? std::nullopt : setting;
    if (auto facts = currentWiFi())
        return facts->ssid;
    return std::nullopt;
}

std::string NetworkFacts::wifiInterfaceName()
{
    if (auto setting = environment::value("STEWARD_WIFI_INTERFACE"))
        return *setting;
    if (auto facts = currentWiFi(); facts && !facts->interfaceName.empty())
        return facts->interfaceName;
    for (const InterfaceAddress& address : interfaceAddresses()) {
        struct stat info;
        if (stat(("/sys/class/net/" + address.interfaceName + "/wireless").c_str(), &info) == 0)
            return address.interfaceName;
    }
    return {};
}

Value NetworkFacts::systemProxySettings()
{
    {
        std::lock_guard lock(overrides().mutex);
        if (overrides().proxy)
            return *overrides().proxy;
    }
    Value settings = Value::dictionary();
    addProxy(settings, "http_proxy", "HTTP_PROXY", "HTTP");
    addProxy(settings, "https_proxy", "HTTPS_PROXY", "HTTPS");
    Value exceptions = Value::array();
    std::optional<std::string> noProxy = environment::value("no_proxy");
    if (!noProxy)
        noProxy = environment::value("NO_PROXY");
    if (noProxy) {
        std::stringstream list(*noProxy);
        std::string host;
        while (std::getline(list, host, ','))
            if (!host.empty())
                exceptions.append(host);
    }
    settings.set("ExceptionsList", exceptions);
    return settings;
}

void NetworkFacts::setConnectivityOverrideForTesting(std::optional<NetworkConnectivity> connectivity)
{
    {
        std::lock_guard lock(overrides().mutex);
        overrides().connectivity = std::move(connectivity);
    }
    forgetWiFiAnswer();
    notifyReachabilityOfOverride();
}

void NetworkFacts::setWiFiSSIDOverrideForTesting(std::optional<std::optional<std::string>> ssid)
{
    std::lock_guard lock(overrides().mutex);
    overrides().ssid = std::move(ssid);
}

void NetworkFacts::setWiFiNetworkForTesting(std::optional<std::string> ssid, NetworkConnectivity connectivity)
{
    {
        std::lock_guard lock(overrides().mutex);
        overrides().ssid = std::optional<std::optional<std::string>>(std::move(ssid));
        overrides().connectivity = std::move(connectivity);
    }
    forgetWiFiAnswer();
    notifyReachabilityOfOverride(true);
}

void NetworkFacts::setProxySettingsOverrideForTesting(std::optional<Value> settings)
{
    std::lock_guard lock(overrides().mutex);
    overrides().proxy = std::move(settings);
}

void NetworkFacts::setWiFiSourceForTesting(std::function<std::optional<WiFiNetwork>()> source)
{
    WiFiCache& cache = wifiCache();
    std::lock_guard lock(cache.mutex);
    cache.sourceForTesting = std::move(source);
    cache.answer.reset();
    if (cache.routingSocket >= 0)
        ::close(cache.routingSocket);
    cache.routingSocket = -1;
    cache.opened = false;
}

} // namespace platform
