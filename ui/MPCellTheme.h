#pragma once
// The theme fonts and idiom facts that the shared tables and cells read:
// fonts from the default theme builder, or the default font while no
// builder is installed (a missing resource never stops a cell from drawing).
// Main thread only.

#include "platform/graphics/Font.h"

namespace MPCellTheme {

[[nodiscard]] platform::Font lightCustomFontWithSize(double size);
[[nodiscard]] platform::Font regularCustomFontWithSize(double size);
[[nodiscard]] platform::Font boldCustomFontWithSize(double size);
[[nodiscard]] platform::Font lightItalicCustomFontWithSize(double size);

// True on the tablet interface; a device that cannot tell counts as a phone.
[[nodiscard]] bool isPad();
// 20 on a tablet, 15 otherwise: the side offset of the control and text cells.
[[nodiscard]] double defaultOffset();

} // namespace MPCellTheme
