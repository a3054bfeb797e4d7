/*
 * Connects the platform's Bonjour service object to the dictionary and address types used for
 * discovery. For discovery information, the service's TXT bytes are decoded to raw values and then
 * passed to the overload that keeps the UTF-8 ones. For a re-confirmation, reconfirmRecord checks
 * the full name and encodes it, and reconfirm asks the platform only when that succeeds.
 */
#include "discovery/bonjour/NSNetService+GBBonjourPrintingExtension.h"

#include <algorithm>

#include "core/network/GBNetworkSettings.h"

namespace NSNetService_GBBonjourPrintingExtension {

::TXTRecordDictionary dictionaryFromTXTRecordData(const platform::Data& txt)
{
    const platform::Value dictionary = platform::NetService::dictionaryFromTXTRecordData(txt);
    const auto* entries = dictionary.asDictionary();
    ::TXTRecordDictionary record;
    // Data that does not decode to a dictionary gives an empty record, not a failure.
    if (!entries)
        return record;
    for (const auto& [key, value] : *entries) {
        // Bytes and text are both stored as bytes; a value of any other kind is left out together
        // with its key.
        if (const auto* bytes = value.asData())
            record.emplace(key, *bytes);
        else if (const auto* text = value.asString())
            record.emplace(key, platform::Data(text->begin(), text->end()));
    }
    return record;
}

std::optional<::TXTRecordDictionary> TXTRecordDictionary(const platform::NetService& service)
{
    if (service.TXTRecordData().empty())
        return std::nullopt;
    return dictionaryFromTXTRecordData(service.TXTRecordData());
}

::DiscoveryInfo bonjourDiscoveryInfo(const platform::NetService& service)
{
    auto record = TXTRecordDictionary(service);
    // The argument is a record here, not a service, so this picks the other overload and does not
    // call itself.
    return record ? bonjourDiscoveryInfo(*record) : ::DiscoveryInfo {};
}

std::vector<std::shared_ptr<MPIPAddress>> IPAddresses(const platform::NetService& service)
{
    std::vector<std::shared_ptr<MPIPAddress>> addresses;
    for (const auto& data : service.addresses()) {
        if (auto address = MPIPAddress::addressWithData(data))
            addresses.push_back(std::move(address));
    }
    // AF_INET6 is the larger number, so descending order puts IPv6 first. The stable sort keeps
    // the service's own order within each family.
    std::stable_sort(addresses.begin(), addresses.end(),
        [](const auto& a, const auto& b) { return a->addressFamily() > b->addressFamily(); });
    return addresses;
}

std::optional<ReconfirmRecord> reconfirmRecord(const std::string& name, const std::string& type, const std::string& domain)
{
    ReconfirmRecord record;
    // Only one dot is added, because the type and the domain are expected to end in their own:
    // "Office" + "." + "_ipp._tcp." + "local.".
    record.fullName = name + "." + type + domain;
    std::vector<std::string> components;
    std::size_t start = 0;
    while (true) {
        const auto dot = record.fullName.find('.', start);
        components.push_back(record.fullName.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    // "Office._ipp._tcp.local." splits into five components, the last of them empty because of the
    // closing dot. A name without that dot is turned down.
    if (components.size() < 5 || !components.back().empty())
        return std::nullopt;
    std::string third = components[2];
    std::transform(third.begin(), third.end(), third.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (third != "_tcp" && third != "_udp")
        return std::nullopt;
    // Starting at 1 leaves out the service's own name. The empty last component brings back the
    // closing dot, as in "_ipp._tcp.local.".
    for (std::size_t i = 1; i < components.size(); ++i) {
        record.recordName += components[i];
        if (i + 1 < components.size())
            record.recordName += ".";
    }
    for (const auto& component : components) {
        // A DNS label holds at most 63 bytes.
        if (component.size() >= 64)
            return std::nullopt;
        // Each label is its length followed by its bytes: "Office" is 6 and then six letters. The
        // empty last component writes the single zero that ends the name.
        record.recordData.push_back(static_cast<std::uint8_t>(component.size()));
        record.recordData.insert(record.recordData.end(), component.begin(), component.end());
    }
    // DNS limits a whole name to 255 bytes, length bytes and closing zero included.
    if (record.recordData.size() > 255)
        return std::nullopt;
    return record;
}

bool reconfirm(const platform::NetService& service)
{
    auto record = reconfirmRecord(service.name(), service.type(), service.domain());
    if (!record)
        return false;
    // The Wi-Fi interface; 0 (any) when there is none.
    auto wifi = GBNetworkSettings::WiFiInterface();
    const std::uint32_t interfaceIndex = wifi ? wifi->index : 0;
    return platform::NetService::reconfirmRecord(interfaceIndex, record->fullName, 12, 1, record->recordData);
}

} // namespace NSNetService_GBBonjourPrintingExtension
