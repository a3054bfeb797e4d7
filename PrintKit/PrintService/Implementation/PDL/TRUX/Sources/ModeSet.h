#pragma once
// A small ordered collection of print modes that the selection filters work
// on; each filter builds a new set and leaves the source unchanged. The set
// never owns the modes.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"

#include <cstddef>
#include <vector>

namespace trux {

class ModeSet {
public:
    ModeSet() = default;
    ModeSet(const ModeSet& source) = default;
    ModeSet& operator=(const ModeSet& source) = default;

    Result Append(PrintMode* mode);
    void Clear() { m_modes.clear(); }
    size_t Count() const { return m_modes.size(); }
    ModeSet Head() const;
    PrintMode* At(size_t i) const { return m_modes[i]; }
    PrintMode* First() const { return m_modes.empty() ? nullptr : m_modes.front(); }

    ModeSet FontCapableSubset() const;
    ModeSet PenCompatibleSubset(int32_t pen) const;
    ModeSet ColorCompatibleSubset(int32_t colorMode) const;
    ModeSet QualitySubset(int32_t quality) const;
    ModeSet MediaSubset(int32_t media) const;
    bool Contains(const PrintMode* mode) const;

private:
    template <typename Test>
    ModeSet Filter(Test test) const
    {
        ModeSet out;
        for (PrintMode* m : m_modes)
            if (test(*m))
                out.m_modes.push_back(m);
        return out;
    }

    std::vector<PrintMode*> m_modes;
};

} // namespace trux
