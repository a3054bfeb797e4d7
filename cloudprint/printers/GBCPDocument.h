#pragma once
// What a cloud print job uploads of a document: its bytes and the name of
// their format.

#include <optional>
#include <string>

#include "platform/foundation/Data.h"

class GBCPDocument {
public:
    virtual ~GBCPDocument() = default;
    // The bytes to upload; none when they cannot be had.
    [[nodiscard]] virtual std::optional<platform::Data> data() = 0;
    [[nodiscard]] virtual std::string format() const = 0;
};
