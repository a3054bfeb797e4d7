/*
 * Works on link markup in two independent passes: link texts come from cutting at opening tags and
 * keeping what precedes a closing tag, the shown text from deleting both tags.
 */
#include "ui/NSString+MPLinkLabelAdditions.h"

#include <cstring>

namespace NSString_MPLinkLabelAdditions {

namespace link_markup_detail {

// An empty text gives one empty piece. The separator must not be empty, or start would stop
// advancing.
std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

std::string removeAll(std::string text, const std::string& what)
{
    std::size_t at = 0;
    // The search resumes at the cut, so a match that the cut itself forms with earlier text stays:
    // removing "ab" from "aabb" leaves "ab".
    while ((at = text.find(what, at)) != std::string::npos)
        text.erase(at, what.size());
    return text;
}

} // namespace link_markup_detail

std::vector<std::string> linkStringsFromTaggedString(const std::string& tagged)
{
    std::vector<std::string> links;
    for (const std::string& piece : link_markup_detail::split(tagged, kLinkOpenTag)) {
        // A piece without a closing tag adds nothing, so an unclosed link is dropped.
        std::size_t close = piece.find(kLinkCloseTag);
        if (close != std::string::npos)
            links.push_back(piece.substr(0, close));
    }
    return links;
}

std::string stringByRemovingLinkTags(const std::string& tagged)
{
    return link_markup_detail::removeAll(link_markup_detail::removeAll(tagged, kLinkOpenTag), kLinkCloseTag);
}

} // namespace NSString_MPLinkLabelAdditions
