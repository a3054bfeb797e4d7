#pragma once
// Plain records the kernel and its facade exchange: the capture screens'
// quadrilateral, the line and quadrilateral records of the page search and
// the background statistics of the enhancement. Values; thread-safe.

#include <cstdint>

// A point of a capture quadrilateral. Outside the kernel x is the column and
// y the row; inside the kernel the facade has exchanged them (x row, y column).
struct QXPoint {
    float x { 0 };
    float y { 0 };
};

struct QXQuadrilateral {
    QXPoint topLeft;
    QXPoint topRight;
    QXPoint bottomRight;
    QXPoint bottomLeft;
    bool m_bvalid { false };
};

namespace quadrix {

// (row, column)
struct KPoint {
    float row { 0 };
    float column { 0 };
};

// A straight line: row·cos(angle) + column·sin(angle) = rho, with its ends.
struct LineRecord {
    float angle { 0 }; // degrees, 0 … 360
    float rho { 0 };
    float length { 0 };
    KPoint p1;
    KPoint p2;
    int index { 0 };
};

struct QuadCorner {
    float row { 0 };
    float column { 0 };
    int lineA { 0 }; // line of the first pair through the corner
    int lineB { 0 }; // line of the second pair
    float arriving { 0 }; // completeness of the side arriving at the corner
    float leaving { 0 }; // … of the side leaving it
};

struct DocQuadrilateral {
    QuadCorner corners[4]; // top-left, top-right, bottom-right, bottom-left
    float cornerScores[4] {};
    float sideCoverage[4] {};
    float area { 0 };
    float perimeter { 0 };
    float support { 0 };
    float score { 0 };
    float focalLength { 0 };
    float aspectRatio { 0 };
};

struct BackgroundInfo {
    std::uint8_t y { 0 };
    std::uint8_t R { 0 };
    std::uint8_t G { 0 };
    std::uint8_t B { 0 };
    float percentTotal { 0 };
    float percentMarginal { 0 };
};

} // namespace quadrix
