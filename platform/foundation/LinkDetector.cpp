/*
 * Scans the text from left to right with one shared pattern and collects the matches that also
 * parse as a URL, each with its byte range in the whole text.
 */
#include "platform/foundation/LinkDetector.h"

#include <string>

#include "platform/foundation/RegularExpression.h"

namespace platform {

std::vector<DetectedLink> detectLinks(std::string_view text)
{
    // A scheme or "www.", then anything up to white space; trailing
    // sentence punctuation is not part of the link.
    static const auto pattern = RegularExpression::create(R"((?:https?://|www\.)[^\s<>"]+[^\s<>".,;:!?)\]'])", true);
    std::vector<DetectedLink> links;
    if (!pattern)
        return links;
    std::size_t offset = 0;
    while (offset < text.size()) {
        auto match = pattern->firstMatch(text.substr(offset));
        if (!match)
            break;
        const std::size_t location = offset + match->location;
        std::string found(text.substr(location, match->length));
        std::string address = found;
        if (address.size() >= 4 && (address[0] == 'w' || address[0] == 'W'))
            address = "http://" + address;
        if (auto url = URL::parse(address))
            links.push_back({ location, match->length, *url });
        // Continues behind the match even when it did not parse; the minimum of one byte keeps the
        // loop moving.
        offset = location + std::max<std::size_t>(match->length, 1);
    }
    return links;
}

} // namespace platform
