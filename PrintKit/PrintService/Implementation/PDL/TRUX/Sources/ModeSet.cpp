/*
 * Narrows a list of print modes by pen, colour, quality, media or font support. The subset methods
 * hand a test to Filter, which keeps the source order, so they can be chained and First then gives
 * the earliest match. Append does not look for duplicates.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ModeSet.h"

#include <algorithm>
#include <cassert>

namespace trux {

Result ModeSet::Append(PrintMode* mode)
{
    assert(mode);
    m_modes.push_back(mode);
    return kOK;
}

ModeSet ModeSet::Head() const
{
    // The set must not be empty here; First answers null in that case.
    assert(!m_modes.empty());
    ModeSet out;
    out.m_modes.push_back(m_modes.front());
    return out;
}

ModeSet ModeSet::FontCapableSubset() const
{
    return Filter([](const PrintMode& m) { return m.fontCapable != 0; });
}

ModeSet ModeSet::PenCompatibleSubset(int32_t pen) const
{
    return Filter([pen](const PrintMode& m) { return m.PenCompatible(pen); });
}

ModeSet ModeSet::ColorCompatibleSubset(int32_t colorMode) const
{
    return Filter([colorMode](const PrintMode& m) { return m.colorMode == colorMode; });
}

ModeSet ModeSet::QualitySubset(int32_t quality) const
{
    return Filter([quality](const PrintMode& m) { return m.quality == quality; });
}

ModeSet ModeSet::MediaSubset(int32_t media) const
{
    return Filter([media](const PrintMode& m) { return m.MediaMatches(media) != 0; });
}

bool ModeSet::Contains(const PrintMode* mode) const
{
    return std::find(m_modes.begin(), m_modes.end(), mode) != m_modes.end();
}

} // namespace trux
