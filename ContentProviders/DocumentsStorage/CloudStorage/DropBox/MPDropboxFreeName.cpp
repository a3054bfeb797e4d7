#include "ContentProviders/DocumentsStorage/CloudStorage/DropBox/MPDropboxFreeName.h"

#include <unordered_set>

namespace {

// The extension is what follows the last "." of the name, unless that dot
// begins the name (a hidden file's name is all stem) or ends it.
std::size_t extensionDot(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return std::string_view::npos;
    return dot;
}

} // namespace

std::string MPDropboxNumberedName(std::string_view wanted, long counter)
{
    const auto dot = extensionDot(wanted);
    std::string name(wanted.substr(0, dot));
    name.append(" (");
    name.append(std::to_string(counter));
    name.push_back(')');
    if (dot != std::string_view::npos)
        name.append(wanted.substr(dot));
    return name;
}

std::string MPDropboxFreeName(std::string_view wanted, const std::vector<std::string>& takenNames)
{
    // One pass over the folder's names, then counting up: the counter
    // never goes back, so this is the first free candidate of the sequence.
    const std::unordered_set<std::string_view> taken(takenNames.begin(), takenNames.end());
    if (!taken.contains(wanted))
        return std::string(wanted);
    for (long counter = 1;; ++counter) {
        std::string candidate = MPDropboxNumberedName(wanted, counter);
        if (!taken.contains(candidate))
            return candidate;
    }
}
