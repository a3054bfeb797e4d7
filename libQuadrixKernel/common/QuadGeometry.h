#pragma once
// Building blocks of the page search: pairs of nearly parallel lines,
// candidate quadrilaterals from two pairs with their side and corner
// evidence, the support of interior lines, and the camera geometry (focal
// length and the page's aspect ratio) from four corners. Pure functions.

#include <vector>

#include "libQuadrixKernel/common/KernelTypes.h"

namespace quadrix {

struct LinePair {
    float vpRow { 0 };
    float vpColumn { 0 };
    float direction[3] {};
    float vpAngle { 0 };
    float vpElevation { 0 };
    float meanDirection { 0 };
    float separation { 0 };
    int firstLine { 0 };
    int secondLine { 0 };
    std::vector<int> members;
    int memberCount { 0 };
};

// Passes when the lines are within the tolerance angle of parallel and far
// enough apart; fills the pair's geometry.
bool PairTest(const LineRecord& l1, const LineRecord& l2, float cosT, LinePair& pair);

bool BuildCandidate(const LineRecord* lines, int lineCount, const LinePair& a, const LinePair& b, DocQuadrilateral& quad);
void ComputeSupport(const LineRecord* lines, int lineCount, const LinePair& a, const LinePair& b, DocQuadrilateral& quad);
// The search's focal estimate: FLT_MAX when degenerate, negative when the
// corners admit no real focal length.
void FocalEstimate(DocQuadrilateral& quad, int width, int height);
// focalLength and aspectRatio (top edge over left edge).
void FinalGeometry(DocQuadrilateral& quad, int width, int height);

} // namespace quadrix
