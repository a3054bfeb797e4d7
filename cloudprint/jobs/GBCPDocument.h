#pragma once
// What a cloud print job uploads: the document's bytes and their format
// (a path extension such as "pdf"). The image and PDF documents adopt it.

#include <optional>
#include <string>

#include "platform/foundation/Data.h"

class GBCPDocument {
public:
    virtual ~GBCPDocument() = default;
    // None when the bytes cannot be made.
    [[nodiscard]] virtual std::optional<platform::Data> data() const = 0;
    [[nodiscard]] virtual std::optional<std::string> format() const = 0;
};
