#pragma once
// The built-in halftone level tables: 256 entries of 4 bytes indexed by the
// ink amount (byte 0 base drop count, byte 1 threshold, bytes 2 and 3 spare).

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"

namespace trux::HalftoneTables {

const LevelEntry* OneLevel();
const LevelEntry* ThreeLevelLinear();
const LevelEntry* ThreeLevelLinearCapped();
const LevelEntry* HalfOneLevel();
const LevelEntry* ThreeLevelCurved();
const LevelEntry* ThreeLevelSteep();
const LevelEntry* ThreeLevelPhoto();

} // namespace trux::HalftoneTables
