/*
 * Turns a printer's model name into the path of its icon file and picks the icon address to
 * download from what the printer reports. The path is built on the file name, so a model without a
 * usable name has no path either. The functions share no state, and nothing here downloads or
 * writes a file.
 */
#include "devices/screens/MPDeviceIconFile.h"

#include <cctype>

#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"

namespace MPDeviceIconFile {

namespace device_icon_file_detail {

constexpr std::string_view kIconSuffix = "_icon";
constexpr std::size_t kLongestFileName = 255;

bool keepsAsIs(unsigned char byte)
{
    // Checked before std::isalnum, whose answer for such bytes depends on the locale; the same
    // model must give the same file name everywhere.
    if (byte >= 0x80)
        return false;
    return std::isalnum(byte) || byte == ' ' || byte == '-' || byte == '_' || byte == '.' || byte == '+' || byte == '(' || byte == ')';
}

} // namespace device_icon_file_detail

std::optional<std::string> iconFileNameForModelName(std::string_view modelName)
{
    if (modelName.empty())
        return std::nullopt;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (unsigned char byte : modelName) {
        if (device_icon_file_detail::keepsAsIs(byte)) {
            name += static_cast<char>(byte);
        } else {
            // A "/" is byte 2F and becomes "%2F". The percent sign is itself escaped, as "%25", so
            // two different model names cannot end in the same file name.
            name += '%';
            name += kHex[byte >> 4];
            name += kHex[byte & 0xF];
        }
    }
    name += device_icon_file_detail::kIconSuffix;
    // Measured after escaping and with the suffix. The suffix takes 5 of the 255 bytes and an
    // escaped byte takes 3, so 83 escaped bytes still fit (254) and 84 do not (257).
    if (name.size() > device_icon_file_detail::kLongestFileName)
        return std::nullopt;
    return name;
}

std::optional<std::string> iconFilePathForModelName(std::string_view modelName)
{
    auto name = iconFileNameForModelName(modelName);
    if (!name)
        return std::nullopt;
    std::string folder = platform::Container::cachesDirectory();
    if (folder.empty())
        folder = platform::Container::temporaryDirectory();
    return platform::FileManager::appendingPathComponent(folder, *name);
}

bool holdsImage(const std::string& path)
{
    return platform::Image::fromFile(path) != nullptr;
}

std::optional<std::string> iconURLFromPrinterIcons(const platform::Value& printerIcons)
{
    platform::Value taken = printerIcons;
    if (const auto* list = printerIcons.asArray()) {
        if (list->empty())
            return std::nullopt;
        // Three entries give the one at index 1, while two or four give the first. The empty list
        // was turned away above, so front() has an element.
        taken = list->size() == 3 ? (*list)[1] : list->front();
    }
    const auto* text = taken.asString();
    if (!text)
        return std::nullopt;
    auto url = platform::URL::parse(*text);
    if (!url || (url->scheme() != "http" && url->scheme() != "https"))
        return std::nullopt;
    // Returns the printer's own text; the parsed address served only to check the scheme.
    return *text;
}

} // namespace MPDeviceIconFile
