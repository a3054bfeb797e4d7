// The run-length code words of ITU-T T.4 (shared by T.6): terminating codes
// 0..63, make-up codes 64..1728 per colour, the extended make-up codes
// 1792..2560 of both colours, and the two-dimensional mode codes.
#pragma once

#include <cstdint>

namespace fax_codes {

struct Code {
  uint16_t bits;  // right-aligned
  uint8_t length;
};

// Terminating codes by run (0..63), then make-up codes by run / 64 - 1 (64..1728).
extern const Code kWhiteTerminating[64];
extern const Code kBlackTerminating[64];
extern const Code kWhiteMakeUp[27];
extern const Code kBlackMakeUp[27];
extern const Code kExtendedMakeUp[13];  // 1792..2560

inline constexpr Code kPass = {0b0001, 4};
inline constexpr Code kHorizontal = {0b001, 3};
// Vertical modes by a1 - b1 + 3 (VL3 .. VR3).
inline constexpr Code kVertical[7] = {{0b0000010, 7}, {0b000010, 6}, {0b010, 3}, {0b1, 1},
                                      {0b011, 3},     {0b000011, 6}, {0b0000011, 7}};
inline constexpr Code kEOL = {0b000000000001, 12};

}  // namespace fax_codes
