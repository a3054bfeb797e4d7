/*
 * Turns detected line segments into scored page quadrilaterals and recovers the camera's view of
 * them. PairTest accepts two lines and describes where they meet; BuildCandidate crosses two such
 * pairs into four corners, scores sides and corners, and puts the corners in a fixed order;
 * ComputeSupport then adds up interior lines that follow either pair. FocalEstimate and
 * FinalGeometry need only ordered corners and the image size, and both write focalLength, so the
 * later call wins. Callers must set firstLine and secondLine before a pair goes to BuildCandidate
 * or ComputeSupport, since PairTest doesn't.
 */
#include "libQuadrixKernel/common/QuadGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace quadrix {

namespace quad_geometry_detail {

inline float sq(float v) { return v * v; }
inline float dist2(KPoint a, KPoint b) { return sq(a.row - b.row) + sq(a.column - b.column); }

// Homogeneous form of the line through a and b.
void lineForm(KPoint a, KPoint b, double out[3])
{
    // Cross product of (row, column, 1) for the two points; crossing two such forms in turn gives
    // the lines' meeting point.
    out[0] = static_cast<double>(a.column) - b.column;
    out[1] = static_cast<double>(b.row) - a.row;
    out[2] = static_cast<double>(a.row) * b.column - static_cast<double>(a.column) * b.row;
}

// Distance of p from the line through a and b.
float distanceToLine(KPoint p, KPoint a, KPoint b)
{
    const float dr = b.row - a.row, dc = b.column - a.column;
    const float len = std::sqrt(dr * dr + dc * dc);
    // Coincident points define no line, so fall back to the point distance and avoid dividing by
    // zero.
    if (len == 0)
        return std::sqrt(dist2(p, a));
    return std::fabs(dr * (p.column - a.column) - dc * (p.row - a.row)) / len;
}

// Intersection of the infinite lines (a1, a2) and (b1, b2); false when the
// determinant is below 0.0001 in magnitude.
bool intersect(KPoint a1, KPoint a2, KPoint b1, KPoint b2, KPoint& out)
{
    const double x1 = a1.row, y1 = a1.column, x2 = a2.row, y2 = a2.column;
    const double x3 = b1.row, y3 = b1.column, x4 = b2.row, y4 = b2.column;
    // Cross product of the two direction vectors. It grows with both segment lengths, so the
    // cutoff below is not a fixed angle; out stays untouched on failure.
    const double det = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
    if (std::fabs(det) < 0.0001)
        return false;
    const double p = x1 * y2 - y1 * x2, q = x3 * y4 - y3 * x4;
    out.row = static_cast<float>((p * (x3 - x4) - (x1 - x2) * q) / det);
    out.column = static_cast<float>((p * (y3 - y4) - (y1 - y2) * q) / det);
    return true;
}

double heron(KPoint a, KPoint b, KPoint c)
{
    const double ab = std::sqrt(static_cast<double>(dist2(a, b))), bc = std::sqrt(static_cast<double>(dist2(b, c))), ca = std::sqrt(static_cast<double>(dist2(c, a)));
    const double s = (ab + bc + ca) / 2;
    // For nearly collinear points rounding can make the product slightly negative; the clamp keeps
    // sqrt from returning NaN.
    return std::sqrt(std::max(0.0, s * (s - ab) * (s - bc) * (s - ca)));
}

} // namespace quad_geometry_detail


// The absolute dot product makes the order of each line's ends irrelevant. A zero-length line gets
// past the angle test but has an all-zero form, so the norm check rejects it. After the angle
// test, a false return can leave pair partly overwritten.
bool PairTest(const LineRecord& l1, const LineRecord& l2, float cosT, LinePair& pair)
{
    using namespace quad_geometry_detail;
    const float d1r = l1.p2.row - l1.p1.row, d1c = l1.p2.column - l1.p1.column;
    const float d2r = l2.p2.row - l2.p1.row, d2c = l2.p2.column - l2.p1.column;
    const float dot = d1r * d2r + d1c * d2c;
    if (std::fabs(dot) < cosT * std::sqrt(d1r * d1r + d1c * d1c) * std::sqrt(d2r * d2r + d2c * d2c))
        return false;
    double f1[3], f2[3];
    lineForm(l1.p1, l1.p2, f1);
    lineForm(l2.p1, l2.p2, f2);
    double h[3] = { f1[1] * f2[2] - f1[2] * f2[1], f1[2] * f2[0] - f1[0] * f2[2], f1[0] * f2[1] - f1[1] * f2[0] };
    // The homogeneous point has no sign of its own. Forcing h[2] to be non-negative lets the h2
    // test below single out only far-off points, not those that came out negative.
    if (h[2] < 0)
        for (double& v : h)
            v = -v;
    const double norm = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    if (norm == 0)
        return false; // the same line twice
    for (int k = 0; k < 3; ++k)
        pair.direction[k] = static_cast<float>(h[k] / norm);
    const float h0 = pair.direction[0], h1 = pair.direction[1], h2 = pair.direction[2];
    pair.vpAngle = std::atan2(h1, h0);
    // The vector has unit length, so this means a meeting point roughly 10000 or more from the
    // origin, treated as infinity. Rows 10 and 50, both spanning columns 0 to 100, give direction
    // (0, 1, 0): vpColumn is FLT_MAX, and vpRow is -FLT_MAX because zero takes the negative
    // branch.
    if (h2 < 0.0001f) {
        pair.vpRow = h0 > 0 ? FLT_MAX : -FLT_MAX;
        pair.vpColumn = h1 > 0 ? FLT_MAX : -FLT_MAX;
        pair.meanDirection = pair.vpAngle;
        pair.vpElevation = 1.5707964f;
        pair.separation = distanceToLine(l1.p1, l2.p1, l2.p2);
        return pair.separation >= 30;
    }
    const KPoint P { h0 / h2, h1 / h2 };
    pair.vpRow = P.row;
    pair.vpColumn = P.column;
    for (const LineRecord* l : { &l1, &l2 }) {
        const float a = dist2(P, l->p1), b = dist2(P, l->p2), len2 = dist2(l->p1, l->p2);
        // Squared distances: lines that meet within 10 of one of their ends form a corner, not a
        // pair of opposite sides.
        if (a < 100 || b < 100)
            return false;
        // P lies on the line, so being nearer to both ends than the line is long puts it between
        // them: the segment is crossed.
        if (a < len2 && b < len2)
            return false;
    }
    // The end farther from P (the second on a tie).
    auto farther = [&](const LineRecord& l) { return dist2(P, l.p1) > dist2(P, l.p2) ? l.p1 : l.p2; };
    // Converging lines are widest apart at the ends away from P, so the gap is measured there.
    pair.separation = std::max(distanceToLine(farther(l1), l2.p1, l2.p2), distanceToLine(farther(l2), l1.p1, l1.p2));
    if (pair.separation < 30)
        return false;
    pair.vpElevation = std::acos(h2);
    // Here a tie picks the first end.
    auto fartherFirst = [&](const LineRecord& l) { return dist2(P, l.p2) > dist2(P, l.p1) ? l.p2 : l.p1; };
    const KPoint F1 = fartherFirst(l1), F2 = fartherFirst(l2);
    const float D1 = std::sqrt(dist2(F1, P)), D2 = std::sqrt(dist2(F2, P));
    // Weighting each end by the other's distance puts M on the bisector of the angle at P, so
    // meanDirection runs midway between the lines even when their far ends lie at different
    // distances.
    const KPoint M { (D2 * F1.row + D1 * F2.row) / (D1 + D2), (D2 * F1.column + D1 * F2.column) / (D1 + D2) };
    pair.meanDirection = P.row == M.row ? 1.5707964f : std::atan((P.column - M.column) / (P.row - M.row));
    return true;
}

namespace quad_geometry_detail {

// How one side, from corner k to corner k+1, is covered by the line it lies on. The defaults stand
// for no evidence, and a side skipped early keeps them.
struct Side {
    int line { -1 };
    // Squared length of the side.
    float L2 { 0 };
    // Square of the fraction of the side covered after clipping: half covered gives 0.25.
    float r { 0 };
    // r less a penalty for running past the corners.
    float c { 0 };
    bool counted { false };
    // Squared overshoot beyond the corner the end was snapped to; 0 when the end lies on the side.
    float startGap { 0 };
    float endGap { 0 };
    int startSnap { -1 }; // 0: corner k, 1: corner k+1
    int endSnap { -1 };
};

} // namespace quad_geometry_detail

// Gathers evidence in three passes: each side's own line, the stretches next to the corners, then
// other lines running along the sides. Returns false when two lines meant to cross are parallel or
// fewer than three sides are well covered; quad is reset first, so it may then hold corners
// without scores.
bool BuildCandidate(const LineRecord* lines, int lineCount, const LinePair& a, const LinePair& b, DocQuadrilateral& quad)
{
    using namespace quad_geometry_detail;
    quad = DocQuadrilateral {};
    const int A[2] = { a.firstLine, a.secondLine };
    const int B[2] = { b.firstLine, b.secondLine };
    // Walks round the quadrilateral so that neighbouring corners share exactly one line, which is
    // the side between them.
    const int cornerLines[4][2] = { { A[0], B[0] }, { A[0], B[1] }, { A[1], B[1] }, { A[1], B[0] } };
    QuadCorner* c = quad.corners;
    for (int k = 0; k < 4; ++k) {
        const LineRecord& la = lines[cornerLines[k][0]];
        const LineRecord& lb = lines[cornerLines[k][1]];
        KPoint p;
        if (!intersect(la.p1, la.p2, lb.p1, lb.p2, p))
            return false;
        c[k] = QuadCorner { p.row, p.column, cornerLines[k][0], cornerLines[k][1], 0, 0 };
    }
    auto pt = [&](int k) { return KPoint { c[k & 3].row, c[k & 3].column }; };
    Side sides[4];
    int counted = 0;
    for (int k = 0; k < 4; ++k) {
        Side& s = sides[k];
        const QuadCorner& ck = c[k];
        const QuadCorner& cn = c[(k + 1) & 3];
        s.line = (cn.lineA == ck.lineA || cn.lineB == ck.lineA) ? ck.lineA : ck.lineB;
        const LineRecord& l = lines[s.line];
        const KPoint c0 = pt(k), c1 = pt(k + 1);
        s.L2 = dist2(c0, c1);
        const float p1c0 = dist2(l.p1, c0), p1c1 = dist2(l.p1, c1), p2c0 = dist2(l.p2, c0), p2c1 = dist2(l.p2, c1);
        // Both ends are farther from one corner than the side is long, so the line misses the side
        // or overshoots it heavily.
        if ((p1c0 > s.L2 && p2c0 > s.L2) || (p1c1 > s.L2 && p2c1 > s.L2))
            continue;
        // Clips an end to the side. The corners lie on this same line, so an end within one side
        // length of both corners is on the side; otherwise it moves to the nearer corner.
        auto endOf = [&](KPoint p, float d0, float d1, float& gap, int& snap) {
            if (d0 <= s.L2 && d1 <= s.L2) {
                gap = 0;
                snap = -1;
                return p;
            }
            if (d0 < d1) {
                gap = d0;
                snap = 0;
                return c0;
            }
            gap = d1;
            snap = 1;
            return c1;
        };
        const KPoint start = endOf(l.p1, p1c0, p1c1, s.startGap, s.startSnap);
        const KPoint end = endOf(l.p2, p2c0, p2c1, s.endGap, s.endSnap);
        s.r = s.L2 > 0 ? dist2(end, start) / s.L2 : 0;
        s.c = s.r;
        if (s.r < 0.05f)
            continue;
        if (s.startGap + s.endGap > 0) {
            // Gaps and L2 are both squared, so the penalty grows with the square of the overshoot:
            // 5% of the side costs 0.25, and about 9% reaches the 0.8 cap.
            s.c = s.r - std::min(0.8f, 100 * (s.startGap + s.endGap) / s.L2);
            if (s.c < 0) {
                s.c = 0;
                continue;
            }
        }
        // Without overshoot this takes more than 40% of the side's length, as 0.4 squared is 0.16.
        if (s.c > 0.16f) {
            s.counted = true;
            ++counted;
        }
        // Side k alone writes corner k's leaving and corner k+1's arriving, so a nearly full side
        // can settle both here.
        if (s.c >= 0.98f) {
            c[k].leaving = 1;
            c[(k + 1) & 3].arriving = 1;
        }
    }
    if (counted < 3)
        return false;

    // Corner completeness.
    for (int k = 0; k < 4; ++k) {
        const Side& s = sides[k];
        float& leaving = c[k].leaving;
        float& arriving = c[(k + 1) & 3].arriving;
        if (s.r < 0.05f || (leaving == 1 && arriving == 1))
            continue;
        const LineRecord& l = lines[s.line];
        const KPoint ck = pt(k), cn = pt(k + 1);
        // Length of the stretch judged beside each corner: a sixth of the side, at least 10. A
        // side of 180 gives T = 30.
        const float T2 = std::max(100.0f, s.L2 / 36), T = std::sqrt(T2);
        const float ps = s.startGap > 0 ? 0.5f : 0, pe = s.endGap > 0 ? 0.5f : 0;
        auto d = [](KPoint p, KPoint q) { return std::sqrt(dist2(p, q)); };
        auto within = [&](KPoint p, KPoint q) { return dist2(p, q) <= T2; };
        const KPoint p1 = l.p1, p2 = l.p2;
        if (s.startSnap < 0 && s.endSnap < 0) {
            KPoint near = p1, far = p2;
            if (!(d(p1, ck) < d(p2, ck)))
                std::swap(near, far);
            // Share of the stretch at ck that the line covers. With T = 30, a near end 6 away and
            // a far end beyond reach score 1 - 6/30 = 0.8; if the far end is only 18 away, the
            // score is (18 - 6)/30 = 0.4.
            leaving = within(near, ck) ? (within(far, ck) ? (d(far, ck) - d(near, ck)) / T : 1 - d(near, ck) / T) : 0;
            arriving = within(far, cn) ? (within(near, cn) ? (d(near, cn) - d(far, cn)) / T : 1 - d(far, cn) / T) : 0;
        } else if (s.startSnap >= 0 && s.endSnap < 0) {
            if (s.startSnap == 0) {
                // The line runs past ck, so it covers the stretch from the corner itself, less
                // half a point for the overshoot.
                leaving = within(p2, ck) ? std::max(0.0f, d(p2, ck) / T - ps) : 1 - ps;
                arriving = within(p2, cn) ? 1 - d(p2, cn) / T : 0;
            } else {
                leaving = within(p2, ck) ? 1 - d(p2, ck) / T : 0;
                arriving = within(p2, cn) ? std::max(0.0f, d(p2, cn) / T - ps) : 1 - ps;
            }
        } else if (s.startSnap < 0 && s.endSnap >= 0) {
            if (s.endSnap == 0) {
                leaving = within(p1, ck) ? std::max(0.0f, d(p1, ck) / T - pe) : 1 - pe;
                arriving = within(p1, cn) ? 1 - d(p1, cn) / T : 0;
            } else {
                leaving = within(p1, ck) ? 1 - d(p1, ck) / T : 0;
                arriving = within(p1, cn) ? std::max(0.0f, d(p1, cn) / T - pe) : 1 - pe;
            }
        } else if (s.startSnap == 0) {
            // Both ends overshoot. Lines with both ends past the same corner were dropped earlier,
            // so the ends lie beyond opposite corners.
            leaving = 1 - ps;
            arriving = 1 - pe;
        } else {
            leaving = 1 - pe;
            arriving = 1 - ps;
        }
    }
    float coverage[4];
    float keptR[4];
    for (int k = 0; k < 4; ++k) {
        // Back from squared to linear fractions, which the sums below need.
        coverage[k] = std::sqrt(sides[k].c);
        keptR[k] = std::sqrt(sides[k].r);
    }

    // Further evidence from other lines along each side.
    for (int k = 0; k < 4; ++k) {
        if (coverage[k] >= 0.99f)
            continue;
        const KPoint ck = pt(k), cn = pt(k + 1);
        const float L = std::sqrt(sides[k].L2);
        if (L <= 0)
            continue;
        const float ur = (cn.row - ck.row) / L, uc = (cn.column - ck.column) / L;
        const float T = std::max(10.0f, L / 6);
        const float Lp = ur * (cn.row - ck.row) + uc * (cn.column - ck.column);
        bool touchedLeaving = false, touchedArriving = false;
        for (int n = 0; n < lineCount; ++n) {
            if (n == sides[k].line)
                continue;
            const LineRecord& l = lines[n];
            const float dr = cn.row - ck.row, dc = cn.column - ck.column;
            const float vr = l.p2.row - l.p1.row, vc = l.p2.column - l.p1.column;
            const float dv = dr * vr + dc * vc;
            // Compares squared cosines, which avoids roots and ignores direction; lines more than
            // about 1.5 degrees off the side are skipped.
            if (dv * dv < 0.9993f * (dr * dr + dc * dc) * (vr * vr + vc * vc))
                continue;
            const float t1 = ur * (l.p1.row - ck.row) + uc * (l.p1.column - ck.column);
            const float t2 = ur * (l.p2.row - ck.row) + uc * (l.p2.column - ck.column);
            if ((t1 < 0 && t2 < 0) || (t1 > Lp && t2 > Lp))
                continue;
            const float e1 = std::fabs(ur * (l.p1.column - ck.column) - uc * (l.p1.row - ck.row));
            const float e2 = std::fabs(ur * (l.p2.column - ck.column) - uc * (l.p2.row - ck.row));
            // The line must hug the side: both ends within 2.2 of it, at nearly equal offsets.
            if (e1 > 2.2f || e2 > 2.2f || std::fabs(e1 - e2) > 1.5f)
                continue;
            const float lo = std::min(t1, t2), hi = std::max(t1, t2);
            const float o0 = std::max(0.0f, -lo), lo2 = std::max(lo, 0.0f);
            const float o1 = std::max(0.0f, hi - Lp), hi2 = std::min(hi, Lp);
            const float covered = hi2 - lo2;
            // Only a piece no longer than the share held by the side's own line adds coverage, but
            // the overshoot deduction below applies either way. keptR stays fixed, so the order of
            // lines doesn't change this test.
            if (covered / L <= keptR[k])
                coverage[k] += covered / L;
            coverage[k] -= std::min(0.8f, 5 * (o0 + o1) / L);
            if (lo2 < T) {
                // Adds the part of the line inside the first T of the side: with T = 30, a piece
                // from 10 to 40 adds 20/30.
                c[k].leaving += (std::min(hi2, T) - lo2) / T;
                c[k].leaving -= std::min(0.8f, 5 * o0 / T);
                touchedLeaving = true;
            }
            if (hi2 > Lp - T) {
                c[(k + 1) & 3].arriving += (hi2 - std::max(lo2, Lp - T)) / T;
                c[(k + 1) & 3].arriving -= std::min(0.8f, 5 * o1 / T);
                touchedArriving = true;
            }
        }
        if (coverage[k] < 0)
            coverage[k] = 0;
        if (coverage[k] > 0.96f)
            coverage[k] = 1;
        if (touchedLeaving)
            c[k].leaving = std::clamp(c[k].leaving, 0.0f, 1.0f);
        if (touchedArriving)
            c[(k + 1) & 3].arriving = std::clamp(c[(k + 1) & 3].arriving, 0.0f, 1.0f);
    }

    // Clockwise on screen, corner 0 nearest the origin.
    const float cross = (c[1].row - c[0].row) * (c[2].column - c[1].column) - (c[1].column - c[0].column) * (c[2].row - c[1].row);
    // Rows grow downwards, so a positive cross product means counter-clockwise on screen. Swapping
    // corners 1 and 3 reverses the walk, and old side 3 becomes side 0, hence the coverage swaps.
    // Leaving and arriving stay with their corner unswapped, which the averaged score below
    // doesn't notice.
    if (cross > 0) {
        std::swap(c[1], c[3]);
        std::swap(coverage[0], coverage[3]);
        std::swap(coverage[1], coverage[2]);
    }
    int first = 0;
    for (int k = 1; k < 4; ++k)
        if (sq(c[k].row) + sq(c[k].column) < sq(c[first].row) + sq(c[first].column))
            first = k;
    // Corners and coverage rotate together, so coverage k still belongs to the side from corner k
    // to k+1.
    if (first) {
        QuadCorner rc[4];
        float rv[4];
        for (int k = 0; k < 4; ++k) {
            rc[k] = c[(k + first) & 3];
            rv[k] = coverage[(k + first) & 3];
        }
        for (int k = 0; k < 4; ++k) {
            c[k] = rc[k];
            coverage[k] = rv[k];
        }
    }
    quad.area = static_cast<float>(heron(pt(0), pt(2), pt(3)) + heron(pt(0), pt(1), pt(2)));
    quad.perimeter = 0;
    for (int k = 0; k < 4; ++k) {
        quad.perimeter += std::sqrt(dist2(pt(k), pt(k + 1)));
        const float score = (c[k].arriving + c[k].leaving) / 2;
        quad.cornerScores[k] = score > 0.95f ? 1 : score;
        quad.sideCoverage[k] = coverage[k];
    }
    return true;
}

namespace quad_geometry_detail {

// Even-odd test over exactly four corners, counting the edges crossed from p towards larger
// columns.
bool insidePolygon(const KPoint* poly, KPoint p)
{
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++) {
        // The strict comparison on one side only skips edges of constant row, so the division
        // below never meets a zero, and counts a shared corner once.
        if ((poly[i].row > p.row) != (poly[j].row > p.row)) {
            const float c = poly[j].column + (p.row - poly[j].row) * (poly[i].column - poly[j].column) / (poly[i].row - poly[j].row);
            if (p.column < c)
                inside = !inside;
        }
    }
    return inside;
}

// Length of x between its crossings with y and z; 0 when x is parallel to either or lies wholly
// outside the band. A line over columns 0 to 300 between sides at columns 20 and 200 gives 180.
float extentBetween(const LineRecord& x, const LineRecord& y, const LineRecord& z)
{
    KPoint i1, i2;
    if (!intersect(x.p1, x.p2, y.p1, y.p2, i1) || !intersect(x.p1, x.p2, z.p1, z.p2, i2))
        return 0;
    const float band = dist2(i1, i2);
    auto clip = [&](KPoint p) {
        if (dist2(p, i1) > band || dist2(p, i2) > band)
            return dist2(p, i1) < dist2(p, i2) ? i1 : i2;
        return p;
    };
    return std::sqrt(dist2(clip(x.p1), clip(x.p2)));
}

// True when l points within 2 degrees of the pair's vanishing point as seen from m.
bool aligned(const LineRecord& l, const LinePair& pair, KPoint m)
{
    const float wr = l.p2.row - l.p1.row, wc = l.p2.column - l.p1.column;
    const float wl = std::sqrt(wr * wr + wc * wc);
    // Equals the vector from m to the vanishing point scaled by direction[2], so it needs no
    // division and still works when that component is 0 and the point is at infinity.
    const float vr = pair.direction[0] - m.row * pair.direction[2], vc = pair.direction[1] - m.column * pair.direction[2];
    const float vl = std::sqrt(vr * vr + vc * vc);
    if (wl == 0 || vl == 0)
        return false;
    return std::fabs((wr * vr + wc * vc) / wl) / vl > 0.9993908270285325f;
}

} // namespace quad_geometry_detail

// Needs the corners from BuildCandidate and the same line array, since the pairs refer to lines by
// index.
void ComputeSupport(const LineRecord* lines, int lineCount, const LinePair& a, const LinePair& b, DocQuadrilateral& quad)
{
    using namespace quad_geometry_detail;
    float mr = 0, mc = 0;
    for (const auto& c : quad.corners) {
        mr += c.row / 4;
        mc += c.column / 4;
    }
    KPoint shrunk[4];
    // Pulls the corners 0.5% towards their mean, so lines lying along the page's edge don't count
    // as interior.
    for (int k = 0; k < 4; ++k)
        shrunk[k] = { mr + 0.995f * (quad.corners[k].row - mr), mc + 0.995f * (quad.corners[k].column - mc) };
    quad.support = 0;
    for (int n = 0; n < lineCount; ++n) {
        if (n == a.firstLine || n == a.secondLine || n == b.firstLine || n == b.secondLine)
            continue;
        const LineRecord& l = lines[n];
        const KPoint m { (l.p1.row + l.p2.row) / 2, (l.p1.column + l.p2.column) / 2 };
        if (!insidePolygon(shrunk, m))
            continue;
        // A line following one pair spans the page between the other pair's lines, so it is
        // measured there. Pair a is tried first, and a line counts once at most.
        if (aligned(l, a, m))
            quad.support += extentBetween(l, lines[b.firstLine], lines[b.secondLine]);
        else if (aligned(l, b, m))
            quad.support += extentBetween(l, lines[a.firstLine], lines[a.secondLine]);
    }
}

namespace quad_geometry_detail {

// Sides as A*x + B*y = C with unit normals, in coordinates centred on the image; x runs along rows
// and y along columns.
struct Geometry {
    double x[4], y[4], A[4], B[4], C[4];
    double d02, d13, f2;
    bool degenerate;
};

Geometry geometry(const DocQuadrilateral& quad, int W, int H)
{
    Geometry g {};
    for (int k = 0; k < 4; ++k) {
        g.x[k] = static_cast<double>(quad.corners[k].row) - H / 2.0;
        g.y[k] = static_cast<double>(quad.corners[k].column) - W / 2.0;
    }
    for (int k = 0; k < 4; ++k) {
        const int n = (k + 1) & 3;
        const double len = std::sqrt((g.x[n] - g.x[k]) * (g.x[n] - g.x[k]) + (g.y[n] - g.y[k]) * (g.y[n] - g.y[k]));
        g.A[k] = len > 0 ? (g.y[n] - g.y[k]) / len : 0;
        g.B[k] = len > 0 ? (g.x[k] - g.x[n]) / len : 0;
        g.C[k] = len > 0 ? (g.x[k] * g.y[n] - g.y[k] * g.x[n]) / len : 0;
        // Flipping all three terms keeps the same line and makes C its distance from the image
        // centre.
        if (g.C[k] < 0) {
            g.A[k] = -g.A[k];
            g.B[k] = -g.B[k];
            g.C[k] = -g.C[k];
        }
    }
    const double *A = g.A, *B = g.B, *C = g.C;
    // Signed sines of the angles between opposite sides. Below 0.02, about 1.1 degrees, their
    // vanishing point is too far off to give a focal length.
    g.d02 = B[2] * A[0] - A[2] * B[0];
    g.d13 = B[3] * A[1] - A[3] * B[1];
    g.degenerate = std::fabs(g.d02) < 0.02 || std::fabs(g.d13) < 0.02;
    // Page sides meet at right angles, so the squared focal length is minus the dot product of the
    // two vanishing points, measured from the image centre. A negative result fits no such camera.
    if (!g.degenerate)
        g.f2 = ((A[2] * A[1] + B[2] * B[1]) * C[0] * C[3] + (B[0] * B[3] + A[0] * A[3]) * C[1] * C[2]
                   - (A[0] * A[1] + B[0] * B[1]) * C[3] * C[2] - (B[2] * B[3] + A[2] * A[3]) * C[0] * C[1])
            / (g.d02 * g.d13);
    return g;
}

} // namespace quad_geometry_detail

void FocalEstimate(DocQuadrilateral& quad, int width, int height)
{
    using namespace quad_geometry_detail;
    const auto g = geometry(quad, width, height);
    if (g.degenerate)
        quad.focalLength = FLT_MAX;
    else
        quad.focalLength = static_cast<float>(g.f2 >= 0 ? std::sqrt(g.f2) : g.f2);
}

void FinalGeometry(DocQuadrilateral& quad, int width, int height)
{
    using namespace quad_geometry_detail;
    const auto g = geometry(quad, width, height);
    // A usable focal length is needed to go on, so the fallback is 0.96 of the longer image side:
    // 614.4 for 640 × 480.
    const double f = (g.degenerate || g.f2 < 0) ? 0.96 * std::max(width, height) : std::sqrt(g.f2);
    quad.focalLength = static_cast<float>(f);
    const double *A = g.A, *B = g.B, *C = g.C;
    // F and G are the lengths of the vectors below, shortened by the normals being unit vectors;
    // dividing by them gives unit directions of the page's two edge families in space.
    const double F = std::sqrt(C[3] * C[3] + C[1] * C[1] - 2 * C[1] * C[3] * (B[3] * B[1] + A[3] * A[1]) + g.d13 * g.d13 * f * f);
    const double G = std::sqrt(C[2] * C[2] + C[0] * C[0] - 2 * C[0] * C[2] * (B[0] * B[2] + A[0] * A[2]) + g.d02 * g.d02 * f * f);
    const double v1[3] = { (B[1] * C[3] - B[3] * C[1]) / F, (A[3] * C[1] - A[1] * C[3]) / F, f * g.d13 / F };
    const double v2[3] = { (B[0] * C[2] - B[2] * C[0]) / G, (A[2] * C[0] - A[0] * C[2]) / G, f * g.d02 / G };
    // Both edge directions lie in the page, so their cross product is the page's normal.
    double n[3] = { v1[1] * v2[2] - v1[2] * v2[1], v1[2] * v2[0] - v1[0] * v2[2], v1[0] * v2[1] - v1[1] * v2[0] };
    const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& v : n)
        v /= nl;
    // Places the page plane 1.5 focal lengths from the lens centre. The true distance can't be
    // known, but it only scales the page and cancels in the ratio.
    const double S = f * n[2], U = f * (n[2] + 1.5);
    double P[4][3];
    for (int k = 0; k < 4; ++k) {
        // Meets the ray from each image corner through the lens centre with that plane, giving the
        // corner's position in space.
        const double Z = S - n[0] * g.x[k] - n[1] * g.y[k];
        P[k][0] = (S - U) * g.x[k] / Z;
        P[k][1] = (S - U) * g.y[k] / Z;
        P[k][2] = -f * (n[0] * g.x[k] - U + n[1] * g.y[k]) / Z;
    }
    auto dist = [&](int i, int j) {
        return std::sqrt((P[i][0] - P[j][0]) * (P[i][0] - P[j][0]) + (P[i][1] - P[j][1]) * (P[i][1] - P[j][1]) + (P[i][2] - P[j][2]) * (P[i][2] - P[j][2]));
    };
    // Side 0 over side 3, the two edges at corner 0, so the result depends on the corner order set
    // by BuildCandidate.
    quad.aspectRatio = static_cast<float>(dist(1, 0) / dist(3, 0));
}

} // namespace quadrix
