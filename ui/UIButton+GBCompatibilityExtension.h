#pragma once
// Stretchable button backgrounds and shortcuts to the title label's font and
// shadow offset. Main thread only.

#include "platform/ui/Button.h"

namespace UIButton_GBCompatibilityExtension {

[[nodiscard]] platform::Size gb_titleShadowOffset(platform::Button& button);
void setGb_titleShadowOffset(platform::Button& button, platform::Size offset);
[[nodiscard]] platform::Font gb_font(platform::Button& button);
void setGb_font(platform::Button& button, const platform::Font& font);
// For the normal, highlighted, selected and disabled states in this order.
void makeBackgroundStretchableWithCapInsets(platform::Button& button, const platform::EdgeInsets& insets);
// Any state but normal whose image is the normal state's is left alone (the
// normal image is already stretchable); else the image becomes a stretched copy.
void makeBackgroundStretchableWithCapInsetsForState(platform::Button& button, const platform::EdgeInsets& insets, unsigned state);

} // namespace UIButton_GBCompatibilityExtension
