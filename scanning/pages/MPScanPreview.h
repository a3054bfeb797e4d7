#pragma once
// A screen that previews scanned pages: its owner tells it what the pages
// are called ("document", "image"), a display word it only stores.
// Lives on the main thread.

#include <string>

class MPScanPreview {
public:
    virtual ~MPScanPreview() = default;
    [[nodiscard]] virtual const std::string& inputType() const = 0;
    virtual void setInputType(const std::string& inputType) = 0;
};
