#pragma once
// The kit's colour-map tables (9 × 9 × 9 lattice of K, C, M, Y words).

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"

namespace trux::ColorMaps {

constexpr int kEntries = 729;

// Shared tables.
const ColorMap* CommonBlackGray();
const ColorMap* SecondGray();
const ColorMap* ThreeInk();
const ColorMap* FourInk();
const ColorMap* SixInkPhotoFirst();
const ColorMap* SixInkPhotoSecond();

// KTWillow's own maps.
const ColorMap* WillowNormal();
const ColorMap* WillowPhoto();
const ColorMap* WillowDraftGray();
const ColorMap* WillowBlack();
const ColorMap* WillowDraftColor();
const ColorMap* WillowPresentation();

// Maps of the older ink-jet modes.
const ColorMap* HazelMode1();
const ColorMap* HazelMode2();
const ColorMap* HazelDraft();
const ColorMap* PineMode1();
const ColorMap* PineThreeInk();

} // namespace trux::ColorMaps
