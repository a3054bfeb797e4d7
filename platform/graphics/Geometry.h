/*
 * Holds plain value types for layout and drawing arithmetic. A Rect stores an origin and a signed
 * size: the min and max accessors sort its edges, while `isEmpty` counts a negative size as empty.
 * Overlap, union and whole-number bounds build on those edges. AffineTransforms combine through
 * `concat`, which `translated`, `scaled` and `rotated` use to put a new step before the existing
 * ones. The `apply` overloads then map points, sizes and rectangles.
 */
#pragma once
// Points, sizes, rectangles, insets and affine transforms in points, with
// the origin at the top left and y growing downwards.
// A value: copies may go to any thread; one instance is not changed on
// one thread while another uses it.

#include <algorithm>
#include <cmath>
#include <iosfwd>

namespace platform {

struct Point {
    double x { 0 };
    double y { 0 };
    bool operator==(const Point&) const = default;
};

struct Size {
    double width { 0 };
    double height { 0 };
    bool operator==(const Size&) const = default;
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

// Positional order is top, left, bottom, right, so { 1, 2, 3, 4 } has left 2 and right 4.
struct EdgeInsets {
    double top { 0 };
    double left { 0 };
    double bottom { 0 };
    double right { 0 };
    bool operator==(const EdgeInsets&) const = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(Point o, Size s) : origin(o), size(s) { }
    Rect(double x, double y, double w, double h) : origin { x, y }, size { w, h } { }

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    // A negative width runs leftwards: x 10 with width -4 spans 6 to 10.
    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return { midX(), midY() }; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    bool operator==(const Rect&) const = default;

    // Left and top edges are inside, right and bottom ones outside, so a point on the border
    // between two adjoining rectangles belongs to one of them.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    // Edges may coincide here, so a rectangle contains itself.
    bool contains(const Rect& r) const
    {
        return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
    }
    bool intersects(const Rect& r) const { return !intersection(r).isEmpty(); }
    Rect intersection(const Rect& r) const;
    Rect unionWith(const Rect& r) const;
    // Takes dx off both sides without clamping: width 10 inset by 6 gives -2, which `isEmpty`
    // reports as empty.
    Rect insetBy(double dx, double dy) const { return { origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy }; }
    Rect inset(const EdgeInsets& i) const
    {
        return { origin.x + i.left, origin.y + i.top, size.width - i.left - i.right, size.height - i.top - i.bottom };
    }
    Rect offsetBy(double dx, double dy) const { return { origin.x + dx, origin.y + dy, size.width, size.height }; }
    // The smallest rectangle on whole numbers that contains this one.
    Rect integral() const;
};

// A 2D affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
    double a { 1 }, b { 0 }, c { 0 }, d { 1 }, tx { 0 }, ty { 0 };

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return { 1, 0, 0, 1, x, y }; }
    static AffineTransform scale(double sx, double sy) { return { sx, 0, 0, sy, 0, 0 }; }
    // With y growing downwards, a positive angle turns clockwise on screen.
    static AffineTransform rotation(double radians)
    {
        double s = std::sin(radians), co = std::cos(radians);
        return { co, s, -s, co, 0, 0 };
    }
    // Compares exactly, so a full turn made by `rotation` is not an identity, because of rounding
    // in the sine.
    bool isIdentity() const { return *this == AffineTransform {}; }
    bool operator==(const AffineTransform&) const = default;

    // This transform followed by `next`.
    AffineTransform concat(const AffineTransform& next) const
    {
        // This shift passes through the linear part of `next`: shift 10, 20 followed by scale 2, 3
        // becomes shift 20, 60.
        return { a * next.a + b * next.c, a * next.b + b * next.d, c * next.a + d * next.c, c * next.b + d * next.d,
            tx * next.a + ty * next.c + next.tx, tx * next.b + ty * next.d + next.ty };
    }
    // The new step reaches a point first, in the coordinates before this transform, as
    // cairo_translate does.
    AffineTransform translated(double x, double y) const { return translation(x, y).concat(*this); }
    AffineTransform scaled(double sx, double sy) const { return AffineTransform::scale(sx, sy).concat(*this); }
    AffineTransform rotated(double r) const { return rotation(r).concat(*this); }
    AffineTransform inverted() const;

    Point apply(Point p) const { return { a * p.x + c * p.y + tx, b * p.x + d * p.y + ty }; }
    // A size has no position, so the shift is left out. The result may be negative, as after a
    // half turn.
    Size apply(Size s) const { return { a * s.width + c * s.height, b * s.width + d * s.height }; }
    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const;
};

inline Rect rectFromCenter(Point center, Size size)
{
    return { center.x - size.width / 2, center.y - size.height / 2, size.width, size.height };
}

std::ostream& operator<<(std::ostream&, const Point&);
std::ostream& operator<<(std::ostream&, const Size&);
std::ostream& operator<<(std::ostream&, const Rect&);
std::ostream& operator<<(std::ostream&, const EdgeInsets&);

} // namespace platform
