#pragma once
// What the wireless set-up screens share: texts by localisation key (with
// the phone's model filled in), the idiom, the theme builder's fonts and
// button style, and the screen views they send while the user has opted
// in to analytics. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

namespace wsow_screens {

[[nodiscard]] std::string localized(std::string_view key);
// Every "%@" of the localised format replaced by the phone's localised
// model name ("iPhone", "iPad").
[[nodiscard]] std::string localizedWithModel(std::string_view key);
[[nodiscard]] bool isPadIdiom();

[[nodiscard]] platform::Font regularFont(double size);
[[nodiscard]] platform::Font boldFont(double size);
[[nodiscard]] platform::Font lightFont(double size);
// The theme builder's button style; a plain framed button without one.
void setupButton(platform::Button& button);
void setupNavigationBar(platform::NavigationBar& bar);

// A screen view, sent only while analytics is enabled.
void trackScreenView(const std::string& screen);
// An event (value 0), sent only while analytics is enabled.
void trackEvent(const std::string& category, const std::string& action, const std::optional<std::string>& label);

// The width a button needs for its title: the title in the button's
// title font plus 20 points.
[[nodiscard]] double buttonWidthForTitle(platform::Button& button);

} // namespace wsow_screens

namespace wsow_screens {
// The right edge of the label's last character in its own coordinates, as
// laid out at its width; 0 for an empty text.
[[nodiscard]] double lastCharacterMaxX(const platform::Label& label);
// A label of as many lines as its text needs, in the font and colour given.
[[nodiscard]] std::shared_ptr<platform::Label> makeWrappingLabel(const platform::Font& font, const platform::Color& colour,
    platform::TextAlignment alignment = platform::TextAlignment::Natural);
// A small round help button ("?"), touches exclusive.
[[nodiscard]] std::shared_ptr<platform::Button> makeTooltipButton();
} // namespace wsow_screens
