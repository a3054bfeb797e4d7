/*
 * Moves a scan area between scanner units, edge fractions and canvas points, with the fractions as
 * the common form. An area enters through knobPositionsForArea, is drawn through
 * selectionForKnobPositions, comes back from a dragged frame through knobPositionsForSelection and
 * leaves as whole scanner units through areaForKnobPositions. The fractions are never rounded, so
 * passing back and forth between canvas and fractions adds no rounding steps. canvasFrame sets the
 * canvas size that scaleFactor and then selectionMinSize build on. No function keeps state.
 */
#include "scanning/layout/MPScanLayoutGeometry.h"

#include <algorithm>
#include <cmath>

namespace MPScanLayoutGeometry {

double nearest(double value)
{
    return std::round(value);
}

platform::Size convertPaperSizeToResolution(platform::Size paperSize, double resolution)
{
    return { nearest(paperSize.width * resolution / kPointsPerInch), nearest(paperSize.height * resolution / kPointsPerInch) };
}

platform::Size convertSizeToPaperFromResolution(platform::Size size, double resolution)
{
    // Dividing by a zero resolution would give infinite dimensions, so the result is a zero size
    // instead.
    if (resolution == 0)
        return {};
    return { nearest(size.width * kPointsPerInch / resolution), nearest(size.height * kPointsPerInch / resolution) };
}

std::optional<KnobPositions> knobPositionsForArea(platform::Point start, platform::Size size, platform::Size maxSize)
{
    if (maxSize.width == 0 || maxSize.height == 0)
        return std::nullopt;
    KnobPositions knobs;
    knobs.top = start.y / maxSize.height;
    // Measured from the far edge: 3300 units from 0 on a bed of 4200 leave 900 / 4200, about
    // 0.214. An area ending past the bed gives a negative fraction, which is not corrected here.
    knobs.bottom = 1.0 - (size.height + start.y) / maxSize.height;
    knobs.left = start.x / maxSize.width;
    knobs.right = 1.0 - (size.width + start.x) / maxSize.width;
    return knobs;
}

platform::Rect areaForKnobPositions(const KnobPositions& knobs, platform::Size maxSize)
{
    const double x = nearest(maxSize.width * knobs.left);
    const double y = nearest(maxSize.height * knobs.top);
    // Origin and size are rounded separately, so their sum can pass the bed by one. On a bed 2550
    // wide with left 0.25 and right 0, x is 637.5 rounded to 638 and the width 1912.5 rounded to
    // 1913, together 2551; the limit brings the width to 1912.
    const double width = std::min(nearest(maxSize.width * (1.0 - knobs.left - knobs.right)), maxSize.width - x);
    const double height = std::min(nearest(maxSize.height * (1.0 - knobs.top - knobs.bottom)), maxSize.height - y);
    return { { x, y }, { width, height } };
}

KnobPositions knobPositionsForSelection(const platform::Rect& selection, const platform::Rect& canvas)
{
    KnobPositions knobs;
    // An empty canvas yields all zeros, which stand for the whole bed, so callers that must keep
    // an earlier selection have to check first.
    if (canvas.width() == 0 || canvas.height() == 0)
        return knobs;
    knobs.left = (selection.origin.x - canvas.minX()) / canvas.width();
    knobs.top = (selection.origin.y - canvas.minY()) / canvas.height();
    knobs.right = 1.0 - (selection.maxX() - canvas.minX()) / canvas.width();
    knobs.bottom = 1.0 - (selection.maxY() - canvas.minY()) / canvas.height();
    return knobs;
}

platform::Rect selectionForKnobPositions(const KnobPositions& knobs, const platform::Rect& canvas)
{
    const double x = canvas.minX() + canvas.width() * knobs.left;
    const double y = canvas.minY() + canvas.height() * knobs.top;
    // The right fraction fixes the far edge and the width follows from it: on a canvas 300 wide,
    // left 0.1 and right 0.4 give edges at 30 and 180, so a width of 150.
    const double width = canvas.minX() + canvas.width() * (1.0 - knobs.right) - x;
    const double height = canvas.minY() + canvas.height() * (1.0 - knobs.bottom) - y;
    return { { x, y }, { width, height } };
}

platform::Rect canvasFrame(const platform::Rect& viewFrame, platform::Size maxSize, double maximumPaperHeight, bool tablet)
{
    if (viewFrame.isEmpty() || maxSize.width <= 0 || maxSize.height <= 0)
        return {};
    const double insetWidth = viewFrame.width() - 2 * kCanvasInset;
    const double insetHeight = viewFrame.height() - 2 * kCanvasInset;
    if (insetWidth <= 0 || insetHeight <= 0)
        return {};
    double scale = maxSize.width / insetWidth;
    // The scale is scanner units per point, so the larger of the two gives the smaller canvas and
    // satisfies both limits.
    if (tablet && scale < maximumPaperHeight / insetHeight)
        scale = maximumPaperHeight / insetHeight;
    return { { 0, 0 }, { std::ceil(maxSize.width / scale), std::ceil(maxSize.height / scale) } };
}

platform::Point scaleFactor(platform::Size maxSize, const platform::Rect& canvas)
{
    // A neutral factor avoids a division by zero.
    if (canvas.width() == 0 || canvas.height() == 0)
        return { 1, 1 };
    return { maxSize.width / canvas.width(), maxSize.height / canvas.height() };
}

platform::Size selectionMinSize(platform::Size minSize, platform::Point factor)
{
    // A factor of zero or less skips the division and leaves the fixed minimum to decide.
    const double width = factor.x > 0 ? minSize.width / factor.x : 0;
    const double height = factor.y > 0 ? minSize.height / factor.y : 0;
    return { std::max(width, kMinimumSelectionPoints), std::max(height, kMinimumSelectionPoints) };
}

platform::Rect areaInsideBed(platform::Point start, platform::Size size, platform::Size minSize, platform::Size maxSize)
{
    if (maxSize.width <= 0 || maxSize.height <= 0)
        return { start, size };
    const auto fit = [](double length, double smallest, double largest) {
        // Written as a negation so that NaN, for which every comparison is false, also becomes the
        // bed's dimension.
        if (!(length > 0))
            return largest;
        // std::clamp needs its lower bound not to exceed the upper one, so a smallest area larger
        // than the bed is cut down to the bed first.
        return std::clamp(length, std::min(std::max(smallest, 0.0), largest), largest);
    };
    const double width = fit(size.width, minSize.width, maxSize.width);
    const double height = fit(size.height, minSize.height, maxSize.height);
    const auto place = [](double origin, double length, double largest) {
        // Relies on the length having been fitted already: it is at most the bed's, so the upper
        // bound cannot be negative. An infinite or NaN start becomes 0.
        return std::isfinite(origin) ? std::clamp(origin, 0.0, largest - length) : 0.0;
    };
    return { { place(start.x, width, maxSize.width), place(start.y, height, maxSize.height) }, { width, height } };
}

} // namespace MPScanLayoutGeometry
