/*
 * Draws the demo scanner's page and encodes it as JPEG. pixelSize turns a scan area and a
 * resolution into whole pixels. JPEGData takes such a size, scales the drawing context so the page
 * is 850 units wide, has drawPage paint in those units, and compresses the finished bitmap.
 * Nothing is kept between calls.
 */
#include "devices/virtual/MPVirtualScanPage.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/GraphicsContext.h"

namespace MPVirtualScanPage {

namespace virtual_scan_page_detail {

constexpr double kJPEGQuality = 0.85;
// The drawing's own units: a Letter-sized sheet of 850 × 1100.
constexpr double kUnitsWide = 850;

double clampResolution(double dpi)
{
    // Written as a negation so that NaN is caught along with zero and negative values; all of
    // these give 300, whereas a small positive value such as 50 is raised to 75.
    if (!(dpi > 0))
        return kMaxResolution;
    return std::clamp(dpi, kMinResolution, kMaxResolution);
}

platform::Color shade(const platform::Color& color, bool gray)
{
    if (!gray)
        return color;
    // The weights add up to 1, so white stays white. The title bar's blue (0.16, 0.29, 0.48)
    // becomes a grey of about 0.27.
    double luma = 0.299 * color.red() + 0.587 * color.green() + 0.114 * color.blue();
    return platform::Color(luma, luma, luma, color.alpha());
}

void drawPage(platform::GraphicsContext& context, double unitsHigh, bool gray)
{
    auto fill = [&](const platform::Color& color, const platform::Rect& rect) {
        context.setFillColor(shade(color, gray));
        context.fillRect(rect);
    };
    fill(platform::Color::whiteColor(), { 0, 0, kUnitsWide, unitsHigh });
    // Title bar and a subtitle.
    fill(platform::Color(0.16, 0.29, 0.48), { 75, 75, 700, 60 });
    fill(platform::Color(0.55, 0.55, 0.55), { 75, 155, 380, 18 });
    // A picture block beside the first paragraph.
    fill(platform::Color(0.85, 0.55, 0.20), { 520, 210, 255, 170 });
    fill(platform::Color(0.30, 0.60, 0.35), { 540, 300, 215, 60 });
    // Lines of text: grey bars of varying length down the page.
    const double widths[] = { 420, 400, 425, 380, 410, 300 };
    double y = 215;
    // Stopping 120 units above the bottom keeps the bars clear of the footer rule, which lies at
    // 95.
    for (int line = 0; y + 12 < unitsHigh - 120; ++line) {
        // Beside the picture block the longest bar ends at 75 + 425 = 500, short of the block's
        // edge at 520. From 390 down, past the block's end at 380, bars gain 280 and reach 780 at
        // most, inside the frame's edge at 800.
        double width = y < 390 ? widths[line % 6] : widths[line % 6] + 280;
        if (line % 7 == 6) {
            y += 22; // a paragraph break
            continue;
        }
        fill(platform::Color(0.35, 0.35, 0.35), { 75, y, width, 11 });
        y += 24;
    }
    // A thin frame inside the margins and a footer rule.
    context.setStrokeColor(shade(platform::Color(0.16, 0.29, 0.48), gray));
    context.setLineWidth(2);
    context.strokeRect({ 50, 50, kUnitsWide - 100, unitsHigh - 100 });
    fill(platform::Color(0.55, 0.55, 0.55), { 75, unitsHigh - 95, 700, 4 });
}

} // namespace virtual_scan_page_detail

platform::Size pixelSize(platform::Size area, platform::Size resolution)
{
    using virtual_scan_page_detail::clampResolution;
    // One side that is zero, negative or NaN replaces the whole area, not just that side.
    if (!(area.width > 0 && area.height > 0))
        area = kLetterArea;
    area.width = std::min(area.width, kPlatenArea.width);
    area.height = std::min(area.height, kPlatenArea.height);
    // Each axis uses its own resolution. Letter's width at 75 dpi is 2550 * 75 / 300 = 637.5,
    // rounded to 638.
    return { std::round(area.width * clampResolution(resolution.width) / 300),
        std::round(area.height * clampResolution(resolution.height) / 300) };
}

std::optional<platform::Data> JPEGData(platform::Size pixels, bool gray)
{
    // pixelSize can round a tiny area down to 0: a width of 1 at 75 dpi is 0.25 pixels.
    if (!(pixels.width >= 1 && pixels.height >= 1))
        return std::nullopt;
    auto renderer = platform::ImageRenderer::create(pixels, 1, true);
    if (!renderer)
        return std::nullopt;
    auto& context = renderer->context();
    // One scale serves both axes, so shapes are not stretched; a different height only makes the
    // page longer or shorter. At 2550 × 3300 pixels the scale is 3 and the page is 1100 units
    // high.
    const double scale = pixels.width / virtual_scan_page_detail::kUnitsWide;
    context.scale(scale, scale);
    virtual_scan_page_detail::drawPage(context, pixels.height / scale, gray);
    auto image = renderer->takeImage();
    if (!image)
        return std::nullopt;
    platform::Data jpeg = image->jpegData(virtual_scan_page_detail::kJPEGQuality);
    if (jpeg.empty())
        return std::nullopt;
    return jpeg;
}

} // namespace MPVirtualScanPage
