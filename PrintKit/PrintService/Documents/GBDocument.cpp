/*
 * Converts the paper's page size from points, 72 to the inch, to whole device pixels, and yields
 * zero when the settings or the paper are missing.
 */
#include "PrintKit/PrintService/Documents/GBDocument.h"

#include <cmath>

PLATFORM_DEFINE_CLASS(GBDocument);

platform::Size GBDocument::imageableAreaWithOutputDPI(platform::Size dpi) const
{
    auto paper = m_printInfo ? m_printInfo->paper() : nullptr;
    platform::Rect page = paper ? paper->pageRect() : platform::Rect();
    // In 32-bit floats, as the printers' own arithmetic does.
    float width = std::floor(static_cast<float>(dpi.width) * static_cast<float>(page.width()) / 72.0f);
    // A height of 792 points at 300 dpi gives 3300.
    float height = std::floor(static_cast<float>(dpi.height) * static_cast<float>(page.height()) / 72.0f);
    return { width, height };
}
