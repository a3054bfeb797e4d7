#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxUploadName.h"

#include <unordered_set>

namespace MPBoxUploadName {

namespace {

// Where the extension's dot is, or npos.
std::size_t extensionDot(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return std::string_view::npos;
    return dot;
}

} // namespace

bool boxUploadingCompatible(std::string_view name) { return name.find('\\') == std::string_view::npos; }

std::string candidateName(std::string_view sourceName, long n)
{
    const auto dot = extensionDot(sourceName);
    std::string candidate(sourceName.substr(0, dot));
    candidate += '(';
    candidate += std::to_string(n);
    candidate += ')';
    if (dot != std::string_view::npos)
        candidate += sourceName.substr(dot);
    return candidate;
}

std::string uniqueUploadName(std::string_view sourceName, const std::vector<std::string>& taken)
{
    // One pass over the listing, then as many look-ups as names are taken.
    std::unordered_set<std::string_view> names;
    names.reserve(taken.size());
    for (const auto& name : taken)
        names.insert(name);
    for (long n = 1;; ++n) {
        std::string candidate = candidateName(sourceName, n);
        if (!names.contains(candidate))
            return candidate;
    }
}

} // namespace MPBoxUploadName
