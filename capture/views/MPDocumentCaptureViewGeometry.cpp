/*
 * Places and measures the quadrilateral for the boundary views. The default corners are worked out
 * in view points, then divided by the scale, so the caller must pass a scale other than 0.
 */
#include "capture/views/MPDocumentCaptureViewGeometry.h"

#include <cmath>

namespace capture_views {

namespace {
constexpr float kMargin = 4;
constexpr float kSmallestSide = 1.1920929e-07f;
} // namespace

void fillDefaultQuad(QXQuadrilateral& quad, float width, float height, float scale)
{
    const float left = kMargin / scale, top = kMargin / scale;
    // The inner width is cut to whole view points: 99.75 wide gives 4 + trunc(91.75) = 95, then 95
    // / scale.
    const float right = (kMargin + std::trunc(width - 2 * kMargin)) / scale;
    const float bottom = (kMargin + std::trunc(height - 2 * kMargin)) / scale;
    quad.topLeft = { left, top };
    quad.topRight = { right, top };
    quad.bottomRight = { right, bottom };
    quad.bottomLeft = { left, bottom };
}

bool hasNoProperDimensions(float width, float height)
{
    return std::fabs(width) < kSmallestSide || std::fabs(height) < kSmallestSide;
}

SidePoints sidePoints(const QXQuadrilateral& quad)
{
    const auto p = [](const QXPoint& q) { return platform::Point { q.x, q.y }; };
    // Inner corners appear twice because each pair of entries is one separate segment; the last
    // returns to the top left.
    return { p(quad.topLeft), p(quad.topRight), p(quad.topRight), p(quad.bottomRight), p(quad.bottomRight),
        p(quad.bottomLeft), p(quad.bottomLeft), p(quad.topLeft) };
}

platform::Color quadLineColor() { return platform::Color(0.18, 0.59, 0.86, 1.0); }

platform::Color movingLineColor() { return platform::Color(1.0, 1.0, 0.0, 0.5); }

void debugTrace(std::string_view) { }

} // namespace capture_views
