#pragma once
// What the e-mail printing screens share: texts of the strings table with
// their "%@" arguments, the idiom, the device's name, and forgetting the
// registered cloud printers. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace cloudprint_screens {

// The localised text of `key` with each "%@" replaced by the next argument.
[[nodiscard]] std::string localizedFormat(const std::string& key, const std::vector<std::string>& arguments);
// Each "%@" of `pattern` replaced by the next argument (missing ones by nothing).
[[nodiscard]] std::string format(const std::string& pattern, const std::vector<std::string>& arguments);
[[nodiscard]] bool isPad();
// The device's localised model name ("iPhone", "iPad", ...).
[[nodiscard]] std::string deviceModelName();
// A button of the screens' forms: our blue button artwork with a white
// title, then the theme builder's button styling (its stretchable caps).
void setupFormButton(platform::Button& button, const platform::ViewController& screen);
// A label of the forms: as many lines as its text needs, in the system font.
[[nodiscard]] std::shared_ptr<platform::Label> makeFormLabel(double size, const platform::Color& color);
// Once the keyboard shows and the form's scroll view has shrunk above it:
// scrolls the entry (a view of the scroll view's content) into sight with
// a little room around it, while the field inside it has the keyboard.
void revealEntryAboveKeyboard(platform::ScrollView& scrollView, platform::View& entry, const platform::View& field);
// Every cloud print service registered on the phone is forgotten.
void unregisterAllCloudPrintServices();

} // namespace cloudprint_screens
