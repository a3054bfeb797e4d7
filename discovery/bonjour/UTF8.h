#pragma once
// UTF-8 validation and Latin-1 conversion shared by the discovery codecs.

#include <cstddef>
#include <cstdint>
#include <string>

// Whether the bytes are well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF).
bool isValidUTF8(const std::uint8_t* bytes, std::size_t length);
