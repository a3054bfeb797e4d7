#pragma once
// The geometry behind the manual correction of a page boundary: the page
// quadrilateral as eight adjust points (four corners and the midpoints of
// the four sides) in pixels of the captured image, origin at the top left,
// y downwards. It decides which point a press grabs, moves a corner or a
// whole side by drag steps, keeps the shape inside the image, convex and
// not too small (refusing any step that would not), and hands out the
// point lists the quadrilateral view draws. It draws nothing and knows no
// view.
// Not thread-safe: lives on the main thread, with the boundary screen.

#include <array>
#include <cstdint>

#include "libQuadrixKernel/common/KernelTypes.h"

struct MPDocumentCaptureAdjustPoint {
    float x { 0 };
    float y { 0 };
    std::int32_t pointType { 0 }; // 0 corner, 1 side midpoint
    std::int32_t state { 0 }; // 0 inactive, 1 moving with the finger
};

// Room for every list the drawing calls write.
using MPDocumentCaptureAdjustPoints = std::array<MPDocumentCaptureAdjustPoint, 8>;

class MPDocumentCaptureAdjustDraw {
public:
    // Point indices: 0 top-left corner, 1 top side, 2 top-right corner,
    // 3 right side, 4 bottom-right corner, 5 bottom side, 6 bottom-left
    // corner, 7 left side. Corners are even, midpoints odd; indices wrap
    // modulo 8 and midpoint i lies between corners i-1 and i+1.
    enum Action : std::int32_t { kActionNone = 0, kActionCorner = 1, kActionSide = 2 };

    static constexpr int kEdgeMargin = 4; // view points
    static constexpr float kMinCornerDistance = 90.0f; // image pixels
    static constexpr float kMinCornerToSideDistance = 90.0f;
    static constexpr int kMinSideSpan = 100;
    static constexpr float kVerticalLineTolerance = 0.0001f;
    static constexpr float kDegenerateLineTolerance = 1.1920929e-07f;
    static constexpr int kNearestPointStartDistance = 100000;

    // `maxX`, `maxY`: the displayed image's size in view points; `scale`:
    // view points per image pixel. The allowed area is the displayed image
    // less kEdgeMargin view points on every side, in image pixels.
    MPDocumentCaptureAdjustDraw(const QXQuadrilateral& quad, float maxX, float maxY, float scale);

    [[nodiscard]] int calculateNearestAdjustPoint(float x, float y, bool exceptActive) const;
    // Grabs the nearest point (a midpoint brings its two corners along)
    // and answers its index.
    int activateNearestAdjustPoints(float x, float y);
    void deactiveAdjustPoints();

    // One drag step (image pixels) of whatever is grabbed; a step that would
    // leave the shape invalid is refused whole.
    void moveQuad(float dx, float dy);
    void moveCorner(float dx, float dy);
    void moveSide(float dx, float dy);
    void adjustForSideMove(int side, float dx, float dy);

    // Writes the four corners; leaves `m_bvalid` as it was.
    void getCurrentQuad(QXQuadrilateral& quad) const;
    // Recomputes the two midpoints beside a corner.
    void adjustMidPoints(int corner);
    // Clamps one point into the allowed area.
    void screenBoundsCheckXY(int index);

    [[nodiscard]] bool arePointsTooCloseToSides() const;
    [[nodiscard]] bool arePointsTooCloseToEachOther() const;
    [[nodiscard]] bool areSidesCrossed() const;
    [[nodiscard]] bool isQuadConvex() const;
    [[nodiscard]] bool isPointTooCloseToLineOfPoint(int point, int lineStart, int lineEnd) const;
    [[nodiscard]] bool isCrossedSectionOfPoint(int a, int b, int c, int d) const;
    [[nodiscard]] bool isPointOnDiffSidesOfLineOfPoint(int p, int q, int lineStart, int lineEnd) const;

    // The y of the line through (x1, y1) and (x2, y2) at `x`; for lines that
    // are not vertical.
    [[nodiscard]] static float yProjectionOfPointWithX(float x, float x1, float y1, float x2, float y2);
    // The foot of the perpendicular from (px, py) onto the line through
    // (x1, y1) and (x2, y2); on a line of two equal points, that point.
    static void calculatePerpIntersectLinePoint(
        float x1, float y1, float x2, float y2, float px, float py, float& returnX, float& returnY);
    void calculatePerpIntersectLinePoint(int lineStart, int lineEnd, int spacePoint, float& returnX, float& returnY) const;

    // Drawing lists. Line lists hold pairs (points 2k and 2k+1 are one
    // segment); `count` is the number of points written. The grabbed points
    // are in no list while they move.
    void getActiveLinePoints(MPDocumentCaptureAdjustPoints& points, int& count) const;
    void getNonActiveLinePoints(MPDocumentCaptureAdjustPoints& points, int& count) const;
    void getNonActiveAdjustPoints(MPDocumentCaptureAdjustPoints& points, int& count) const;
    void figureOutActiveCornerMovePoints(MPDocumentCaptureAdjustPoints& points, int& count) const;
    void figureOutActiveSideMovePoints(MPDocumentCaptureAdjustPoints& points, int& count) const;
    void figureOutInactiveCornerMovePoints(MPDocumentCaptureAdjustPoints& points, int& count) const;
    void figureOutInactiveSideMovePoints(MPDocumentCaptureAdjustPoints& points, int& count) const;
    void figureOutInactiveAdjustCornerPoints(MPDocumentCaptureAdjustPoints& points, int& count) const;
    void figureOutInactiveAdjustSidePoints(MPDocumentCaptureAdjustPoints& points, int& count) const;

    const MPDocumentCaptureAdjustPoints& points() const { return m_points; }
    std::int32_t currentAction() const { return m_currentAction; }
    std::int32_t currentActivePoint() const { return m_currentActivePoint; }
    float maxWidth() const { return m_maxWidth; }
    float maxHeight() const { return m_maxHeight; }
    float scaleFactor() const { return m_scaleFactor; }
    float scaledMargin() const { return m_scaledMargin; }

private:
    const MPDocumentCaptureAdjustPoint& at(int index) const { return m_points[static_cast<std::size_t>(index & 7)]; }
    MPDocumentCaptureAdjustPoint& at(int index) { return m_points[static_cast<std::size_t>(index & 7)]; }
    void setMean(int target, int a, int b);
    [[nodiscard]] bool shapeIsRefused() const;

    MPDocumentCaptureAdjustPoints m_points {};
    std::int32_t m_currentAction { kActionNone };
    std::int32_t m_currentActivePoint { 0 };
    float m_maxWidth { 0 };
    float m_maxHeight { 0 };
    float m_scaleFactor { 0 };
    float m_scaledMargin { 0 };
};
