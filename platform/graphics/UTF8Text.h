#pragma once
// Byte-offset helpers over UTF-8 text, for editing: making text from
// outside (the clipboard, an input method) safe to keep, and stepping over
// whole characters. Plain functions; safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// `text` with every invalid sequence replaced by U+FFFD and NUL bytes
// dropped (the text engine stops at a NUL).
[[nodiscard]] std::string validUTF8(std::string_view text);

// At most `maxBytes` of `text`, cut at a character boundary.
[[nodiscard]] std::string_view prefixUTF8(std::string_view text, std::size_t maxBytes);

// The offset of the character boundary before / after `offset` (clamped to
// the text). `offset` itself need not be a boundary.
[[nodiscard]] std::size_t previousCharacterOffset(std::string_view text, std::size_t offset);
[[nodiscard]] std::size_t nextCharacterOffset(std::string_view text, std::size_t offset);

// The start and end of the word around `offset` (letters and digits); an
// empty range at `offset` when no word touches it.
struct WordRange {
    std::size_t start { 0 };
    std::size_t end { 0 };
};
[[nodiscard]] WordRange wordRangeAt(std::string_view text, std::size_t offset);

} // namespace platform
