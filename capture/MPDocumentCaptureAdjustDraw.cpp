/*
 * Eight points in a ring hold the page outline, and the rest of the class reads or changes them
 * through at(), whose index wraps modulo 8, so neighbours are plain offsets. A press picks the
 * nearest point and sets the current action; that action then decides how moveQuad changes the
 * ring and which points the drawing lists contain. A step is applied first, clamped into the
 * allowed area and then tested, and the saved points are put back if the test fails. The corners
 * carry the shape: the tests read only them, and the midpoints are recomputed as their means.
 */
#include "capture/MPDocumentCaptureAdjustDraw.h"

#include <cmath>
#include <cstdlib>

namespace adjust_draw_detail {

float distance(const MPDocumentCaptureAdjustPoint& a, const MPDocumentCaptureAdjustPoint& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

float distance(float ax, float ay, float bx, float by)
{
    const float dx = ax - bx, dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

// Takes the ends in either order and leaves them out. With a equal to b nothing lies between, so
// the axis along which a line does not extend never answers true.
bool strictlyBetween(float v, float a, float b) { return (v > a && v < b) || (v > b && v < a); }

MPDocumentCaptureAdjustPoint cornerPoint(const QXPoint& p) { return { p.x, p.y, 0, 0 }; }

} // namespace adjust_draw_detail

MPDocumentCaptureAdjustDraw::MPDocumentCaptureAdjustDraw(const QXQuadrilateral& quad, float maxX, float maxY, float scale)
{
    using adjust_draw_detail::cornerPoint;
    m_points[0] = cornerPoint(quad.topLeft);
    m_points[2] = cornerPoint(quad.topRight);
    m_points[4] = cornerPoint(quad.bottomRight);
    m_points[6] = cornerPoint(quad.bottomLeft);
    // Corners must be in place before this loop, as each midpoint is the mean of its two
    // neighbours; for 7 they are 6 and 8, which wraps to 0.
    for (int mid = 1; mid < 8; mid += 2) {
        setMean(mid, mid - 1, mid + 1);
        at(mid).pointType = 1;
        at(mid).state = 0;
    }
    m_currentAction = kActionNone;
    m_scaleFactor = scale;
    const int m = kEdgeMargin;
    // The cast drops the fraction in view points before the margin is added back, and only then is
    // the limit turned into image pixels: 500 at scale 0.5 gives (492 + 4) / 0.5 = 992. The scale
    // must not be zero.
    m_maxWidth = static_cast<float>(static_cast<int>(maxX - 2 * m) + m) / scale;
    m_maxHeight = static_cast<float>(static_cast<int>(maxY - 2 * m) + m) / scale;
    m_scaledMargin = static_cast<float>(m) / scale;
}

// Writes the coordinates only, so the target keeps its pointType and state while the shape moves.
void MPDocumentCaptureAdjustDraw::setMean(int target, int a, int b)
{
    at(target).x = (at(a).x + at(b).x) / 2;
    at(target).y = (at(a).y + at(b).y) / 2;
}

int MPDocumentCaptureAdjustDraw::calculateNearestAdjustPoint(float x, float y, bool exceptActive) const
{
    // Whole pixels, as the press is read; squares in 64 bits so that a press
    // far outside the image cannot overflow.
    const long long qx = static_cast<long long>(x), qy = static_cast<long long>(y);
    long long best = kNearestPointStartDistance;
    int result = 0;
    for (int i = 0; i < 8; ++i) {
        const long long dx = static_cast<long long>(at(i).x) - qx;
        const long long dy = static_cast<long long>(at(i).y) - qy;
        const auto d = static_cast<long long>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        // The strict comparison gives a tie to the lower index, and distances are already cut to
        // whole pixels, so near-equal ones tie too. If no point is closer than the start distance,
        // the answer stays 0.
        if (d < best && (!exceptActive || i != m_currentActivePoint)) {
            best = d;
            result = i;
        }
    }
    return result;
}

int MPDocumentCaptureAdjustDraw::activateNearestAdjustPoints(float x, float y)
{
    const int index = calculateNearestAdjustPoint(x, y, false);
    m_currentActivePoint = index;
    // Marks are only added here. Those of an earlier grab stay until deactiveAdjustPoints clears
    // them, so that call belongs between two presses.
    at(index).state = 1;
    m_currentAction = kActionCorner;
    if (index % 2 == 1) {
        at(index - 1).state = 1;
        at(index + 1).state = 1;
        m_currentAction = kActionSide;
    }
    return index;
}

void MPDocumentCaptureAdjustDraw::deactiveAdjustPoints()
{
    for (auto& p : m_points)
        p.state = 0;
    m_currentActivePoint = -1;
    m_currentAction = kActionNone;
}

void MPDocumentCaptureAdjustDraw::moveQuad(float dx, float dy)
{
    switch (m_currentAction) {
    case kActionCorner: moveCorner(dx, dy); break;
    case kActionSide: moveSide(dx, dy); break;
    default: break; // nothing is grabbed: nothing moves
    }
}

void MPDocumentCaptureAdjustDraw::moveCorner(float dx, float dy)
{
    if (m_currentActivePoint == -1)
        return;
    const int c = m_currentActivePoint;
    const MPDocumentCaptureAdjustPoint saved = at(c);
    at(c).x += dx;
    at(c).y += dy;
    // Clamping comes before the tests, so a drag past the edge slides along it instead of being
    // refused: (100, 100) moved by (-500, -500) lands on (8, 8) when the margin is 8.
    screenBoundsCheckXY(c);
    if (shapeIsRefused()) {
        // One saved point is enough, because the midpoints are not touched until the corner has
        // been accepted.
        at(c) = saved;
        return;
    }
    adjustMidPoints(c);
}

void MPDocumentCaptureAdjustDraw::moveSide(float dx, float dy)
{
    if (m_currentActivePoint == -1)
        return;
    adjustForSideMove(m_currentActivePoint, dx, dy);
}

// Moves side s by scaling its two neighbouring sides about their far corners, a and g, which stay
// put. For s = 1 the offsets give c = 0, d = 2, f = 5, a = 6, g = 4, b = 7 and e = 3; the negative
// ones wrap through at().
void MPDocumentCaptureAdjustDraw::adjustForSideMove(int s, float dx, float dy)
{
    using adjust_draw_detail::distance;
    const int c = s - 1, d = s + 1, f = s + 4, a = s - 3, g = s + 3, b = s - 2, e = s + 2;
    float rx = 0, ry = 0;
    // Only the part of the drag along the line from this midpoint to the opposite one counts, so
    // the dragged point is replaced by its foot on that line.
    calculatePerpIntersectLinePoint(at(s).x, at(s).y, at(f).x, at(f).y, at(s).x + dx, at(s).y + dy, rx, ry);
    const float span = distance(rx, ry, at(f).x, at(f).y);
    // Also protects the division below: if both midpoints coincide, the foot is that same point,
    // the span is 0 and the step ends here. Written as a negation, the test stops on NaN as well.
    if (!(span > static_cast<float>(kMinSideSpan)))
        return;
    const MPDocumentCaptureAdjustPoints saved = m_points;
    // The ratio of new to old span. With midpoints at y 100 and 1300 and a drag of 100 down, k =
    // 1100 / 1200, and a corner at y 100 goes to 1300 - k * 1200 = 200.
    const float k = span / distance(at(s), at(f));
    at(c).x = at(a).x + k * (at(c).x - at(a).x);
    at(c).y = at(a).y + k * (at(c).y - at(a).y);
    screenBoundsCheckXY(c);
    at(d).x = at(g).x + k * (at(d).x - at(g).x);
    at(d).y = at(g).y + k * (at(d).y - at(g).y);
    screenBoundsCheckXY(d);
    setMean(s, c, d);
    setMean(b, a, c);
    setMean(e, g, d);
    // The corners a and g are not clamped in this method, and the constructor takes them as given,
    // so a mean that involves one of them can still need clamping.
    screenBoundsCheckXY(s);
    screenBoundsCheckXY(b);
    screenBoundsCheckXY(e);
    if (shapeIsRefused())
        m_points = saved;
}

bool MPDocumentCaptureAdjustDraw::shapeIsRefused() const
{
    return arePointsTooCloseToSides() || arePointsTooCloseToEachOther() || areSidesCrossed() || !isQuadConvex();
}

void MPDocumentCaptureAdjustDraw::getCurrentQuad(QXQuadrilateral& quad) const
{
    quad.topLeft = { at(0).x, at(0).y };
    quad.topRight = { at(2).x, at(2).y };
    quad.bottomRight = { at(4).x, at(4).y };
    quad.bottomLeft = { at(6).x, at(6).y };
}

void MPDocumentCaptureAdjustDraw::adjustMidPoints(int corner)
{
    setMean(corner - 1, corner, corner - 2);
    setMean(corner + 1, corner, corner + 2);
}

// The lower limits are the margin itself, while the upper ones were computed with the margin
// already taken off.
void MPDocumentCaptureAdjustDraw::screenBoundsCheckXY(int index)
{
    auto& p = at(index);
    if (p.x < m_scaledMargin)
        p.x = m_scaledMargin;
    if (p.y < m_scaledMargin)
        p.y = m_scaledMargin;
    if (p.x > m_maxWidth)
        p.x = m_maxWidth;
    if (p.y > m_maxHeight)
        p.y = m_maxHeight;
}

bool MPDocumentCaptureAdjustDraw::arePointsTooCloseToEachOther() const
{
    // Compares each corner with the next one round the ring, 6 with 0 at the end; diagonal pairs
    // are not measured. Exactly 90 is still accepted.
    for (int c = 0; c < 8; c += 2)
        if (adjust_draw_detail::distance(at(c), at(c + 2)) < kMinCornerDistance)
            return true;
    return false;
}

bool MPDocumentCaptureAdjustDraw::isPointTooCloseToLineOfPoint(int point, int lineStart, int lineEnd) const
{
    const auto& p = at(point);
    const auto& a = at(lineStart);
    const auto& b = at(lineEnd);
    float rx = 0, ry = 0;
    calculatePerpIntersectLinePoint(a.x, a.y, b.x, b.y, p.x, p.y, rx, ry);
    // The distance counts only if the foot falls inside the side. Either axis may show that, since
    // a horizontal side has no extent in y and a vertical one none in x. A foot on or beyond an
    // end answers false.
    if (adjust_draw_detail::strictlyBetween(rx, a.x, b.x) || adjust_draw_detail::strictlyBetween(ry, a.y, b.y))
        return adjust_draw_detail::distance(p.x, p.y, rx, ry) < kMinCornerToSideDistance;
    return false;
}

bool MPDocumentCaptureAdjustDraw::arePointsTooCloseToSides() const
{
    // A corner is measured against the two sides that do not touch it: for corner 0 these are 2-4
    // and 6-4.
    for (int c = 0; c < 8; c += 2)
        if (isPointTooCloseToLineOfPoint(c, c + 2, c + 4) || isPointTooCloseToLineOfPoint(c, c + 6, c + 4))
            return true;
    return false;
}

bool MPDocumentCaptureAdjustDraw::isPointOnDiffSidesOfLineOfPoint(int p, int q, int lineStart, int lineEnd) const
{
    const auto& P = at(p);
    const auto& Q = at(q);
    const auto& A = at(lineStart);
    const auto& B = at(lineEnd);
    // A nearly vertical line has no usable y for a given x, and yProjectionOfPointWithX would
    // divide by almost zero, so the x coordinates are compared instead.
    if (std::fabs(A.x - B.x) < kVerticalLineTolerance)
        return (P.x > A.x) != (Q.x > A.x);
    const float yP = yProjectionOfPointWithX(P.x, A.x, A.y, B.x, B.y);
    const float yQ = yProjectionOfPointWithX(Q.x, A.x, A.y, B.x, B.y);
    return (yP > P.y) != (yQ > Q.y);
}

// Segments a-b and c-d cross when each one's line separates the other's ends. One test alone would
// also accept a segment that merely crosses the other's extension.
bool MPDocumentCaptureAdjustDraw::isCrossedSectionOfPoint(int a, int b, int c, int d) const
{
    return isPointOnDiffSidesOfLineOfPoint(a, b, c, d) && isPointOnDiffSidesOfLineOfPoint(c, d, a, b);
}

bool MPDocumentCaptureAdjustDraw::areSidesCrossed() const
{
    // Only opposite sides are paired, top with bottom and right with left, because adjacent sides
    // share a corner.
    return isCrossedSectionOfPoint(0, 2, 4, 6) || isCrossedSectionOfPoint(2, 4, 6, 0);
}

// A quadrilateral is convex when its diagonals, 0-4 and 6-2, cross each other.
bool MPDocumentCaptureAdjustDraw::isQuadConvex() const { return isCrossedSectionOfPoint(0, 4, 6, 2); }

float MPDocumentCaptureAdjustDraw::yProjectionOfPointWithX(float x, float x1, float y1, float x2, float y2)
{
    return x * (y2 - y1) / (x2 - x1) + (y1 * x2 - x1 * y2) / (x2 - x1);
}

void MPDocumentCaptureAdjustDraw::calculatePerpIntersectLinePoint(
    float x1, float y1, float x2, float y2, float px, float py, float& returnX, float& returnY)
{
    const float dx = x2 - x1, dy = y2 - y1;
    const float lengthSquared = dx * dx + dy * dy;
    if (!(lengthSquared > 0)) {
        // Two equal points make no line: the nearest point of it is the point.
        returnX = x1;
        returnY = y1;
        return;
    }
    const float rx = (dx * dx * px + dy * dy * x1 + dx * dy * (py - y1)) / lengthSquared;
    float ry = y1;
    // The y is derived by dividing by the larger of the two differences, which keeps the ratio at
    // most 1 and avoids dividing by zero on horizontal and vertical lines. For (0,0)-(2,1) and the
    // point (0,5), rx = 10 / 5 = 2 and ry = 0.5 * 2 = 1.
    if (std::fabs(dx) > std::fabs(dy))
        ry = y1 + (dy / dx) * (rx - x1);
    else if (std::fabs(dy) >= kDegenerateLineTolerance)
        ry = py - (dx / dy) * (rx - px);
    returnX = rx;
    returnY = ry;
}

void MPDocumentCaptureAdjustDraw::calculatePerpIntersectLinePoint(
    int lineStart, int lineEnd, int spacePoint, float& returnX, float& returnY) const
{
    calculatePerpIntersectLinePoint(at(lineStart).x, at(lineStart).y, at(lineEnd).x, at(lineEnd).y, at(spacePoint).x,
        at(spacePoint).y, returnX, returnY);
}

// Drawing lists

void MPDocumentCaptureAdjustDraw::getActiveLinePoints(MPDocumentCaptureAdjustPoints& points, int& count) const
{
    switch (m_currentAction) {
    case kActionNone: count = 0; break;
    case kActionCorner: figureOutActiveCornerMovePoints(points, count); break;
    case kActionSide: figureOutActiveSideMovePoints(points, count); break;
    default: break;
    }
}

void MPDocumentCaptureAdjustDraw::getNonActiveLinePoints(MPDocumentCaptureAdjustPoints& points, int& count) const
{
    switch (m_currentAction) {
    case kActionNone:
        // Builds the closed outline as four corner pairs, 0-2, 2-4, 4-6 and 6-0, the last one
        // wrapping through at().
        for (int i = 0; i < 4; ++i) {
            points[static_cast<std::size_t>(2 * i)] = at(2 * i);
            points[static_cast<std::size_t>(2 * i + 1)] = at(2 * i + 2);
        }
        count = 8;
        break;
    case kActionCorner: figureOutInactiveCornerMovePoints(points, count); break;
    case kActionSide: figureOutInactiveSideMovePoints(points, count); break;
    default: break;
    }
}

void MPDocumentCaptureAdjustDraw::getNonActiveAdjustPoints(MPDocumentCaptureAdjustPoints& points, int& count) const
{
    switch (m_currentAction) {
    case kActionNone:
        points = m_points;
        count = 8;
        break;
    case kActionCorner: figureOutInactiveAdjustCornerPoints(points, count); break;
    case kActionSide: figureOutInactiveAdjustSidePoints(points, count); break;
    default: count = 0; break;
    }
}

void MPDocumentCaptureAdjustDraw::figureOutActiveCornerMovePoints(MPDocumentCaptureAdjustPoints& points, int& count) const
{
    const int c = m_currentActivePoint;
    points[0] = at(c - 2);
    points[1] = at(c);
    points[2] = at(c);
    points[3] = at(c + 2);
    count = 4;
}

// Three sides change when a side moves: the side itself and the two that hang on its ends. For s =
// 7 the pairs are 4-6, 6-0 and 0-2, and figureOutInactiveSideMovePoints supplies the remaining
// 2-4.
void MPDocumentCaptureAdjustDraw::figureOutActiveSideMovePoints(MPDocumentCaptureAdjustPoints& points, int& count) const
{
    const int s = m_currentActivePoint;
    points[0] = at(s - 3);
    points[1] = at(s - 1);
    points[2] = at(s - 1);
    points[3] = at(s + 1);
    points[4] = at(s + 1);
    points[5] = at(s + 3);
    count = 6;
}

void MPDocumentCaptureAdjustDraw::figureOutInactiveCornerMovePoints(MPDocumentCaptureAdjustPoints& points, int& count) const
{
    const int c = m_currentActivePoint;
    points[0] = at(c + 2);
    points[1] = at(c + 4);
    points[2] = at(c + 4);
    points[3] = at(c + 6);
    count = 4;
}

void MPDocumentCaptureAdjustDraw::figureOutInactiveSideMovePoints(MPDocumentCaptureAdjustPoints& points, int& count) const
{
    const int s = m_currentActivePoint;
    points[0] = at(s + 3);
    points[1] = at(s + 5);
    count = 2;
}

// Leaves out the grabbed corner and the midpoints on both sides of it, which move along, so c + 2
// to c + 6 remain. Corner 2 gives 4, 5, 6, 7, 0.
void MPDocumentCaptureAdjustDraw::figureOutInactiveAdjustCornerPoints(MPDocumentCaptureAdjustPoints& points, int& count) const
{
    const int c = m_currentActivePoint;
    for (int i = 0; i < 5; ++i)
        points[static_cast<std::size_t>(i)] = at(c + 2 + i);
    count = 5;
}

// Five points move with a side: its midpoint, its two corners and the midpoints of both
// neighbouring sides. That leaves the opposite side's corners and midpoint, s + 3 to s + 5.
void MPDocumentCaptureAdjustDraw::figureOutInactiveAdjustSidePoints(MPDocumentCaptureAdjustPoints& points, int& count) const
{
    const int s = m_currentActivePoint;
    for (int i = 0; i < 3; ++i)
        points[static_cast<std::size_t>(i)] = at(s + 3 + i);
    count = 3;
}
