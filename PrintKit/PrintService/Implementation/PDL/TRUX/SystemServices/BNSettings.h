#pragma once
// The engine's two settings come from the application's information
// dictionary. The application installs a lookup for it once; without one
// every setting keeps its default.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace trux {

using BNInfoDictionaryLookup = std::function<std::optional<std::string>(const std::string& key)>;

// Installs (or, with an empty function, removes) the lookup. Thread-safe.
void BNSetInfoDictionaryLookup(BNInfoDictionaryLookup lookup);

// Copies `fallback` into `destination` (at most size - 1 characters, always
// terminated), then a non-empty string value of `key` over it.
void BNReadSetting(const char* key, char* destination, size_t size, const char* fallback);

}  // namespace trux
