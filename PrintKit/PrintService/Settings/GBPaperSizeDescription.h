#pragma once
// One row of the paper size table: name, size and printable rectangle in
// inches (32-bit floats, portrait), whether a borderless variant exists,
// and the names of the media and tray lists the paper may be used with
// (resolved against GBPaperDescriptionManager's named lists). A plain
// record; a value.

#include <string>

struct GBPaperSizeDescription {
    std::string name;
    float width { 0 };
    float height { 0 };
    // Origin x is the left margin, origin y the top margin.
    float pageX { 0 };
    float pageY { 0 };
    float pageWidth { 0 };
    float pageHeight { 0 };
    bool allowBorderless { false };
    std::string supporedPaperTypesMethod;
    std::string supporedPaperSourcesMethod;
};
