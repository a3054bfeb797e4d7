/*
 * Works out overlaps, unions, whole-number bounds, inverses and bounding boxes from the edges and
 * coefficients the header defines, and prints the types in braces.
 */
#include "platform/graphics/Geometry.h"

#include <ostream>

namespace platform {

Rect Rect::intersection(const Rect& r) const
{
    double x0 = std::max(minX(), r.minX());
    double y0 = std::max(minY(), r.minY());
    double x1 = std::min(maxX(), r.maxX());
    double y1 = std::min(maxY(), r.maxY());
    // Rectangles that only touch share no area and give the zero rectangle, not an empty one at
    // the shared edge.
    if (x1 <= x0 || y1 <= y0)
        return {};
    return { x0, y0, x1 - x0, y1 - y0 };
}

Rect Rect::unionWith(const Rect& r) const
{
    // An empty rectangle is left out, or a default one would stretch the union to the origin.
    if (isEmpty())
        return r;
    if (r.isEmpty())
        return *this;
    double x0 = std::min(minX(), r.minX());
    double y0 = std::min(minY(), r.minY());
    return { x0, y0, std::max(maxX(), r.maxX()) - x0, std::max(maxY(), r.maxY()) - y0 };
}

Rect Rect::integral() const
{
    double x0 = std::floor(minX()), y0 = std::floor(minY());
    return { x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0 };
}

AffineTransform AffineTransform::inverted() const
{
    // With a zero determinant there is no inverse, and the transform comes back unchanged. Scale
    // 2, 3 with shift 20, 60 has determinant 6 and gives shift -10, -20.
    double det = a * d - b * c;
    if (det == 0)
        return *this;
    return { d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det };
}

Rect AffineTransform::apply(const Rect& r) const
{
    // All four corners are needed, since rotation or shear can make any of them the extreme one.
    Point p[4] = { apply(Point { r.minX(), r.minY() }), apply(Point { r.maxX(), r.minY() }),
        apply(Point { r.minX(), r.maxY() }), apply(Point { r.maxX(), r.maxY() }) };
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Point& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return { x0, y0, x1 - x0, y1 - y0 };
}

std::ostream& operator<<(std::ostream& os, const Point& p) { return os << "{" << p.x << ", " << p.y << "}"; }
std::ostream& operator<<(std::ostream& os, const Size& s) { return os << "{" << s.width << ", " << s.height << "}"; }
std::ostream& operator<<(std::ostream& os, const Rect& r) { return os << "{" << r.origin << ", " << r.size << "}"; }
std::ostream& operator<<(std::ostream& os, const EdgeInsets& i)
{
    return os << "{" << i.top << ", " << i.left << ", " << i.bottom << ", " << i.right << "}";
}

} // namespace platform
