// Tracing edge pixels into straight segments, joining collinear segments
// into chains and chains into lines.

#include <algorithm>
#include <cmath>
#include <vector>

#include "libQuadrixKernel/common/EdgeMap.h"

namespace quadrix {

namespace line_detection_detail {

// One pixel of a trace. The angle is in degrees, twice the map's stored direction; the defaults
// mark buffer slots that hold no point.
struct TracePoint {
    int row { -1 };
    int column { -1 };
    float angle { 1000.0f };
};

// Difference of two angles as undirected lines, 0 to 90 for inputs up to 360 either way: 350 folds
// to 10, and so does 170, because opposite directions describe the same line.
inline int fold(int D)
{
    D = std::abs(D);
    return std::min({ D, std::abs(360 - D), std::abs(180 - D) });
}

// The line row * cos(theta) + column * sin(theta) = rho, with theta in degrees and rho never
// negative.
struct Fit {
    float theta { 0 };
    float rho { 0 };
};

// Least squares in normal form over (row, column) points.
template <class Points>
Fit fitLine(const Points& points)
{
    float Sr = 0, Sc = 0, Srr = 0, Scc = 0, Src = 0;
    float n = 0;
    for (const auto& p : points) {
        const float r = p.first, c = p.second;
        Sr += r;
        Sc += c;
        Srr += r * r;
        Scc += c * c;
        Src += r * c;
        n += 1;
    }
    // Dr and Dc are the spreads of rows and columns, scaled by n squared and negated, so they are
    // zero or below; Y is the matching mixed term. The slope is therefore Y / Dr or Y / Dc.
    const float Dr = Sr * Sr - n * Srr, Dc = Sc * Sc - n * Scc, Y = Sc * Sr - n * Src;
    Fit fit;
    float phi;
    float b;
    // Regresses on the coordinate with the larger spread, which keeps the divisor away from zero
    // for upright as well as level lines. Points (0, 10) to (4, 10) give Dr = -50, Dc = 0 and b =
    // 10, then phi = 180, theta = 90 and rho = 10.
    if (std::fabs(Dr) > std::fabs(Dc)) {
        b = (Src * Sr - Srr * Sc) / Dr;
        fit.rho = std::fabs(b) / std::sqrt((Y / Dr) * (Y / Dr) + 1);
        phi = std::atan2(Y, Dr) * 57.2957763671875f;
        if (phi < 0)
            phi += 180;
        // phi is the slope's angle and the normal stands at right angles to it. The sign of the
        // intercept b picks which of the two opposite normals points from the origin to the line,
        // so that rho can stay positive.
        if (b > 0)
            fit.theta = phi < 90 ? phi + 90 : phi - 90;
        else
            fit.theta = phi < 90 ? phi + 270 : phi + 90;
    } else {
        if (Dc == 0)
            return fit; // a single point: no direction
        b = (Src * Sc - Scc * Sr) / Dc;
        fit.rho = std::fabs(b) / std::sqrt((Y / Dc) * (Y / Dc) + 1);
        phi = std::atan2(Y, Dc) * 57.2957763671875f;
        if (phi < 0)
            phi += 180;
        // The same choice with rows as a function of columns: the level line row = 10 has b > 0
        // and phi = 180, which gives theta = 0.
        fit.theta = ((b > 0 && phi < 90) || (b <= 0 && phi >= 90)) ? 360 - phi : 180 - phi;
    }
    return fit;
}

using PointList = std::vector<std::pair<float, float>>;

// Projects (row, column) onto the line and pulls it onto the map's edge.
KPoint projectOnto(const Fit& fit, float row, float column, int W, int H)
{
    const float th = fit.theta * 0.017453292f;
    const float cs = std::cos(th), sn = std::sin(th);
    // t is the position along the line, measured from the foot of the perpendicular dropped from
    // the origin; the next line walks from that foot by t.
    const float t = -sn * row + cs * column;
    KPoint p { fit.rho * cs - sn * t, fit.rho * sn + cs * t };
    // A point beyond the map slides along the line, not straight to the border: one coordinate is
    // set to the edge and the other is solved from the line equation. The first edge found crossed
    // decides, columns before rows.
    if (p.column < 0) {
        p.column = 0;
        p.row = fit.rho / cs;
    } else if (p.column >= static_cast<float>(W)) {
        p.column = static_cast<float>(W - 1);
        p.row = (fit.rho - sn * static_cast<float>(W - 1)) / cs;
    } else if (p.row < 0) {
        p.row = 0;
        p.column = fit.rho / sn;
    } else if (p.row >= static_cast<float>(H)) {
        p.row = static_cast<float>(H - 1);
        p.column = (fit.rho - cs * static_cast<float>(H - 1)) / sn;
    }
    return p;
}

float distance(KPoint a, KPoint b) { return std::sqrt((a.row - b.row) * (a.row - b.row) + (a.column - b.column) * (a.column - b.column)); }

// Follows edge pixels from a seed in both directions and remembers, over all seeds of one map,
// which pixels are used. Marks are 0 for free, 2 for a trace that stayed too short, 3 for a steep
// one and 4 for a flat one. Call trace() first, then either markShort() or extendTrace(); the next
// trace() overwrites the buffer.
class Tracer {
public:
    Tracer(EdgeMap& map)
        : m(map)
        , W(map.width)
        , H(map.height)
        , half(std::max(map.width, map.height))
        , marks(static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height), 0)
        , buffer(static_cast<std::size_t>(2 * half))
    {
    }

    // Does no range check; test a neighbour with inside() first.
    std::uint8_t& mark(int r, int c) { return marks[static_cast<std::size_t>(r) * static_cast<std::size_t>(W) + static_cast<std::size_t>(c)]; }
    bool inside(int r, int c) const { return r >= 0 && c >= 0 && r < H && c < W; }

    // Traces from a seed; afterwards points j … i of the buffer hold it.
    void trace(int sr, int sc, int minLength, float maxPDev, int maxDAngle)
    {
        std::fill(buffer.begin(), buffer.end(), TracePoint {});
        const int seedRef = 2 * m.direction(sr, sc);
        // The angle belongs to the normal, so values near 90 or 270 mean a line that runs down the
        // rows. Such a trace steps by rows, other traces by columns.
        steep = (seedRef >= 46 && seedRef <= 134) || (seedRef >= 216 && seedRef <= 304);
        traceMark = steep ? 3 : 4;
        mark(sr, sc) = traceMark;
        // The trace starts in the middle of the buffer, so it can grow down through j and up
        // through i without moving points.
        i = j = half;
        buffer[static_cast<std::size_t>(half)] = { sr, sc, static_cast<float>(seedRef) };
        count = 1;
        // ref is passed by value, so the second direction starts again from the seed's angle and
        // not from where the first one ended.
        grow(false, seedRef, minLength, maxPDev, maxDAngle);
        grow(true, seedRef, minLength, maxPDev, maxDAngle);
    }

    // Adds one pixel per round at the chosen end: the free neighbour whose direction is closest to
    // ref. It ends when no neighbour qualifies, when the recent points bend too far from their
    // chord, or when the buffer is full.
    void grow(bool forward, int ref, int minLength, float maxPDev, int maxDAngle)
    {
        for (;;) {
            const int end = forward ? i : j;
            if (forward ? end + 1 >= 2 * half : end - 1 < 0)
                return; // the buffer's half is full
            const TracePoint& cur = buffer[static_cast<std::size_t>(end)];
            // Starting at the limit means a neighbour must differ by strictly less than maxDAngle.
            // On a tie the one looked at first stays.
            int bestD = maxDAngle, br = -1, bc = -1;
            auto consider = [&](int r, int c) {
                // The range check has to come first, since the other tests index the map.
                if (!inside(r, c) || m.strength(r, c) == 0 || mark(r, c) != 0)
                    return;
                const int D = fold(2 * m.direction(r, c) - ref);
                if (D < bestD) {
                    bestD = D;
                    br = r;
                    bc = c;
                }
            };
            if (steep) {
                // Neighbours in the current row are tried too, so a slanted line can take several
                // pixels in one row; the current pixel drops out because it is already marked.
                const int rows[2] = { forward ? cur.row : cur.row - 1, forward ? cur.row + 1 : cur.row };
                for (int r : rows)
                    for (int c = cur.column - 1; c <= cur.column + 1; ++c)
                        consider(r, c);
            } else {
                const int cols[2] = { forward ? cur.column : cur.column - 1, forward ? cur.column + 1 : cur.column };
                for (int c : cols)
                    for (int r = cur.row - 1; r <= cur.row + 1; ++r)
                        consider(r, c);
            }
            if (br < 0)
                return;
            // The first seven points are judged against the seed's angle alone, as there are too
            // few for a steady reference.
            if (i - j >= 6) {
                const int span = 2 * minLength;
                // Tests only the last 2 * minLength steps at the growing end, 21 points for a
                // minLength of 10, so a long and gentle curve passes while a local bend stops the
                // trace.
                if (i - j > span) {
                    const int a = forward ? i - span : j, b = forward ? i : j + span;
                    if (chordDeviation(a, b) > maxPDev)
                        return;
                }
                const int from = forward ? i - 5 : j;
                int v[5];
                for (int k = 0; k < 5; ++k)
                    v[k] = static_cast<int>(buffer[static_cast<std::size_t>(from + k)].angle);
                std::sort(v, v + 5);
                // The middle of five sorted angles: one noisy pixel cannot turn the reference, yet
                // it follows a slow change of direction.
                ref = v[2];
            }
            mark(br, bc) = traceMark;
            const int at = forward ? ++i : --j;
            buffer[static_cast<std::size_t>(at)] = { br, bc, static_cast<float>(2 * m.direction(br, bc)) };
            ++count;
        }
    }

    // Largest distance of the points a to b from the straight line between those two ends. If both
    // ends are the same pixel there is no line, and the distance to that pixel is taken.
    float chordDeviation(int a, int b) const
    {
        const TracePoint& pa = buffer[static_cast<std::size_t>(a)];
        const TracePoint& pb = buffer[static_cast<std::size_t>(b)];
        const float dr = static_cast<float>(pb.row - pa.row), dc = static_cast<float>(pb.column - pa.column);
        const float len = std::sqrt(dr * dr + dc * dc);
        float worst = 0;
        for (int k = a; k <= b; ++k) {
            const TracePoint& p = buffer[static_cast<std::size_t>(k)];
            const float dist = len > 0 ? std::fabs(dr * static_cast<float>(p.column - pa.column) - dc * static_cast<float>(p.row - pa.row)) / len
                                       : std::hypot(static_cast<float>(p.row - pa.row), static_cast<float>(p.column - pa.column));
            worst = std::max(worst, dist);
        }
        return worst;
    }

    // Both ends are included, so the range has to lie within j to i, where the slots are filled.
    Fit fitRange(int a, int b) const
    {
        PointList points;
        for (int k = a; k <= b; ++k)
            points.emplace_back(static_cast<float>(buffer[static_cast<std::size_t>(k)].row), static_cast<float>(buffer[static_cast<std::size_t>(k)].column));
        return fitLine(points);
    }

    // Extends the trace along a fitted direction; may take pixels of other
    // traces and counts no points.
    void extend(bool forward, const Fit& fit)
    {
        const float th = fit.theta * 0.017453292f;
        // Orientation comes from the fitted angle, not from the steep flag of the trace, and the
        // two can differ near the limits.
        const bool lineSteep = (fit.theta > 45 && fit.theta < 135) || (fit.theta > 215 && fit.theta < 305);
        const float cs = std::cos(th), sn = std::sin(th);
        const TracePoint start = buffer[static_cast<std::size_t>(forward ? i : j)];
        const float r0 = static_cast<float>(start.row), c0 = static_cast<float>(start.column);
        // Columns per row and rows per column along the line. One of them may be infinite for an
        // upright or level line, but the orientation test below uses only the finite one.
        const float s = -cs / sn, s2 = -sn / cs;
        // Only pixels marked with this same orientation are closed. Free pixels, those of short
        // traces and those of crossing lines can be taken and are marked anew, which lets a line
        // run through a crossing. Each step closes one more pixel, so the loop ends.
        const std::uint8_t blocked = lineSteep ? 3 : 4;
        for (;;) {
            if (forward ? i + 1 >= 2 * half : j - 1 < 0)
                return;
            const TracePoint cur = buffer[static_cast<std::size_t>(forward ? i : j)];
            const int r = cur.row, c = cur.column;
            float bestCost = 0;
            int br = -1, bc = -1;
            auto consider = [&](int rr, int cc, float cost) {
                if (!inside(rr, cc) || m.strength(rr, cc) == 0 || mark(rr, cc) == blocked)
                    return;
                if (br < 0 || cost < bestCost) {
                    bestCost = cost;
                    br = rr;
                    bc = cc;
                }
            };
            if (lineSteep) {
                // The column that the fitted line has at the current row.
                const float h = c0 + s * (static_cast<float>(r) - r0);
                if (!forward) {
                    for (int rr : { r - 1, r })
                        for (int cc = c - 1; cc <= c + 1; ++cc) {
                            const float off = std::fabs(static_cast<float>(cc) - h);
                            // Only pixels less than one column from the line qualify. Moving on a
                            // row costs off - 1, which is below zero, and thus beats any step
                            // within the row: 0.4 columns off costs -0.6 against 0.4.
                            if (off < 1)
                                consider(rr, cc, rr == r - 1 ? off - 1 : off);
                        }
                } else {
                    const float l = std::fabs(static_cast<float>(c) - h);
                    if (l < 1)
                        for (int rr : { r, r + 1 })
                            for (int cc = c - 1; cc <= c + 1; ++cc)
                                consider(rr, cc, rr == r ? l : l - 1);
                }
            } else {
                // The row that the fitted line has at the current column; the flat case mirrors
                // the steep one with rows and columns exchanged.
                const float g = r0 + s2 * (static_cast<float>(c) - c0);
                if (!forward) {
                    for (int cc : { c - 1, c })
                        for (int rr = r - 1; rr <= r + 1; ++rr) {
                            const float off = std::fabs(static_cast<float>(rr) - g);
                            if (off < 1)
                                consider(rr, cc, cc == c - 1 ? off - 1 : off);
                        }
                } else {
                    const float mm = std::fabs(static_cast<float>(r) - g);
                    if (mm < 1)
                        for (int cc : { c, c + 1 })
                            for (int rr = r - 1; rr <= r + 1; ++rr)
                                consider(rr, cc, cc == c ? mm : mm - 1);
                }
            }
            if (br < 0)
                return;
            mark(br, bc) = blocked;
            const int at = forward ? ++i : --j;
            buffer[static_cast<std::size_t>(at)] = { br, bc, static_cast<float>(2 * m.direction(br, bc)) };
        }
    }

    // Mark 2 keeps these pixels from seeding or joining another trace in grow(), while extend()
    // may still absorb them into a longer line.
    void markShort()
    {
        for (int k = j; k <= i; ++k)
            mark(buffer[static_cast<std::size_t>(k)].row, buffer[static_cast<std::size_t>(k)].column) = 2;
    }

    // Extends a kept trace along its fitted directions.
    void extendTrace(int minLength)
    {
        // A long trace may bend slightly, so each end is extended along a fit of its own last
        // minLength + 1 points. A shorter one has too few points for two separate fits and uses
        // one for both ends.
        if (count > 2 * minLength) {
            const Fit back = fitRange(j, j + minLength);
            const Fit front = fitRange(i - minLength, i);
            extend(false, back);
            extend(true, front);
        } else {
            const Fit all = fitRange(j, i);
            extend(false, all);
            extend(true, all);
        }
    }

    EdgeMap& m;
    // Members are initialised in the order declared here, and half must come before buffer, whose
    // size depends on it.
    int W, H, half;
    std::vector<std::uint8_t> marks;
    std::vector<TracePoint> buffer;
    bool steep { false };
    std::uint8_t traceMark { 3 };
    // i and j are the inclusive ends of the trace in the buffer. count equals i - j + 1 after
    // trace() and is smaller once an extension has added points.
    int i { 0 }, j { 0 }, count { 0 };
};

// ---- chains ----

bool isSteep(float angle) { return (angle > 45 && angle < 135) || (angle > 215 && angle < 305); }

// Squared distance, enough where distances are only compared.
float dist2(KPoint a, KPoint b) { return (a.row - b.row) * (a.row - b.row) + (a.column - b.column) * (a.column - b.column); }

// Cost of continuing segment E with S at the end that f selects, 0 for p1 and 1 for p2. It is the
// mean sideways offset in pixels between one segment and the other's extended line, and 1000 means
// they cannot join.
float joinCost(const LineRecord& S, const LineRecord& E, int f, int minLength)
{
    const float reach = 1.5f * static_cast<float>(minLength);
    const float span = 2.0f * static_cast<float>(minLength);
    const float tol = 2.5f;
    const KPoint O = f == 0 ? E.p1 : E.p2;
    const KPoint other = f == 0 ? E.p2 : E.p1;
    const float eLen = distance(O, other);
    if (eLen == 0)
        return 1000;
    const float ur = (other.row - O.row) / eLen, uc = (other.column - O.column) / eLen;
    // Position along E's line measured outwards from O: positive beyond the segment, negative
    // alongside it.
    auto along = [&](KPoint p) { return -(ur * (p.row - O.row) + uc * (p.column - O.column)); };
    auto offset = [&](KPoint p) { return ur * (p.column - O.column) - uc * (p.row - O.row); };
    const float t1 = along(S.p1), t2 = along(S.p2);
    const float nearT = std::min(t1, t2), farT = std::max(t1, t2);
    // S must start near O and lead away from it. With minLength 10, ends at 3 and 18 pass; ends at
    // -8 and 10 overlap E by more than 5 pixels and are refused, as are two ends both more than 15
    // away.
    if ((std::fabs(t1) > reach && std::fabs(t2) > reach) || nearT < -5 || farT < 5)
        return 1000;
    float sum1 = 0;
    int total1 = 0, close = 0;
    {
        const float o1 = offset(S.p1), o2 = offset(S.p2);
        const int to = static_cast<int>(std::min(static_cast<float>(static_cast<int>(farT)), span));
        for (int k = static_cast<int>(nearT); k <= to; ++k) {
            // S is straight, so its offset at each whole step follows from its two ends. If S
            // stands square to E, both ends have the same position and the division must be
            // avoided.
            const float o = t2 != t1 ? o1 + (o2 - o1) * (static_cast<float>(k) - t1) / (t2 - t1) : o1;
            sum1 += std::fabs(o);
            ++total1;
            if (std::fabs(o) < tol)
                ++close;
        }
    }
    float sum2 = 0;
    int total2 = 0;
    {
        // The second measurement swaps the roles: E's offset from the line through S, starting at
        // the end of S that lies nearer to E.
        const KPoint OS = t1 <= t2 ? S.p1 : S.p2;
        const KPoint otherS = t1 <= t2 ? S.p2 : S.p1;
        const float sLen = distance(OS, otherS);
        if (sLen > 0) {
            const float vr = (otherS.row - OS.row) / sLen, vc = (otherS.column - OS.column) / sLen;
            auto alongS = [&](KPoint p) { return -(vr * (p.row - OS.row) + vc * (p.column - OS.column)); };
            auto offsetS = [&](KPoint p) { return vr * (p.column - OS.column) - vc * (p.row - OS.row); };
            const float e1 = alongS(E.p1), e2 = alongS(E.p2);
            const float oe1 = offsetS(E.p1), oe2 = offsetS(E.p2);
            const float lo = std::min(e1, e2), hi = std::max(e1, e2);
            const int to = static_cast<int>(std::min(static_cast<float>(static_cast<int>(hi)), span));
            for (int k = static_cast<int>(lo); k <= to; ++k) {
                const float o = e2 != e1 ? oe1 + (oe2 - oe1) * (static_cast<float>(k) - e1) / (e2 - e1) : oe1;
                sum2 += std::fabs(o);
                ++total2;
            }
        }
    }
    const float share1 = total1 ? static_cast<float>(close) / static_cast<float>(total1) : 0;
    const float share2 = total2 ? static_cast<float>(close) / static_cast<float>(total2) : 0;
    if (share1 < 0.7f && share2 < 0.7f)
        return 1000;
    const float c1 = total1 ? sum1 / static_cast<float>(total1) : 1000;
    const float c2 = total2 ? sum2 / static_cast<float>(total2) : 1000;
    // The smaller mean wins, because a short segment has an unsteady direction and its extended
    // line drifts away sooner than that of a long one.
    return std::min(c1, c2);
}

// Bookkeeping for joining segments. segs is a reference, so that vector must outlive this object
// and keep its size. taken marks segments of finished chains, inChain those of the chain being
// built.
struct Chains {
    const std::vector<LineRecord>& segs;
    int minLength;
    std::vector<char> taken;
    std::vector<char> inChain;

    // Members of the growing chain stay free (the mutual check sees them)
    // but are never taken twice.
    int bestPartner(int e, int f, bool skipMembers = true) const
    {
        const LineRecord& E = segs[static_cast<std::size_t>(e)];
        int best = -1;
        float bestCost = 0;
        for (int n = 0; n < static_cast<int>(segs.size()); ++n) {
            if (n == e || taken[static_cast<std::size_t>(n)] || (skipMembers && inChain[static_cast<std::size_t>(n)]))
                continue;
            const LineRecord& S = segs[static_cast<std::size_t>(n)];
            // Two cheap tests come before the costly one: the distances from the origin may differ
            // by 20 and the folded angles by 10 degrees.
            if (std::fabs(S.rho - E.rho) > 20)
                continue;
            if (fold(static_cast<int>(S.angle) - static_cast<int>(E.angle)) > 10)
                continue;
            const float cost = joinCost(S, E, f, minLength);
            if (cost > 1.1f)
                continue;
            // With equal costs the segment with the lower index stays, which keeps the result
            // repeatable.
            if (best < 0 || cost < bestCost) {
                best = n;
                bestCost = cost;
            }
        }
        return best;
    }
};

} // namespace line_detection_detail


// Scans the map row by row, traces from each edge pixel not yet marked and turns every trace of at
// least minLength points into a segment. Returns the number written; segments needs room for
// maxSegments records.
int EdgeMap::DetectLineSegs(int minLength, float maxPDev, int maxDAngle, LineRecord* segments, int maxSegments)
{
    using namespace line_detection_detail;
    if (maxSegments <= 0)
        return 0;
    Tracer t(*this);
    int n = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            if (strength(r, c) == 0 || t.mark(r, c) != 0)
                continue;
            t.trace(r, c, minLength, maxPDev, maxDAngle);
            if (t.count < minLength) {
                t.markShort();
                continue;
            }
            t.extendTrace(minLength);
            // Fitted again over the whole trace, now including the pixels gained by the extension.
            const Fit fit = t.fitRange(t.j, t.i);
            const TracePoint& first = t.buffer[static_cast<std::size_t>(t.j)];
            const TracePoint& last = t.buffer[static_cast<std::size_t>(t.i)];
            LineRecord seg;
            seg.angle = fit.theta;
            seg.rho = fit.rho;
            seg.p1 = projectOnto(fit, static_cast<float>(first.row), static_cast<float>(first.column), width, height);
            seg.p2 = projectOnto(fit, static_cast<float>(last.row), static_cast<float>(last.column), width, height);
            seg.length = distance(seg.p1, seg.p2);
            seg.index = n;
            segments[n++] = seg;
            // Once the room is used up the rest of the map is not traced, so segments that start
            // in higher rows take precedence.
            if (n >= maxSegments)
                return n;
        }
    return n;
}

// Uses the tracer to weight edges instead of listing lines: pixels of short traces are dimmed,
// those of long ones strengthened in place.
void EdgeMap::SimpleTracingLineFilter(int minLength, int maxDAngle)
{
    using namespace line_detection_detail;
    Tracer t(*this);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            if (strength(r, c) == 0 || t.mark(r, c) != 0)
                continue;
            t.trace(r, c, minLength, 1.5f, maxDAngle);
            if (t.count >= minLength)
                t.extendTrace(minLength);
            else
                t.markShort();
        }
    // A separate pass, because tracing reads the strengths and must see them unchanged. By now
    // each edge pixel has a mark, having been a seed or part of a trace.
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const int e = strength(r, c);
            if (e == 0)
                continue;
            // A strength of 100 becomes 20 in a short trace and 200 in a long one; from 128 on
            // doubling would overflow the byte, so it is set to 255. Short-trace strengths below 5
            // vanish.
            strength(r, c) = static_cast<std::uint8_t>(t.mark(r, c) == 2 ? e / 5 : (e >= 128 ? 255 : 2 * e));
        }
}

// Detects segments, links them end to end into chains, fits one line to each chain and writes up
// to maxLines of them to lines. The return value is the number written.
int EdgeMap::DetectLine(int minLength, float maxPDev, int maxDAngle, LineRecord* lines, int maxLines)
{
    using namespace line_detection_detail;
    const int maxSegs = 4 * maxLines;
    std::vector<LineRecord> segs(static_cast<std::size_t>(std::max(0, maxSegs)));
    const int nSegs = DetectLineSegs(minLength, maxPDev, maxDAngle, segs.data(), maxSegs);
    segs.resize(static_cast<std::size_t>(nSegs));

    Chains chains { segs, minLength, std::vector<char>(segs.size(), 0), std::vector<char>(segs.size(), 0) };
    std::vector<std::vector<LineRecord>> built;
    // Each round uses up at least the segment it starts with, so the loop ends.
    while (static_cast<int>(built.size()) < 4 * maxLines) {
        int first = -1;
        for (int n = 0; n < nSegs; ++n)
            if (!chains.taken[static_cast<std::size_t>(n)]) {
                first = n;
                break;
            }
        if (first < 0)
            break;
        std::vector<LineRecord> chain;
        std::vector<int> members { first };
        LineRecord s = segs[static_cast<std::size_t>(first)];
        // Gives the first segment a fixed sense, p1 at the smaller row if steep and at the smaller
        // column if flat, so that front and back of the chain are defined.
        if (isSteep(s.angle) ? s.p1.row > s.p2.row : s.p1.column > s.p2.column)
            std::swap(s.p1, s.p2);
        chain.push_back(s);
        chains.inChain[static_cast<std::size_t>(first)] = 1;
        int frontIndex = first, backIndex = first;
        // Front.
        for (;;) {
            const int partner = chains.bestPartner(frontIndex, 0);
            // The choice must be mutual: the partner's best match at its opposite end has to be
            // this segment. That one is already in the chain, so members must not be skipped here,
            // or no partner would ever be accepted.
            if (partner < 0 || chains.bestPartner(partner, 1, false) != frontIndex)
                break;
            const LineRecord& F = chain.front();
            LineRecord N = segs[static_cast<std::size_t>(partner)];
            const float G = dist2(N.p2, F.p2), Hh = dist2(N.p1, F.p1), I = dist2(N.p2, F.p1), J = dist2(N.p1, F.p2);
            // Turns N so that its p2 meets the chain's front. If F runs from column 10 to 20 and N
            // is stored from 8 to 0, the two p1 ends are closest, and N is swapped to run from 0
            // to 8.
            if ((G > Hh && Hh < J && Hh < I) || (G < Hh && G < J && G < I))
                std::swap(N.p1, N.p2);
            // The insertion invalidates F, which must not be read after this.
            chain.insert(chain.begin(), N);
            chains.inChain[static_cast<std::size_t>(partner)] = 1;
            members.push_back(partner);
            frontIndex = partner;
        }
        // Back.
        for (;;) {
            const int partner = chains.bestPartner(backIndex, 1);
            if (partner < 0 || chains.bestPartner(partner, 0, false) != backIndex)
                break;
            const LineRecord& B = chain.back();
            LineRecord N = segs[static_cast<std::size_t>(partner)];
            // At the back N must begin where B ends, so it is turned if its p2 is the nearer end.
            if (dist2(B.p2, N.p2) < dist2(B.p2, N.p1))
                std::swap(N.p1, N.p2);
            chain.push_back(N);
            chains.inChain[static_cast<std::size_t>(partner)] = 1;
            members.push_back(partner);
            backIndex = partner;
        }
        // Members become taken only now that both ends are finished; marked earlier, they would be
        // invisible to the mutual check.
        for (int m : members) {
            chains.taken[static_cast<std::size_t>(m)] = 1;
            chains.inChain[static_cast<std::size_t>(m)] = 0;
        }
        built.push_back(std::move(chain));
    }

    std::vector<LineRecord> kept;
    for (const auto& chain : built) {
        LineRecord line;
        if (chain.size() == 1) {
            line = chain.front();
        } else {
            // Each segment contributes its two ends whatever its length, and the line is fitted to
            // these points.
            PointList points;
            for (const auto& s : chain) {
                points.emplace_back(s.p1.row, s.p1.column);
                points.emplace_back(s.p2.row, s.p2.column);
            }
            const Fit fit = fitLine(points);
            const LineRecord& F = chain.front();
            const LineRecord& K = chain.back();
            const float B = dist2(F.p1, K.p1), C = dist2(F.p2, K.p2), L = dist2(F.p1, K.p2), O = dist2(F.p2, K.p1);
            KPoint a, b;
            // Picks the two ends, one from the first and one from the last segment, that lie
            // farthest apart, so the line covers the chain however its segments are turned. Ties
            // fall to the last branch.
            if (B > C && B > L && B > O) {
                a = F.p1;
                b = K.p1;
            } else if (L > B && L > C && L > O) {
                a = F.p1;
                b = K.p2;
            } else if (O > B && O > C && O > L) {
                a = F.p2;
                b = K.p1;
            } else {
                a = F.p2;
                b = K.p2;
            }
            line.angle = fit.theta;
            line.rho = fit.rho;
            line.p1 = projectOnto(fit, a.row, a.column, width, height);
            line.p2 = projectOnto(fit, b.row, b.column, width, height);
            line.length = distance(line.p1, line.p2);
        }
        // With minLength 10 a line must be longer than 25; exactly 25 is dropped.
        if (line.length > 2.5f * static_cast<float>(minLength))
            kept.push_back(line);
    }
    // Sorting happens only when there are too many lines, so that the longest survive. Otherwise
    // they keep the order of detection, and callers cannot rely on descending length.
    if (static_cast<int>(kept.size()) > maxLines) {
        const int n = static_cast<int>(kept.size());
        for (int gap = n; gap >= 1; gap /= 2) {
            for (int k = gap; k < n; ++k) {
                const LineRecord tmp = kept[static_cast<std::size_t>(k)];
                int m = k;
                while (m >= gap && kept[static_cast<std::size_t>(m - gap)].length < tmp.length) {
                    kept[static_cast<std::size_t>(m)] = kept[static_cast<std::size_t>(m - gap)];
                    m -= gap;
                }
                kept[static_cast<std::size_t>(m)] = tmp;
            }
        }
        kept.resize(static_cast<std::size_t>(maxLines));
    }
    for (std::size_t k = 0; k < kept.size(); ++k) {
        // The index now gives the place in the output and replaces the segment number that a chain
        // of one brought along.
        kept[k].index = static_cast<int>(k);
        lines[k] = kept[k];
    }
    return static_cast<int>(kept.size());
}

} // namespace quadrix
