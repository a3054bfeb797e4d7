/*
 * Builds outlines as lists of elements, with arcs and ellipses turned into cubic Beziers, so a
 * reader of the list meets only moves, lines, curves and closes. Each factory fills a local path
 * and returns it by value. The rounded rectangle gets its corners from arc, which also joins them
 * with straight edges.
 */
#include "platform/graphics/Path.h"

#include <cmath>
#include <numbers>

namespace platform {

Path Path::rect(const Rect& r)
{
    Path p;
    p.moveTo({ r.minX(), r.minY() });
    p.lineTo({ r.maxX(), r.minY() });
    p.lineTo({ r.maxX(), r.maxY() });
    p.lineTo({ r.minX(), r.maxY() });
    p.close();
    return p;
}

Path Path::roundedRect(const Rect& r, double radius)
{
    // Half the shorter side is the limit, so neighbouring corners never overlap: radius 5 on a 10
    // by 4 rectangle becomes 2.
    radius = std::min({ radius, r.width() / 2, r.height() / 2 });
    if (radius <= 0)
        return rect(r);
    const double pi = std::numbers::pi;
    Path p;
    p.moveTo({ r.minX() + radius, r.minY() });
    // No edge is drawn here, because arc first adds a line from the current point to its own
    // start.
    p.arc({ r.maxX() - radius, r.minY() + radius }, radius, -pi / 2, 0);
    p.arc({ r.maxX() - radius, r.maxY() - radius }, radius, 0, pi / 2);
    p.arc({ r.minX() + radius, r.maxY() - radius }, radius, pi / 2, pi);
    p.arc({ r.minX() + radius, r.minY() + radius }, radius, pi, 3 * pi / 2);
    p.close();
    return p;
}

Path Path::ellipse(const Rect& r)
{
    // Four Bezier quarters.
    const double k = 0.5522847498;
    double cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    Path p;
    p.moveTo({ cx + rx, cy });
    p.curveTo({ cx + rx, cy + k * ry }, { cx + k * rx, cy + ry }, { cx, cy + ry });
    p.curveTo({ cx - k * rx, cy + ry }, { cx - rx, cy + k * ry }, { cx - rx, cy });
    p.curveTo({ cx - rx, cy - k * ry }, { cx - k * rx, cy - ry }, { cx, cy - ry });
    p.curveTo({ cx + k * rx, cy - ry }, { cx + rx, cy - k * ry }, { cx + rx, cy });
    p.close();
    return p;
}

void Path::arc(Point c, double radius, double a0, double a1)
{
    // Split into pieces of at most a quarter turn, each one cubic Bezier.
    const double quarter = std::numbers::pi / 2;
    // The 1e-9 keeps rounding error from adding a piece to an exact quarter turn; at least one
    // piece avoids dividing by zero when a0 equals a1.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(a1 - a0) / quarter - 1e-9)));
    double step = (a1 - a0) / pieces;
    Point start { c.x + radius * std::cos(a0), c.y + radius * std::sin(a0) };
    if (m_elements.empty())
        moveTo(start);
    else
        lineTo(start);
    for (int i = 0; i < pieces; ++i) {
        double s = a0 + i * step, e = s + step;
        // Takes the sign of the sweep, so the control points also suit a decreasing angle; a
        // quarter turn gives about 0.5523, as in ellipse.
        double k = 4.0 / 3.0 * std::tan((e - s) / 4);
        Point p0 { c.x + radius * std::cos(s), c.y + radius * std::sin(s) };
        Point p3 { c.x + radius * std::cos(e), c.y + radius * std::sin(e) };
        Point c1 { p0.x - k * radius * std::sin(s), p0.y + k * radius * std::cos(s) };
        Point c2 { p3.x + k * radius * std::sin(e), p3.y - k * radius * std::cos(e) };
        curveTo(c1, c2, p3);
    }
}

} // namespace platform
