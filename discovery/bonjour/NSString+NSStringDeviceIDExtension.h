#pragma once
// Reading IEEE-1284 device IDs ("MFG:VQ;MDL:...;CLS:PRINTER").

#include <map>
#include <string>
#include <string_view>

namespace NSString_NSStringDeviceIDExtension {

// The fields of a device ID: pieces between ";" that split at ":" into
// exactly two parts, stored as written (a later key replaces an earlier one).
std::map<std::string, std::string, std::less<>> deviceIDFields(std::string_view deviceID);

// Whether the device ID names the maker and the printer class.
bool isValidPrinterDeviceIDString(std::string_view deviceID);

} // namespace NSString_NSStringDeviceIDExtension
