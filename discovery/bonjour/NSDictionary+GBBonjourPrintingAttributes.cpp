/*
 * Turns a Bonjour TXT record into a dictionary of strings and reads printer attributes from it.
 * Values that are not valid UTF-8 are dropped while the dictionary is built, so the accessors deal
 * with text alone and report a missing key as nothing. The device ID is assembled from the "usb_"
 * entries of the same dictionary. The functions keep no state and return copies.
 */
#include "discovery/bonjour/NSDictionary+GBBonjourPrintingAttributes.h"

#include <algorithm>
#include <cctype>

#include "discovery/bonjour/UTF8.h"
#include "platform/foundation/URL.h"

namespace NSNetService_GBBonjourPrintingExtension {

std::optional<std::string> stringFromTXTRecord(const ::TXTRecordDictionary& record, std::string_view key)
{
    auto it = record.find(key);
    if (it == record.end())
        return std::nullopt;
    // A value with broken bytes is reported just like an absent key, so callers cannot tell the
    // two apart.
    if (!::isValidUTF8(it->second.data(), it->second.size()))
        return std::nullopt;
    return std::string(it->second.begin(), it->second.end());
}

::DiscoveryInfo bonjourDiscoveryInfo(const ::TXTRecordDictionary& record)
{
    ::DiscoveryInfo info;
    for (const auto& [key, value] : record) {
        // Goes back through the lookup by key, so the UTF-8 rule is kept in one place.
        if (auto text = stringFromTXTRecord(record, key))
            info.emplace(key, std::move(*text));
    }
    return info;
}

} // namespace NSNetService_GBBonjourPrintingExtension

namespace {

// A key that is present with an empty value gives "", not nothing.
std::optional<std::string> lookup(const ::DiscoveryInfo& info, std::string_view key)
{
    auto it = info.find(key);
    if (it == info.end())
        return std::nullopt;
    return it->second;
}

} // namespace

namespace NSDictionary_GBBonjourPrintingAttributes {

std::optional<std::string> printerQueueName(const ::DiscoveryInfo& info) { return lookup(info, "rp"); }
std::optional<std::string> printerLocationNote(const ::DiscoveryInfo& info) { return lookup(info, "note"); }
std::optional<std::string> printerMakeAndModelDescription(const ::DiscoveryInfo& info) { return lookup(info, "ty"); }
std::optional<std::string> printerPPDProduct(const ::DiscoveryInfo& info) { return lookup(info, "product"); }

std::optional<std::vector<std::string>> printerPDLMIMETypes(const ::DiscoveryInfo& info)
{
    auto pdl = lookup(info, "pdl");
    if (!pdl)
        return std::nullopt;
    std::vector<std::string> types;
    std::size_t start = 0;
    // The last piece is stored before the loop ends, so empty pieces are kept: "a,,b" gives "a",
    // "" and "b", and an empty value gives one empty string.
    while (true) {
        auto comma = pdl->find(',', start);
        types.push_back(pdl->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return types;
}

std::optional<std::string> printerConfigurationURL(const ::DiscoveryInfo& info)
{
    auto url = lookup(info, "adminurl");
    // Parsing serves only as a test; the text is returned as it was stored.
    if (!url || !platform::URL::parse(*url))
        return std::nullopt;
    return url;
}

} // namespace NSDictionary_GBBonjourPrintingAttributes

namespace NSDictionary_GBBonjourPrinting1284DeviceID {

std::optional<std::string> printerManufacturer(const ::DiscoveryInfo& info) { return lookup(info, "usb_MFG"); }
std::optional<std::string> printerModel(const ::DiscoveryInfo& info) { return lookup(info, "usb_MDL"); }

std::optional<std::string> printer1284DeviceID(const ::DiscoveryInfo& info)
{
    // The order of this list is the order of the fields in the ID. Each key must begin with the
    // four characters "usb_", which are cut off below.
    static constexpr const char* kKeys[] = { "usb_MFG", "usb_MDL", "usb_CMD", "usb_CLS", "usb_DES", "usb_SN", "usb_S",
        "usb_J", "usb_Z" };
    std::string id;
    bool appended = false;
    for (const char* key : kKeys) {
        auto value = lookup(info, key);
        if (!value)
            continue;
        id += std::string_view(key).substr(4);
        id += ':';
        id += *value;
        id += ';';
        appended = true;
    }
    if (!appended)
        return std::nullopt;
    // Drops the ";" after the last field: "MFG:VQ;CLS:PRINTER;" becomes "MFG:VQ;CLS:PRINTER".
    if (id.size() >= 2)
        id.pop_back();
    return id;
}

} // namespace NSDictionary_GBBonjourPrinting1284DeviceID
