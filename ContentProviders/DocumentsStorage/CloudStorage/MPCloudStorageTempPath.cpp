#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTempPath.h"

namespace cloud_storage_temp_path {

constexpr std::size_t kMaxNameBytes = 255;

// Replaces what would split or end a component.
std::string withoutSeparators(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    return out;
}

// Cut to `bytes` at a UTF-8 character boundary.
std::string cutToBytes(std::string text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return text;
}

} // namespace cloud_storage_temp_path

std::string MPCloudStorageTempPath::safeComponent(std::string_view component)
{
    using namespace cloud_storage_temp_path;
    if (component.empty() || component == ".")
        return {};
    if (component == "..")
        return "_";
    return cutToBytes(withoutSeparators(component), kMaxNameBytes);
}

std::string MPCloudStorageTempPath::copyPath(const std::string& root, std::string_view folder, std::string_view stem,
    std::string_view uuid, std::string_view extension)
{
    using namespace cloud_storage_temp_path;
    std::string path = root;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::size_t start = 0;
    while (start <= folder.size()) {
        const std::size_t slash = folder.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? folder.size() : slash;
        if (std::string part = safeComponent(folder.substr(start, end - start)); !part.empty())
            path.append("/").append(part); // piece by piece: GCC 12's -Wrestrict misreads "/" + string
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    // The name: a stem, the UUID and the extension, one component whatever
    // the pieces hold (the UUID keeps it from being "." or "..").
    const std::string safeExtension = cutToBytes(withoutSeparators(extension), 32);
    const std::string tail = std::string(uuid) + (safeExtension.empty() ? std::string() : "." + safeExtension);
    const std::size_t room = kMaxNameBytes > tail.size() ? kMaxNameBytes - tail.size() : 0;
    path.append("/").append(cutToBytes(withoutSeparators(stem), room)).append(tail);
    return path;
}
