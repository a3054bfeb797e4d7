#pragma once
// Base64 with the standard alphabet and "=" padding, without line breaks
// (Basic authorisation data, OAuth token requests).
// Thread-safe: functions without shared state.

#include <optional>
#include <string>

#include "platform/foundation/Data.h"

class MPBase64Encoder {
public:
    // Nothing for empty data.
    static std::optional<platform::Data> encodedDataFromData(const platform::Data& data);
    static std::optional<std::string> encodedStringFromData(const platform::Data& data);
};
