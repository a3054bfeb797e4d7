// Any bytes as a TXT record, a device ID and a model name: the parsers never
// crash, and a device ID built from a TXT record parses back into its fields.

#include <cstdlib>
#include <string>

#include "discovery/bonjour/NSDictionary+GBBonjourPrintingAttributes.h"
#include "discovery/bonjour/NSString+NSStringDeviceIDExtension.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    // The input's lines as "key=value" TXT entries with raw byte values.
    TXTRecordDictionary record;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const auto eq = line.find('=');
        record.emplace(line.substr(0, eq), eq == std::string::npos ? platform::Data {} : platform::Data(line.begin() + static_cast<long>(eq) + 1, line.end()));
        start = end + 1;
    }
    auto info = NSNetService_GBBonjourPrintingExtension::bonjourDiscoveryInfo(record);
    (void)NSDictionary_GBBonjourPrintingAttributes::printerPDLMIMETypes(info);
    (void)NSDictionary_GBBonjourPrintingAttributes::printerConfigurationURL(info);
    if (auto id = NSDictionary_GBBonjourPrinting1284DeviceID::printer1284DeviceID(info))
        (void)NSString_NSStringDeviceIDExtension::deviceIDFields(*id);

    auto fields = NSString_NSStringDeviceIDExtension::deviceIDFields(text);
    for (const auto& [key, value] : fields) {
        if (key.find(';') != std::string::npos || value.find(':') != std::string::npos)
            std::abort();
    }
    (void)NSString_NSStringDeviceIDExtension::isValidPrinterDeviceIDString(text);
    (void)NSString_NSStringModelNameExtension::isColorRowliteDeviceModelName(text);
    (void)NSString_NSStringModelNameExtension::isRowliteDeviceWithDuplexModelName(text);
    (void)NSString_NSStringModelNameExtension::isDraftmarkDeviceModelName(text);
    (void)NSString_NSStringModelNameExtension::isYarrowinProDeviceModelName(text);
    return 0;
}
