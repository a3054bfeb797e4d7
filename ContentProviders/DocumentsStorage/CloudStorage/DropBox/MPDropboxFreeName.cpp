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
    return MPDropboxFreeName(wanted, std::unordered_set<std::string>(takenNames.begin(), takenNames.end()));
}

std::string MPDropboxFreeName(std::string_view wanted, const std::unordered_set<std::string>& taken)
{
    // The counter never goes back, so the first free candidate of the
    // sequence is the one a scan restarted at every clash would find.
    std::string candidate(wanted);
    for (long counter = 1; taken.contains(candidate); ++counter)
        candidate = MPDropboxNumberedName(wanted, counter);
    return candidate;
}

bool MPDropboxNameMayClash(std::string_view wanted, std::string_view name)
{
    if (name == wanted)
        return true;
    const auto dot = extensionDot(wanted);
    const std::string_view stem = wanted.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : wanted.substr(dot);
    // "<stem> (" at least one digit ")<extension>"
    return name.size() >= stem.size() + extension.size() + 4 && name.starts_with(stem) && name.substr(stem.size()).starts_with(" (")
        && name.ends_with(extension) && name[name.size() - extension.size() - 1] == ')';
}
