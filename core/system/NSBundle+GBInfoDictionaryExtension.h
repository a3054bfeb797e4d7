#pragma once
// The application package's property-list values a few screens and
// requests show or send: name, versions, info string, copyright, launch
// image and icon file. Each is the value of the information-dictionary key,
// or nothing when the key is absent or not text.

#include <optional>
#include <string>

#include "platform/foundation/Bundle.h"

namespace NSBundle_GBInfoDictionaryExtension {

std::optional<std::string> gb_bundleNameString(const platform::Bundle& bundle); // CFBundleName
std::optional<std::string> gb_infoString(const platform::Bundle& bundle);       // CFBundleGetInfoString
std::optional<std::string> gb_copyright(const platform::Bundle& bundle);        // NSHumanReadableCopyright
std::optional<std::string> gb_launchImage(const platform::Bundle& bundle);      // UILaunchImageFile
std::optional<std::string> gb_version(const platform::Bundle& bundle);          // CFBundleVersion
std::optional<std::string> gb_shortVersion(const platform::Bundle& bundle);     // CFBundleShortVersionString
// "CFBundleIconFile~iphone" on a phone when the bundle has it, else "CFBundleIconFile".
std::optional<std::string> gb_applicationIconName(const platform::Bundle& bundle);

} // namespace NSBundle_GBInfoDictionaryExtension
