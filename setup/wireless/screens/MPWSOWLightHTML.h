#pragma once
// The light HTML of the set-up messages as styled text: text in the
// regular face, "<b>" (and "<strong>") parts in the bold face, "<br>" and
// paragraph ends as line breaks, entities decoded; every other tag keeps
// only its text. Any thread.

#include <string>

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"

namespace wsow_screens {

[[nodiscard]] platform::AttributedString attributedStringFromLightHTML(const std::string& html, const platform::Font& regular,
    const platform::Font& bold);

} // namespace wsow_screens
