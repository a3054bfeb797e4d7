#pragma once
// Decoders of the compression methods the kit writes, written from the
// printer's side, for round trips in tests. Each answers false on malformed
// input instead of reading or writing out of bounds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace trux::testing {

using Bytes = std::vector<uint8_t>;

// PackBits: the decoded bytes (at most limit).
bool DecodeMode2(const uint8_t* in, size_t n, Bytes& out, size_t limit);
// Delta row against seed (updated in place, width bytes).
bool DecodeMode3(const uint8_t* in, size_t n, Bytes& seed);
bool DecodeMode9(const uint8_t* in, size_t n, Bytes& seed);
// Pixel rows of width pixels; seed holds 3 × width bytes and is updated.
bool DecodeMode10(const uint8_t* in, size_t n, Bytes& seed);
// cached carries from row to row (white at the start of a job).
bool DecodeMesquite(const uint8_t* in, size_t n, Bytes& seed, uint32_t& cached);
bool DecodeASCII85(const std::string& text, Bytes& out);
bool DecodeRunLength(const uint8_t* in, size_t n, Bytes& out);

// Pixels compared as method 10 sees them (lowest blue bit ignored).
bool SamePixels10(const uint8_t* a, const uint8_t* b, size_t pixels);

} // namespace trux::testing
