#pragma once
// A new printer waiting to be put on the user's Wi-Fi network, for the
// wireless set-up's tests: it rides on a PrinterSimulator (the demo
// printer's documents) and answers the Wi-Fi station's resources from a
// state of its own.
//
// - The Wi-Fi adapter ("Wifi0") starts off (or on); a PUT of its power
//   switches it. Its WifiNetworks list is the table of visible networks
//   (empty while the adapter is off).
// - A PUT of the adapter's active profile keeps the body (for xmllint) and
//   compares the SSID and key with the table: the right ones associate the
//   adapter after `adapterReadsToAssociate` reads of the Adapters list; a
//   wrong key or an unknown network never does.
// - Once associated, the adapter's Protocols show the link-local address
//   for `linkLocalReads` reads, then the home address.
// - Everything answers 401 while access is denied.
// - On a simulator that serves more than one address, its first address
//   is the printer's set-up network and `homeAddress` (one of the others)
//   its home network: taking the set-up network down then drops only the
//   requests that arrive at the first address.
// - The direct-print state's write (a PUT of NetAppsDyn) can be held: its
//   answer waits until it is released (or the client hangs up).
//
// Transitions count requests, never seconds. Thread-safe: the simulator's
// connection threads call in while the test reads the state.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/printer-simulator/PrinterSimulator.h"

namespace testsupport {

class WirelessSetupPrinter {
public:
    struct Network {
        std::string ssid; // as text (UTF-8); sent as hexadecimal
        std::string encryption; // "none", "WEP", "WPA_PSK" or "WPA2"
        std::string key; // pass phrase or WEP key as text; empty for "none"
        int signalStrength { 3 };
    };

    struct Options {
        std::vector<Network> networks;
        bool adapterStartsOn { false };
        std::size_t adapterReadsToAssociate { 2 };
        std::size_t linkLocalReads { 1 };
        std::string linkLocalAddress { "169.254.7.21" };
        std::string homeAddress { "192.0.2.50" };
        std::string homeIPv6Address {}; // empty: none
        bool hasWifiAdapter { true }; // false: the Adapters list has none
    };

    static constexpr const char* kAdaptersPath = "/IoMgmt/Adapters.xml";
    static constexpr const char* kWifiAdapterPath = "/IoMgmt/Adapters/Wifi0";
    static constexpr const char* kWifiNetworksPath = "/IoMgmt/Adapters/Wifi0/WifiNetworks.xml";
    static constexpr const char* kActiveProfilePath = "/IoMgmt/Adapters/Wifi0/Profiles/Active.xml";
    static constexpr const char* kWifiProtocolsPath = "/IoMgmt/Adapters/Wifi0/Protocols.xml";
    static constexpr const char* kWiredProtocolsPath = "/IoMgmt/Adapters/Eth0/Protocols.xml";
    static constexpr const char* kNetAppsPath = "/DevMgmt/NetAppsDyn.xml";

    // Installs itself as the simulator's request handler; the simulator
    // must outlive it (the destructor takes the handler away).
    WirelessSetupPrinter(PrinterSimulator& simulator, Options options);
    ~WirelessSetupPrinter();
    WirelessSetupPrinter(const WirelessSetupPrinter&) = delete;
    WirelessSetupPrinter& operator=(const WirelessSetupPrinter&) = delete;

    void setAccessDenied(bool denied);
    // The set-up network goes away (every request to the Wi-Fi station's
    // resources and the discovery tree loses its connection; on a simulator
    // of several addresses, every request to the set-up address) or comes
    // back.
    void takeDown();
    void bringBack();
    void setNetworks(std::vector<Network> networks);
    void holdDirectPrintAnswer(bool held);
    // The NetAppsDyn bodies written, in order.
    std::vector<std::string> directPrintBodies() const;

    bool adapterIsOn() const;
    bool isAssociated() const;
    // The SSID (text) the last profile named; empty before any.
    std::string profileSSID() const;
    std::vector<std::string> profileBodies() const;
    std::size_t powerWrites() const;

    // The WifiNetworks document listing these networks, in order.
    static std::string wifiNetworksDocument(const std::vector<Network>& networks);
    // "4869" for "Hi": two upper-case digits per byte.
    static std::string hexadecimal(const std::string& text);
    // Nothing for odd length or a non-digit.
    static std::optional<std::string> textFromHexadecimal(const std::string& hex);

private:
    std::optional<PrinterSimulator::ScriptedAnswer> answer(const PrinterSimulator::Request& request,
        const std::function<bool(double)>& hungUp);
    std::string adaptersDocument() const;
    std::string wifiProtocolsDocument();
    void takeProfile(const std::string& body);

    PrinterSimulator& m_simulator;
    Options m_options;
    mutable std::mutex m_mutex;
    bool m_accessDenied { false };
    bool m_adapterOn { false };
    bool m_keyAccepted { false };
    std::size_t m_adapterReadsLeft { 0 };
    bool m_associated { false };
    std::size_t m_linkLocalReadsLeft { 0 };
    std::string m_profileSSID;
    std::string m_profileEncryption;
    std::vector<std::string> m_profileBodies;
    std::size_t m_powerWrites { 0 };
    bool m_directPrintHeld { false };
    std::vector<std::string> m_directPrintBodies;
};

} // namespace testsupport
