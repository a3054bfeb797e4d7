/*
 * Plays the Wi-Fi side of a printer as the request handler of a PrinterSimulator. Requests pass
 * through answer(), which either builds an answer from the state kept here or returns nothing,
 * leaving the request to the simulator. A profile written by the client goes to takeProfile(),
 * which decides whether the key fits; later reads of the adapter list count down to the
 * association, and reads of the protocols then move on to the home address. Connection threads and
 * the test share this state under one mutex, which answer() holds while it calls the helpers.
 */
#include "tests/support/printer-simulator/WirelessSetupPrinter.h"

#include <sstream>

namespace testsupport {

namespace wireless_setup_printer_detail {

constexpr const char* kNamespaces = "xmlns:io=\"http://schemas.steward.example/schemas/imaging/con/tova/iomgmt/2008/11/30\" "
                                    "xmlns:dd=\"http://schemas.steward.example/schemas/imaging/con/dictionaries/1.0/\" "
                                    "xmlns:map=\"http://schemas.steward.example/schemas/imaging/con/tova/resourcemap/2009/01/27\" "
                                    "xmlns:wifi=\"http://schemas.steward.example/schemas/imaging/con/wifi/2009/06/26\"";

// The text of the first element with this qualified name that holds only
// text, if any (the first `<name>` followed by text without "<" and then
// `</name>`). A plain scan: a regular expression compiled per call cost
// the simulator more than the whole request.
std::optional<std::string> elementText(const std::string& body, const std::string& name)
{
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    // A hit counts only if the next "<" begins the matching end tag, so an element with child
    // elements is passed over and the search goes on one character later. An empty element gives
    // an empty string rather than nothing; a start tag with attributes is not found.
    for (auto start = body.find(open); start != std::string::npos; start = body.find(open, start + 1)) {
        const auto text = start + open.size();
        const auto end = body.find('<', text);
        if (end != std::string::npos && body.compare(end, close.size(), close) == 0)
            return body.substr(text, end - text);
    }
    return std::nullopt;
}

PrinterSimulator::ScriptedAnswer xmlAnswer(std::string body)
{
    PrinterSimulator::ScriptedAnswer answer;
    answer.body = std::move(body);
    answer.contentType = "text/xml";
    return answer;
}

// An empty `ipv4` leaves an IPv4 protocol that is enabled but has no address, while an empty
// `ipv6` drops the IPv6 protocol altogether. Two empty strings thus describe an adapter without a
// connection.
std::string protocolsDocument(const std::string& ipv4, const std::string& ipv6)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<io:Protocols " << kNamespaces << ">";
    out << "<io:Protocol><dd:IPVersionSupport>ipv4</dd:IPVersionSupport><dd:IPv4>enabled</dd:IPv4>";
    if (!ipv4.empty())
        out << "<io:Addresses><io:IPv4Addresses><io:IPv4Address><dd:IPv4Address>" << ipv4
            << "</dd:IPv4Address><dd:SubnetMask>255.255.255.0</dd:SubnetMask><dd:ConfigMethod>DHCP</dd:ConfigMethod>"
               "</io:IPv4Address></io:IPv4Addresses></io:Addresses>";
    out << "</io:Protocol>";
    if (!ipv6.empty())
        out << "<io:Protocol><dd:IPVersionSupport>ipv6</dd:IPVersionSupport><dd:IPv6>enabled</dd:IPv6>"
               "<io:Addresses><io:IPv6Addresses><io:IPv6Address><dd:IPv6Address>"
            << ipv6
            << "</dd:IPv6Address><dd:IPAddressPrefixLength>64</dd:IPAddressPrefixLength>"
               "<dd:IPv6ConfigMethod>STATELESS</dd:IPv6ConfigMethod></io:IPv6Address></io:IPv6Addresses></io:Addresses>"
               "</io:Protocol>";
    out << "</io:Protocols>\n";
    return out.str();
}

} // namespace wireless_setup_printer_detail

using namespace wireless_setup_printer_detail;

WirelessSetupPrinter::WirelessSetupPrinter(PrinterSimulator& simulator, Options options)
    : m_simulator(simulator)
    , m_options(std::move(options))
{
    // Read from `m_options`, since `options` has been moved from, and set before the handler is
    // installed, after which connection threads may enter answer().
    m_adapterOn = m_options.adapterStartsOn;
    // A printer fresh from the box: no station profile yet.
    m_simulator.setDocument(kActiveProfilePath,
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<io:Profile ") + kNamespaces
            + "><io:AdapterProfile><io:WifiProfile><wifi:EncryptionType>none</wifi:EncryptionType></io:WifiProfile>"
              "</io:AdapterProfile></io:Profile>\n");
    m_simulator.setRequestHandler([this](const PrinterSimulator::Request& request, const std::function<bool(double)>& hungUp) {
        return answer(request, hungUp);
    });
}

WirelessSetupPrinter::~WirelessSetupPrinter()
{
    // A held answer goes out, and no answer is under way once this ends.
    holdDirectPrintAnswer(false);
    // Taken away before the wait, so that no new request enters answer() while those already
    // inside finish with the members they use.
    m_simulator.setRequestHandler(nullptr);
    (void)m_simulator.waitUntilIdle(30);
}

void WirelessSetupPrinter::setAccessDenied(bool denied)
{
    std::lock_guard lock(m_mutex);
    m_accessDenied = denied;
}

// takeProfile() compares with the table at the moment of the PUT, so a later change here neither
// grants nor undoes what that profile was given.
void WirelessSetupPrinter::setNetworks(std::vector<Network> networks)
{
    std::lock_guard lock(m_mutex);
    m_options.networks = std::move(networks);
}

void WirelessSetupPrinter::takeDown()
{
    // With a second address, only the set-up address goes down and no faults are needed. With a
    // single one, the paths listed below lose their connection.
    if (!m_simulator.moreAddresses().empty()) {
        m_simulator.setAddressDown(m_simulator.address(), true);
        return;
    }
    PrinterSimulator::Fault dropped;
    dropped.body = PrinterSimulator::BodyFault::DropConnection;
    for (const char* path : { kAdaptersPath, kWifiAdapterPath, kWifiNetworksPath, kActiveProfilePath, kWifiProtocolsPath,
             kWiredProtocolsPath, "/DevMgmt/DiscoveryTree.xml", "/IoMgmt/IoMgmtManifest.xml", "/IoMgmt/IoMgmtCap.xml",
             "/IoMgmt/IoConfig.xml", "/IoMgmt/Adapters/Wifi1/Protocols.xml", "/IoMgmt/Adapters/Wifi1/Profiles/Active.xml",
             "/DevMgmt/NetAppsDyn.xml", "/DevMgmt/NetAppsCap.xml", "/DevMgmt/IOConfigDyn.xml" })
        m_simulator.setFault(path, dropped);
}

// Undoes both ways of takeDown() without having to know which one ran.
void WirelessSetupPrinter::bringBack()
{
    m_simulator.setAddressDown(m_simulator.address(), false);
    m_simulator.clearFaults();
}

void WirelessSetupPrinter::holdDirectPrintAnswer(bool held)
{
    std::lock_guard lock(m_mutex);
    m_directPrintHeld = held;
}

// Returns a copy made under the lock, since a connection thread may be appending. A body shows up
// here even while its answer is held, because answer() records it first.
std::vector<std::string> WirelessSetupPrinter::directPrintBodies() const
{
    std::lock_guard lock(m_mutex);
    return m_directPrintBodies;
}

bool WirelessSetupPrinter::adapterIsOn() const
{
    std::lock_guard lock(m_mutex);
    return m_adapterOn;
}

// Turns true only inside a read of the adapter list, so polling this while no client sends
// requests gets nowhere.
bool WirelessSetupPrinter::isAssociated() const
{
    std::lock_guard lock(m_mutex);
    return m_associated;
}

std::string WirelessSetupPrinter::profileSSID() const
{
    std::lock_guard lock(m_mutex);
    return m_profileSSID;
}

std::vector<std::string> WirelessSetupPrinter::profileBodies() const
{
    std::lock_guard lock(m_mutex);
    return m_profileBodies;
}

std::size_t WirelessSetupPrinter::powerWrites() const
{
    std::lock_guard lock(m_mutex);
    return m_powerWrites;
}

std::string WirelessSetupPrinter::hexadecimal(const std::string& text)
{
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    // The unsigned type keeps bytes above 0x7F from becoming negative indexes. The byte 0xC3
    // splits into 12 and 3, giving "C3".
    for (unsigned char byte : text) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    return hex;
}

// "4869" gives 4 * 16 + 8 = 72, "H", and 6 * 16 + 9 = 105, "i". Both letter cases are accepted,
// and an empty string gives an empty text, not nothing.
std::optional<std::string> WirelessSetupPrinter::textFromHexadecimal(const std::string& hex)
{
    if (hex.size() % 2)
        return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string text;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        text += static_cast<char>(high * 16 + low);
    }
    return text;
}

std::optional<PrinterSimulator::ScriptedAnswer> WirelessSetupPrinter::answer(const PrinterSimulator::Request& request,
    const std::function<bool(double)>& hungUp)
{
    if (request.method == "PUT" && request.path == kNetAppsPath) {
        {
            std::lock_guard lock(m_mutex);
            m_directPrintBodies.push_back(request.body);
        }
        // Held: waits in short slices, noticing a client that hangs up.
        for (;;) {
            {
                // Locked only for the look at the flag. Keeping the mutex through hungUp() would
                // block holdDirectPrintAnswer() and the other requests during the wait.
                std::lock_guard lock(m_mutex);
                if (!m_directPrintHeld)
                    break;
            }
            if (hungUp(0.02))
                break;
        }
    }
    // Held to the end, so a request changes the state and renders it in one step. The mutex is not
    // recursive: the helpers below take no lock, and the public getters must not be called from
    // here.
    std::lock_guard lock(m_mutex);
    if (m_accessDenied) {
        PrinterSimulator::ScriptedAnswer denied;
        denied.status = 401;
        denied.contentType = "text/plain";
        return denied;
    }
    // HEAD counts as a read, so it too moves the countdowns on.
    const bool read = request.method == "GET" || request.method == "HEAD";
    if (read && request.path == kAdaptersPath) {
        // With `adapterReadsToAssociate` at 2, the first read takes the count to 1 and still shows
        // no connection; the second takes it to 0 and already shows the association, since the
        // document is built afterwards. At 0 the first read associates, and the test before the
        // decrement keeps the unsigned count from wrapping.
        if (m_keyAccepted && !m_associated) {
            if (m_adapterReadsLeft > 0)
                --m_adapterReadsLeft;
            if (m_adapterReadsLeft == 0) {
                m_associated = true;
                m_linkLocalReadsLeft = m_options.linkLocalReads;
            }
        }
        return xmlAnswer(adaptersDocument());
    }
    if (read && request.path == kWifiNetworksPath)
        return xmlAnswer(wifiNetworksDocument(m_adapterOn ? m_options.networks : std::vector<Network> {}));
    if (read && request.path == kWifiProtocolsPath)
        return xmlAnswer(wifiProtocolsDocument());
    if (read && request.path == kWiredProtocolsPath)
        return xmlAnswer(protocolsDocument("", "")); // no cable
    if (request.method == "PUT" && request.path == kWifiAdapterPath) {
        if (auto power = elementText(request.body, "dd:Power")) {
            // Exactly "on" switches the adapter on; any other text switches it off.
            m_adapterOn = *power == "on";
            ++m_powerWrites;
        }
        return xmlAnswer("");
    }
    if (request.method == "PUT" && request.path == kActiveProfilePath) {
        takeProfile(request.body);
        // Falls through to the simulator, which stores the profile so a
        // later read of it names the new network.
        return std::nullopt;
    }
    return std::nullopt;
}

// Needs `m_mutex` held by the caller. A new profile ends the old association even if it names the
// same network.
void WirelessSetupPrinter::takeProfile(const std::string& body)
{
    m_profileBodies.push_back(body);
    m_associated = false;
    m_keyAccepted = false;
    m_profileSSID = textFromHexadecimal(elementText(body, "wifi:SSID").value_or("")).value_or("");
    m_profileEncryption = elementText(body, "wifi:EncryptionType").value_or("");
    // The pass phrase wins if both are present. With neither, the key is empty, which still does
    // for a network listed with encryption "none".
    std::string keyHex = elementText(body, "wifi:PassPhrase").value_or(elementText(body, "wifi:WepKey").value_or(""));
    auto key = textFromHexadecimal(keyHex);
    // The first entry with this SSID decides, and an unknown SSID leaves the key refused. The
    // encryption that counts is the table's, not the one the profile names.
    for (const auto& network : m_options.networks) {
        if (network.ssid != m_profileSSID)
            continue;
        m_keyAccepted = network.encryption == "none" || (key && *key == network.key);
        break;
    }
    m_adapterReadsLeft = m_options.adapterReadsToAssociate;
}

std::string WirelessSetupPrinter::adaptersDocument() const
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<io:Adapters " << kNamespaces << ">";
    out << "<io:Adapter><io:HardwareConfig><dd:Name>Eth0</dd:Name><dd:DeviceConnectivityPortType>Ethernet</dd:DeviceConnectivityPortType>"
           "<dd:MacAddress>02005E10000A</dd:MacAddress><dd:Power>on</dd:Power><dd:IsConnected>false</dd:IsConnected></io:HardwareConfig>"
           "<map:ResourceNode><map:ResourceLink><dd:ResourceURI>/IoMgmt/Adapters/Eth0</dd:ResourceURI></map:ResourceLink>"
           "<map:ResourceType><io:IoMgmtResourceType>EthernetAdapter</io:IoMgmtResourceType></map:ResourceType></map:ResourceNode></io:Adapter>";
    // Only this adapter follows the state; the entries for Eth0 and Wifi1 are fixed.
    if (m_options.hasWifiAdapter) {
        out << "<io:Adapter><io:HardwareConfig><dd:Name>Wifi0</dd:Name><dd:DeviceConnectivityPortType>Wifi</dd:DeviceConnectivityPortType>"
               "<dd:MacAddress>02005E10000B</dd:MacAddress><dd:Power>"
            << (m_adapterOn ? "on" : "off") << "</dd:Power><dd:IsConnected>" << (m_associated ? "true" : "false") << "</dd:IsConnected>";
        if (m_associated)
            out << "<io:WifiNetwork><wifi:SSID>" << hexadecimal(m_profileSSID) << "</wifi:SSID><wifi:CommunicationMode>infrastructure</wifi:CommunicationMode>"
                << "<wifi:EncryptionType>" << m_profileEncryption << "</wifi:EncryptionType></io:WifiNetwork>";
        out << "</io:HardwareConfig><map:ResourceNode><map:ResourceLink><dd:ResourceURI>/IoMgmt/Adapters/Wifi0</dd:ResourceURI></map:ResourceLink>"
               "<map:ResourceType><io:IoMgmtResourceType>WifiAdapter</io:IoMgmtResourceType></map:ResourceType></map:ResourceNode></io:Adapter>";
    }
    out << "<io:Adapter><io:HardwareConfig><dd:Name>Wifi1</dd:Name><dd:DeviceConnectivityPortType>WifiAccessPoint</dd:DeviceConnectivityPortType>"
           "<dd:MacAddress>02005E10000C</dd:MacAddress><dd:Power>on</dd:Power><dd:IsConnected>true</dd:IsConnected></io:HardwareConfig>"
           "<map:ResourceNode><map:ResourceLink><dd:ResourceURI>/IoMgmt/Adapters/Wifi1</dd:ResourceURI></map:ResourceLink>"
           "<map:ResourceType><io:IoMgmtResourceType>AccessPointAdapter</io:IoMgmtResourceType></map:ResourceType></map:ResourceNode></io:Adapter>";
    out << "</io:Adapters>\n";
    return out.str();
}

// The rank follows the position in the list, not the signal strength: the first network gets 1,
// the second 2. SSIDs go out as hexadecimal and so need no XML escaping, while `encryption` is
// written as it stands.
std::string WirelessSetupPrinter::wifiNetworksDocument(const std::vector<Network>& networks)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<io:WifiNetworks " << kNamespaces << ">";
    int rank = 1;
    for (const auto& network : networks)
        out << "<io:WifiNetwork><wifi:SSID>" << hexadecimal(network.ssid) << "</wifi:SSID>"
            << "<wifi:CommunicationMode>infrastructure</wifi:CommunicationMode><wifi:SignalInfo><wifi:SignalStrength>"
            << network.signalStrength << "</wifi:SignalStrength><wifi:Rank>" << rank++ << "</wifi:Rank></wifi:SignalInfo>"
            << "<wifi:EncryptionType>" << network.encryption << "</wifi:EncryptionType></io:WifiNetwork>";
    out << "</io:WifiNetworks>\n";
    return out.str();
}

// Not const, because a read uses up the link-local count. With `linkLocalReads` at 1, the first
// read after the association gives `linkLocalAddress` and the second the home addresses; at 0 the
// home addresses come at once. The caller holds `m_mutex`.
std::string WirelessSetupPrinter::wifiProtocolsDocument()
{
    if (!m_associated)
        return protocolsDocument("", "");
    if (m_linkLocalReadsLeft > 0) {
        --m_linkLocalReadsLeft;
        return protocolsDocument(m_options.linkLocalAddress, "");
    }
    return protocolsDocument(m_options.homeAddress, m_options.homeIPv6Address);
}

} // namespace testsupport
