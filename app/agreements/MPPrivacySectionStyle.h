#pragma once
// What the privacy settings' sections share in their look: the idiom, the
// theme's fonts and the width their header and footer texts wrap at.
// Main thread only.

#include "platform/graphics/Font.h"

namespace privacy_section_style {

[[nodiscard]] bool isPad();
// The theme's light or regular font, the system font without a theme.
[[nodiscard]] platform::Font font(double size, bool light);
// Where a section's header and footer wrap before the table lays them out.
[[nodiscard]] double estimatedWidth();

} // namespace privacy_section_style
