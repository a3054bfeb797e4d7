#pragma once
// Two operations on single PDF pages for the print settings, previews and
// image code: the page's displayed size and a bitmap image of the page.
// Pure functions; any thread that may use the page.

#include <memory>

#include "platform/graphics/Image.h"
#include "platform/graphics/PDFFile.h"

class MPPDFHelper {
public:
    // The media box's size turned by the page's rotation, in points.
    static platform::Size pageSizeWithPDFPage(const platform::PDFPage& page);
    // The page drawn on white at `scaleFactor` (the image's points are
    // the page's points times the factor, rounded to whole pixels); null
    // without a page or when the bitmap cannot be had: no area, or more
    // than kMaximumBitmapSide pixels across (the bitmap library's own
    // limit).
    static constexpr double kMaximumBitmapSide = 32767;
    static std::shared_ptr<platform::Image> imageWithPDFPage(const platform::PDFPage* page, float scaleFactor);
};
