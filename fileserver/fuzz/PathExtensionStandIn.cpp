// URL's path-extension helper lives with the file manager, which the fuzz
// targets never reach; it stands in here rather than the whole file layer.

#include <string>
#include <string_view>

#include "platform/foundation/FileManager.h"

std::string platform::FileManager::pathExtension(std::string_view path)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    return dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) ? std::string() : std::string(path.substr(dot + 1));
}
