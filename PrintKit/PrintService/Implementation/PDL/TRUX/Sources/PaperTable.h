#pragma once
// The kit's paper table: physical size, printable size and top margin in
// inches, indexed by paper size value.

#include <cstdint>

namespace trux {

struct PaperEntry {
    float width;
    float height;
    float printableWidth;
    float printableHeight;
    float topMargin;
};

struct PaperTable {
    static constexpr int32_t kCount = 52;
    static constexpr int32_t kCustom = 17;
    static bool Valid(int32_t paper) { return paper >= 0 && paper < kCount; }
    // The stored row; paper must be valid.
    static const PaperEntry& Row(int32_t paper);
    // The header's paper-size code (ESC &l n A).
    static int32_t PCLCode(int32_t paper);
};

} // namespace trux
