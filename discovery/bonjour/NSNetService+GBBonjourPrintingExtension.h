#pragma once
// The TXT record of a Bonjour service as strings, its addresses as
// MPIPAddress objects (IPv6 first), and the re-confirmation of its record.
// Called on the thread the service lives on (NetService.h).

#include <memory>
#include <optional>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "discovery/bonjour/NSDictionary+GBBonjourPrintingAttributes.h"
#include "platform/net/NetService.h"

namespace NSNetService_GBBonjourPrintingExtension {

// TXT record bytes as keys and raw values (the platform's decoding).
::TXTRecordDictionary dictionaryFromTXTRecordData(const platform::Data& txt);
// Nothing when the service has no TXT record data.
std::optional<::TXTRecordDictionary> TXTRecordDictionary(const platform::NetService& service);
// Every key whose value decodes as UTF-8; empty without a TXT record.
::DiscoveryInfo bonjourDiscoveryInfo(const platform::NetService& service);
std::vector<std::shared_ptr<MPIPAddress>> IPAddresses(const platform::NetService& service);

// The record name and data a re-confirmation asks about, or nothing when the
// service's full name does not qualify.
struct ReconfirmRecord {
    std::string fullName;   // "Office printer._pdl-datastream._tcp.local."
    std::string recordName; // "_pdl-datastream._tcp.local."
    platform::Data recordData; // the full name in DNS wire form
};
std::optional<ReconfirmRecord> reconfirmRecord(const std::string& name, const std::string& type, const std::string& domain);
// Asks the DNS-SD layer to check the service's record again.
bool reconfirm(const platform::NetService& service);

} // namespace NSNetService_GBBonjourPrintingExtension
