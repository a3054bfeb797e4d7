#pragma once
// Shapes the boundary views share: the default quadrilateral (the whole
// displayed image less a small margin) and the eight points of a
// quadrilateral's four sides, and the colours and widths they draw with.
// Plain functions; thread-safe.

#include <array>
#include <string_view>

#include "libQuadrixKernel/common/KernelTypes.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace capture_views {

// Corners kMargin view points inside a displayed image of `width` x
// `height` view points, in image pixels (divided by `scale`). `m_bvalid`
// is left as it was.
void fillDefaultQuad(QXQuadrilateral& quad, float width, float height, float scale);
// True when either displayed side is too short to place a quadrilateral.
[[nodiscard]] bool hasNoProperDimensions(float width, float height);

// The four sides as segments: top-left, top-right, top-right,
// bottom-right, bottom-right, bottom-left, bottom-left, top-left.
using SidePoints = std::array<platform::Point, 8>;
[[nodiscard]] SidePoints sidePoints(const QXQuadrilateral& quad);

// The quadrilateral's lines and dots.
[[nodiscard]] platform::Color quadLineColor();
// The lines that move with the finger.
[[nodiscard]] platform::Color movingLineColor();
constexpr double kLineWidth = 2.0;
constexpr double kDotRadius = 10;

// Texts of things that went wrong, for the developer only; discarded.
void debugTrace(std::string_view text);

} // namespace capture_views
