#pragma once
// A vector path in user space: lines, curves, arcs and rectangles.
// A value: copies may go to any thread; one instance is not changed on
// one thread while another uses it.

#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform {

class Path {
public:
    enum class Op { Move, Line, Curve, Close };
    struct Element {
        Op op;
        Point p[3];
    };

    static Path rect(const Rect& r);
    static Path roundedRect(const Rect& r, double radius);
    static Path ellipse(const Rect& r);

    void moveTo(Point p) { m_elements.push_back({ Op::Move, { p, {}, {} } }); }
    void lineTo(Point p) { m_elements.push_back({ Op::Line, { p, {}, {} } }); }
    void curveTo(Point c1, Point c2, Point end) { m_elements.push_back({ Op::Curve, { c1, c2, end } }); }
    // An arc around `center` from angle a0 to a1 (radians, clockwise on screen).
    void arc(Point center, double radius, double a0, double a1);
    void close() { m_elements.push_back({ Op::Close, {} }); }
    void append(const Path& other) { m_elements.insert(m_elements.end(), other.m_elements.begin(), other.m_elements.end()); }

    const std::vector<Element>& elements() const { return m_elements; }
    bool empty() const { return m_elements.empty(); }

private:
    std::vector<Element> m_elements;
};

} // namespace platform
