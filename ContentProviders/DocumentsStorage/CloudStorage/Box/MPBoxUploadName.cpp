#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxUploadName.h"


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
    // One walk over the listing marks the numbers whose candidate is taken;
    // the first number not marked is the design's first free candidate.
    // More names than the listing holds cannot be taken, so the answer is
    // at most taken.size() + 1.
    const auto dot = extensionDot(sourceName);
    const std::string_view stem = sourceName.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : sourceName.substr(dot);
    std::vector<bool> used(taken.size() + 2, false);
    for (const std::string& name : taken) {
        const std::string_view text(name);
        if (text.size() < stem.size() + extension.size() + 3 || !text.starts_with(stem) || !text.ends_with(extension))
            continue;
        std::string_view number = text.substr(stem.size(), text.size() - stem.size() - extension.size());
        if (number.front() != '(' || number.back() != ')')
            continue;
        number = number.substr(1, number.size() - 2);
        // "%ld" of a positive number: digits, no leading zero.
        if (number.empty() || number.size() > 18 || number.front() == '0')
            continue;
        std::size_t n = 0;
        bool digits = true;
        for (char c : number) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            n = n * 10 + static_cast<std::size_t>(c - '0');
        }
        if (digits && n < used.size())
            used[n] = true;
    }
    std::size_t n = 1;
    while (used[n])
        ++n;
    return candidateName(sourceName, static_cast<long>(n));
}

} // namespace MPBoxUploadName
