// The page search: lines of the edge map into pairs, pairs into scored
// candidate quadrilaterals, and the driver over a full-size image.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "libQuadrixKernel/common/EdgeMap.h"
#include "libQuadrixKernel/common/KernelDiagnostics.h"
#include "libQuadrixKernel/common/QuadGeometry.h"

namespace quadrix {

namespace quad_detection_detail {

// The best candidate under one of the three weightings, with the indices of the two line pairs
// that made it.
struct Slot {
    DocQuadrilateral quad;
    bool scored { false };
    int a { -1 };
    int b { -1 };
};

// Two candidates are the same when they come from the same two pairs, in either order.
bool samePairs(const Slot& x, const Slot& y) { return (x.a == y.a && x.b == y.b) || (x.a == y.b && x.b == y.a); }

} // namespace quad_detection_detail

// Returns how many quadrilaterals it wrote to quads, 0 to 3, best first. Each surviving
// combination of two line pairs is scored three ways, the winners are freed of duplicates, and the
// rest are scored again by one formula.
int EdgeMap::DetectQuadrilateral(DocQuadrilateral quads[3])
{
    using quad_detection_detail::Slot;
    const int W = width, H = height;
    const int minLength = std::max(W, H) / 30;
    std::vector<LineRecord> lines(200);
    const int nLines = DetectLine(minLength, 0.8f, 25, lines.data(), 200);
    KernelTrace("nlines = %d\n", nLines);
    if (nLines <= 3)
        return 0;

    std::vector<LinePair> pairs;
    for (int i = 0; i < nLines; ++i)
        for (int k = i + 1; k < nLines; ++k) {
            LinePair pair;
            if (!PairTest(lines[static_cast<std::size_t>(i)], lines[static_cast<std::size_t>(k)], 0.7660444f, pair))
                continue;
            pair.firstLine = i;
            pair.secondLine = k;
            pair.members = { i, k };
            pair.memberCount = 2;
            pairs.push_back(std::move(pair));
        }
    const int nPairs = static_cast<int>(pairs.size());
    // Shell sort by falling separation, with the gap halved down to 1. The search below relies on
    // this order when it leaves its inner loop early.
    for (int gap = nPairs; gap >= 1; gap /= 2)
        for (int k = gap; k < nPairs; ++k) {
            LinePair tmp = pairs[static_cast<std::size_t>(k)];
            int m = k;
            while (m >= gap && pairs[static_cast<std::size_t>(m - gap)].separation < tmp.separation) {
                pairs[static_cast<std::size_t>(m)] = pairs[static_cast<std::size_t>(m - gap)];
                m -= gap;
            }
            pairs[static_cast<std::size_t>(m)] = std::move(tmp);
        }
    if (nPairs < 2)
        return 0;

    Slot slots[3];
    const float imageArea = static_cast<float>(W) * static_cast<float>(H);
    // Until a candidate covers more than a quarter of the image there is no lower limit. After
    // that the limit is a sixth of the largest so far: one covering 0.6 of the image rules out
    // those under 0.1.
    float maxArea = imageArea / 4, minArea = 0;
    for (int a = 0; a < nPairs - 1; ++a)
        for (int b = a + 1; b < nPairs; ++b) {
            const LinePair& pa = pairs[static_cast<std::size_t>(a)];
            const LinePair& pb = pairs[static_cast<std::size_t>(b)];
            // The two pairs must differ in direction by 60 to 120 degrees, where the cosine stays
            // within 0.5 of zero.
            if (std::fabs(std::cos(pa.meanDirection - pb.meanDirection)) > 0.5f)
                continue;
            DocQuadrilateral cand;
            if (!BuildCandidate(lines.data(), nLines, pa, pb, cand))
                continue;
            if (cand.area > maxArea) {
                maxArea = cand.area;
                minArea = cand.area / 6;
            }
            // Leaves the remaining b for this a, not just this one: they have no greater
            // separation than the current pair.
            if (cand.area < minArea)
                break;
            ComputeSupport(lines.data(), nLines, pa, pb, cand);
            FocalEstimate(cand, W, H);
            float S = 0, cs = 0;
            for (int k = 0; k < 4; ++k) {
                S += cand.sideCoverage[k];
                cs += cand.cornerScores[k];
            }
            // The weaker diagonal decides, up to 3. Corner scores 1, 1, 1 and 0.2 give diagonal
            // sums 2 and 1.2, so K is 1.2 and C is 3.2 + 0.36 = 3.56.
            const float K = std::min({ 3.0f, cand.cornerScores[0] + cand.cornerScores[2], cand.cornerScores[1] + cand.cornerScores[3] });
            const float C = cs + 0.3f * K;
            const float A = cand.area / imageArea;
            const float sp = cand.perimeter > 0 ? cand.support / cand.perimeter : 0;
            float score[3] = {
                sp + 2.5f * A + 1.5f * S + 1.3f * C,
                1.5f * sp + 4 * A + S + C,
                0.1f * sp + 6.3f * A + 1.3f * S + 0.8f * C,
            };
            for (float& s : score)
                if (cand.focalLength < 0)
                    s *= 0.9f;
            // Each weighting has its own slot, so one candidate may win several. On a tie the
            // earlier candidate stays.
            for (int k = 0; k < 3; ++k)
                if (score[k] > slots[k].quad.score) {
                    slots[k].quad = cand;
                    slots[k].quad.score = score[k];
                    slots[k].scored = true;
                    slots[k].a = a;
                    slots[k].b = b;
                }
        }

    std::vector<const Slot*> kept;
    if (slots[2].scored) {
        // When the first two slots agree, only the third can add another candidate; otherwise both
        // stay and the third joins them if it differs from each.
        if (samePairs(slots[1], slots[0])) {
            kept = samePairs(slots[2], slots[0]) ? std::vector<const Slot*> { &slots[0] } : std::vector<const Slot*> { &slots[0], &slots[2] };
        } else {
            if (samePairs(slots[2], slots[0]) || samePairs(slots[2], slots[1]))
                kept = { &slots[0], &slots[1] };
            else
                kept = { &slots[0], &slots[1], &slots[2] };
        }
    } else if (slots[1].scored) {
        kept = samePairs(slots[1], slots[0]) ? std::vector<const Slot*> { &slots[0] } : std::vector<const Slot*> { &slots[0], &slots[1] };
    } else if (slots[0].scored) {
        kept = { &slots[0] };
    } else {
        return 0;
    }
    std::vector<DocQuadrilateral> out;
    for (const Slot* s : kept) {
        DocQuadrilateral q = s->quad;
        float S = 0, cs = 0;
        for (int k = 0; k < 4; ++k) {
            S += q.sideCoverage[k];
            cs += q.cornerScores[k];
        }
        const float sp = q.perimeter > 0 ? q.support / q.perimeter : 0;
        // The slot scores come from different weightings and can't be compared, so the kept
        // candidates all get this one before they are ordered.
        q.score = 1.1f * sp + 2 * (q.area / imageArea) + 1.8f * S + 1.3f * cs;
        auto at = out.begin();
        // Moves past equal scores too, so candidates with the same score keep their slot order.
        while (at != out.end() && !(q.score > at->score))
            ++at;
        out.insert(at, q);
    }
    for (std::size_t k = 0; k < out.size(); ++k) {
        FinalGeometry(out[k], W, H);
        quads[k] = out[k];
    }
    return static_cast<int>(out.size());
}

// Searches a copy no larger than 300 by 300 and maps the result back. Returns 0 for an empty image
// or when any step gives no result.
int DetectQuadrilateral(const Image& image, DocQuadrilateral quads[3])
{
    const int W = image.width(), H = image.height();
    if (W < 1 || H < 1 || !image.hasBuffer())
        return 0;
    double scale = 1.0;
    ImagePtr working;
    KernelTiming("DetectQuadrilateral:Scale()");
    if (W > 300 || H > 300) {
        // The smaller ratio makes both sides fit: 3000 by 2000 gives 0.1 and a working image of
        // about 300 by 200.
        scale = std::min(300.0 / W, 300.0 / H);
        working = image.Scale(scale);
        if (!working) {
            KernelTrace("ERROR: Scale() returned NULL\n");
            return 0;
        }
    } else {
        working = image.Clone();
    }
    if (!working)
        return 0;
    KernelTiming("GaussianSMooth()");
    ImagePtr smoothed = working->GaussSmooth(5, 0.6f);
    working.reset();
    if (!smoothed)
        return 0;
    KernelTiming("DetectEdges(0)");
    std::unique_ptr<EdgeMap> map = smoothed->DetectEdges(0);
    smoothed.reset();
    if (!map) {
        std::fputs("DetectEdges return null !!\n", stderr);
        return 0;
    }
    KernelTiming("edge->DetectQuadrilateral()");
    const int n = map->DetectQuadrilateral(quads);
    if (n < 1)
        KernelTiming("edge->DetectQuadrilateral() failed");
    // Only corners and area return to full size; the other measures stay in the working image's
    // scale. At scale 0.1 a row of 99.5 becomes 1000, and the area grows by 100.
    if (n >= 1 && scale != 1.0)
        for (int k = 0; k < n; ++k) {
            for (auto& c : quads[k].corners) {
                c.row = static_cast<float>((c.row + 0.5) / scale);
                c.column = static_cast<float>((c.column + 0.5) / scale);
            }
            quads[k].area = static_cast<float>(quads[k].area / (scale * scale));
        }
    return n;
}

// Uses the first quadrilateral, the one with the highest final score, and returns null when none
// is found.
ImagePtr DetectRectifyCrop(const Image& image)
{
    DocQuadrilateral quads[3];
    if (DetectQuadrilateral(image, quads) < 1)
        return nullptr;
    QXQuadrilateral q;
    // Ties corner indices 0 to 3 to top left, top right, bottom right and bottom left, so the
    // detector must deliver them in that order.
    QXPoint* corners[4] = { &q.topLeft, &q.topRight, &q.bottomRight, &q.bottomLeft };
    for (int k = 0; k < 4; ++k)
        *corners[k] = { quads[0].corners[k].row, quads[0].corners[k].column };
    q.m_bvalid = false;
    return image.RectifyQLToRect(&q);
}

} // namespace quadrix
