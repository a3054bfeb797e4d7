#pragma once
// The object wrapper of an edge map: owns the map and forwards the line and
// quadrilateral search to it. Without a map every operation does nothing.
// Not thread-safe: one thread uses a map at a time.

#include <cstdint>
#include <memory>

#include "libQuadrixKernel/common/EdgeMap.h"

class QXEdgeMap {
public:
    explicit QXEdgeMap(std::unique_ptr<quadrix::EdgeMap> map)
        : m_map(std::move(map))
    {
    }

    quadrix::EdgeMap* getRawPtr() const { return m_map.get(); }
    // The first two-byte pixel of a row; null without a map.
    std::uint8_t* getRowPointer(int row) const { return m_map ? m_map->rowPointer(row) : nullptr; }

    void simpleTracingLineFilter(int minLength, int maxDAngle)
    {
        if (m_map)
            m_map->SimpleTracingLineFilter(minLength, maxDAngle);
    }
    void detectLineSegs(int minLength, float maxPDev, int maxDAngle, quadrix::LineRecord* lines, int maxLines)
    {
        if (m_map)
            (void)m_map->DetectLineSegs(minLength, maxPDev, maxDAngle, lines, maxLines); // the count is not returned
    }
    void detectLine(int minLength, float maxPDev, int maxDAngle, quadrix::LineRecord* lines, int maxLines)
    {
        if (m_map)
            (void)m_map->DetectLine(minLength, maxPDev, maxDAngle, lines, maxLines);
    }
    void detectQuadrilateral(quadrix::DocQuadrilateral& quad, quadrix::DocQuadrilateral& quad2, quadrix::DocQuadrilateral& quad3)
    {
        if (!m_map)
            return;
        quadrix::DocQuadrilateral quads[3] = { quad, quad2, quad3 };
        (void)m_map->DetectQuadrilateral(quads);
        quad = quads[0];
        quad2 = quads[1];
        quad3 = quads[2];
    }

private:
    std::unique_ptr<quadrix::EdgeMap> m_map;
};
