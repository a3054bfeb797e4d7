/*
 * Turns the bytes of a captured job into facts a test can check. Both entry points parse the
 * stream into items and decode those into pages of rows keyed by their vertical position; one then
 * reports row counts and widths, the other paints each page into RGB pixels. A parse failure gives
 * no pages, while a raster error is passed on beside whatever pages were decoded.
 */
#include "printui/testing/RawJobDecoding.h"

#include <algorithm>

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/PCLStream.h"

namespace printui_testing {

namespace raw_job_decoding_detail {

using trux::testing::Bytes;

// The highest bit of a byte is its leftmost pixel: x = 10 tests mask 0x20 of byte 1. Past the end
// of a short plane there is no ink.
bool inked(const Bytes& plane, std::size_t x)
{
    const std::size_t byte = x / 8;
    return byte < plane.size() && (plane[byte] & (0x80 >> (x % 8)));
}

std::uint8_t unlessInked(bool ink) { return ink ? 0 : 0xFF; }

// One page of the printer language: pixel rows (three bytes a pixel, with
// or without a bit plane of black before them), or bit planes of black;
// cyan, magenta, yellow; or black, cyan, magenta, yellow.
PagePixels pixelsOfPCLPage(const trux::testing::DecodedPage& page, std::string& error)
{
    // A page without rows comes back as 0 by 0 pixels, and that is no error.
    PagePixels out;
    if (page.rows.empty())
        return out;
    const bool pixelRows = page.method == 10 || page.method == 12;
    std::size_t width = page.widthPixels > 0 ? std::size_t(page.widthPixels) : 0;
    if (!width) {
        // Without a declared width the widest plane of the page decides: 300 bytes make 100 pixels
        // in pixel rows, but 2400 in a bit plane.
        for (const auto& [y, planes] : page.rows)
            for (const Bytes& plane : planes)
                width = std::max(width, pixelRows ? plane.size() / 3 : plane.size() * 8);
        out.widthGranularity = pixelRows ? 1 : 8;
    }
    // Rows are ordered by position, so the last key gives the height: rows 0 and 5 alone make a
    // page 6 high, with rows 1 to 4 left white.
    const long last = page.rows.rbegin()->first;
    if (page.rows.begin()->first < 0 || !width) {
        error = "a page without a raster width or with rows above its top";
        return out;
    }
    out.width = width;
    out.height = std::size_t(last) + 1;
    out.pixels.assign(out.width * out.height, RGB {});
    for (const auto& [y, planes] : page.rows) {
        RGB* row = &out.pixels[std::size_t(y) * width];
        if (pixelRows) {
            // The pixel row comes last; a bit plane of black may come before it.
            const Bytes& p = planes.back();
            for (std::size_t x = 0; x < std::min(width, p.size() / 3); ++x)
                row[x] = { p[3 * x], p[3 * x + 1], p[3 * x + 2] };
            if (planes.size() == 2)
                for (std::size_t x = 0; x < width; ++x)
                    if (inked(planes.front(), x))
                        row[x] = { 0, 0, 0 };
            continue;
        }
        // Stops at the first row with another plane count; the rows painted before it stay in the
        // returned page.
        if (planes.size() != 1 && planes.size() != 3 && planes.size() != 4) {
            error = "rows of " + std::to_string(planes.size()) + " planes";
            return out;
        }
        // One plane is black alone, three are colours without black, and four start with black,
        // which moves the colours up by one.
        const Bytes* black = planes.size() == 3 ? nullptr : &planes[0];
        const std::size_t firstColour = planes.size() == 4 ? 1 : 0;
        for (std::size_t x = 0; x < width; ++x) {
            const bool k = black && inked(*black, x);
            if (planes.size() == 1) {
                row[x] = { unlessInked(k), unlessInked(k), unlessInked(k) };
                continue;
            }
            const bool c = inked(planes[firstColour], x), m = inked(planes[firstColour + 1], x), ye = inked(planes[firstColour + 2], x);
            // Each ink takes away its opposite light: cyan clears red, magenta green and yellow
            // blue, so cyan with yellow leaves { 0, 0xFF, 0 }. Black clears all three.
            row[x] = { unlessInked(k || c), unlessInked(k || m), unlessInked(k || ye) };
        }
    }
    return out;
}

} // namespace raw_job_decoding_detail

DecodedRawJob decodeRawJob(const RawJobListener::Job& job)
{
    DecodedRawJob result;
    std::vector<trux::testing::PCLItem> items;
    if (!trux::testing::ParsePCL(std::string(job.bytes.begin(), job.bytes.end()), items)) {
        result.error = "the stream ends inside a command";
        return result;
    }
    auto decoded = trux::testing::DecodeRaster(items);
    result.error = decoded.error;
    result.pageCount = decoded.pages.size();
    for (const auto& page : decoded.pages) {
        std::size_t widest = 0;
        for (const auto& [row, planes] : page.rows)
            for (const auto& plane : planes)
                widest = std::max(widest, plane.size());
        result.rowCounts.push_back(page.rows.size());
        result.rowBytes.push_back(widest);
    }
    return result;
}

PixelJob decodeRawJobPixels(const RawJobListener::Job& job)
{
    const std::string bytes(job.bytes.begin(), job.bytes.end());
    PixelJob result;
    std::vector<trux::testing::PCLItem> items;
    if (!trux::testing::ParsePCL(bytes, items)) {
        result.error = "the stream ends inside a command";
        return result;
    }
    auto decoded = trux::testing::DecodeRaster(items);
    result.error = decoded.error;
    for (const auto& page : decoded.pages) {
        std::string error;
        // The page is added even when it failed, so page indexes keep matching the decoded ones;
        // only the first error is kept.
        result.pages.push_back(raw_job_decoding_detail::pixelsOfPCLPage(page, error));
        if (result.error.empty() && !error.empty())
            result.error = error;
    }
    return result;
}

} // namespace printui_testing
