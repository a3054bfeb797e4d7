/*
 * Reads text values from a bundle's information dictionary, through one helper that gives nothing
 * for a value that is not a string. Most functions here only supply a key; the icon lookup also
 * asks UIDevice_MPExtension which interface is in use.
 */
#include "core/system/NSBundle+GBInfoDictionaryExtension.h"

#include "core/system/UIDevice+MPExtension.h"

namespace NSBundle_GBInfoDictionaryExtension {

namespace {

std::optional<std::string> text(const platform::Bundle& bundle, std::string_view key)
{
    platform::Value value = bundle.objectForInfoDictionaryKey(key);
    // The string is copied into the result, since the pointer leads into a value that ends with
    // this function.
    if (auto* string = value.asString())
        return *string;
    return std::nullopt;
}

} // namespace

std::optional<std::string> gb_bundleNameString(const platform::Bundle& bundle) { return text(bundle, "CFBundleName"); }
std::optional<std::string> gb_infoString(const platform::Bundle& bundle) { return text(bundle, "CFBundleGetInfoString"); }
std::optional<std::string> gb_copyright(const platform::Bundle& bundle) { return text(bundle, "NSHumanReadableCopyright"); }
std::optional<std::string> gb_launchImage(const platform::Bundle& bundle) { return text(bundle, "UILaunchImageFile"); }
std::optional<std::string> gb_version(const platform::Bundle& bundle) { return text(bundle, "CFBundleVersion"); }
std::optional<std::string> gb_shortVersion(const platform::Bundle& bundle) { return text(bundle, "CFBundleShortVersionString"); }

std::optional<std::string> gb_applicationIconName(const platform::Bundle& bundle)
{
    // Every idiom except the tablet one tries the phone key first; when that gives no text, the
    // lookup falls through to the general key.
    if (!UIDevice_MPExtension::iPadInterface()) {
        if (auto phoneIcon = text(bundle, "CFBundleIconFile~iphone"))
            return phoneIcon;
    }
    return text(bundle, "CFBundleIconFile");
}

} // namespace NSBundle_GBInfoDictionaryExtension
