#pragma once
// Packs 4-byte X, R, G, B pixels into 3-byte R, G, B pixels: bytes 1 to 3
// of each source pixel, byte 0 dropped. Source and destination must not
// overlap. Thread-safe: no state.

#include <cstddef>
#include <cstdint>

void truxPackXRGBToRGB(std::uint8_t* destination, const std::uint8_t* source, std::size_t pixelCount);
