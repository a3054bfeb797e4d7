#pragma once
// Points, sizes and rectangles written as text the way property lists keep
// them: "{x, y}", "{w, h}", "{{x, y}, {w, h}}". The numbers are read in
// order; text that is not of the form gives zero for whatever is missing.
// Thread-safe.

#include <string_view>

#include "platform/graphics/Geometry.h"

namespace platform {

[[nodiscard]] Point pointFromString(std::string_view text);
[[nodiscard]] Size sizeFromString(std::string_view text);
[[nodiscard]] Rect rectFromString(std::string_view text);

} // namespace platform
