#pragma once
// Moving a label's or text field's font to another family face by face,
// keeping its size: each setter applies only to the current face it names
// (case-insensitive tests of the current font's name). Main thread only.

#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace UILabel_FontAdditions {

// The current face has none of "Bold", "Light", "Italic".
void setRegularFontName(platform::Label& label, const std::string& fontName);
// The current face has "Bold".
void setBoldFontName(platform::Label& label, const std::string& fontName);
// The current face has "Light" and not "Italic".
void setLightFontName(platform::Label& label, const std::string& fontName);
// The current face has "Light" and "Italic".
void setLightItalicFontName(platform::Label& label, const std::string& fontName);

void setRegularFontName(platform::TextField& field, const std::string& fontName);
void setBoldFontName(platform::TextField& field, const std::string& fontName);
void setLightFontName(platform::TextField& field, const std::string& fontName);
void setLightItalicFontName(platform::TextField& field, const std::string& fontName);

// The four face names at once, as the label and text-field style defaults:
// every font a label or text field takes from now on moves to the name for
// its face (an empty name leaves that face alone). Set at launch.
struct AppearanceFontNames {
    std::string regular;
    std::string bold;
    std::string light;
    std::string lightItalic;
};
void setAppearanceFontNames(const AppearanceFontNames& names);
// Labels and text fields take their fonts as given again.
void resetAppearanceFontNames();

// The box of the one character at `index` (a byte offset of the text) when
// the label's text is laid out as wide as its frame with no padding.
[[nodiscard]] platform::Rect rectForCharacterAtIndex(const platform::Label& label, std::size_t index);

} // namespace UILabel_FontAdditions
