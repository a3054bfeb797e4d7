#pragma once
// The theme's fonts for the supplies views: the builder registered for the
// screen's class (the default one without a screen), the system font before
// the shell installed its theme. Main thread only.

#include "platform/graphics/Font.h"
#include "platform/ui/ViewController.h"

namespace MPSuppliesFonts {

[[nodiscard]] platform::Font lightFont(const platform::ViewController* screen, double size);
[[nodiscard]] platform::Font regularFont(const platform::ViewController* screen, double size);
[[nodiscard]] bool isTablet();

} // namespace MPSuppliesFonts
