// The tables of ITU-T T.81 that the JPEG transforms share: the zigzag order,
// the Annex K quantisation and Huffman tables, and the DCT scale factors.
#pragma once

#include <cstdint>

namespace jpeg_tables {

// Natural (row-major) position of each zigzag position.
extern const uint8_t kZigzagToNatural[64];
// Annex K.1 tables, in natural order.
extern const uint8_t kLumaQuant[64];
extern const uint8_t kChromaQuant[64];
// Annex K.3: code-length counts (16) and symbols.
extern const uint8_t kLumaDCBits[16];
extern const uint8_t kLumaDCVals[12];
extern const uint8_t kChromaDCBits[16];
extern const uint8_t kChromaDCVals[12];
extern const uint8_t kLumaACBits[16];
extern const uint8_t kLumaACVals[162];
extern const uint8_t kChromaACBits[16];
extern const uint8_t kChromaACVals[162];
// Luminance AC counts of the variant without a 15-bit code (same symbols).
extern const uint8_t kLumaACBitsNo15[16];

// c(0) = 1, c(k) = sqrt(2) cos(k pi / 16).
[[nodiscard]] double aanScale(int k);

}  // namespace jpeg_tables
