#pragma once
// The arithmetic of the scan layout: paper sizes in points against scanner
// units (three-hundredths of an inch), the four knob positions (each edge's
// distance from the same edge of the bed, as a fraction of the bed) against
// an area in scanner units or a rectangle on the canvas, and the canvas
// frame that fits the bed into the view. Pure functions; any thread.

#include <optional>

#include "platform/graphics/Geometry.h"

namespace MPScanLayoutGeometry {

inline constexpr double kScannerUnitsPerInch = 300.0;
inline constexpr double kPointsPerInch = 72.0;
// Space kept around the canvas inside the view.
inline constexpr double kCanvasInset = 16.0;
// The selection frame is never smaller than this on screen.
inline constexpr double kMinimumSelectionPoints = 40.0;

// Halves away from zero.
[[nodiscard]] double nearest(double value);

// Each dimension × resolution / 72, to the nearest whole number.
[[nodiscard]] platform::Size convertPaperSizeToResolution(platform::Size paperSize, double resolution);
// Each dimension × 72 / resolution, to the nearest whole number.
[[nodiscard]] platform::Size convertSizeToPaperFromResolution(platform::Size size, double resolution);

struct KnobPositions {
    double top { 0 };
    double bottom { 0 };
    double left { 0 };
    double right { 0 };
    bool operator==(const KnobPositions&) const = default;
};

// The positions of an area on a bed of maxSize; none when the bed has a
// zero dimension (the positions then stay as they were).
[[nodiscard]] std::optional<KnobPositions> knobPositionsForArea(platform::Point start, platform::Size size, platform::Size maxSize);
// The area in scanner units that the positions select on a bed of maxSize,
// kept inside the bed.
[[nodiscard]] platform::Rect areaForKnobPositions(const KnobPositions& knobs, platform::Size maxSize);
// The positions of a selection rectangle on the canvas frame.
[[nodiscard]] KnobPositions knobPositionsForSelection(const platform::Rect& selection, const platform::Rect& canvasFrame);
// The selection rectangle of the positions on the canvas frame.
[[nodiscard]] platform::Rect selectionForKnobPositions(const KnobPositions& knobs, const platform::Rect& canvasFrame);

// The canvas at the origin, sized so that the bed fills the view's width
// less the insets; on a tablet, never so large that the tallest fixed
// paper (in scanner units) overflows the inset height. Zero for an empty
// view frame or a bed with a zero dimension.
[[nodiscard]] platform::Rect canvasFrame(const platform::Rect& viewFrame, platform::Size maxSize, double maximumPaperHeight, bool tablet);
// Scanner units per canvas point, horizontally and vertically.
[[nodiscard]] platform::Point scaleFactor(platform::Size maxSize, const platform::Rect& canvasFrame);
// The scanner's smallest area on screen, at least 40 points each way.
[[nodiscard]] platform::Size selectionMinSize(platform::Size minSize, platform::Point scaleFactor);

// An area brought inside a bed of maxSize: a zero or negative dimension
// becomes the bed's, a dimension is kept between the smallest area's and
// the bed's, and the start moves so that the area ends on the bed.
// Unchanged when the bed has a zero dimension.
[[nodiscard]] platform::Rect areaInsideBed(platform::Point start, platform::Size size, platform::Size minSize, platform::Size maxSize);

} // namespace MPScanLayoutGeometry
