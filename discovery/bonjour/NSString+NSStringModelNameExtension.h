#pragma once
// Classification of a make-and-model name into the maker's product lines.
// The line name must stand as a word of its own ("Rowlite", "ROWLITE"),
// so unrelated names that merely contain its letters ("World", "Admin")
// fall into no line.

#include <string_view>

namespace NSString_NSStringModelNameExtension {

bool isRowliteDeviceModelName(std::string_view name);
bool isDraftmarkDeviceModelName(std::string_view name);
bool isColorRowliteDeviceModelName(std::string_view name);
bool isRowliteDeviceWithDuplexModelName(std::string_view name);
bool isYarrowinProDeviceModelName(std::string_view name);

} // namespace NSString_NSStringModelNameExtension
