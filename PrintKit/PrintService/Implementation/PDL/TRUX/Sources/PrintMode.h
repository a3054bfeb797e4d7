#pragma once
// One way of printing: resolutions, planes, which pipeline stages run, colour
// maps, halftone tables, the pens it works with, quality, media and colour.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/KitTypes.h"

#include <cstdint>

namespace trux {

using ColorMap = uint32_t;   // a map is 729 of these
using LevelEntry = uint8_t;  // a level table is 256 × 4 of these

class PrintMode {
public:
    PrintMode(const ColorMap* map1 = nullptr, const ColorMap* map2 = nullptr);
    virtual ~PrintMode() = default;

    virtual int MediaMatches(int32_t media) const { return media == mediaType ? 1 : 0; }

    // Sets one resolution on planes 0..3 (and 4, 5) and the base resolutions.
    void SetAllResolutions(int32_t x, int32_t y);
    bool PenCompatible(int32_t pen) const;

    int32_t resX[6];
    int32_t resY[6];
    int32_t bitsPerPixel[6];
    int32_t pclMediaCode = 0;
    int32_t fontCapable = 1;
    int32_t preFilterFlag = 1;
    int32_t wimbleFlag = 0;
    int32_t scaleFlag = 1;
    int32_t colorMatchFlag = 1;
    int32_t compressFlag = 1;
    int32_t inkCount = 4;
    int32_t twoSidedCapable = 0;
    int32_t pclQualityCode = 0;
    int32_t duplexMode = 0;
    const ColorMap* colorMaps[3] = { nullptr, nullptr, nullptr };
    int32_t baseResX = 300;
    int32_t baseResY = 300;
    int32_t textRes = 300;
    int32_t perPlaneResolutions = 0;
    const LevelEntry* halftoneTables[2];
    int32_t pens[12];
    int32_t quality = qualityNormal;
    int32_t mediaType = mediaPlain;
    int32_t colorMode = colorColor;
    int32_t index = 0;
};

class GrayMode : public PrintMode {
public:
    explicit GrayMode(const ColorMap* map);
};

class CMYGrayMode : public GrayMode {
public:
    explicit CMYGrayMode(const ColorMap* map);
};

class KCMYGrayMode : public GrayMode {
public:
    explicit KCMYGrayMode(const ColorMap* map);
};

} // namespace trux
