#pragma once
// Turns one row of RGB pixels into the printer's ink planes through a colour
// map of the print mode, with trilinear interpolation.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Processor.h"

namespace trux {

class SystemServices;

class ColorMatcher : public Processor {
public:
    ColorMatcher(SystemServices* services, const ColorMap* map1, const ColorMap* map2, const ColorMap* map3, uint32_t inkCount, uint32_t rowWidth);
    ~ColorMatcher() override;

    int Process(RowRecord* input) override;
    Result FlushPending() override;
    const uint8_t* NextOutputRow(int32_t plane) override;
    uint32_t OutputRowWidth(int32_t plane) override;
    uint32_t MaxOutputRowWidth(int32_t plane) override { return OutputRowWidth(plane); }
    virtual void Clear();
    virtual void Interpolate(const ColorMap* map, int r, int g, int b, uint8_t& k, uint8_t& c, uint8_t& m, uint8_t& y) = 0;

protected:
    uint32_t m_inkCount;
    uint32_t m_rowWidth;
    bool m_cmyOnly;
    uint32_t m_lastPlane;
    SystemServices* m_services;
    uint8_t* m_buffer = nullptr;
    const ColorMap* m_maps[3];
    bool m_rowSeen = false;
};

class ColorMatcher_Open : public ColorMatcher {
public:
    using ColorMatcher::ColorMatcher;
    void Interpolate(const ColorMap* map, int r, int g, int b, uint8_t& k, uint8_t& c, uint8_t& m, uint8_t& y) override;
};

// Gives every lattice colour the inks the colour map gives to the neutral
// gray of the same luminance. out holds 729 words.
Result MakeGrayMap(ColorMatcher& matcher, const ColorMap* colorMap, ColorMap* out);

} // namespace trux
