#pragma once
// Where the icon of a printer model is kept, and whether a kept file holds
// a picture. Pure functions; safe from any thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

namespace MPDeviceIconFile {

// The file name for a model: the model name followed by "_icon", without
// extension. The model name is reported by the printer, so every byte
// outside letters, digits, space and "-_.+()" is written as %XX: the name
// never holds a "/" and stays one file inside the caches folder. Nothing
// for an empty model name or a name too long for the file system.
[[nodiscard]] std::optional<std::string> iconFileNameForModelName(std::string_view modelName);

// The icon file in the application's caches folder (the temporary folder
// when there is none).
[[nodiscard]] std::optional<std::string> iconFilePathForModelName(std::string_view modelName);

// True when the file can be read as an image.
[[nodiscard]] bool holdsImage(const std::string& path);

// The icon to download from a printer's "printer-icons" value: of a list,
// the second entry when there are exactly three (PWG 5100.13 gives small,
// large, extra large), else the first; a single value as it is. Only
// http and https addresses are taken.
[[nodiscard]] std::optional<std::string> iconURLFromPrinterIcons(const platform::Value& printerIcons);

} // namespace MPDeviceIconFile
