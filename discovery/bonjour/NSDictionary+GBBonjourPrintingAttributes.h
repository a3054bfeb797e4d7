#pragma once
// Printing attributes of a Bonjour discovery-information dictionary (TXT
// keys with string values), and the building of that dictionary from the
// raw TXT record.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"

// A TXT record as the DNS-SD layer gives it: keys and raw byte values.
using TXTRecordDictionary = std::map<std::string, platform::Data, std::less<>>;
// Discovery information: the same keys with UTF-8 string values.
using DiscoveryInfo = std::map<std::string, std::string, std::less<>>;

namespace NSNetService_GBBonjourPrintingExtension {

// The value under `key` decoded as UTF-8; nothing when absent or invalid.
std::optional<std::string> stringFromTXTRecord(const ::TXTRecordDictionary& record, std::string_view key);

// Every key whose value decodes as UTF-8, with its string value. (The
// record itself comes from the platform's Bonjour service, see
// NSNetService+GBBonjourPrintingExtension.h.)
::DiscoveryInfo bonjourDiscoveryInfo(const ::TXTRecordDictionary& record);

} // namespace NSNetService_GBBonjourPrintingExtension

namespace NSDictionary_GBBonjourPrintingAttributes {

std::optional<std::string> printerQueueName(const ::DiscoveryInfo& info);
std::optional<std::string> printerLocationNote(const ::DiscoveryInfo& info);
std::optional<std::string> printerMakeAndModelDescription(const ::DiscoveryInfo& info);
std::optional<std::string> printerPPDProduct(const ::DiscoveryInfo& info);
// The "pdl" value split at every "," (no trimming).
std::optional<std::vector<std::string>> printerPDLMIMETypes(const ::DiscoveryInfo& info);
// The "adminurl" value when it reads as a URL.
std::optional<std::string> printerConfigurationURL(const ::DiscoveryInfo& info);

} // namespace NSDictionary_GBBonjourPrintingAttributes

namespace NSDictionary_GBBonjourPrinting1284DeviceID {

std::optional<std::string> printerManufacturer(const ::DiscoveryInfo& info);
std::optional<std::string> printerModel(const ::DiscoveryInfo& info);
// The IEEE-1284 device ID built from the "usb_" keys, nothing when none is present.
std::optional<std::string> printer1284DeviceID(const ::DiscoveryInfo& info);

} // namespace NSDictionary_GBBonjourPrinting1284DeviceID
