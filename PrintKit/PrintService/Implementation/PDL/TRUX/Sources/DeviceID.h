#pragma once
// Parsing of IEEE-1284 device IDs as the kit reads them. A device ID buffer
// starts with a 2-byte length, the text proper follows.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KitTypes.h"

#include <cstddef>
#include <string>

namespace trux {

struct ParsedDeviceID {
    std::string model;
    int32_t level = 0;
    std::string status;
};

// Value of one hexadecimal digit (either case), or -1.
int HexDigitValue(char c);

// True when the text holds a manufacturer and a model key.
bool LooksLikeDeviceID(const char* text, size_t length);

// Parses a device ID text (without its length prefix). 0 or 33.
Result ParseDeviceID(const std::string& text, ParsedDeviceID& out);

// The device ID text after the 2-byte length of a cached buffer.
std::string DeviceIDText(const unsigned char* buffer, size_t length);

// The status character `offset` places after ";S:" read as a hexadecimal
// digit; -1 when there is no such field or character, or it is no digit.
int StatusFieldDigit(const std::string& deviceID, size_t offset);

} // namespace trux
