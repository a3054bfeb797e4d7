#pragma once
// The application's colour table. The state argument is a control state: 2
// gives the disabled colour, 1 the highlighted one, anything else (normal,
// selected, ...) the normal one. Pure functions, any thread.

#include "platform/graphics/Color.h"

namespace UIColor_KELColors {

[[nodiscard]] platform::Color controlBlueColorForState(unsigned state);
[[nodiscard]] platform::Color controlGrayColorForState(unsigned state);
// Lighter, not darker, when highlighted or disabled.
[[nodiscard]] platform::Color controlDarkGrayColorForState(unsigned state);
[[nodiscard]] platform::Color lightGrayBackgroundColor();
[[nodiscard]] platform::Color labelGrayColor();
[[nodiscard]] platform::Color dimmingViewColor();

} // namespace UIColor_KELColors
