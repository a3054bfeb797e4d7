/*
 * Encodes bytes as Base64 text; the data form copies that text's characters into bytes, so the
 * string form's check for empty input serves both.
 */
#include "core/security/MPBase64Encoder.h"

#include "platform/foundation/Base64.h"

std::optional<platform::Data> MPBase64Encoder::encodedDataFromData(const platform::Data& data)
{
    auto text = encodedStringFromData(data);
    if (!text)
        return std::nullopt;
    return platform::Data(text->begin(), text->end());
}

std::optional<std::string> MPBase64Encoder::encodedStringFromData(const platform::Data& data)
{
    if (data.empty())
        return std::nullopt;
    return platform::Base64::encode(data);
}
